/*
 * Keeps interleaved vertex words either in ordinary memory or in a buffer object and hands them to
 * fixed-function OpenGL. Filling, through setData or map and unmap, sets vertexCount; drawing then
 * derives the attribute pointers from format and stride, so the format must match the content last
 * filled. Both storages share the quad path and the client-state cache in GlContext: buffer draws
 * leave their arrays enabled and recorded there, while client-side draws disable everything and
 * reset the record. createStorage decides between the two.
 */
#include "render/VertexStorage.h"

#include "render/QuadIndices.h"
#include "render/VertexPacking.h"

#include <cstdint>

namespace tov {

VertexStorage::VertexStorage(GlContext& gl_, const VertexFormat& f)
    : gl(gl_), format(f), floatsPerVertex(f.floatsPerVertex()), stride(f.stride()) {}

// ---- client-side arrays ----

int VertexArray::setData(const float* data, int floatCount) {
    // A negative count is treated as empty, since the cast to size_t in map would turn it into a
    // huge size.
    if (floatCount < 0) floatCount = 0;
    data_.assign(data, data + floatCount);
    vertexCount = floatCount / floatsPerVertex;
    return vertexCount;
}

float* VertexArray::map(int floatCount) {
    if (floatCount < 0) floatCount = 0;
    // Floats already stored survive up to the new size, so the caller has to write the whole
    // range. The returned pointer holds only until the next setData or map.
    data_.resize(static_cast<size_t>(floatCount));
    vertexCount = floatCount / floatsPerVertex;
    return data_.data();
}

std::vector<float> VertexArray::fullFloats() const {
    if (!format.compact) return data_;
    // The unpacking reads seven words per vertex, so a compact format needs all three attributes
    // here: 14 words give 2 vertices and 18 floats.
    const int vertices = floatCount() / floatsPerVertex;
    std::vector<float> full(static_cast<size_t>(vertices) * 9);
    unpackCompact(data_.data(), vertices, full.data());
    return full;
}

template <typename Draw>
void VertexArray::drawWith(bool any, Draw drawCall) {
    if (!data_.empty() && any) {
        // Client pointers are read as offsets while a buffer object is bound.
        if (glBindBuffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
        const float* base = data_.data();
        // k is the word offset of the next attribute. Full vertices put position, texture
        // coordinate and colour at 0, 3 and 5; compact ones at 0, 2 and 4, because four shorts
        // fill two words.
        int k = 0;
        const bool compact = format.compact;
        if (format.hasPosition) {
            glEnableClientState(GL_VERTEX_ARRAY);
            // The compact position is read with four components, the fourth being the w = 1 that
            // packCompact stores.
            glVertexPointer(compact ? 4 : 3, compact ? GL_SHORT : GL_FLOAT, stride, base + k);
            k += compact ? 2 : 3;
        }
        if (format.hasTexCoord) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride, base + k);
            k += 2;
        }
        if (format.hasColour) {
            glEnableClientState(GL_COLOR_ARRAY);
            // With three components OpenGL supplies alpha 1, which is why packing demands exactly
            // that alpha.
            glColorPointer(compact ? 3 : 4, GL_FLOAT, stride, base + k);
            k += compact ? 3 : 4;
        }
        drawCall();
    }
    // A clean state after every draw, even an empty one.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // A buffer draw after this one must enable its arrays again.
    gl.clientState = ClientStateCache();
}

void VertexArray::draw(int first, int count, GLenum mode) {
    drawWith(count > 0, [&] { glDrawArrays(mode, first, count); });
}

namespace {

// Vertices first .. first + count - 1 through the quad indices (arrays set up already).
void drawIndexedQuads(int first, int count, QuadIndices& indices) {
    // count must be positive, which both callers check: the last vertex of the range is first +
    // count - 1, so first 4 and count 8 span vertices 4 to 11, two quads.
    const void* at = indices.bindFrom(first, first + count);
    glDrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(first), static_cast<GLuint>(first + count - 1),
                        QuadIndices::indicesFor(count), GL_UNSIGNED_INT, at);
}

}  // namespace

void VertexArray::drawQuads(int first, int count, QuadIndices& indices) {
    drawWith(count > 0, [&] { drawIndexedQuads(first, count, indices); });
}

// ---- buffer objects ----

VertexBuffer::VertexBuffer(GlContext& gl_, const VertexFormat& f, bool staticUsage_)
    : VertexStorage(gl_, f), staticUsage(staticUsage_) {
    glGenBuffers(1, &bufferId);
}

