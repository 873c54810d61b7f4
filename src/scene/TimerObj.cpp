#include "scene/TimerObj.h"

#include "foundation/ScriptHostInterface.h"

void vk_TimerObj::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    table.GetValue("infinite", infinite);
    table.GetValue("endtrig", endtrig);
    table.GetValue("playing", playing);
    table.GetValue("time", time);
}

void vk_TimerObj::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    table.SetValue("infinite", infinite);
    table.SetValue("endtrig", endtrig);
    table.SetValue("playing", playing);
    table.SetValue("time", time);
}

void vk_TimerObj::ResetDefaults() {
    vk_Object::ResetDefaults();
    time = 0.0f;
    infinite = false;
    playing = false;
    endtrig = vk_DataScriptFunction();
}

void vk_TimerObj::OnProcess(const vk_FrameTime& frameTime) {
    vk_Object::OnProcess(frameTime);
    if (!playing) return;
    if (infinite) {
        time += frameTime.delta;
        return;
    }
    time -= frameTime.delta;
    if (time > 0.0f) return;
    time = 0.0f;
    playing = false;
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->Run(endtrig, name, true);
}
