#pragma once
// The first screen of every run: the presenter line at once, after two seconds a tiled title
// screen with the game's name and a prompt. Return or the left mouse button leaves it for the
// menu at any moment.
#include <cstdint>
#include <memory>

#include "core/State.h"
#include "render/math/Camera.h"

namespace tov {

class FontSpriteCache;
class GlContext;
class MenuPlatform;
struct Settings;

class SplashState : public State {
public:
    // The splash screen's OpenGL side goes through the menu's platform face (the game's one
    // unless a test passes its own); the menu it leaves for gets the same platform, settings
    // and window. Its texts follow the language setting.
    SplashState(StateManager* stateManager, Settings& settings, GlContext& gl);
    SplashState(StateManager* stateManager, Settings& settings, GlContext& gl, MenuPlatform& platform);
    ~SplashState() override;

    void handleKeys(const InputSnapshot& keys, unsigned modifiers, unsigned dt) override;
    void handlePointer(int dx, int dy, int wheel, const PointerButtons& buttons, unsigned dt) override;
    void updateAndDraw(unsigned dt) override;
    // "screen": "splash", and whether the title screen has replaced the presenter line.
    void report(StateReport& out) const override;
    // A touch at window point (x, y) leaves for the menu; -1 means no touch.
    void handleTouch(int x, int y, unsigned dt);

    // Leaves for the menu; the splash screen is destroyed inside this call.
    void enterMenu();

    // Read access for tests.
    bool built() const { return built_; }
    uint32_t startTick() const { return startTick_; }
    const FontSpriteCache& cache() const { return *cache_; }

private:
    void buildTitleScreen();

    bool built_ = false;
    uint32_t startTick_ = 0;  // tick of the first drawn frame; 0 = not taken yet
    StateManager* stateManager_;
    Settings& settings_;
    GlContext& gl_;
    MenuPlatform& platform_;
    std::unique_ptr<FontSpriteCache> cache_;
    OrthoCamera camera_;
};

}  // namespace tov
