#pragma once
// Test helper: a mouse event as the window sends it, at (x, y) in window pixels.

#include "foundation/Input.h"

inline vk_InputEvent PointerEvent(vk_InputKind kind, float x, float y) {
    vk_InputEvent event;
    event.kind = kind;
    event.code = vk_mouseCode;
    event.x = x;
    event.y = y;
    return event;
}
