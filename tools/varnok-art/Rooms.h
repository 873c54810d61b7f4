#pragma once
// What the rooms of the sample game share: the canvas they fill, the attic's
// lamp light (pictures that stand in the attic, its door for one, are lit by
// it too) and the darkening of the corners and of the strip at the bottom
// where the counter's text goes.

#include <cmath>

#include "varnok-art/Painter.h"

namespace vk_art {

constexpr int kRoomWidth = 1024;
constexpr int kRoomHeight = 768;

// Warm light of a lamp at `lamp` on walls and floor, 0 (far) to 1, fading over about `reach` pixels.
inline float LampGlow(V2 p, V2 lamp, float reach) {
    const float d = Len(p - lamp);
    return std::exp(-(d * d) / (reach * reach));
}

// The table lamp of the attic.
constexpr V2 kAtticLamp{372.0f, 512.0f};
inline float AtticGlow(V2 p) { return LampGlow(p, kAtticLamp, 430.0f); }

// The factor a room's pixel is darkened by: dark corners, and a darker strip at
// the bottom where the counter text goes.
inline float RoomVignette(V2 p) {
    const float dx = (p.x - 512.0f) / 560.0f;
    const float dy = (p.y - 400.0f) / 460.0f;
    const float vignette = 1.0f - 0.45f * Clamp01(dx * dx + dy * dy);
    return vignette * (1.0f - 0.5f * Smooth(690.0f, 712.0f, p.y));
}

}  // namespace vk_art
