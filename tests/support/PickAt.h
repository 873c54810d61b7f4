#pragma once
// Test helper: the object a pointer at (x, y) would pick under `root`, as the
// scene's input dispatch asks it for a pointer move.

#include "scene/Object.h"

inline vk_Object* PickAt(vk_Object& root, float x, float y) {
    vk_PickEvent at;
    at.event.kind = vk_InputKind::Move;
    at.event.x = x;
    at.event.y = y;
    return root.PickInput(at, nullptr, vk_DrawState());
}
