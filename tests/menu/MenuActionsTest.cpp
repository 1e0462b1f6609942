// Pointer handling, the joke line, browsing and deleting worlds, and starting a world.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "MenuTestSupport.h"
#include "core/FileHelpers.h"
#include "core/Sound.h"
#include "menu/Labels.h"
#include "world/DeletedWorlds.h"
#include "world/WorldSlots.h"

namespace tov {
namespace menutest {
namespace {

// File-scope because recordSound is installed as a plain function without any object to write to.
// It outlives a single test, so SetUp has to empty it before sounds are counted.
std::vector<SoundId> played;
void recordSound(SoundId id) { played.push_back(id); }

class MenuActions : public MenuTest {
protected:
    // The base fixture comes first, then the record is emptied and the recorder installed. Loops
    // that call TearDown and SetUp by hand pass through here again, so each of their cases starts
    // with no sounds. The sound flag goes in by address, which lets a toggle made during a test be
    // noticed without installing the player again.
    void SetUp() override {
        MenuTest::SetUp();
        played.clear();
        setSoundPlayer(recordSound, &settings.soundOff);  // as the game installs its mixer
    }
    // Takes window coordinates with y counted from the top, while the layout notes in the tests
    // count from below: y 100 in a 480 high window is 380 from below, inside 328..404. The button
    // stays down afterwards, so a second call without release() between them is the same press
    // moved elsewhere.
    void press(MenuState& menu, int x, int y) {
        PointerButtons down;
        down.left = 1;
        platform.pointerX = x;
        platform.pointerY = y;
        menu.handlePointer(0, 0, 0, down, 16);
    }
    // Reports no buttons held and leaves the pointer where the last press put it. This is what
    // arms the menu for the next press.
    void release(MenuState& menu) { menu.handlePointer(0, 0, 0, PointerButtons{}, 16); }
};

// Follows the arming through two full presses. The number of recorded sounds doubles as the number
// of actions taken, so an action that fired without changing the page would still show up.
TEST_F(MenuActions, OneActionPerPressAndTheMenuStartsDisarmed) {
    MenuState menu(nullptr, false, settings, gl(), platform);
    // The press that left the splash screen is still held: nothing happens.
    press(menu, 300, 100);  // "New World" at 800 x 480 spans x 250..470, y 328..404 from below
    EXPECT_EQ(menu.page(), MenuState::Page::Main);
    EXPECT_TRUE(played.empty());

    release(menu);
    press(menu, 300, 100);
    EXPECT_EQ(menu.page(), MenuState::Page::NewWorld);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], SoundFall);

    // Still held, moving over "Flat" (y 176..252 from below) and "back": no further action.
    press(menu, 300, 480 - 200);
    press(menu, 700, 20);
    EXPECT_EQ(menu.page(), MenuState::Page::NewWorld);
    EXPECT_EQ(played.size(), 1u);

