// The state report's line: what a walk's JSON reader must be able to take apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/StateReport.h"

namespace tov {
namespace {

TEST(StateReport, ValuesOfEveryKindInTheOrderAdded) {
    StateReport r;
    // The largest unsigned 64-bit number: on its way through a double or a signed type it would
    // come out changed.
    r.add("frame", uint64_t{18446744073709551615u});
    r.add("dx", -42);
    // A uint8_t is usually a character to C++ streams, so this checks that 7 is written as a
    // number.
    r.add("item", uint8_t{7});
    r.add("flying", true);
    r.add("palette", false);
    r.add("yaw", 90.5f);
    // A string literal turns into bool more readily than into std::string; the quoted "scene"
    // expected below shows that it is taken as text.
    r.add("screen", "scene");
    r.add("eye", {128.5, 69.0, -3.25});
    r.addNull("aim");
    EXPECT_EQ(r.line(),
              "{\"frame\":18446744073709551615,\"dx\":-42,\"item\":7,\"flying\":true,\"palette\":false,"
              "\"yaw\":90.5,\"screen\":\"scene\",\"eye\":[128.5,69,-3.25],\"aim\":null}\n");
}

TEST(StateReport, NestedReportsAndEmptyOnes) {
    StateReport empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.line(), "{}\n");
    StateReport aim;
    aim.add("cell", {12.0, 3.0, 200.0});
    aim.add("face", 5);
    StateReport r;
    r.add("aim", aim);
    r.add("lan", empty);
    // The type is spelled out because a bare {} would not say which kind of value is meant.
    r.add("none", std::initializer_list<double>{});
    EXPECT_EQ(r.object(), "{\"aim\":{\"cell\":[12,3,200],\"face\":5},\"lan\":{},\"none\":[]}");
}

TEST(StateReport, NumbersAJsonReaderAccepts) {
    struct Case { double value; const char* text; };
    // 255.99899 has eight digits; rounded to seven it is 255.9990, and the closing zero is
    // dropped.
    const Case cases[] = {
        {0.1, "0.1"},
        {1.0e-9, "1e-09"},
        {255.99899, "255.999"},          // seven significant digits
        {std::nan(""), "null"},          // JSON has no NaN or infinity
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        StateReport r;
        r.add("v", c.value);
        EXPECT_EQ(r.object(), std::string("{\"v\":") + c.text + "}") << c.text;
    }
}

TEST(StateReport, TextIsEscaped) {
    StateReport r;
    r.add("message", std::string("SAVE \"FAILED\"\\\n\t\x01"));
    r.add("we\"ird", "ok");
    EXPECT_EQ(r.line(), "{\"message\":\"SAVE \\\"FAILED\\\"\\\\\\n\\u0009\\u0001\",\"we\\\"ird\":\"ok\"}\n");
    // One report, one line: no newline but the last.
    EXPECT_EQ(r.line().find('\n'), r.line().size() - 1);
}

}  // namespace
}  // namespace tov
