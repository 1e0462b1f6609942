// `list` of a folder of worlds, `copy` loading in the game exactly like its source, and the
// messages for bad input that leave the folder as it was.
#include <sys/stat.h>
#include <sys/time.h>

#include <regex>

#include "ToolTestSupport.h"
#include "world/BlockCatalogue.h"
#include "world/DamagedWorlds.h"
#include "world/DeletedWorlds.h"
#include "world/TerrainGenerator.h"
#include "worldtool/WorldSet.h"

namespace tov {
namespace {

using test::le32;
using test::runTool;

// Runs the tool in-process on a fresh folder per test and judges it by exit code, printed text and
// the files left behind. Worlds are first written through the game's own writers, then single
// files are dated, removed or spoiled before the tool runs. Two ways of comparing carry the
// checks: `loadSlot` with `expectSameLoad` compares what two slots load as, while `snapshot`
// compares raw bytes to show that a refused command changed nothing. A snapshot or a loaded
// original must therefore be taken before the command or move that it is compared across.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// An ASSERT inside a helper returns from the helper only, so the calling test goes on after a
// failure here, though it is still marked as failed.
void setModified(const std::string& file, time_t when) {
    // `utimes` takes the access time first and the modification time second; both get the same
    // whole second.
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0) << file;
}

// Everything the game takes from a slot when it loads it: cells, entities, spawn, animals.
struct Loaded {
    std::vector<uint8_t> cells;
    std::vector<TerrainEntity> entities;
    bool hasSpawn = false;
    int32_t spawn[3] = {-1, -1, -1};
    bool hasAnimals = false;
    std::string animals;  // the records, packed again
};

// Reads a slot with the game's readers rather than the tool's code, so a comparison shows what a
// player would get. Paths are given without `.gz`. The results of the image and entity readers are
// not checked here; a test that needs certain contents asserts them itself, as the copy test does
// with its 13 entities.
Loaded loadSlot(const std::string& base) {
    Loaded l;
    Terrain t(0, 0);
    readWorldImage(base.c_str(), t);
    readEntities(base.c_str(), t);
    l.cells = t.cells();
    l.entities = t.entities();
    // The existence check comes first, so with no spawn file the reader is not called and the
    // coordinates stay at -1.
    l.hasSpawn = fileExists((base + ".spawnpos").c_str()) && readSpawn(base.c_str(), l.spawn[0], l.spawn[1], l.spawn[2]);
    std::vector<Animal> animals;
    l.hasAnimals = readAnimalFiles(base.c_str(), animals);
    // Packing the records again turns the animals into plain bytes, which one string comparison
    // can cover, order included.
    l.animals = test::packedAnimals(animals);
    return l;
}

void expectSameLoad(const Loaded& a, const Loaded& b) {
    // Compared inside EXPECT_TRUE so that a mismatch prints the word "cells" and not the contents
    // of two large vectors.
    EXPECT_TRUE(a.cells == b.cells) << "cells";
    // Has to be an ASSERT: the loop below indexes both vectors by the size of the first, so
    // unequal sizes must stop here.
    ASSERT_EQ(a.entities.size(), b.entities.size());
    for (size_t i = 0; i < a.entities.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.entities[i], &b.entities[i], sizeof(TerrainEntity)), 0) << "entity " << i;
    EXPECT_EQ(a.hasSpawn, b.hasSpawn);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.spawn[k], b.spawn[k]) << "spawn coordinate " << k;
    EXPECT_EQ(a.hasAnimals, b.hasAnimals);
    EXPECT_TRUE(a.animals == b.animals) << "animal records";
}

class ListCopyTest : public test::ToolTest {
public:
    // A landscape with a rail line, a door, a light and a ladder, a spawn and four animals.
    void saveBusyWorld(int slot) const {
        // Seeds `std::rand` before the terrain is built, so that anything drawn from it is the
        // same in each run.
        std::srand(8);
        Terrain t(kSourceLandscape, 31337);
        for (int x = 100; x < 110; ++x) {
            // The landscape is not level, so each of the ten rails asks for the ground height of
            // its own column.
            const int ground = t.groundHeight({x, 64, 50});
            ASSERT_TRUE(t.addEntity({x, ground, 50, kKindRail, 5}));
        }
        // With the ten rails these three make 13 entities, the count the tests below expect. The
        // light and the ladder share one cell on purpose: both must be kept.
        ASSERT_TRUE(t.addEntity({60, 20, 60, kKindDoorOpenB, 5}));
        ASSERT_TRUE(t.addEntity({61, 20, 60, kKindLight, 2}));
        ASSERT_TRUE(t.addEntity({61, 20, 60, kKindLadder, 0}));
        saveWorld(slot, t, 120, 33, 77,
                  {test::animal(0, "Porky", 10.25f, 20.5f, 30.75f, 45), test::animal(1, "Keanu", 11, 21, 31, 400),
                   test::animal(0, "Piglet", 200, 25, 3, -90), test::animal(1, "Kentucky", 5, 22, 250, 180)});
    }
};

