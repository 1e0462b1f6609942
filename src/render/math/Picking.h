#pragma once
// Ray against triangles (Moeller-Trumbore, no tolerance). Both sides of a triangle are hit and
// the boundary (an edge, a corner, t = 0) counts as a hit; a ray in the triangle's plane never
// hits.
#include <vector>

#include "render/math/Camera.h"

namespace tov {

bool intersectTriangle(const Ray& ray, const Vec3& a, const Vec3& b, const Vec3& c, Vec3& hit);

// Where the ray enters the box lo..hi (slab by slab): entry is the first point of the box along
// the ray, its origin when it starts inside. False when the ray misses the box or leaves it
// behind its origin.
bool rayEntersBox(const Ray& ray, const Vec3& lo, const Vec3& hi, Vec3& entry);

// corners: nine floats, A then B then C.
bool intersectTriangle(const Ray& ray, const float* corners, Vec3& hit);

// The hit nearest to the ray origin over all triangles (nine floats each, in list order); of
// two hits at the same distance the earlier triangle wins. A trailing partial triangle is
// ignored. False when nothing is hit. triangle, when given, receives the index of the triangle
// that was kept.
bool nearestHit(const float* triangles, int floatCount, const Ray& ray, Vec3& hit,
                int* triangle = nullptr);
bool nearestHit(const std::vector<float>& triangles, const Ray& ray, Vec3& hit,
                int* triangle = nullptr);

}  // namespace tov
