#include "worldrender/HudRenderer.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>

#include "core/Clock.h"
#include "core/MessageLine.h"
#include "render/CameraGl.h"
#include "render/Mesh.h"
#include "render/MessageText.h"
#include "render/SpriteCache.h"
#include "render/math/Camera.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "worldrender/BlockMesh.h"

namespace tov {

namespace {

float hudScale(int screenHeight) { return static_cast<float>(screenHeight) / 320.0f * 1.5f; }

}  // namespace

// Here y counts from the top, while the quads in setup are placed from the bottom. In a 1280 x 640
// window the grid starts at x = 320 with 80 pixel tiles, so (500, 100) gives column 2, row 1 and
// item 10. The grid is tested first and wins where a narrow window makes the areas overlap.
int paletteItemAt(int x, int y, int w, int h) {
    const float s = hudScale(h);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float left = (fw - fh) / 2.0f;
    if (left <= fx && fx <= (fw + fh) / 2.0f) {
        const float tile = fh / 8.0f;
        return static_cast<int>((fx - left) / tile) + 8 * static_cast<int>(fy / tile);
    }
    if (fx >= fw - 24.0f * s && fy <= 192.0f * s) {
        // The door fills two rows of the column, so both give the same item. Lower rows count on
        // from 64: at height 640 a row is 72 pixels, and y = 300 gives r = 4, item 66.
        const int r = static_cast<int>(fy / (24.0f * s));
        return (r == 0 || r == 1) ? kItemDoor : r + 62;
    }
    if (fy >= fh - 16.0f * s) {
        if (fx >= fw - 16.0f * s) return kItemCart;
        if (fx <= 16.0f * s) return kItemPost;
    }
    return -1;
}

ItemTile itemTile(int item) {
    ItemTile t;
    if (item >= 0 && item < 64) {
        t.row = item / 8;
        // Must stand before the 64 to 127 range, which would give 66 the same row and column but
        // not the third flag.
        t.column = item % 8;
    } else if (item == 66) {
        t = {4, 8, true, true};
    } else if (item == kItemDoor) {
        t = {0, 8, false, true};
    } else if (item >= 64 && item <= 127) {
        t = {item - 62, 8, false, true};
    } else if (item == kItemCart) {
        t = {7, 9, false, true};
    } else if (item == kItemPost) {
        t = {4, 11, false, true};
    } else {
        t = {item - 126, 9, false, true};
    }
    return t;
}

HotbarLayout hotbarLayout(int w, int h) {
    HotbarLayout l;
    l.size = static_cast<int>(16.0f * hudScale(h));
    l.frame = 2;
    l.pitch = l.size + 4;
    l.x0 = (w - (9 * l.pitch - 4)) / 2;
    l.y0 = 4;
    return l;
}

int messageLineBottom(int w, int h) {
    const HotbarLayout l = hotbarLayout(w, h);
    return l.y0 + l.size + l.frame + 6;
}

namespace {

// An untextured rectangle in the current colour (overlay coordinates); the colour is white
// again afterwards, as the sprites and quads expect.
void fillRect(int x, int y, int w, int h, float r, float g, float b, float a) {
    glDisable(GL_TEXTURE_2D);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex2i(x, y);
    glVertex2i(x + w, y);
    glVertex2i(x + w, y + h);
    glVertex2i(x, y + h);
    glEnd();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace

// Whole frames per second, rounded down: 16 ms gives 62, more than 1000 ms gives 0. Two frames
// within one tick would divide by zero, hence the fixed value.
long fpsValue(uint32_t elapsedMs) { return elapsedMs == 0 ? 99999L : 1000L / static_cast<long>(elapsedMs); }

HudRenderer::HudRenderer(GlContext& gl, Terrain* terrain, const LabelSource* labels, Camera* camera, const Sky* sky)
    : scale(hudScale(gl.height)),
      camera_(camera),
      terrain_(terrain),
      labels_(labels),
      sky_(sky),
      gl_(gl),
      overlayCamera_(std::make_unique<OrthoCamera>(gl.width, gl.height)),
      lastFrameTime_(ticks()) {}

HudRenderer::~HudRenderer() = default;

void HudRenderer::setup() {
    const int w = gl_.width, h = gl_.height;
    const float s = scale;
    font_ = std::make_unique<FontSpriteCache>(gl_, false);
    crosshair_ = std::make_unique<QuadMesh>(gl_, 0, 7, w / 2 - 16, h / 2 - 16, 32, 32);
    // The palette quads cover the areas that paletteItemAt tests, so sizes must change in both
    // places.
    paletteGrid_ = std::make_unique<QuadMesh>(gl_, 0.0f, 128.0f, 0.0f, 128.0f, static_cast<int>((w - h) * 0.5f), 0, h, h,
                                              1.0f);
    paletteColumn_ = std::make_unique<QuadMesh>(gl_, 128.0f, 144.0f, 0.0f, 128.0f, static_cast<int>(w - 24.0f * s),
                                                static_cast<int>(h - 192.0f * s), static_cast<int>(24.0f * s),
                                                static_cast<int>(192.0f * s), 1.0f);
    const int button = static_cast<int>(16.0f * s);
    cartButton_ = std::make_unique<QuadMesh>(gl_, 7, 9, w - button, 0, button, button);
    postButton_ = std::make_unique<QuadMesh>(gl_, 4, 11, 0, 0, button, button);
}

// Passing -1 rebuilds the current item, which is needed after a daylight step because the
// brightness is baked into the meshes.
void HudRenderer::selectItem(int item) {
    if (item == -1)
        item = currentItem;
    else
        currentItem = item;
    heldMesh_.reset();
    heldMeshShaded_.reset();
    selectionIcon_.reset();

    const ItemTile t = itemTile(item);
    heldIsPicture = t.isPicture;
    if (t.cube) {
        // The lit and the half-bright mesh are both built now, so stepping into shade only
        // switches between them in drawHeldItem.
        heldMesh_ = std::make_unique<BlockMesh>(gl_, *sky_, t.row, t.column, 1.0f);
        heldMeshShaded_ = std::make_unique<BlockMesh>(gl_, *sky_, t.row, t.column, 0.5f);
    } else {
        heldMesh_ = std::make_unique<BlockMesh>(gl_, *sky_, t.row, t.column, 1.0f, 1.0f);
        heldMeshShaded_ = std::make_unique<BlockMesh>(gl_, *sky_, t.row, t.column, 1.0f, 0.5f);
    }
    const int d = static_cast<int>(32.0f * scale);
    selectionIcon_ = std::make_unique<QuadMesh>(gl_, t.row, t.column, 0, gl_.height - d, d, d);
}

// Placing and removing stop each other's animation, so the two movements are not combined.
void HudRenderer::showPlaceFeedback() {
    swing.stop();
    dip.start();
}

void HudRenderer::showRemoveFeedback() {
    dip.stop();
    swing.start();
}

int HudRenderer::pickPalette(int x, int y) {
    const int item = paletteItemAt(x, y, gl_.width, gl_.height);
    if (item >= 0) selectItem(item);
    return item;
}

// Relies on the projection of the 3-D camera still being loaded. The identity model view fixes the
// item to the eye, and without the depth test nearby blocks cannot cover it.
void HudRenderer::drawHeldItem() {
    const Vec3& p = camera_->position;
    const bool shaded = terrain_->isShaded(static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z));
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (heldIsPicture)
        glTranslatef(2.0f, -2.0f, -4.5f);
    else
        glTranslatef(3.0f, -3.0f, -4.5f);
    glScalef(2.0f, 2.0f, 2.0f);
    if (swing.active) {
        if (swing.over()) {
            swing.stop();
        } else {
            // These moves come after the scaling by 2, so they count double: at g = 1 the item
            // sinks and recedes by 2 units and tilts by about 50 degrees.
            const float g = std::sin(swing.advance());
            glTranslatef(0.0f, -g, -g);
            glRotatef(g * 16.0f * 3.1415927f, -1.0f, 0.5f, 0.0f);
        }
    }
    if (dip.active) {
        if (dip.over())
            dip.stop();
        else
            glTranslatef(0.0f, -1.5f * dip.advance(), 0.0f);
    }
    BlockMesh* mesh = shaded ? heldMeshShaded_.get() : heldMesh_.get();
    if (mesh) {
        if (heldIsPicture) glEnable(GL_BLEND);
        mesh->draw();
        if (heldIsPicture) glDisable(GL_BLEND);
    }
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
}

void HudRenderer::drawText() {
    const int h = gl_.height;
    const int x0 = 10 - static_cast<int>(-32.0f * scale);
    const uint32_t now = ticks();
    const long fps = fpsValue(now - lastFrameTime_);
    lastFrameTime_ = now;
    char line[64];
    font_->clear();
    std::snprintf(line, sizeof line, "FPS %ld", fps);
    font_->drawText(x0, h - 20, line, 1.0f, false);
    const Vec3& p = camera_->position;
    std::snprintf(line, sizeof line, "x %.0f", p.x);
    font_->drawText(x0, h - 40, line, 1.0f, false);
    std::snprintf(line, sizeof line, "y %.0f", p.y);
    font_->drawText(x0, h - 60, line, 1.0f, false);
    std::snprintf(line, sizeof line, "z %.0f", p.z);
    font_->drawText(x0, h - 80, line, 1.0f, false);
    if (labels_) {
        for (const AnimalLabel& label : labels_->labels())
            font_->drawText(static_cast<int>(label.x), static_cast<int>(label.y), label.text, 1.0f, false);
    }
    addMessageLines(*font_, messageLine().shown(ticks()), gl_.width, messageLineBottom(gl_.width, gl_.height));
    const std::string message = currentMessage();
    if (!message.empty()) {
        const int width = 22 * static_cast<int>(message.size());  // 11 pixels per letter at scale 2
        font_->drawText((gl_.width - width) / 2, h * 2 / 3, message, 2.0f, false);
    }
    font_->draw();
}

void HudRenderer::showMessage(const char* text) {
    message_ = text;
    messageSince_ = ticks();
}

// An expired message stays stored but is returned as empty; showMessage replaces it and restarts
// its time.
std::string HudRenderer::currentMessage() const {
    if (message_.empty() || ticks() - messageSince_ >= kMessageMs) return std::string();
    return message_;
}

void HudRenderer::setHotbar(const int* items, int current) {
    const HotbarLayout l = hotbarLayout(gl_.width, gl_.height);
    hotbarCurrent_ = current;
    for (int i = 0; i < 9; ++i) {
        if (items[i] == hotbarItems_[i] && hotbarIcons_[i]) continue;
        hotbarItems_[i] = items[i];
        const ItemTile t = itemTile(items[i]);
        hotbarIcons_[i] = std::make_unique<QuadMesh>(gl_, t.row, t.column, l.x0 + i * l.pitch, l.y0, l.size, l.size);
    }
}

void HudRenderer::drawHotbar() {
    const HotbarLayout l = hotbarLayout(gl_.width, gl_.height);
    for (int i = 0; i < 9; ++i) fillRect(l.x0 + i * l.pitch - 1, l.y0 - 1, l.size + 2, l.size + 2, 0, 0, 0, 0.45f);
    const int x = l.x0 + hotbarCurrent_ * l.pitch - l.frame, y = l.y0 - l.frame, side = l.size + 2 * l.frame;
    fillRect(x, y, side, side, 1, 1, 1, 1);
    fillRect(x + l.frame, y + l.frame, l.size, l.size, 0, 0, 0, 1);
    for (const auto& icon : hotbarIcons_)
        if (icon) icon->draw();
}

void HudRenderer::drawHelp(const std::vector<std::string>& lines) {
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    loadCamera(*overlayCamera_);
    glEnable(GL_BLEND);
    fillRect(0, 0, gl_.width, gl_.height, 0.0f, 0.0f, 0.05f, 0.75f);
    if (!helpFont_) {
        helpFont_ = std::make_unique<FontSpriteCache>(gl_, true);
        const int top = gl_.height - 12;
        helpFont_->drawText(24, top - 20, "Help", 2.0f, false);
        for (size_t i = 0; i < lines.size(); ++i)
            helpFont_->drawText(24, top - 44 - 14 * static_cast<int>(i), lines[i], 1.0f, false);
    }
    helpFont_->draw();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_FOG);
}

void HudRenderer::draw(bool paletteOpen) {
    glDisable(GL_FOG);
    drawHeldItem();
    loadCamera(*overlayCamera_);
    glEnable(GL_BLEND);
    if (font_) drawText();
    if (selectionIcon_) selectionIcon_->draw();
    if (crosshair_) crosshair_->draw();
    drawHotbar();
    if (paletteOpen) {
        if (paletteGrid_) paletteGrid_->draw();
        if (paletteColumn_) paletteColumn_->draw();
        if (cartButton_) cartButton_->draw();
        if (postButton_) postButton_->draw();
    }
    glDisable(GL_BLEND);
    glEnable(GL_FOG);
}

}  // namespace tov
