#pragma once
// The engine's width and height, as the widgets measure the screen by them.
// Before the window exists (or without a facade, as in tests) the size is
// still unknown: the logical 1024 x 768 canvas stands in, so that nothing is
// divided by zero.

#include "engine/Varnok.h"

struct vg_EngineSize {
    float width = 1024.0f;
    float height = 768.0f;
};

inline vg_EngineSize GetEngineSize() {
    vg_EngineSize size;
    if (const Varnok* facade = GetVarnok()) {
        if (facade->GetWidth() > 0) size.width = static_cast<float>(facade->GetWidth());
        if (facade->GetHeight() > 0) size.height = static_cast<float>(facade->GetHeight());
    }
    return size;
}
