/*
 * Builds the local matrix from base values plus per-frame animation additions. Only the All
 * variant is cached, guarded by transformDirty.
 */
#include "scene/Transform.h"

#include <cmath>

vk_Matrix vk_Transform::LocalMatrix(vk_TransformParts parts) {
    // Partial variants are rebuilt on every call and never touch the cache.
    if (parts == vk_TransformParts::All && !transformDirty) return localMatrix;
    vk_Matrix matrix;
    const float sx = scaleX * animScaleX, sy = scaleY * animScaleY;
    const float a = angle + animAngle;
    const float tx = posX + animOffsetX, ty = posY + animOffsetY;
    const bool scale = parts == vk_TransformParts::All || parts == vk_TransformParts::ScaleAndPosition;
    const bool rotate = parts == vk_TransformParts::All;
    const bool translate = scale || parts == vk_TransformParts::Position;
    // Factors are multiplied on the right in the order scale, rotation, translation. A value of 3
    // or above turns off scale, rotation and translation alike, leaving the starting matrix.
    if (scale && (sx != 1.0f || sy != 1.0f)) matrix = matrix * vk_Matrix::Scaling(sx, sy);
    if (rotate && a != 0.0f) {
        vk_Matrix r;
        // A rotation by a radians built from the summed base and animated angle.
        r.m[0][0] = std::cos(a);
        r.m[0][1] = -std::sin(a);
        r.m[1][0] = std::sin(a);
        r.m[1][1] = std::cos(a);
        matrix = matrix * r;
    }
    if (translate && (tx != 0.0f || ty != 0.0f)) matrix = matrix * vk_Matrix::Translation(tx, ty);
    if (parts == vk_TransformParts::All) {
        localMatrix = matrix;
        transformDirty = false;
    }
    return matrix;
}

void vk_Transform::ResetModulation() {
    // What a relative track added last frame is in the cached matrix: taking
    // it away is a change like any other.
    if (animOffsetX != 0.0f || animOffsetY != 0.0f || animOffsetZ != 0.0f || animAngle != 0.0f ||
        animScaleX != 1.0f || animScaleY != 1.0f)
        transformDirty = true;
    // Cleared only after the dirty check above has compared the old values.
    animOffsetX = animOffsetY = animOffsetZ = 0.0f;
    animAngle = 0.0f;
    animScaleX = animScaleY = 1.0f;
}