TEST_F(ListCopyTest, ListShowsOneLinePerWorldWithItsCounts) {
    // Slot 1: no entities, no animals, no spawn position (-1).
    saveWorld(1, Terrain(kSourcePyramid, 0), -1, -1, -1, {});
    // Slot 4: two entities, three animals, a spawn cell; its files dated, one companion later.
    Terrain four(kSourceFlat, 0);
    ASSERT_TRUE(four.addEntity({1, 1, 1, kKindRail, 5}));
    ASSERT_TRUE(four.addEntity({2, 2, 2, kKindPlantB, 5}));
    saveWorld(4, four, 10, 20, 30,
              {test::animal(0, "Hamlet", 1, 2, 3, 0), test::animal(1, "Lucky", 1, 2, 3, 0),
               test::animal(1, "Brian", 1, 2, 3, 0)});
    // The date is fixed so that the printed time can be compared as text.
    const time_t jan2 = 1767323045;  // 2026-01-02 03:04:05 UTC
    for (const char* suffix : {"", ".edescr", ".entities", ".spawnpos", ".adescr"})
        setModified(base(4) + suffix + ".gz", jan2);
    // and the hotbar and a placed cart the game keeps with it.
    store(4, ".hotbar", le32({2, 45, 1, 2, 3, 4, 5, 6, 7, 200}));
    // Floats are stored by their bit patterns. The listing shows the position in whole numbers, so
    // 125.0, 2.2 and 133.0 come out as "125 2 133".
    store(4, ".cart", le32({1, 0x42fa0000 /* 125.0f */, 0x400ccccd /* 2.2f */, 0x43050000 /* 133.0f */, 0, 0x3f800000,
                            0x3f800000, 1}));
    // These two files were just written and carry the current time; left so, they would be the
    // newest of the set and hide the date under test.
    setModified(base(4) + ".hotbar.gz", jan2);
    setModified(base(4) + ".cart.gz", jan2);
    // One hour later than the rest, so the line must show 04:04:05. A tool that looked at the
    // image's date alone would show 03:04:05.
    setModified(base(4) + ".animals.gz", jan2 + 3600);
    // Slot 64: five entities, sixteen animals, the image, entity and animal files only.
    Terrain last(kSourceFlat, 0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(last.addEntity({i, 1, 9, kKindRail, 5}));
    ASSERT_TRUE(saveWorldFiles(base(64).c_str(), last, 0, 0, 0));
    // Slot 64 shows "none" because the spawn file is missing, slot 1 because the file holds -1.
    // Both ways must read the same.
    std::remove((base(64) + ".spawnpos.gz").c_str());
    std::vector<Animal> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(test::animal(i % 2, "Laika", 1, 2, 3, 0));
    store(64, ".adescr", le32({16}));
    store(64, ".animals", test::packedAnimals(sixteen));
    // Things that are no world of a slot.
    test::writeRaw(path("World2.dump"), "no .gz: not a stored world");
    // Slots run from 1 to 64, so this well-formed name lies just past the end, while the world in
    // slot 64 above must be listed.
    store(65, "", "slot 65 does not exist");
    store(3, ".entities", "");  // a companion without its world
    test::writeRaw(path("notes.txt"), "hello");

    const auto r = runTool({"list", folder});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> out = lines(r.out);
    // Three lines prove that none of the four stray files was listed, and keep the indexing of
    // `out` below within bounds.
    ASSERT_EQ(out.size(), 3u) << r.out;
    // Fields are parted by two spaces and values such as the spawn by one. The whole line has to
    // match, so an extra or missing field fails.
    const std::regex line(
        R"((\d+)  image (\d+) bytes  entities (\d+)  animals (\d+)  spawn (.+)  hotbar (.+)  cart (.+)  modified (.+))");
    struct Want {
        const char* slot;
        const char* entities;
        const char* animals;
        const char* spawn;
        const char* hotbar;
        const char* cart;
    };
    // The rows stand in the order the lines are expected in: slots 1, 4 and 64.
    const Want want[] = {{"1", "0", "0", "none", "none", "none"},
                         {"4", "2", "3", "10 20 30", "45 1 2 3 4 5 6 7 200", "125 2 133"},
                         {"64", "5", "16", "none", "none", "none"}};
    for (size_t i = 0; i < 3; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(out[i], m, line)) << out[i];
        EXPECT_EQ(m[1], want[i].slot) << out[i];
        // 256 x 256 columns of 64 cells at one byte each make 4194304 bytes.
        EXPECT_EQ(m[2], "4194304") << out[i];
        EXPECT_EQ(m[3], want[i].entities) << out[i];
        EXPECT_EQ(m[4], want[i].animals) << out[i];
        EXPECT_EQ(m[5], want[i].spawn) << out[i];
        EXPECT_EQ(m[6], want[i].hotbar) << out[i];
        EXPECT_EQ(m[7], want[i].cart) << out[i];
    }
    EXPECT_NE(out[1].find("modified 2026-01-02 04:04:05 UTC"), std::string::npos) << "the newest file of the set: " << out[1];

    // The image's real size after inflating, also when it is not the size of a world.
    store(4, "", std::string(1000, '\7'));
    EXPECT_NE(runTool({"list", folder}).out.find("4  image 1000 bytes  entities 2"), std::string::npos);
}

