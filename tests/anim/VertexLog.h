#pragma once
// Test helper: a renderer that remembers the particle draws instead of
// drawing them, with the batching flag as it stood at each draw.

#include <utility>
#include <vector>

#include "render/Render.h"

struct VertexLog : vk_Render {
    VertexLog() = default;
    // Moves the log; the renderer's own state is not worth keeping.
    VertexLog(VertexLog&& other) noexcept : draws(std::move(other.draws)) {}

    void DrawVertices(const vk_TextureRef& texture, const vk_VertexList& vertices, const vk_DrawState& state) override {
        draws.push_back({texture, vertices, state, IsBatching()});
    }
    struct Draw {
        vk_TextureRef texture;
        vk_VertexList vertices;
        vk_DrawState state;
        bool batching;
    };
    std::vector<Draw> draws;
};
