// `check`: sets the game saves pass; each damaged set of the table fails, naming the file.
#include <functional>

#include "ToolTestSupport.h"
#include "world/BlockCatalogue.h"
#include "world/TerrainGenerator.h"
#include "worldtool/Check.h"

namespace tov {
namespace {

using test::le32;
using test::readRaw;
using test::runTool;
using test::writeRaw;

// Fixture for the check tests, which work on real files in a scratch folder. A test saves a sound
// world as World1, possibly overwrites or removes one of its files, then looks at the result
// twice: through checkWorld, which returns the list of problems, and through runTool, which gives
// the exit code and the printed text. The helpers below build that sound world and the raw bytes
// that replace parts of it.
class CheckTest : public test::ToolTest {
public:
    // A flat world with a few blocks, one entity of every kind, a spawn cell and three animals.
    void saveGoodWorld(int slot, int32_t spawnY = 7) const {
        // The damage table counts on what is stored here: its messages speak of "the 10 records"
        // for entities and "the 3 records" for animals. Adding an entity or an animal means
        // changing those expected texts, and the 10 written into the pending entity count of the
        // journal test.
        Terrain t(kSourceFlat, 0);
        t.setBlock({10, 2, 10}, 5);
        // The last cell of the world on all three axes. With 256 x 64 x 256 cells of one byte, the
        // image is 4194304 bytes long, and this block is its far corner.
        t.setBlock({255, 63, 255}, 200);
        // Each entity has its own x, from 20 to 29, so no two share a cell and face, which check
        // would report as a repeat. The fields are x, y, z, kind and face.
        const TerrainEntity kinds[] = {{20, 2, 20, kKindLadder, 0},   {21, 2, 20, kKindLight, 5},
                                       {22, 2, 20, kKindCube, 3},     {23, 2, 20, kKindPlantA, 5},
                                       {24, 2, 20, kKindPlantB, 5},   {25, 1, 20, kKindRail, 5},
                                       {26, 2, 20, kKindDoorClosed, 5}, {27, 2, 20, kKindDoorOpen, 5},
                                       {28, 2, 20, kKindDoorClosedB, 5}, {29, 2, 20, kKindDoorOpenB, 5}};
        // A failing ASSERT leaves this helper but not the test that called it: the failure is
        // recorded, the world stays unsaved, and the test runs on against an incomplete folder.
        // Look at this failure before the ones that follow it.
        for (const TerrainEntity& e : kinds) ASSERT_TRUE(t.addEntity(e));
        saveWorld(slot, t, 128, spawnY, 128,
                  {test::animal(0, "Hamlet", 30.5f, 2.5f, 40.5f, 90), test::animal(1, "Laika", 31.5f, 2.5f, 41.5f, 10),
                   test::animal(1, "Brian", 0.5f, 2.5f, 0.5f, 355)});
    }

    // The gzip bytes of `plain`, as the game's writer makes them.
    std::string gzipped(const std::string& plain) const {
        // writeCompressed adds ".gz" to the name it is given, so the file to read back and delete
        // is scratch.gz. It lies in the same folder as the world set and has to go again, or it
        // would stay beside the files under test.
        const std::string scratch = folder + "/scratch";
        EXPECT_TRUE(writeCompressed(scratch.c_str(), plain.data(), plain.size()));
        const std::string bytes = readRaw(scratch + ".gz");
        std::remove((scratch + ".gz").c_str());
        return bytes;
    }

