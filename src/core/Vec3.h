#pragma once
#include <cmath>

namespace tov {

// Three floats in world units (one block = 1.0, y up), copied by value.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }
};

inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float length(const Vec3& v) { return std::sqrt(dot(v, v)); }

// Each component times 1 / length (no guard: a zero vector gives non-finite components).
inline Vec3 normalize(const Vec3& v) {
    float inv = 1.0f / length(v);
    return {v.x * inv, v.y * inv, v.z * inv};
}

// Angle in radians between a unit direction d and an offset o; 0 when o has length 0.
inline float angleBetween(const Vec3& d, const Vec3& o) {
    float len = length(o);
    if (len == 0.0f) return 0.0f;
    float c = dot(d, o) / len;
    if (c > 1.0f) c = 1.0f;  // rounding can push the cosine a hair past 1
    if (c < -1.0f) c = -1.0f;
    return std::acos(c);
}

}  // namespace tov
