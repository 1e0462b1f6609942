// Reading "tovarine.conf": good and bad files, the warnings they give and what they leave.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "core/Config.h"

namespace tov {
namespace {

// A few key names with made-up codes, standing in for the platform's table.
int fakeKey(const std::string& name) {
    // Every code is above 0 and differs from the others, so none can be taken for the -1 of an
    // unknown name. Only lower-case names are listed: a file that says "I" gets code 20 only if
    // the reader folds the case before it asks.
    static const std::map<std::string, int> keys = {
        {"w", 1},  {"up", 2},     {"s", 3},           {"down", 4},         {"a", 5},       {"d", 6},
        {"left", 7}, {"right", 8}, {"space", 9},      {"f", 10},           {"left shift", 11},
        {"right shift", 12},      {"return", 13},     {"backspace", 14},   {"p", 15},      {"o", 16},
        {"g", 17}, {"h", 18},     {"f2", 19},         {"i", 20},           {"k", 21},      {"left ctrl", 22},
        {"e", 23}, {"1", 31},     {"2", 32},          {"3", 33},           {"4", 34},      {"5", 35},
        {"6", 36}, {"7", 37},     {"8", 38},          {"9", 39},           {"f1", 40},     {"j", 41},
    };
    auto it = keys.find(name);
    // -1 is the answer for an unlisted name such as "zz", and the reader must turn it into its "is
    // not a key name" warning.
    return it == keys.end() ? -1 : it->second;
}

Config read(const std::string& text, std::vector<std::string>& warnings) {
    std::istringstream in(text);
    return readConfig(in, &fakeKey, warnings);
}

// The help lists every action with the keys of the configuration, rebound ones included.
TEST(ConfigHelp, EveryActionWithItsBoundKeys) {
    std::vector<std::string> warnings;
    // Slot 3 gets two keys so that the help has to join them inside the one line for all nine
    // slots: "e,3" without a blank there, against "j, space" for a plain action.
    const Config c = read("key.jump = j, space\nkey.slot3 = e, 3\n", warnings);
    ASSERT_TRUE(warnings.empty());
    // The way back from code to name, found by trying each listed name in fakeKey. A key bound by
    // default or by the text above must be in this list, or it comes out as "?" and the last check
    // of the test fails.
    const auto name = [](int code) {
        for (const char* n : {"w", "up", "s", "down", "a", "d", "left", "right", "space", "f", "left shift",
                              "right shift", "return", "backspace", "p", "o", "g", "h", "f2", "e", "1", "2", "3",
                              "4", "5", "6", "7", "8", "9", "f1", "j"})
            if (fakeKey(n) == code) return std::string(n);
        return std::string("?");
    };
    const std::vector<std::string> lines = controlsHelp(c, name);
    const auto has = [&lines](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("walk forward: w, up"));
    EXPECT_TRUE(has("jump, fly up: j, space"));
    EXPECT_TRUE(has("sneak, fly down: left shift, right shift"));
    EXPECT_TRUE(has("screenshot: f2"));
    EXPECT_TRUE(has("this help: f1"));
    EXPECT_TRUE(has("hotbar slots 1 to 9: 1  2  e,3  4  5  6  7  8  9"));
    EXPECT_TRUE(has("wheel: the next or previous hotbar slot"));
    EXPECT_EQ(lines.size(), 21u);  // the 15 other actions, the slots, help, three for the mouse, Escape
    for (const std::string& l : lines) EXPECT_EQ(l.find('?'), std::string::npos) << l;
}

using Keys = std::vector<int>;

TEST(Config, DefaultsAreTheGamesOwnKeys) {
    const Config c = defaultConfig(&fakeKey);
    EXPECT_EQ(c.keysOf(Action::Forward), (Keys{1, 2}));
    EXPECT_EQ(c.keysOf(Action::Back), (Keys{3, 4}));
    EXPECT_EQ(c.keysOf(Action::Sneak), (Keys{11, 12}));
    EXPECT_EQ(c.keysOf(Action::Palette), (Keys{13, 14}));
    EXPECT_EQ(c.keysOf(Action::Screenshot), (Keys{19}));
    for (int i = 0; i < kActionCount; ++i) EXPECT_FALSE(c.keys[i].empty()) << actionSettingName(Action(i));
    EXPECT_EQ(c.mouseSensitivity, 1.0f);
    EXPECT_FALSE(c.mouseInvert);
    EXPECT_EQ(c.autosaveSeconds, 300);
}

TEST(Config, GoodFilesSetWhatTheyName) {
    std::vector<std::string> w;
    // The entries try the accepted forms: = or : as the separator, # or ! for a comment even after
    // blanks, a capital key name, no blanks around the sign, and a carriage return before the line
    // end, which must not become part of the key name "e".
    const Config c = read(
        "# my controls\n"
        "\n"
        "key.forward = I, k\n"
        "   ! another comment\n"
        "key.sneak: left ctrl\n"
        "key.palette=e\r\n"
        "mouse.sensitivity = 2.5\n"
        "mouse.invert = true\n"
        "autosave.seconds = 0\n"
        "key.jump = w\n"
        "key.jump = f, space\n",  // the later line counts
        w);
    EXPECT_TRUE(w.empty()) << w.front();
    EXPECT_EQ(c.keysOf(Action::Forward), (Keys{20, 21}));
    EXPECT_EQ(c.keysOf(Action::Sneak), (Keys{22}));
    EXPECT_EQ(c.keysOf(Action::Palette), (Keys{23}));
    // Keys keep the order of the file, f (10) before space (9), and the w of the earlier jump line
    // is replaced, not added to.
    EXPECT_EQ(c.keysOf(Action::Jump), (Keys{10, 9}));
    EXPECT_EQ(c.keysOf(Action::Back), (Keys{3, 4}));  // not named: default
    EXPECT_FLOAT_EQ(c.mouseSensitivity, 2.5f);
    EXPECT_TRUE(c.mouseInvert);
    EXPECT_EQ(c.autosaveSeconds, 0);
}

// The ends of the ranges are inside them.
TEST(Config, RangesHoldTheirEnds) {
    struct Case {
        const char* line;
        float sensitivity;
        int autosave;
    };
    const Case cases[] = {
        {"mouse.sensitivity = 0.1", 0.1f, 300},
        {"mouse.sensitivity = 10", 10.0f, 300},
        {"autosave.seconds = 0", 1.0f, 0},
        {"autosave.seconds = 2147483647", 1.0f, 2147483647},
    };
    for (const Case& k : cases) {
        std::vector<std::string> w;
        const Config c = read(std::string(k.line) + "\n", w);
        EXPECT_TRUE(w.empty()) << k.line;
        EXPECT_EQ(c.mouseSensitivity, k.sensitivity) << k.line;
        EXPECT_EQ(c.autosaveSeconds, k.autosave) << k.line;
    }
}

TEST(Config, ContinuedLinesCountOnce) {
    std::vector<std::string> w;
    const Config c = read("key.forward = i, \\\n    k\nnonsense = 1\n", w);
    EXPECT_EQ(c.keysOf(Action::Forward), (Keys{20, 21}));
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "Warning: tovarine.conf line 3: unknown name \"nonsense\"");
}

// Each bad line: the warning it gives, and the setting keeps its default.
TEST(Config, BadLinesWarnAndKeepTheDefault) {
    struct Case {
        const char* line;
        const char* warning;
    };
    // A # behind a value belongs to the value, as "i # walk" shows. Negative autosave numbers have
    // two wordings: -1 fits an int and is merely below 0, while -99999999999 does not fit and gets
    // the out of range text.
    const Case cases[] = {
        {"key.forwards = i", "unknown name \"key.forwards\""},
        {"Key.Forward = i", "unknown name \"Key.Forward\""},
        {"key.forward = i, zz", "\"zz\" is not a key name for key.forward"},
        {"key.forward =", "no key given for key.forward"},
        {"key.forward = i,,k", "an empty key name in \"i,,k\" for key.forward"},
        {"key.forward = i,", "an empty key name in \"i,\" for key.forward"},
        {"key.forward = i # walk", "\"i # walk\" is not a key name for key.forward"},
        {"mouse.sensitivity = fast", "\"fast\" is not a number for mouse.sensitivity"},
        {"mouse.sensitivity = 1,5", "\"1,5\" is not a number for mouse.sensitivity"},
        {"mouse.sensitivity = 0", "mouse.sensitivity 0 is outside 0.1 to 10"},
        {"mouse.sensitivity = 11", "mouse.sensitivity 11 is outside 0.1 to 10"},
        {"mouse.sensitivity = 0.099", "mouse.sensitivity 0.099 is outside 0.1 to 10"},
        {"mouse.sensitivity = 10.001", "mouse.sensitivity 10.001 is outside 0.1 to 10"},
        {"mouse.sensitivity = nan", "\"nan\" is not a number for mouse.sensitivity"},
        {"mouse.invert = maybe", "\"maybe\" is not true or false for mouse.invert"},
        {"autosave.seconds = -1", "autosave.seconds -1 is below 0"},
        {"autosave.seconds = 2.5", "\"2.5\" is not a whole number for autosave.seconds"},
        {"autosave.seconds = 99999999999", "autosave.seconds 99999999999 is out of range (0 to 2147483647)"},
        {"autosave.seconds = -99999999999", "autosave.seconds -99999999999 is out of range (0 to 2147483647)"},
        {"autosave.seconds =", "\"\" is not a whole number for autosave.seconds"},
        {"= 5", "a value without a name"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> w;
        const Config c = read(std::string("# first\nkey.jump = f\n") + k.line + "\n", w);
        ASSERT_EQ(w.size(), 1u) << k.line;
        EXPECT_EQ(w[0], std::string("Warning: tovarine.conf line 3: ") + k.warning) << k.line;
        Config d = defaultConfig(&fakeKey);
        d.keys[static_cast<int>(Action::Jump)] = Keys{10};  // the good line still counts
        // The whole key table is compared, so a half-read list is caught too: after "i, zz"
        // forward must hold its default keys and not just i.
        EXPECT_EQ(c.keys, d.keys) << k.line;
        EXPECT_EQ(c.mouseSensitivity, 1.0f) << k.line;
        EXPECT_FALSE(c.mouseInvert) << k.line;
        EXPECT_EQ(c.autosaveSeconds, 300) << k.line;
    }
}

TEST(Config, WarningsComeInLineOrder) {
    std::vector<std::string> w;
    read("zeta = 1\nmouse.invert = 2x\nalpha = 1\n", w);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].rfind("Warning: tovarine.conf line 1: ", 0), 0u);
    EXPECT_EQ(w[1].rfind("Warning: tovarine.conf line 2: ", 0), 0u);
    EXPECT_EQ(w[2].rfind("Warning: tovarine.conf line 3: ", 0), 0u);
}

