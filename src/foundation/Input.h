#pragma once
// The input event: what the window reports, in the engine's terms, to the
// input listeners and the scene.

#include <cstdint>

enum class vk_InputKind : int32_t {
    KeyDown = 0,
    Character = 1,
    KeyUp = 2,
    ButtonDown = 3,
    ButtonUp = 4,
    Move = 5,
    Leave = 6,
    Wheel = 7,
};

// Key codes the engine itself looks at; the rest pass through to scripts.
inline constexpr int32_t vk_keyBackspace = 8;
inline constexpr int32_t vk_keyTab = 9;
inline constexpr int32_t vk_keyEnter = 13;
inline constexpr int32_t vk_keyAlt = 18;
inline constexpr int32_t vk_keyEscape = 27;
inline constexpr int32_t vk_keyF1 = 112;  // F2 to F12 follow
inline constexpr int32_t vk_keyF10 = 121;

// Left-button and mouse-move events carry this code.
inline constexpr int32_t vk_mouseCode = 0xF00;

// Button down, button up and pointer move: the events that carry the pointer.
inline bool vk_IsPointerEvent(vk_InputKind kind) {
    return kind == vk_InputKind::ButtonDown || kind == vk_InputKind::ButtonUp || kind == vk_InputKind::Move;
}

struct vk_InputEvent {
    vk_InputKind kind = vk_InputKind::KeyDown;
    int32_t code = 0;   // key code for key events; vk_mouseCode for button and move events
    int32_t value = 0;  // the character for kind 1, the raw wheel word for kind 7
    float x = 0.0f;     // back-buffer position for mouse kinds
    float y = 0.0f;
    uint8_t flag = 0;
};
