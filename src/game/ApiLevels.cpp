// Levels, pausing, quitting and debugging.

#include "foundation/Log.h"
#include "game/GameScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

void DbgBreak(Args&, int32_t, Results&) { LogMessage("DbgBreak"); }
void DbgPrintCallstack(Args&, int32_t, Results&) {}

constexpr vk_ScriptApiEntry functions[] = {
    {"DbgBreak", DbgBreak},
    {"DbgPrintCallstack", DbgPrintCallstack},
};

}  // namespace

vk_ScriptApiFamily vg_LevelFunctions() { return functions; }
