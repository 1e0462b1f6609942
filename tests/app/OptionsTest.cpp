#include <gtest/gtest.h>

#include <vector>

#include "app/Options.h"

namespace tov {
namespace {

struct OptionCase {
    std::vector<const char*> args;  // after the program name
    int width;
    int height;
    bool fullscreen;
};

class OptionScan : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionScan, SetsStartUpValues) {
    const OptionCase& c = GetParam();
    std::vector<const char*> argv{"tovarine"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Settings s;
    scanOptions(static_cast<int>(argv.size()), argv.data(), s);
    EXPECT_EQ(s.screenWidth, c.width);
    EXPECT_EQ(s.screenHeight, c.height);
    EXPECT_EQ(s.fullscreen, c.fullscreen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionScan,
    ::testing::Values(
        OptionCase{{}, 800, 480, false},
        OptionCase{{"scrW", "1024", "scrH", "600", "fullscreen"}, 1024, 600, true},
        // A value-taking option needs a next argument; as the last one it is ignored.
        OptionCase{{"scrW"}, 800, 480, false},
        OptionCase{{"scrH", "600", "scrW"}, 800, 600, false},
        // atoi reading: leading digits, 0 without any, blanks and a sign accepted.
        OptionCase{{"scrW", "640x", "scrH", "abc"}, 640, 0, false},
        OptionCase{{"scrW", " -12", "scrH", "+7"}, -12, 7, false},
        // Past the int range the number saturates instead of overflowing.
        OptionCase{{"scrW", "99999999999999"}, 2147483647, 480, false},
        // The value is scanned as a name too: "scrW scrH 600" takes "scrH" as the width (0),
        // then reads 600 as the height.
        OptionCase{{"scrW", "scrH", "600"}, 0, 600, false},
        // Exact, case-sensitive names; the last occurrence wins.
        OptionCase{{"SCRW", "1024", "Fullscreen", "-fullscreen"}, 800, 480, false},
        OptionCase{{"scrW", "1024", "scrW", "320"}, 320, 480, false}));

}  // namespace
}  // namespace tov
