#pragma once
// The random-emitter particle system: a set of named emitters, each with a
// lifetime over which about thirty curves (position, speeds, direction,
// spread, particle count and lifetime, scale, angle, colour...) are sampled,
// each with a random variation. An emitter moves on a path of its own and
// emits particles at the rate its count curve gives; every particle runs its
// own curves over its own life. A particle may start a copy of another
// emitter (an instance) while it lives or when it dies, and an emitter may
// take its emission points from the opaque pixels of a mask picture. A
// system can be run ahead before it starts ("preprocess_time"), so that it
// is in full flow from its first frame.
//
// Read from XML ("ps" of type "rnd") or from the binary ".prst" form.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/ObjectGroup.h"
#include "anim/ParticleSystem.h"
#include "anim/RandomEmitterRecords.h"
#include "anim/Serialization.h"
#include "render/Render.h"

// What an emitter was at the end of preprocessing (or of a loop), put back
// whenever the system starts.
struct SSnapshot {
    std::vector<SParticle> particles;  // relative to the system position
    bool wasActive = true;             // false: taken from the emitters created this frame
    float emitCount = 0.0f;
    float age = 0.0f;
    float delayTime = 0.0f;
    SEmitter* emitter = nullptr;
};

class vk_PartSysImpl_Rnd : public vk_PartSysImpl, public vk_DataSerializationObjectImpl<vk_PartSysImpl_Rnd> {
public:
    // Bounds against files that chain emitters into themselves or ask for
    // absurd counts: past them nothing more is made, and the system says so once.
    static constexpr uint32_t maxParticles = 100000;
    static constexpr size_t maxInstances = 10000;
    // Preprocessing runs at most this long per emitter (seconds of simulated
    // time), and stops after this many particle updates: loading stays short.
    static constexpr float maxPreprocessTime = 60.0f;
    static constexpr uint64_t maxPreprocessUpdates = 10000000;
    // Candidate points drawn for one particle before it is given up.
    static constexpr int32_t maskTries = 1000;
    static constexpr float preprocessStep = 1.0f / 24.0f;

    vk_PartSysImpl_Rnd();
    ~vk_PartSysImpl_Rnd() override;

    bool LoadBinary(vk_BinaryDocument& document) override;
    void LoadXml(const tinyxml2::XMLElement& ps) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Process(const vk_FrameTime& frameTime) override;
    void Draw(vk_Render& render, const vk_DrawState& state) override;
    void Start() override;
    void Stop(bool clear) override;
    // Live particles of the templates.
    uint32_t GetParticleCount() const override;
    // Moves every particle of the running emitters by the change of the system position.
    void SetPosition(float x, float y);

    void EndLoad() override;

    // A system inside a complex animation reads its texture names from the
    // animation's table instead of one of its own.
    void SetSharedResources(const vk_ResObjectGroupBuf* table) { sharedResources = table; }
    const vk_ResObjectGroupBuf* GetResourceNames() const { return resources ? resources.get() : sharedResources; }

    const std::vector<std::unique_ptr<SEmitter>>& GetEmitters() const { return emitters; }
    const std::vector<SEmitter*>& GetActive() const { return active; }
    const std::vector<SEmitter*>& GetPending() const { return pending; }
    size_t GetInstanceCount() const { return instances.size(); }
    size_t GetSnapshotCount() const { return snapshots.size(); }
    // Particles made (or tried, through a mask) since the system was made.
    uint64_t GetEmittedCount() const { return emitted; }
    // The template with the id (when not negative) or else the name, or null.
    SEmitter* FindTemplate(int32_t templateId, const std::string& templateName) const;
    // File version 1.3 and above also keeps the state of a looping emitter at each wrap.
    bool KeepsWrapSnapshots() const { return versionMajor > 1 || (versionMajor == 1 && versionMinor > 2); }

    int32_t versionMajor = 1;
    int32_t versionMinor = 0;
    std::string name;
    std::string folder;
    std::string versionText;
    SVec position;
    float totalTime = 0.0f;
    bool free = false;
    bool managed = false;
    std::unique_ptr<vk_ResObjectGroupBuf> resources;

    uint8_t freeRead = 0;

private:
    // Link targets, preprocess and, unless managed, the start: after either form is read.
    void FinishLoading();
    void ResolveLinks();
    void Preprocess();
    // Empties `active` and `pending`; instances go unless a snapshot keeps them.
    void ClearRunning();
    // The emitters snapshots refer to, sorted.
    std::vector<const SEmitter*> SnapshotEmitters() const;
    void TakeSnapshot(SSnapshot& snapshot, SEmitter& emitter, bool wasActive) const;
    void RestoreSnapshots();
    void KeepWrapSnapshot(SEmitter& emitter);
    // Instances that stopped and have no particle left (none a snapshot keeps).
    void RemoveFinishedInstances();
    void CountLiveParticles();
    // The emitter update and the particle update of one step.
    void StepEmitter(SEmitter& emitter, float dt);
    void StepParticles(SEmitter& emitter, float dt);
    bool EmitParticle(SEmitter& emitter, float k, float ex, float ey, float L, float D, float S);
    bool MaskOffset(SEmitter& emitter, float& ox, float& oy);
    void ReportParticleLimit();
    void RunLinks(SEmitter& emitter, SParticle& particle, int32_t situation);
    void StartInstance(SEmitter& target, SParticle& particle);
    void DrawEmitter(vk_Render& render, const vk_DrawState& state, SEmitter& emitter);
    // A picture name as a path: below the system's folder unless it starts with "assets/".
    std::string PicturePath(const std::string& resName) const;
    // A picture of the folder, as a frame texture when it has an atlas file.
    std::shared_ptr<vk_Texture> LoadPicture(const std::string& path) const;
    void CheckMask(SEmitter& emitter) const;
    std::string LogName() const;

    std::vector<std::unique_ptr<SEmitter>> emitters;
    std::vector<std::unique_ptr<SEmitter>> instances;
    std::vector<SEmitter*> active;
    std::vector<SEmitter*> pending;
    std::vector<SSnapshot> snapshots;
    vk_VertexList vertices;
    bool positionSet = false;
    const vk_ResObjectGroupBuf* sharedResources = nullptr;
    uint32_t liveParticles = 0;
    // However large the counts, one step makes at most `maxParticles`
    // particles, even when they die in the step they were made in.
    uint32_t stepBudget = maxParticles;
    uint64_t emitted = 0;  // particles made (or tried, through a mask) so far
    bool particleLimitReported = false;
    bool instanceLimitReported = false;
};
