/*
 * A timer's four properties map straight onto fields, and OnProcess advances time by the frame
 * delta while playing is set.
 */
#include "scene/TimerObj.h"

#include "foundation/ScriptHostInterface.h"

const vk_PropertyTable<vk_TimerObj>& vk_TimerObj::Properties() {
    using Table = vk_PropertyTable<vk_TimerObj>;
    static const Table table{
        Table::Field("infinite", [](auto& o) -> auto& { return o.infinite; }),
        Table::Field("endtrig", [](auto& o) -> auto& { return o.endtrig; }),
        Table::Field("playing", [](auto& o) -> auto& { return o.playing; }),
        Table::Field("time", [](auto& o) -> auto& { return o.time; }),
    };
    return table;
}

void vk_TimerObj::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    Properties().Read(*this, table);
}

void vk_TimerObj::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Object::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vk_TimerObj::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
}

// The end trigger is cleared as well, so a reset timer posts nothing until a new one is set.
void vk_TimerObj::ResetDefaults() {
    vk_Object::ResetDefaults();
    time = 0.0f;
    infinite = false;
    playing = false;
    endtrig = vk_DataScriptFunction();
}

// Base processing runs every frame, whether or not the timer plays.
void vk_TimerObj::OnProcess(const vk_FrameTime& frameTime) {
    vk_Object::OnProcess(frameTime);
    if (!playing) return;
    if (infinite) {
        time += frameTime.delta;
        return;
    }
    // With time 0.5 and frames of 0.3: 0.2 is left and the timer goes on; the next frame gives
    // -0.1, which is clamped to 0, stops playback and posts the trigger once. Infinite timers
    // never reach here.
    time -= frameTime.delta;
    if (time > 0.0f) return;
    time = 0.0f;
    playing = false;
    Post(endtrig);
}
