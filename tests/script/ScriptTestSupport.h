#pragma once
// Shared helpers of the script tests: a compact text form of variant data
// (kinds included) and running Lua text through a real host.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/Data.h"
#include "script/ScriptHost.h"

// "i:3", "l:...", "f:1.5", "b:1", "s:text", "fn", "null", "[a, b]", "{k=v, ...}".
inline std::string Describe(const vk_Data* data) {
    if (!data) return "<none>";
    switch (data->GetType()) {
        case vk_DataType::Null: return "null";
        case vk_DataType::ScriptFunction: return "fn";
        case vk_DataType::Int: return "i:" + data->GetString();
        case vk_DataType::Long: return "l:" + data->GetString();
        case vk_DataType::Float: {
            char text[64];
            std::snprintf(text, sizeof text, "f:%g", static_cast<double>(data->GetFloat()));
            return text;
        }
        case vk_DataType::Bool: return "b:" + data->GetString();
        case vk_DataType::String: return "s:" + data->GetString();
        case vk_DataType::Array: {
            std::string text = "[";
            for (const auto& item : data->AsArray()->items)
                text += (text.size() > 1 ? ", " : "") + Describe(item.get());
            return text + "]";
        }
        case vk_DataType::Table: {
            std::string text = "{";
            for (const auto& [key, item] : *data->AsTable())
                text += (text.size() > 1 ? ", " : "") + key + "=" + Describe(item.get());
            return text + "}";
        }
    }
    return "?";
}

// Runs Lua text now; the test fails when it does not run.
inline void RunLua(vk_ScriptHost& host, const std::string& code) {
    EXPECT_TRUE(host.Execute(host.MakeFunction(code), vk_DataArray())) << code;
}

// The value of a Lua expression, converted to data.
inline std::unique_ptr<vk_Data> Evaluate(vk_ScriptHost& host, const std::string& expression) {
    RunLua(host, "__result = " + expression);
    auto result = host.GetGlobal("__result");
    RunLua(host, "__result = nil");
    return result;
}
