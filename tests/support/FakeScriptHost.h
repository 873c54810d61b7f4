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
        if (!function.IsCallable()) return false;
        calls.push_back({function.chunk, std::make_unique<vk_DataArray>(arguments)});
        if (onExecute) onExecute(arguments);
        return true;
    }
    bool Run(const vk_DataScriptFunction& function, const std::string& sender, bool deferred) override {
        if (!function.IsCallable()) return false;
        posted.push_back({function.chunk ? function.chunk->GetSource() : std::string(), sender, deferred});
        return true;
    }
    bool SameFunction(const vk_DataScriptFunction& a, const vk_DataScriptFunction& b) override {
        // Two chunks with the same source stand for the same script function.
        return a.chunk && b.chunk && a.chunk->GetSource() == b.chunk->GetSource();
    }
    void SetGlobal(const vk_Data& value, const std::string& name) override { globals[name] = value.GetString(); }

    struct Posted {
        std::string source;
        std::string sender;
        bool deferred;
    };

    std::vector<Call> calls;
    std::vector<Posted> posted;
    std::map<std::string, std::string> globals;
    std::function<void(const vk_DataArray&)> onExecute;
};
