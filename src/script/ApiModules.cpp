// Modules and the log: scripts load further modules and write log lines.

#include "foundation/Log.h"
#include "foundation/ScriptHostInterface.h"
#include "script/ScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

void DbgTrace(Args& args, int32_t, Results&) { LogLine(Text(args, 0)); }

void ModLoad(Args& args, int32_t, Results&) {
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->LoadModule(Text(args, 0));
}

constexpr vk_ScriptApiEntry functions[] = {
    {"DbgTrace", DbgTrace},
    {"ModLoad", ModLoad},
};

}  // namespace

vk_ScriptApiFamily vk_ModuleFunctions() { return functions; }
