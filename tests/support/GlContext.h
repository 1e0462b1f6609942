#pragma once
// An OpenGL context for tests, opened the way the game opens its own: an SDL 1.2 OpenGL
// window (8-bit RGBA, depth 16, stencil 8, double buffered), GLEW initialised, and the game's
// GlContext of that window (client arrays when OpenGL 2.0 is missing). Run under a virtual X server with
// SDL_VIDEODRIVER=x11 (tests/with-xvfb.sh does both); MESA_GL_VERSION_OVERRIDE=1.3 in the
// environment gives the client-array path.
//
// Only one context can exist at a time (SDL 1.2 has one window).
#include <memory>
#include <string>

#include "render/GlContext.h"

namespace tov {
namespace testgl {

class GlContext {
public:
    explicit GlContext(int width = 800, int height = 480);
    ~GlContext();

    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }  // empty when the context is up

    // The window as the game's storages see it; only once ok().
    tov::GlContext& gl() { return *gl_; }

    // Shows the back buffer (SDL_GL_SwapBuffers).
    void swap();

private:
    std::string error_;
    bool sdlStarted_ = false;
    std::unique_ptr<tov::GlContext> gl_;
};

// The RGBA bytes of one pixel of the current read buffer, origin bottom-left.
struct Pixel {
    unsigned char r, g, b, a;
};
Pixel readPixel(int x, int y);

}  // namespace testgl
}  // namespace tov
