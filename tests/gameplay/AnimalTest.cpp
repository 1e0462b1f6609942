// The animal files: the 76-byte record layout, the save/load round trip and files whose
// contents cannot be trusted (counts, names, kinds).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/FileHelpers.h"
#include "world/AnimalRecord.h"
#include "gameplay/AnimalManager.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"
#include "world/WorldFiles.h"

namespace tov {
namespace {

// Builds the value byte by byte, so the result doesn't depend on the host's byte order. The top
// byte is widened to unsigned before the shift, because a byte of 128 or more shifted by 24 would
// not fit a signed int.
uint32_t u32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
// Reuses u32At for the byte order, then copies the bits with memcpy, which avoids both alignment
// and aliasing trouble when reading a float out of a byte buffer.
float f32At(const uint8_t* p) {
    const uint32_t v = u32At(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

Animal animal(int kind, const char* name, float x, float heading) {
    Animal a;
    a.x = x;
    a.y = 7.5f;
    a.z = 3.25f;
    a.heading = heading;
    // Kept 40 away from the heading so that a test can tell which of the two fields ended up in a
    // record: 270 gives 310, and 30 gives 70.
    a.targetHeading = heading + 40;
    a.fallSpeed = -0.125f;
    a.lastTurnTime = 123456;
    a.kind = kind;
    std::strcpy(a.name, name);
    return a;
}

// Record i starts at byte i * kAnimalRecordSize with no header or gaps, and an empty list gives an
// empty buffer.
std::vector<uint8_t> records(const std::vector<Animal>& list) {
    std::vector<uint8_t> out(list.size() * kAnimalRecordSize);
    for (size_t i = 0; i < list.size(); ++i) packAnimal(list[i], out.data() + i * kAnimalRecordSize);
    return out;
}

// Writes the descriptor alone, so a test can state a count that disagrees with the records. A
// negative count goes out as two's complement: -3 becomes FD FF FF FF.
void writeCount(const char* world, int32_t n) {
    const uint32_t u = static_cast<uint32_t>(n);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    writeCompressed((std::string(world) + ".adescr").c_str(), b, 4);
}

// The bytes go out as given, with no check that they form whole records, which lets a test store a
// cut-off tail.
void writeRecords(const char* world, const std::vector<uint8_t>& bytes) {
    writeCompressed((std::string(world) + ".animals").c_str(), bytes.data(), bytes.size());
}

// The animal files as a world's save writes them (the rest of the set is written empty).
void saveAnimals(const AnimalManager& animals, const char* world) {
    WorldSnapshot s;
    s.name = world;
    animals.addToSnapshot(s);
    // A failed ASSERT returns from this helper only, and the calling test carries on.
    ASSERT_TRUE(saveWorldSnapshot(s).ok);
}

// The manager is given pointers to the terrain and the camera, so both are declared before it:
// members are built in this order and destroyed in reverse.
class AnimalFileTest : public ::testing::Test {
protected:
    Terrain terrain{0, 0};
    Camera camera{40.0f, Vec3(10, 10, 10), Vec3(0, 0, 1), Vec3(0, 1, 0)};
    AnimalManager animals{&camera, &terrain, false};
};

TEST(AnimalRecordTest, PacksLittleEndianAtFixedOffsets) {
    Animal a = animal(1, "Kentucky", 1.5f, 270.0f);
    a.animalFalling = 1;
    a.health = -25;
    a.labelVisible = 1;
    a.dying = 1;
    a.fallOverAngle = 45.0f;
    uint8_t r[kAnimalRecordSize];
    packAnimal(a, r);
    EXPECT_EQ(f32At(r + 0), 1.5f);
    EXPECT_EQ(f32At(r + 4), 7.5f);
    EXPECT_EQ(f32At(r + 8), 3.25f);
    EXPECT_EQ(f32At(r + 12), 270.0f);
    EXPECT_EQ(f32At(r + 16), 310.0f);
    EXPECT_EQ(f32At(r + 20), -0.125f);
    EXPECT_EQ(u32At(r + 24), 123456u);
    EXPECT_EQ(r[28], 1);
    EXPECT_EQ(u32At(r + 32), 1u);
    // -25 is 0xFFE7 in 16 bits, and the low byte comes first.
    EXPECT_EQ(r[36], 0xE7);  // -25 as int16
    EXPECT_EQ(r[37], 0xFF);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 38), "Kentucky");
    EXPECT_EQ(r[70], 1);
    EXPECT_EQ(r[71], 1);
    // The last field: 72 plus 4 bytes makes the full 76.
    EXPECT_EQ(f32At(r + 72), 45.0f);

    Animal back;
    ASSERT_TRUE(unpackAnimal(r, back));
    EXPECT_EQ(back.health, -25);
    EXPECT_STREQ(back.name, "Kentucky");
    EXPECT_EQ(back.fallOverAngle, 45.0f);
}

TEST_F(AnimalFileTest, SaveAndLoadKeepNamesKindsPositionsHeadingsAndRestoreHealth) {
    animals.animals.push_back(animal(0, "Hamlet", 1.5f, 30.0f));
    // A heading outside 0 to 360 has to come back unchanged, not wrapped.
    animals.animals.push_back(animal(1, "Laika", 2.5f, -400.0f));
    animals.animals[0].health = 50;
    animals.animals[0].dying = 1;
    animals.animals[0].fallOverAngle = 30.0f;
    animals.animals[1].animalFalling = 1;
    saveAnimals(animals, "World3.dump");

    uint8_t n[4];
    ASSERT_EQ(readCompressed("World3.dump.adescr", n, 4), 4u);
    EXPECT_EQ(u32At(n), 2u);
    // Larger than the two records need, so the returned length of 152 (2 * 76) shows the file's
    // real size and not the buffer's.
    std::vector<uint8_t> raw(200);
    ASSERT_EQ(readCompressed("World3.dump.animals", raw.data(), raw.size()), 152u);
    EXPECT_EQ(f32At(raw.data() + 16), 30.0f) << "targetHeading is stored as the heading";
    EXPECT_EQ(raw[36], 100);  // full health on disk
    EXPECT_EQ(raw[71], 0);

    Terrain t(0, 0);
    AnimalManager loaded(&camera, &t, false);
    loaded.spawnAt(50, 50, 50);  // replaced by the file's animals
    loaded.load(loadWorldSnapshot("World3.dump"));
    ASSERT_EQ(loaded.animals.size(), 2u);
    const char* names[] = {"Hamlet", "Laika"};
    for (size_t i = 0; i < 2; ++i) {
        const Animal& a = loaded.animals[i];
        const Animal& o = animals.animals[i];
        EXPECT_STREQ(a.name, names[i]);
        EXPECT_EQ(a.kind, o.kind);
        EXPECT_EQ(a.x, o.x);
        EXPECT_EQ(a.y, o.y);
        EXPECT_EQ(a.z, o.z);
        EXPECT_EQ(a.heading, o.heading);
        // Compared with the saved heading on purpose: the first animal's target was 70 in memory,
        // but 30 is what the file holds.
        EXPECT_EQ(a.targetHeading, o.heading);
        EXPECT_EQ(a.fallSpeed, o.fallSpeed);
        EXPECT_EQ(a.lastTurnTime, o.lastTurnTime);
        EXPECT_EQ(a.health, 100);
        EXPECT_EQ(a.dying, 0);
        EXPECT_EQ(a.animalFalling, 0);
        EXPECT_EQ(a.fallOverAngle, 0.0f);
    }
}

TEST_F(AnimalFileTest, NoAnimalsWritesAnEmptyRecordFile) {
    saveAnimals(animals, "World4.dump");
    // Filled with nines so that a zero count can only have come from the file.
    uint8_t n[4] = {9, 9, 9, 9};
    ASSERT_EQ(readCompressed("World4.dump.adescr", n, 4), 4u);
    EXPECT_EQ(u32At(n), 0u);
    ASSERT_TRUE(fileExists("World4.dump.animals"));
    uint8_t b[8];
    EXPECT_EQ(readCompressed("World4.dump.animals", b, sizeof b), 0u);
}

TEST_F(AnimalFileTest, AnimalsOffNeitherSavesNorLoads) {
    animals.animals.push_back(animal(0, "Piggy", 1, 0));
    saveAnimals(animals, "World5.dump");
    AnimalManager off(&camera, &terrain, true);
    off.animals.push_back(animal(0, "Piggy", 1, 0));
    saveAnimals(off, "World6.dump");
    EXPECT_FALSE(fileExists("World6.dump.adescr"));
    EXPECT_FALSE(fileExists("World6.dump.animals"));
    // Drops the animal added above, so an empty list after the load proves that nothing was read
    // from World5.
    off.clear();
    off.load(loadWorldSnapshot("World5.dump"));
    EXPECT_TRUE(off.animals.empty());
}

TEST_F(AnimalFileTest, UntrustedFilesLoadOnlyWholeValidRecords) {
    const std::vector<Animal> two = {animal(0, "Porky", 1, 10), animal(1, "Brian", 2, 20)};
    std::vector<uint8_t> withTail = records(two);
    // 152 + 30 = 182 bytes, which is two whole records and a remainder that must be ignored.
    withTail.resize(withTail.size() + 30, 0xAB);  // a partial third record
    std::vector<uint8_t> badKind = records({animal(0, "Porky", 1, 10), animal(7, "Odd", 2, 20),
                                            animal(-1, "Odd", 3, 30), animal(1, "Brian", 4, 40)});
    std::vector<uint8_t> longName = records({animal(1, "Leon", 1, 10)});
    // Covers bytes 38 to 69 and stops short of the flag at 70. The loader has to end the name
    // itself, which leaves 31 letters.
    std::memset(longName.data() + 38, 'A', 32);  // no terminator within the 32 bytes

    // The stated count is only an upper limit: 1 of 2 stored records loads one, while 5 or
    // 0x7fffffff stops at the whole records present. A negative count takes what the file holds.
    // Records with kinds 7 and -1 are skipped without ending the load, so Brian after them still
    // arrives.
    struct Case {
        const char* what;
        int32_t count;
        std::vector<uint8_t> bytes;
        std::vector<std::string> names;
    } cases[] = {
        {"count as stated", 2, records(two), {"Porky", "Brian"}},
        {"fewer than stored", 1, records(two), {"Porky"}},
        {"more than stored, partial tail", 5, withTail, {"Porky", "Brian"}},
        {"negative count", -3, records(two), {"Porky", "Brian"}},
        {"huge count", 0x7fffffff, records(two), {"Porky", "Brian"}},
        {"unknown kinds dropped", 4, badKind, {"Porky", "Brian"}},
        {"name without terminator", 1, longName, {std::string(31, 'A')}},
        {"empty record file", 3, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeCount("World9.dump", c.count);
        writeRecords("World9.dump", c.bytes);
        animals.clear();
        // Gives each load something to replace. In the empty record file case the list must end up
        // empty, so a readable count clears the old animals even when no record follows.
        animals.spawnAt(1, 1, 1);
        animals.load(loadWorldSnapshot("World9.dump"));
        std::vector<std::string> got;
        for (const Animal& a : animals.animals) got.push_back(a.name);
        EXPECT_EQ(got, c.names);
    }
}

TEST_F(AnimalFileTest, AFileWithFarMoreAnimalsThanTheGameMakesLoadsTheFirstThousand) {
    std::vector<Animal> many;
    // The x value marks the record's place in the file, repeating every 200 records.
    for (int i = 0; i < 3000; ++i) many.push_back(animal(i % 2, "Laika", static_cast<float>(i % 200), 0));
    // Both a truthful count and a negative one meet the same limit of 1024. The list isn't cleared
    // between the rounds, so the second load must replace the first and not add to it.
    for (int32_t count : {3000, -1}) {
        writeCount("World11.dump", count);
        writeRecords("World11.dump", records(many));
        animals.load(loadWorldSnapshot("World11.dump"));
        ASSERT_EQ(animals.animals.size(), 1024u) << count;
        // The last animal kept is record 1023, whose x is 1023 % 200 = 23.
        EXPECT_EQ(animals.animals.back().x, static_cast<float>(1023 % 200));
    }
}

TEST_F(AnimalFileTest, MissingOrBrokenDescriptorLeavesTheAnimalsAlone) {
    animals.spawnAt(1, 1, 1);
    writeRecords("World10.dump", records({animal(0, "Porky", 1, 10)}));
    animals.load(loadWorldSnapshot("World10.dump"));  // no descriptor
    ASSERT_EQ(animals.animals.size(), 1u);
    EXPECT_EQ(animals.animals[0].x, 1.0f);

    // The length is passed explicitly because the data contains a zero byte. Two bytes can't fill
    // the four-byte count, so the load must leave the list as it was, just as with no descriptor.
    writeCompressed("World10.dump.adescr", "\x01\x00", 2);  // too short for a count
    animals.load(loadWorldSnapshot("World10.dump"));
    ASSERT_EQ(animals.animals.size(), 1u);
    EXPECT_EQ(animals.animals[0].x, 1.0f);
}

}  // namespace
}  // namespace tov
