#pragma once
// The complex animation: a small tree of sub-objects, each showing one frame
// of a texture or a deformable textured mesh and optionally carrying a
// random-emitter particle system, played by named functions. A function holds
// keyframed lines for single properties of the sub-objects it animates
// (position offset, scale, angle, alpha, colour, frame, mesh). The pose is
// recomputed every step from the function clock, composed down the tree and
// drawn in depth order inside the owning animation object.
//
// The parsed file is shared by every object that plays it; each object copies
// only the function it plays and the top-level sub-objects that function
// animates, so per-object poses and particle systems never mix.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/RandomEmitter.h"
#include "render/Render.h"

namespace tinyxml2 {
class XMLElement;
}
class vk_AnimImpl_Complex;
class vk_ComplexAnimRes;

// Line types: what a keyframed line changes.
enum : int32_t {
    kLinePosX = 0,
    kLinePosY = 1,
    kLineScaleX = 4,
    kLineScaleY = 5,
    kLineAngle = 7,
    kLineAlpha = 8,
    kLineRed = 9,
    kLineGreen = 10,
    kLineBlue = 11,
    kLineUnknownParam = 13,
    kLineNone = 14,
    kLineFrame = 15,
    kLineBlendMode = 16,
    kLineOffsetX = 17,
    kLineOffsetY = 18,
    kLineGrid = 20,
};

struct SVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;  // no file sets it
    float tu = 0.0f;
    float tv = 0.0f;
};

struct STriangle {
    uint16_t v0 = 0, v1 = 0, v2 = 0;
};

struct SDependendParam {
    int32_t type = kLineUnknownParam;
    bool value = false;
};

// One keyframe; `i` is the interpolation of the segment that starts here.
struct SFrame {
    float t = 0.0f;
    float v = 0.0f;
    float fm_t = 0.0f, fm_v = 0.0f;  // forward control point
    float bm_t = 0.0f, bm_v = 0.0f;  // backward control point
    int32_t i = 0;
    std::vector<SVertex> vertices;  // grid lines only
    std::string tag;
    float tagValue = 0.0f;
};

struct SAnimLine {
    int32_t type = kLineNone;
    std::vector<SFrame> frames;
    bool loop = false;
    int32_t loop_frame = 0;
    float offset = 0.0f;  // subtracted from the function clock for this line
};

struct SAnimFunctionObject {
    int32_t index = 65535;
    std::vector<SAnimLine> lines;
};

struct SFunction {
    bool loop = false;
    float length = 0.0f;
    std::string name;
    std::map<int32_t, SAnimFunctionObject> objects;
};

// One sub-object: what the file says, then what a step makes of it.
struct SAnimObject {
    SAnimObject() = default;
    SAnimObject(const SAnimObject&) = delete;
    SAnimObject& operator=(const SAnimObject&) = delete;

    // A deep copy: children, dependencies, triangles, mesh and a particle
    // system of its own, read anew from the same elements.
    std::unique_ptr<SAnimObject> Clone(SAnimObject* newParent) const;
    // Makes the (empty, managed) particle system and feeds it `psElements`
    // or `psBinary`.
    void BuildParticleSystem();

    std::string name;
    int32_t index = 0;
    std::string res;
    int32_t frame = 0;
    float drawoff_x = 0.0f, drawoff_y = 0.0f;
    float pos_x = 0.0f, pos_y = 0.0f, pos_z = 0.0f;
    int32_t blendmode = 0;
    std::string anim_tag;
    bool subfunc = false;
    bool sbfloop = false;
    std::vector<SDependendParam> dependParams;
    bool hasPS = false;
    std::unique_ptr<vk_PartSysImpl_Rnd> ps;
    bool is_particle_free = false;
    bool is_ps_process_loop = false;
    int32_t ps_fr_index = 0;
    std::vector<std::unique_ptr<SAnimObject>> children;
    SAnimObject* parent = nullptr;
    std::unique_ptr<vk_IndexList> triangles;
    vk_ComplexAnimRes* resource = nullptr;
    vk_AnimImpl_Complex* impl = nullptr;
    // The functions' "ps" elements for this object, printed, in file order:
    // every copy of the particle system reads them again.
    std::vector<std::string> psElements;
    // The same for a binary file: the system's own field stream.
    std::string psBinary;

    // Per step and per instance.
    std::shared_ptr<vk_Texture> texture;
    vk_DrawState state;
    float animPosX = 0.0f, animPosY = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float angle = 0.0f;
    bool changed = false;
    bool psRunning = false;
    std::unique_ptr<std::vector<SVertex>> mesh;
    vk_Object* boundChild = nullptr;
    vk_VertexList vertices;
};