// Whatever the file holds, reading it ends with settings in their ranges.
TEST(Config, GarbageLeavesSettingsInRange) {
    // A fixed seed, and % in place of a library distribution, give the same 200 texts on every
    // run, so a failure can be repeated.
    std::mt19937 rng(11);
    static const char kChars[] = "=:#!\\\n\r\t ,.key.forwardmouse.invertsensitivity0123-e";
    const std::string alphabet(kChars, sizeof kChars);  // the closing NUL counts as one more
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int i = 0; i < 300; ++i) text += alphabet[rng() % alphabet.size()];
        std::vector<std::string> w;
        Config c;
        ASSERT_NO_THROW(c = read(text, w));
        EXPECT_GE(c.mouseSensitivity, kMinMouseSensitivity);
        EXPECT_LE(c.mouseSensitivity, kMaxMouseSensitivity);
        EXPECT_GE(c.autosaveSeconds, 0);
        for (const auto& keys : c.keys) EXPECT_FALSE(keys.empty());
    }
}

TEST(Config, FilesOnDisk) {
    std::vector<std::string> w;
    std::remove("absent.conf");
    Config c = loadConfig("absent.conf", &fakeKey, w);
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(c.keys, defaultConfig(&fakeKey).keys);

    { std::ofstream("present.conf") << "mouse.invert = yes\nbogus\n"; }
    // The stream above was a temporary, so the text is written out and the file closed before this
    // load.
    c = loadConfig("present.conf", &fakeKey, w);
    EXPECT_TRUE(c.mouseInvert);
    ASSERT_EQ(w.size(), 1u);
    // The warning says tovarine.conf although the path was present.conf: the name in the text does
    // not come from the path.
    EXPECT_EQ(w[0], "Warning: tovarine.conf line 2: unknown name \"bogus\"");

    // Nothing but a regular file is read: a FIFO without a writer or a folder under the name is
    // reported (without waiting) and the defaults hold.
    ::unlink("fifo.conf");
    // mkfifo and mkdir fail when the name exists, hence the unlink and the rmdir before them.
    ASSERT_EQ(::mkfifo("fifo.conf", 0644), 0);
    ::rmdir("folder.conf");
    ASSERT_EQ(::mkdir("folder.conf", 0755), 0);
    for (const auto& [path, what] : {std::pair<const char*, const char*>{"fifo.conf", "a FIFO, not a file"},
                                     {"folder.conf", "a folder, not a file"}}) {
        // w still holds the "bogus" warning, and later the FIFO's, so it is emptied to make the
        // count of 1 below belong to this load alone.
        w.clear();
        c = loadConfig(path, &fakeKey, w);
        EXPECT_EQ(c.keys, defaultConfig(&fakeKey).keys);
        ASSERT_EQ(w.size(), 1u) << path;
        EXPECT_EQ(w[0], std::string("Warning: tovarine.conf: ") + what + "; the game's own controls are used");
    }
}

}  // namespace
}  // namespace tov
