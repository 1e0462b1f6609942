/*
 * Paints one line of text over a black window, starting afresh on each draw: the text cache is
 * cleared before the new line goes in, and blending is on only while the text is drawn.
 */
#include "worldrender/WaitScreen.h"

#include "render/SpriteCache.h"  // GLEW before GL

#include "render/CameraGl.h"
#include "render/GlContext.h"
#include "render/math/Camera.h"

namespace tov {

WaitScreen::WaitScreen(GlContext& gl)
    : camera_(std::make_unique<OrthoCamera>(gl.width, gl.height)), text_(std::make_unique<FontSpriteCache>(gl, false)) {}

WaitScreen::~WaitScreen() = default;

void WaitScreen::draw(const char* text) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    loadCamera(*camera_);
    text_->clear();
    text_->drawText(0, 0, text, 1.0f, true);
    text_->draw();
    glDisable(GL_BLEND);
}

}  // namespace tov