class vk_ComplexAnimRes : public vk_Resource, public vk_DataSerializationObjectImpl<vk_ComplexAnimRes> {
public:
    vk_ComplexAnimRes();

    // Made from a document only; there is nothing to load by name.
    bool Load(const std::string&) override { return false; }
    // Fills the resource from a document whose first "animation" element is a
    // complex animation; `resourceName` names the file in log lines.
    void ReadXml(const tinyxml2::XMLDocument& document, const std::string& resourceName);
    // The object with the index: first among the top-level objects, then depth
    // first inside each; null when none has it.
    SAnimObject* FindByIndex(int32_t index) const;
    SAnimObject* FindByName(const std::string& objectName) const;

    void ElementLoaded(uint8_t id, vk_DataSerializationObject& element) override;
    void EndLoad() override;
    void NoteTag(const std::string& tag);

    bool calcType = false;
    std::unique_ptr<vk_ResObjectGroupBuf> resources;
    std::vector<std::string> tags;
    int32_t activeCount = 0;
    std::map<std::string, std::unique_ptr<SFunction>> functions;
    std::vector<std::unique_ptr<SAnimObject>> objects;
    vk_AnimImpl_Complex* owner = nullptr;

    // Binary records being read, owned until the read ends.
    std::vector<std::unique_ptr<vk_DataSerializationObject>> records;
    uint8_t calcTypeRead = 0;

private:
    void ReadObject(const tinyxml2::XMLElement& element, SAnimObject* parent, int32_t& nextIndex);
    void ReadFunction(const tinyxml2::XMLElement& element, const std::string& resourceName);
    void ReadLine(const tinyxml2::XMLElement& element, SAnimLine& line, SAnimObject& object,
                  const std::string& resourceName);
};

class vk_AnimImpl_Complex : public vk_AnimImpl {
public:
    ~vk_AnimImpl_Complex() override;

    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table) const override;
    void SetResource(std::shared_ptr<vk_Resource> resource) override;
    void LoadXml(const tinyxml2::XMLDocument& document) override;
    // `reader` stands right after the type string.
    bool LoadBinary(vk_BinaryReader& reader) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Process(const vk_FrameTime& frameTime) override;
    vk_Object* DispatchInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) override;
    void Draw(vk_Render& render, const vk_DrawState& state) override;
    void Play(const std::string& function, const vk_DataScriptFunction& handler) override;
    void Stop() override;
    void Pause(bool pause) override;
    // Every named child is the animation's to draw: the sub-object whose tag
    // carries its name shows it, and a child no sub-object carries is hidden.
    bool BindChild(const std::string& childName, vk_Object* child) override;
    void UnbindChild(const std::string& childName) override;
    void ForgetChild(vk_Object* child) override;
    void AnimFuncChanged(const std::string& oldName, const std::string& newName) override;

    const std::shared_ptr<vk_ComplexAnimRes>& GetResource() const { return resource; }
    const std::vector<std::unique_ptr<SAnimObject>>& GetInstances() const { return instances; }
    // The instance or descendant with the index, or null.
    SAnimObject* FindInstance(int32_t index) const;
    float GetTime() const { return time; }

private:
    void Evaluate(const vk_FrameTime& frameTime);
    void Compose(SAnimObject& object, const vk_DrawState& parent, const vk_FrameTime& frameTime);
    void DrawObject(vk_Render& render, SAnimObject& object, const vk_DrawState& parent);
    void DrawParticles(vk_Render& render, SAnimObject& object, const vk_DrawState& drawn, const vk_DrawState& parent);
    vk_Object* PickObject(SAnimObject& object, const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& parent);
    void ApplyTag(const std::string& tag, float value);
    void LoadTextures(SAnimObject& object, const std::string& folder);
    void ReleaseTextures(SAnimObject& object);

    std::shared_ptr<vk_ComplexAnimRes> resource;
    bool calcType = false;
    const std::map<std::string, std::unique_ptr<SFunction>>* functions = nullptr;
    std::vector<std::unique_ptr<SAnimObject>> instances;
    std::map<int32_t, SAnimObject*> byIndex;
    std::unique_ptr<SFunction> current;
    float time = 0.0f;
    std::map<std::string, vk_Object*> boundChildren;
    std::map<std::string, float> tagValues;
    bool activated = false;
};
