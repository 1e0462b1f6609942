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

// Needs a mesh made with a GlContext that uses vertex arrays.
inline std::vector<V> vertices(const Mesh& mesh) {
    const auto* va = dynamic_cast<const VertexArray*>(mesh.storage.get());
    if (!va || !va->data()) return {};
    return vertices(va->data(), va->floatCount());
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
