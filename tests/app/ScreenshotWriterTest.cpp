// Screenshot names, the PNG that is written, and the worker that writes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "app/ScreenshotWriter.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

namespace tov {
namespace {

// Checks how screenshots are named, what bytes reach the PNG and how the writer handles several
// shots at once, using real files in the working directory that are read back with stb_image. The
// fixed time built here lets names be compared as literals. smallJob supplies a picture whose 18
// bytes all differ, so a swapped row or channel shows up in the comparison. The last test follows
// shots from submit through finish to the files and the printed lines.
std::tm someTime() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;  // January
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    return t;
}

// Tests by opening for reading, so a file that is there but unreadable counts as absent.
bool exists(const std::string& name) { return std::ifstream(name).good(); }

TEST(ScreenshotName, DateTimeThenACounterWhenTaken) {
    struct Case {
        std::set<std::string> taken;
        const char* name;
    };
    const Case cases[] = {
        {{}, "screenshot-20260102-030405.png"},
        {{"screenshot-20260102-030405.png"}, "screenshot-20260102-030405-2.png"},
        {{"screenshot-20260102-030405.png", "screenshot-20260102-030405-2.png"}, "screenshot-20260102-030405-3.png"},
        {{"screenshot-20260102-030405-2.png"}, "screenshot-20260102-030405.png"},
    };
    // The set plays the part of the disk. The counter starts at 2 and takes the first free number;
    // in the last case a taken "-2" does not matter, because the plain name is still free.
    for (const Case& c : cases)
        EXPECT_EQ(screenshotName(someTime(), [&](const std::string& n) { return c.taken.count(n) > 0; }), c.name);
}

// A 3 x 2 picture, bottom row first as OpenGL reads it.
ScreenshotJob smallJob(const std::string& name) {
    ScreenshotJob job;
    job.name = name;
    job.width = 3;
    job.height = 2;
    job.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9,  // bottom row
               10, 11, 12, 13, 14, 15, 16, 17, 18};
    return job;
}

TEST(WriteScreenshot, PngTopRowFirst) {
    std::string error;
    // A file left by an earlier run would otherwise let a write that did nothing pass.
    std::remove("shot.png");
    ASSERT_TRUE(writeScreenshot(smallJob("shot.png"), error)) << error;
    int w = 0, h = 0, n = 0;
    // The final 3 asks for RGB pixels, while n receives the channel count stored in the file, so n
    // == 3 also shows that no alpha was written.
    unsigned char* px = stbi_load("shot.png", &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(n, 3);
    const std::vector<unsigned char> got(px, px + 18);
    stbi_image_free(px);
    EXPECT_EQ(got, (std::vector<unsigned char>{10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(WriteScreenshot, FailuresSayWhyAndLeaveNoFile) {
    std::string error;
    EXPECT_FALSE(writeScreenshot(smallJob("no-such-folder/shot.png"), error));
    EXPECT_FALSE(error.empty());
    ScreenshotJob shortJob = smallJob("short.png");
    // Leaves 17 bytes where 3 x 2 x 3 = 18 are needed; the job must be refused before a file
    // appears.
    shortJob.rgb.pop_back();
    error.clear();
    EXPECT_FALSE(writeScreenshot(shortJob, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(exists("short.png"));
}

TEST(ScreenshotWriter, ShotsInOneSecondGetTheirOwnNamesAndAllAreWritten) {
    // Read once and handed to each submit, so the three shots share a second even if the clock
    // moves on meanwhile.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string first = screenshotName(local, [](const std::string&) { return false; });
    const std::string stem = first.substr(0, first.size() - 4);
    // Clears what an earlier run left, or the counters would start higher than the expected -2.
    for (const std::string& n : {first, stem + "-2.png", stem + "-3.png", stem + "-4.png"}) std::remove(n.c_str());
    { std::ofstream(first) << "a player's older file"; }

    testing::internal::CaptureStdout();
    std::vector<std::string> names;
    {
        ScreenshotWriter writer;
        // Names are given out here, before finish, so a later shot must avoid a name whose file
        // may not be written yet. The job name is unused; just the pixels are taken.
        for (int i = 0; i < 3; ++i) names.push_back(writer.submit(3, 2, smallJob("").rgb, now));
        writer.finish();
    }
    // Collected after finish and the writer's destruction, so that the worker's lines are all in.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(names, (std::vector<std::string>{stem + "-2.png", stem + "-3.png", stem + "-4.png"}));
    EXPECT_EQ(out, "Saved " + names[0] + "\nSaved " + names[1] + "\nSaved " + names[2] + "\n");
    for (const std::string& n : names) {
        int w = 0, h = 0, c = 0;
        unsigned char* px = stbi_load(n.c_str(), &w, &h, &c, 3);
        EXPECT_NE(px, nullptr) << n;
        EXPECT_EQ(w * h, 6) << n;
        stbi_image_free(px);
    }
    // The first name was taken by this file, which must keep its content.
    std::ifstream older(first);
    std::string text;
    std::getline(older, text);
    EXPECT_EQ(text, "a player's older file");
}

}  // namespace
}  // namespace tov
