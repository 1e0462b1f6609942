#pragma once
// Shared pieces of the menu tests: a platform that records what the menu asks of OpenGL, SDL
// and the scene; a reader that turns the menu's sprite caches back into buttons and texts; and
// a fixture that runs every test in a fresh folder with fresh settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "menu/MenuState.h"
#include "render/GlContext.h"
#include "render/SpriteCache.h"

namespace tov {
namespace menutest {

struct StartCall {
    bool stored = false;
    int seed = 0;
    int terrainSource = 0;
    std::string worldName;
    bool networked = false;
    bool host = false;
};

class RecordingPlatform : public MenuPlatform {
public:
    void loadCamera(const OrthoCamera&) override { log.push_back("loadCamera"); }
    void setClearColour(float r, float g, float b, float a) override { clearColour = {r, g, b, a}; }
    void clearScreen() override { log.push_back("clear"); }
    void setBlending(bool on) override { blending = on; log.push_back(on ? "blend on" : "blend off"); }
    void setCursorVisible(bool v) override { cursorVisible = v; log.push_back(v ? "cursor on" : "cursor off"); }
    void setInputGrabbed(bool g) override { grabbed = g; log.push_back(g ? "grab on" : "grab off"); }
    void pointerPosition(int& x, int& y) override { x = pointerX; y = pointerY; }
    void drawCache(FontSpriteCache& cache) override { drawn.push_back(&cache); }
    void drawCacheTransformed(FontSpriteCache& cache, float x, float y, float degrees, float scale) override {
        drawn.push_back(&cache);
        transforms.push_back({x, y, degrees, scale});
    }
    std::string localAddress() override { return "10.0.0.7"; }
    long long currentTimeSeconds() override { return now; }
    void startNewWorld(StateManager*, int seed, int source, bool networked, bool host) override {
        starts.push_back({false, seed, source, "", networked, host});
    }
    void startStoredWorld(StateManager*, const char* name, bool networked, bool host) override {
        starts.push_back({true, 0, 0, name, networked, host});
    }
    void quit(StateManager*) override { quitRequested = true; }

    std::vector<std::string> log;
    std::vector<float> clearColour;
    bool blending = false, cursorVisible = false, grabbed = true;
    int pointerX = -1, pointerY = -1;
    std::vector<const FontSpriteCache*> drawn;
    struct Transform { float x, y, degrees, scale; };
    std::vector<Transform> transforms;
    long long now = 1700000000;
    std::vector<StartCall> starts;
    bool quitRequested = false;
};

// A line of text as the font cache holds it: lower case, characters without a glyph as spaces.
struct TextRun {
    int x = 0, y = 0;
    std::string text;
};

// What a player sees of a button: its face rectangle, its action key and its label.
struct Button {
    std::string key;
    int x = 0, y = 0, width = 0, height = 0;
    std::string label;
};

struct PageView {
    std::vector<Button> buttons;     // in the order they were added
    std::vector<Sprite> highlights;  // unnamed button faces (the view-distance mark)
    std::vector<TextRun> texts;      // every text run of the cache, in order
    int backgroundTiles = 0;

    const Button* find(const std::string& key) const;
    bool hasText(const std::string& visibleText) const;
};

// How a text shows in the 5 x 5 font: lower case, no glyph -> space, trailing gaps dropped.
std::string visible(const std::string& text);

// Reads a cache back: glyph sprites become text runs, button faces become buttons (the key is
// found with hitTest at the face's centre, the label is the run at the label inset).
PageView readPage(const FontSpriteCache& cache);

// Clicks like a player: release (arms), then press at window coordinates (y from the top).
void click(MenuState& menu, RecordingPlatform& platform, int x, int y);
// Clicks the centre of the button with this key on the current page; fails the test if absent.
void clickButton(MenuState& menu, RecordingPlatform& platform, const std::string& key);

void touchWorldFile(const std::string& name);  // writes a small stored file name + ".gz"
void makeWorlds(const std::vector<int>& slots);

// Every test in its own empty folder, with the settings of a fresh run in an 800 x 480 window
// and the vertex-array storage (the caches fill without an OpenGL context).
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The window the next menu is made for.
    void setWindow(int w, int h) { window_ = std::make_unique<GlContext>(true, w, h); }
    GlContext& gl() { return *window_; }

    Settings settings;
    RecordingPlatform platform;
    std::unique_ptr<GlContext> window_;
    std::string folder_;
    std::string previous_;
};

}  // namespace menutest
}  // namespace tov
