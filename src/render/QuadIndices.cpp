#include "render/VertexStorage.h"  // GLEW first
#include "render/QuadIndices.h"

#include <algorithm>
#include <cstdint>

namespace tov {

QuadIndices::~QuadIndices() {
    if (bufferId) glDeleteBuffers(1, &bufferId);
}

const void* QuadIndices::bindFrom(int first, int endVertex) {
    const bool buffer = !gl.useVertexArrays && glGenBuffers && glBindBuffer && glBufferData;
    const size_t needed = static_cast<size_t>(indicesFor(endVertex));
    first = indicesFor(first);
    if (needed > indices.size()) {
        // Grown by doubling, so a world's sections set it a few times at most.
        const size_t size = std::max(needed, 2 * indices.size());
        const size_t from = indices.size();
        indices.resize(size);
        for (size_t k = from; k < size; ++k) indices[k] = indexOf(static_cast<unsigned>(k));
        if (buffer) {
            if (!bufferId) glGenBuffers(1, &bufferId);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferId);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)),
                         indices.data(), GL_STATIC_DRAW);
        }
    }
    if (!buffer) return indices.data() + first;
    if (!bound) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferId);
    bound = true;
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(unsigned));
}

void QuadIndices::unbind() {
    if (bound) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    bound = false;
}

}  // namespace tov
