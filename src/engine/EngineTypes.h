#pragma once
// Records every frame, every window and every input event is described by.

#include <cstdint>
#include <string>

// The time step of one frame; every per-frame operation receives it.
struct vk_FrameTime {
    float delta = 0.0f;     // seconds, clamped to three minimum frame times
    float rawDelta = 0.0f;  // seconds since the previous frame, unclamped
    float time = 0.0f;      // the frame's millisecond tick / 1000
};

struct vk_WindowParams {
    bool fullscreen = false;
    int32_t width = 0;   // back-buffer size
    int32_t height = 0;
    std::string title;   // UTF-8
};

enum vk_InputKind : int32_t {
    vk_InputKeyDown = 0,
    vk_InputCharacter = 1,
    vk_InputKeyUp = 2,
    vk_InputButtonDown = 3,
    vk_InputButtonUp = 4,
    vk_InputMove = 5,
    vk_InputLeave = 6,
    vk_InputWheel = 7,
};

// Left-button and mouse-move events carry this code.
inline constexpr int32_t vk_mouseCode = 0xF00;

struct vk_InputEvent {
    int32_t kind = 0;
    int32_t code = 0;   // key code for key events; vk_mouseCode for button and move events
    int32_t value = 0;  // the character for kind 1, the raw wheel word for kind 7
    float x = 0.0f;     // back-buffer position for mouse kinds
    float y = 0.0f;
    uint8_t flag = 0;
};

// Width and height of a display resolution; the third value stays 0.
struct vk_Resolution {
    float width = 0.0f;
    float height = 0.0f;
    float unused = 0.0f;
};
