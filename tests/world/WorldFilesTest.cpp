// The world files: their exact bytes, save and load, and loading damaged or lying files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FileHelpers.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/WorldFiles.h"
#include "world/WorldTestSupport.h"

namespace tov {
namespace {

using test::entity;
using test::sameEntity;

std::vector<uint8_t> gunzip(const std::string& stored) {
    const std::string plain = stored + ".plain";
    EXPECT_EQ(std::system(("gzip -dc '" + stored + "' > '" + plain + "'").c_str()), 0) << stored;
    std::ifstream in(plain, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> le(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return out;
}

void store(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(writeCompressed(name.c_str(), bytes.data(), bytes.size()));
}

void writeRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(WorldFiles, SavedBytesDecompressToTheDocumentedLayout) {
    Terrain t(kSourceFlat, 0);
    t.setBlock(0, 0, 0, 5);
    t.setBlock(0, 1, 0, 6);
    t.setBlock(1, 0, 0, 7);
    t.setBlock(255, 63, 255, 200);
    t.addEntity(entity(3, 4, 5, kKindLight, 5));
    t.addEntity(entity(-1, 70000, 255, kKindDoorOpenB, 2));
    const std::string name = worldBaseName(1);
    EXPECT_EQ(name, "World1.dump");
    EXPECT_EQ(worldBaseName(64), "World64.dump");
    ASSERT_TRUE(saveWorldFiles(name.c_str(), t, 12, 40, -7));

    const std::vector<uint8_t> image = gunzip("World1.dump.gz");
    ASSERT_EQ(image.size(), 4194304u);
    EXPECT_EQ(image, t.blocks);
    EXPECT_EQ(image[0], 5);
    EXPECT_EQ(image[256], 6);
    EXPECT_EQ(image[16384], 7);
    EXPECT_EQ(image[4194303], 200);

    EXPECT_EQ(gunzip("World1.dump.edescr.gz"), le({2}));
    std::vector<uint8_t> records = le({3, 4, 5, 1, 5});
    const std::vector<uint8_t> second = le({-1, 70000, 255, 9, 2});
    records.insert(records.end(), second.begin(), second.end());
    EXPECT_EQ(gunzip("World1.dump.entities.gz"), records);
    EXPECT_EQ(gunzip("World1.dump.spawnpos.gz"), le({12, 40, -7}));
}

TEST(WorldFiles, SaveThenLoadGivesTheSameWorld) {
    Terrain original(kSourceSphere, 0);
    original.setBlock(10, 20, 30, 47);
    for (int i = 0; i < 50; ++i) original.addEntity(entity(i, 1 + i % 5, 200 - i, i % 10, i % 6));
    ASSERT_TRUE(saveWorldFiles("World2.dump", original, 100, 33, 101));

    Terrain loaded(kSourceEmpty, 0);
    loaded.addEntity(entity(9, 9, 9, kKindCube, 0));  // emptied by the load
    std::vector<test::Heard> log;
    test::RecordingObserver o(loaded, log);
    loaded.attach(&o);
    EXPECT_EQ(readWorldImage("World2.dump", loaded), 4194304u);
    EXPECT_TRUE(log.empty());  // the image is written directly
    EXPECT_EQ(readEntities("World2.dump", loaded), 50);
    int32_t x, y, z;
    ASSERT_TRUE(readSpawn("World2.dump", x, y, z));

    EXPECT_EQ(loaded.blocks, original.blocks);
    ASSERT_EQ(loaded.entities.size(), original.entities.size());
    for (size_t i = 0; i < original.entities.size(); ++i)
        EXPECT_TRUE(sameEntity(loaded.entities[i], original.entities[i])) << i;
    EXPECT_EQ(log.size(), 50u + 5u);  // entities are added through addEntity: lights twice
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 33);
    EXPECT_EQ(z, 101);
    // The queries see the loaded cells.
    for (int yy = 0; yy < 64; yy += 3) EXPECT_EQ(loaded.isShaded(128, yy, 97), loaded.isShadedByScan(128, yy, 97));
    EXPECT_TRUE(loaded.isShaded(128, 0, 128));
}

TEST(WorldFiles, EmptyEntityListAndDuplicates) {
    Terrain t(kSourceEmpty, 0);
    ASSERT_TRUE(writeEntities("World3.dump", t));
    EXPECT_EQ(gunzip("World3.dump.edescr.gz"), le({0}));
    EXPECT_TRUE(gunzip("World3.dump.entities.gz").empty());
    EXPECT_EQ(readEntities("World3.dump", t), 0);
    EXPECT_TRUE(t.entities.empty());

    // Same position and face twice: loads once (the kind of the first wins).
    std::vector<uint8_t> recs = le({1, 2, 3, 0, 2, 1, 2, 3, 4, 2, 1, 2, 3, 0, 3});
    store("World4.dump.entities", recs);
    store("World4.dump.edescr", le({3}));
    EXPECT_EQ(readEntities("World4.dump", t), 2);
    ASSERT_EQ(t.entities.size(), 2u);
    EXPECT_TRUE(sameEntity(t.entities[0], entity(1, 2, 3, 0, 2)));
    EXPECT_TRUE(sameEntity(t.entities[1], entity(1, 2, 3, 0, 3)));
}

// Damaged or lying entity files: what loads from a count file and a record file.
TEST(WorldFiles, EntityFilesLoadOnlyWhatTheyReallyHold) {
    const std::vector<uint8_t> three = le({1, 1, 1, 0, 0, 2, 2, 2, 2, 5, 3, 3, 3, 5, 5});
    std::vector<uint8_t> cut = three;
    cut.resize(2 * 20 + 7);  // two whole records and a piece
    std::vector<uint8_t> bad = le({-1, 5, 5, 0, 0,    // outside the world
                                   5, 64, 5, 0, 0,    // above the top
                                   5, 5, 256, 0, 0,   // past the far edge
                                   5, 5, 5, 10, 0,    // unknown kind
                                   5, 5, 5, -1, 0,    // negative kind
                                   5, 5, 5, 1, 6,     // no such face
                                   5, 5, 5, 1, -1,
                                   255, 63, 255, 9, 5});  // the only good one
    struct Case {
        const char* what;
        std::vector<uint8_t> count;  // bytes of the count file (stored)
        std::vector<uint8_t> records;
        int added;
    };
    const Case cases[] = {
        {"exact count", le({3}), three, 3},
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
        t.addEntity(entity(50, 50, 50, kKindCube, 1));
        EXPECT_EQ(readEntities("Bad.dump", t), c.added);
        EXPECT_EQ(static_cast<int>(t.entities.size()), c.added);
        for (const TerrainEntity& e : t.entities) {
            EXPECT_TRUE(Terrain::inside(e.x, e.y, e.z));
            EXPECT_TRUE(e.kind >= 0 && e.kind <= 9 && e.face >= 0 && e.face <= 5);
        }
    }

    // Files that are not gzip, or a truncated gzip stream.
    store("Bad.dump.edescr", le({3}));
    writeRaw("Bad.dump.entities.gz", three);
    Terrain t(kSourceEmpty, 0);
    EXPECT_EQ(readEntities("Bad.dump", t), 0);
    writeRaw("Bad.dump.edescr.gz", le({3}));
    store("Bad.dump.entities", three);
    EXPECT_EQ(readEntities("Bad.dump", t), 0);

    std::vector<TerrainEntity> many;
    for (int i = 0; i < 20000; ++i) many.push_back(entity(i % 256, (i / 256) % 64, (i * 7) % 256, i % 10, i % 6));
    Terrain big(kSourceEmpty, 0);
    for (const auto& e : many) big.addEntity(e);
    ASSERT_TRUE(writeEntities("Many.dump", big));
    EXPECT_EQ(readEntities("Many.dump", t), static_cast<int>(big.entities.size()));  // more than one read chunk
    std::ifstream in("Many.dump.entities.gz", std::ios::binary);
    std::vector<char> gz((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gz.resize(gz.size() / 2);
    writeRaw("Many.dump.entities.gz", std::vector<uint8_t>(gz.begin(), gz.end()));
    const int prefix = readEntities("Many.dump", t);
    EXPECT_GT(prefix, 0);
    EXPECT_LT(prefix, static_cast<int>(big.entities.size()));
    for (int i = 0; i < prefix; ++i) EXPECT_TRUE(sameEntity(t.entities[i], big.entities[i]));

    // Either file missing: nothing happens, the list stays.
    removeFile("Many.dump.edescr");
    EXPECT_EQ(readEntities("Many.dump", t), 0);
    EXPECT_EQ(t.entities.size(), static_cast<size_t>(prefix));
}

TEST(WorldFiles, ShortDamagedOrMissingImageLeavesTheRestEmpty) {
    Terrain source(kSourceSphere, 0);
    std::vector<uint8_t> head(source.blocks.begin(), source.blocks.begin() + 100000);
    store("Short.dump", head);
    Terrain t(kSourceFlat, 0);  // cells the file does not hold end up 0 even here
    EXPECT_EQ(readWorldImage("Short.dump", t), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), t.blocks.begin()));
    EXPECT_TRUE(std::all_of(t.blocks.begin() + 100000, t.blocks.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(t.isShaded(200, 0, 200));  // the index follows the loaded cells

    writeRaw("Plain.dump.gz", std::vector<uint8_t>(5000, 1));
    EXPECT_EQ(readWorldImage("Plain.dump", t), 0u);
    EXPECT_TRUE(std::all_of(t.blocks.begin(), t.blocks.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(readWorldImage("Nowhere.dump", t), 0u);
}

TEST(WorldFiles, SpawnNeedsAWholeRecord) {
    int32_t x = 0, y = 0, z = 0;
    ASSERT_TRUE(writeSpawn("Sp.dump", 12, 40, -1));
    EXPECT_TRUE(readSpawn("Sp.dump", x, y, z));  // -1 is the caller's "no spawn"
    EXPECT_EQ(z, -1);
    EXPECT_EQ(y, 40);
    store("Sp.dump.spawnpos", le({12, 40}));
    EXPECT_FALSE(readSpawn("Sp.dump", x, y, z));
    EXPECT_EQ(x, -1);
    writeRaw("Sp.dump.spawnpos.gz", le({1, 2, 3}));
    EXPECT_FALSE(readSpawn("Sp.dump", x, y, z));
    EXPECT_FALSE(readSpawn("NoSuch.dump", x, y, z));
}

TEST(WorldFiles, DeleteRemovesTheWholeSetAndNothingElse) {
    Terrain t(kSourceEmpty, 0);
    ASSERT_TRUE(saveWorldFiles("World7.dump", t, 1, 2, 3));
    ASSERT_TRUE(saveWorldFiles("World8.dump", t, 1, 2, 3));
    store("World7.dump.animals", le({1}));
    store("World7.dump.adescr", le({1}));
    deleteWorldFiles("World7.dump");
    for (const char* s : {"", ".edescr", ".entities", ".spawnpos", ".animals", ".adescr"})
        EXPECT_FALSE(fileExists((std::string("World7.dump") + s).c_str())) << s;
    for (const char* s : {"", ".edescr", ".entities", ".spawnpos"})
        EXPECT_TRUE(fileExists((std::string("World8.dump") + s).c_str())) << s;
    deleteWorldFiles("World7.dump");  // again: nothing there, nothing happens
}

}  // namespace
}  // namespace tov
