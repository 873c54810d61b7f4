#include "anim/ScriptedParticles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <lua.hpp>
#include <tinyxml2.h>

#include "anim/ParticleQuads.h"
#include "foundation/Log.h"
#include "render/ResourceCache.h"

namespace {

// Its address is the registry key under which a state keeps its system.
const char systemKey = 0;

// The count hook fires every this many instructions.
constexpr int hookInterval = 1000;
// A step also ends its scripts once it has run this long, so that a loop of
// library calls that each do much work (and few instructions) ends too.
constexpr std::chrono::milliseconds stepTimeLimit{250};
// What the engine's own work inside a library call counts against the
// budget, in instructions: making a particle, reading the owner's properties.
constexpr int64_t particleCost = 100;
constexpr int64_t callCost = 100;
// Birth scripts that make particles whose birth scripts make particles...:
// nesting stops here, well before the C stack is in any danger.
constexpr int32_t maxScriptDepth = 64;
const char* const propertyNames[vk_PartSysImpl_Complex::propertyCount] = {
    "vk_pos_x", "vk_pos_y", "vk_pos_z", "vk_scale_x", "vk_scale_y",
    "vk_angle", "vk_alpha", "vk_color_r", "vk_color_g", "vk_color_b",
};

// A script number: a Lua number or numeric string; anything else is 0.
double Number(lua_State* L, int index) { return lua_tonumber(L, index); }

float Float(lua_State* L, int index) { return vk_NarrowToFloat(Number(L, index)); }

// Rounded to the nearest integer; NaN gives 0 and values beyond the range its nearest end.
int32_t RoundToInt(double value) {
    if (std::isnan(value)) return 0;
    value = std::round(value);
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Into 0..1; NaN becomes 1 so that no colour is ever undefined.
float Unit(float value) { return std::fmax(0.0f, std::fmin(1.0f, value)); }

std::string Text(const tinyxml2::XMLElement* element) {
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

// The blend mode a particle file gives in its first node, a comment read as
// " Blend: %d"; 0 when it does not say.
int32_t ReadBlend(const char* text) {
    if (!text) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (std::strncmp(text, "Blend:", 6) != 0) return 0;
    text += 6;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return 0;
    return static_cast<int32_t>(std::clamp<long>(value, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

// Variant data as a Lua value. Functions belong to the game's state and are
// nil here; nesting beyond any property table is cut off as nil.
void Push(lua_State* L, const vk_Data& value, int depth) {
    if (!lua_checkstack(L, 3) || depth > 32) {
        lua_pushnil(L);
        return;
    }
    switch (value.GetType()) {
        case vk_DataType::Int:
        case vk_DataType::Long:
        case vk_DataType::Float:
            lua_pushnumber(L, value.GetType() == vk_DataType::Float ? static_cast<lua_Number>(value.GetFloat())
                                                                    : static_cast<lua_Number>(value.GetLong()));
            return;
        case vk_DataType::Bool: lua_pushboolean(L, value.GetBool() ? 1 : 0); return;
        case vk_DataType::String: {
            const std::string& text = static_cast<const vk_DataString&>(value).value;
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
        case vk_DataType::Array: {
            const vk_DataArray& array = *value.AsArray();
            lua_createtable(L, static_cast<int>(array.Count()), 0);
            for (uint32_t i = 0; i < array.Count(); ++i) {
                Push(L, *array.items[i], depth + 1);
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return;
        }
        case vk_DataType::Table: {
            const vk_DataTable& table = *value.AsTable();
            lua_createtable(L, 0, static_cast<int>(table.Count()));
            for (const auto& [key, item] : table) {
                lua_pushlstring(L, key.data(), key.size());
                Push(L, *item, depth + 1);
                lua_rawset(L, -3);
            }
            return;
        }
        default: lua_pushnil(L); return;
    }
}

// Globals are read and written raw: a script's metatable on them must not
// raise errors where nothing would catch them.
void SetGlobalNumber(lua_State* L, const char* name, double value) {
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

}  // namespace

// ---- life -------------------------------------------------------------------------

vk_PartSysImpl_Complex::vk_PartSysImpl_Complex() { Start(); }

vk_PartSysImpl_Complex::~vk_PartSysImpl_Complex() {
    Stop(true);
    definitions.clear();
    CloseState();
}

void vk_PartSysImpl_Complex::Start() {
    if (playing) return;
    if (lua) {
        playing = true;
        Stop(true);
    }
    state = 0;
    currentParticle = nullptr;
    currentEmitter = 0;
    OpenState();
    playing = true;
}

void vk_PartSysImpl_Complex::Stop(bool clear) {
    if (!playing) return;
    playing = false;
    if (!clear) return;
    CloseState();
    emitters.clear();
    particles.clear();
    currentParticle = nullptr;
}

void vk_PartSysImpl_Complex::OpenState() {
    lua = luaL_newstate();
    if (!lua) return;
    // Particle files are content: their scripts get the language and nothing
    // that reaches files, the process, other modules or the debug hooks that
    // bound their work. LuaJIT's compiler stays off without its library, so
    // the count hook sees every instruction.
    const lua_CFunction libraries[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math};
    for (lua_CFunction open : libraries) {
        lua_pushcfunction(lua, open);
        lua_call(lua, 0, 0);
    }
    lua_pushlightuserdata(lua, const_cast<char*>(&systemKey));
    lua_pushlightuserdata(lua, this);
    lua_rawset(lua, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(lua, this);
    lua_setfield(lua, LUA_GLOBALSINDEX, "pointer");
    for (int32_t i = 0; i < propertyCount; ++i) {
        lua_pushnumber(lua, i);
        lua_setfield(lua, LUA_GLOBALSINDEX, propertyNames[i]);
    }
    // Each function keeps its system as an upvalue: a script that overwrites
    // "pointer" loses nothing but that global.
    const struct {
        const char* name;
        lua_CFunction function;
    } library[] = {
        {"CreateEmitter", &Call<&vk_PartSysImpl_Complex::CreateEmitter>},
        {"CreateParticles", &Call<&vk_PartSysImpl_Complex::CreateParticles>},
        {"DieAfter", &Call<&vk_PartSysImpl_Complex::DieAfter>},
        {"Random", &Call<&vk_PartSysImpl_Complex::Random>},
        {"Animate", &Call<&vk_PartSysImpl_Complex::Animate>},
        {"DeleteMe", &Call<&vk_PartSysImpl_Complex::DeleteMe>},
        {"ObjGet", &Call<&vk_PartSysImpl_Complex::ObjGet>},
        {"GetPosFromMask", &Call<&vk_PartSysImpl_Complex::GetPosFromMask>},
        {"SetProperty", &Call<&vk_PartSysImpl_Complex::SetProperty>},
        {"SetIndependent", &Call<&vk_PartSysImpl_Complex::SetIndependent>},
        {"GetProperty", &Call<&vk_PartSysImpl_Complex::GetProperty>},
    };
    for (const auto& entry : library) {
        lua_pushlightuserdata(lua, this);
        lua_pushcclosure(lua, entry.function, 1);
        lua_setfield(lua, LUA_GLOBALSINDEX, entry.name);
    }
    lua_sethook(lua, &Watch, LUA_MASKCOUNT, hookInterval);
}

void vk_PartSysImpl_Complex::CloseState() {
    compiled.clear();
    if (!lua) return;
    lua_close(lua);
    lua = nullptr;
}

// ---- file -------------------------------------------------------------------------

void vk_PartSysImpl_Complex::LoadXml(const tinyxml2::XMLElement& ps) {
    const tinyxml2::XMLDocument* document = ps.GetDocument();
    const tinyxml2::XMLNode* first = document ? document->FirstChild() : nullptr;
    if (owner) owner->GetDrawState().blendMode = static_cast<vk_BlendMode>(ReadBlend(first ? first->Value() : nullptr));

    definitions.clear();
    if (const tinyxml2::XMLElement* emit = ps.FirstChildElement("emit")) {
        for (const tinyxml2::XMLElement* child = emit->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            Definition definition;
            definition.name = child->Name();
            if (const char* res = child->Attribute("res")) definition.res = res;
            definition.bornpart = Text(child->FirstChildElement("bornpart"));
            definition.diepart = Text(child->FirstChildElement("diepart"));
            definition.processpart = Text(child->FirstChildElement("processpart"));
            definition.process = Text(child->FirstChildElement("process"));
            definitions.push_back(std::move(definition));
        }
    }
    process = Text(ps.FirstChildElement("process"));
}

void vk_PartSysImpl_Complex::OnActivate() {
    vk_ResourceCache* cache = GetResourceCache();
    for (Definition& definition : definitions)
        definition.texture = cache ? cache->GetTexture(definition.res) : nullptr;
}

void vk_PartSysImpl_Complex::OnDeactivate() {
    for (Definition& definition : definitions) definition.texture.reset();
}

// ---- the step -----------------------------------------------------------------------

void vk_PartSysImpl_Complex::Process(const vk_FrameTime& frameTime) {
    if (paused || !lua) return;
    const float dt = frameTime.delta;
    budgetLeft = stepBudget;
    stepStart = std::chrono::steady_clock::now();
    lua_sethook(lua, &Watch, LUA_MASKCOUNT, hookInterval);
    SetGlobalNumber(lua, "ps_state", state);
    SetGlobalNumber(lua, "ps_dt", dt);

    if (playing) {
        RunScript(process);
        lua_pushstring(lua, "ps_state");
        lua_rawget(lua, LUA_GLOBALSINDEX);
        state = RoundToInt(lua_tonumber(lua, -1));
        lua_pop(lua, 1);
        // Emitters made by these scripts run in this step too; one that asks
        // to go is removed right after its script.
        for (size_t i = 0; i < emitters.size();) {
            currentEmitter = i;
            const size_t definition = emitters[i].definition;
            if (definition < definitions.size()) RunScript(definitions[definition].process);
            if (i < emitters.size() && emitters[i].deleteMe)
                emitters.erase(emitters.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
    StepParticles(dt);
}

void vk_PartSysImpl_Complex::StepParticles(float dt) {
    // The dead are destroyed at once and their places closed after the walk:
    // scripts may add particles meanwhile, and those are walked too.
    bool died = false;
    for (size_t i = 0; i < particles.size(); ++i) {
        Particle* particle = particles[i].get();
        if (!particle) continue;
        particle->age += dt;
        const float percent = particle->age * 100.0f / particle->lifetime;
        const Definition* definition =
            particle->definition < definitions.size() ? &definitions[particle->definition] : nullptr;
        // A lifetime of 0 gives no number at age 0: such a particle dies too.
        if (!(percent < 100.0f)) {
            if (definition) RunScript(definition->diepart);
            particles[i].reset();
            died = true;
            continue;
        }
        ApplyTracks(*particle, percent);
        if (definition && !definition->processpart.empty()) {
            currentParticle = particle;
            RunScript(definition->processpart);
            currentParticle = nullptr;
        }
    }
    if (died) particles.erase(std::remove(particles.begin(), particles.end(), nullptr), particles.end());
}

void vk_PartSysImpl_Complex::ApplyTracks(Particle& particle, float percent) {
    for (Track& track : particle.tracks) {
        const std::vector<float>& keys = track.keys;
        const size_t pairs = keys.size() / 2;
        if (pairs == 0) continue;
        // At most one key per step.
        if (track.next + 1 < pairs && percent >= keys[2 * (track.next + 1)]) ++track.next;
        const size_t n = track.next;
        float value = keys[2 * n + 1];
        // Beyond the last pair the last value holds.
        if (n + 1 < pairs) {
            const float p0 = keys[2 * n], v0 = keys[2 * n + 1];
            const float p1 = keys[2 * n + 2], v1 = keys[2 * n + 3];
            const float span = std::fabs(p1 - p0);
            // Two keys at one percent are a jump to the later value.
            value = span > 0.0f ? v0 + (v1 - v0) * (percent - p0) / span : v1;
        }
        WriteProperty(particle, track.property, value);
    }
}

float* vk_PartSysImpl_Complex::Field(Particle& particle, int32_t property) {
    switch (property) {
        case PosX: return &particle.pos_x;
        case PosY: return &particle.pos_y;
        case ScaleX: return &particle.scale_x;
        case ScaleY: return &particle.scale_y;
        case Angle: return &particle.angle;
        case Alpha: return &particle.alpha;
        case ColorR: return &particle.red;
        case ColorG: return &particle.green;
        case ColorB: return &particle.blue;
        default: return nullptr;  // vk_pos_z and unknown numbers
    }
}

void vk_PartSysImpl_Complex::WriteProperty(Particle& particle, int32_t property, float value) {
    if (float* field = Field(particle, property)) *field = property >= Alpha ? Unit(value) : value;
}

// ---- running scripts ------------------------------------------------------------------

void vk_PartSysImpl_Complex::RunScript(const std::string& text) {
    // Once the step's budget is spent every further script would stop at its
    // first instruction: they are not started at all.
    if (text.empty() || !lua || budgetLeft <= 0 || scriptDepth >= maxScriptDepth) return;
    // A script compiles once per state and is looked up by its text after that.
    auto found = compiled.find(text);
    if (found == compiled.end()) {
        int reference = LUA_NOREF;
        if (luaL_loadbuffer(lua, text.data(), text.size(), "=particles") == 0)
            reference = luaL_ref(lua, LUA_REGISTRYINDEX);
        else
            lua_pop(lua, 1);  // compile errors are dropped; the step goes on
        found = compiled.emplace(text, reference).first;
    }
    if (found->second == LUA_NOREF) return;
    const int top = lua_gettop(lua);
    lua_rawgeti(lua, LUA_REGISTRYINDEX, found->second);
    // Every run starts with the globals as its environment, as a freshly
    // compiled chunk would, even if the last run changed its own.
    lua_pushvalue(lua, LUA_GLOBALSINDEX);
    lua_setfenv(lua, -2);
    ++scriptDepth;
    lua_pcall(lua, 0, 0, 0);  // run-time errors are dropped too
    --scriptDepth;
    lua_settop(lua, top);
}

bool vk_PartSysImpl_Complex::Spend(int64_t instructions) {
    budgetLeft -= instructions;
    if (budgetLeft > 0) return true;
    Overrun(lua);
    return false;
}

void vk_PartSysImpl_Complex::Overrun(lua_State* L) {
    budgetLeft = 0;
    if (!overrunLogged) {
        overrunLogged = true;
        std::string name = owner ? owner->GetRes() : std::string();
        if (name.empty() && owner) name = owner->GetName();
        LogMessage("Warning: a script of the particle system %s ran too long and was stopped.", name.c_str());
    }
    // From now on every instruction of this step fails, so that no loop can
    // catch the error and go on.
    if (L) lua_sethook(L, &Watch, LUA_MASKCOUNT, 1);
}

void vk_PartSysImpl_Complex::Watch(lua_State* L, lua_Debug*) {
    lua_pushlightuserdata(L, const_cast<char*>(&systemKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* system = static_cast<vk_PartSysImpl_Complex*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!system) return;
    system->budgetLeft -= lua_gethookcount(L);
    if (system->budgetLeft > 0 && std::chrono::steady_clock::now() - system->stepStart < stepTimeLimit) return;
    try {
        system->Overrun(L);
    } catch (...) {
        // No room for the log line: the script stops all the same.
    }
    luaL_error(L, "the particle script ran too long");
}

template <int (vk_PartSysImpl_Complex::*function)(lua_State*)>
int vk_PartSysImpl_Complex::Call(lua_State* L) {
    auto* system = static_cast<vk_PartSysImpl_Complex*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!system) return 0;
    // A C++ exception must not cross Lua's C frames.
    try {
        return (system->*function)(L);
    } catch (...) {
        return 0;
    }
}

// ---- the script library ------------------------------------------------------------------

int vk_PartSysImpl_Complex::CreateEmitter(lua_State* L) {
    // Without definitions an emitter would have nothing to make.
    if (definitions.empty()) return 0;
    Emitter emitter;
    if (const char* name = lua_tostring(L, 1)) {
        for (size_t i = 0; i < definitions.size(); ++i)
            if (definitions[i].name == name) {
                emitter.definition = i;
                break;
            }
    }
    emitter.x = Float(L, 2);
    emitter.y = Float(L, 3);
    if (currentParticle) {
        emitter.x += currentParticle->pos_x;
        emitter.y += currentParticle->pos_y;
    }
    emitters.push_back(emitter);
    return 0;
}

int vk_PartSysImpl_Complex::CreateParticles(lua_State* L) {
    // From the system script this is the emitter whose script ran last; with
    // no emitter there is nothing to make particles of.
    if (currentEmitter >= emitters.size()) return 0;
    const float count = Float(L, 1);
    if (!std::isfinite(count)) return 0;
    emitters[currentEmitter].pending += count;
    while (currentEmitter < emitters.size() && emitters[currentEmitter].pending >= 1.0f) {
        if (!Spend(particleCost)) {
            // What is owed beyond the step's budget is forgotten; the fraction stays.
            float& pending = emitters[currentEmitter].pending;
            pending -= std::floor(pending);
            break;
        }
        MakeParticle();
        if (currentEmitter < emitters.size()) emitters[currentEmitter].pending -= 1.0f;
    }
    return 0;
}

void vk_PartSysImpl_Complex::MakeParticle() {
    auto particle = std::make_unique<Particle>();
    Particle* made = particle.get();
    currentParticle = made;
    const size_t definition = emitters[currentEmitter].definition;
    if (definition < definitions.size()) RunScript(definitions[definition].bornpart);
    // The birth script may have added emitters: the list is read afresh.
    made->definition = definition;
    const Emitter& emitter = emitters[currentEmitter];
    made->x = emitter.x;
    made->y = emitter.y;
    made->z = emitter.z;
    if (made->independent && owner) {
        made->x += owner->GetPosX();
        made->y += owner->GetPosY();
    }
    particles.push_back(std::move(particle));
    currentParticle = nullptr;
}

int vk_PartSysImpl_Complex::DieAfter(lua_State* L) {
    if (currentParticle) currentParticle->lifetime = Float(L, 1);
    return 0;
}

int vk_PartSysImpl_Complex::Random(lua_State* L) {
    lua_pushnumber(L, random.Between(Float(L, 1), Float(L, 2)));
    return 1;
}

int vk_PartSysImpl_Complex::Animate(lua_State* L) {
    if (!currentParticle || !lua_istable(L, 2)) return 0;
    Track track;
    track.property = RoundToInt(Number(L, 1));
    for (int i = 1;; ++i) {
        lua_rawgeti(L, 2, i);
        const bool number = lua_isnumber(L, -1) != 0;
        if (number) track.keys.push_back(Float(L, -1));
        lua_pop(L, 1);
        if (!number || i == std::numeric_limits<int>::max()) break;
    }
    track.keys.push_back(0.0f);
    if (!Spend(static_cast<int64_t>(track.keys.size()))) return 0;
    currentParticle->tracks.push_back(std::move(track));
    return 0;
}

int vk_PartSysImpl_Complex::DeleteMe(lua_State*) {
    if (currentEmitter < emitters.size()) emitters[currentEmitter].deleteMe = true;
    return 0;
}

int vk_PartSysImpl_Complex::ObjGet(lua_State* L) {
    vk_DataTable properties;
    if (owner && Spend(callCost)) owner->GetProperties(properties, true);
    Push(L, properties, 0);
    return 1;
}

int vk_PartSysImpl_Complex::GetPosFromMask(lua_State* L) {
    float x = 0.0f, y = 0.0f;
    if (const int32_t attempts = PointFromMask(x, y)) Spend(attempts);
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, y);
    lua_setfield(L, -2, "y");
    return 1;
}

int vk_PartSysImpl_Complex::SetProperty(lua_State* L) {
    if (!currentParticle) return 0;
    const float value = Float(L, 2);
    if (lua_isnumber(L, 1))
        WriteProperty(*currentParticle, RoundToInt(Number(L, 1)), value);
    else if (lua_type(L, 1) == LUA_TSTRING)
        currentParticle->custom[lua_tostring(L, 1)] = value;
    return 0;
}

int vk_PartSysImpl_Complex::SetIndependent(lua_State*) {
    if (currentParticle) currentParticle->independent = true;
    return 0;
}

int vk_PartSysImpl_Complex::GetProperty(lua_State* L) {
    float value = 0.0f;
    if (currentParticle) {
        if (lua_isnumber(L, 1)) {
            if (const float* field = Field(*currentParticle, RoundToInt(Number(L, 1)))) value = *field;
        } else if (lua_type(L, 1) == LUA_TSTRING) {
            auto found = currentParticle->custom.find(lua_tostring(L, 1));
            if (found != currentParticle->custom.end()) value = found->second;
        }
    }
    lua_pushnumber(L, value);
    return 1;
}

// ---- drawing ----------------------------------------------------------------------------

void vk_PartSysImpl_Complex::Draw(vk_Render& render, const vk_DrawState& state) {
    // Every particle is drawn with the first definition's picture.
    if (definitions.empty() || !definitions[0].texture || particles.empty()) return;
    const std::shared_ptr<vk_Texture>& texture = definitions[0].texture;
    const vk_ParticleQuads quads(*texture, state);
    vertices.Clear();
    for (const auto& particle : particles) {
        const Particle& p = *particle;
        float tx = p.x + p.pos_x, ty = p.y + p.pos_y;
        if (p.independent) {
            tx *= state.matrix.m[0][0];
            ty *= state.matrix.m[1][1];
        }
        quads.Add(vertices, tx, ty, p.scale_x, p.scale_y, p.angle, p.red * state.red, p.green * state.green,
                  p.blue * state.blue, p.alpha * state.alpha);
    }
    render.DrawVertices(texture, vertices, state);
}
