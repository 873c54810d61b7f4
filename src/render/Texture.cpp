#include "render/Texture.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The pixel that an offset into a rectangle `size` pixels long falls on,
// truncated toward zero. A point on the far edge, or one a rounding error
// beyond it, addresses the last pixel; a point a rounding error before the
// near edge addresses the first.
int32_t PixelIndex(double offset, float size) {
    double last = std::ceil(static_cast<double>(size)) - 1.0;
    if (last > std::numeric_limits<int32_t>::max()) last = std::numeric_limits<int32_t>::max();
    if (!(offset > 0.0) || !(last > 0.0)) return 0;  // also catches NaN
    if (offset >= last) return static_cast<int32_t>(last);
    return static_cast<int32_t>(offset);
}

}  // namespace

bool vk_Texture::LocatePixel(float x, float y, const vk_Rect& rect, const vk_DrawState& state, int32_t& px,
                             int32_t& py) {
    const vk_Matrix mapping = vk_Matrix::Translation(state.offsetX, state.offsetY) * state.matrix;
    if (!vk_PointInMappedRect(x, y, rect, &mapping)) return false;
    // The point test maps (x, y, 0, 1) through the 2D part of the matrix only, so
    // that part is what is inverted; a flat z scale in the full matrix is no reason to miss.
    const double a = mapping.m[0][0], b = mapping.m[0][1];
    const double c = mapping.m[1][0], d = mapping.m[1][1];
    const double determinant = a * d - b * c;
    if (determinant == 0.0 || !std::isfinite(determinant)) return false;
    const double dx = static_cast<double>(x) - mapping.m[3][0];
    const double dy = static_cast<double>(y) - mapping.m[3][1];
    const double localX = (d * dx - c * dy) / determinant;
    const double localY = (a * dy - b * dx) / determinant;
    px = PixelIndex(localX - rect.x, rect.w);
    py = PixelIndex(localY - rect.y, rect.h);
    return true;
}