    // Packs five 4-byte integers per entity, 20 bytes in all, in the order x, y, z, kind, face.
    // The values bypass Terrain::addEntity, so records with a cell, kind or face outside the
    // allowed range can be put on disk.
    std::string entityRecords(std::initializer_list<TerrainEntity> list) const {
        std::string out;
        for (const TerrainEntity& e : list) out += le32({e.x, e.y, e.z, e.kind, e.face});
        return out;
    }
};

// Guards against false alarms: sets at the limits of what the game writes must give an empty
// problem list, exit code 0 and nothing on the error stream.
TEST_F(CheckTest, SetsTheGameSavesPass) {
    struct Case {
        const char* what;
        std::function<void(CheckTest&)> make;
    };
    // The cases sit on the edges of the rules. A spawn of -1 on all three axes counts as "no
    // position" and passes, whereas the damage table expects a z of -2 to fail. The fullest world
    // holds exactly the allowed number of entities and animals; one more of either is an error in
    // that table.
    const Case cases[] = {
        {"every entity kind, a spawn cell and animals", [](CheckTest& c) { c.saveGoodWorld(1); }},
        {"the eye saved above the top cell, as high as it flies", [](CheckTest& c) { c.saveGoodWorld(1, kHighestSpawnY); }},
        {"a generated landscape without entities or animals",
         [](CheckTest& c) { c.saveWorld(1, Terrain(kSourceLandscape, 77), 100, 30, 90, {}); }},
        {"no spawn position (-1)", [](CheckTest& c) { c.saveWorld(1, Terrain(kSourceFlat, 0), -1, -1, -1, {}); }},
        {"exactly as many entities as a world holds and as many animals as it loads",
         [](CheckTest& c) {
             // Spreads the entities over the layer y = 2, one per cell: i = 255 goes to (255, 2,
             // 0), i = 256 to (0, 2, 1), and the last, i = 65535, to (255, 2, 255). The layer is
             // exactly full and no cell is used twice.
             Terrain t(kSourceFlat, 0);
             for (int i = 0; i < kMaxEntities; ++i) ASSERT_TRUE(t.addEntity({i % 256, 2, i / 256, kKindPlantA, 5}));
             c.saveWorld(1, t, 1, 2, 3,
                         std::vector<Animal>(kMaxStoredAnimals, test::animal(1, "Laika", 31.5f, 2.5f, 41.5f, 10)));
         }},
        {"the image alone, as a world saved with animals off and nothing else",
         [](CheckTest& c) { ASSERT_TRUE(writeWorldImage(c.base(1).c_str(), Terrain(kSourcePyramid, 0))); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Empties the folder between cases. Sets differ in which files they have, so the
        // image-only case would otherwise be checked together with the entity and animal files of
        // the case before it. The star stands outside the quotes so that the shell expands it.
        std::system(("rm -f '" + folder + "'/*").c_str());
        k.make(*this);
        const std::vector<Problem> problems = checkWorld(WorldSet(folder, 1));
        for (const Problem& p : problems) ADD_FAILURE() << p.file << ": " << p.message;
        // The tool is given the set as "World1" here and as "1" in the tests below, so both ways
        // of naming a world are exercised.
        const auto r = runTool({"check", "World1", folder});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("World1: every file loads as stored"), std::string::npos) << r.out;
    }
}

// Each case starts from the full sound world and spoils one aspect of it, so the expected message
// can be traced to that one change. Where records are replaced, the count file is rewritten to
// match, or a count mismatch would be reported as well.
TEST_F(CheckTest, EachDamagedSetFailsNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(CheckTest&)> damage;
        const char* file;      // the file the problem must be reported against
        const char* fragment;  // part of the message
    };
    // Cases written with store carry sound gzip around wrong contents, while writeRaw puts bytes
    // down as they are, for faults in the gzip layer itself. Limits are tried close to the edge:
    // an image one byte short and one byte long, a count of 9 and of 11 for 10 records.
    const Case cases[] = {
        // The image.
        {"image not gzip", [](CheckTest& c) { writeRaw(c.path("World1.dump.gz"), "just some bytes"); },
         "World1.dump.gz", "not a gzip file"},
        {"image short", [](CheckTest& c) { c.store(1, "", std::string(4194303, '\1')); }, "World1.dump.gz",
         "short image: 4194303 bytes of 4194304"},
        {"image long", [](CheckTest& c) { c.store(1, "", std::string(4194305, '\1')); }, "World1.dump.gz",
         "long image"},
        {"image stream cut in the middle",
         [](CheckTest& c) {
             // Half of the compressed bytes still begin with a valid gzip header, so the file is
             // recognised as gzip and fails later, where the stream ends too early. That keeps
             // this case apart from "not a gzip file".
             const std::string raw = readRaw(c.path("World1.dump.gz"));
             writeRaw(c.path("World1.dump.gz"), raw.substr(0, raw.size() / 2));
         },
         "World1.dump.gz", "cut short"},
        {"image trailer check value wrong",
         [](CheckTest& c) {
             std::string raw = readRaw(c.path("World1.dump.gz"));
             // A gzip stream ends in 8 bytes: the CRC-32 of the contents, then their length. Eight
             // from the end is thus the first byte of the CRC. XOR with a non-zero value is sure
             // to change it, while the data and the stored length stay right.
             raw[raw.size() - 8] = static_cast<char>(raw[raw.size() - 8] ^ 0x55);
             writeRaw(c.path("World1.dump.gz"), raw);
         },
         "World1.dump.gz", "damaged gzip stream"},
        {"a second gzip member after the image",
         [](CheckTest& c) { writeRaw(c.path("World1.dump.gz"), readRaw(c.path("World1.dump.gz")) + c.gzipped("more")); },
         "World1.dump.gz", "data follows the end"},
        // The entity pair.
        {"entity count larger than the records", [](CheckTest& c) { c.store(1, ".edescr", le32({11})); },
         "World1.dump.edescr.gz", "count 11 disagrees with the 10 records"},
        {"entity count smaller than the records", [](CheckTest& c) { c.store(1, ".edescr", le32({9})); },
         "World1.dump.edescr.gz", "count 9 disagrees with the 10 records"},
        {"negative entity count", [](CheckTest& c) { c.store(1, ".edescr", le32({-1})); }, "World1.dump.edescr.gz",
         "negative count -1"},
        {"entity count file of 3 bytes", [](CheckTest& c) { c.store(1, ".edescr", std::string(3, '\0')); },
         "World1.dump.edescr.gz", "holds 3 bytes; a count is 4 bytes"},
        {"entity count file not gzip", [](CheckTest& c) { writeRaw(c.path("World1.dump.edescr.gz"), "\n\n\n\n"); },
         "World1.dump.edescr.gz", "not a gzip file"},
        {"entity count file missing", [](CheckTest& c) { std::remove(c.path("World1.dump.edescr.gz").c_str()); },
         "World1.dump.edescr.gz", "missing, so the entities are not loaded"},
        {"entity records missing", [](CheckTest& c) { std::remove(c.path("World1.dump.entities.gz").c_str()); },
         "World1.dump.entities.gz", "missing, so the entities are not loaded"},
        {"a part record after the entities",
         [](CheckTest& c) {
             // One whole record plus 3 stray bytes makes 23. The count of 1 fits the whole record,
             // leaving the tail as the fault.
             c.store(1, ".edescr", le32({1}));
             c.store(1, ".entities", c.entityRecords({{1, 2, 3, 0, 0}}) + "abc");
         },
         "World1.dump.entities.gz", "23 bytes are no whole number of 20-byte records"},
        {"an entity outside the world",
         [](CheckTest& c) {
             // The sound record comes first to show that the message gives the index of the bad
             // one, counted from 0. An x of 256 is one past the last cell, 255.
             c.store(1, ".edescr", le32({2}));
             c.store(1, ".entities", c.entityRecords({{1, 2, 3, 0, 0}, {256, 2, 3, 0, 0}}));
         },
         "World1.dump.entities.gz", "record 1: cell (256, 2, 3) lies outside the world"},
        {"an entity below the world",
         [](CheckTest& c) {
             c.store(1, ".edescr", le32({1}));
             c.store(1, ".entities", c.entityRecords({{1, -1, 3, 0, 0}}));
         },
         "World1.dump.entities.gz", "record 0: cell (1, -1, 3) lies outside the world"},
        {"an entity kind out of range",
         [](CheckTest& c) {
             c.store(1, ".edescr", le32({1}));
             c.store(1, ".entities", c.entityRecords({{1, 2, 3, 10, 0}}));
         },
         "World1.dump.entities.gz", "record 0: kind 10 is not one of 0 to 9"},
        {"a negative entity kind",
         [](CheckTest& c) {
             c.store(1, ".edescr", le32({1}));
             c.store(1, ".entities", c.entityRecords({{1, 2, 3, -3, 0}}));
         },
         "World1.dump.entities.gz", "record 0: kind -3 is not one of 0 to 9"},
        {"an entity face out of range",
         [](CheckTest& c) {
             c.store(1, ".edescr", le32({1}));
             c.store(1, ".entities", c.entityRecords({{1, 2, 3, 5, 6}}));
         },
         "World1.dump.entities.gz", "record 0: face 6 is not one of 0 to 5"},
        {"two entities of one cell and face",
         [](CheckTest& c) {
             // What must be unique is the pair of cell and face. Record 1 shares the cell of
             // record 0 but has face 2, so it is allowed; record 2 has the same cell and face 1
             // again and is a repeat although its kind differs, 4 against 0.
             c.store(1, ".edescr", le32({3}));
             c.store(1, ".entities", c.entityRecords({{1, 2, 3, 0, 1}, {1, 2, 3, 0, 2}, {1, 2, 3, 4, 1}}));
         },
         "World1.dump.entities.gz", "record 2: repeats the cell and face of record 0"},
        {"more entities than a world holds",
         [](CheckTest& c) {
             std::string records;
             // The loop runs to kMaxEntities inclusive, one record too many. The last, i = 65536,
             // would fall on the cell of i = 0, so i / 65536 lifts it to y = 3; without that it
             // would also be a repeated cell.
             for (int i = 0; i <= kMaxEntities; ++i) records += le32({i % 256, 2 + i / 65536, (i / 256) % 256, 3, 5});
             c.store(1, ".edescr", le32({kMaxEntities + 1}));
             c.store(1, ".entities", records);
         },
         "World1.dump.entities.gz", "65537 records are more than the 65536 a world holds"},
        // The spawn cell.
        {"spawn beyond the world's x", [](CheckTest& c) { c.store(1, ".spawnpos", le32({256, 10, 10})); },
         "World1.dump.spawnpos.gz", "spawn (256, 10, 10) lies outside the world"},
        {"spawn above the highest eye", [](CheckTest& c) { c.store(1, ".spawnpos", le32({10, 70, 10})); },
         "World1.dump.spawnpos.gz", "spawn (10, 70, 10) lies outside the world"},
        {"spawn of a negative z", [](CheckTest& c) { c.store(1, ".spawnpos", le32({10, 10, -2})); },
         "World1.dump.spawnpos.gz", "lies outside the world"},
        {"spawn file of 8 bytes", [](CheckTest& c) { c.store(1, ".spawnpos", le32({10, 10})); },
         "World1.dump.spawnpos.gz", "holds 8 bytes; a spawn cell is 12 bytes"},
        {"spawn file of 16 bytes", [](CheckTest& c) { c.store(1, ".spawnpos", le32({10, 10, 10, 10})); },
         "World1.dump.spawnpos.gz", "holds more than 12 bytes; a spawn cell is 12 bytes"},
        // The animal pair.
        {"animal count larger than the records", [](CheckTest& c) { c.store(1, ".adescr", le32({4})); },
         "World1.dump.adescr.gz", "count 4 disagrees with the 3 records"},
        {"more animals than a world loads",
         [](CheckTest& c) {
             // Count and records agree at 1025, so the limit is the rule that is broken, and it is
             // reported against the count file. For entities, the matching case is reported
             // against the records file.
             const std::vector<Animal> many(kMaxStoredAnimals + 1, test::animal(0, "Piggy", 1, 2, 3, 0));
             c.store(1, ".adescr", le32({static_cast<int32_t>(many.size())}));
             c.store(1, ".animals", test::packedAnimals(many));
         },
         "World1.dump.adescr.gz", "count 1025 is more than the 1024 animals a world loads"},
        {"negative animal count", [](CheckTest& c) { c.store(1, ".adescr", le32({-5})); }, "World1.dump.adescr.gz",
         "negative count -5"},
        {"animal records missing", [](CheckTest& c) { std::remove(c.path("World1.dump.animals.gz").c_str()); },
         "World1.dump.animals.gz", "missing, so the animals are not loaded"},
        {"animal count file missing", [](CheckTest& c) { std::remove(c.path("World1.dump.adescr.gz").c_str()); },
         "World1.dump.adescr.gz", "missing, so the animals are not loaded"},
        {"animal records not gzip", [](CheckTest& c) { writeRaw(c.path("World1.dump.animals.gz"), std::string(76, 'a')); },
         "World1.dump.animals.gz", "not a gzip file"},
        {"an animal of an unknown kind",
         [](CheckTest& c) {
             c.store(1, ".adescr", le32({2}));
             c.store(1, ".animals",
                     test::packedAnimals({test::animal(0, "Piggy", 1, 2, 3, 0), test::animal(2, "Nobody", 1, 2, 3, 0)}));
         },
         "World1.dump.animals.gz", "record 1: unknown animal kind 2"},
        {"an animal name without its terminator",
         [](CheckTest& c) {
             std::string records = test::packedAnimals({test::animal(1, "Leon", 1, 2, 3, 0)});
             // Overwrites bytes 38 to 69 of the 76-byte record, the whole name field, so that no
             // zero byte is left to end the name.
             std::memset(&records[38], 'x', 32);
             c.store(1, ".adescr", le32({1}));
             c.store(1, ".animals", records);
         },
         "World1.dump.animals.gz", "record 0: the name has no terminator"},
        {"a part record after the animals",
         [](CheckTest& c) {
             c.store(1, ".adescr", le32({1}));
             c.store(1, ".animals", test::packedAnimals({test::animal(1, "Leon", 1, 2, 3, 0)}) + "x");
         },
         "World1.dump.animals.gz", "77 bytes are no whole number of 76-byte records"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::system(("rm -f '" + folder + "'/*").c_str());
        saveGoodWorld(1);
        // The order matters: clear the folder, save the sound world, then damage it. Many cases
        // read, shorten or delete a file that must already be there.
        k.damage(*this);
        const std::vector<Problem> problems = checkWorld(WorldSet(folder, 1));
        bool named = false;
        // One damage may lead to several problems, so it is enough that one of them has both the
        // expected file and the expected text. The full list is printed further down when none
        // fits.
        for (const Problem& p : problems) named = named || (p.file == k.file && p.message.find(k.fragment) != std::string::npos);
        EXPECT_TRUE(named) << "expected " << k.file << ": ..." << k.fragment << "...";
        for (const Problem& p : problems)
            if (!named) ADD_FAILURE() << "reported instead: " << p.file << ": " << p.message;

        // Taken after the damage and before the tool runs, so that the comparison at the end shows
        // check to be read-only even on a broken set.
        const auto before = snapshot();
        const auto r = runTool({"check", "1", folder});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(std::string(k.file) + ": "), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(), before) << "check changed the folder";
    }
}

TEST_F(CheckTest, ManyBadRecordsAreListedUpToALimitThenCounted) {
    saveGoodWorld(1);
    std::string records;
    // Every record has an x of 1000 or more and a cell of its own, so each gives one problem and
    // none is a repeat. The count file matches, which leaves the limit's worth of messages plus
    // one closing line for the 7 left over.
    const int bad = kRecordProblemsShown + 7;
    for (int i = 0; i < bad; ++i) records += le32({1000 + i, 2, 3, 0, 0});
    store(1, ".edescr", le32({bad}));
    store(1, ".entities", records);
    const std::vector<Problem> problems = checkWorld(WorldSet(folder, 1));
    ASSERT_EQ(problems.size(), static_cast<size_t>(kRecordProblemsShown + 1));
    EXPECT_EQ(problems.back().message, "and 7 more record problems");
}

// What stands under a set's names that is no file the game can read is named as what it is,
// without waiting on a FIFO, and never as "not a gzip file" or "missing".
TEST_F(CheckTest, AnythingButAFileUnderASetsNameIsNamedAsWhatItIs) {
    struct Case {
        const char* file;
        std::function<int(const std::string&)> make;
        const char* what;
    } cases[] = {
        {"World1.dump.gz", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644); }, "a FIFO, not a file"},
        {"World1.dump.edescr.gz", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644); }, "a FIFO, not a file"},
        {"World1.dump.spawnpos.gz", [](const std::string& p) { return ::mkdir(p.c_str(), 0755); }, "a folder, not a file"},
        {"World1.dump.animals.gz", [](const std::string& p) { return ::symlink("nowhere.gz", p.c_str()); },
         "a link to nothing"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        // Needs -r, unlike the loops above: one case leaves a folder under a set's name, which
        // plain rm -f would not remove.
        std::system(("rm -rf '" + folder + "'/*").c_str());
        saveGoodWorld(1);
        // mkfifo, mkdir and symlink all fail when the name is taken, so the saved file has to make
        // way first.
        std::remove(path(k.file).c_str());
        ASSERT_EQ(k.make(path(k.file)), 0);
        const std::vector<Problem> problems = checkWorld(WorldSet(folder, 1));
        ASSERT_FALSE(problems.empty());
        // The odd entry must be the first problem listed. Others may follow, for instance about
        // the partner file of a pair, but the loop below forbids them to call anything missing or
        // not gzip.
        EXPECT_EQ(problems[0].file, k.file);
        EXPECT_EQ(problems[0].message,
                  std::string(k.what) + ": the game does not read it and cannot save the world over it");
        for (const Problem& p : problems) {
            EXPECT_EQ(p.message.find("not a gzip file"), std::string::npos) << p.file << ": " << p.message;
            EXPECT_EQ(p.message.find("missing"), std::string::npos) << p.file << ": " << p.message;
        }
        EXPECT_EQ(runTool({"check", "1", folder}).code, 1);
    }
}

