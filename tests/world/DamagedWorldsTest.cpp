// A damaged world kept before anything is written over it, the warning that says where, and
// the eye of a spawn inside rock lifted onto it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FileHelpers.h"
#include "world/BlockCatalogue.h"
#include "world/DamagedWorlds.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/WorldFiles.h"

namespace tov {
namespace {

namespace fs = std::filesystem;

// A fresh, empty working folder while this lives: the game opens worlds of the working folder.
class Scratch {
public:
    explicit Scratch(const std::string& name) : home_(fs::current_path()) {
        fs::remove_all(name);
        fs::create_directory(name);
        fs::current_path(name);
    }
    ~Scratch() { fs::current_path(home_); }

private:
    fs::path home_;
};

std::string raw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// 2027-01-04 14:05:03 local time.
std::time_t when() {
    std::tm t{};
    t.tm_year = 127;
    t.tm_mon = 0;
    t.tm_mday = 4;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 3;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The set of slot 2 as the game saves it, animals included.
void saveWorld() {
    Terrain t(kSourceFlat, 0);
    t.addEntity(TerrainEntity{5, 2, 5, kKindLadder, 0});
    WorldSnapshot s = takeWorldSnapshot("World2.dump", t, 100, 5, 100);
    s.withAnimals = true;
    ASSERT_TRUE(saveWorldSnapshot(s).ok);
}

const char* const kSet[] = {"World2.dump.gz",          "World2.dump.edescr.gz", "World2.dump.entities.gz",
                            "World2.dump.spawnpos.gz", "World2.dump.adescr.gz", "World2.dump.animals.gz"};

TEST(DamagedWorlds, AWholeWorldOpensWithoutWarningOrCopies) {
    Scratch s("whole");
    saveWorld();
    const OpenedWorld opened = openStoredWorld(2, when());
    EXPECT_TRUE(opened.problems.empty());
    EXPECT_EQ(opened.warning, "");
    EXPECT_TRUE(opened.mayOverwrite);
    EXPECT_FALSE(fs::exists("damaged"));
    EXPECT_EQ(opened.snapshot.entities.size(), 1u);
}

// A cut-off image: every file of the set is kept byte for byte in the slot's own folder, the
// warning names the problem and the folder, and the kept bytes outlive the next save.
TEST(DamagedWorlds, ACutOffImageIsKeptWholeBeforeTheNextSave) {
    Scratch s("cut");
    saveWorld();
    const std::string image = raw("World2.dump.gz");
    writeRaw("World2.dump.gz", image.substr(0, image.size() / 2));
    std::vector<std::string> before;
    for (const char* f : kSet) before.push_back(raw(f));

    const OpenedWorld opened = openStoredWorld(2, when());
    ASSERT_FALSE(opened.problems.empty());
    EXPECT_EQ(opened.problems[0].file, "World2.dump.gz");
    EXPECT_NE(opened.problems[0].message.find("cut short"), std::string::npos) << opened.problems[0].message;
    ASSERT_TRUE(opened.kept.ok) << opened.kept.reason;
    EXPECT_EQ(opened.kept.folder, "damaged/World2-20270104-140503");
    EXPECT_EQ(opened.warning, "Warning: World2 was damaged (World2.dump.gz: " + opened.problems[0].message +
                                  (opened.problems.size() > 1 ? "; " + std::to_string(opened.problems.size() - 1) +
                                                                    (opened.problems.size() == 2 ? " more problem" : " more problems")
                                                              : "") +
                                  "); the original files are kept in damaged/World2-20270104-140503");
    EXPECT_TRUE(opened.mayOverwrite);
    EXPECT_EQ(opened.snapshot.entities.size(), 1u) << "the rest of the world loads as it is";

    // The save that follows replaces the set; the kept files are still the damaged originals.
    saveWorld();
    EXPECT_NE(raw("World2.dump.gz"), before[0]);
    for (size_t i = 0; i < std::size(kSet); ++i)
        EXPECT_EQ(raw(opened.kept.folder + "/" + kSet[i]), before[i]) << kSet[i];
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(opened.kept.folder)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, std::size(kSet));

    // Damaged again in the same second: a folder of its own.
    writeRaw("World2.dump.gz", "not gzip");
    EXPECT_EQ(openStoredWorld(2, when()).kept.folder, "damaged/World2-20270104-140503-2");
    EXPECT_EQ(listDamagedWorlds(""), std::vector<std::string>({"World2-20270104-140503", "World2-20270104-140503-2"}));
}

// A FIFO under the image's name is named, never opened to read; the other files are kept.
TEST(DamagedWorlds, AFifoAsTheImageIsNamedAndTheRestKept) {
    Scratch s("fifo");
    saveWorld();
    ASSERT_EQ(::unlink("World2.dump.gz"), 0);
    ASSERT_EQ(::mkfifo("World2.dump.gz", 0644), 0);
    const OpenedWorld opened = openStoredWorld(2, when());
    ASSERT_TRUE(opened.kept.ok) << opened.kept.reason;
    EXPECT_NE(opened.warning.find("(World2.dump.gz: a FIFO, not a file"), std::string::npos) << opened.warning;
    EXPECT_FALSE(fs::exists(opened.kept.folder + "/World2.dump.gz"));
    EXPECT_TRUE(fs::exists(opened.kept.folder + "/World2.dump.edescr.gz"));
    EXPECT_TRUE(fs::is_fifo("World2.dump.gz")) << "left where it was";
}

// When the originals cannot be kept the world is not to be saved over them.
TEST(DamagedWorlds, OriginalsThatCannotBeKeptAreNotOverwritten) {
    Scratch s("unkept");
    saveWorld();
    writeRaw("World2.dump.gz", "not gzip");
    writeRaw("damaged", "a file where the folder would go");
    const OpenedWorld opened = openStoredWorld(2, when());
    EXPECT_FALSE(opened.kept.ok);
    EXPECT_FALSE(opened.mayOverwrite);
    EXPECT_NE(opened.warning.find("Warning: World2 was damaged (World2.dump.gz: not a gzip file); its files could not "
                                  "be kept (damaged"),
              std::string::npos)
        << opened.warning;
    EXPECT_NE(opened.warning.find("so it is not saved"), std::string::npos) << opened.warning;
}

TEST(DamagedWorlds, SetAsideMovesTheNamedFiles) {
    Scratch s("aside");
    writeRaw("World4.dump.journal.gz", "j");
    writeRaw("World4.dump.gz.tmp-77", "t");
    const KeptFiles kept = setAsideDamaged("", 4, when(), {"World4.dump.journal.gz", "World4.dump.gz.tmp-77", "gone"});
    ASSERT_TRUE(kept.ok) << kept.reason;
    EXPECT_FALSE(fs::exists("World4.dump.journal.gz"));
    EXPECT_EQ(raw(kept.folder + "/World4.dump.journal.gz"), "j");
    EXPECT_EQ(raw(kept.folder + "/World4.dump.gz.tmp-77"), "t");
}

// The eye of a spawn in rock goes up to the first two free cells above; a free spawn stays.
TEST(DamagedWorlds, ASpawnInsideRockStandsOnIt) {
    Terrain t(kSourceEmpty, 0);
    for (int y = 0; y <= 20; ++y) t.setBlock({10, y, 10}, 5);  // a pillar up to 20
    for (int y = 0; y <= 63; ++y) t.setBlock({30, y, 30}, 5);  // a pillar to the top
    t.setBlock({40, 5, 40}, 5);                                // one block at the feet
    t.setBlock({50, 8, 50}, 5);                                // an overhang with one free cell below
    t.setBlock({50, 6, 50}, 5);
    struct Case {
        int x, y, z, eye;
        const char* what;
    } cases[] = {
        {10, 25, 10, 25, "free above the pillar"},
        {10, 12, 10, 22, "inside the pillar: feet on its top"},
        {10, 21, 10, 22, "feet in the pillar's top"},
        {30, 40, 30, 65, "a pillar to the world's top"},
        {40, 6, 40, 7, "the feet cell alone solid"},
        {40, 5, 40, 7, "the eye cell alone solid"},
        {50, 6, 50, 10, "one free cell between two blocks is no room"},
    };
    for (const Case& c : cases) EXPECT_EQ(freeSpawnHeight(t, c.x, c.y, c.z), c.eye) << c.what;
}

std::string gz(const std::string& plain) {
    const std::string scratch = "scratch-gz";
    EXPECT_TRUE(writeCompressed(scratch.c_str(), plain.data(), plain.size()));
    const std::string bytes = raw(scratch + ".gz");
    std::remove((scratch + ".gz").c_str());
    return bytes;
}

// Journals a start-up must not trust: the old set stays byte for byte and loads, the journal
// and the temporaries it names go to damaged/, and the warning says why. The journal of an
// interrupted save of the game itself is completed as before.
TEST(DamagedWorlds, AJournalIsTrustedOnlyWhenEveryFileItNamesIsWhole) {
    const std::string tmp = ".gz.tmp-999999999";  // of no running process
    const std::string image = std::string(4194304, '\1'), count = std::string(4, '\0');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> temps;  // name -> raw bytes
        std::string journal;                                     // raw bytes
        const char* why;                                         // part of the warning
    } cases[] = {
        {"a temporary that is no gzip over the image", {{"World2.dump" + tmp, "junk"}},
         gz("World2.dump" + tmp + "\tWorld2.dump.gz\n"), "World2.dump.gz.tmp-999999999 is not a gzip file"},
        {"an image of the wrong size", {{"World2.dump" + tmp, gz(std::string(1000, '\1'))}},
         gz("World2.dump" + tmp + "\tWorld2.dump.gz\n"), "holds 1000 bytes; a world image is 4194304 bytes"},
        {"a cut-off temporary", {{"World2.dump.edescr" + tmp, gz(count).substr(0, 12)}},
         gz("World2.dump.edescr" + tmp + "\tWorld2.dump.edescr.gz\n"), "is the gzip stream is cut off"},
        {"a journal that is no gzip", {{"World2.dump" + tmp, gz(image)}}, "World2.dump" + tmp + "\tWorld2.dump.gz\n",
         "the journal is not a gzip file"},
        {"a journal naming another world's file", {{"World3.dump" + tmp, gz(image)}},
         gz("World3.dump" + tmp + "\tWorld3.dump.gz\n"), "journal line 1 names no file of World2.dump's set"},
        {"a journal whose last line is cut", {{"World2.dump" + tmp, gz(image)}}, gz("World2.dump" + tmp + "\tWorld2.dump.gz"),
         "the journal's last line is cut short"},
        {"a temporary missing after one that waits", {{"World2.dump.edescr" + tmp, gz(count)}},
         gz("World2.dump.edescr" + tmp + "\tWorld2.dump.edescr.gz\nWorld2.dump" + tmp + "\tWorld2.dump.gz\n"),
         "World2.dump.gz.tmp-999999999 is missing while an earlier file still waits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s("journal");
        saveWorld();
        std::vector<std::string> before;
        for (const char* f : kSet) before.push_back(raw(f));
        for (const auto& [name, bytes] : c.temps) writeRaw(name, bytes);
        writeRaw("World2.dump.journal.gz", c.journal);

        const std::vector<std::string> warnings = recoverWorldSets(when());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("Warning: World2's last save was not completed (", 0), 0u) << warnings[0];
        EXPECT_NE(warnings[0].find(c.why), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("); its files stay as they were, and the journal and temporary files are kept in "
                                   "damaged/World2-20270104-140503"),
                  std::string::npos)
            << warnings[0];
        for (size_t i = 0; i < std::size(kSet); ++i) EXPECT_EQ(raw(kSet[i]), before[i]) << kSet[i];
        EXPECT_TRUE(checkWorldFiles("World2.dump").empty()) << "the old set loads as stored";
        EXPECT_FALSE(fs::exists("World2.dump.journal.gz"));
        EXPECT_TRUE(raw("damaged/World2-20270104-140503/World2.dump.journal.gz") == c.journal);
        for (const auto& [name, bytes] : c.temps) {
            EXPECT_FALSE(fs::exists(name)) << name;
            // The set's own temporaries go with the journal; another set's are leftovers.
            const bool own = name.rfind("World2.dump.", 0) == 0;
            EXPECT_EQ(fs::exists("damaged/World2-20270104-140503/" + name), own) << name;
            if (own) {
                EXPECT_TRUE(raw("damaged/World2-20270104-140503/" + name) == bytes) << name;
            }
        }
        EXPECT_TRUE(recoverWorldSets(when()).empty()) << "nothing is left to warn about";
    }

    // An interrupted save of the game (the journal written, one file replaced) completes.
    Scratch s("trusted");
    saveWorld();
    writeRaw("World2.dump.edescr" + tmp, gz(std::string("\1\0\0\0", 4)));
    writeRaw("World2.dump.entities" + tmp, gz(std::string(20, '\0')));
    writeRaw("World2.dump.journal.gz", gz("World2.dump" + tmp + "\tWorld2.dump.gz\nWorld2.dump.edescr" + tmp +
                                          "\tWorld2.dump.edescr.gz\nWorld2.dump.entities" + tmp +
                                          "\tWorld2.dump.entities.gz\n"));
    EXPECT_NE(journalProblem("World2.dump").find("the next start completes it (2 of 3 files still to be replaced)"),
              std::string::npos)
        << journalProblem("World2.dump");
    EXPECT_TRUE(recoverWorldSets(when()).empty());
    EXPECT_FALSE(fs::exists("damaged"));
    EXPECT_EQ(loadWorldSnapshot("World2.dump").entities.size(), 1u);
    EXPECT_FALSE(fs::exists("World2.dump.journal.gz"));
}

}  // namespace
}  // namespace tov
