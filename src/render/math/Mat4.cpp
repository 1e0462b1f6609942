/*
 * Matrix arithmetic for the cameras on column-major arrays, with results returned by value except
 * for the inverses, which report success. multiply(a, b) gives a matrix that applies b first, so a
 * chain of transforms reads from right to left. The float invert widens its matrix, runs the
 * double form and writes back only on success.
 */
#include "render/math/Mat4.h"

#include <cmath>
#include <utility>

namespace tov {

Mat4 Mat4::identity() {
    Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[4 * k + row] * b.m[4 * c + k];
            r.m[4 * c + row] = s;
        }
    }
    return r;
}

Vec4 transform(const Mat4& m, float x, float y, float z, float w) {
    Vec4 r;
    r.x = m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12] * w;
    r.y = m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13] * w;
    r.z = m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14] * w;
    r.w = m.m[3] * x + m.m[7] * y + m.m[11] * z + m.m[15] * w;
    return r;
}

Vec3 transformDirection(const Mat4& m, const Vec3& v) {
    return {m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z,
            m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
            m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z};
}

// Gauss-Jordan elimination with partial pivoting on the matrix beside the identity.
bool invert(const double m[16], double out[16]) {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[4 * c + r];
            a[r][4 + c] = r == c ? 1.0 : 0.0;
        }
    for (int p = 0; p < 4; ++p) {
        int pivot = p;
        // Taking the largest remaining entry of column p limits rounding errors and copes with a
        // zero on the diagonal of an invertible matrix. If even the largest is 0, there is no
        // inverse.
        for (int r = p + 1; r < 4; ++r)
            if (std::fabs(a[r][p]) > std::fabs(a[pivot][p])) pivot = r;
        if (a[pivot][p] == 0.0) return false;
        for (int k = 0; k < 8; ++k) std::swap(a[p][k], a[pivot][k]);
        const double inv = 1.0 / a[p][p];
        for (int k = 0; k < 8; ++k) a[p][k] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == p || a[r][p] == 0.0) continue;
            // f is a copy because the loop below changes a[r][p] at k = p, while later values of k
            // still need the old factor.
            const double f = a[r][p];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[p][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * c + r] = a[r][4 + c];
    return true;
}

bool invert(Mat4& mat) {
    double m[16], inv[16];
    for (int i = 0; i < 16; ++i) m[i] = mat.m[i];
    if (!invert(m, inv)) return false;
    for (int i = 0; i < 16; ++i) mat.m[i] = static_cast<float>(inv[i]);
    return true;
}

Mat4 rotation(const Vec3& axis, float angle) {
    const float x = axis.x, y = axis.y, z = axis.z;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Mat4 r;
    // For axis (0, 1, 0) and a quarter turn, c is 0 and s and t are 1, so m[8] is 1 and m[2] is
    // -1: the vector (0, 0, -1) goes to (-1, 0, 0), a turn to the left.
    r.m[0] = c + t * x * x;
    r.m[1] = t * x * y + s * z;
    r.m[2] = t * x * z - s * y;
    r.m[4] = t * x * y - s * z;
    r.m[5] = c + t * y * y;
    r.m[6] = t * y * z + s * x;
    r.m[8] = t * x * z + s * y;
    r.m[9] = t * y * z - s * x;
    r.m[10] = c + t * z * z;
    r.m[15] = 1.0f;
    return r;
}

}  // namespace tov
