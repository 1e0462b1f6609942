// Checks of what tov_assetgen writes: the real program is run into scratch folders and its files
// are read back the way the game reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace fs = std::filesystem;

namespace {

// Paths below sounds/, in the order makeSounds returns them. Both the file comparisons and the WAV
// checks walk this list, so a new effect is tested only once its name stands here.
const char* const kSounds[] = {"put.wav",   "fall.wav",  "jump.wav",  "dig.wav",
                               "step1.wav", "step2.wav", "step3.wav", "step4.wav"};

// A file that cannot be opened gives an empty vector, not an error, so a missing file and an empty
// one look alike to the callers.
std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An unset variable gives an empty string; the fixture's setup and the AssetTool test assert on
// that before they build a command from it.
std::string tool() {
    const char* path = std::getenv("TOV_ASSETGEN");
    return path ? path : "";
}

// The command goes through the shell. The program's path is quoted, so it may contain spaces, but
// the arguments are not: "a b" arrives as two arguments. The value from std::system is a wait
// status that must be decoded to get the exit code; -1 marks a run that did not exit normally and
// cannot be mistaken for the tool's own 0, 1 or 2.
int runTool(const std::string& arguments) {
    const int status = std::system(("\"" + tool() + "\" " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Paths relative to an output folder, for what the tool writes on every successful run. The
// contact sheet is left out because it exists only on request.
std::vector<std::string> outputFiles() {
    std::vector<std::string> files{"texmap.png"};
    for (const char* s : kSounds) files.push_back(std::string("sounds/") + s);
    return files;
}

struct Pixel {
    int r, g, b, a;
};

// Decoded copy of the PNG. Neither at() nor tile() checks its bounds, so coordinates must lie
// inside the image and the decoding must have succeeded.
class Atlas {
public:
    explicit Atlas(const fs::path& png) {
        const auto bytes = readAll(png);
        int channels = 0;
        // The load below asks for four channels whatever the file stores, so the pixels alone
        // could not show that the PNG lacks alpha; this count can.
        stbi_info_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channelsInFile);
        uint8_t* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
        // If decoding fails, px is null, pixels stays empty and freeing the null pointer does
        // nothing.
        if (px) pixels.assign(px, px + size_t(width) * height * 4);
        stbi_image_free(px);
    }
    Pixel at(int x, int y) const {
        // Four bytes a pixel, rows from the top without padding. In a 256-pixel-wide atlas, pixel
        // (119, 7) starts at byte (7 * 256 + 119) * 4 = 7644.
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // pixel (x, y) of tile (row, column)
    Pixel tile(int row, int column, int x, int y) const { return at(column * 16 + x, row * 16 + y); }
    int width = 0, height = 0, channelsInFile = 0;
    std::vector<uint8_t> pixels;
};

// The generator runs once for the whole suite, and the tests share one decoded atlas that they
// only read.
class GeneratedAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(tool().empty()) << "TOV_ASSETGEN names the generator";
        // Leftovers of an earlier run must go first, or an old file could stand in for one the
        // tool no longer writes.
        fs::remove_all("gen-a");
        fs::remove_all("gen-b");
        // The sheet's path is taken from the working directory, not from the output folder, hence
        // the repeated gen-a. The tool creates the folder before it writes the sheet into it.
        ASSERT_EQ(runTool("gen-a --contact-sheet gen-a/sheet.png"), 0);
        ASSERT_EQ(runTool("gen-b --contact-sheet gen-b/sheet.png"), 0);
        atlas = new Atlas("gen-a/texmap.png");
    }
    // When setup stops early the pointer is still null, and deleting null does nothing.
    static void TearDownTestSuite() { delete atlas; }
    static Atlas* atlas;
};
Atlas* GeneratedAssets::atlas = nullptr;

TEST_F(GeneratedAssets, TwoRunsWriteTheSameBytes) {
    auto files = outputFiles();
    files.push_back("sheet.png");
    for (const auto& f : files) {
        const auto a = readAll(fs::path("gen-a") / f), b = readAll(fs::path("gen-b") / f);
        // Two missing files would both read as empty and compare equal, so one side must be shown
        // to hold something.
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_TRUE(a == b) << f << " differs between two runs";
    }
}

// Comparing with a fresh run works only because the output is deterministic; any change to the
// generator's output fails here until the build's data folder is regenerated.
TEST_F(GeneratedAssets, BuildFolderHoldsTheCurrentAssets) {
    const char* data = std::getenv("TOV_DATA_DIR");
    ASSERT_NE(data, nullptr);
    for (const auto& f : outputFiles())
        EXPECT_TRUE(readAll(fs::path(data) / f) == readAll(fs::path("gen-a") / f)) << f << " in the build's data/ is stale or missing";
}

TEST(AssetTool, RefusesBadUsageAndUnwritableFolders) {
    ASSERT_FALSE(tool().empty());
    fs::create_directories("blocked");
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // tool runs.
    std::ofstream("blocked/file") << "x";
    EXPECT_EQ(runTool(""), 2);
    // Two arguments match neither accepted form: a folder alone, or a folder with the sheet option
    // and its file.
    EXPECT_EQ(runTool("a b"), 2);
    EXPECT_EQ(runTool("blocked/file/data"), 1);  // a file stands where the folder should be
}

TEST_F(GeneratedAssets, AtlasIs256SquareRgba) {
    EXPECT_EQ(atlas->width, 256);
    EXPECT_EQ(atlas->height, 256);
    EXPECT_EQ(atlas->channelsInFile, 4);
    ASSERT_EQ(atlas->pixels.size(), size_t(256 * 256 * 4));
}

TEST_F(GeneratedAssets, FontHasWhiteGlyphsOnTransparency) {
    ASSERT_FALSE(atlas->pixels.empty());
    // The glyph cells: 13 a row in rows 0-2, then the fourth row's second and third cells.
    const auto inFont = [](int x, int y) { return (x >= 191 && y < 15) || (x >= 196 && x < 206 && y >= 15 && y < 20); };
    // The scan starts at tile column 11 (x = 176) and reaches 20 pixels down, so it also proves
    // that the cells around the font stay transparent.
    for (int y = 0; y < 20; ++y)
        for (int x = 176; x < 256; ++x) {
            if (x < 192 && y >= 16) continue;  // the dog's face tile
            const Pixel p = atlas->at(x, y);
            if (!inFont(x, y)) {
                EXPECT_EQ(p.a, 0) << "beside the font at " << x << "," << y;
                continue;
            }
            ASSERT_TRUE(p.a == 0 || p.a == 255) << x << "," << y;
            if (p.a == 255) {
                EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << x << "," << y;
            }
        }
    std::set<std::vector<bool>> shapes;
    // Reads one 5 x 5 cell as a row-by-row bit pattern and counts its opaque pixels in lit, which
    // is reset on each call. Glyph 27, the digit 1, is column 27 % 13 = 1, row 27 / 13 = 2, so its
    // cell starts at x = 196, y = 10.
    const auto shapeAt = [this](int column, int row, int& lit) {
        std::vector<bool> shape;
        lit = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                shape.push_back(atlas->at(191 + column * 5 + x, row * 5 + y).a == 255);
                lit += shape.back();
            }
        return shape;
    };
    for (int glyph = 0; glyph < 36; ++glyph) {
        int lit = 0;
        EXPECT_TRUE(shapes.insert(shapeAt(glyph % 13, glyph / 13, lit)).second) << "glyph " << glyph << " repeats another";
        // The sparsest glyph is Y with 2 + 2 + 1 + 1 + 1 = 7 pixels.
        EXPECT_GE(lit, 7) << "glyph " << glyph;
    }
    // The signs are small; each differs from every other glyph. '.' is one dot at the bottom.
    const struct { char c; int column, row, lit; } signs[] = {
        {'.', 10, 2, 1}, {':', 11, 2, 2}, {'-', 12, 2, 3}, {'/', 1, 3, 5}, {',', 2, 3, 2}};
    // The signs go into the set that already holds the 36 glyphs, so each is compared with all of
    // those and with the signs before it.
    for (const auto& sign : signs) {
        int lit = 0;
        const std::vector<bool> shape = shapeAt(sign.column, sign.row, lit);
        EXPECT_EQ(lit, sign.lit) << sign.c;
        EXPECT_TRUE(shapes.insert(shape).second) << sign.c << " repeats another";
    }
    int lit = 0;
    shapeAt(3, 3, lit);
    EXPECT_EQ(lit, 0) << "the cells after ',' stay empty";
}

// Pictures the game alpha-tests must have binary alpha and a real background; the others are solid.
TEST_F(GeneratedAssets, TransparencyWhereTheGameExpectsIt) {
    struct Case {
        const char* what;
        int row, column;
        bool cutOut;
    };
    const Case cases[] = {
        {"door top", 0, 8, false},     {"door bottom", 1, 8, false}, {"ladder", 2, 8, true},
        {"light", 3, 8, true},         {"cube item", 4, 8, false},   {"flower", 5, 8, true},
        {"mushroom", 6, 8, true},      {"rail icon", 7, 8, true},    {"pig skin", 0, 9, false},
        {"pig back", 1, 9, false},     {"cart icon", 7, 9, true},    {"dog face", 1, 11, false},
        {"dog skin", 2, 11, false},    {"dog back", 3, 11, false},   {"post icon", 4, 11, true},
        {"crosshair", 0, 7, true},     {"igniter", 5, 5, false},     {"pig face", 7, 7, false},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (int row = 2; row <= 7; ++row) all.push_back({"rail piece", row, 10, true});
    for (int id = 1; id <= 64; ++id)
        if (id != 8) all.push_back({"block tile", (id - 1) / 8, (id - 1) % 8, false});
    // Id 8 is not in the opaque list because its tile, row 0 column 7, is the crosshair, listed
    // above as a cut-out.
    for (const Case& c : all) {
        int clear = 0, solid = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int a = atlas->tile(c.row, c.column, x, y).a;
                ASSERT_TRUE(a == 0 || a == 255) << c.what << " has partial alpha";
                (a == 0 ? clear : solid)++;
            }
        if (c.cutOut) {
            EXPECT_GE(clear, 64) << c.what << " " << c.row << "," << c.column << " needs a transparent background";
            EXPECT_GE(solid, 16) << c.what << " " << c.row << "," << c.column << " shows almost nothing";
        } else {
            EXPECT_EQ(clear, 0) << c.what << " " << c.row << "," << c.column << " must be opaque";
        }
    }
}

TEST_F(GeneratedAssets, CrosshairIsALightCrossOverGlassGrey) {
    const Pixel centre = atlas->tile(0, 7, 7, 7), corner = atlas->tile(0, 7, 0, 0);
    EXPECT_EQ(centre.a, 255);
    EXPECT_GE(centre.r + centre.g + centre.b, 600);
    EXPECT_EQ(corner.a, 0);
    // The corner is fully transparent, yet its stored colour still matters, so the picture must
    // keep a light grey under zero alpha.
    EXPECT_GE(std::min({corner.r, corner.g, corner.b}), 150) << "blocks of id 8 show this colour";
}

TEST_F(GeneratedAssets, RailPiecesReachExactlyTheirEdges) {
    enum { L = 1, R = 2, T = 4, B = 8 };
    // Edges are bits, so a piece's joined edges combine in one number. The order follows the kRail
    // slots: row 4, for example, joins left and bottom.
    const int expected[] = {T | B, L | R, L | B, R | B, R | T, L | T};  // rows 2..7
    for (int row = 2; row <= 7; ++row) {
        const int want = expected[row - 2];
        for (int edge : {L, R, T, B}) {
            std::set<int> opaqueAt;
            for (int i = 0; i < 16; ++i) {
                // For the left and right edges x is fixed and i runs down; for top and bottom y is
                // fixed and i runs across. A corner pixel belongs to two edges, so an opaque
                // corner on a joined edge would also fail an unjoined neighbour.
                const int x = edge == L ? 0 : edge == R ? 15 : i, y = edge == T ? 0 : edge == B ? 15 : i;
                if (atlas->tile(row, 10, x, y).a) opaqueAt.insert(i);
            }
            if (want & edge) {
                // the rails cross every joined edge at the same place, so neighbouring pieces meet
                for (int rail : {3, 4, 11, 12}) EXPECT_TRUE(opaqueAt.count(rail)) << "row " << row << " edge " << edge;
            } else {
                EXPECT_TRUE(opaqueAt.empty()) << "row " << row << " reaches edge " << edge;
            }
        }
    }
}

TEST_F(GeneratedAssets, BlockTilesAreDistinctAndGrassSideIsUpright) {
    std::set<std::vector<uint8_t>> seen;
    for (int id = 1; id <= 64; ++id) {
        std::vector<uint8_t> tile;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Pixel p = atlas->tile((id - 1) / 8, (id - 1) % 8, x, y);
                // Alpha is left out, so tiles must differ in colour; for id 8 that includes the
                // colour under its transparent pixels.
                tile.insert(tile.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)});
            }
        EXPECT_TRUE(seen.insert(tile).second) << "block " << id << " repeats another tile";
    }
    // the game puts the top of a tile at the top of a side face: green fringe up, dirt below
    int greenTop = 0, brownBottom = 0;
    for (int x = 0; x < 16; ++x) {
        const Pixel top = atlas->tile(1, 0, x, 0), bottom = atlas->tile(1, 0, x, 15);
        // The comparison adds 1 for each column where green strictly exceeds red, so the 16
        // expected below means the whole top row, and grey pixels do not count.
        greenTop += top.g > top.r;
        brownBottom += bottom.r > bottom.g;
    }
    EXPECT_EQ(greenTop, 16);
    EXPECT_EQ(brownBottom, 16);
}