TEST_F(ListCopyTest, ListOfAnEmptyFolderPrintsNothingAndAMissingFolderFails) {
    const auto empty = runTool({"list", folder});
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out, "");
    const auto missing = runTool({"list", folder + "/nowhere"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("cannot read the folder " + folder + "/nowhere"), std::string::npos) << missing.err;
    // A path that exists but is a file must fail like a missing one, not pass as an empty folder.
    test::writeRaw(path("plain-file"), "x");
    EXPECT_EQ(runTool({"list", path("plain-file")}).code, 1);
}

TEST_F(ListCopyTest, CopyLoadsInTheGameExactlyLikeItsSource) {
    saveBusyWorld(1);
    store(1, ".hotbar", le32({2, 45, 1, 2, 3, 4, 5, 6, 7, 200}));
    store(1, ".cart", le32({1, 0x42fa0000, 0x400ccccd, 0x43050000, 0, 0x3f800000, 0x3f800000, 1}));
    const auto r = runTool({"copy", "1", "5", folder});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "World1 copied to World5\n");

    const Loaded source = loadSlot(base(1)), copy = loadSlot(base(5));
    // These fixed values come before the comparison because two slots that both failed to load
    // would also be equal.
    EXPECT_EQ(copy.entities.size(), 13u);
    EXPECT_TRUE(copy.hasSpawn && copy.spawn[0] == 120 && copy.spawn[1] == 33 && copy.spawn[2] == 77);
    EXPECT_EQ(copy.animals.size(), 4 * kAnimalRecordSize);
    expectSameLoad(source, copy);

    // Every copied file is a whole gzip stream, nothing is left behind, and the copy checks.
    const auto files = snapshot();
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        if (name.compare(0, 11, "World5.dump") != 0) continue;
        // `probeStored` gets the name without its last three characters, the `.gz`.
        const StoredStream s = probeStored(folder + "/" + name.substr(0, name.size() - 3), 1u << 24);
        EXPECT_TRUE(s.gzip && s.complete && !s.trailing) << name;
    }
    // Eight files per slot: image, entity pair, spawn, animal pair, hotbar and cart. Two slots
    // make 16, so a leftover under any name would show as a 17th.
    EXPECT_EQ(files.size(), 16u);
    // The hotbar and the cart come along.
    HotbarRecord hotbar;
    CartRecord cart;
    ASSERT_TRUE(readHotbar(base(5).c_str(), hotbar));
    ASSERT_TRUE(readCart(base(5).c_str(), cart));
    EXPECT_EQ(hotbar.items[8], 200);
    EXPECT_EQ(cart.x, 125.0f);
    EXPECT_EQ(runTool({"check", "5", folder}).code, 0);
}

