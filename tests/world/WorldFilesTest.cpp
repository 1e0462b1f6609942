// The world files: their exact bytes, save and load, and loading damaged or lying files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FileHelpers.h"
#include "world/BlockCatalogue.h"
#include "world/CountedRecords.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/WorldCheck.h"
#include "world/WorldFiles.h"
#include "world/WorldTestSupport.h"

namespace tov {
namespace {

using test::entity;
using test::sameEntity;

// Decompresses with the system's gzip instead of the project's own reader, so a mistake shared by
// writer and reader cannot hide. Takes the name with its .gz ending and leaves the result beside
// it as a .plain file. A failed command is reported but does not stop the test, since a function
// that returns a value cannot use ASSERT.
std::vector<uint8_t> gunzip(const std::string& stored) {
    const std::string plain = stored + ".plain";
    EXPECT_EQ(std::system(("gzip -dc '" + stored + "' > '" + plain + "'").c_str()), 0) << stored;
    std::ifstream in(plain, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Decodes record i from its 20 bytes, five little-endian integers; record 1 starts at byte 20 and
// its face at byte 36. The caller must keep i within the buffer.
TerrainEntity getEntityAt(const std::vector<uint8_t>& records, int i) {
    const uint8_t* p = records.data() + 20 * i;
    auto at = [p](int k) {
        // The top byte is widened to unsigned before the shift, because a value of 128 or more
        // moved up by 24 bits would not fit a signed int. Negative values come back through the
        // final cast.
        return static_cast<int32_t>(p[4 * k] | p[4 * k + 1] << 8 | p[4 * k + 2] << 16 | static_cast<uint32_t>(p[4 * k + 3]) << 24);
    };
    return TerrainEntity{at(0), at(1), at(2), at(3), at(4)};
}

// Builds the expected file bytes by hand, lowest byte first and independent of the machine's own
// byte order: -7 becomes F9 FF FF FF.
std::vector<uint8_t> le(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return out;
}

// Takes the name without .gz, unlike writeRaw, which needs the full name on disk. A failed ASSERT
// leaves just this helper; the calling test is marked as failed but runs on.
void store(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(writeCompressed(name.c_str(), bytes.data(), bytes.size()));
}

// Puts bytes on disk without compressing them, to build files that carry the .gz name but are not
// gzip, or that hold a cut stream. An existing file is replaced.
void writeRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(WorldFiles, SavedBytesDecompressToTheDocumentedLayout) {
    Terrain t(kSourceFlat, 0);
    t.setBlock({0, 0, 0}, 5);
    t.setBlock({0, 1, 0}, 6);
    t.setBlock({1, 0, 0}, 7);
    t.setBlock({255, 63, 255}, 200);
    t.addEntity(entity(3, 4, 5, kKindLight, 5));
    // This position is outside the world on purpose. Saving writes entities as they stand, and the
    // range check belongs to loading. The value 70000 also needs three bytes, so a field cut to 16
    // bits would show.
    t.addEntity(entity(-1, 70000, 255, kKindDoorOpenB, 2));
    const std::string name = worldBaseName(1);
    EXPECT_EQ(name, "World1.dump");
    EXPECT_EQ(worldBaseName(64), "World64.dump");
    ASSERT_TRUE(saveWorldFiles(name.c_str(), t, 12, 40, -7));

    const std::vector<uint8_t> image = gunzip("World1.dump.gz");
    // 256 * 64 * 256 cells of one byte each, with no header in front.
    ASSERT_EQ(image.size(), 4194304u);
    EXPECT_EQ(image, t.cells());
    EXPECT_EQ(image[0], 5);
    // One step in y moves 256 bytes and one step in x moves 16384, so these offsets fix the axis
    // order that existing files depend on.
    EXPECT_EQ(image[256], 6);
    EXPECT_EQ(image[16384], 7);
    EXPECT_EQ(image[4194303], 200);

    EXPECT_EQ(gunzip("World1.dump.edescr.gz"), le({2}));
    std::vector<uint8_t> records = le({3, 4, 5, 1, 5});
    const std::vector<uint8_t> second = le({-1, 70000, 255, 9, 2});
    records.insert(records.end(), second.begin(), second.end());
    // The records follow each other without padding or a count of their own; the count lives in
    // the edescr file.
    EXPECT_EQ(gunzip("World1.dump.entities.gz"), records);
    EXPECT_EQ(gunzip("World1.dump.spawnpos.gz"), le({12, 40, -7}));
}

TEST(WorldFiles, SaveThenLoadGivesTheSameWorld) {
    Terrain original(kSourceSphere, 0);
    original.setBlock({10, 20, 30}, 47);
    // The x coordinate differs for each entity, so none is dropped as a duplicate. Kinds cycle
    // through 0 to 9, which gives five of each, and faces through 0 to 5.
    for (int i = 0; i < 50; ++i) original.addEntity(entity(i, 1 + i % 5, 200 - i, i % 10, i % 6));
    ASSERT_TRUE(saveWorldFiles("World2.dump", original, 100, 33, 101));

    Terrain loaded(kSourceEmpty, 0);
    loaded.addEntity(entity(9, 9, 9, kKindCube, 0));  // emptied by the load
    std::vector<test::Heard> log;
    test::RecordingObserver o(loaded, log);
    loaded.attach(&o);
    // Image and entities are loaded by separate calls. The empty log after the image shows that an
    // observer learns nothing of the new cells from this step and has to be refreshed by other
    // means.
    EXPECT_EQ(readWorldImage("World2.dump", loaded), 4194304u);
    EXPECT_TRUE(log.empty());  // the image is written directly
    EXPECT_EQ(readEntities("World2.dump", loaded), 50);
    int32_t x, y, z;
    ASSERT_TRUE(readSpawn("World2.dump", x, y, z));

    EXPECT_EQ(loaded.cells(), original.cells());
    ASSERT_EQ(loaded.entities().size(), original.entities().size());
    for (size_t i = 0; i < original.entities().size(); ++i)
        EXPECT_TRUE(sameEntity(loaded.entities()[i], original.entities()[i])) << i;
    // Kind 1 is the light, and i % 10 == 1 holds for five of the fifty entities, which explains
    // the five extra entries.
    EXPECT_EQ(log.size(), 50u + 5u);  // entities are added through addEntity: lights twice
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 33);
    EXPECT_EQ(z, 101);
    // The queries see the loaded cells.
    for (int yy = 0; yy < 64; yy += 3) EXPECT_EQ(loaded.isShaded(128, yy, 97), loaded.isShadedByScan(128, yy, 97));
    // The sphere covers this column, while the terrain started out empty, so a shade index left
    // over from before the load would answer false.
    EXPECT_TRUE(loaded.isShaded(128, 0, 128));
}

TEST(WorldFiles, EmptyEntityListAndDuplicates) {
    Terrain t(kSourceEmpty, 0);
    // An empty list still produces both files, a count of 0 and a record file with no bytes. That
    // keeps it distinct from a missing pair, which leaves the current list alone.
    ASSERT_TRUE(writeEntities("World3.dump", t));
    EXPECT_EQ(gunzip("World3.dump.edescr.gz"), le({0}));
    EXPECT_TRUE(gunzip("World3.dump.entities.gz").empty());
    EXPECT_EQ(readEntities("World3.dump", t), 0);
    EXPECT_TRUE(t.entities().empty());

    // Same position and face twice: loads once (the kind of the first wins).
    std::vector<uint8_t> recs = le({1, 2, 3, 0, 2, 1, 2, 3, 4, 2, 1, 2, 3, 0, 3});
    store("World4.dump.entities", recs);
    store("World4.dump.edescr", le({3}));
    // The result is the number of entities added, not of records read: the second record shares
    // position and face with the first and is dropped in spite of its other kind, and the third
    // survives through its different face.
    EXPECT_EQ(readEntities("World4.dump", t), 2);
    ASSERT_EQ(t.entities().size(), 2u);
    EXPECT_TRUE(sameEntity(t.entities()[0], entity(1, 2, 3, 0, 2)));
    EXPECT_TRUE(sameEntity(t.entities()[1], entity(1, 2, 3, 0, 3)));
}

// Damaged or lying entity files: what loads from a count file and a record file.
TEST(WorldFiles, EntityFilesLoadOnlyWhatTheyReallyHold) {
    const std::vector<uint8_t> three = le({1, 1, 1, 0, 0, 2, 2, 2, 2, 5, 3, 3, 3, 5, 5});
    std::vector<uint8_t> cut = three;
    // This makes 47 bytes, so the count of three promises a record the file cannot complete.
    cut.resize(2 * 20 + 7);  // two whole records and a piece
    std::vector<uint8_t> bad = le({-1, 5, 5, 0, 0,    // outside the world
                                   5, 64, 5, 0, 0,    // above the top
                                   5, 5, 256, 0, 0,   // past the far edge
                                   5, 5, 5, 10, 0,    // unknown kind
                                   5, 5, 5, -1, 0,    // negative kind
                                   5, 5, 5, 1, 6,     // no such face
                                   5, 5, 5, 1, -1,
                                   255, 63, 255, 9, 5});  // the only good one
    // The count is kept as raw bytes and not as a number, so a case can also give a count file
    // that is too short to hold one.
    struct Case {
        const char* what;
        std::vector<uint8_t> count;  // bytes of the count file (stored)
        std::vector<uint8_t> records;
        int added;
    };
    // The count is an upper limit and the record file sets the other: with three records, a count
    // of 2 loads two and a count of 1000 loads three. The bad records are skipped one by one, so
    // the good one after them still loads.
    const Case cases[] = {
        {"exact count", le({3}), three, 3},
        {"a count of one", le({1}), three, 1},
        {"negative count", le({-5}), three, 0},
        {"zero count", le({0}), three, 0},
        {"smaller count", le({2}), three, 2},
        {"larger count", le({1000}), three, 3},
        {"huge count", le({0x7FFFFFFF}), three, 3},
        {"short count file", {3, 0}, three, 0},
        {"empty count file", {}, three, 0},
        {"records end in a piece", le({3}), cut, 2},
        {"records outside the world, unknown kind or face", le({8}), bad, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store("Bad.dump.edescr", c.count);
        store("Bad.dump.entities", c.records);
        Terrain t(kSourceEmpty, 0);
        // This entity must be gone after each case, including those that add nothing: as long as
        // both files exist, even an unusable count empties the list.
        t.addEntity(entity(50, 50, 50, kKindCube, 1));
        EXPECT_EQ(readEntities("Bad.dump", t), c.added);
        EXPECT_EQ(static_cast<int>(t.entities().size()), c.added);
        for (const TerrainEntity& e : t.entities()) {
            EXPECT_TRUE(Terrain::inside(e.x, e.y, e.z));
            EXPECT_TRUE(e.kind >= 0 && e.kind <= 9 && e.face >= 0 && e.face <= 5);
        }
    }

    // Files that are not gzip, or a truncated gzip stream.
    store("Bad.dump.edescr", le({3}));
    // The bytes are three well-formed records and the count is right, so the missing gzip wrapper
    // is the sole reason for loading none.
    writeRaw("Bad.dump.entities.gz", three);
    Terrain t(kSourceEmpty, 0);
    EXPECT_EQ(readEntities("Bad.dump", t), 0);
    // The same check with the roles swapped: now the records are sound and the count file is the
    // one that is not gzip.
    writeRaw("Bad.dump.edescr.gz", le({3}));
    store("Bad.dump.entities", three);
    EXPECT_EQ(readEntities("Bad.dump", t), 0);

    std::vector<TerrainEntity> many;
    // Positions repeat after 256 * 64 = 16384 entries, but the face is then four steps further on
    // (16384 % 6 = 4), so no two entries share both position and face.
    for (int i = 0; i < 20000; ++i) many.push_back(entity(i % 256, (i / 256) % 64, (i * 7) % 256, i % 10, i % 6));
    Terrain big(kSourceEmpty, 0);
    for (const auto& e : many) big.addEntity(e);
    ASSERT_TRUE(writeEntities("Many.dump", big));
    EXPECT_EQ(readEntities("Many.dump", t), static_cast<int>(big.entities().size()));  // more than one read chunk
    std::ifstream in("Many.dump.entities.gz", std::ios::binary);
    std::vector<char> gz((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half of the compressed stream still decompresses to a run of leading records before it
    // breaks off. Those are kept, which is why the count below lies strictly between zero and the
    // full number.
    gz.resize(gz.size() / 2);
    writeRaw("Many.dump.entities.gz", std::vector<uint8_t>(gz.begin(), gz.end()));
    const int prefix = readEntities("Many.dump", t);
    EXPECT_GT(prefix, 0);
    EXPECT_LT(prefix, static_cast<int>(big.entities().size()));
    // What survives the cut must be the first records, unchanged and in their order.
    for (int i = 0; i < prefix; ++i) EXPECT_TRUE(sameEntity(t.entities()[i], big.entities()[i]));

    // Either file missing: nothing happens, the list stays.
    removeFile("Many.dump.edescr");
    // The return value 0 is the same as for a damaged file, but the list tells them apart: a
    // missing file leaves it as it was, a damaged one empties it.
    EXPECT_EQ(readEntities("Many.dump", t), 0);
    EXPECT_EQ(t.entities().size(), static_cast<size_t>(prefix));
}

// The reader both pairs share: it reports what it found and leaves the rules to its callers.
// Records of 8 bytes, bound 4; the records file holds five and a piece.
TEST(WorldFiles, CountedRecordsReportWhatThePairHolds) {
    // Eleven integers make 44 bytes: five records of 8 bytes and 4 bytes left over.
    const std::vector<uint8_t> five = le({1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6});
    using Status = CountedRecords::Status;
    struct Case {
        const char* what;
        bool countFile, recordFile;
        std::vector<uint8_t> count;
        Status status;
        int32_t storedCount;
        size_t records;  // whole records returned
        bool more;
    };
    // "More" means that another whole record follows those the count or the bound let through. A
    // count of 2 leaves three unread and sets it, while a count of zero returns at once with it
    // clear. A negative count is passed on as stored together with up to four records, although
    // readEntities loads none for one.
    const Case cases[] = {
        {"no count file", false, true, le({2}), Status::Missing, 0, 0, false},
        {"no records file", true, false, le({2}), Status::Missing, 0, 0, false},
        {"short count file", true, true, {2, 0, 0}, Status::ShortCount, 0, 0, false},
        {"count within the file", true, true, le({2}), Status::Counted, 2, 2, true},
        {"zero count", true, true, le({0}), Status::Counted, 0, 0, false},
        {"negative count reads up to the bound", true, true, le({-7}), Status::Counted, -7, 4, true},
        {"count past the bound", true, true, le({100}), Status::Counted, 100, 4, true},
        {"count past the records", true, true, le({3}), Status::Counted, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files of the previous case have to go first, or the two cases with a missing file
        // would find old ones.
        removeFile("Pair.count");
        removeFile("Pair.records");
        if (c.countFile) store("Pair.count", c.count);
        if (c.recordFile) store("Pair.records", five);
        const CountedRecords found = readCountedRecords("Pair.count", "Pair.records", 8, 4);
        EXPECT_EQ(found.status, c.status);
        EXPECT_EQ(found.count, c.storedCount);
        ASSERT_EQ(found.records.size(), c.records * 8);
        EXPECT_EQ(found.more, c.more);
        // Whatever the count claims, the returned bytes must be the start of the file.
        EXPECT_EQ(std::vector<uint8_t>(five.begin(), five.begin() + found.records.size()), found.records);
    }
    // Fewer records than asked for, and a piece after them: whole records only, and no cut.
    store("Pair.count", le({-1}));
    // 29 bytes hold three records and a rest of 5. The bound of four is not reached, and the rest
    // is no whole record, so nothing counts as cut off.
    store("Pair.records", std::vector<uint8_t>(five.begin(), five.begin() + 8 * 3 + 5));
    const CountedRecords found = readCountedRecords("Pair.count", "Pair.records", 8, 4);
    EXPECT_EQ(found.records.size(), 3u * 8);
    EXPECT_FALSE(found.more);
}

TEST(WorldFiles, ShortDamagedOrMissingImageLeavesTheRestEmpty) {
    Terrain source(kSourceSphere, 0);
    // 100000 bytes reach into the slice at x = 6 (6 * 16384 = 98304), so the file ends in the
    // middle of a slice and not at a tidy border.
    std::vector<uint8_t> head(source.cells().begin(), source.cells().begin() + 100000);
    store("Short.dump", head);
    // The flat source gives the terrain cells of its own, so leftovers from before the load would
    // be noticed.
    Terrain t(kSourceFlat, 0);  // cells the file does not hold end up 0 even here
    EXPECT_EQ(readWorldImage("Short.dump", t), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), t.cells().begin()));
    EXPECT_TRUE(std::all_of(t.cells().begin() + 100000, t.cells().end(), [](uint8_t b) { return b == 0; }));
    // Column x = 200 lies far past the part that was read, so its cells are 0 and nothing may
    // shade it any longer.
    EXPECT_FALSE(t.isShaded(200, 0, 200));  // the index follows the loaded cells

    // An image that is not gzip yields no bytes, yet the old cells are still cleared. A caller has
    // to look at the returned size to tell this from a world that is really empty.
    writeRaw("Plain.dump.gz", std::vector<uint8_t>(5000, 1));
    EXPECT_EQ(readWorldImage("Plain.dump", t), 0u);
    EXPECT_TRUE(std::all_of(t.cells().begin(), t.cells().end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(readWorldImage("Nowhere.dump", t), 0u);
}

TEST(WorldFiles, SpawnNeedsAWholeRecord) {
    int32_t x = 0, y = 0, z = 0;
    ASSERT_TRUE(writeSpawn("Sp.dump", 12, 40, -1));
    // A stored -1 is a successful read. The reader does not judge the values, so callers must test
    // for -1 themselves.
    EXPECT_TRUE(readSpawn("Sp.dump", x, y, z));  // -1 is the caller's "no spawn"
    EXPECT_EQ(z, -1);
    EXPECT_EQ(y, 40);
    store("Sp.dump.spawnpos", le({12, 40}));
    EXPECT_FALSE(readSpawn("Sp.dump", x, y, z));
    // A failed read does not leave the earlier 12 in place but sets the output to -1, so a caller
    // that ignores the result sees "no spawn" and not a stale position.
    EXPECT_EQ(x, -1);
    writeRaw("Sp.dump.spawnpos.gz", le({1, 2, 3}));
    EXPECT_FALSE(readSpawn("Sp.dump", x, y, z));
    EXPECT_FALSE(readSpawn("NoSuch.dump", x, y, z));
}

TEST(WorldFiles, DeleteRemovesTheWholeSetAndNothingElse) {
    Terrain t(kSourceEmpty, 0);
    ASSERT_TRUE(saveWorldFiles("World7.dump", t, 1, 2, 3));
    // The second world is the control: deletion has to match the whole name, not just the common
    // beginning.
    ASSERT_TRUE(saveWorldFiles("World8.dump", t, 1, 2, 3));
    // saveWorldFiles receives no animals, so their two files are put there by hand to check that
    // deletion covers them as well.
    store("World7.dump.animals", le({1}));
    store("World7.dump.adescr", le({1}));
    deleteWorldFiles("World7.dump");
    // The names go in without .gz. The second loop, which must find its files by the same kind of
    // name, shows that these checks look for the stored files.
    for (const char* s : {"", ".edescr", ".entities", ".spawnpos", ".animals", ".adescr"})
        EXPECT_FALSE(fileExists((std::string("World7.dump") + s).c_str())) << s;
    for (const char* s : {"", ".edescr", ".entities", ".spawnpos"})
        EXPECT_TRUE(fileExists((std::string("World8.dump") + s).c_str())) << s;
    deleteWorldFiles("World7.dump");  // again: nothing there, nothing happens
}

// A world holds at most kMaxEntities records: a file with more (and a count that claims even
// more) loads the first of them, in one pass, and says so.
TEST(WorldFiles, EntityFilesAreCutAtTheBound) {
    std::vector<uint8_t> records;
    const int total = kMaxEntities + 500;
    for (int i = 0; i < total; ++i) {
        // Each i gets its own position, since x, y and z are the digits of i in steps of 256 and
        // 64: 65535 becomes {255, 63, 3}. A repeated position would be dropped as a duplicate and
        // the loaded number would fall short of the bound.
        const std::vector<uint8_t> r = le({i % 256, (i / 256) % 64, (i / (256 * 64)) % 256, i % 10, 0});
        records.insert(records.end(), r.begin(), r.end());
    }
    // The first claim is true and the second is a lie; the bound has to cut both in the same way.
    for (int32_t claimed : {total, 0x7FFFFFFF}) {
        SCOPED_TRACE(claimed);
        store("Huge.dump.edescr", le({claimed}));
        store("Huge.dump.entities", records);
        Terrain t(kSourceEmpty, 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(readEntities("Huge.dump", t), kMaxEntities);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find("Huge.dump.entities.gz holds more than 65536 entities"), std::string::npos) << said;
        // The last entity loaded is record kMaxEntities - 1, so the cut drops the end of the file
        // and keeps its beginning.
        EXPECT_TRUE(sameEntity(t.entities().back(), getEntityAt(records, kMaxEntities - 1)));
    }
    // Exactly the bound is no cut and no message.
    records.resize(static_cast<size_t>(kMaxEntities) * 20);
    store("Huge.dump.edescr", le({kMaxEntities}));
    store("Huge.dump.entities", records);
    Terrain t(kSourceEmpty, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(readEntities("Huge.dump", t), kMaxEntities);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(WorldFiles, SpawnIsClampedIntoTheWorld) {
    struct Case {
        int32_t in[3];
        int32_t out[3];
    };
    // The height limit lies well above the 64 layers of cells, as 500 passes unchanged. Each axis
    // is clamped on its own, so {300, 500, -2} becomes {255, 500, 0}. The smallest integer is
    // written as a subtraction because 2147483648 does not fit an int before the minus sign is
    // applied.
    const Case cases[] = {
        {{12, 40, 200}, {12, 40, 200}},
        {{0, 0, 255}, {0, 0, 255}},
        {{255, kMaxSpawnHeight, 0}, {255, kMaxSpawnHeight, 0}},  // the edges are inside
        {{256, kMaxSpawnHeight + 1, 256}, {255, kMaxSpawnHeight, 255}},  // one past them is not
        {{-1, -1, -1}, {0, 0, 0}},
        {{2147483647, 2147483647, 2147483647}, {255, kMaxSpawnHeight, 255}},
        {{-2147483647 - 1, -5, 256}, {0, 0, 255}},
        {{300, 500, -2}, {255, 500, 0}},
    };
    for (const Case& c : cases) {
        int32_t x = c.in[0], y = c.in[1], z = c.in[2];
        clampSpawn(x, y, z);
        EXPECT_EQ(x, c.out[0]) << c.in[0];
        EXPECT_EQ(y, c.out[1]) << c.in[1];
        EXPECT_EQ(z, c.out[2]) << c.in[2];
    }
}

// A save that cannot write one file of the set writes none, and says which and why.
TEST(WorldFiles, AFailedSaveKeepsTheWholeOldSetAndSaysWhy) {
    Terrain before(kSourceFlat, 0);
    before.addEntity(entity(1, 2, 3, kKindCube, 0));
    WorldSnapshot old = takeWorldSnapshot("World9.dump", before, 10, 20, 30);
    // Without this flag the animal files would not belong to the set, and the test needs all six
    // on disk before the failing save.
    old.withAnimals = true;
    old.animalCount = 0;
    ASSERT_TRUE(saveWorldSnapshot(old).ok);
    const char* files[] = {"World9.dump.gz", "World9.dump.edescr.gz", "World9.dump.entities.gz",
                           "World9.dump.spawnpos.gz", "World9.dump.adescr.gz", "World9.dump.animals.gz"};
    std::vector<std::vector<uint8_t>> bytes;
    // The decompressed content is compared later, so the check does not depend on how the bytes
    // were packed.
    for (const char* f : files) bytes.push_back(gunzip(f));

    Terrain after(kSourcePyramid, 0);
    after.addEntity(entity(4, 5, 6, kKindLight, 5));
    after.addEntity(entity(4, 5, 7, kKindLight, 5));
    WorldSnapshot fresh = takeWorldSnapshot("World9.dump", after, 1, 2, 3);
    fresh.withAnimals = true;
    fresh.animalCount = 1;
    // One animal record takes 76 bytes, and the buffer has to match animalCount.
    fresh.animalRecords.assign(76, 0);
    const std::string blocked = temporaryFileName("World9.dump.adescr");  // the fifth of six
    // A directory under the temporary name makes it impossible to open that file for writing. As
    // it is the fifth, four files have been prepared by then, and none of them may have replaced
    // its old version. The call itself fails if a directory is left from an earlier run.
    ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    const SaveResult result = saveWorldSnapshot(fresh);
    const std::string said = testing::internal::GetCapturedStderr();
    ::rmdir(blocked.c_str());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.file, "World9.dump.adescr.gz");
    // The whole text is compared, so the failure must be reported once and with nothing else on
    // stderr.
    EXPECT_EQ(said, "Error: Saving World9.dump.adescr.gz failed: " + result.reason + "\n");
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(gunzip(files[i]), bytes[i]) << files[i];

    // With the obstacle gone the same snapshot saves, so a failed attempt neither uses it up nor
    // leaves something that blocks the next one.
    ASSERT_TRUE(saveWorldSnapshot(fresh).ok);
    Terrain loaded(kSourceEmpty, 0);
    readWorldImage("World9.dump", loaded);
    EXPECT_EQ(readEntities("World9.dump", loaded), 2);
    EXPECT_EQ(loaded.cells(), after.cells());
}

// The load gives back what the save wrote, file for file of the table, and the table is the
// set a save writes: nothing more, nothing less.
TEST(WorldFiles, TheLoadMirrorsTheSaveOverTheWholeTable) {
    ::system("rm -rf mirror && mkdir mirror");
    Terrain original(kSourceSphere, 0);
    original.setBlock({10, 20, 30}, 47);
    for (int i = 0; i < 20; ++i) original.addEntity(entity(i, 1 + i % 5, 200 - i, i % 10, i % 6));
    WorldSnapshot saved = takeWorldSnapshot("mirror/World3.dump", original, 100, 33, 101);
    saved.withAnimals = true;
    saved.animalCount = 2;
    saved.animalRecords.assign(2 * 76, 0);
    // A pattern that changes from byte to byte reveals shifted or swapped records, which a block
    // of zeros would not.
    for (size_t i = 0; i < saved.animalRecords.size(); ++i) saved.animalRecords[i] = static_cast<uint8_t>(i * 7);
    saved.animalRecords[32] = saved.animalRecords[76 + 32] = 1;  // kind 1, as a record must be
    saved.withHotbar = true;
    saved.hotbar.current = 4;
    saved.hotbar.items = {70, 1, 2, 200, 201, 5, 63, 64, 0};
    saved.withCart = true;
    // The last field is the axis; 1 is usable, while the 2 tried further down is refused.
    saved.cart = CartRecord{true, 12.0f, 3.2f, 40.0f, 90.0f, -1.0f, 1.0f, 1};
    ASSERT_TRUE(saveWorldSnapshot(saved).ok);

    std::vector<std::string> onDisk, named;
    if (DIR* dir = ::opendir("mirror")) {
        while (const dirent* d = ::readdir(dir))
            if (d->d_name[0] != '.') onDisk.push_back(d->d_name);
        ::closedir(dir);
    }
    // The directory listing yields bare names, so the expected ones are built without the
    // "mirror/" part. Both lists are sorted because readdir promises no order.
    for (const WorldFileEntry& e : kWorldFiles) named.push_back(storedFileName(worldFileName("World3.dump", e.file).c_str()));
    std::sort(onDisk.begin(), onDisk.end());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(onDisk, named);

    // Loading produces a snapshot without touching a terrain; placeWorldSnapshot does that in a
    // second step and returns the number of entities placed.
    const WorldSnapshot loaded = loadWorldSnapshot("mirror/World3.dump");
    EXPECT_EQ(loaded.name, saved.name);
    EXPECT_EQ(loaded.blocks, saved.blocks);
    ASSERT_EQ(loaded.entities.size(), saved.entities.size());
    for (size_t i = 0; i < saved.entities.size(); ++i) EXPECT_TRUE(sameEntity(loaded.entities[i], saved.entities[i])) << i;
    EXPECT_EQ(std::vector<int32_t>(loaded.spawn, loaded.spawn + 3), std::vector<int32_t>({100, 33, 101}));
    EXPECT_TRUE(loaded.withAnimals);
    EXPECT_EQ(loaded.animalCount, 2);
    EXPECT_EQ(loaded.animalRecords, saved.animalRecords);
    ASSERT_TRUE(loaded.withHotbar);
    EXPECT_EQ(loaded.hotbar.current, 4);
    EXPECT_EQ(loaded.hotbar.items, saved.hotbar.items);
    ASSERT_TRUE(loaded.withCart);
    EXPECT_TRUE(loaded.cart == saved.cart);

    // Placed into a terrain, it is the world that was saved.
    Terrain placed(kSourceEmpty, 0);
    placed.addEntity(entity(9, 9, 9, kKindCube, 0));  // replaced
    EXPECT_EQ(placeWorldSnapshot(loaded, placed), 20);
    EXPECT_EQ(placed.cells(), original.cells());
    ASSERT_EQ(placed.entities().size(), original.entities().size());
    for (size_t i = 0; i < original.entities().size(); ++i)
        EXPECT_TRUE(sameEntity(placed.entities()[i], original.entities()[i])) << i;

    // Without the animal files and the spawn the load says so, the rest unchanged.
    deleteWorldFiles("mirror/World4.dump");
    saved.name = "mirror/World4.dump";
    // The animal records stay in the snapshot; the flag alone keeps them from being written, as
    // the empty records after the load confirm.
    saved.withAnimals = false;
    ASSERT_TRUE(saveWorldSnapshot(saved).ok);
    removeFile(worldFileName("mirror/World4.dump", WorldFile::Spawn).c_str());
    removeFile(worldFileName("mirror/World4.dump", WorldFile::Hotbar).c_str());
    // A cart record the game cannot use (axis 2) loads as no cart, and the check names it.
    uint8_t cart[kCartRecordSize];
    packCart(CartRecord{true, 12.0f, 3.2f, 40.0f, 0.0f, 1.0f, 1.0f, 2}, cart);
    // This overwrites the valid cart file that the save has just written, so the file is sound
    // gzip of the right size and its content is the one thing wrong with it.
    ASSERT_TRUE(writeCompressed(worldFileName("mirror/World4.dump", WorldFile::Cart).c_str(), cart, sizeof cart));
    const std::vector<Problem> problems = checkWorldFiles("mirror/World4.dump");
    // Exactly one problem is expected, so the absent spawn, hotbar and animal files do not count
    // as damage. The reported name comes without its directory.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, "World4.dump.cart.gz");
    EXPECT_NE(problems[0].message.find("axis 2"), std::string::npos) << problems[0].message;
    const WorldSnapshot bare = loadWorldSnapshot("mirror/World4.dump");
    EXPECT_FALSE(bare.withHotbar);
    EXPECT_FALSE(bare.withCart);
    EXPECT_FALSE(bare.withAnimals);
    EXPECT_TRUE(bare.animalRecords.empty());
    // A missing spawn file loads as three times -1, the same "no spawn" mark that readSpawn leaves
    // after a failure.
    EXPECT_EQ(std::vector<int32_t>(bare.spawn, bare.spawn + 3), std::vector<int32_t>({-1, -1, -1}));
    EXPECT_EQ(bare.blocks, saved.blocks);
    EXPECT_EQ(bare.entities.size(), 20u);
}

}  // namespace
}  // namespace tov
