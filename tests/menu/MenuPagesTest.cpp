// The pages as they are laid out in the sprite caches, at the window sizes where the rules
// change, and in both languages.
#include <cstdlib>

#include "MenuTestSupport.h"
#include "menu/Labels.h"

namespace tov {
namespace menutest {
namespace {

// One expected button: its action key, its face in pixels with y counted up from the bottom edge
// of the window, and its label, which expectButtons passes through visible, so capitals and
// brackets may be written here.
struct Rect {
    const char* key;
    int x, y, w, h;
    const char* label;
};

// Compares by position, so the list must follow the order in which the page adds its buttons. The
// size is asserted first because the loop indexes page.buttons with the same i; a mismatch leaves
// this helper only, and the calling test carries on.
void expectButtons(const PageView& page, const std::vector<Rect>& expected) {
    ASSERT_EQ(page.buttons.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Button& b = page.buttons[i];
        const Rect& e = expected[i];
        EXPECT_EQ(b.key, e.key) << "button " << i;
        EXPECT_EQ(b.x, e.x) << e.key;
        EXPECT_EQ(b.y, e.y) << e.key;
        EXPECT_EQ(b.width, e.w) << e.key;
        EXPECT_EQ(b.height, e.h) << e.key;
        EXPECT_EQ(b.label, visible(e.label)) << e.key;
    }
}

using MenuPages = MenuTest;

// The test folder holds no world yet, so there is no load button and the row at 252, between 328
// and 176, stays empty. The two new-world buttons share one row: 250 + 220 = 470, and 220 + 80
// gives the full width of 300.
TEST_F(MenuPages, MainPageAt800x480OnAFirstRun) {
    MenuState menu(nullptr, false, settings, gl(), platform);
    const PageView page = readPage(menu.buttonCache());
    // s = 2: buttons 300 x 76 in a column from x = 250, labels 20 pixels in.
    expectButtons(page, {{"newWorldServer", 470, 328, 80, 76, "Serv"},
                         {"newWorld", 250, 328, 220, 76, "New World"},
                         {"settings", 250, 176, 300, 76, "Settings"},
                         {"quit", 250, 100, 300, 76, "Quit"},
                         {"connect", 10, 96, 140, 76, "Connect"}});
    // Background tiles are 32 pixels square: 800 / 32 = 25 across and 480 / 32 = 15 down.
    EXPECT_EQ(page.backgroundTiles, 25 * 15);
    ASSERT_FALSE(page.texts.empty());
    EXPECT_EQ(page.texts[0].text, "main menu");  // the title, first on the page
    // The title has 9 characters and starts 6 pixels per character left of the centre at 400,
    // which gives 346.
    EXPECT_EQ(page.texts[0].x, 400 - 6 * 9);
    EXPECT_EQ(page.texts[0].y, 460);
    // Only the position of each credit line is checked, and every run is searched, so the test
    // does not depend on where the credits stand among the labels.
    for (int y : {60, 40, 20, 0}) {
        bool found = false;
        for (const TextRun& t : page.texts) found |= t.x == 0 && t.y == y;
        EXPECT_TRUE(found) << "credit line at y " << y;
    }
    bool version = false;
    for (const TextRun& t : page.texts) version |= t.x == 760 && t.y == 0 && t.text == "v06";
    EXPECT_TRUE(version);
    EXPECT_EQ(menu.page(), MenuState::Page::Main);
    // Entering the menu: black clear colour, camera, blending on, cursor free.
    EXPECT_EQ(platform.clearColour, (std::vector<float>{0, 0, 0, 1}));
    // RecordingPlatform starts with blending off, the cursor hidden and the input grabbed, so
    // these three hold only if the menu really made the calls.
    EXPECT_TRUE(platform.blending);
    EXPECT_TRUE(platform.cursorVisible);
    EXPECT_FALSE(platform.grabbed);
}

TEST_F(MenuPages, LoadWorldButtonWhenAWorldExistsOrComingFromAGame) {
    {
        // This menu is made before any world file exists, so the flag alone must bring the button.
        // The second menu has the flag off and a world in slot 7, which tests the other condition
        // by itself.
        MenuState fromGame(nullptr, true, settings, gl(), platform);
        const PageView loadPage = readPage(fromGame.buttonCache());
        const Button* load = loadPage.find("loadWorld");
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->y, 252);
        EXPECT_EQ(load->label, "load world");
    }
    makeWorlds({7});
    MenuState fromSplash(nullptr, false, settings, gl(), platform);
    EXPECT_NE(readPage(fromSplash.buttonCache()).find("loadWorld"), nullptr);
}

TEST_F(MenuPages, HeightOf240HasUnitScaleAndBelowItNoLabelInset) {
    setWindow(320, 240);
    {
        MenuState menu(nullptr, false, settings, gl(), platform);
        // The page is kept in a named variable because find returns a pointer into its buttons; a
        // pointer taken from a temporary page would dangle after the statement.
        const PageView quitPage = readPage(menu.buttonCache());
        const Button* quit = quitPage.find("quit");
        ASSERT_NE(quit, nullptr);
        EXPECT_EQ(quit->x, 85);
        // The quit button is in the fourth row: 240 - 76 = 164 for the first, then three rows of
        // 38 lower, which is 50.
        EXPECT_EQ(quit->y, 240 - 76 - 3 * 38);
        EXPECT_EQ(quit->width, 150);
        EXPECT_EQ(quit->height, 38);
        EXPECT_EQ(quit->label, "quit");  // found at an inset of 10
    }
    setWindow(320, 200);  // 200 / 240 is 0: labels sit on the button's corner
    MenuState small(nullptr, false, settings, gl(), platform);
    const PageView page = readPage(small.buttonCache());
    const Button* quit = page.find("quit");
    ASSERT_NE(quit, nullptr);
    bool atCorner = false;
    // Looks through the raw runs instead of trusting the label, since readPage works out its inset
    // with the same integer division.
    for (const TextRun& t : page.texts) atCorner |= t.x == quit->x && t.y == quit->y && t.text == "quit";
    EXPECT_TRUE(atCorner);
}

// The server buttons' short label and the number of view-distance rows change with the
// window height.
TEST_F(MenuPages, ServerLabelAndDistanceRowsFollowTheWindowHeight) {
    // The heights 319, 320 and 321 enclose both limits: the fifth row is there from 320 on, while
    // the longer server label needs more than 320.
    struct Case {
        int w, h;
        const char* server;
        int rows;
    };
    for (const Case& c : {Case{533, 320, "SV", 5}, Case{535, 321, "Serv", 5}, Case{531, 319, "SV", 4},
                          Case{800, 480, "Serv", 5}}) {
        SCOPED_TRACE(c.h);
        setWindow(c.w, c.h);
        // The load page is opened below, so a world must exist. Writing slot 1 again in each round
        // just replaces the same file.
        makeWorlds({1});
        MenuState menu(nullptr, false, settings, gl(), platform);
        const PageView svPage = readPage(menu.buttonCache());
        const Button* sv = svPage.find("newWorldServer");
        ASSERT_NE(sv, nullptr);
        EXPECT_EQ(sv->label, visible(c.server));

        menu.performAction("loadWorld");
        const PageView loadSvPage = readPage(menu.buttonCache());
        const Button* loadSv = loadSvPage.find("loadSelWorldServer");
        ASSERT_NE(loadSv, nullptr);
        EXPECT_EQ(loadSv->label, visible(c.server));
        menu.performAction("backToMain");

        menu.performAction("settings");
        const PageView page = readPage(menu.buttonCache());
        const char* keys[5] = {"veryLow", "low", "medium", "high", "veryHigh"};
        // Rows drop out from the end of the list: with 4 rows, veryLow to high must be found and
        // veryHigh must be missing.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(page.find(keys[i]) != nullptr, i < c.rows) << keys[i];
        // The default view distance 4 is marked only where its row exists.
        EXPECT_EQ(page.highlights.size(), c.rows == 5 ? 1u : 0u);
    }
}

TEST_F(MenuPages, SettingsPageMarksTheViewDistanceAndTheFeaturesThatAreOn) {
    MenuState menu(nullptr, false, settings, gl(), platform);
    menu.performAction("settings");
    PageView page = readPage(menu.buttonCache());
    // The right-hand column is 150 wide and ends 10 pixels before the window's edge: 800 - 150 -
    // 10 = 640. At the start the view distance is 4, so veryHigh carries the mark.
    expectButtons(page, {{"veryLow", 250, 328, 300, 76, "Tiny"},
                         {"low", 250, 252, 300, 76, "Near"},
                         {"medium", 250, 176, 300, 76, "Normal"},
                         {"high", 250, 100, 300, 76, "Far"},
                         {"veryHigh", 250, 24, 300, 76, "Very Far (X)"},
                         {"back", 640, 404, 150, 76, "Back"},
                         {"night", 640, 252, 150, 76, "night x"},
                         {"animals", 640, 176, 150, 76, "animals x"},
                         {"sound", 640, 100, 150, 76, "sound x"}});
    ASSERT_EQ(page.highlights.size(), 1u);
    // The mark is a frame behind the face, 10 pixels wider on each side (250 - 10 = 240, 300 + 20
    // = 320) but of the same height.
    EXPECT_EQ(page.highlights[0].x, 240);
    EXPECT_EQ(page.highlights[0].y, 24);
    EXPECT_EQ(page.highlights[0].width, 320);
    EXPECT_EQ(page.highlights[0].height, 76);
    EXPECT_TRUE(page.hasText("view distance"));

    menu.performAction("low");
    menu.performAction("animals");
    EXPECT_EQ(settings.viewDistance, 1);  // in effect at once
    // The settings store what is off while the label marks what is on, so the x disappears when
    // animalsOff becomes 1.
    EXPECT_EQ(settings.animalsOff, 1);
    // A PageView is a snapshot, so the cache has to be read again after an action; pointers found
    // in the old page are no longer valid after this assignment.
    page = readPage(menu.buttonCache());
    EXPECT_EQ(page.find("low")->label, visible("Near (X)"));
    EXPECT_EQ(page.find("veryHigh")->label, "very far");
    ASSERT_EQ(page.highlights.size(), 1u);
    EXPECT_EQ(page.highlights[0].y, 252);
    EXPECT_EQ(page.find("animals")->label, "animals");
    EXPECT_EQ(page.find("night")->label, "night x");
    menu.performAction("animals");
    EXPECT_EQ(settings.animalsOff, 0);
    EXPECT_EQ(readPage(menu.buttonCache()).find("animals")->label, "animals x");
}

TEST_F(MenuPages, ViewDistanceFromAFileOutsideTheTableMarksNoRow) {
    // No settings file exists in this folder, so the value survives the making of the menu. The
    // rows stand for 0 to 4, and 9 matches none of them.
    settings.viewDistance = 9;
    MenuState menu(nullptr, false, settings, gl(), platform);
    menu.performAction("settings");
    const PageView page = readPage(menu.buttonCache());
    EXPECT_TRUE(page.highlights.empty());
    const char* keys[5] = {"veryLow", "low", "medium", "high", "veryHigh"};
    // Labels 11 to 15 are the five unmarked row texts, and language 0 is English.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(page.find(keys[i])->label, visible(label(11 + i, 0)));
}

TEST_F(MenuPages, NewWorldMemoryAndLoadPages) {
    makeWorlds({1});
    MenuState menu(nullptr, false, settings, gl(), platform);
    menu.performAction("newWorld");
    expectButtons(readPage(menu.buttonCache()), {{"perlinNoise", 250, 328, 300, 76, "Terrain"},
                                                  {"random", 250, 252, 300, 76, "Random"},
                                                  {"flat", 250, 176, 300, 76, "Flat"},
                                                  {"sphere", 250, 100, 300, 76, "Sphere"},
                                                  {"pyramid", 250, 24, 300, 76, "Pyramid"},
                                                  {"back", 640, 404, 150, 76, "Back"}});
    // Choosing a terrain does not start a world yet; it leads to the memory page first.
    menu.performAction("flat");
    const PageView memory = readPage(menu.buttonCache());
    EXPECT_EQ(menu.page(), MenuState::Page::Memory);
    EXPECT_EQ(memory.texts[0].text, "memory settings");
    expectButtons(memory, {{"conservative", 250, 328, 300, 76, "Conservative"},
                           {"performance", 250, 252, 300, 76, "Performance"},
                           {"back", 640, 404, 150, 76, "Back"}});
    menu.performAction("back");
    // In the formula below the rows lie at 364, 288, 212, 136 and 60. The buttons begin at i = 2,
    // so the first two places stay empty here.
    menu.performAction("loadWorld");
    // y = H - 38s - 40 - 38s i; with one world neither "Previous" nor "Next".
    expectButtons(readPage(menu.buttonCache()), {{"loadSelWorldServer", 470, 212, 80, 76, "Serv"},
                                                  {"loadSelWorld", 250, 212, 220, 76, "Load sel"},
                                                  {"delSelWorld", 250, 136, 300, 76, "Delete sel"},
                                                  {"backToMain", 250, 60, 300, 76, "Back"}});
    // The world's name is in a cache of its own, apart from the buttons. The text comes from the
    // slot made above, and 442 is 480 - 38.
    const PageView caption = readPage(menu.captionCache());
    ASSERT_EQ(caption.texts.size(), 1u);
    EXPECT_EQ(caption.texts[0].text, "world1");
    EXPECT_EQ(caption.texts[0].x, 320);
    EXPECT_EQ(caption.texts[0].y, 442);
}

TEST_F(MenuPages, GermanLabelsKeepTheActionKeys) {
    // The language must be set before the menu is made, because the main page is already laid out
    // when the constructor returns.
    settings.language = 1;
    makeWorlds({1});
    MenuState menu(nullptr, false, settings, gl(), platform);
    PageView page = readPage(menu.buttonCache());
    EXPECT_EQ(page.texts[0].text, "hauptmenu");
    EXPECT_EQ(page.find("newWorld")->label, "neue welt");
    EXPECT_EQ(page.find("loadWorld")->label, "lade welt");
    EXPECT_EQ(page.find("quit")->label, "beenden");
    EXPECT_EQ(page.find("connect")->label, "verbinde");
    menu.performAction("settings");
    page = readPage(menu.buttonCache());
    EXPECT_EQ(page.find("veryHigh")->label, visible("Sehr Weit (X)"));
    EXPECT_EQ(page.find("back")->label, "menu");
    EXPECT_EQ(page.find("sound")->label, "sound x");  // toggle texts are the same in both
    // These two read the label table directly, so the capitals are still there, and EXPECT_STREQ
    // compares the characters instead of the pointers.
    EXPECT_STREQ(label(19, 1), "Loesche");
    EXPECT_STREQ(label(19, 0), "Delete sel");
}

}  // namespace
}  // namespace menutest
}  // namespace tov
