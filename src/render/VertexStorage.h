#pragma once
// Interleaved float vertices drawn with glDrawArrays. Two storages, chosen once per run:
// VertexBuffer (a buffer object, OpenGL 2.0) or VertexArray (client-side arrays in ordinary
// memory). createStorage picks the one the GlContext's useVertexArrays asks for.
//
// Include this header before any other OpenGL header (it brings in GLEW).
#include <GL/glew.h>

#include <memory>
#include <vector>

#include "render/GlContext.h"

namespace tov {

class QuadIndices;

// Present attributes, interleaved in the order position (3 floats), texture coordinate (2),
// colour (4 floats r, g, b, a). The compact form keeps the position as three GLshorts and two
// bytes of padding, and the colour as three floats (alpha 1): for vertices whose positions are
// all whole numbers (render/VertexPacking.h). "Floats" counts a vertex's 4-byte words in both.
struct VertexFormat {
    unsigned char hasPosition = 0;
    unsigned char hasTexCoord = 0;
    unsigned char hasColour = 0;
    unsigned char compact = 0;

    constexpr int floatsPerVertex() const {
        return compact ? 2 * hasPosition + 2 * hasTexCoord + 3 * hasColour
                       : 3 * hasPosition + 2 * hasTexCoord + 4 * hasColour;
    }
    constexpr int stride() const { return 4 * floatsPerVertex(); }
};

// Position, texture coordinate and colour: 9 floats, 36 bytes (meshes, blocks, chunks, quads).
inline constexpr VertexFormat fullFormat{1, 1, 1};
// The same vertices compact: 7 words, 28 bytes (chunk sections of whole cubes).
inline constexpr VertexFormat compactFormat{1, 1, 1, 1};
// Position and texture coordinate: 5 floats, 20 bytes (sprite and font caches).
inline constexpr VertexFormat spriteFormat{1, 1, 0};

class VertexStorage {
public:
    VertexStorage(GlContext& gl, const VertexFormat& f);
    virtual ~VertexStorage() = default;

    VertexStorage(const VertexStorage&) = delete;
    VertexStorage& operator=(const VertexStorage&) = delete;

    // Replaces the whole content with floatCount floats (copied; the caller keeps data).
    // vertexCount = floatCount / floatsPerVertex; a remainder is stored but not counted.
    virtual int setData(const float* data, int floatCount) = 0;

    // glDrawArrays(mode, first, count) over this storage's vertices.
    virtual void draw(int first, int count, GLenum mode) = 0;

    void drawTriangles(int first, int count) { draw(first, count, GL_TRIANGLES); }

    // Vertices kept quad by quad, four corners each, drawn as the triangles 0 1 2 and 2 3 0 of
    // every quad through `indices` (render/QuadIndices.h); first and count are multiples of 4.
    virtual void drawQuads(int first, int count, QuadIndices& indices) = 0;

    // Filling in place, without a copy: map replaces the content with room for floatCount
    // floats and returns it (vertexCount as setData would set it); the caller writes them,
    // from any thread, and calls unmap on the GL thread before the next draw. unmap returns
    // false when the content was lost meanwhile (the caller then sets it again).
    virtual float* map(int floatCount) = 0;
    virtual bool unmap() = 0;

    // The format of the content the next setData or map brings (the drawing follows it).
    void setFormat(const VertexFormat& f) {
        format = f;
        floatsPerVertex = f.floatsPerVertex();
        stride = f.stride();
    }

    GlContext& gl;  // the window's context, which tracks the client arrays
    VertexFormat format;
    int vertexCount = 0;
    int floatsPerVertex;
    int stride;  // bytes
};

// Client-side arrays. setData makes no OpenGL call, so GL-free code and tests can fill one
// and read the floats back. Every draw leaves all client arrays disabled, and marks them so in
// the context's client-state cache.
class VertexArray : public VertexStorage {
public:
    VertexArray(GlContext& gl, const VertexFormat& f) : VertexStorage(gl, f) {}

    int setData(const float* data, int floatCount) override;
    void draw(int first, int count, GLenum mode) override;
    void drawQuads(int first, int count, QuadIndices& indices) override;
    float* map(int floatCount) override;
    bool unmap() override { return true; }

    // The stored floats (words of a compact format): null and 0 until the first setData.
    const float* data() const { return data_.empty() ? nullptr : data_.data(); }
    int floatCount() const { return static_cast<int>(data_.size()); }
    // The stored vertices as full-format floats, a compact format unpacked.
    std::vector<float> fullFloats() const;

private:
    // Enables and points the client arrays at the floats, calls drawCall, and leaves every array
    // disabled again.
    template <typename Draw>
    void drawWith(bool any, Draw drawCall);
    std::vector<float> data_;
};

// An OpenGL buffer object (needs OpenGL 2.0 and a current context). Draws keep the buffer
// bound and adjust only the client arrays that differ from what the context's client-state
// cache says is enabled.
class VertexBuffer : public VertexStorage {
public:
    VertexBuffer(GlContext& gl, const VertexFormat& f, bool staticUsage);
    ~VertexBuffer() override;

    int setData(const float* data, int floatCount) override;
    void draw(int first, int count, GLenum mode) override;
    void drawQuads(int first, int count, QuadIndices& indices) override;
    // Maps the buffer (glMapBuffer) when the driver offers it, else fills a copy that unmap
    // uploads.
    float* map(int floatCount) override;
    bool unmap() override;

    bool staticUsage;  // GL_STATIC_DRAW, else GL_DYNAMIC_DRAW
    GLuint bufferId = 0;

private:
    void bindArrays();  // the buffer and its arrays, as the format says
    bool mapped_ = false;
    std::vector<float> staging_;  // map's room when the buffer cannot be mapped
};

// For code that enables client arrays on its own: disables the three arrays the cache tracks
// and marks them disabled in gl's cache, so the next VertexBuffer draw starts from a known state.
void resetClientState(GlContext& gl);

// A VertexArray when gl.useVertexArrays is set (or buffer objects are not available at all),
// else a VertexBuffer with the given usage. VertexArray ignores the usage.
std::unique_ptr<VertexStorage> createStorage(GlContext& gl, const VertexFormat& format, bool staticUsage);

}  // namespace tov
