#pragma once
// Helpers of the world tool's tests: a fresh folder per test, world sets written through the
// game's own writers, raw file access for damaging them, and the tool run in-process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/FileHelpers.h"
#include "world/AnimalRecord.h"
#include "world/Terrain.h"
#include "world/WorldFiles.h"
#include "worldtool/WorldTool.h"

namespace tov {
namespace test {

struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

inline ToolRun runTool(std::vector<std::string> args) {
    args.insert(args.begin(), "tovarine-world");
    std::ostringstream out, err;
    ToolSetting setting;
    if (const char* data = std::getenv("TOV_DATA_DIR")) setting.atlasPaths = {std::string(data) + "/texmap.png"};
    ToolRun r;
    r.code = runWorldTool(args, setting, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

inline std::string readRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string le32(std::initializer_list<int32_t> values) {
    std::string out;
    for (int32_t v : values) {
        uint8_t b[4];
        putInt32(b, v);
        out.append(reinterpret_cast<const char*>(b), 4);
    }
    return out;
}

inline Animal animal(int kind, const char* name, float x, float y, float z, float heading) {
    Animal a;
    a.x = x;
    a.y = y;
    a.z = z;
    a.heading = a.targetHeading = heading;
    a.fallSpeed = -0.25f;
    a.lastTurnTime = 4321;
    a.kind = kind;
    std::strncpy(a.name, name, sizeof a.name - 1);
    return a;
}

inline std::string packedAnimals(const std::vector<Animal>& list) {
    std::string out(list.size() * kAnimalRecordSize, '\0');
    for (size_t i = 0; i < list.size(); ++i)
        packAnimal(list[i], reinterpret_cast<uint8_t*>(&out[i * kAnimalRecordSize]));
    return out;
}

// Each test works in a folder of its own under the test's working folder.
class ToolTest : public ::testing::Test {
public:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : folder)
            if (c == '/') c = '_';
        std::system(("rm -rf '" + folder + "'").c_str());
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
    }

    std::string base(int slot) const { return folder + "/" + worldBaseName(slot); }
    std::string path(const std::string& file) const { return folder + "/" + file; }

    // Stores a bare file of the set (decompressed contents given) through the game's writer.
    void store(int slot, const char* suffix, const std::string& bytes) const {
        ASSERT_TRUE(writeCompressed((base(slot) + suffix).c_str(), bytes.data(), bytes.size()));
    }

    // The world files as the game saves them: image, entity pair, spawn, animal pair.
    void saveWorld(int slot, const Terrain& t, int32_t sx, int32_t sy, int32_t sz,
                   const std::vector<Animal>& animals) const {
        ASSERT_TRUE(saveWorldFiles(base(slot).c_str(), t, sx, sy, sz));
        store(slot, ".adescr", le32({static_cast<int32_t>(animals.size())}));
        store(slot, ".animals", packedAnimals(animals));
    }

    // Every file of the folder with its raw bytes: what "nothing changed" compares.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        DIR* dir = opendir(folder.c_str());
        EXPECT_NE(dir, nullptr) << folder;
        if (!dir) return files;
        while (const dirent* d = readdir(dir)) {
            const std::string n = d->d_name;
            if (n != "." && n != "..") files[n] = readRaw(path(n));
        }
        closedir(dir);
        return files;
    }

    std::string folder;
};

}  // namespace test
}  // namespace tov
