/*
 * Stands in for the script host in tests. MakeFunction wraps text in a FakeChunk, and Execute and
 * Run record each callable function instead of running it. Globals, registrations, notices and
 * modules go into public containers that the test reads back. The constructor makes this object
 * the running host through SetScriptHost, and the destructor sets the running host to null rather
 * than back to any earlier host. TakePosted and TakeOnly read the posted handlers and then empty
 * the list.
 */
#pragma once
// Test double of the script host: chunks are plain records, calls are
// recorded, and it installs itself as the running host while it lives.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ScriptHostInterface.h"

class FakeChunk : public vk_ScriptInterface {
public:
    FakeChunk(std::string text, bool invalidChunk, int* destroyedCounter = nullptr)
        : source(std::move(text)), invalid(invalidChunk), destroyed(destroyedCounter) {}
    ~FakeChunk() override {
        if (destroyed) ++*destroyed;
    }
    std::string GetSource() const override { return source; }
    bool IsInvalid() const override { return invalid; }

    std::string source;
    bool invalid;
    int* destroyed;
};

class FakeScriptHost : public vk_ScriptHostInterface {
public:
    struct Call {
        std::shared_ptr<vk_ScriptInterface> chunk;
        std::unique_ptr<vk_DataArray> arguments;
    };

    FakeScriptHost() { SetScriptHost(this); }
    ~FakeScriptHost() override { SetScriptHost(nullptr); }

    vk_DataScriptFunction MakeFunction(const std::string& text) override {
        // Text starting with "!" stands for text that does not compile.
        return vk_DataScriptFunction(std::make_shared<FakeChunk>(text, text.empty() || text[0] == '!'));
    }
    bool Execute(const vk_DataScriptFunction& function, const vk_DataArray& arguments) override {
        // A function that is not callable is neither recorded nor hooked, and the call reports
        // failure.
        if (!function.IsCallable()) return false;
        // The arguments are copied into a new array, so the record stays valid after the caller's
        // array is gone.
        calls.push_back({function.chunk, std::make_unique<vk_DataArray>(arguments)});
        // The hook runs after the call is recorded, so it already sees this call at the end of
        // calls.
        if (onExecute) onExecute(arguments);
        return true;
    }
    bool Run(const vk_DataScriptFunction& function, const std::string& sender, bool deferred) override {
        if (!function.IsCallable()) return false;
        // A function without a chunk is recorded with an empty source.
        posted.push_back({function.chunk ? function.chunk->GetSource() : std::string(), sender, deferred});
        return true;
    }
    bool SameFunction(const vk_DataScriptFunction& a, const vk_DataScriptFunction& b) override {
        // Two chunks with the same source stand for the same script function.
        return a.chunk && b.chunk && a.chunk->GetSource() == b.chunk->GetSource();
    }
    // Only the string form is kept, so GetGlobal returns a string whatever kind was set; a name
    // that was never set gives a default vk_Data.
    void SetGlobal(const vk_Data& value, const std::string& name) override { globals[name] = value.GetString(); }
    std::unique_ptr<vk_Data> GetGlobal(const std::string& name) override {
        auto found = globals.find(name);
        if (found == globals.end()) return std::make_unique<vk_Data>();
        return std::make_unique<vk_DataString>(found->second);
    }
    // The third argument is ignored, and registering a name again keeps only the later function.
    void Register(const std::string& name, vk_EngineFunction function, int32_t) override {
        registered[name] = std::move(function);
    }
    void RegisterNotice(const std::string& name, const std::string& line) override { notices[name] = line; }
    void SetStopCheck(std::function<bool()> check) override { stopCheck = std::move(check); }
    // Nothing is ever queued here, so the count is always zero.
    int32_t RunPending() override { return 0; }
    bool CompileModule(const std::string& source, const std::string& name) override {
        compiledModules.push_back({name, source});
        return true;
    }
    void LoadModule(const std::string& path) override { loadedModules.push_back(path); }

    struct Posted {
        std::string source;
        std::string sender;
        bool deferred;
    };

    // The handlers posted so far as "sender:source", forgetting them.
    std::vector<std::string> TakePosted() {
        std::vector<std::string> out;
        for (const Posted& p : posted) out.push_back(p.sender + ":" + p.source);
        posted.clear();
        return out;
    }

    // Whether exactly one handler, `source`, was posted since the last look; forgets them.
    bool TakeOnly(const std::string& source) {
        // This is false when nothing or more than one handler was posted, and the list is emptied
        // in either case.
        const bool only = posted.size() == 1 && posted[0].source == source;
        posted.clear();
        return only;
    }

    std::vector<Call> calls;
    std::vector<Posted> posted;
    std::map<std::string, std::string> globals;
    std::map<std::string, vk_EngineFunction> registered;
    std::map<std::string, std::string> notices;
    std::function<bool()> stopCheck;
    std::vector<std::pair<std::string, std::string>> compiledModules;  // (name, source)
    std::vector<std::string> loadedModules;
    std::function<void(const vk_DataArray&)> onExecute;
};
