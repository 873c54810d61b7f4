#include "script/ScriptHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include <lua.hpp>
#include <tinyxml2.h>

#include "assets/FileManager.h"
#include "foundation/Log.h"
#include "script/ModuleRerun.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"

namespace {

// Containers deeper than this (or containing themselves) are cut off: the C
// stack and the Lua stack stay bounded whatever a script builds. JSON
// documents nest at most 512 deep, so every stored document fits.
constexpr int maxDepth = 1000;

void LogCutOff() { LogMessage("Error: script value nested too deep or containing itself, the inner part is nil"); }

// The error value on top of the stack as text.
std::string ErrorText(lua_State* L) {
    size_t length = 0;
    if (const char* text = lua_tolstring(L, -1, &length)) return std::string(text, length);
    return std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
}

int Panic(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
                 text ? text : "error object is not a string");
    return 0;
}

int Breakpoint(lua_State*) { return 0; }

// Globals go through the global table's metamethods like any script access,
// in protected mode: a script's metatable on the globals can fail, but never
// stop the game. Stack: key at 1 (and value at 2).
int WriteGlobal(lua_State* L) {
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

int ReadGlobal(lua_State* L) {
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

// Stores the value on top of the stack (popping it) as the global `name`.
void SetGlobalFromTop(lua_State* L, const std::string& name) {
    lua_pushcfunction(L, &WriteGlobal);
    lua_insert(L, -2);
    lua_pushlstring(L, name.data(), name.size());
    lua_insert(L, -2);
    if (lua_pcall(L, 2, 0, 0) != 0) {
        const std::string error = ErrorText(L);
        lua_pop(L, 1);
        LogMessage("Error: you try to execute code - lua error: %s", error.c_str());
    }
}

// Whole numbers within 32 bits are Ints. Beyond that the truncating conversion
// has no defined result, so a whole number that fits 64 bits keeps its exact
// value as a Long, and anything larger (or infinite) stays a number as a Float.
std::unique_ptr<vk_Data> NumberToData(double value) {
    double whole = 0.0;
    if (std::modf(value, &whole) == 0.0) {
        if (value >= -2147483648.0 && value <= 2147483647.0)
            return std::make_unique<vk_DataInt>(static_cast<int32_t>(value));
        if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
            return std::make_unique<vk_DataLong>(static_cast<int64_t>(value));
    }
    return std::make_unique<vk_DataFloat>(vk_NarrowToFloat(value));
}

// Lua to data, popping what it reads.
class LuaReader {
public:
    explicit LuaReader(lua_State* state) : L(state) {
        if (vk_LuaState* found = vk_LuaState::From(L)) owner = found->weak_from_this().lock();
    }

    std::unique_ptr<vk_Data> Read(int depth) {
        switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN: {
                const bool flag = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
                return std::make_unique<vk_DataBool>(flag);
            }
            case LUA_TNUMBER: {
                const double number = lua_tonumber(L, -1);
                lua_pop(L, 1);
                return NumberToData(number);
            }
            case LUA_TSTRING: {
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                auto result = std::make_unique<vk_DataString>(std::string(text, length));
                lua_pop(L, 1);
                return result;
            }
            case LUA_TFUNCTION: {
                if (!owner) {
                    lua_pop(L, 1);
                    return std::make_unique<vk_DataScriptFunction>(std::make_shared<vk_LuaScript>(-1, nullptr));
                }
                const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
                return std::make_unique<vk_DataScriptFunction>(std::make_shared<vk_LuaScript>(reference, owner));
            }
            case LUA_TTABLE:
                return ReadTable(depth);
            default:  // nil, userdata, thread
                lua_pop(L, 1);
                return std::make_unique<vk_Data>();
        }
    }

    bool cut = false;

private:
    std::unique_ptr<vk_Data> ReadTable(int depth) {
        const void* identity = lua_topointer(L, -1);
        if (depth >= maxDepth || std::find(path.begin(), path.end(), identity) != path.end() ||
            !lua_checkstack(L, 4)) {
            cut = true;
            lua_pop(L, 1);
            return std::make_unique<vk_Data>();
        }
        // The first key decides the kind: none gives an empty table, a string a
        // table, anything else an array.
        lua_pushnil(L);
        if (lua_next(L, -2) == 0) {
            lua_pop(L, 1);
            return std::make_unique<vk_DataTable>();
        }
        const bool keyed = lua_type(L, -2) == LUA_TSTRING;
        lua_pop(L, 2);

        path.push_back(identity);
        std::unique_ptr<vk_Data> result;
        if (keyed) {
            auto table = std::make_unique<vk_DataTable>();
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                const int keyType = lua_type(L, -2);
                if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER) {
                    lua_pop(L, 1);  // a key with no text form (boolean, table, ...) has no place in a table
                    continue;
                }
                // The key's text is taken from a copy: converting the key in
                // place would disturb the traversal.
                lua_pushvalue(L, -2);
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                std::string key(text, length);
                lua_pop(L, 1);
                table->Set(std::move(key), Read(depth + 1));
            }
            result = std::move(table);
        } else {
            auto array = std::make_unique<vk_DataArray>();
            // The sequence's length is a hint for the storage, never more than
            // a million entries so that a sparse table cannot ask for more.
            array->items.reserve(std::min<size_t>(lua_objlen(L, -1), 1u << 20));
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) array->Push(Read(depth + 1));
            result = std::move(array);
        }
        path.pop_back();
        lua_pop(L, 1);
        return result;
    }

    lua_State* L;
    std::shared_ptr<vk_LuaState> owner;
    std::vector<const void*> path;  // the tables being read, outermost first
};

