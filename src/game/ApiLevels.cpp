// Levels, pausing, quitting and debugging.

#include "engine/Varnok.h"
#include "foundation/Log.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "game/GameScriptApi.h"
#include "game/StrategyGuide.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

void Send(const vk_MessageId& id, vk_DataTable& payload) {
    if (vk_Mediator* mediator = GetMediator()) mediator->Send(id, &payload);
}

// The guide file as a table of contents and chapters of pages; nothing when
// the file cannot be read.
void GetStrategyGuide(Args& args, int32_t, Results& results) {
    if (std::unique_ptr<vk_DataTable> guide = vg_ReadStrategyGuide(Text(args, 0))) results.Push(std::move(guide));
}

void DbgBreak(Args&, int32_t, Results&) { LogMessage("DbgBreak"); }
void DbgPrintCallstack(Args&, int32_t, Results&) {}

void PauseLevel(Args& args, int32_t, Results&) {
    vk_DataTable payload;
    payload.SetValue("pause", Int(args, 0));
    Send(msg::Command_Level_Pause, payload);
}

void SwitchLevel(Args& args, int32_t, Results&) {
    vk_DataTable payload;
    payload.SetValue("module", Text(args, 0));
    payload.SetValue("func", Text(args, 1));
    Send(msg::Command_Application_SwitchLevel, payload);
}

void Quit(Args&, int32_t, Results&) {
    if (Varnok* facade = GetVarnok()) facade->Quit();
}

// Whether the object lies on the target, the target being inside the parent
// (the level's scene container unless named): asked of the running level.
void ApplyObj(Args& args, int32_t, Results& results) {
    vk_DataTable payload;
    payload.SetValue("obj_name", Text(args, 0));
    payload.SetValue("toobj_name", Text(args, 1));
    payload.SetValue("parentobj_name", args.HasIndex(2) ? Text(args, 2) : std::string("vg_level_internal"));
    Send(msg::Request_Level_TryApplyObj, payload);
    bool result = false;
    payload.GetValue("result", result);
    results.PushValue(result);
}

constexpr vk_ScriptApiEntry functions[] = {
    {"GetStrategyGuide", GetStrategyGuide}, {"DbgBreak", DbgBreak}, {"DbgPrintCallstack", DbgPrintCallstack},
    {"PauseLevel", PauseLevel}, {"SwitchLevel", SwitchLevel},
    {"Quit", Quit},             {"ApplyObj", ApplyObj},
};

}  // namespace

vk_ScriptApiFamily vg_LevelFunctions() { return functions; }