    release(menu);
    // Window y 280 is 200 from below, inside the 176..252 of "Flat". The same spot did nothing
    // while the first press was held, so it is the release that makes the difference.
    press(menu, 300, 480 - 200);
    EXPECT_EQ(menu.page(), MenuState::Page::Memory);
    EXPECT_EQ(menu.terrainType(), 6);
    EXPECT_EQ(played.size(), 2u);
}

// A press that hits no button is used up as well: it plays no sound but disarms the menu, so
// sliding onto a key afterwards does not trigger it. The click helper leaves the button down,
// which is why the press after it still counts as the same one.
TEST_F(MenuActions, MissesDisarmSilentlyAndSharedEdgesGoToTheFirstKey) {
    MenuState menu(nullptr, false, settings, gl(), platform);
    click(menu, platform, 600, 10);  // no button there
    EXPECT_TRUE(played.empty());
    EXPECT_FALSE(menu.armed());
    press(menu, 300, 100);  // still the same press: ignored
    EXPECT_EQ(menu.page(), MenuState::Page::Main);

    // x = 470 is the right edge of "New World" and the left edge of "Serv".
    click(menu, platform, 470, 100);
    EXPECT_EQ(menu.page(), MenuState::Page::NewWorld);
    // The host flag tells the two keys apart: in the start cases further down, "newWorldServer"
    // leads to a hosted world and "newWorld" alone does not.
    EXPECT_FALSE(menu.hostWorld());

    // handleTouch with -1 means no touch; handleTouchEnd arms like a release.
    menu.handleTouchEnd();
    // The click above has disarmed the menu and handleTouchEnd armed it again. A touch x of -1
    // must not use that up, even though a valid y comes with it.
    menu.handleTouch(-1, 100, 16);
    EXPECT_TRUE(menu.armed());
}

// Two sounds are expected after two clicks, since the click that switches sound off is itself
// still heard. The "night" click then adds none, and nightOff shows that its action ran all the
// same.
TEST_F(MenuActions, SoundToggleClicksOnceMoreThenTheMenuIsSilent) {
    MenuState menu(nullptr, false, settings, gl(), platform);
    clickButton(menu, platform, "settings");
    clickButton(menu, platform, "sound");
    EXPECT_EQ(settings.soundOff, 1);
    EXPECT_EQ(readPage(menu.buttonCache()).find("sound")->label, "sound");
    EXPECT_EQ(played.size(), 2u);
    clickButton(menu, platform, "night");
    EXPECT_EQ(played.size(), 2u);
    EXPECT_EQ(settings.nightOff, 1);
}

TEST_F(MenuActions, JokeLineIsReseededWithTheTimeInSecondsAndPulses) {
    platform.now = 1234567;
    MenuState menu(nullptr, false, settings, gl(), platform);
    // Repeats the choice by hand: the same seed makes the first rand() give the same index. The C
    // generator is global, so reseeding here also affects what later rand() calls return.
    std::srand(1234567);
    const std::string expected = visible(jokeLine(std::rand() % kJokeLineCount));
    PageView caption = readPage(menu.captionCache());
    ASSERT_EQ(caption.texts.size(), 1u);
    EXPECT_EQ(caption.texts[0].text, expected);
    // The caption is built at the origin because its place on the main page comes from the
    // transform applied when it is drawn, checked further down.
    EXPECT_EQ(caption.texts[0].x, 0);
    EXPECT_EQ(caption.texts[0].y, 0);

    std::rand();  // the generator has moved on; the same second still gives the same line
    menu.performAction("settings");
    menu.performAction("back");
    EXPECT_EQ(readPage(menu.captionCache()).texts.at(0).text, expected);

    // A later second chooses afresh (the line comes from that second's seed).
    platform.now = 1234568;
    menu.performAction("settings");
    menu.performAction("back");
    // Reseeding has to wait until "back" has rebuilt the main page, so that the rand() below is
    // the first one after this seed.
    std::srand(1234568);
    EXPECT_EQ(readPage(menu.captionCache()).texts.at(0).text, visible(jokeLine(std::rand() % kJokeLineCount)));

    // Drawing: the page, then the joke line turned 15 degrees at (10, H - 70), pulsing per frame.
    for (int frame = 1; frame <= 3; ++frame) menu.updateAndDraw(frame * 100);
    // One transform per frame, recorded in order, so entry frame - 1 belongs to that frame. The
    // ASSERT keeps the indexing below in range.
    ASSERT_EQ(platform.transforms.size(), 3u);
    for (int frame = 1; frame <= 3; ++frame) {
        const auto& t = platform.transforms[frame - 1];
        EXPECT_FLOAT_EQ(t.x, 10.0f);
        EXPECT_FLOAT_EQ(t.y, 410.0f);
        EXPECT_FLOAT_EQ(t.degrees, 15.0f);
        // The pulse follows the frame number and not the time passed in, which differs from frame
        // to frame here. The factor is pi / 40, so a cycle takes 80 frames and the scale swings
        // between 0.625 and 0.875; frame 1 gives about 0.7598.
        EXPECT_NEAR(t.scale, 0.125f * std::sin(frame * 0.07853982f) + 0.75f, 1e-5f);
    }
    // Three frames of two draws each, the button page before the caption.
    ASSERT_EQ(platform.drawn.size(), 6u);
    EXPECT_EQ(platform.drawn[0], &menu.buttonCache());
    EXPECT_EQ(platform.drawn[1], &menu.captionCache());

    // Other pages: the settings page draws no caption, the load page draws it untransformed.
    platform.drawn.clear();
    menu.performAction("settings");
    menu.updateAndDraw(16);
    EXPECT_EQ(platform.drawn.size(), 1u);
    menu.performAction("back");
    makeWorlds({1});
    menu.performAction("loadWorld");
    platform.drawn.clear();
    menu.updateAndDraw(16);
    ASSERT_EQ(platform.drawn.size(), 2u);
    EXPECT_EQ(platform.drawn[1], &menu.captionCache());
    // Still the three from the main page: neither the settings page nor the load page added one.
    EXPECT_EQ(platform.transforms.size(), 3u);
}

// One row of the browsing table: the occupied slots and key presses, then the expected slot, its
// caption, and whether the two browsing keys are on the page.
struct SelectionCase {
    std::vector<int> worlds;
    std::vector<std::string> actions;  // load-page keys pressed after opening the page
    int selected;
    const char* name;
    bool previous, next;
};

TEST_F(MenuActions, LoadPageBrowsesTheOccupiedSlots) {
    // Opening the page selects the lowest occupied slot; with no worlds the slot is 1 and the
    // caption "empty". A single world in slot 3 still shows the next key at first, and pressing it
    // keeps slot 3 and takes the key away.
    const SelectionCase cases[] = {
        {{}, {}, 1, "empty", false, false},
        {{2, 5}, {}, 2, "world2", false, true},
        {{2, 5}, {"nextWorld"}, 5, "world5", true, false},
        {{2, 5}, {"nextWorld", "previousWorld"}, 2, "world2", false, true},
        {{3}, {}, 3, "world3", false, true},
        {{3}, {"nextWorld"}, 3, "world3", false, false},
        {{1, 2, 3}, {"nextWorld"}, 2, "world2", true, true},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.worlds.size() << " worlds, " << c.actions.size() << " presses");
        // Gives each row a fresh fixture, since worlds left from the row before would change the
        // selection. Ending on SetUp keeps the calls paired, because the framework runs one more
        // TearDown after the test body.
        TearDown();
        SetUp();
        makeWorlds(c.worlds);
        MenuState menu(nullptr, true, settings, gl(), platform);
        menu.performAction("loadWorld");
        for (const std::string& a : c.actions) menu.performAction(a);
        EXPECT_EQ(menu.selectedSlot(), c.selected);
        const PageView page = readPage(menu.buttonCache());
        EXPECT_EQ(page.find("previousWorld") != nullptr, c.previous);
        EXPECT_EQ(page.find("nextWorld") != nullptr, c.next);
        EXPECT_EQ(readPage(menu.captionCache()).texts.at(0).text, c.name);
    }
}

