#pragma once
// What the game knows about its OpenGL window once it is open: its size in pixels, which of the
// two geometry paths the driver allows, and which client arrays the buffer-object path has left
// enabled. The entry point makes one after the OpenGL check; every vertex storage is made with
// it and keeps a reference, so it must outlive them all. GL-free itself: a test that only fills
// meshes makes one with useVertexArrays set and needs no window.

namespace tov {

// Which client arrays are enabled as far as the storages know; all false at start.
struct ClientStateCache {
    bool vertex = false;
    bool texCoord = false;
    bool colour = false;
};

class GlContext {
public:
    // useVertexArrays: true when OpenGL 2.0 is missing (client-side arrays in ordinary memory).
    GlContext(bool useVertexArrays, int width, int height)
        : useVertexArrays(useVertexArrays), width(width), height(height) {}

    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    const bool useVertexArrays;
    const int width;   // window pixels
    const int height;
    ClientStateCache clientState;
};

}  // namespace tov
