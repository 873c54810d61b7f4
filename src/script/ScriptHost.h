#pragma once
// The script host: the one Lua state of the game, the conversions between
// variant data and Lua values, engine functions callable from scripts,
// handler chunks, the queue of deferred handler calls drained once per frame,
// and module files (an ".xml" object tree and a ".lua" body).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ScriptHostInterface.h"
#include "script/LuaScript.h"
#include "scene/Object.h"

struct lua_State;
struct lua_Debug;

class vk_ScriptHost final : public vk_ScriptHostInterface {
public:
    // Opens the state and installs the host as the running one.
    vk_ScriptHost();
    // Releases the queued calls, then closes the state.
    ~vk_ScriptHost() override;
    vk_ScriptHost(const vk_ScriptHost&) = delete;
    vk_ScriptHost& operator=(const vk_ScriptHost&) = delete;

    // Converts the value on top of the host's stack and pops it.
    std::unique_ptr<vk_Data> ToData();
    // Pushes the Lua value of `value` onto the host's stack.
    void PushData(const vk_Data& value);
    // The same conversions on any thread of a state owned by a vk_LuaState (a
    // function value from a state nobody owns becomes an invalid chunk).
    static std::unique_ptr<vk_Data> ToData(lua_State* L);
    static void PushData(lua_State* L, const vk_Data& value);

    vk_DataScriptFunction MakeFunction(const std::string& text) override;
    bool Execute(const vk_DataScriptFunction& function, const vk_DataArray& arguments) override;
    bool Run(const vk_DataScriptFunction& function, const std::string& sender, bool deferred) override;
    bool SameFunction(const vk_DataScriptFunction& a, const vk_DataScriptFunction& b) override;
    void SetGlobal(const vk_Data& value, const std::string& name) override;
    std::unique_ptr<vk_Data> GetGlobal(const std::string& name) override;
    void Register(const std::string& name, vk_EngineFunction function, int32_t tag) override;
    void RegisterNotice(const std::string& name, const std::string& line) override;
    void SetStopCheck(std::function<bool()> check) override { stopCheck = std::move(check); }
    int32_t RunPending() override;
    bool CompileModule(const std::string& source, const std::string& name) override;
    void LoadModule(const std::string& path) override;
    // Whether a module was loaded from `path` (without extension) in this run.
    bool IsModuleLoaded(const std::string& path) const { return loadedModules.contains(path); }
    // Runs the module's ".lua" body again against the tables it has: its
    // functions are replaced, its values stay (script/ModuleRerun.h). False,
    // with `error` set and nothing changed or logged, when the module was not
    // loaded, its body cannot be read, does not compile or stops with an error.
    bool RerunModule(const std::string& path, std::string& error);

    // The state (null if it could not be opened).
    lua_State* GetState() const { return state ? state->Get() : nullptr; }

    // A script that runs this long without returning is logged once, with
    // where it is. Ten seconds: a level's start code may take a while on a
    // slow machine, but nothing the engine does in one call comes near it.
    static constexpr std::chrono::milliseconds longRun{10000};
    void SetLongRunLimit(std::chrono::milliseconds limit) { longRunLimit = limit; }
    size_t CountPending() const { return pending.size(); }

private:
    struct PendingCall {
        vk_DataScriptFunction function;
        std::string sender;
    };

    // The one native function behind every registered engine function.
    static int Dispatch(lua_State* L);
    // The native function behind every notice: logs its line.
    static int Notice(lua_State* L);
    // Runs every few thousand instructions of any script: stops it when the
    // game is closing, and says where it is once it has run too long.
    static void Watch(lua_State* L, lua_Debug* where);

    // Marks a call from the engine into the script runtime; the outermost one
    // starts the clock the watch measures.
    class Call {
    public:
        explicit Call(vk_ScriptHost& host);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        vk_ScriptHost& host;
    };

    // Registered engine functions; the state's closures point at them, so they
    // outlive it.
    std::vector<std::unique_ptr<vk_EngineFunction>> functions;
    std::vector<PendingCall> pending;
    std::map<std::string, std::string> loadedModules;  // module path -> module name
    std::shared_ptr<vk_LuaState> state;
    std::function<bool()> stopCheck;
    std::chrono::milliseconds longRunLimit = longRun;
    int32_t callDepth = 0;
    std::chrono::steady_clock::time_point callStart;
    std::chrono::steady_clock::time_point lastStopCheck;
    bool longRunLogged = false;
    bool stopLogged = false;
};

// The text a module body compiles as: a function named after the module that
// makes "public" and "private" tables, runs the body and returns "public",
// then a call that stores the result in the global `name`. Everything before
// the body stands on its first line, so the body keeps its own line numbers
// in every compile and run-time error.
std::string vk_ModuleCode(const std::string& source, const std::string& name);
inline constexpr int vk_moduleBodyLine = 1;

// A module while it loads: what its description and body gave so far.
class vk_ScriptModule {
public:
    explicit vk_ScriptModule(std::string modulePath) : path(std::move(modulePath)) {}

    // Reads a module description: the name, and the object tree made through
    // the object factory from the first element inside "objs". True when the
    // text is a valid description, so the body is to be read. Text that is no
    // XML (or nests deeper than the parser goes) is logged with its line, and
    // so is a document without "module"; empty text is not a description.
    bool ReadDescription(const std::string& xmlText);
    // Moves the root's children, first child first, under the storage root
    // "vk_storage", then destroys the root.
    void Activate();

    std::string name = "dummymodule";
    std::string path;
    std::unique_ptr<vk_Object> root;
    std::string source;
};