TEST_F(MenuActions, NothingToLoadOrDeleteOnAnEmptyLoadPage) {
    MenuState menu(nullptr, true, settings, gl(), platform);
    menu.performAction("loadWorld");
    for (const char* key : {"loadSelWorld", "loadSelWorldServer", "delSelWorld"}) {
        menu.performAction(key);
        EXPECT_EQ(menu.page(), MenuState::Page::LoadWorld) << key;
    }
    // The server key was among those pressed, so a refused load must not leave the host choice
    // behind.
    EXPECT_FALSE(menu.hostWorld());
}

// The selection moves to the next lower world, or to the higher one when none is lower: deleting 3
// out of 1, 3, 9 selects 1, deleting 2 out of 2, 5 selects 5.
TEST_F(MenuActions, DeletingAWorldRemovesItsCompanionsAndMovesTheSelection) {
    struct Case {
        std::vector<int> worlds;
        int presses;  // "nextWorld" presses before deleting
        int deleted, selectedAfter;
    };
    for (const Case& c : {Case{{2, 5}, 1, 5, 2}, Case{{2, 5}, 0, 2, 5}, Case{{1, 3, 9}, 1, 3, 1}}) {
        SCOPED_TRACE(c.deleted);
        TearDown();
        SetUp();
        makeWorlds(c.worlds);
        const std::string base = "World" + std::to_string(c.deleted) + ".dump";
        // The ".adescr" companion is not created here, so deletion also has to cope with one that
        // may be absent.
        for (const char* suffix : {".spawnpos", ".entities", ".edescr", ".animals"}) touchWorldFile(base + suffix);
        // For slot 5 this is World50.dump, which shares the beginning "World5" and would be lost
        // if files were matched by that prefix.
        touchWorldFile("World" + std::to_string(c.deleted) + "0.dump");  // an unrelated slot
        touchWorldFile(base + ".backup");                                 // not a companion
        MenuState menu(nullptr, false, settings, gl(), platform);
        menu.performAction("loadWorld");
        for (int i = 0; i < c.presses; ++i) menu.performAction("nextWorld");
        // Stops here if browsing went elsewhere, as the checks below would then look at the wrong
        // files.
        ASSERT_EQ(menu.selectedSlot(), c.deleted);
        menu.performAction("delSelWorld");
        for (const char* suffix : {"", ".spawnpos", ".entities", ".edescr", ".animals", ".adescr"})
            EXPECT_FALSE(fileExists((base + suffix).c_str())) << suffix;
        EXPECT_TRUE(fileExists(("World" + std::to_string(c.deleted) + "0.dump").c_str()));
        EXPECT_TRUE(fileExists((base + ".backup").c_str()));
        // The files are kept under deleted/, under their own names.
        const std::vector<std::string> kept = listDeletedWorlds("");
        ASSERT_EQ(kept.size(), 1u);
        // The slot must be recoverable from the folder name alone.
        EXPECT_EQ(deletedWorldSlot(kept[0]), c.deleted);
        for (const char* suffix : {"", ".spawnpos", ".entities", ".edescr", ".animals"})
            EXPECT_TRUE(fileExists(("deleted/" + kept[0] + "/" + base + suffix).c_str())) << suffix;
        EXPECT_FALSE(fileExists(("deleted/" + kept[0] + "/" + base + ".backup").c_str()));
        EXPECT_EQ(menu.page(), MenuState::Page::LoadWorld);
        EXPECT_EQ(menu.selectedSlot(), c.selectedAfter);
        EXPECT_EQ(readPage(menu.captionCache()).texts.at(0).text, "world" + std::to_string(c.selectedAfter));
    }
}

