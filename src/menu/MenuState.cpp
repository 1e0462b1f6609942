// The menu frame: construction, pages as rebuilt sprite caches, buttons, pointer handling,
// the joke line and the per-frame drawing. The pages themselves are in MenuPages.cpp.
#include "menu/MenuState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/MessageLine.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "menu/Labels.h"
#include "menu/SettingsFiles.h"
#include "render/MessageText.h"
#include "render/SpriteCache.h"
#include "render/math/Camera.h"

namespace tov {
namespace {

// Background tile: atlas column 4, row 7.
constexpr float kTileULeft = 0.25f, kTileURight = 0.3125f, kTileVTop = 0.4375f, kTileVBottom = 0.5f;
// Button face: the four tiles of row 10 from column 0.
constexpr float kButtonULeft = 0.0f, kButtonURight = 0.25f, kButtonVTop = 0.625f, kButtonVBottom = 0.6875f;
constexpr int kTileSize = 32;
constexpr float kJokeStep = 0.07853982f;  // pi / 40 per frame

}  // namespace

// The main page is built before loadSettings runs, so values read from the settings files arrive
// after its layout is done. Each warning about those files goes both to stdout and to the message
// line that drawPage shows.
MenuState::MenuState(StateManager* stateManager, bool cameFromGame, Settings& settings, GlContext& gl,
                     MenuPlatform& platform)
    : platform_(platform),
      stateManager_(stateManager),
      settings_(settings),
      gl_(gl),
      buttonCache_(new FontSpriteCache(gl, true)),
      captionCache_(new FontSpriteCache(gl, true)),
      messageCache_(new FontSpriteCache(gl, false)),
      camera_(new OrthoCamera(gl.width, gl.height)) {
    platform_.setClearColour(0.0f, 0.0f, 0.0f, 1.0f);
    buildMainPage(cameFromGame);
    platform_.loadCamera(*camera_);
    platform_.setBlending(true);
    platform_.setCursorVisible(true);
    platform_.setInputGrabbed(false);
    std::vector<std::string> warnings;
    loadSettings(settings_, &warnings);
    for (const std::string& w : warnings) {
        std::printf("%s\n", w.c_str());
        postMessage(w);
    }
    std::fflush(stdout);
}

// Defined here because the header only forward-declares the cache and camera classes, and
// unique_ptr needs their complete types to delete them.
MenuState::~MenuState() = default;

void MenuState::handlePointer(int dx, int dy, int wheel, const PointerButtons& buttons, unsigned dt) {
    if (buttons.left) {
        int x = -1, y = -1;
        platform_.pointerPosition(x, y);
        handleTouch(x, y, dt);
    } else {
        // armed_ starts false, so a button still held down when the menu appears does nothing
        // until it has been released once.
        armed_ = true;
    }
}

void MenuState::handleTouchEnd() { armed_ = true; }

void MenuState::handleTouch(int x, int y, unsigned dt) {
    if (!armed_ || x == -1 || y == -1) return;
    // One action per press, hit or miss: nothing more until the pointer is released.
    armed_ = false;
    // The key is kept in a local string because an action may rebuild the page, and beginPage
    // clears the cache that hitTest searched. A miss gives an empty key, which skips the sound but
    // still goes to performAction.
    const std::string key = buttonCache_->hitTest(x, y);
    if (!key.empty()) playSound(SoundFall);
    performAction(key);
}

void MenuState::performAction(const std::string& key) {
    switch (page_) {
    case Page::Main: mainAction(key); break;
    case Page::NewWorld: newWorldAction(key); break;
    case Page::LoadWorld: loadAction(key); break;
    case Page::Settings: settingsAction(key); break;
    case Page::Memory: memoryAction(key); break;
    }
}

void MenuState::beginPage(const char* title) {
    buttonCache_->clear();
    captionCache_->clear();
    const int w = gl_.width, h = gl_.height;
    buttonCache_->addTiling(Sprite{0, 0, kTileSize, kTileSize, kTileULeft, kTileURight, kTileVTop, kTileVBottom}, w, h);
    // The title is centred by allowing 12 pixels a character: eight characters in a window 640
    // wide start at 320 - 48 = 272. The length counts bytes, so a multi-byte character would shift
    // the text left.
    const int length = static_cast<int>(std::string(title).size());
    buttonCache_->drawText(w / 2 - 6 * length, h - 20, title, 1.0f, false);
}

void MenuState::addButton(int x, int y, int width, int height, const std::string& labelText, const char* action) {
    Sprite face{x, y, width, height, kButtonULeft, kButtonURight, kButtonVTop, kButtonVBottom};
    buttonCache_->addNamedSprite(action, face);
    // Integer division makes the inset grow in whole steps of 240 pixels of window height: 480 and
    // 600 both give 20, and anything under 240 gives 0.
    const int inset = 10 * (gl_.height / 240);
    buttonCache_->drawText(x + inset, y + inset, labelText, 1.0f, false);
}

void MenuState::addHighlight(int x, int y, int width, int height) {
    Sprite frame{x, y, width, height, kButtonULeft, kButtonURight, kButtonVTop, kButtonVBottom};
    buttonCache_->addSprite(frame);
}

void MenuState::chooseJokeLine() {
    // Reseeded with the time in seconds: the line stays the same within one second.
    std::srand(static_cast<unsigned>(platform_.currentTimeSeconds()));
    const int index = std::rand() % kJokeLineCount;
    captionCache_->clear();
    // Drawn at the origin because drawPage places, turns and scales the whole cache when it shows
    // the main page.
    captionCache_->drawText(0, 0, jokeLine(index), 1.0f, false);
}

void MenuState::updateAndDraw(unsigned dt) {
    if (serveStart()) return;  // the menu may be gone now
    drawPage();
}

void MenuState::report(StateReport& out) const {
    // Indexed by the value of Page, so the names must stay in the order of that enum.
    static const char* const kPageNames[] = {"main", "newWorld", "loadWorld", "settings", "memory"};
    out.add("screen", "menu");
    out.add("page", kPageNames[static_cast<int>(page_)]);
    out.add("slot", selectedSlot_);
}

void MenuState::drawPage() {
    platform_.clearScreen();
    platform_.drawCache(*buttonCache_);
    if (page_ == Page::Main) {
        jokeAngle_ += kJokeStep;  // a fixed step per frame
        // The scale swings between 0.625 and 0.875 and repeats every 80 frames: from angle 0, 20
        // steps reach pi / 2 and a scale of 0.875.
        const float scale = 0.125f * std::sin(jokeAngle_) + 0.75f;
        platform_.drawCacheTransformed(*captionCache_, 10.0f, static_cast<float>(gl_.height - 70), 15.0f,
                                       scale);
    } else if (page_ == Page::LoadWorld) {
        platform_.drawCache(*captionCache_);
    }
    // The message line under the title (a join that failed, ignored lines of tovarine.conf).
    const std::vector<std::string> messages = messageLine().shown(ticks());
    // The sprite count keeps this branch running for one more frame after the last message
    // expires, so that its text is cleared from the cache.
    if (!messages.empty() || messageCache_->spriteCount() > 0) {
        messageCache_->clear();
        addMessageLines(*messageCache_, messages, gl_.width, gl_.height - kMessageLineFromTop);
        platform_.drawCache(*messageCache_);
    }
}

}  // namespace tov