// Data to Lua. False when something was cut off (pushed as nil).
bool Push(lua_State* L, const vk_Data& value, int depth) {
    switch (value.GetType()) {
        case vk_DataType::ScriptFunction: {
            const auto& function = static_cast<const vk_DataScriptFunction&>(value);
            const auto* chunk = dynamic_cast<const vk_LuaScript*>(function.chunk.get());
            if (!chunk || !chunk->Push(L)) lua_pushnil(L);
            return true;
        }
        case vk_DataType::Int:
            lua_pushnumber(L, static_cast<lua_Number>(value.GetInt()));
            return true;
        case vk_DataType::Long:
            lua_pushnumber(L, static_cast<lua_Number>(value.GetLong()));
            return true;
        case vk_DataType::Float:
            lua_pushnumber(L, static_cast<lua_Number>(value.GetFloat()));
            return true;
        case vk_DataType::Bool:
            lua_pushboolean(L, value.GetBool() ? 1 : 0);
            return true;
        case vk_DataType::String: {
            const std::string& text = static_cast<const vk_DataString&>(value).value;
            lua_pushlstring(L, text.data(), text.size());
            return true;
        }
        case vk_DataType::Array:
        case vk_DataType::Table:
            break;
        default:
            lua_pushnil(L);
            return true;
    }
    if (depth >= maxDepth || !lua_checkstack(L, 3)) {
        lua_pushnil(L);
        return false;
    }
    bool complete = true;
    if (const vk_DataArray* array = value.AsArray()) {
        lua_createtable(L, static_cast<int>(std::min<uint32_t>(array->Count(), 1u << 24)), 0);
        for (uint32_t i = 0; i < array->Count(); ++i) {
            complete &= Push(L, *array->items[i], depth + 1);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return complete;
    }
    const vk_DataTable& table = *value.AsTable();
    lua_createtable(L, 0, static_cast<int>(std::min<uint32_t>(table.Count(), 1u << 24)));
    for (const auto& [key, item] : table) {
        lua_pushlstring(L, key.data(), key.size());
        complete &= Push(L, *item, depth + 1);
        lua_rawset(L, -3);
    }
    return complete;
}

// Restores the stack height when a call into the state ends, however it ends.
// Where a running script is: its innermost functions, innermost first.
std::string Traceback(lua_State* L) {
    std::string text;
    lua_Debug frame;
    for (int level = 0; level < 8 && lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "nSl", &frame)) break;
        if (!text.empty()) text += " <- ";
        text += frame.name ? std::string("'") + frame.name + "' " : std::string();
        text += std::string(frame.short_src) + ":" + std::to_string(frame.currentline);
    }
    return text.empty() ? std::string("(no Lua frame)") : text;
}