TEST_F(MenuActions, AWorldThatCannotBeMovedAsideStaysAndStaysSelected) {
    makeWorlds({2, 5});
    std::fclose(std::fopen("deleted", "w"));  // a file where the folder of deleted worlds goes
    MenuState menu(nullptr, false, settings, gl(), platform);
    menu.performAction("loadWorld");
    menu.performAction("nextWorld");
    menu.performAction("delSelWorld");
    EXPECT_TRUE(fileExists("World5.dump"));
    // After a successful deletion the selection would have moved to 2. Staying on 5 shows that it
    // follows the outcome of the move, not the key press.
    EXPECT_EQ(menu.selectedSlot(), 5);
    EXPECT_EQ(menu.page(), MenuState::Page::LoadWorld);
}

TEST_F(MenuActions, DeletingTheLastWorldReturnsToTheMainPage) {
    makeWorlds({4});
    // Covers the companion that the deletion test above does not create.
    touchWorldFile("World4.dump.adescr");
    MenuState menu(nullptr, false, settings, gl(), platform);
    menu.performAction("loadWorld");
    menu.performAction("delSelWorld");
    EXPECT_EQ(countWorlds(), 0);
    EXPECT_FALSE(fileExists("World4.dump.adescr"));
    EXPECT_EQ(menu.page(), MenuState::Page::Main);
    // The main page must be rebuilt after the deletion, because its "load" key goes away with the
    // last world.
    EXPECT_EQ(readPage(menu.buttonCache()).find("loadWorld"), nullptr);
}

