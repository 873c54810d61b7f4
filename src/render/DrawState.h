#pragma once
// What a parent hands to its children while drawing and picking, and what the
// renderer draws with.

#include <cstdint>

#include "foundation/Matrix.h"

// How a draw is blended onto the target. Content may give any number; one
// without a meaning here blends as Alpha.
enum class vk_BlendMode : int32_t {
    Alpha = 0,     // normal alpha blending
    Additive = 2,  // additive light
    Darken = 3,    // darkens the target by the source colour
    Multiply = 4,  // multiplies the target by the source colour
};

struct vk_DrawState {
    float alpha = 1.0f;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    int32_t frame = 0;      // frame index into the texture's frame list
    float offsetX = 0.0f;   // added to the texture rectangle before the matrix
    float offsetY = 0.0f;
    vk_BlendMode blendMode = vk_BlendMode::Alpha;
    vk_Matrix matrix;
};
