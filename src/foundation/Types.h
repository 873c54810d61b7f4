#pragma once
// Small records every layer shares: the frame step, rectangles, window
// parameters and display resolutions.

#include <cstdint>
#include <string>

#include "foundation/Matrix.h"

// The time step of one frame; every per-frame operation receives it.
struct vk_FrameTime {
    float delta = 0.0f;     // seconds, clamped to three minimum frame times
    float rawDelta = 0.0f;  // seconds since the previous frame, unclamped
    float time = 0.0f;      // the frame's millisecond tick / 1000
};

struct vk_Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// Whether (x, y) lies inside `rect` mapped by `matrix` (left as it is when
// null): the even-odd rule over the four mapped edges with a ray towards +x.
// The near edges of an unrotated rectangle are inside, the far edges outside.
bool vk_PointInMappedRect(float x, float y, const vk_Rect& rect, const vk_Matrix* matrix);

struct vk_WindowParams {
    bool fullscreen = false;
    int32_t width = 0;   // back-buffer size
    int32_t height = 0;
    std::string title;   // UTF-8
};

// Width and height of a display resolution; the third value stays 0.
struct vk_Resolution {
    float width = 0.0f;
    float height = 0.0f;
    float unused = 0.0f;
};