// What each way into a world shows in its first frame and starts in its second.
TEST_F(MenuActions, StartsShowTheirMessageForOneFrameThenReplaceTheMenu) {
    // Keys to press from the main page, the message expected in the first frame, the start call
    // expected in the second, and the performance setting chosen on the way.
    struct Case {
        std::vector<std::string> keys;
        const char* message;
        StartCall start;
        bool performance;
    };
    const long long now = 0x1'2345'6789LL;  // only the low 32 bits seed a new world
    // Going through uint32_t drops the leading 1 of 0x123456789 and leaves 0x23456789, which fits
    // a positive int.
    const int seed = static_cast<int>(static_cast<uint32_t>(now));
    // New worlds carry the seed and a terrain number, stored ones carry 0 for both and a file
    // name. The third row shows that a host choice survives "back" and a later plain "newWorld". A
    // client connecting is networked but not host.
    const Case cases[] = {
        {{"newWorld", "flat", "conservative"}, "Generating new world", {false, seed, 6, "", false, false}, false},
        {{"newWorld", "pyramid", "performance"}, "Generating new world", {false, seed, 3, "", false, false}, true},
        {{"newWorldServer", "back", "newWorld", "sphere", "conservative"},
         "Connect client to 10.0.0.7",
         {false, seed, 2, "", true, true},
         false},
        {{"loadWorld", "nextWorld", "conservative"}, "Loading world", {true, 0, 0, "World3.dump", false, false}, false},
        {{"loadWorld", "loadSelWorldServer", "conservative"},
         "Connect client to 10.0.0.7",
         {true, 0, 0, "World2.dump", true, true},
         false},
        {{"connect", "performance"}, "Connecting to server", {false, 0, 0, "", true, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TearDown();
        SetUp();
        makeWorlds({2, 3});
        platform.now = now;
        MenuState menu(nullptr, false, settings, gl(), platform);
        for (const std::string& key : c.keys) {
            // "loadSel" is pressed on the load page itself; the rest follow the page flow.
            if (key == "conservative" && menu.page() == MenuState::Page::LoadWorld) menu.performAction("loadSelWorld");
            menu.performAction(key);
        }
        EXPECT_EQ(settings.performanceMode, c.performance);
        // Drops what the key presses logged, so that the comparison below sees the first frame
        // alone.
        platform.log.clear();
        menu.updateAndDraw(16);
        EXPECT_TRUE(platform.starts.empty());
        const PageView shown = readPage(menu.buttonCache());
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_EQ(shown.texts[0].text, visible(c.message));
        const int length = static_cast<int>(std::string(c.message).size());
        // Centred at 11 pixels a character: "Loading world" has 13, so (800 - 143) * 0.5 = 328.5,
        // cut to 328.
        EXPECT_EQ(shown.texts[0].x, static_cast<int>((800 - 11.0f * length) * 0.5f));
        EXPECT_EQ(shown.texts[0].y, 235);
        EXPECT_TRUE(shown.buttons.empty());
        EXPECT_EQ(platform.log, (std::vector<std::string>{"clear"}));
        ASSERT_EQ(platform.drawn.size(), 1u);

        menu.updateAndDraw(16);
        ASSERT_EQ(platform.starts.size(), 1u);
        const StartCall& s = platform.starts[0];
        EXPECT_EQ(s.stored, c.start.stored);
        EXPECT_EQ(s.seed, c.start.seed);
        EXPECT_EQ(s.terrainSource, c.start.terrainSource);
        EXPECT_EQ(s.worldName, c.start.worldName);
        EXPECT_EQ(s.networked, c.start.networked);
        EXPECT_EQ(s.host, c.start.host);
        EXPECT_FALSE(platform.cursorVisible);
        EXPECT_TRUE(platform.grabbed);
        EXPECT_FALSE(platform.blending);
    }
}

// The world starts inside handleKeys itself, with no message frame and no updateAndDraw. The
// terrain number is 5 on each page tried, including the one where a terrain would be chosen.
TEST_F(MenuActions, SpaceStartsALandscapeWorldAtOnceFromAnyPage) {
    for (const char* page : {"", "settings", "newWorld"}) {
        SCOPED_TRACE(page);
        TearDown();
        SetUp();
        platform.now = 42;
        MenuState menu(nullptr, false, settings, gl(), platform);
        if (*page) menu.performAction(page);
        menu.performAction("low");  // on the settings page: changed but not stored
        InputSnapshot keys;
        // A call with no key down comes first, to show that the start depends on Space and not on
        // handling keys as such.
        menu.handleKeys(keys, 0, 16);
        EXPECT_TRUE(platform.starts.empty());
        keys.keySpace = 1;
        menu.handleKeys(keys, 0, 16);
        ASSERT_EQ(platform.starts.size(), 1u);
        const StartCall& s = platform.starts[0];
        EXPECT_FALSE(s.stored);
        EXPECT_EQ(s.seed, 42);
        EXPECT_EQ(s.terrainSource, 5);
        EXPECT_FALSE(s.networked);
        EXPECT_FALSE(s.host);
        EXPECT_FALSE(platform.blending);
        EXPECT_TRUE(platform.cursorVisible);  // left as the menu set them
        EXPECT_FALSE(platform.grabbed);
        // Leaving through Space must not write out the setting changed by "low".
        EXPECT_FALSE(fileExists("general.settings"));
    }
}

TEST_F(MenuActions, QuitAndUnknownKeys) {
    MenuState menu(nullptr, false, settings, gl(), platform);
    // Keys must match exactly, including case and length, and must belong to the current page:
    // "flat" and "delSelWorld" work on other pages but do nothing on the main one.
    for (const char* key : {"", "NewWorld", "newWorl", "flat", "back", "delSelWorld"}) {
        menu.performAction(key);
        EXPECT_EQ(menu.page(), MenuState::Page::Main) << key;
    }
    EXPECT_FALSE(platform.quitRequested);
    clickButton(menu, platform, "quit");
    EXPECT_TRUE(platform.quitRequested);
}

}  // namespace
}  // namespace menutest
}  // namespace tov
