#include "game/ViewSpace.h"

#include <algorithm>
#include <cmath>

#include "game/EngineSize.h"
#include "scene/Object.h"

vg_ViewSpace::vg_ViewSpace(const vk_Matrix& world) {
    if (!world.Invert(inverse)) inverse = vk_Matrix::Identity();
}

namespace {

struct Edges {
    float left, top, right, bottom;
};

// A crop rectangle in window pixels, mapped as drawing clips with it: its
// corner through the matrix, its sides scaled by the matrix's axes.
Edges CropInWindow(const vk_Rect& crop, const vk_Matrix& world) {
    const auto& m = world.m;
    float x = 0.0f, y = 0.0f;
    world.TransformPoint(crop.x, crop.y, x, y);
    const float w = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]) * crop.w;
    const float h = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]) * crop.h;
    return {std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
}

}  // namespace

vk_Rect vg_ScreenInViewSpace(vk_Object& view) {
    const vg_EngineSize size = GetEngineSize();
    const Edges window{0.0f, 0.0f, size.width, size.height};
    Edges shown = window;
    for (vk_Object* object = &view; object; object = object->GetParent()) {
        if (!object->HasCropRect()) continue;
        const Edges crop = CropInWindow(object->GetCropRect(), object->GetWorldMatrix());
        shown = {std::max(shown.left, crop.left), std::max(shown.top, crop.top), std::min(shown.right, crop.right),
                 std::min(shown.bottom, crop.bottom)};
    }
    // Crops that leave nothing (or lie off the window) show nothing at all;
    // the window itself is the sounder measure then than an empty rectangle.
    if (shown.right <= shown.left || shown.bottom <= shown.top) shown = window;

    const vg_ViewSpace space(view.GetWorldMatrix());
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    const float corners[4][2] = {
        {shown.left, shown.top}, {shown.right, shown.top}, {shown.left, shown.bottom}, {shown.right, shown.bottom}};
    for (size_t i = 0; i < 4; ++i) {
        float x = 0.0f, y = 0.0f;
        space.Map(corners[i][0], corners[i][1], x, y);
        left = i == 0 ? x : std::min(left, x);
        right = i == 0 ? x : std::max(right, x);
        top = i == 0 ? y : std::min(top, y);
        bottom = i == 0 ? y : std::max(bottom, y);
    }
    return {left, top, right - left, bottom - top};
}
