// The autosave: due after the period of play counted on the game clock, one save at a time,
// finish() waits for the running save, failures are handed back once.
#include <gtest/gtest.h>

#include <Poco/Event.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "world/Autosaver.h"

namespace tov {
namespace {

// A save that records what it wrote and can be held until the test lets it go.
struct FakeSave {
    Poco::Event entered{Poco::Event::EVENT_AUTORESET};
    Poco::Event release{Poco::Event::EVENT_MANUALRESET};
    std::atomic<int> inside{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> done{0};
    std::vector<std::string> names;  // written by the worker; read after finish()
    bool fail = false;

    FakeSave() { release.set(); }

    Autosaver::SaveFunction function() {
        return [this](const WorldSnapshot& s) {
            const int now = ++inside;
            if (now > mostAtOnce) mostAtOnce = now;
            entered.set();
            release.wait();
            names.push_back(s.name);
            --inside;
            ++done;
            SaveResult r;
            if (fail) {
                r.ok = false;
                r.file = s.name;
                r.reason = "No space left on device";
            }
            return r;
        };
    }
};

WorldSnapshot named(const std::string& name) {
    WorldSnapshot s;
    s.name = name;
    s.blocks.assign(16, 7);
    return s;
}

class AutosaverTest : public ::testing::Test {
protected:
    void SetUp() override { testclock::install(1000); }
    void TearDown() override { setTickSource(nullptr); }
};

TEST_F(AutosaverTest, DueAfterThePeriodOfPlayOnly) {
    struct Case {
        int seconds;
        uint32_t firstDueAfterMs;  // 0: never
    };
    for (const Case c : {Case{5, 5000}, Case{1, 1000}, Case{300, 300000}, Case{0, 0}, Case{-3, 0}}) {
        SCOPED_TRACE(c.seconds);
        testclock::install(1000);
        FakeSave fake;
        Autosaver saver(c.seconds, fake.function());
        EXPECT_FALSE(saver.update(ticks()));  // the count starts here
        if (c.firstDueAfterMs == 0) {
            testclock::advance(1000000);
            EXPECT_FALSE(saver.update(ticks()));
            continue;
        }
        testclock::advance(c.firstDueAfterMs - 1);
        EXPECT_FALSE(saver.update(ticks()));
        testclock::advance(1);
        EXPECT_TRUE(saver.update(ticks()));
        EXPECT_TRUE(saver.update(ticks()));  // stays due until a save starts
        saver.start(named("World0.dump"));
        saver.finish();
        EXPECT_FALSE(saver.update(ticks()));  // the count restarted
        testclock::advance(c.firstDueAfterMs);
        EXPECT_TRUE(saver.update(ticks()));
    }
}

TEST_F(AutosaverTest, CountsAcrossTheClockWrapping) {
    testclock::install(0xFFFFF000u);
    FakeSave fake;
    Autosaver saver(5, fake.function());
    saver.update(ticks());
    testclock::advance(4000);  // wraps past zero
    EXPECT_FALSE(saver.update(ticks()));
    testclock::advance(1000);
    EXPECT_TRUE(saver.update(ticks()));
}

TEST_F(AutosaverTest, NeverTwoSavesAtOnce) {
    FakeSave fake;
    fake.release.reset();
    Autosaver saver(5, fake.function());
    saver.update(ticks());
    testclock::advance(5000);
    ASSERT_TRUE(saver.update(ticks()));
    saver.start(named("World1.dump"));
    fake.entered.wait();
    EXPECT_TRUE(saver.running());
    // Two more periods pass while the first save is still writing: nothing new is due.
    for (int i = 0; i < 2; ++i) {
        testclock::advance(5000);
        EXPECT_FALSE(saver.update(ticks()));
    }
    fake.release.set();
    saver.finish();
    EXPECT_FALSE(saver.running());
    EXPECT_TRUE(saver.update(ticks()));  // due again once the writer is free
    saver.start(named("World1.dump"));
    saver.finish();
    EXPECT_EQ(fake.mostAtOnce.load(), 1);
    EXPECT_EQ(fake.names, (std::vector<std::string>{"World1.dump", "World1.dump"}));
    EXPECT_EQ(saver.started(), 2);
}

TEST_F(AutosaverTest, FinishWaitsForTheRunningSave) {
    FakeSave fake;
    fake.release.reset();
    Autosaver saver(5, fake.function());
    saver.start(named("World2.dump"));
    fake.entered.wait();
    // The save is let go a little later from another thread; finish() must not return before
    // it has completed.
    std::thread letGo([&fake] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fake.release.set();
    });
    saver.finish();
    EXPECT_EQ(fake.done.load(), 1);
    EXPECT_FALSE(saver.running());
    letGo.join();
    // A save started right after finish() runs alone.
    saver.start(named("World2.dump"));
    saver.finish();
    EXPECT_EQ(fake.done.load(), 2);
    EXPECT_EQ(fake.mostAtOnce.load(), 1);
}

TEST_F(AutosaverTest, DestructorWaitsForTheRunningSave) {
    FakeSave fake;
    fake.release.reset();
    std::thread letGo;
    {
        Autosaver saver(5, fake.function());
        saver.start(named("World3.dump"));
        fake.entered.wait();
        letGo = std::thread([&fake] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            fake.release.set();
        });
    }
    EXPECT_EQ(fake.done.load(), 1);
    letGo.join();
}

TEST_F(AutosaverTest, EachSavesOutcomeIsReportedOnce) {
    FakeSave fake;
    Autosaver saver(5, fake.function());
    EXPECT_EQ(saver.takeOutcome(), Autosaver::Outcome::None);
    fake.fail = true;
    saver.start(named("World4.dump"));
    saver.finish();
    SaveResult failure;
    EXPECT_EQ(saver.takeOutcome(&failure), Autosaver::Outcome::Failed);
    EXPECT_FALSE(failure.ok);
    EXPECT_EQ(saver.takeOutcome(), Autosaver::Outcome::None);
    fake.fail = false;
    saver.start(named("World4.dump"));
    saver.finish();
    EXPECT_EQ(saver.takeOutcome(), Autosaver::Outcome::Saved);
    EXPECT_EQ(saver.takeOutcome(), Autosaver::Outcome::None);
}

TEST_F(AutosaverTest, IdleTimeIsNoPlay) {
    FakeSave fake;
    Autosaver saver(5, fake.function());
    EXPECT_FALSE(saver.update(1000));
    EXPECT_FALSE(saver.update(4000));  // 3 s of play
    saver.idle(60000);                 // a minute paused
    EXPECT_FALSE(saver.update(61000)); // 4 s
    EXPECT_TRUE(saver.update(62000));  // 5 s
}

}  // namespace
}  // namespace tov