// Where the host keeps itself in the state's registry, for the watch.
char hostKey;

class StackGuard {
public:
    explicit StackGuard(lua_State* state) : L(state), top(lua_gettop(state)) {}
    ~StackGuard() { lua_settop(L, top); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* L;
    int top;
};

}  // namespace

// ---- life -------------------------------------------------------------------------

vk_ScriptHost::vk_ScriptHost() : state(std::make_shared<vk_LuaState>(luaL_newstate())) {
    if (lua_State* L = GetState()) {
        lua_atpanic(L, &Panic);
        const struct {
            lua_CFunction open;
            const char* name;
        } libraries[] = {
            {luaopen_base, ""},           {luaopen_package, LUA_LOADLIBNAME}, {luaopen_table, LUA_TABLIBNAME},
            {luaopen_io, LUA_IOLIBNAME},  {luaopen_os, LUA_OSLIBNAME},        {luaopen_string, LUA_STRLIBNAME},
            {luaopen_math, LUA_MATHLIBNAME}, {luaopen_debug, LUA_DBLIBNAME},
#ifdef LUA_JITLIBNAME
            // LuaJIT compiles nothing until its own library has set it up.
            {luaopen_jit, LUA_JITLIBNAME},
#endif
        };
        for (const auto& library : libraries) {
            lua_pushcfunction(L, library.open);
            lua_pushstring(L, library.name);
            lua_call(L, 1, 0);
        }
        lua_pushcfunction(L, &Breakpoint);
        SetGlobalFromTop(L, "__breakpoint");
        lua_pushlightuserdata(L, &hostKey);
        lua_pushlightuserdata(L, this);
        lua_rawset(L, LUA_REGISTRYINDEX);
        // Every 10000 instructions, well under a millisecond of script.
        lua_sethook(L, &Watch, LUA_MASKCOUNT, 10000);
    }
    SetScriptHost(this);
}

vk_ScriptHost::Call::Call(vk_ScriptHost& owner) : host(owner) {
    if (host.callDepth++ > 0) return;
    host.callStart = std::chrono::steady_clock::now();
    host.longRunLogged = false;
}

vk_ScriptHost::Call::~Call() { --host.callDepth; }

void vk_ScriptHost::Watch(lua_State* L, lua_Debug*) {
    lua_pushlightuserdata(L, &hostKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* host = static_cast<vk_ScriptHost*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!host) return;
    const auto now = std::chrono::steady_clock::now();
    // Asking costs more than the watch itself (the window's events are
    // pumped): ten times a second is soon enough for a close request.
    if (host->stopCheck && now - host->lastStopCheck >= std::chrono::milliseconds(100)) {
        host->lastStopCheck = now;
        if (host->stopCheck()) {
            if (!host->stopLogged)
                LogMessage("Error: the game is closing: a script that did not return was stopped at %s",
                           Traceback(L).c_str());
            host->stopLogged = true;
            luaL_error(L, "the game is closing");
        }
    }
    if (host->callDepth > 0 && !host->longRunLogged && now - host->callStart >= host->longRunLimit) {
        host->longRunLogged = true;
        LogMessage("Error: a script has run for %lld ms without returning; it is at %s",
                   static_cast<long long>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(now - host->callStart).count()),
                   Traceback(L).c_str());
    }
}

vk_ScriptHost::~vk_ScriptHost() {
    if (GetScriptHost() == this) SetScriptHost(nullptr);
    pending.clear();
    state->Close();
    state.reset();
    functions.clear();
}

