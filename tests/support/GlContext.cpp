/*
 * Opens a window and its GL context in stages, each relying on the one before; the first failure
 * stores its reason and leaves gl_ null.
 */
#include "support/GlContext.h"

#include <GL/glew.h>
#include <SDL.h>
#include "app/GlAttributes.h"

namespace tov {
namespace testgl {

GlContext::GlContext(int width, int height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("SDL_Init failed: ") + SDL_GetError();
        return;
    }
    // Set before the later stages, so the destructor still calls SDL_Quit when one of them fails.
    sdlStarted_ = true;
    // The game's attributes, so tests see the buffers the game draws into.
    tov::requestGameGlAttributes();
    if (!SDL_SetVideoMode(width, height, 32, SDL_OPENGL)) {
        error_ = std::string("SDL_SetVideoMode failed: ") + SDL_GetError();
        return;
    }
    // GLEW loads its entry points through the current context, so the window must exist first.
    if (glewInit() != GLEW_OK) {
        error_ = "glewInit failed";
        return;
    }
    if (!GLEW_VERSION_1_3) {
        error_ = "no OpenGL 1.3";
        return;
    }
    gl_ = std::make_unique<tov::GlContext>(!GLEW_VERSION_2_0, width, height);
    glViewport(0, 0, width, height);
}

GlContext::~GlContext() {
    if (sdlStarted_) SDL_Quit();
}

void GlContext::swap() { SDL_GL_SwapBuffers(); }

Pixel readPixel(int x, int y) {
    Pixel p{0, 0, 0, 0};
    // This setting outlives the call and affects later reads too.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

}  // namespace testgl
}  // namespace tov
