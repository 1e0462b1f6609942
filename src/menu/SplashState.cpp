/*
 * Shows a presenter line, swaps it for a title screen once enough time has passed since the first
 * drawn frame, and hands over to the menu on the first key, button or touch that counts. The swap
 * happens inside updateAndDraw and refills the one cache that is drawn every frame. All input
 * handlers end in enterMenu, which destroys this object, so they must not use a member after
 * calling it.
 */
#include "menu/SplashState.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "menu/MenuState.h"
#include "render/SpriteCache.h"

namespace tov {
namespace {

constexpr uint32_t kPresenterTime = 2000;  // ms the presenter line shows after the first frame
constexpr int kTileSize = 32;

}  // namespace

SplashState::SplashState(StateManager* stateManager, Settings& settings, GlContext& gl)
    : SplashState(stateManager, settings, gl, gameMenuPlatform()) {}

SplashState::SplashState(StateManager* stateManager, Settings& settings, GlContext& gl, MenuPlatform& platform)
    : stateManager_(stateManager),
      settings_(settings),
      gl_(gl),
      platform_(platform),
      cache_(new FontSpriteCache(gl, true)),
      camera_(gl.width, gl.height) {
    platform_.loadCamera(camera_);
    cache_->drawText(0, 0, "Halvenor proudly presents", 1.0f, true);
    platform_.setClearColour(0.0f, 0.0f, 0.0f, 1.0f);
    platform_.setBlending(true);
    playSound(SoundDig);
}

SplashState::~SplashState() = default;

void SplashState::handleKeys(const InputSnapshot& keys, unsigned, unsigned) {
    if (keys.keyReturn) enterMenu();
}

void SplashState::handlePointer(int, int, int, const PointerButtons& buttons, unsigned) {
    if (buttons.left) enterMenu();
}

void SplashState::handleTouch(int x, int y, unsigned) {
    if (x != -1 && y != -1) enterMenu();
}

void SplashState::buildTitleScreen() {
    cache_->clear();
    // The window tiled with atlas tile column 3, row 2.
    Sprite tile;
    tile.width = kTileSize;
    tile.height = kTileSize;
    // The atlas is 16 tiles wide and high in these coordinates: column 3 spans 3/16 to 4/16, row 2
    // spans 2/16 to 3/16.
    tile.uLeft = 0.1875f;
    tile.uRight = 0.25f;
    tile.vTop = 0.125f;
    tile.vBottom = 0.1875f;
    cache_->addTiling(tile, gl_.width, gl_.height);
    cache_->drawText(0, 0, "Tovarine", 4.0f, true);
    const char* prompt = settings_.language == 0 ? "Tap to start" : "Tippe zum Starten";
    cache_->drawText(gl_.width / 2 - 80, gl_.height / 2 - 50, prompt, 1.0f, false);
    built_ = true;
}

void SplashState::updateAndDraw(unsigned) {
    if (startTick_ == 0) startTick_ = ticks();
    // The unsigned difference stays right when the tick counter wraps. At exactly 2000 ms the
    // presenter line still shows, and built_ keeps the title from being rebuilt each frame.
    if (ticks() - startTick_ > kPresenterTime && !built_) buildTitleScreen();
    platform_.clearScreen();
    platform_.drawCache(*cache_);
}

void SplashState::report(StateReport& out) const {
    out.add("screen", "splash");
    out.add("title", built_);
}

void SplashState::enterMenu() {
    // Blending must go off before the menu is made, because the MenuState constructor switches it
    // on again.
    platform_.setBlending(false);
    playSound(SoundDig);
    MenuPlatform& platform = platform_;
    StateManager* manager = stateManager_;
    Settings& settings = settings_;
    GlContext& gl = gl_;
    // setState destroys this splash screen: nothing of it is touched afterwards.
    manager->setState(std::make_unique<MenuState>(manager, false, settings, gl, platform));
}

}  // namespace tov
