#pragma once
// Quads kept as their four corners (0 1 2 3) and drawn as the two triangles 0 1 2 and 2 3 0
// through the indices 0 1 2 2 3 0 (and 4 more per quad): a third less vertex memory than six
// vertices a quad, and four vertices worked out per quad instead of six. One set of indices
// serves every storage: a buffer object where the storages are buffers, an array in memory
// where they are client arrays.
//
// Include after render/VertexStorage.h or render/Mesh.h (GLEW first).
#include <vector>

#include "render/GlContext.h"

namespace tov {

class QuadIndices {
public:
    explicit QuadIndices(GlContext& gl) : gl_(gl) {}
    ~QuadIndices();

    QuadIndices(const QuadIndices&) = delete;
    QuadIndices& operator=(const QuadIndices&) = delete;

    // Makes the indices reach the quad that ends at vertex `endVertex` (a multiple of 4), binds
    // them where they are a buffer, and returns what glDrawElements takes as the indices of the
    // quad that starts at vertex `first` (a multiple of 4).
    const void* bindFrom(int first, int endVertex);
    // The number of indices that draw `vertices` vertices (a multiple of 4).
    static int indicesFor(int vertices) { return vertices / 4 * 6; }
    // Unbinds the buffer again (storages drawn without indices expect none bound).
    void unbind();

    // The k-th index: a vertex of quad k / 6.
    static unsigned indexOf(unsigned k) { return k / 6 * 4 + kPattern[k % 6]; }

private:
    static constexpr unsigned kPattern[6] = {0, 1, 2, 2, 3, 0};
    GlContext& gl_;
    std::vector<unsigned> indices_;  // the client-array path's (a buffer keeps only its own copy)
    size_t count_ = 0;               // the indices there are
    unsigned bufferId_ = 0;
    bool bound_ = false;
};

}  // namespace tov
