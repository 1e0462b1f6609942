// The splash screen's phases and exits, GL-free: its OpenGL side goes through a recording
// platform and the caches use client-side vertex arrays (no OpenGL call until drawn).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "render/GlContext.h"
#include "menu/MenuState.h"
#include "menu/SplashState.h"
#include "render/SpriteCache.h"

namespace tov {
namespace {

// Drives the splash screen through its presenter line, title screen and exits on a simulated
// clock, and compares what it asks of the platform and the sound player. Both append to this one
// list, so their relative order can be checked; tests clear it before the step they look at. The
// fixture creates the screen and hands it to the StateManager singleton, which owns it from then
// on. Tests then advance the clock and call updateAndDraw, or feed input and look at the manager's
// current state.
std::vector<std::string> calls;  // platform calls and sounds, in order

class RecordingPlatform : public MenuPlatform {
public:
    // Address of the cache most recently passed to drawCache, not owned; it lets a test check
    // which cache was drawn.
    const FontSpriteCache* lastDrawn = nullptr;
    void loadCamera(const OrthoCamera&) override { calls.push_back("camera"); }
    // Channels are cut to whole numbers, so opaque black reads "0001" and a value such as 0.5
    // would be logged as 0.
    void setClearColour(float r, float g, float b, float a) override {
        calls.push_back("clearColour " + std::to_string(int(r)) + std::to_string(int(g)) + std::to_string(int(b)) +
                        std::to_string(int(a)));
    }
    void clearScreen() override { calls.push_back("clear"); }
    void setBlending(bool enabled) override { calls.push_back(enabled ? "blend on" : "blend off"); }
    // This and the other overrides that record nothing leave no trace in calls, so exact
    // comparisons of the list do not cover them.
    void setCursorVisible(bool) override {}
    void setInputGrabbed(bool) override {}
    void pointerPosition(int& x, int& y) override { x = y = 0; }
    void drawCache(FontSpriteCache& cache) override {
        calls.push_back("draw");
        lastDrawn = &cache;
    }
    void drawCacheTransformed(FontSpriteCache&, float, float, float, float) override {}
    std::string localAddress() override { return "10.0.0.1"; }
    void startNewWorld(StateManager*, int, int, bool, bool) override {}
    void startStoredWorld(StateManager*, const char*, bool, bool) override {}
    void quit(StateManager*) override {}
};

class SplashTest : public ::testing::Test {
protected:
    // The log, sound player and clock must be ready before the screen is created, because calls
    // already holds entries by the time this method ends.
    void SetUp() override {
        calls.clear();
        setSoundPlayer([](SoundId id) { calls.push_back("sound " + std::to_string(int(id))); });
        // A start other than 0 tells a recorded start tick apart from an unset one.
        testclock::install(5000);
        manager = StateManager::instance();
        // The raw pointer is kept because the next line gives ownership to the manager.
        splash = new SplashState(manager, settings, gl, platform);
        manager->setState(std::unique_ptr<State>(splash));
    }
    // The states go first, while the sound player, the clock and the fixture's members they refer
    // to are still in place.
    void TearDown() override {
        StateManager::destroyInstance();
        setSoundPlayer(nullptr);
        setTickSource(nullptr);
    }
    bool inMenu() const { return dynamic_cast<MenuState*>(manager->current()) != nullptr; }

    Settings settings;
    GlContext gl{true, 800, 480};  // the caches stay in memory
    RecordingPlatform platform;
    StateManager* manager = nullptr;
    // Borrowed from the manager; it must not be used once another state has replaced the splash
    // screen.
    SplashState* splash = nullptr;
};

TEST_F(SplashTest, ShowsCentredPresenterLineAtOnce) {
    EXPECT_EQ(calls, (std::vector<std::string>{"camera", "clearColour 0001", "blend on", "sound 3"}));
    const FontSpriteCache& c = splash->cache();
    // "Halvenor proudly presents": 23 glyphs (two spaces), centred on 800 x 480.
    ASSERT_EQ(c.spriteCount(), 23);
    // The text has 25 characters at 11 pixels each, spaces included although they get no sprite:
    // (800 - 275) / 2 = 262 in whole pixels.
    EXPECT_EQ(c.sprite(0).x, (800 - 11 * 25) / 2);
    EXPECT_EQ(c.sprite(0).y, (480 - 10) / 2);
    splash->updateAndDraw(0);
    EXPECT_EQ(platform.lastDrawn, &splash->cache());
    EXPECT_FALSE(splash->built());
}

TEST_F(SplashTest, TitleScreenComesStrictlyAfterTwoSecondsFromTheFirstFrame) {
    testclock::advance(700);  // time before the first frame does not count
    splash->updateAndDraw(0);
    EXPECT_EQ(splash->startTick(), 5700u);
    // The first frame came at tick 5700, so this is 7700, exactly 2000 later, and the presenter
    // line must stay. One more tick makes 2001 and switches.
    testclock::advance(2000);
    splash->updateAndDraw(12);
    EXPECT_FALSE(splash->built());
    EXPECT_EQ(splash->cache().spriteCount(), 23);
    testclock::advance(1);
    calls.clear();
    splash->updateAndDraw(12);
    EXPECT_TRUE(splash->built());
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "draw"}));

    const FontSpriteCache& c = splash->cache();
    // 25 x 15 tiles of 32 pixels, then "Tovarine" (8) and "Tap to start" (10 glyphs).
    ASSERT_EQ(c.spriteCount(), 375 + 8 + 10);
    const Sprite& first = c.sprite(0);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.width, 32);
    // The texture edges are sixteenths: u runs from 3/16 to 4/16 and v from 2/16 to 3/16, one cell
    // of a 16 x 16 grid.
    EXPECT_FLOAT_EQ(first.uLeft, 0.1875f);
    EXPECT_FLOAT_EQ(first.uRight, 0.25f);
    EXPECT_FLOAT_EQ(first.vTop, 0.125f);
    EXPECT_FLOAT_EQ(first.vBottom, 0.1875f);
    EXPECT_EQ(c.sprite(1).y, 32);  // columns are filled bottom to top
    // A column holds 15 tiles, so index 15 starts the second one.
    EXPECT_EQ(c.sprite(15).x, 32);
    // 374 = 24 * 15 + 14, the top tile of the last column: x = 24 * 32 and y = 14 * 32.
    EXPECT_EQ(c.sprite(374).x, 768);
    EXPECT_EQ(c.sprite(374).y, 448);
    // The title follows the 375 tiles. It is drawn at four times the size: glyphs 40 wide, 8
    // characters advancing 44 each, so x = (800 - 352) / 2 = 224.
    const Sprite& title = c.sprite(375);
    EXPECT_EQ(title.width, 40);
    EXPECT_EQ(title.x, (800 - 4 * 11 * 8) / 2);
    EXPECT_EQ(title.y, (480 - 40) / 2);
    // 375 tiles and 8 title glyphs come before the prompt.
    const Sprite& prompt = c.sprite(383);
    EXPECT_EQ(prompt.x, 320);
    EXPECT_EQ(prompt.y, 190);
    EXPECT_EQ(prompt.width, 10);

    // Built once: later frames keep the same screen.
    testclock::advance(5000);
    splash->updateAndDraw(12);
    EXPECT_EQ(c.spriteCount(), 393);
}