// ---- conversions --------------------------------------------------------------------

std::unique_ptr<vk_Data> vk_ScriptHost::ToData(lua_State* L) {
    LuaReader reader(L);
    std::unique_ptr<vk_Data> result = reader.Read(0);
    if (reader.cut) LogCutOff();
    return result;
}

void vk_ScriptHost::PushData(lua_State* L, const vk_Data& value) {
    if (!Push(L, value, 0)) LogCutOff();
}

std::unique_ptr<vk_Data> vk_ScriptHost::ToData() {
    lua_State* L = GetState();
    return L ? ToData(L) : std::make_unique<vk_Data>();
}

void vk_ScriptHost::PushData(const vk_Data& value) {
    if (lua_State* L = GetState()) PushData(L, value);
}

// ---- globals and engine functions ------------------------------------------------

void vk_ScriptHost::SetGlobal(const vk_Data& value, const std::string& name) {
    lua_State* L = GetState();
    if (!L) return;
    PushData(L, value);
    SetGlobalFromTop(L, name);
}

std::unique_ptr<vk_Data> vk_ScriptHost::GetGlobal(const std::string& name) {
    lua_State* L = GetState();
    if (!L) return std::make_unique<vk_Data>();
    lua_pushcfunction(L, &ReadGlobal);
    lua_pushlstring(L, name.data(), name.size());
    if (lua_pcall(L, 1, 1, 0) != 0) {
        const std::string error = ErrorText(L);
        lua_pop(L, 1);
        LogMessage("Error: you try to execute code - lua error: %s", error.c_str());
        return std::make_unique<vk_Data>();
    }
    return ToData(L);
}

void vk_ScriptHost::Register(const std::string& name, vk_EngineFunction function, int32_t tag) {
    lua_State* L = GetState();
    if (!L) return;
    functions.push_back(std::make_unique<vk_EngineFunction>(std::move(function)));
    lua_pushlightuserdata(L, functions.back().get());
    lua_pushinteger(L, tag);
    lua_pushcclosure(L, &Dispatch, 2);
    SetGlobalFromTop(L, name);
}

void vk_ScriptHost::RegisterNotice(const std::string& name, const std::string& line) {
    lua_State* L = GetState();
    if (!L) return;
    lua_pushlstring(L, line.data(), line.size());
    lua_pushcclosure(L, &Notice, 1);
    SetGlobalFromTop(L, name);
}

int vk_ScriptHost::Notice(lua_State* L) {
    size_t length = 0;
    const char* line = lua_tolstring(L, lua_upvalueindex(1), &length);
    // An exception must not cross Lua's C frames.
    try {
        LogLine(std::string(line, length));
    } catch (...) {
        // Out of memory for the line: there is nothing left to say it with.
    }
    return 0;
}

int vk_ScriptHost::Dispatch(lua_State* L) {
    auto* function = static_cast<vk_EngineFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto tag = static_cast<int32_t>(lua_tointeger(L, lua_upvalueindex(2)));
    // Everything with a destructor lives in this scope and is gone before
    // control goes back to Lua.
    int count = 0;
    {
        vk_DataArray arguments;
        for (int k = lua_gettop(L); k >= 1; --k) {
            lua_settop(L, k);
            arguments.Push(ToData(L));
        }
        std::reverse(arguments.items.begin(), arguments.items.end());
        vk_DataArray results;
        // An exception must not cross Lua's C frames; the call gives no results.
        try {
            if (function && *function) (*function)(arguments, tag, results);
        } catch (const std::exception& error) {
            LogMessage("Error: engine function failed: %s", error.what());
            results.items.clear();
        } catch (...) {
            LogMessage("Error: engine function failed: %s", "unknown exception");
            results.items.clear();
        }
        if (!lua_checkstack(L, static_cast<int>(std::min<uint32_t>(results.Count(), 1u << 20)) + 1)) return 0;
        for (const auto& item : results.items) PushData(L, *item);
        count = static_cast<int>(results.Count());
    }
    return count;
}