TEST_F(ListCopyTest, CopyReplacesAWorldOnlyWhenForced) {
    saveBusyWorld(1);
    // Slot 5 holds a world with animals; slot 1 loses its animal files, as with animals off.
    saveWorld(5, Terrain(kSourceFlat, 0), 3, 4, 5, {test::animal(0, "Porkchop", 1, 2, 3, 0)});
    std::remove((base(1) + ".adescr.gz").c_str());
    std::remove((base(1) + ".animals.gz").c_str());

    // Taken after the two removals, so that it holds exactly the state the refused copy must
    // leave.
    const auto before = snapshot();
    const auto refused = runTool({"copy", "World1", "World5", folder});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("slot 5 holds a world already; add --force"), std::string::npos) << refused.err;
    EXPECT_EQ(snapshot(), before);

    const auto forced = runTool({"copy", "World1", "World5", folder, "--force"});
    ASSERT_EQ(forced.code, 0) << forced.err;
    // Overwriting only the files the source has would leave Porkchop walking about in the copied
    // world, so companions that the source lacks must be removed.
    EXPECT_FALSE(fileExists((base(5) + ".adescr").c_str())) << "the replaced world's animals go";
    EXPECT_FALSE(fileExists((base(5) + ".animals").c_str()));
    expectSameLoad(loadSlot(base(1)), loadSlot(base(5)));
}

TEST_F(ListCopyTest, ADeletedWorldIsListedAndRestoredExactlyIntoAFreeSlotOrWhenForced) {
    saveBusyWorld(3);
    // Must be loaded before the move, which empties the slot.
    const Loaded original = loadSlot(base(3));
    const DeleteResult moved = moveWorldToDeleted(folder, 3, 1800000000);
    ASSERT_TRUE(moved.ok) << moved.reason;
    // `restore` takes the bare name, without the leading "deleted/" that the result carries.
    const std::string name = moved.folder.substr(std::string("deleted/").size());
    EXPECT_EQ(runTool({"list", folder}).out, "");
    const auto listed = runTool({"list", "--deleted", folder});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_TRUE(std::regex_match(listed.out, std::regex(name + "  image 4194304 bytes  entities 13  animals 4  "
                                                               "spawn 120 33 77  hotbar none  cart none  modified .* UTC\n")))
        << listed.out;

    // Slot 3 taken meanwhile: refused without --force, nothing changes.
    saveWorld(3, Terrain(kSourceFlat, 0), 3, 4, 5, {});
    const std::string occupant = test::readRaw(base(3) + ".gz");
    // With no target given the world goes back to the slot in its name, here 3.
    const auto refused = runTool({"restore", name, folder});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("slot 3 holds a world already; add --force"), std::string::npos) << refused.err;
    EXPECT_EQ(test::readRaw(base(3) + ".gz"), occupant);
    // A refused restore must leave the deleted world where it is, since the next steps restore it
    // from there.
    EXPECT_TRUE(fileExists((folder + "/" + moved.folder + "/World3.dump").c_str()));
    EXPECT_EQ(runTool({"restore", "World3-../x", folder}).code, 1);
    EXPECT_EQ(runTool({"restore", "World3-20000101-000000", folder}).code, 1) << "no such deleted world";

    // Into another slot, then (deleted again) over its own with --force.
    const auto toFive = runTool({"restore", name, "5", folder});
    ASSERT_EQ(toFive.code, 0) << toFive.err;
    EXPECT_EQ(toFive.out, name + " restored to World5\n");
    expectSameLoad(original, loadSlot(base(5)));
    EXPECT_EQ(runTool({"list", "--deleted", folder}).out, "") << "the restored copy is gone from deleted/";
    EXPECT_EQ(runTool({"check", "5", folder}).code, 0);

    // The world now comes from slot 5, so the way back to slot 3 has to name its target.
    // `substr(8)` cuts off "deleted/", which is eight characters long.
    const DeleteResult again = moveWorldToDeleted(folder, 5, 1800000000);
    ASSERT_TRUE(again.ok);
    const auto forced = runTool({"restore", again.folder.substr(8), "World3", folder, "--force"});
    ASSERT_EQ(forced.code, 0) << forced.err;
    expectSameLoad(original, loadSlot(base(3)));
}

