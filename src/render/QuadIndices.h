#pragma once
// Quads drawn from four of their six vertices. A mesh writes each quad as two triangles over
// the corners 0 1 2 2 3 0, six vertices of which the third and fourth, and the first and
// sixth, are the same bytes. Drawn through the indices 0 1 2 2 4 0 (and 6 more per quad) the
// driver makes the same two triangles from the same bytes, but works out four vertices of a
// quad instead of six. One set of indices serves every storage: a buffer object where the
// storages are buffers, an array in memory where they are client arrays.
//
// Include after render/VertexStorage.h or render/Mesh.h (GLEW first).
#include <vector>

#include "render/GlContext.h"

namespace tov {

class QuadIndices {
public:
    explicit QuadIndices(GlContext& gl) : gl(gl) {}
    ~QuadIndices();

    QuadIndices(const QuadIndices&) = delete;
    QuadIndices& operator=(const QuadIndices&) = delete;

    // Makes the indices reach vertex `endVertex` (a multiple of 6), binds them where they are a
    // buffer, and returns what glDrawElements takes as the indices of vertex `first`.
    const void* bindFrom(int first, int endVertex);
    // Unbinds the buffer again (storages drawn without indices expect none bound).
    void unbind();

    // The index of the k-th vertex of the pattern.
    static unsigned indexOf(unsigned k) { return k / 6 * 6 + kPattern[k % 6]; }

private:
    static constexpr unsigned kPattern[6] = {0, 1, 2, 2, 4, 0};
    GlContext& gl;
    std::vector<unsigned> indices;  // the client-array path's, and the buffer's content
    unsigned bufferId = 0;
    bool bound = false;
};

}  // namespace tov
