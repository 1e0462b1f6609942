#pragma once
// Reads the full-format vertices (position, texture coordinate, colour) that a mesher wrote or
// a VertexArray storage holds, so tests can look at geometry without a GL context.
#include <algorithm>
#include <vector>

#include "render/Mesh.h"

namespace tov {
namespace probe {

struct V {
    float x, y, z, u, v, r, g, b, a;
};

inline std::vector<V> vertices(const float* f, int floatCount) {
    std::vector<V> out;
    for (int i = 0; i + 9 <= floatCount; i += 9)
        out.push_back({f[i], f[i + 1], f[i + 2], f[i + 3], f[i + 4], f[i + 5], f[i + 6], f[i + 7], f[i + 8]});
    return out;
}

// A chunk section's floats (four corners a quad) as the triangles they are drawn as: each quad's
// corners 0 1 2 2 3 0, six vertices a quad as the game wrote them before sections kept four.
inline std::vector<float> triangleFloats(const float* f, int floatCount) {
    static constexpr int kCorners[6] = {0, 1, 2, 2, 3, 0};
    std::vector<float> out;
    out.reserve(static_cast<size_t>(floatCount) / 2 * 3);
    for (int q = 0; q + 36 <= floatCount; q += 36)
        for (int k : kCorners) out.insert(out.end(), f + q + 9 * k, f + q + 9 * k + 9);
    return out;
}
inline std::vector<V> triangles(const float* f, int floatCount) {
    const std::vector<float> t = triangleFloats(f, floatCount);
    return vertices(t.data(), static_cast<int>(t.size()));
}

// Needs a mesh made with a GlContext that uses vertex arrays.
inline std::vector<V> vertices(const Mesh& mesh) {
    const auto* va = dynamic_cast<const VertexArray*>(mesh.storage.get());
    if (!va || !va->data()) return {};
    const std::vector<float> f = va->fullFloats();
    return vertices(f.data(), static_cast<int>(f.size()));
}

struct Box {
    float x0, y0, z0, x1, y1, z1;
};

inline Box bounds(const std::vector<V>& vs) {
    Box b{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
    for (const V& v : vs) {
        b.x0 = std::min(b.x0, v.x), b.y0 = std::min(b.y0, v.y), b.z0 = std::min(b.z0, v.z);
        b.x1 = std::max(b.x1, v.x), b.y1 = std::max(b.y1, v.y), b.z1 = std::max(b.z1, v.z);
    }
    return b;
}

}  // namespace probe
}  // namespace tov
