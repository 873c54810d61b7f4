#pragma once
// Where an object sits relative to its parent: position, angle and scale,
// what its relative tracks add to them in the current frame, and the local
// matrix, cached until one of them changes.

#include <cstdint>

#include "foundation/Matrix.h"

// Which parts of a transform a matrix takes. As an object's attach type it
// says how much of its parent's own transform the object follows.
enum class vk_TransformParts : int32_t {
    All = 0,               // scale, rotation and translation
    ScaleAndPosition = 1,  // no rotation
    Position = 2,
    None = 3,              // identity; larger values mean the same in a matrix
};

struct vk_Transform {
    // The local matrix with `parts`: scale x rotation x translation for All
    // (rebuilt only when dirty, and kept), scale x translation, translation
    // alone, or identity. A factor that is the identity is left out.
    vk_Matrix LocalMatrix(vk_TransformParts parts);
    // Forgets what relative tracks added in the last frame.
    void ResetModulation();

    float posX = 0.0f, posY = 0.0f, posZ = 0.0f;  // posZ orders siblings, not the matrix
    float angle = 0.0f;                           // radians
    float scaleX = 1.0f, scaleY = 1.0f;
    float animOffsetX = 0.0f, animOffsetY = 0.0f, animOffsetZ = 0.0f;
    float animAngle = 0.0f;
    float animScaleX = 1.0f, animScaleY = 1.0f;
    // Every writer of a position, angle or scale sets it.
    bool transformDirty = true;
    vk_Matrix localMatrix{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
};
