/*
 * Builds the shared quad indices on demand and hands out the position to draw from, as a byte
 * offset into a buffer object or an address in memory. An address holds only until the next
 * growth.
 */
#include "render/VertexStorage.h"  // GLEW first
#include "render/QuadIndices.h"

#include <algorithm>
#include <cstdint>

namespace tov {

QuadIndices::~QuadIndices() {
    if (bufferId_) glDeleteBuffers(1, &bufferId_);
}

const void* QuadIndices::bindFrom(int first, int endVertex) {
    const bool buffer = !gl_.useVertexArrays && glGenBuffers && glBindBuffer && glBufferData;
    const size_t needed = static_cast<size_t>(indicesFor(endVertex));
    // From here on `first` counts indices: vertex 8 becomes index 12, byte offset 48 in the
    // buffer.
    first = indicesFor(first);
    if (needed > count_) {
        // Grown by doubling, so a world's sections set it a few times at most.
        const size_t size = std::max(needed, 2 * count_);
        indices_.resize(size);
        // Written again from index 0, since the buffer path keeps no earlier copy in memory.
        for (size_t k = 0; k < size; ++k) indices_[k] = indexOf(static_cast<unsigned>(k));
        count_ = size;
        if (buffer) {
            if (!bufferId_) glGenBuffers(1, &bufferId_);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferId_);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(size * sizeof(unsigned)), indices_.data(),
                         GL_STATIC_DRAW);
            bound_ = true;
            // The buffer holds them now: no copy kept beside it.
            std::vector<unsigned>().swap(indices_);
        }
    }
    if (!buffer) return indices_.data() + first;
    if (!bound_) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferId_);
    bound_ = true;
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(unsigned));
}

void QuadIndices::unbind() {
    // Does nothing on the client-array path, where bound_ stays false.
    if (bound_) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    bound_ = false;
}

}  // namespace tov
