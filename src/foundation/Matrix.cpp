/*
 * Inverts a matrix and tests whether a point lies inside a rectangle whose corners have been
 * mapped through a matrix.
 */
#include "foundation/Matrix.h"

#include "foundation/Types.h"

#include <cmath>

bool vk_Matrix::Invert(vk_Matrix& out) const {
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) pivot = row;
        // Pivots below 1e-12 count as singular, so nearly singular matrices also give false and an
        // identity result.
        if (std::fabs(a[pivot][column]) < 1e-12) {
            out = vk_Matrix();
            return false;
        }
        if (pivot != column)
            for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[column][j]);
        // The pivot row is scaled to a leading 1, then that column is cleared from every other
        // row. After four columns, the right half holds the inverse.
        const double scale = 1.0 / a[column][column];
        for (int j = 0; j < 8; ++j) a[column][j] *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column) continue;
            const double factor = a[row][column];
            if (factor == 0.0) continue;
            for (int j = 0; j < 8; ++j) a[row][j] -= factor * a[column][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<float>(a[i][j + 4]);
    return true;
}

namespace {
struct Point {
    float x, y;
};
}  // namespace

bool vk_PointInMappedRect(float x, float y, const vk_Rect& rect, const vk_Matrix* matrix) {
    Point corners[4] = {
        {rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
    if (matrix)
        for (Point& corner : corners) matrix->TransformPoint(corner.x, corner.y, corner.x, corner.y);
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % 4];
        // This is the even-odd crossing test. The first condition ensures that a.y and b.y differ,
        // so the division is never by zero. For the unmapped rect (0,0,10,10) and point (5,5),
        // only the edge at x = 10 is crossed, so the result is inside.
        if ((y < a.y) != (y < b.y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}
