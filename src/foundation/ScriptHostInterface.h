#pragma once
// What the foundation needs of the script host: compiling handler text,
// calling a function, comparing two functions and publishing globals. The
// script host implements it and installs itself while it exists, so values
// and the mediator work (without scripts) before it is created.

#include <string>

#include "foundation/Data.h"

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
