// The two settings files and the world-slot operations.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "MenuTestSupport.h"
#include "core/FileHelpers.h"
#include "menu/SettingsFiles.h"
#include "world/WorldSlots.h"

namespace tov {
namespace menutest {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes inflate(const char* name, size_t upTo = 64) {
    Bytes bytes(upTo);
    bytes.resize(readCompressed(name, bytes.data(), bytes.size()));
    return bytes;
}

void store(const char* name, const Bytes& bytes) { ASSERT_TRUE(writeCompressed(name, bytes.data(), bytes.size())); }

using SettingsFiles = MenuTest;

TEST_F(SettingsFiles, BackOnAFirstRunWritesTheInitialValues) {
    MenuState menu(nullptr, false, settings, gl(), platform);
    EXPECT_FALSE(fileExists("general.settings"));
    menu.performAction("settings");
    menu.performAction("back");
    EXPECT_EQ(inflate("general.settings"), (Bytes{4, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(inflate("toggles.settings"), (Bytes{0, 0, 0}));
    EXPECT_EQ(menu.page(), MenuState::Page::Main);

    menu.performAction("settings");
    menu.performAction("sound");
    menu.performAction("veryLow");
    // Not stored until "back".
    EXPECT_EQ(inflate("toggles.settings"), (Bytes{0, 0, 0}));
    menu.performAction("back");
    EXPECT_EQ(inflate("general.settings"), (Bytes{0, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(inflate("toggles.settings"), (Bytes{0, 0, 1}));

    // Each toggle has its own byte: night 0, animals 1, sound 2.
    menu.performAction("settings");
    menu.performAction("animals");
    menu.performAction("back");
    EXPECT_EQ(inflate("toggles.settings"), (Bytes{0, 1, 1}));
}

TEST_F(SettingsFiles, ANewMenuReadsWhatTheFilesHold) {
    store("general.settings", {2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});
    store("toggles.settings", {1, 0, 1});
    settings.viewDistance = 3;  // changed in memory, never stored: the files win
    MenuState menu(nullptr, true, settings, gl(), platform);
    EXPECT_EQ(settings.viewDistance, 2);
    EXPECT_EQ(settings.inputMethod, -1);
    EXPECT_EQ(settings.nightOff, 1);
    EXPECT_EQ(settings.animalsOff, 0);
    EXPECT_EQ(settings.soundOff, 1);
    EXPECT_FALSE(settings.performanceMode);
}

// Files too short for their record, or not gzip at all, change only what they fully hold.
TEST_F(SettingsFiles, ShortCorruptAndMissingFilesLeaveTheOtherSettingsAlone) {
    struct Case {
        const char* what;
        Bytes general;  // empty: no file
        Bytes toggles;
        bool rawGeneral;  // write `general` uncompressed (a file that cannot be inflated)
        int viewDistance, inputMethod, night, animals, sound;
    };
    const Case cases[] = {
        {"only toggles", {}, {1, 1, 0}, false, 3, 2, 1, 1, 0},
        {"general of 6 bytes", {1, 0, 0, 0, 9, 9}, {}, false, 1, 2, 0, 1, 0},
        {"general of 2 bytes", {0, 0}, {}, false, 3, 2, 0, 1, 0},
        {"toggles of 2 bytes", {}, {1, 0}, false, 3, 2, 1, 0, 0},
        {"empty files", {0}, {}, true, 3, 2, 0, 1, 0},
        {"general not gzip", {0, 0, 0, 0, 1, 0, 0, 0}, {}, true, 3, 2, 0, 1, 0},
        {"longer than the record", {0, 0, 0, 0, 1, 0, 0, 0, 7, 7}, {0, 0, 1, 1}, false, 0, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Settings loaded;  // a fresh run's, with three values changed in memory
        loaded.viewDistance = 3;
        loaded.inputMethod = 2;
        loaded.animalsOff = 1;
        if (c.rawGeneral) {
            std::ofstream raw(storedFileName("general.settings"), std::ios::binary);
            raw.write(reinterpret_cast<const char*>(c.general.data()), static_cast<std::streamsize>(c.general.size()));
        } else if (!c.general.empty()) {
            store("general.settings", c.general);
        }
        if (!c.toggles.empty()) store("toggles.settings", c.toggles);
        loadSettings(loaded);
        EXPECT_EQ(loaded.viewDistance, c.viewDistance);
        EXPECT_EQ(loaded.inputMethod, c.inputMethod);
        EXPECT_EQ(loaded.nightOff, c.night);
        EXPECT_EQ(loaded.animalsOff, c.animals);
        EXPECT_EQ(loaded.soundOff, c.sound);
    }
}

// A FIFO or a folder under a settings file's name is said and never read (a FIFO without a
// writer would hold the menu for good); the settings keep their values.
TEST_F(SettingsFiles, WhatIsNoFileUnderASettingsNameIsSaidAndLeftAlone) {
    ASSERT_EQ(::mkfifo(storedFileName("general.settings").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(storedFileName("toggles.settings").c_str(), 0755), 0);
    Settings loaded;
    loaded.viewDistance = 3;
    loaded.nightOff = 1;
    std::vector<std::string> warnings;
    loadSettings(loaded, &warnings);
    EXPECT_EQ(loaded.viewDistance, 3);
    EXPECT_EQ(loaded.nightOff, 1);
    EXPECT_EQ(warnings, std::vector<std::string>(
                            {"Warning: general.settings.gz: a FIFO, not a file; its settings keep their values",
                             "Warning: toggles.settings.gz: a folder, not a file; its settings keep their values"}));
    ::unlink(storedFileName("general.settings").c_str());
    ::rmdir(storedFileName("toggles.settings").c_str());
}

using WorldSlots = MenuTest;

TEST_F(WorldSlots, CountAndFirstFreeSlot) {
    EXPECT_EQ(countWorlds(), 0);
    EXPECT_EQ(firstFreeSlot(), 1);
    makeWorlds({1, 2, 4});
    std::ofstream("World3.dump").put('x');  // without ".gz" the slot is not taken
    touchWorldFile("World65.dump");           // beyond the last slot
    EXPECT_EQ(countWorlds(), 3);
    EXPECT_EQ(firstFreeSlot(), 3);
    EXPECT_EQ(selectNextWorld(2), 4);
    EXPECT_EQ(selectPreviousWorld(4), 2);
    EXPECT_EQ(selectNextWorld(4), 4);
    EXPECT_EQ(selectPreviousWorld(1), 1);
    // Anything else under an image's name takes its slot too: a new world must never be
    // numbered into a folder it cannot be saved to.
    ASSERT_EQ(::mkdir("World3.dump.gz", 0755), 0);
    ASSERT_EQ(::symlink("nowhere", "World5.dump.gz"), 0);
    EXPECT_EQ(countWorlds(), 5);
    EXPECT_EQ(firstFreeSlot(), 6);
    ::rmdir("World3.dump.gz");
    ::unlink("World5.dump.gz");

    std::vector<int> all;
    for (int slot = 1; slot <= 64; ++slot) all.push_back(slot);
    makeWorlds(all);
    EXPECT_EQ(countWorlds(), 64);
    EXPECT_EQ(firstFreeSlot(), 64);  // a new world then overwrites the last slot
}

// The first and the last slot are reached from their neighbours and end the walk.
TEST_F(WorldSlots, TheFirstAndTheLastSlotAreReachedAndEndTheWalk) {
    makeWorlds({1, 64});
    EXPECT_EQ(selectNextWorld(1), 64);
    EXPECT_EQ(selectPreviousWorld(64), 1);
    EXPECT_EQ(selectNextWorld(64), 64);
    EXPECT_EQ(selectPreviousWorld(1), 1);
}

}  // namespace
}  // namespace menutest
}  // namespace tov