// ---- chunks and calls --------------------------------------------------------------

vk_DataScriptFunction vk_ScriptHost::MakeFunction(const std::string& text) {
    return vk_DataScriptFunction(std::make_shared<vk_LuaScript>(text, state));
}

bool vk_ScriptHost::Execute(const vk_DataScriptFunction& function, const vk_DataArray& arguments) {
    lua_State* L = GetState();
    if (!L || !function.IsCallable()) return false;
    const auto* chunk = dynamic_cast<const vk_LuaScript*>(function.chunk.get());
    std::string error;
    {
        StackGuard guard(L);
        if (!chunk || !chunk->Push(L)) return false;
        if (!lua_isfunction(L, -1)) return false;
        if (!lua_checkstack(L, static_cast<int>(std::min<uint32_t>(arguments.Count(), 1u << 20)) + 1)) return false;
        for (const auto& argument : arguments.items) PushData(L, *argument);
        const Call call(*this);
        if (lua_pcall(L, static_cast<int>(arguments.Count()), LUA_MULTRET, 0) == 0) return true;
        error = ErrorText(L);
    }
    // Logged with the stack already restored: log listeners may be scripts.
    LogMessage("Error: you try to execute code - lua error: %s", error.c_str());
    return false;
}

bool vk_ScriptHost::Run(const vk_DataScriptFunction& function, const std::string& sender, bool deferred) {
    if (!function.IsCallable()) return false;
    if (deferred) {
        pending.push_back({function, sender});
        return true;
    }
    vk_DataArray arguments;
    arguments.PushTable()->SetValue("sender", sender);
    return Execute(function, arguments);
}

int32_t vk_ScriptHost::RunPending() {
    if (pending.empty()) return 0;
    // Calls queued by these handlers wait for the next drain.
    const std::vector<PendingCall> batch = std::move(pending);
    pending.clear();
    for (const PendingCall& call : batch) Run(call.function, call.sender, false);
    return static_cast<int32_t>(batch.size());
}

bool vk_ScriptHost::SameFunction(const vk_DataScriptFunction& a, const vk_DataScriptFunction& b) {
    lua_State* L = GetState();
    const auto* first = dynamic_cast<const vk_LuaScript*>(a.chunk.get());
    const auto* second = dynamic_cast<const vk_LuaScript*>(b.chunk.get());
    // Chunks that hold no value of this state are only the same as themselves.
    if (!L || !first || !second || first->IsInvalid() || second->IsInvalid()) return a.chunk == b.chunk;
    StackGuard guard(L);
    if (!lua_checkstack(L, 2) || !first->Push(L)) return a.chunk == b.chunk;
    if (!second->Push(L)) return false;
    return lua_rawequal(L, -1, -2) != 0;
}

// ---- modules ------------------------------------------------------------------------

std::string vk_ModuleCode(const std::string& source, const std::string& name) {
    std::string text;
    text.append("function __").append(name).append("_init () ");
    text.append("local public = {}; ");
    text.append("local private = {}; ");
    text.append(source).append("\n");
    text.append("return public;\n").append("end;\n");
    text.append(name).append("= __").append(name).append("_init ()\n");
    return text;
}

bool vk_ScriptHost::CompileModule(const std::string& source, const std::string& name) {
    lua_State* L = GetState();
    if (!L) return false;
    const std::string text = vk_ModuleCode(source, name);

    std::string error;
    bool compiled = false;
    {
        StackGuard guard(L);
        compiled = luaL_loadbuffer(L, text.data(), text.size(), name.c_str()) == 0;
        if (compiled) {
            const Call call(*this);
            if (lua_pcall(L, 0, 0, 0) == 0) return true;
        }
        error = ErrorText(L);
    }
    if (compiled) {
        // The module's table is never made: every later use of it fails, far from the cause.
        LogMessage("Error: module %s stopped while loading - lua error: %s", name.c_str(), error.c_str());
        return false;
    }
    LogMessage("Error: module %s try to compile - lua error: %s", name.c_str(), error.c_str());
    return false;
}

