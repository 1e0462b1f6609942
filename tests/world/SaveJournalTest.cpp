// The all-or-nothing save when a rename fails part of the way through a set (FailingDisk.c
// makes the n-th rename fail): the set reports the failure, and the next start either completes
// it or keeps the old set, whole in both cases, also for a world saved for the first time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FileHelpers.h"
#include "world/AnimalRecord.h"
#include "world/BlockCatalogue.h"
#include "world/DamagedWorlds.h"
#include "world/FailingDisk.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/WorldFiles.h"
#include "world/WorldTestSupport.h"

namespace tov {
namespace {

namespace fs = std::filesystem;

// A fresh, empty folder that is the working folder while this lives (a start-up recovers ".").
class Scratch {
public:
    explicit Scratch(const std::string& name) : home_(fs::current_path()) {
        fs::remove_all(name);
        fs::create_directory(name);
        fs::current_path(name);
    }
    ~Scratch() {
        failRenameNumber(0);
        failSyncNumber(0);
        refuseLinks(0);
        fs::current_path(home_);
    }

private:
    fs::path home_;
};

// Files other than the stored ones: temporaries and journals a start-up should have cleared.
std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().find(".tmp") != std::string::npos ||
            e.path().filename().string().find("journal") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

// A set of `size` files; file i of generation g holds 300 bytes, each g * 16 + i.
std::vector<std::string> setNames(size_t size) {
    std::vector<std::string> names{"S.dump"};
    for (size_t i = 1; i < size; ++i) names.push_back("S.dump.part" + std::to_string(i));
    return names;
}

bool storeSet(const std::vector<std::string>& names, int generation) {
    StoredSetWriter set("S.dump");
    for (size_t i = 0; i < names.size(); ++i) {
        const std::vector<uint8_t> bytes(300, static_cast<uint8_t>(generation * 16 + static_cast<int>(i)));
        if (!set.add(names[i].c_str(), bytes.data(), bytes.size())) return false;
    }
    return set.commit();
}

// The generation file i holds: 0 when it is missing, -1 when it is of no generation at all.
int generationOf(const std::vector<std::string>& names, size_t i) {
    if (!fileExists(names[i].c_str())) return 0;
    std::vector<uint8_t> bytes(400, 0);
    if (readCompressed(names[i].c_str(), bytes.data(), bytes.size()) != 300) return -1;
    const int g = bytes[0] / 16;
    for (size_t k = 0; k < 300; ++k)
        if (bytes[k] != g * 16 + static_cast<int>(i)) return -1;
    return g;
}

// Every set size the game writes (a single file; the two animal files; a world without and
// with its animals), with and without an older set in place, the rename failing at every step
// of the commit: the commit says it failed, and after the next start the set is whole, the new
// one as soon as any of its files had replaced an old one (or stood where none was).
TEST(SaveJournal, ARenameFailingAnywhereLeavesOneWholeSetAfterTheNextStart) {
    for (size_t size : {1u, 2u, 4u, 6u}) {
        const std::vector<std::string> names = setNames(size);
        int renames = 0;
        {
            Scratch s("count");
            failRenameNumber(0);
            ASSERT_TRUE(storeSet(names, 1));
            renames = renamesSeen();
        }
        ASSERT_GE(renames, static_cast<int>(size));
        for (bool oldSet : {false, true}) {
            bool sawPartlyReplaced = false;
            for (int failing = 1; failing <= renames; ++failing) {
                SCOPED_TRACE(testing::Message() << size << " files, " << (oldSet ? "an old set" : "a new world")
                                                << ", rename " << failing << " of " << renames << " fails");
                Scratch s("case");
                if (oldSet) {
                    ASSERT_TRUE(storeSet(names, 1));
                }
                failRenameNumber(failing);
                EXPECT_FALSE(storeSet(names, 2));
                failRenameNumber(0);
                bool anyNew = false;
                for (size_t i = 0; i < size; ++i) anyNew = anyNew || generationOf(names, i) == 2;
                sawPartlyReplaced = sawPartlyReplaced || anyNew;

                recoverStoredSets();
                const int expected = anyNew ? 2 : (oldSet ? 1 : 0);
                for (size_t i = 0; i < size; ++i) EXPECT_EQ(generationOf(names, i), expected) << names[i];
                EXPECT_EQ(leftovers(), std::vector<std::string>());
            }
            if (size > 1) {
                EXPECT_TRUE(sawPartlyReplaced) << "some failing rename came after a file was replaced";
            }
        }
    }
}

// A new world's first save, with 0, 1 and many entities and its animals, failing at the last
// rename of the set: it reports the failure, and the next start loads the whole world saved.
TEST(SaveJournal, AFirstSaveCutShortLoadsWholeAfterTheNextStart) {
    for (int count : {0, 1, 3000}) {
        SCOPED_TRACE(testing::Message() << count << " entities");
        Terrain world(kSourcePyramid, 0);
        for (int i = 0; i < count; ++i)
            world.addEntity(test::entity(i % 256, 1 + (i / 256) % 60, 5 + i % 7, kKindCube, i % 6));
        ASSERT_EQ(world.entities().size(), static_cast<size_t>(count));
        WorldSnapshot snapshot = takeWorldSnapshot("World5.dump", world, 100, 33, 101);
        snapshot.withAnimals = true;
        snapshot.animalCount = 1;
        Animal a;
        a.x = 12.5f;
        std::snprintf(a.name, sizeof a.name, "Tess");
        snapshot.animalRecords.resize(kAnimalRecordSize);
        packAnimal(a, snapshot.animalRecords.data());

        int renames = 0;
        {
            Scratch s("count");
            failRenameNumber(0);
            ASSERT_TRUE(saveWorldSnapshot(snapshot).ok);
            renames = renamesSeen();
        }
        Scratch s("first");
        failRenameNumber(renames);
        testing::internal::CaptureStderr();
        const SaveResult saved = saveWorldSnapshot(snapshot);
        const std::string said = testing::internal::GetCapturedStderr();
        failRenameNumber(0);
        EXPECT_FALSE(saved.ok);
        EXPECT_NE(said.find("Error: Saving " + saved.file + " failed: "), std::string::npos) << said;

        recoverStoredSets();
        Terrain loaded(kSourceEmpty, 0);
        EXPECT_EQ(readWorldImage("World5.dump", loaded), Terrain::kCellCount);
        EXPECT_EQ(loaded.cells(), world.cells());
        EXPECT_EQ(readEntities("World5.dump", loaded), count);
        ASSERT_EQ(loaded.entities().size(), world.entities().size());
        for (size_t i = 0; i < world.entities().size(); ++i)
            EXPECT_TRUE(test::sameEntity(loaded.entities()[i], world.entities()[i])) << i;
        int32_t x = 0, y = 0, z = 0;
        EXPECT_TRUE(readSpawn("World5.dump", x, y, z));
        EXPECT_EQ(y, 33);
        std::vector<Animal> animals;
        ASSERT_TRUE(readAnimalFiles("World5.dump", animals));
        ASSERT_EQ(animals.size(), 1u);
        EXPECT_STREQ(animals[0].name, "Tess");
        EXPECT_EQ(leftovers(), std::vector<std::string>());
    }
}

std::string rawFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A stored world of six files whose image is damaged.
std::vector<std::string> saveDamagedWorld() {
    Terrain world(kSourceFlat, 0);
    world.addEntity(test::entity(1, 2, 3, kKindLight, 5));
    WorldSnapshot snapshot = takeWorldSnapshot("World2.dump", world, 10, 20, 30);
    snapshot.withAnimals = true;
    EXPECT_TRUE(saveWorldSnapshot(snapshot).ok);
    std::ofstream("World2.dump.gz", std::ios::binary | std::ios::trunc) << "not gzip";
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(".")) files.push_back(e.path().filename().string());
    EXPECT_EQ(files.size(), 6u);
    return files;
}

// On a file system without second names each original of a damaged world is copied; when the
// sync of any one copy fails, nothing is said to be kept, no folder of copies stays behind,
// the originals are as they were, and the world may not be saved over them.
TEST(SaveJournal, ADamagedWorldIsKeptWholeOrNotAtAll) {
    const std::time_t now = 1700000000;
    int syncs = 0;
    {
        Scratch s("keep-all");
        saveDamagedWorld();
        refuseLinks(1);
        failSyncNumber(0);
        const OpenedWorld opened = openStoredWorld(2, now);
        ASSERT_TRUE(opened.kept.ok) << opened.kept.reason;
        EXPECT_TRUE(opened.mayOverwrite);
        syncs = syncsSeen();
        EXPECT_EQ(rawFile(opened.kept.folder + "/World2.dump.gz"), "not gzip");
    }
    ASSERT_GE(syncs, 6) << "each of the six files is copied and synced";
    for (int failing = 1; failing <= syncs; ++failing) {
        SCOPED_TRACE(testing::Message() << "sync " << failing << " of " << syncs << " fails");
        Scratch s("keep-fails");
        const std::vector<std::string> files = saveDamagedWorld();
        std::vector<std::string> originals;
        for (const std::string& f : files) originals.push_back(rawFile(f));
        refuseLinks(1);
        failSyncNumber(failing);
        const OpenedWorld opened = openStoredWorld(2, now);
        failSyncNumber(0);
        EXPECT_FALSE(opened.kept.ok);
        EXPECT_FALSE(opened.mayOverwrite);
        if (fs::exists(kDamagedFolder)) {
            EXPECT_TRUE(fs::is_empty(kDamagedFolder)) << "a folder of copies stayed behind";
        }
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(rawFile(files[i]), originals[i]) << files[i];
    }
}

}  // namespace
}  // namespace tov
