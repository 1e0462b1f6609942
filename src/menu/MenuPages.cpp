// The five menu pages, their action handlers and the two-frame start of a world.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/Settings.h"
#include "menu/Labels.h"
#include "menu/MenuState.h"
#include "menu/SettingsFiles.h"
#include "render/SpriteCache.h"
#include "world/DeletedWorlds.h"
#include "world/WorldSlots.h"

namespace tov {
namespace {

// Page geometry, all from the window height: s = H / 240; a standard button is 150s x 38s.
struct Layout {
    // Members initialise in the order they are declared, so w and h must stay ahead of s, and s
    // ahead of cx and rx, which are computed from it. A 640 x 480 window gives s = 2, cx = (640 -
    // 300) / 2 = 170 and rx = 640 - 160 = 480.
    explicit Layout(const GlContext& gl) : w(static_cast<float>(gl.width)), h(static_cast<float>(gl.height)) {}
    float w;
    float h;
    float s = h / 240.0f;
    float cx = (w - 150.0f * s) / 2.0f;  // left edge of the centred column
    float rx = w - 80.0f * s;            // left edge of the right-hand column
    // Rows step down toward smaller y by one button height, so stacked buttons touch without a
    // gap. At height 480, row 0 is at 480 - 152 = 328, row 1 at 252 and row 4 at 24.
    float row(int i) const { return h - 76.0f * s - 38.0f * s * static_cast<float>(i); }
};

int px(float v) { return static_cast<int>(v); }  // truncation toward zero

// "SV" on small windows, where "Serv" would not fit its button.
const char* serverLabel(int windowHeight) { return windowHeight <= 320 ? "SV" : "Serv"; }

const char* const kCredits[4] = {"Tovarine", "a block building game", "made by the Tovarine team",
                                 "build and explore"};
const char* const kVersionTag = "V06";

// The position in this list ties three things together: the action key, the label (4 + i) on the
// new-world page and the number in kTerrainSources. Reorder or extend them only together.
const char* const kTerrainKeys[5] = {"perlinNoise", "random", "flat", "sphere", "pyramid"};
// The number handed to startNewWorld as the terrain type. "flat" is at index 2 and so becomes 6.
const int kTerrainSources[5] = {5, 4, 6, 2, 3};
// The index is itself the value kept in settings_.viewDistance, and label 11 + i names it, so
// changing the order would change the meaning of stored settings.
const char* const kDistanceKeys[5] = {"veryLow", "low", "medium", "high", "veryHigh"};

}  // namespace

void MenuState::buildMainPage(bool cameFromGame) {
    const Layout l(gl_);
    beginPage(label(25, settings_.language));
    for (int i = 0; i < 4; ++i) buttonCache_->drawText(0, 60 - 20 * i, kCredits[i], 1.0f, false);
    buttonCache_->drawText(gl_.width - 40, 0, kVersionTag, 1.0f, false);

    // The server button shares row 0 with the new-world button: 110s and 40s together fill the
    // 150s column. At 640 x 480 the wide one runs from 170 to 390 and this one from 390 to 470.
    addButton(px(l.cx + 110.0f * l.s), px(l.row(0)), px(40.0f * l.s), px(38.0f * l.s), serverLabel(gl_.height), "newWorldServer");
    addButton(px(l.cx), px(l.row(0)), px(110.0f * l.s), px(38.0f * l.s), label(0, settings_.language), "newWorld");
    // Without the button row 1 stays empty and the rows below keep their places. Coming from a
    // game it is shown even with no stored world; the load page then reads "Empty" and its load
    // and delete actions do nothing.
    if (countWorlds() > 0 || cameFromGame)
        addButton(px(l.cx), px(l.row(1)), px(150.0f * l.s), px(38.0f * l.s), label(1, settings_.language), "loadWorld");
    addButton(px(l.cx), px(l.row(2)), px(150.0f * l.s), px(38.0f * l.s), label(2, settings_.language), "settings");
    addButton(px(l.cx), px(l.row(3)), px(150.0f * l.s), px(38.0f * l.s), label(3, settings_.language), "quit");

    chooseJokeLine();
    // The position is in fixed pixels, above the credit lines at y 0 to 60, while the size follows
    // the window.
    addButton(10, 96, px(70.0f * l.s), px(38.0f * l.s), label(31, settings_.language), "connect");
    page_ = Page::Main;
}

void MenuState::buildNewWorldPage() {
    const Layout l(gl_);
    beginPage(label(0, settings_.language));
    // The translated label is only shown; the handler compares the fixed key, so actions work the
    // same in either language.
    for (int i = 0; i < 5; ++i)
        addButton(px(l.cx), px(l.row(i)), px(150.0f * l.s), px(38.0f * l.s), label(4 + i, settings_.language), kTerrainKeys[i]);
    addButton(px(l.rx), px(l.h - 38.0f * l.s), px(75.0f * l.s), px(38.0f * l.s), label(20, settings_.language), "back");
    page_ = Page::NewWorld;
}

void MenuState::buildSettingsPage() {
    const Layout l(gl_);
    beginPage(label(2, settings_.language));
    buttonCache_->drawText(px(l.cx), gl_.height - 32, label(26, settings_.language), 1.0f, false);

    // Small windows have room for four rows only; "Very Far" can then not be chosen here.
    const int rows = gl_.height >= 320 ? 5 : 4;
    // When viewDistance is 4 and only four rows are built, no row is marked, and the setting keeps
    // its value until another row is pressed.
    for (int i = 0; i < rows; ++i) {
        std::string text = label(11 + i, settings_.language);
        const int x = px(l.cx), y = px(l.row(i));
        if (settings_.viewDistance == i) {
            text += " (X)";
            // A button face 10 pixels wider on each side, under the button: a frame.
            addHighlight(x - 10, y, 20 + px(150.0f * l.s), px(38.0f * l.s));
        }
        addButton(x, y, px(150.0f * l.s), px(38.0f * l.s), text, kDistanceKeys[i]);
    }
    addButton(px(l.rx), px(l.h - 38.0f * l.s), px(75.0f * l.s), px(38.0f * l.s), label(20, settings_.language), "back");
    page_ = Page::Settings;

    // The flags say "off" but the button shows "on": " x" is appended while the flag is zero. The
    // key doubles as the button's text, so these three are not translated.
    struct Toggle {
        const char* key;
        unsigned char off;
        int rowsDown;
    };
    const Toggle toggles[3] = {{"night", settings_.nightOff, 3}, {"animals", settings_.animalsOff, 4},
                               {"sound", settings_.soundOff, 5}};
    for (const Toggle& t : toggles) {
        const std::string text = std::string(t.key) + (t.off ? "" : " x");
        // rowsDown counts button heights from the top edge, where "back" takes the first. At
        // height 480 the three stand at y 252, 176 and 100.
        addButton(px(l.rx), px(l.h - static_cast<float>(t.rowsDown) * 38.0f * l.s), px(75.0f * l.s),
                  px(38.0f * l.s), text, t.key);
    }
}

// The last page before a start chosen by button. pendingStart_ must be set before coming here,
// because memoryAction passes control to startChosen, which reads nothing else to decide what
// begins.
void MenuState::buildMemoryPage() {
    const Layout l(gl_);
    beginPage("Memory Settings");
    page_ = Page::Memory;
    addButton(px(l.cx), px(l.row(0)), px(150.0f * l.s), px(38.0f * l.s), "Conservative", "conservative");
    addButton(px(l.cx), px(l.row(1)), px(150.0f * l.s), px(38.0f * l.s), "Performance", "performance");
    addButton(px(l.rx), px(l.h - 38.0f * l.s), px(75.0f * l.s), px(38.0f * l.s), label(20, settings_.language), "back");
}

void MenuState::buildLoadPage() {
    const Layout l(gl_);
    beginPage(label(1, settings_.language));
    const int x = px(l.cx);
    const int height = px(38.0f * l.s);
    // The extra 40 pixels are not scaled: they keep a strip at the top free for the caption, which
    // showWorldName draws at a fixed 38 pixels below the top edge. At height 480 the rows are at
    // 364, 288, 212, 136 and 60.
    auto rowY = [&](int i) { return px(l.h - 38.0f * l.s - 40.0f - 38.0f * l.s * static_cast<float>(i)); };

    // Each test steps away and back; with an empty selected slot this lands on an occupied one.
    const int beforePrevious = selectedSlot_;
    // An unchanged slot number means there is no world in that direction. With worlds 3 and 5 and
    // the empty slot 4 selected, previous gives 3 and next then gives 5, so 5 becomes the
    // selection and gets a "previous" button only.
    selectedSlot_ = selectPreviousWorld(selectedSlot_);
    const bool hasPrevious = selectedSlot_ != beforePrevious;
    if (hasPrevious) selectedSlot_ = selectNextWorld(selectedSlot_);
    if (hasPrevious) addButton(x, rowY(0), px(150.0f * l.s), height, label(16, settings_.language), "previousWorld");

    const int beforeNext = selectedSlot_;
    selectedSlot_ = selectNextWorld(selectedSlot_);
    const bool hasNext = selectedSlot_ != beforeNext;
    if (hasNext) selectedSlot_ = selectPreviousWorld(selectedSlot_);
    if (hasNext) addButton(x, rowY(1), px(150.0f * l.s), height, label(17, settings_.language), "nextWorld");

    addButton(px(static_cast<float>(x) + 110.0f * l.s), rowY(2), px(40.0f * l.s), height, serverLabel(gl_.height),
              "loadSelWorldServer");
    addButton(x, rowY(2), px(110.0f * l.s), height, label(18, settings_.language), "loadSelWorld");
    addButton(x, rowY(3), px(150.0f * l.s), height, label(19, settings_.language), "delSelWorld");
    addButton(x, rowY(4), px(150.0f * l.s), height, label(20, settings_.language), "backToMain");
    // Must follow the two tests above, since they can move selectedSlot_ to another world.
    showWorldName();
    page_ = Page::LoadWorld;
}

// The caption has its own cache, so it can be cleared and redrawn without touching the buttons.
// "World" with the longest int needs 17 bytes including the terminator, well within the 32 of the
// buffer.
void MenuState::showWorldName() {
    captionCache_->clear();
    char text[32];
    if (countWorlds() > 0)
        std::snprintf(text, sizeof text, "World%d", selectedSlot_);
    else
        std::snprintf(text, sizeof text, "Empty");
    captionCache_->drawText(px(static_cast<float>(gl_.width) * 0.5f - 80.0f), gl_.height - 38,
                            text, 1.0f, false);
}

void MenuState::mainAction(const std::string& key) {
    if (key == "newWorld") {
        buildNewWorldPage();
    } else if (key == "newWorldServer") {
        hostWorld_ = true;
        buildNewWorldPage();
    } else if (key == "loadWorld") {
        buildLoadPage();
    } else if (key == "settings") {
        buildSettingsPage();
    } else if (key == "quit") {
        platform_.quit(stateManager_);
    } else if (key == "connect") {
        // Joining skips the terrain choice: the start in serveStart passes 0 for both seed and
        // terrain type.
        pendingStart_ = StartKind::Join;
        buildMemoryPage();
    }
}

void MenuState::newWorldAction(const std::string& key) {
    for (int i = 0; i < 5; ++i) {
        if (key == kTerrainKeys[i]) {
            terrainType_ = kTerrainSources[i];
            pendingStart_ = StartKind::NewWorld;
            buildMemoryPage();
            return;
        }
    }
    if (key == "back") buildMainPage(false);
}

void MenuState::loadAction(const std::string& key) {
    if (key == "previousWorld") {
        selectedSlot_ = selectPreviousWorld(selectedSlot_);
        buildLoadPage();
    } else if (key == "nextWorld") {
        selectedSlot_ = selectNextWorld(selectedSlot_);
        buildLoadPage();
    } else if (key == "loadSelWorld" || key == "loadSelWorldServer") {
        // The load buttons are built even when no world is stored, so the empty case has to be
        // stopped here, before a start is prepared for a slot with nothing in it.
        if (countWorlds() == 0) return;
        if (key == "loadSelWorldServer") hostWorld_ = true;
        pendingStart_ = StartKind::StoredWorld;
        buildMemoryPage();
    } else if (key == "delSelWorld") {
        deleteSelectedWorld();
    } else if (key == "backToMain") {
        buildMainPage(false);
    }
}

void MenuState::deleteSelectedWorld() {
    if (countWorlds() == 0) return;
    // The files move into a folder of their own under deleted/, the image first; a world that
    // cannot be moved stays where it is.
    const DeleteResult moved = moveWorldToDeleted("", selectedSlot_, std::time(nullptr));
    // On failure the reason goes to stderr only; the player sees the load page again with the
    // world still listed.
    if (!moved.ok) {
        std::fprintf(stderr, "Error: Deleting World%d failed: %s\n", selectedSlot_, moved.reason.c_str());
        std::fflush(stderr);
        buildLoadPage();
        return;
    }
    if (countWorlds() == 0) {
        buildMainPage(false);
        return;
    }
    // Prefer the nearest world below; without one, the nearest above (the lowest there is).
    const int below = selectPreviousWorld(selectedSlot_);
    // Getting the same slot back means nothing lies below. After deleting 3 with 5 and 7 left, the
    // search restarts just under the first slot and finds 5.
    selectedSlot_ = below != selectedSlot_ ? below : selectNextWorld(kFirstWorldSlot - 1);
    buildLoadPage();
}

void MenuState::settingsAction(const std::string& key) {
    for (int i = 0; i < 5; ++i) {
        if (key == kDistanceKeys[i]) {
            settings_.viewDistance = i;  // in effect at once, stored only by "back"
            buildSettingsPage();
            return;
        }
    }
    if (key == "night") {
        // Each toggle rebuilds the page because the " x" mark is part of the button's text and is
        // fixed when the button is made.
        settings_.nightOff = !settings_.nightOff;
        buildSettingsPage();
    } else if (key == "animals") {
        settings_.animalsOff = !settings_.animalsOff;
        buildSettingsPage();
    } else if (key == "sound") {
        settings_.soundOff = !settings_.soundOff;
        buildSettingsPage();
    } else if (key == "back") {
        saveSettings(settings_);
        buildMainPage(false);
    }
}

void MenuState::memoryAction(const std::string& key) {
    if (key == "conservative" || key == "performance") {
        settings_.performanceMode = key == "performance";
        startChosen();
    } else if (key == "back") {
        buildMainPage(false);
    }
}

// Only raises a stage to 1; the work is done by serveStart on its following calls. With nothing
// pending no stage changes and the memory page stays.
void MenuState::startChosen() {
    switch (pendingStart_) {
    case StartKind::Join: connectStage_ = 1; break;
    case StartKind::NewWorld: generateStage_ = 1; break;
    case StartKind::StoredWorld: loadStage_ = 1; break;
    case StartKind::None: break;
    }
}

// Clears the page's buttons from the cache and draws at once instead of waiting for the normal
// page drawing, so the message is what stands on screen while the next, slow step runs.
void MenuState::showStartMessage(const std::string& message) {
    platform_.clearScreen();
    buttonCache_->clear();
    buttonCache_->drawText(0, 0, message, 1.0f, true);
    platform_.drawCache(*buttonCache_);
}

// A start takes two frames: the first shows what is about to happen, the second builds the
// world (slow: generation, loading or the LAN transfer) and replaces the menu by the scene.
bool MenuState::serveStart() {
    // Returning after the message is essential: building the world in the same call would block
    // before the message could be seen. The true result reports that a start is under way.
    if (generateStage_ == 1) {
        if (hostWorld_)
            showStartMessage("Connect client to " + platform_.localAddress());
        else
            showStartMessage("Generating new world");
        generateStage_ = 2;
        return true;
    }
    // Cursor, input and blending are set before the world starts, because afterwards no member of
    // this object may be touched. That is also why the stage is not set back.
    if (generateStage_ == 2) {
        platform_.setCursorVisible(false);
        platform_.setInputGrabbed(true);
        platform_.setBlending(false);
        // The clock in whole seconds is the seed, so two starts within the same second get the
        // same one.
        const int seed = static_cast<int>(static_cast<uint32_t>(platform_.currentTimeSeconds()));
        platform_.startNewWorld(stateManager_, seed, terrainType_, hostWorld_, hostWorld_);
        return true;  // this menu has been destroyed
    }
    if (loadStage_ == 1) {
        showStartMessage(hostWorld_ ? "Connect client to " + platform_.localAddress() : std::string("Loading world"));
        loadStage_ = 2;
        return true;
    }
    if (loadStage_ == 2) {
        platform_.setBlending(false);
        platform_.setCursorVisible(false);
        platform_.setInputGrabbed(true);
        // The name's characters are only guaranteed for the duration of this call.
        platform_.startStoredWorld(stateManager_, worldBaseName(selectedSlot_).c_str(), hostWorld_, hostWorld_);
        return true;
    }
    if (connectStage_ == 1) {
        showStartMessage("Connecting to server");
        connectStage_ = 2;
        return true;
    }
    if (connectStage_ == 2) {
        platform_.setBlending(false);
        platform_.setCursorVisible(false);
        platform_.setInputGrabbed(true);
        // The last two arguments tell the kinds of start apart: false, false for a local game,
        // true, true for hosting and true, false for joining.
        platform_.startNewWorld(stateManager_, 0, 0, true, false);
        return true;
    }
    return false;
}

void MenuState::handleKeys(const InputSnapshot& keys, unsigned modifiers, unsigned dt) {
    // Does not look at page_ or at the choices made on the pages: terrain type and hosting are
    // passed as fixed values below.
    if (!keys.keySpace) return;
    // Quick start: a landscape world at once, no memory page, cursor and grab left as they are.
    platform_.setBlending(false);
    const int seed = static_cast<int>(static_cast<uint32_t>(platform_.currentTimeSeconds()));
    // The world is built inside this call, without the two stages or a message first. It must stay
    // the last statement, as the menu does not outlive it.
    platform_.startNewWorld(stateManager_, seed, 5, false, false);
}

}  // namespace tov
