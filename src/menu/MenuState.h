#pragma once
// The menu: the State between the splash screen and a running world. It shows one of five
// pages (main, new world, load world, settings, memory settings), each rebuilt from scratch
// into two sprite caches whenever it is shown, and starts the landscape scene for a new world,
// a stored world or a joined LAN game.
//
// Everything the menu needs from OpenGL, SDL and the scene goes through MenuPlatform, so the
// pages, the pointer handling and the start sequences can be tested without a window.
#include <ctime>
#include <memory>
#include <string>

#include "core/State.h"

namespace tov {

class FontSpriteCache;
class GlContext;
class OrthoCamera;
struct Settings;

// The menu's side effects outside its own caches. The game's implementation (the two-argument
// MenuState constructor uses it) talks to OpenGL and SDL and starts worlds through the
// StateManager's screen factory.
class MenuPlatform {
public:
    virtual ~MenuPlatform() = default;
    // Projection of the menu's camera into GL_PROJECTION, its (identity) view into GL_MODELVIEW.
    virtual void loadCamera(const OrthoCamera& camera) = 0;
    virtual void setClearColour(float r, float g, float b, float a) = 0;
    virtual void clearScreen() = 0;  // colour and depth buffers
    virtual void setBlending(bool enabled) = 0;
    virtual void setCursorVisible(bool visible) = 0;
    virtual void setInputGrabbed(bool grabbed) = 0;
    // Absolute pointer position in window coordinates (origin top-left, y downwards).
    virtual void pointerPosition(int& x, int& y) = 0;
    virtual void drawCache(FontSpriteCache& cache) = 0;
    // The joke line: drawn translated to (x, y), turned by `degrees` about z, scaled by `scale`.
    virtual void drawCacheTransformed(FontSpriteCache& cache, float x, float y, float degrees, float scale) = 0;
    // This machine's LAN address, for the hosting message.
    virtual std::string localAddress() = 0;
    // The calendar time in seconds: seeds the joke line and new worlds.
    virtual long long currentTimeSeconds() { return static_cast<long long>(std::time(nullptr)); }
    // Replace the menu by a landscape scene (the menu is destroyed inside these calls).
    virtual void startNewWorld(StateManager* stateManager, int seed, int terrainSource, bool networked, bool host) = 0;
    virtual void startStoredWorld(StateManager* stateManager, const char* worldName, bool networked, bool host) = 0;
    // The quit button: ends the main loop after this frame.
    virtual void quit(StateManager* stateManager) = 0;
};

// The game's platform (OpenGL, SDL, the screen factory).
MenuPlatform& gameMenuPlatform();

class MenuState : public State {
public:
    enum class Page { Main, NewWorld, LoadWorld, Settings, Memory };
    enum class StartKind { None, Join, NewWorld, StoredWorld };

    // cameFromGame: false when the splash screen creates the menu, true when a world returns
    // to it; only the main page's "Load World" button depends on it. The menu loads the
    // settings files into `settings`, changes them on its settings and memory pages and stores
    // them; it lays its pages out in gl's window and makes its caches with gl.
    MenuState(StateManager* stateManager, bool cameFromGame, Settings& settings, GlContext& gl);
    MenuState(StateManager* stateManager, bool cameFromGame, Settings& settings, GlContext& gl,
              MenuPlatform& platform);
    ~MenuState() override;

    void handleKeys(const InputSnapshot& keys, unsigned modifiers, unsigned dt) override;
    void handlePointer(int dx, int dy, int wheel, const PointerButtons& buttons, unsigned dt) override;
    void updateAndDraw(unsigned dt) override;
    // "screen": "menu", the page shown and the slot chosen on the load page.
    void report(StateReport& out) const override;
    // A press at window point (x, y) (-1: no press) and its release, as handlePointer feeds them.
    void handleTouch(int x, int y, unsigned dt);
    void handleTouchEnd();

    // Read access for tests and tools.
    Page page() const { return page_; }
    int selectedSlot() const { return selectedSlot_; }
    bool armed() const { return armed_; }
    bool hostWorld() const { return hostWorld_; }
    int terrainType() const { return terrainType_; }
    const FontSpriteCache& buttonCache() const { return *buttonCache_; }
    const FontSpriteCache& captionCache() const { return *captionCache_; }

    // Hands an action key to the current page's handler, as a press on that button would
    // (without the sound and the arming). Unknown keys do nothing.
    void performAction(const std::string& key);

private:
    // Frame (MenuState.cpp).
    void beginPage(const char* title);
    // Coordinates arrive truncated to whole pixels.
    void addButton(int x, int y, int width, int height, const std::string& labelText, const char* action);
    // An unnamed button face under a button (the view-distance mark).
    void addHighlight(int x, int y, int width, int height);
    void chooseJokeLine();
    void drawPage();
    bool serveStart();

    // Pages and actions (MenuPages.cpp).
    void buildMainPage(bool cameFromGame);
    void buildNewWorldPage();
    void buildLoadPage();
    void buildSettingsPage();
    void buildMemoryPage();
    void showWorldName();
    void mainAction(const std::string& key);
    void newWorldAction(const std::string& key);
    void loadAction(const std::string& key);
    void settingsAction(const std::string& key);
    void memoryAction(const std::string& key);
    void deleteSelectedWorld();
    void startChosen();
    void showStartMessage(const std::string& message);

    MenuPlatform& platform_;
    StateManager* stateManager_;
    Settings& settings_;
    GlContext& gl_;
    std::unique_ptr<FontSpriteCache> buttonCache_;
    std::unique_ptr<FontSpriteCache> captionCache_;
    std::unique_ptr<FontSpriteCache> messageCache_;  // refilled while messages show
    // The message line's lowest line stands this far below the window's top edge.
    static constexpr int kMessageLineFromTop = 68;
    bool armed_ = false;
    Page page_ = Page::Main;
    int selectedSlot_ = 1;
    int generateStage_ = 0;
    int loadStage_ = 0;
    int connectStage_ = 0;
    int terrainType_ = 0;
    bool hostWorld_ = false;
    float jokeAngle_ = 0.0f;
    StartKind pendingStart_ = StartKind::None;
    std::unique_ptr<OrthoCamera> camera_;
};

}  // namespace tov