TEST_F(SplashTest, TilesCoverOddWindowSizesAndPromptFollowsLanguage) {
    // The fixture's 800 x 480 screen has to go before a new manager and a wider window replace it.
    StateManager::destroyInstance();
    GlContext wide(true, 1000, 600);  // 32 columns (the last cut off), 19 rows for 600
    settings.language = 1;
    manager = StateManager::instance();
    splash = new SplashState(manager, settings, wide, platform);
    manager->setState(std::unique_ptr<State>(splash));
    splash->updateAndDraw(0);
    testclock::advance(2001);
    splash->updateAndDraw(0);
    const FontSpriteCache& c = splash->cache();
    // "Tippe zum Starten": 15 glyphs.
    ASSERT_EQ(c.spriteCount(), 32 * 19 + 8 + 15);
    // 32 * 19 = 608 tiles and 8 title glyphs come first, so the prompt starts at index 616.
    const Sprite& prompt = c.sprite(32 * 19 + 8);
    // The prompt starts 80 left of and 50 below the centre whatever its length: the shorter
    // English text also began at 400 - 80 = 320.
    EXPECT_EQ(prompt.x, 500 - 80);
    EXPECT_EQ(prompt.y, 300 - 50);
    StateManager::destroyInstance();  // the splash screen goes before its window
}

TEST_F(SplashTest, ReturnLeftButtonOrTouchLeaveForTheMenuInEitherPhase) {
    struct Case {
        const char* what;
        bool titleFirst;
    };
    const Case cases[] = {{"return", false}, {"left", true}, {"touch", false}, {"return", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.what) + (k.titleFirst ? " on the title screen" : " on the presenter line"));
        // Each case ends in the menu, so the fixture is rebuilt by hand. Tearing down first keeps
        // the calls paired, since the framework has already run SetUp once and will run the last
        // TearDown.
        TearDown();
        SetUp();
        splash->updateAndDraw(0);
        if (k.titleFirst) {
            testclock::advance(2001);
            splash->updateAndDraw(0);
            ASSERT_TRUE(splash->built());
        }
        // Inputs that must not leave.
        InputSnapshot keys;
        keys.keySpace = 1;
        splash->handleKeys(keys, 0, 12);
        PointerButtons buttons;
        buttons.right = 1;
        buttons.middle = 1;
        splash->handlePointer(0, 0, 1, buttons, 12);
        // One negative coordinate, on either axis, is enough for a touch to be ignored.
        splash->handleTouch(-1, 20, 12);
        splash->handleTouch(20, -1, 12);
        // Stops the test on failure, because the calls below go through splash, which is valid
        // just while it is the current state.
        ASSERT_EQ(manager->current(), splash);

        calls.clear();
        if (std::string(k.what) == "return") {
            // Space is still held, as are the right and middle buttons in the branch below; they
            // must not block the exit.
            keys.keyReturn = 1;
            splash->handleKeys(keys, 0, 12);
        } else if (std::string(k.what) == "left") {
            buttons.left = 1;
            splash->handlePointer(0, 0, 0, buttons, 12);
        } else {
            // Zero is the lowest coordinate that counts as a touch.
            splash->handleTouch(0, 0, 12);
        }
        EXPECT_TRUE(inMenu());
        // Guards the indexing and the search from the third entry below.
        ASSERT_GE(calls.size(), 3u);
        // Blending off and the sound, then the menu's constructor turns blending on again.
        EXPECT_EQ(calls[0], "blend off");
        EXPECT_EQ(calls[1], "sound 3");
        // Searches instead of naming an index, so other calls may come before it.
        auto on = std::find(calls.begin() + 2, calls.end(), "blend on");
        EXPECT_NE(on, calls.end());
        // The menu starts disarmed: the press that left the splash screen presses nothing.
        EXPECT_FALSE(static_cast<MenuState*>(manager->current())->armed());
    }
}

}  // namespace
}  // namespace tov
