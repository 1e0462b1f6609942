/*
 * Finds where a ray meets boxes and triangles, in plain arithmetic without OpenGL. The triangle
 * searches run one ray-triangle test over packed corner coordinates and keep the closest hit; the
 * box test stands apart.
 */
#include "render/math/Picking.h"

#include <algorithm>
#include <limits>

namespace tov {

// Intersects the ray's parameter intervals between the three pairs of faces. From x = 5 with
// direction -1, a box from 2 to 3 gives 3 and 2, swapped to 2 and 3. Since enter starts at 0, an
// origin inside the box is its own entry, and a box behind fails.
bool rayEntersBox(const Ray& ray, const Vec3& lo, const Vec3& hi, Vec3& entry) {
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float l[3] = {lo.x, lo.y, lo.z};
    const float h[3] = {hi.x, hi.y, hi.z};
    float enter = 0.0f;
    float leave = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to these faces never crosses them, and dividing could give 0 / 0.
        if (d[a] == 0.0f) {
            if (o[a] < l[a] || o[a] > h[a]) return false;
            continue;
        }
        float t0 = (l[a] - o[a]) / d[a], t1 = (h[a] - o[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave) return false;
    entry = ray.origin + ray.direction * enter;
    return true;
}

bool intersectTriangle(const Ray& ray, const Vec3& a, const Vec3& b, const Vec3& c, Vec3& hit) {
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = cross(ray.direction, e2);
    const float det = dot(e1, p);
    // Zero means a ray parallel to the plane or a degenerate triangle. The sign is not tested, so
    // both sides can be hit.
    if (det == 0.0f) return false;
    const float inv = 1.0f / det;
    const Vec3 s = ray.origin - a;
    // u and v are the weights of b and c at the hit; points on an edge count.
    const float u = dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const Vec3 q = cross(s, e1);
    const float v = dot(ray.direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = dot(e2, q) * inv;
    if (t < 0.0f) return false;
    hit = ray.origin + ray.direction * t;
    return true;
}

bool intersectTriangle(const Ray& ray, const float* k, Vec3& hit) {
    return intersectTriangle(ray, Vec3(k[0], k[1], k[2]), Vec3(k[3], k[4], k[5]),
                             Vec3(k[6], k[7], k[8]), hit);
}

bool nearestHit(const float* triangles, int floatCount, const Ray& ray, Vec3& hit,
                int* triangle) {
    float best = 3.4028235e38f;
    bool found = false;
    // Nine floats make a triangle and an incomplete rest is skipped: 20 floats hold two.
    for (int i = 0; i + 9 <= floatCount; i += 9) {
        Vec3 h;
        if (!intersectTriangle(ray, triangles + i, h)) continue;
        const float d = length(h - ray.origin);
        // Strictly less, so the earlier of two equally distant triangles wins. Without a hit, the
        // outputs stay untouched.
        if (d < best) {
            best = d;
            hit = h;
            found = true;
            if (triangle) *triangle = i / 9;
        }
    }
    return found;
}

bool nearestHit(const std::vector<float>& triangles, const Ray& ray, Vec3& hit,
                int* triangle) {
    return nearestHit(triangles.data(), static_cast<int>(triangles.size()), ray, hit, triangle);
}

}  // namespace tov
