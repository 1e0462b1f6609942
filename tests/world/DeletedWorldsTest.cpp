// Deleting a world moves its files aside into deleted/<World<n>-<stamp>>/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/FileHelpers.h"
#include "world/DeletedWorlds.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/WorldFiles.h"

namespace tov {
namespace {

// Each test in a fresh folder of its own, so that earlier runs leave nothing under deleted/.
class DeletedWorlds : public ::testing::Test {
protected:
    // The starting folder is recorded before the chdir, and folder_ is built from it as an
    // absolute path, so TearDown can still name the folder after leaving it.
    void SetUp() override {
        char name[] = "deleted-test-XXXXXX";
        // mkdtemp writes the chosen letters over the X's in place, so the name has to be a
        // writable array.
        ASSERT_NE(::mkdtemp(name), nullptr);
        ASSERT_NE(::getcwd(home_, sizeof home_), nullptr);
        ASSERT_EQ(::chdir(name), 0);
        folder_ = std::string(home_) + "/" + name;
    }
    void TearDown() override {
        // Step out first: the tests use relative paths, and a failed chdir returns here before
        // anything is removed.
        ASSERT_EQ(::chdir(home_), 0);
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

private:
    char home_[4096] = {};
    std::string folder_;
};

TEST_F(DeletedWorlds, NamesGivenAndRead) {
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 127 and 0 come out as 202701 in the name.
    when.tm_year = 2027 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 4;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 3;
    EXPECT_EQ(deletedWorldName(3, when), "World3-20270104-140503");
    struct Case {
        const char* name;
        int slot;
    };
    // Slot 0 means the name is refused. 64 is still a slot and 65 is not; a "-2" ending is
    // accepted, but a bare "-", a seven-digit date or a leading path is not.
    for (const Case& c : {Case{"World3-20270104-140503", 3}, Case{"World64-20270104-140503-2", 64},
                          Case{"World65-20270104-140503", 0}, Case{"World0-20270104-140503", 0},
                          Case{"World3-2027014-140503", 0}, Case{"World3-20270104-140503-", 0},
                          Case{"World3-20270104-140503x", 0}, Case{"../World3-20270104-140503", 0},
                          Case{"World3", 0}, Case{"World-20270104-140503", 0}})
        EXPECT_EQ(deletedWorldSlot(c.name), c.slot) << c.name;
}

TEST_F(DeletedWorlds, TheWholeSetMovesAsideUnderItsOwnNamesAndTwiceInOneSecondToo) {
    Terrain t(kSourceEmpty, 0);
    // Read once for both rounds, so the second move meets the first one's folder name and has to
    // take the "-2" ending.
    const std::time_t now = std::time(nullptr);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(saveWorldFiles("World7.dump", t, 1, 2, 3));
        ASSERT_TRUE(writeCompressed("World7.dump.adescr", "\0\0\0\0", 4));
        // A neighbouring slot, which must stay in place when slot 7 moves.
        ASSERT_TRUE(saveWorldFiles("World8.dump", t, 1, 2, 3));
        const DeleteResult r = moveWorldToDeleted("", 7, now);
        ASSERT_TRUE(r.ok) << r.reason;
        for (const char* s : {"", ".edescr", ".entities", ".spawnpos", ".adescr"}) {
            EXPECT_FALSE(fileExists((std::string("World7.dump") + s).c_str())) << s;
            EXPECT_TRUE(fileExists((r.folder + "/World7.dump" + s).c_str())) << s;
        }
        EXPECT_TRUE(fileExists("World8.dump"));
    }
    const std::vector<std::string> kept = listDeletedWorlds("");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1], kept[0] + "-2");
    // What was moved loads as it was saved.
    int32_t x, y, z;
    EXPECT_TRUE(readSpawn(("deleted/" + kept[0] + "/World7.dump").c_str(), x, y, z));
    // 1 + 2 + 3, the spawn passed to saveWorldFiles.
    EXPECT_EQ(x + y + z, 6);
}

TEST_F(DeletedWorlds, NothingMovesWhenTheWorldIsMissingOrTheFolderCannotBeMade) {
    EXPECT_FALSE(moveWorldToDeleted("", 9, std::time(nullptr)).ok);
    EXPECT_TRUE(listDeletedWorlds("").empty());  // the empty folder made for it is gone again
    Terrain t(kSourceEmpty, 0);
    ASSERT_TRUE(saveWorldFiles("World9.dump", t, 1, 2, 3));
    // rmdir succeeds only on an existing, empty folder, so this also shows that the failed move
    // left nothing inside deleted. A plain file then takes the name, and the folder cannot be
    // created.
    ASSERT_EQ(::rmdir("deleted"), 0);
    std::fclose(std::fopen("deleted", "w"));
    const DeleteResult r = moveWorldToDeleted("", 9, std::time(nullptr));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.empty());
    // A failed move leaves the set where it was, the image as well as its side files.
    EXPECT_TRUE(fileExists("World9.dump"));
    EXPECT_TRUE(fileExists("World9.dump.spawnpos"));
}

}  // namespace
}  // namespace tov
