#pragma once
// What a parent hands to its children while drawing and picking, and what the
// renderer draws with.

#include <cstdint>

#include "foundation/Matrix.h"

struct vk_DrawState {
    float alpha = 1.0f;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    int32_t frame = 0;      // frame index into the texture's frame list
    float offsetX = 0.0f;   // added to the texture rectangle before the matrix
    float offsetY = 0.0f;
    int32_t blendMode = 0;  // see vk_BlendMode
    vk_Matrix matrix;
};