// The kept originals of damaged worlds are listed with the folder they are in; the slot's own
// damaged world keeps its line in the plain list.
TEST_F(ListCopyTest, ListDamagedNamesTheFoldersOfKeptOriginals) {
    saveBusyWorld(2);
    // The spawn file exists but cannot be inflated, so the kept set must show "spawn none" while
    // its other counts stay readable.
    test::writeRaw(base(2) + ".spawnpos.gz", "not gzip");
    const KeptFiles kept = keepDamagedWorld(folder, 2, 1800000000);
    ASSERT_TRUE(kept.ok) << kept.reason;
    // The unlink succeeds only because keeping a damaged world copies the image and leaves the
    // slot's own file in place.
    ASSERT_EQ(::unlink((base(2) + ".gz").c_str()), 0);
    // A plain open of a FIFO for reading waits until a writer comes, so code that opened this like
    // a normal file would hang the test.
    ASSERT_EQ(::mkfifo((base(2) + ".gz").c_str(), 0644), 0);  // the image a FIFO: nothing to keep
    // The same slot and the same time as before: the second set still needs a folder of its own,
    // which the two lines below confirm.
    const KeptFiles second = keepDamagedWorld(folder, 2, 1800000000);
    ASSERT_TRUE(second.ok) << second.reason;

    const auto listed = runTool({"list", "--damaged", folder});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const std::vector<std::string> got = lines(listed.out);
    ASSERT_EQ(got.size(), 2u) << listed.out;
    EXPECT_TRUE(std::regex_match(got[0], std::regex(kept.folder + "  image 4194304 bytes  entities 13  animals 4  "
                                                                  "spawn none  hotbar none  cart none  modified .* UTC")))
        << got[0];
    EXPECT_EQ(got[1], second.folder + "  no world image");
    EXPECT_EQ(runTool({"list", "--damaged", path("nowhere")}).code, 1);
}

TEST_F(ListCopyTest, AFolderUnderAWorldsNameTakesTheSlot) {
    saveBusyWorld(1);
    // The directory bears the exact name of the slot's image file. It counts as a world there, so
    // a copy without --force stops before writing.
    ASSERT_EQ(::mkdir((base(5) + ".gz").c_str(), 0755), 0);
    const auto refused = runTool({"copy", "1", "5", folder});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("slot 5 holds a world already"), std::string::npos) << refused.err;
    // Forced, the set cannot replace a folder: it says so and leaves no file of slot 5 behind.
    const auto forced = runTool({"copy", "1", "5", folder, "--force"});
    EXPECT_EQ(forced.code, 1);
    EXPECT_NE(forced.err.find("cannot write"), std::string::npos) << forced.err;
    // The companions must not stay behind when the image cannot be put in place, or slot 5 would
    // hold half a set.
    EXPECT_FALSE(fileExists((base(5) + ".edescr").c_str()));
    EXPECT_FALSE(fileExists((base(5) + ".entities").c_str()));
}

TEST_F(ListCopyTest, BadInputGetsAMessageAndChangesNothing) {
    saveBusyWorld(1);
    saveBusyWorld(2);
    // Slot 2 has 13 entity records, so a count of 99 makes it a source that must be refused before
    // anything is written to slot 5.
    store(2, ".edescr", le32({99}));  // damaged: the count disagrees with the records
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Numbers beyond the range and words that are no world get different messages: 0 and 65 are
    // "outside", while "one" and "-3" name no world. Slot 64 is valid but empty, so it passes the
    // range check and fails later. The last row has no arguments, which leaves only the program
    // name that `runTool` puts in front.
    const Case cases[] = {
        {{"copy", "0", "5", folder}, "0 is outside the world slots 1 to 64"},
        {{"copy", "1", "65", folder}, "65 is outside the world slots 1 to 64"},
        {{"copy", "1", "World99", folder}, "World99 is outside the world slots 1 to 64"},
        {{"copy", "one", "5", folder}, "\"one\" names no world"},
        {{"copy", "1", "World5.dmp", folder}, "\"World5.dmp\" names no world"},
        {{"copy", "3", "5", folder}, "slot 3 holds no world (World3.dump.gz is missing)"},
        {{"copy", "1", "1", folder}, "World1 cannot be copied onto itself"},
        {{"copy", "2", "5", folder}, "World2.dump.edescr.gz: count 99 disagrees"},
        {{"copy", "1", "5", folder + "/nowhere"}, "cannot read the folder"},
        {{"copy", "1"}, "copy takes two worlds and at most a folder"},
        {{"copy", "1", "5", folder, "--quiet"}, "unknown option --quiet"},
        {{"check", "1", folder, "extra"}, "check takes a world and at most a folder"},
        {{"check", "64", folder}, "slot 64 holds no world"},
        {{"check", "-3", folder}, "\"-3\" names no world"},
        {{"list", folder, "extra"}, "list takes at most a folder"},
        {{"remove", "1", folder}, "unknown command remove"},
        {{}, "no command"},
    };
    const auto before = snapshot();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        const auto r = runTool(k.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        // Checked after each case, so a case that changed the folder is named by its own trace and
        // every later one fails as well.
        EXPECT_EQ(snapshot(), before);
    }
}

}  // namespace
}  // namespace tov
