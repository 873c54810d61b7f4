#pragma once
// Where the pointer and the screen are in a widget's own space: the space its
// children are placed in, under every transform above it. The game's canvas
// is scaled and placed in the window by the application's root (and may
// itself be moved or scaled by scripts), so window pixels are not canvas
// units: a widget that pans or scrolls its children by pointer movements, or
// keeps them over the screen, measures both here.

#include "foundation/Matrix.h"
#include "foundation/Types.h"

class vk_Object;

// Maps window pixels into the space of the object whose world matrix is
// `world`; a matrix that cannot be inverted leaves points as they are.
class vg_ViewSpace {
public:
    explicit vg_ViewSpace(const vk_Matrix& world);
    void Map(float x, float y, float& outX, float& outY) const { inverse.TransformPoint(x, y, outX, outY); }

private:
    vk_Matrix inverse;
};

// The part of the window `view`'s children can show in (the back buffer, cut
// by every crop rectangle from the view up to its root), in the view's own
// space: the rectangle that bounds the mapped corners. Follows display-mode
// changes, since it is measured when asked.
vk_Rect vg_ScreenInViewSpace(vk_Object& view);
