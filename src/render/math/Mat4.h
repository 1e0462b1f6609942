#pragma once
// A 4 x 4 matrix as sixteen floats in column-major order, exactly as glLoadMatrixf takes it:
// the element in row r and column c is m[4 * c + r]; a translation sits at 12, 13, 14.
#include "core/Vec3.h"

namespace tov {

struct Mat4 {
    float m[16] = {};  // all zeros until filled

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    const float* data() const { return m; }

    static Mat4 identity();
};

// Four floats, the result of transforming a homogeneous point.
struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// a * b: result[4c + r] = sum over k of a[4k + r] * b[4c + k].
Mat4 multiply(const Mat4& a, const Mat4& b);

// m * (x, y, z, w).
Vec4 transform(const Mat4& m, float x, float y, float z, float w);

// The upper-left 3 x 3 part of m times v (no translation).
Vec3 transformDirection(const Mat4& m, const Vec3& v);

// The inverse of a column-major matrix in double precision, written to out; false when m is
// singular (out is then undefined). The one inverse of the program: the crosshair ray needs the
// precision, the float form below converts on the way in and out.
bool invert(const double m[16], double out[16]);

// Replaces m by its inverse. Returns false and leaves m unchanged when m is singular.
bool invert(Mat4& m);

// Rotation about the axis (taken as unit length, not normalised) by angle radians.
Mat4 rotation(const Vec3& axis, float angle);

}  // namespace tov
