#pragma once
// The quads particle systems draw: the corners of one texture frame scaled,
// turned and moved to each particle, six vertices a particle in the
// renderer's quad order, appended to one vertex list per draw. Shared by
// every kind of system so that all turn their particles the same way.

#include <cmath>

#include "render/Render.h"
#include "render/Texture.h"

class vk_ParticleQuads {
public:
    // The frame and texture coordinates `texture` shows for `state`.
    vk_ParticleQuads(const vk_Texture& texture, const vk_DrawState& state) {
        const vk_Rect rect = texture.GetFrameRect(state);
        const vk_Rect uv = texture.GetUV(state);
        const float x1 = rect.x + rect.w, y1 = rect.y + rect.h, u1 = uv.x + uv.w, v1 = uv.y + uv.h;
        const float corners[4][4] = {
            {rect.x, rect.y, uv.x, uv.y}, {x1, rect.y, u1, uv.y}, {rect.x, y1, uv.x, v1}, {x1, y1, u1, v1}};
        constexpr int order[6] = {0, 1, 2, 3, 2, 1};
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 4; ++j) vertices[i][j] = corners[order[i]][j];
    }

    // Appends one particle: the frame scaled by (sx, sy), turned by `angle`
    // (radians) and moved to (x, y) in the row-vector convention, then mapped
    // by `matrix` when one is given. A particle whose corners or colour are
    // not finite numbers is left out: no vertex of a scene may be NaN or
    // infinite, whatever numbers a file or a script gave.
    void Add(vk_VertexList& list, float x, float y, float sx, float sy, float angle, float red, float green,
             float blue, float alpha, const vk_Matrix* matrix = nullptr) const {
        if (!(std::isfinite(red) && std::isfinite(green) && std::isfinite(blue) && std::isfinite(alpha))) return;
        const float c = std::cos(angle), s = std::sin(angle);
        float px[6], py[6];
        bool finite = true;
        for (int i = 0; i < 6; ++i) {
            const float ax = vertices[i][0] * sx, ay = vertices[i][1] * sy;
            px[i] = ax * c + ay * s + x;
            py[i] = ay * c - ax * s + y;
            if (matrix) matrix->TransformPoint(px[i], py[i], px[i], py[i]);
            finite = finite && std::isfinite(px[i]) && std::isfinite(py[i]);
        }
        if (!finite) return;
        for (int i = 0; i < 6; ++i) list.AddVertex(px[i], py[i], vertices[i][2], vertices[i][3], red, green, blue, alpha);
    }

private:
    float vertices[6][4];  // x, y, u, v in drawing order
};
