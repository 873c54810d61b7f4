#pragma once
// What the engine needs of the script host: compiling handler text, calling
// and queueing functions, comparing two functions, globals, engine functions
// for scripts and module files. The script host implements it and installs
// itself while it exists, so values and the mediator work (without scripts)
// before it is created.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Data.h"

// An engine function callable from scripts: it receives one argument per
// script argument, in order (it may take values out of the array), and the tag
// it was registered with; whatever it appends to `results` is returned to the
// script, in order. It never raises script errors: it logs and returns defaults.
using vk_EngineFunction = std::function<void(vk_DataArray& arguments, int32_t tag, vk_DataArray& results)>;

class vk_ScriptHostInterface {
public:
    virtual ~vk_ScriptHostInterface() = default;

    // Compiles `text` into a new chunk; an invalid chunk when it does not compile.
    virtual vk_DataScriptFunction MakeFunction(const std::string& text) = 0;
    // Calls the function now with the elements of `arguments`; false when it
    // could not be called or raised an error.
    virtual bool Execute(const vk_DataScriptFunction& function, const vk_DataArray& arguments) = 0;
    // Calls a handler with a table {sender = sender}: now, or (deferred) at the
    // next drain of the queue. False when the function cannot be called.
    virtual bool Run(const vk_DataScriptFunction& function, const std::string& sender, bool deferred) = 0;
    // Raw equality of the two functions in the script runtime.
    virtual bool SameFunction(const vk_DataScriptFunction& a, const vk_DataScriptFunction& b) = 0;
    // Stores `value` as the script global `name`.
    virtual void SetGlobal(const vk_Data& value, const std::string& name) = 0;
    // The script global `name` as data (null when it is not set).
    virtual std::unique_ptr<vk_Data> GetGlobal(const std::string& name) = 0;
    // Makes the script global function `name` call `function` with `tag`.
    virtual void Register(const std::string& name, vk_EngineFunction function, int32_t tag) = 0;
    // A question asked now and then while a script runs: when it answers true
    // (the game is closing) the running script is stopped with a log line.
    virtual void SetStopCheck(std::function<bool()> check) = 0;
    // Makes the script global function `name` a plain one that writes `line`
    // to the log and does nothing else: its arguments are never looked at.
    virtual void RegisterNotice(const std::string& name, const std::string& line) = 0;
    // Runs the handlers queued since the last drain (once per frame); handlers
    // queued meanwhile wait for the next one. Returns how many ran.
    virtual int32_t RunPending() = 0;
    // Runs a module body as the script global table `name`; false when it
    // does not compile or stops with an error (which is logged).
    virtual bool CompileModule(const std::string& source, const std::string& name) = 0;
    // Loads the module `path` (".xml" object tree, ".lua" body): its objects go
    // under the storage root and its body becomes a script global table.
    virtual void LoadModule(const std::string& path) = 0;
};

// The running script host, or null while there is none.
vk_ScriptHostInterface* GetScriptHost();
void SetScriptHost(vk_ScriptHostInterface* host);

// A chunk made from text while no script host exists: it keeps its text and
// can never be called.
class vk_UncompiledScript final : public vk_ScriptInterface {
public:
    explicit vk_UncompiledScript(std::string text) : source(std::move(text)) {}
    std::string GetSource() const override { return source; }
    bool IsInvalid() const override { return true; }

private:
    std::string source;
};