// The context that owns the buffer must still be current here.
VertexBuffer::~VertexBuffer() { glDeleteBuffers(1, &bufferId); }

int VertexBuffer::setData(const float* data, int floatCount) {
    if (floatCount < 0) floatCount = 0;
    vertexCount = floatCount / floatsPerVertex;
    glBindBuffer(GL_ARRAY_BUFFER, bufferId);
    // The size is widened before the multiplication so that a large count cannot overflow int; 45
    // floats make 180 bytes.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floatCount) * 4, data,
                 staticUsage ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    return vertexCount;
}

float* VertexBuffer::map(int floatCount) {
    if (floatCount < 0) floatCount = 0;
    // An empty buffer cannot be mapped, so a count of zero takes the staging route as well.
    if (glMapBuffer && glUnmapBuffer && floatCount > 0) {
        vertexCount = floatCount / floatsPerVertex;
        glBindBuffer(GL_ARRAY_BUFFER, bufferId);
        // Null data allocates the room without filling it; the old content is gone from here on.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floatCount) * 4, nullptr,
                     staticUsage ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        if (void* p = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY)) {
            mapped_ = true;
            return static_cast<float*>(p);
        }
    }
    // Reached also when glMapBuffer returns null. mapped_ is then still false, which tells unmap
    // to upload the staging copy.
    staging_.resize(static_cast<size_t>(floatCount));
    vertexCount = floatCount / floatsPerVertex;
    return staging_.data();
}

bool VertexBuffer::unmap() {
    if (!mapped_) {
        setData(staging_.data(), static_cast<int>(staging_.size()));
        // Swapping with an empty vector releases the memory, whereas clear would keep the
        // capacity.
        std::vector<float>().swap(staging_);
        return true;
    }
    mapped_ = false;
    // Other buffers may have been bound while the caller was writing, so this one is bound again
    // before unmapping.
    glBindBuffer(GL_ARRAY_BUFFER, bufferId);
    return glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
}

namespace {

// Brings one client array to the wanted state, touching GL only when the cache differs.
void setClientArray(GLenum array, bool& enabled, bool want) {
    if (want && !enabled) {
        glEnableClientState(array);
        enabled = true;
    } else if (!want && enabled) {
        glDisableClientState(array);
        enabled = false;
    }
}

// While a buffer is bound, the pointer arguments are byte offsets into it: 5 floats become 20.
const void* byteOffset(int floats) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(floats) * 4);
}

}  // namespace

void VertexBuffer::bindArrays() {
    // Must come before the pointer calls, as each of them records the buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, bufferId);
    int k = 0;
    ClientStateCache& cache = gl.clientState;
    const bool compact = format.compact;
    setClientArray(GL_VERTEX_ARRAY, cache.vertex, format.hasPosition);
    if (format.hasPosition) {
        glVertexPointer(compact ? 4 : 3, compact ? GL_SHORT : GL_FLOAT, stride, byteOffset(k));
        k += compact ? 2 : 3;
    }
    setClientArray(GL_TEXTURE_COORD_ARRAY, cache.texCoord, format.hasTexCoord);
    if (format.hasTexCoord) {
        glTexCoordPointer(2, GL_FLOAT, stride, byteOffset(k));
        k += 2;
    }
    // After a full-format draw, a sprite format switches the colour array off here; left on, it
    // would still read through the earlier pointer.
    setClientArray(GL_COLOR_ARRAY, cache.colour, format.hasColour);
    if (format.hasColour) {
        glColorPointer(compact ? 3 : 4, GL_FLOAT, stride, byteOffset(k));
        k += compact ? 3 : 4;
    }
}

void VertexBuffer::draw(int first, int count, GLenum mode) {
    bindArrays();
    glDrawArrays(mode, first, count);
}

void VertexBuffer::drawQuads(int first, int count, QuadIndices& indices) {
    if (count <= 0) return;
    bindArrays();
    drawIndexedQuads(first, count, indices);
}

void resetClientState(GlContext& gl) {
    // Disables without consulting the cache, which may be out of step after foreign code has run.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    gl.clientState = ClientStateCache();
}

std::unique_ptr<VertexStorage> createStorage(GlContext& gl, const VertexFormat& format, bool staticUsage) {
    // Without OpenGL 2.0 (or before GLEW has run) glGenBuffers is null: never call it then.
    if (gl.useVertexArrays || !glGenBuffers || !glBindBuffer || !glBufferData)
        return std::unique_ptr<VertexStorage>(new VertexArray(gl, format));
    return std::unique_ptr<VertexStorage>(new VertexBuffer(gl, format, staticUsage));
}

}  // namespace tov