// A save left half done: check names the journal and what the next start will do with it, and
// copy neither reads from such a set nor writes over one.
TEST_F(CheckTest, APendingJournalIsReportedAndStopsACopy) {
    // Ending of a temporary file's name. A journal line holds the temporary name, a tab, the final
    // name and a newline, so the first case maps World1.dump.edescr.gz.tmp-999999999 to
    // World1.dump.edescr.gz.
    const std::string tmp = ".gz.tmp-999999999";
    struct Case {
        const char* what;
        std::string journal;
        const char* fragment;
    } cases[] = {
        {"a save cut off after its commit point", gzipped("World1.dump.edescr" + tmp + "\tWorld1.dump.edescr.gz\n"),
         "a save was not finished; the next start completes it (1 of 1 files still to be replaced)"},
        {"a journal naming a temporary that is no gzip",
         gzipped("World1.dump.spawnpos" + tmp + "\tWorld1.dump.spawnpos.gz\n"),
         "cannot be trusted (World1.dump.spawnpos.gz.tmp-999999999 is not a gzip file); the next start leaves the files "
         "as they are and sets the journal aside"},
        {"garbage", "garbage", "cannot be trusted (the journal is not a gzip file)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::system(("rm -rf '" + folder + "'/*").c_str());
        saveGoodWorld(1);
        // Both temporaries exist in every case, and the journal decides which one counts. This one
        // is sound gzip and holds the count 10, which fits the saved entities; the spawn one is
        // junk, so a journal that names it cannot be carried out.
        writeRaw(path("World1.dump.edescr" + tmp), gzipped(le32({10})));
        writeRaw(path("World1.dump.spawnpos" + tmp), "junk");
        writeRaw(path("World1.dump.journal.gz"), k.journal);
        const std::vector<Problem> problems = checkWorld(WorldSet(folder, 1));
        // Exactly one problem: the journal is reported, while the leftover temporaries get no
        // message of their own and the rest of the set is in order.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].file, "World1.dump.journal.gz");
        EXPECT_NE(problems[0].message.find(k.fragment), std::string::npos) << problems[0].message;

        const auto before = snapshot();
        // World1 is the source of the first copy and the target of the second. The second passes
        // --force, which must not override the refusal.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"copy", "1", "2", folder},
                                                     std::vector<std::string>{"copy", "3", "1", folder, "--force"}}) {
            // Gives the second copy a sound source, so that its refusal can only be due to the
            // journal of World1.
            if (args[1] == "3") saveGoodWorld(3);
            const auto r = runTool(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find("World1 has an unfinished save (World1.dump.journal.gz)"), std::string::npos) << r.err;
        }
        // World3 was saved by the test after the snapshot, so its six files go before the
        // comparison. World2 is left alone on purpose: if the first copy had written any of it,
        // the snapshots would differ.
        std::remove(path("World3.dump.gz").c_str());
        for (const char* suffix : {".edescr.gz", ".entities.gz", ".spawnpos.gz", ".adescr.gz", ".animals.gz"})
            std::remove(path(std::string("World3.dump") + suffix).c_str());
        EXPECT_EQ(snapshot(), before) << "nothing was written";
    }
}

}  // namespace
}  // namespace tov
