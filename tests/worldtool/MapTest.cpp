// `map`: the picture of each terrain source against one computed here from the cells and the
// atlas, the things a landscape must show, entities on top, the scale, and refused input.
#include <array>
#include <cmath>
#include <cstdlib>

#include "ToolTestSupport.h"
#include "stb_image.h"
#include "world/BlockCatalogue.h"
#include "world/TerrainGenerator.h"

namespace tov {
namespace {

using test::runTool;

// Checks the tool's map pictures pixel by pixel against colours worked out separately from the
// terrain and the atlas. Each test saves a terrain to a slot, runs the tool, decodes the PNG and
// compares it with the terrain object still in memory, so the expected side never passes through
// the stored files. `Atlas` gives the mean colour of a tile, `expectedColumn` turns that into a
// shaded block colour, and the test classes compare the two. A picture's size must be asserted
// before its pixels are read, because `Pixels` does no range check.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    std::array<int, 3> at(int x, int y) const {
        // Rows lie one after another with three bytes per pixel: in a picture 256 wide, pixel (2,
        // 1) starts at (256 + 2) * 3 = 774.
        const size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Pixels decode(const std::string& path) {
    Pixels p;
    int channels = 0;
    // The last argument makes the loader deliver three channels whatever the file has; `channels`
    // only receives the file's own count.
    unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &channels, 3);
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded here
    // and the pixels stay empty.
    EXPECT_NE(data, nullptr) << path;
    if (data) {
        p.rgb.assign(data, data + static_cast<size_t>(p.w) * p.h * 3);
        stbi_image_free(data);
    }
    return p;
}

// The atlas as RGBA, and the alpha-weighted mean of one of its 16 x 16 tiles.
class Atlas {
public:
    // Falls back to the folder "data" when the variable is not set. On failure the pixels stay
    // empty, which `loaded` reports.
    Atlas() {
        const char* dir = std::getenv("TOV_DATA_DIR");
        const std::string path = std::string(dir ? dir : "data") + "/texmap.png";
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &w_, &h_, &channels, 4);
        if (data) {
            rgba_.assign(data, data + static_cast<size_t>(w_) * h_ * 4);
            stbi_image_free(data);
        }
    }
    bool loaded() const { return !rgba_.empty(); }

    std::array<double, 3> tileMean(int column, int row) const {
        const int tw = w_ / 16, th = h_ / 16;
        // Block ids above 128 give rows from 16 up and wrap to the top: id 130 gives column 1, row
        // 16, which becomes row 0.
        row %= 16;
        double sum[3] = {0, 0, 0}, weight = 0;
        for (int y = row * th; y < (row + 1) * th; ++y)
            for (int x = column * tw; x < (column + 1) * tw; ++x) {
                const uint8_t* p = &rgba_[(static_cast<size_t>(y) * w_ + x) * 4];
                // Weighting by alpha keeps clear pixels out of the mean: one opaque pixel of 200
                // beside a fully clear one gives 200, not 100. The tile needs at least one pixel
                // that is not fully clear, or the weight is zero.
                for (int k = 0; k < 3; ++k) sum[k] += p[k] * p[3];
                weight += p[3];
            }
        return {sum[0] / weight, sum[1] / weight, sum[2] / weight};
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> rgba_;
};

// The picture the map should be, worked out from the cells: the top face of the highest block
// of each column (the post shows its own tile; grass its top), darker by half at the bottom.
std::array<double, 3> expectedColumn(const Terrain& t, const Atlas& atlas, int x, int z) {
    for (int y = 63; y >= 0; --y) {
        const int id = t.getBlock({x, y, z});
        // Cells with these ids do not count as the top block, so the search goes on to the block
        // below them.
        if (id == 0 || id == 254 || id == 255) continue;
        // Blocks use the left eight columns of the atlas, eight ids to a row: id 13 is column 4,
        // row 1. Id 202 would land on column 1, row 9 by that rule, so it has its own case.
        const auto mean = id == 202 ? atlas.tileMean(1, 1) : atlas.tileMean((id - 1) % 8, (id - 1) / 8);
        // The top level 63 gives 1.0, level 31 gives 0.75 and level 0 just over 0.5.
        const double shade = 0.5 + 0.5 * (y + 1) / 64.0;
        return {mean[0] * shade, mean[1] * shade, mean[2] * shade};
    }
    // A column with nothing to show is black.
    return {0, 0, 0};
}

class MapTest : public test::ToolTest {
public:
    Atlas atlas;

