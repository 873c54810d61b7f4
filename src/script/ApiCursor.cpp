// The game cursor: loading its shapes, choosing one, and where the pointer is.

#include "anim/Cursor.h"
#include "script/ScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

void SetCursor(Args& args, int32_t, Results&) {
    if (vk_Cursor* cursor = GetCursor()) cursor->SetShape(Int(args, 0));
}

// Whole logical pixels, truncated toward zero; 0 while there is no cursor.
void CursorPosX(Args&, int32_t, Results& results) {
    const vk_Cursor* cursor = GetCursor();
    results.PushValue(cursor ? static_cast<int32_t>(cursor->GetPosition().x) : 0);
}

void CursorPosY(Args&, int32_t, Results& results) {
    const vk_Cursor* cursor = GetCursor();
    results.PushValue(cursor ? static_cast<int32_t>(cursor->GetPosition().y) : 0);
}

void CursorLoad(Args& args, int32_t, Results&) {
    if (vk_Cursor* cursor = GetCursor()) cursor->Load(Text(args, 0), Int(args, 1));
}

constexpr vk_ScriptApiEntry functions[] = {
    {"SetCursor", SetCursor},
    {"CursorPosX", CursorPosX},
    {"CursorPosY", CursorPosY},
    {"CursorLoad", CursorLoad},
};

}  // namespace

vk_ScriptApiFamily vk_CursorFunctions() { return functions; }