void vk_ScriptHost::LoadModule(const std::string& path) {
    vk_ScriptModule module(path);
    if (vk_FileManager* files = GetFileManager()) {
        std::string bytes;
        // The body is only read once the description proved valid.
        if (files->ReadData(path + ".xml", bytes, vk_FileEncoding::Plain) == vk_FileStatus::Ok &&
            module.ReadDescription(bytes)) {
            loadedModules[path] = module.name;
            if (files->ReadData(path + ".lua", bytes, vk_FileEncoding::Plain) == vk_FileStatus::Ok)
                module.source = std::move(bytes);
        }
    }
    module.Activate();
    // The error names the module; this names its file.
    if (!CompileModule(module.source, module.name) && !module.source.empty())
        LogMessage("Error: module file %s.lua could not be loaded.", path.c_str());
}

bool vk_ScriptHost::RerunModule(const std::string& path, std::string& error) {
    const auto loaded = loadedModules.find(path);
    lua_State* L = GetState();
    vk_FileManager* files = GetFileManager();
    if (loaded == loadedModules.end() || !L || !files) {
        error = "it was not loaded";
        return false;
    }
    std::string source;
    if (files->Exists(path + ".lua") != vk_FileStatus::Ok ||
        files->ReadData(path + ".lua", source, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
        error = "it cannot be read";
        return false;
    }
    const Call call(*this);
    return vk_RerunModuleBody(L, loaded->second, source, error);
}

// ---- module descriptions --------------------------------------------------------------

namespace {

// One element and its subtree; null (subtree included) for a type the factory
// does not know.
std::unique_ptr<vk_Object> BuildObject(const tinyxml2::XMLElement& element, const vk_ObjectFactory& factory) {
    const char* typeName = element.Attribute("__type");
    std::unique_ptr<vk_Object> object = factory.Create(typeName ? typeName : element.Name());
    if (!object) return nullptr;
    const char* objectName = element.Attribute("_name");
    if (!objectName) objectName = element.Attribute("name");
    object->SetName(objectName ? objectName : "");
    vk_DataTable properties;
    for (const tinyxml2::XMLAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        properties.SetValue(attribute->Name(), attribute->Value());
    object->SetProperties(properties);
    for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        if (auto built = BuildObject(*child, factory)) object->AddChild(std::move(built));
    return object;
}

}  // namespace

bool vk_ScriptModule::ReadDescription(const std::string& xmlText) {
    tinyxml2::XMLDocument document;
    if (xmlText.empty()) return false;
    if (document.Parse(xmlText.data(), xmlText.size()) != tinyxml2::XML_SUCCESS) {
        // Otherwise the first sign would be the body failing on a module table that was never made.
        LogMessage("Error: %s.xml is not valid XML (line %d: %s)", path.c_str(), document.ErrorLineNum(),
                   document.ErrorName());
        return false;
    }
    const tinyxml2::XMLElement* module = document.FirstChildElement("module");
    if (!module) {
        LogMessage("Error: %s file not valid module file", path.c_str());
        return false;
    }
    const char* moduleName = module->Attribute("name");
    name = moduleName ? moduleName : path;
    const vk_ObjectFactory* factory = GetObjectFactory();
    if (const tinyxml2::XMLElement* objects = module->FirstChildElement("objs"); objects && factory)
        if (const tinyxml2::XMLElement* first = objects->FirstChildElement()) root = BuildObject(*first, *factory);
    return true;
}

void vk_ScriptModule::Activate() {
    if (!root) return;
    if (vk_Scene* scene = GetScene()) {
        vk_Object& storage = scene->GetStorage();
        while (root->CountChildren(false) > 0) storage.AddChild(root->RemoveChildAt(0));
    }
    root.reset();
}
