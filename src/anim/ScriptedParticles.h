#pragma once
// The scripted particle system: an XML particle file whose behaviour is Lua.
// A system script runs every step; each emitter definition may add an emitter
// script and particle birth, per-step and death scripts. The scripts create
// emitters and particles and give particles keyframed tracks through a small
// function library; the engine ages the particles, plays their tracks over
// their life, lets them die and draws them all in one vertex list.
//
// Every system has a Lua state of its own, never the game's: a particle file
// sees only its own globals and the library below, and nothing it does
// reaches the game's scripts. The work of one step is bounded: scripts that
// run too long are stopped and the step goes on.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "anim/ParticleSystem.h"
#include "render/Render.h"

struct lua_State;
struct lua_Debug;

class vk_PartSysImpl_Complex final : public vk_PartSysImpl {
public:
    // The particle properties scripts address by number ("vk_pos_x" ...).
    enum Property : int32_t {
        PosX = 0,
        PosY = 1,
        PosZ = 2,  // no field: writes are ignored, reads give 0
        ScaleX = 3,
        ScaleY = 4,
        Angle = 5,
        Alpha = 6,  // 6 to 9 are clamped to 0..1
        ColorR = 7,
        ColorG = 8,
        ColorB = 9,
    };
    static constexpr int32_t propertyCount = 10;

    struct Definition {
        std::string name;  // the XML element's name
        std::string res;   // texture path as written
        std::shared_ptr<vk_Texture> texture;
        // A hook is present when its text is not empty.
        std::string bornpart;
        std::string diepart;
        std::string process;
        std::string processpart;
    };

    struct Emitter {
        size_t definition = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float pending = 0.0f;  // particles owed; fractions carry over
        bool deleteMe = false;
    };

    struct Track {
        int32_t property = 0;
        size_t next = 0;  // the pair being played
        // Pairs (percent of life, value), then one extra 0.
        std::vector<float> keys;
    };

    struct Particle {
        size_t definition = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;  // the base point
        float lifetime = 0.0f;
        float age = 0.0f;
        bool independent = false;
        float pos_x = 0.0f, pos_y = 0.0f;  // offset from the base point
        float scale_x = 1.0f, scale_y = 1.0f;
        float angle = 0.0f;
        float alpha = 1.0f, red = 1.0f, green = 1.0f, blue = 1.0f;
        std::vector<Track> tracks;
        std::unordered_map<std::string, float> custom;
    };

    // Instructions all scripts of one step may run together, the engine's
    // work for them (particles made, keys copied) counted in. Far more than a
    // step of a few thousand scripted particles needs, and a tenth of a
    // second or so of script when a script never returns; a step that runs
    // for a quarter of a second ends its scripts as well.
    static constexpr int64_t stepBudget = 10'000'000;

    // Starts at once: the system runs from the moment it is made.
    vk_PartSysImpl_Complex();
    ~vk_PartSysImpl_Complex() override;
    vk_PartSysImpl_Complex(const vk_PartSysImpl_Complex&) = delete;
    vk_PartSysImpl_Complex& operator=(const vk_PartSysImpl_Complex&) = delete;

    // There is no binary form.
    bool LoadBinary(vk_BinaryDocument&) override { return false; }
    void LoadXml(const tinyxml2::XMLElement& ps) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Process(const vk_FrameTime& frameTime) override;
    void Draw(vk_Render& render, const vk_DrawState& state) override;
    // A fresh Lua state with the library, `state` 0; a running system is
    // cleared first.
    void Start() override;
    // Without `clear` the scripts stop while the particles live on and die
    // out; with it the Lua state, the emitters and the particles go.
    void Stop(bool clear) override;
    uint32_t GetParticleCount() const override { return static_cast<uint32_t>(particles.size()); }

    const std::vector<Definition>& GetDefinitions() const { return definitions; }
    const std::string& GetProcessScript() const { return process; }
    const std::vector<Emitter>& GetEmitters() const { return emitters; }
    const std::vector<std::unique_ptr<Particle>>& GetParticles() const { return particles; }
    // The value exchanged with the scripts as "ps_state".
    int32_t GetState() const { return state; }
    // The system's own Lua state, or null while stopped and cleared.
    lua_State* GetLuaState() const { return lua; }

private:
    // The script library. Each function finds its system in an upvalue.
    template <int (vk_PartSysImpl_Complex::*function)(lua_State*)>
    static int Call(lua_State* L);
    int CreateEmitter(lua_State* L);
    int CreateParticles(lua_State* L);
    int DieAfter(lua_State* L);
    int Random(lua_State* L);
    int Animate(lua_State* L);
    int DeleteMe(lua_State* L);
    int ObjGet(lua_State* L);
    int GetPosFromMask(lua_State* L);
    int SetProperty(lua_State* L);
    int SetIndependent(lua_State* L);
    int GetProperty(lua_State* L);

    // Counts the instructions of the step and stops a script that overruns.
    static void Watch(lua_State* L, lua_Debug* where);

    void OpenState();
    void CloseState();
    // Runs a script in protected mode; errors are dropped.
    void RunScript(const std::string& text);
    // Counts engine work done for a script against the step's budget; false
    // (and the script stops at its next instruction) once it is spent.
    bool Spend(int64_t instructions);
    // The budget is spent: logged once per system, and `L` stops at once.
    void Overrun(lua_State* L);
    // Makes one particle of the current emitter and runs its birth script.
    void MakeParticle();
    void StepParticles(float dt);
    void ApplyTracks(Particle& particle, float percent);
    // The particle's field for a property number, or null (vk_pos_z, unknown numbers).
    static float* Field(Particle& particle, int32_t property);
    // Writes a property, clamping the colours and alpha.
    static void WriteProperty(Particle& particle, int32_t property, float value);

    std::vector<Definition> definitions;
    std::string process;  // the system script
    lua_State* lua = nullptr;
    int32_t state = 0;
    std::vector<Emitter> emitters;
    std::vector<std::unique_ptr<Particle>> particles;
    size_t currentEmitter = 0;
    Particle* currentParticle = nullptr;

    // Compiled scripts of the current Lua state by text: a registry
    // reference, or none for text that does not compile.
    std::unordered_map<std::string, int> compiled;
    int64_t budgetLeft = stepBudget;
    std::chrono::steady_clock::time_point stepStart;
    int32_t scriptDepth = 0;  // scripts running inside scripts
    bool overrunLogged = false;
    vk_VertexList vertices;  // reused for drawing
};