// White 10-pixel text must stay readable on the menu button, the menu background and the splash stone.
TEST_F(GeneratedAssets, TextBackgroundsAreDarkEnough) {
    struct Case {
        const char* what;
        int x, y, w, h, maxLuma;
    };
    // Rectangles are in atlas pixels: the menu background at row 7, column 4 starts at x = 4 * 16
    // = 64, y = 7 * 16 = 112.
    const Case cases[] = {{"button strip", 0, 160, 64, 16, 150},
                          {"menu background", 64, 112, 16, 16, 80},
                          {"splash stone", 48, 32, 16, 16, 160}};
    for (const Case& c : cases) {
        long sum = 0;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x) {
                const Pixel p = atlas->at(x, y);
                EXPECT_EQ(p.a, 255) << c.what;
                // Integer luma: the weights add up to 1000, so white gives 255 and black 0.
                sum += (299 * p.r + 587 * p.g + 114 * p.b) / 1000;
            }
        const long mean = sum / (c.w * c.h);
        EXPECT_LE(mean, c.maxLuma) << c.what;
        EXPECT_GE(mean, 20) << c.what << " is a black hole";
    }
}

// The top byte is widened to unsigned before the shift, since a value of 128 or more shifted by 24
// does not fit a signed int. Bytes 44 AC 00 00 (hex) give 172 * 256 + 68 = 44100. The caller must
// ensure that four bytes follow.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST_F(GeneratedAssets, SoundsAreShortCleanPcm) {
    std::set<std::vector<uint8_t>> steps;
    for (const char* name : kSounds) {
        const auto wav = readAll(fs::path("gen-a/sounds") / name);
        // The header is read at fixed offsets up to byte 43, so a shorter file must end the test
        // here.
        ASSERT_GE(wav.size(), 44u) << name;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF") << name;
        // The RIFF size leaves out its own tag and size field. A 0.15 s footstep has 6615 samples,
        // 13230 data bytes, a 13274-byte file and 13266 in this field.
        EXPECT_EQ(le32(wav, 4), wav.size() - 8) << name;
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ") << name;
        EXPECT_EQ(le32(wav, 16), 16u) << name;
        EXPECT_EQ(le16(wav, 20), 1) << name << ": PCM";
        const int channels = le16(wav, 22);
        EXPECT_EQ(le32(wav, 24), 44100u) << name;
        EXPECT_EQ(le16(wav, 34), 16) << name;
        EXPECT_EQ(le16(wav, 32), 2 * channels) << name;
        EXPECT_EQ(le32(wav, 28), 44100u * 2 * channels) << name;
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data") << name;
        ASSERT_EQ(le32(wav, 40), wav.size() - 44) << name;

        const size_t count = (wav.size() - 44) / 2;
        const double seconds = double(count) / channels / 44100.0;
        EXPECT_GE(seconds, 0.1) << name;
        EXPECT_LE(seconds, 0.4) << name;
        // Converting the unsigned 16-bit value to int16_t restores the sign: FFFF (hex) becomes
        // -1.
        auto sample = [&](size_t i) { return int16_t(le16(wav, 44 + 2 * i)); };
        int peak = 0;
        for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(int(sample(i))));
        EXPECT_GE(peak, 8000) << name << " is too quiet";
        // Samples clamped at full scale come out as 32767 in size, so the peak must stay strictly
        // below it.
        EXPECT_LT(peak, 32767) << name << " clips";
        // no click at either end: the sound rises from silence over at least 1 ms and dies away
        // over at least 5 ms
        EXPECT_LE(std::abs(int(sample(0))), 16) << name;
        EXPECT_LE(std::abs(int(sample(count - 1))), 16) << name;
        for (size_t i = 1; i < 44; ++i)
            EXPECT_LE(std::abs(int(sample(i))), 32767 * int(i) / 44) << name << " starts with a click at " << i;
        // Counts backwards from the last sample, with a limit that grows linearly: 110 samples
        // before the end the size may be at most 32767 * 110 / 220 = 16383.
        for (size_t i = 1; i < 220; ++i)
            EXPECT_LE(std::abs(int(sample(count - 1 - i))), 32767 * int(i) / 220) << name << " ends with a click";
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Whole files go into the set, so identical footsteps would collapse into one
        // entry.
        if (std::string(name).rfind("step", 0) == 0) steps.insert(wav);
    }
    EXPECT_EQ(steps.size(), 4u) << "the four footsteps must differ";
}

}  // namespace
