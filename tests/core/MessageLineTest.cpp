// The message line: a few seconds each from the first frame that shows it, at most three, the
// newest last.
#include "core/MessageLine.h"

#include <gtest/gtest.h>

#include <thread>

namespace tov {
namespace {

using Lines = std::vector<std::string>;

TEST(MessageLine, EachMessageStaysItsTimeFromWhenItFirstShowsAndTheNewestPushesTheOldestOut) {
    MessageLine line;
    EXPECT_EQ(line.shown(0), Lines{});
    line.post("a");
    // Posted long before anything draws (a message at start-up): its time starts when it shows.
    EXPECT_EQ(line.shown(50000), Lines{"a"});
    line.post("b");
    EXPECT_EQ(line.shown(51000), (Lines{"a", "b"}));
    EXPECT_EQ(line.shown(50000 + MessageLine::kMessageShownMs - 1), (Lines{"a", "b"}));
    EXPECT_EQ(line.shown(50000 + MessageLine::kMessageShownMs), Lines{"b"});
    line.post("c");
    line.post("d");
    line.post("e");  // a fourth: "b" goes
    EXPECT_EQ(line.shown(52000), (Lines{"c", "d", "e"}));
    EXPECT_EQ(line.shown(52000 + MessageLine::kMessageShownMs), Lines{});
    // The tick count wraps: differences still count.
    line.post("f");
    EXPECT_EQ(line.shown(0xFFFFFF00u), Lines{"f"});
    EXPECT_EQ(line.shown(0x00000100u), Lines{"f"});
    EXPECT_EQ(line.shown(0xFFFFFF00u + MessageLine::kMessageShownMs), Lines{});
}

TEST(MessageLine, PostsFromAnotherThreadArrive) {
    MessageLine line;
    std::thread writer([&line] {
        for (int i = 0; i < 1000; ++i) line.post("saved " + std::to_string(i));
    });
    for (int i = 0; i < 1000; ++i) line.shown(static_cast<uint32_t>(i));
    writer.join();
    EXPECT_EQ(line.shown(1000), (Lines{"saved 997", "saved 998", "saved 999"}));
}

}  // namespace
}  // namespace tov
