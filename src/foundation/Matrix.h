#pragma once
// 4 x 4 float matrix, row-major, row-vector convention: a point p maps to
// p x M and the translation sits in the fourth row.

#include <cstring>

struct vk_Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static vk_Matrix Identity() { return {}; }
    static vk_Matrix Translation(float x, float y, float z = 0.0f) {
        vk_Matrix t;
        t.m[3][0] = x;
        t.m[3][1] = y;
        t.m[3][2] = z;
        return t;
    }
    static vk_Matrix Scaling(float x, float y, float z = 1.0f) {
        vk_Matrix s;
        s.m[0][0] = x;
        s.m[1][1] = y;
        s.m[2][2] = z;
        return s;
    }

    // this x other: first this transform, then other.
    vk_Matrix operator*(const vk_Matrix& other) const {
        vk_Matrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] + m[i][2] * other.m[2][j] +
                            m[i][3] * other.m[3][j];
        return r;
    }

    // The point (x, y, 0, 1) mapped by this matrix.
    void TransformPoint(float x, float y, float& outX, float& outY) const {
        outX = x * m[0][0] + y * m[1][0] + m[3][0];
        outY = x * m[0][1] + y * m[1][1] + m[3][1];
    }

    // Inverse; false (and identity) when the matrix is singular.
    bool Invert(vk_Matrix& out) const;

    // Equal bit for bit.
    bool SameBits(const vk_Matrix& other) const { return std::memcmp(m, other.m, sizeof m) == 0; }
};