    // Compares every pixel of the map of slot 1 with the computed picture (rounding allowed).
    void expectPictureOf(const Terrain& t, const Pixels& map) {
        ASSERT_EQ(map.w, 256);
        ASSERT_EQ(map.h, 256);
        int wrong = 0;
        for (int z = 0; z < 256; ++z)
            for (int x = 0; x < 256; ++x) {
                // World x runs along the picture's width and z down its height.
                const auto want = expectedColumn(t, atlas, x, z);
                const auto got = map.at(x, z);
                for (int k = 0; k < 3; ++k)
                    if (std::fabs(got[k] - want[k]) > 1.5 && wrong++ < 5)
                        ADD_FAILURE() << "column (" << x << ", " << z << ") channel " << k << ": " << got[k]
                                      << " instead of " << want[k];
            }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(MapTest, EachTerrainSourceMapsToTheColoursOfItsTopCells) {
    // Needed because an atlas file that cannot be opened gives means of 0 / 0, and no comparison
    // with such a value is true, so wrong colours would pass unnoticed.
    ASSERT_TRUE(atlas.loaded());
    for (int source : {kSourceEmpty, kSourceSphere, kSourcePyramid, kSourceRandom, kSourceLandscape, kSourceFlat}) {
        SCOPED_TRACE("terrain source " + std::to_string(source));
        // Seeded anew for each source, so a terrain does not depend on how many random numbers the
        // ones before it used up.
        std::srand(1234);
        const Terrain t(source, 99);
        saveWorld(1, t, 128, 40, 128, {});
        const std::string out = path("map" + std::to_string(source) + ".png");
        const auto r = runTool({"map", "1", out, folder});
        ASSERT_EQ(r.code, 0) << r.err;
        expectPictureOf(t, decode(out));
    }
}

TEST_F(MapTest, ANewLandscapeShowsWaterSandGrassAndTrees) {
    std::srand(5);
    const Terrain t(kSourceLandscape, 424242);
    saveWorld(1, t, 128, 40, 128, {});
    const auto r = runTool({"map", "World1", path("landscape.png"), folder});
    ASSERT_EQ(r.code, 0) << r.err;
    const Pixels map = decode(path("landscape.png"));
    ASSERT_EQ(map.w, 256);

    // Columns by their top block: water 11, sand 13, grass 1, leaves 6.
    struct Look {
        const char* what;
        int id;
        bool (*looks)(std::array<int, 3>);
    };
    // The margins apply to shaded colours, so they shrink with depth: a difference of 40 at full
    // light is 30 at level 31.
    const Look looks[] = {
        {"water is blue", 11, [](std::array<int, 3> c) { return c[2] > c[0] + 30 && c[2] > c[1]; }},
        {"sand is yellow", 13, [](std::array<int, 3> c) { return c[0] > c[2] + 30 && c[1] > c[2] + 20; }},
        {"grass is green", 1, [](std::array<int, 3> c) { return c[1] > c[0] + 15 && c[1] > c[2] + 15; }},
        {"tree tops are green", 6, [](std::array<int, 3> c) { return c[1] > c[0] + 10 && c[1] > c[2]; }},
    };
    for (const Look& look : looks) {
        int columns = 0, like = 0;
        for (int x = 0; x < 256; ++x)
            for (int z = 0; z < 256; ++z) {
                // Stops at level 0 even if that cell is empty, so no cell below the world is asked
                // for.
                int y = 63;
                while (y > 0 && t.getBlock({x, y, z}) == 0) --y;
                if (t.getBlock({x, y, z}) != look.id) continue;
                ++columns;
                if (look.looks(map.at(x, z))) ++like;
            }
        // Without this the check below would pass on a landscape that has no such column, as 0
        // equals 0.
        EXPECT_GT(columns, 20) << look.what << ": the landscape has such columns";
        EXPECT_EQ(like, columns) << look.what;
    }
}

TEST_F(MapTest, EntitiesOnTheGroundShowInTheirOwnColourAndBuriedOnesDoNot) {
    Terrain t(kSourceFlat, 0);
    for (int x = 40; x < 50; ++x) ASSERT_TRUE(t.addEntity({x, 1, 60, kKindRail, 5}));  // on the ground
    t.setBlock({70, 2, 70}, kBlockDoorCell);
    t.setBlock({70, 3, 70}, kBlockDoorCell);
    ASSERT_TRUE(t.addEntity({70, 2, 70, kKindDoorClosed, 5}));
    t.setBlock({80, 2, 80}, kBlockEntityCell);
    ASSERT_TRUE(t.addEntity({80, 2, 80, kKindPlantA, 5}));
    // Block 3 at level 5 is the highest thing in its column, so the map must show it at a shade of
    // 0.5 + 0.5 * 6 / 64, about 0.55.
    t.setBlock({90, 5, 90}, 3);  // a roof over a buried light
    ASSERT_TRUE(t.addEntity({90, 1, 90, kKindLight, 5}));
    saveWorld(1, t, -1, -1, -1, {});
    const auto r = runTool({"map", "1", path("entities.png"), folder});
    ASSERT_EQ(r.code, 0) << r.err;
    const Pixels map = decode(path("entities.png"));
    ASSERT_EQ(map.w, 256);

    auto near = [](std::array<int, 3> got, std::array<double, 3> want) {
        for (int k = 0; k < 3; ++k)
            if (std::fabs(got[k] - want[k]) > 1.5) return false;
        return true;
    };
    // Column (0, 0) holds none of the things placed above, so it stands for plain ground.
    const auto grass = expectedColumn(t, atlas, 0, 0);
    for (int x = 40; x < 50; ++x) {
        // Entity colours are compared with the bare tile mean: unlike blocks they are not darkened
        // by depth.
        EXPECT_TRUE(near(map.at(x, 60), atlas.tileMean(10, 3))) << "rail at x " << x;
        // Guards the check above, which would also pass without a rail drawn if the two colours
        // were nearly alike.
        EXPECT_FALSE(near(map.at(x, 60), grass)) << "the rail stands out from the grass";
    }
    EXPECT_TRUE(near(map.at(70, 70), atlas.tileMean(8, 1))) << "the door";
    EXPECT_TRUE(near(map.at(80, 80), atlas.tileMean(8, 5))) << "the plant";
    EXPECT_TRUE(near(map.at(90, 90), expectedColumn(t, atlas, 90, 90))) << "the roof hides the light";
    EXPECT_TRUE(near(map.at(41, 61), grass)) << "beside the rails: grass";
}

TEST_F(MapTest, ScaleDrawsEachColumnAsASquare) {
    std::srand(3);
    const Terrain t(kSourceRandom, 0);
    saveWorld(1, t, -1, -1, -1, {});
    ASSERT_EQ(runTool({"map", "1", path("one.png"), folder}).code, 0);
    const auto r = runTool({"map", "1", path("three.png"), folder, "--scale", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Pixels one = decode(path("one.png")), three = decode(path("three.png"));
    ASSERT_EQ(three.w, 768);
    ASSERT_EQ(three.h, 768);
    int wrong = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 768; ++x)
            if (three.at(x, y) != one.at(x / 3, y / 3)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST_F(MapTest, BadInputWritesNoPicture) {
    saveWorld(1, Terrain(kSourceFlat, 0), -1, -1, -1, {});
    store(2, "", std::string(100, '\1'));  // a short image
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // "OUT" is replaced in the loop by a path in the test's folder. The scales 0 and 17 lie just
    // outside the range, and "2x" starts with a valid number but does not end there. The stored
    // world given as atlas can be opened but is no picture, which has to give another message than
    // a missing file.
    const Case cases[] = {
        {{"map", "1", "OUT", folder, "--scale", "0"}, "--scale takes a whole number from 1 to 16"},
        {{"map", "1", "OUT", folder, "--scale", "17"}, "--scale takes a whole number from 1 to 16"},
        {{"map", "1", "OUT", folder, "--scale", "2x"}, "--scale takes a whole number from 1 to 16"},
        {{"map", "3", "OUT", folder}, "slot 3 holds no world"},
        {{"map", "2", "OUT", folder}, "World2.dump.gz: short image"},
        {{"map", "1", "OUT", folder, "--atlas", path("none.png")}, "cannot open the atlas"},
        {{"map", "1", "OUT", folder, "--atlas", path("World1.dump.gz")}, "is no picture of 16 x 16 tiles"},
        {{"map", "1", folder + "/no/such/folder/out.png", folder}, "cannot write the picture"},
        {{"map", "1"}, "map takes a world, the picture's file name and at most a folder"},
    };
    // Taken by value because the arguments are edited before the run.
    for (Case k : cases) {
        for (std::string& a : k.args)
            if (a == "OUT") a = path("out.png");
        SCOPED_TRACE(k.message);
        const auto r = runTool(k.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        // The folder is new for this test, so a file here could only come from one of the refused
        // commands.
        EXPECT_EQ(::access(path("out.png").c_str(), F_OK), -1) << "no picture is written";
    }
}

}  // namespace
}  // namespace tov
