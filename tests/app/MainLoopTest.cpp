// The main loop's rules against a scripted backend and the test clock.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "core/Clock.h"

namespace tov {
namespace {

// Everything the loop did, in order, as short words.
std::vector<std::string> journal;

class ScriptedBackend : public LoopBackend {
public:
    std::deque<LoopEvent> events;
    HeldKeys keys;
    int dx = 0, dy = 0;
    unsigned buttons = 0;
    std::vector<bool> grabCalls;
    std::vector<unsigned> sleeps;
    int swaps = 0;

    bool nextEvent(LoopEvent& e) override {
        if (events.empty()) return false;
        e = events.front();
        events.pop_front();
        return true;
    }
    HeldKeys readKeys() override { return keys; }
    unsigned modifiers() override { return 0x40; }  // left control
    int captures = 0;
    void captureFrame() override {
        ++captures;
        journal.push_back("capture");
    }
    void setInputGrab(bool grabbed) override { grabCalls.push_back(grabbed); }
    unsigned relativeMouse(int& x, int& y) override {
        x = dx;
        y = dy;
        return buttons;
    }
    void swapBuffers() override {
        ++swaps;
        journal.push_back("swap");
    }
    void sleep(unsigned ms) override {
        sleeps.push_back(ms);
        testclock::advance(ms);
    }
};

// A state that logs its calls under its name and runs optional hooks.
class FakeState : public State {
public:
    explicit FakeState(std::string name) : name_(std::move(name)) {}
    ~FakeState() override { journal.push_back(name_ + ".destroyed"); }

    std::function<void()> onKeys, onDraw;
    std::vector<unsigned> dts;
    InputSnapshot lastKeys;
    unsigned lastModifiers = 0;
    int lastDx = 0, lastDy = 0, lastWheel = 0;
    PointerButtons lastButtons;

    void handleKeys(const InputSnapshot& keys, unsigned modifiers, unsigned dt) override {
        journal.push_back(name_ + ".keys");
        lastKeys = keys;
        lastModifiers = modifiers;
        if (onKeys) onKeys();
    }
    void handlePointer(int dx, int dy, int wheel, const PointerButtons& b, unsigned dt) override {
        journal.push_back(name_ + ".pointer");
        lastDx = dx;
        lastDy = dy;
        lastWheel = wheel;
        lastButtons = b;
    }
    void updateAndDraw(unsigned dt) override {
        journal.push_back(name_ + ".draw");
        dts.push_back(dt);
        if (onDraw) onDraw();
    }
    void report(StateReport& out) const override {
        journal.push_back(name_ + ".report");
        out.add("state", name_);
    }

private:
    std::string name_;
};

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        testclock::install(1000);
    }
    void TearDown() override {
        StateManager::destroyInstance();
        setTickSource(nullptr);
    }
    FakeState* install(const char* name) {
        auto s = std::make_unique<FakeState>(name);
        FakeState* raw = s.get();
        StateManager::instance()->setState(std::move(s));
        return raw;
    }
    ScriptedBackend backend;
};

TEST(FrameArithmetic, CapAndPadding) {
    struct Case { uint32_t start, now; unsigned dt, pad; };
    const Case cases[] = {
        {1000, 1005, 5, 7},         // a 5 ms frame is padded to 12
        {1000, 1012, 12, 0},        // exactly the minimum: no sleep
        {1000, 1011, 11, 1},
        {1000, 2999, 1999, 0},
        {1000, 3000, 2000, 0},      // 2000 and beyond report 2000
        {1000, 90000, 2000, 0},
        {0xFFFFFFFBu, 3, 8, 4},     // the tick count wrapping: unsigned difference
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.now);
        EXPECT_EQ(cappedFrameTime(c.start, c.now), c.dt);
        EXPECT_EQ(framePadding(c.start, c.now), c.pad);
    }
}

TEST_F(MainLoopTest, PadsShortFramesAndReportsWholePreviousFrame) {
    FakeState* s = install("a");
    int frames = 0;
    s->onDraw = [&] {
        // Frame work: 5 ms, then a 3000 ms stall, then 20 ms.
        const uint32_t work[] = {5, 3000, 20, 1};
        testclock::advance(work[frames]);
        if (++frames == 4) StateManager::instance()->requestQuit();
    };
    runMainLoop(backend);
    ASSERT_EQ(frames, 4);
    // First frame: nothing has passed yet. Then 5 + 7 padding, the stall capped, 20 unpadded.
    EXPECT_EQ(s->dts, (std::vector<unsigned>{0, 12, 2000, 20}));
    EXPECT_EQ(backend.sleeps, (std::vector<unsigned>{7, 11}));
    EXPECT_EQ(backend.swaps, 4);
}

TEST_F(MainLoopTest, QuitBeforeStartRunsNoFrame) {
    FakeState* s = install("a");
    StateManager::instance()->requestQuit();
    runMainLoop(backend);
    EXPECT_TRUE(s->dts.empty());
    EXPECT_EQ(backend.swaps, 0);
}

TEST_F(MainLoopTest, QuitEventEndsLoopAfterCurrentFrameDespiteLaterEvents) {
    FakeState* s = install("a");
    backend.events = {{LoopEvent::Quit, 0}, {LoopEvent::Other, 0}, {LoopEvent::ButtonDown, 1}};
    runMainLoop(backend);
    EXPECT_TRUE(StateManager::instance()->quitRequested());
    EXPECT_EQ(s->dts.size(), 1u);  // the frame still completes
    EXPECT_EQ(journal, (std::vector<std::string>{"a.keys", "a.pointer", "a.draw", "swap"}));
}

TEST_F(MainLoopTest, EscapeRequestsQuit) {
    install("a");
    backend.keys.escape = true;
    runMainLoop(backend);
    EXPECT_TRUE(StateManager::instance()->quitRequested());
    EXPECT_EQ(backend.swaps, 1);
}

TEST_F(MainLoopTest, FirstWheelClickOfAFrameWins) {
    FakeState* s = install("a");
    struct Case { std::deque<LoopEvent> events; int wheel; };
    const Case cases[] = {
        {{{LoopEvent::ButtonDown, 4}, {LoopEvent::ButtonDown, 5}}, 1},
        {{{LoopEvent::ButtonDown, 5}, {LoopEvent::ButtonDown, 4}}, -1},
        {{{LoopEvent::ButtonDown, 1}, {LoopEvent::ButtonDown, 3}, {LoopEvent::ButtonDown, 5}}, -1},
        {{{LoopEvent::Other, 0}}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        backend.events = c.events;
        pollInput(backend, 12);
        EXPECT_EQ(s->lastWheel, c.wheel);
    }
}

TEST_F(MainLoopTest, DeliversKeysModifiersMotionAndButtons) {
    FakeState* s = install("a");
    backend.keys.snapshot.keyW = 1;
    backend.keys.snapshot.keySpace = 1;
    backend.dx = -7;
    backend.dy = 3;
    backend.buttons = 1u | 4u;  // left and right
    pollInput(backend, 33);
    EXPECT_EQ(s->lastKeys.keyW, 1);
    EXPECT_EQ(s->lastKeys.keySpace, 1);
    EXPECT_EQ(s->lastKeys.keyReturn, 0);
    EXPECT_EQ(s->lastModifiers, 0x40u);
    EXPECT_EQ(s->lastDx, -7);
    EXPECT_EQ(s->lastDy, 3);
    EXPECT_EQ(s->lastButtons.left, 1);
    EXPECT_EQ(s->lastButtons.middle, 0);
    EXPECT_EQ(s->lastButtons.right, 1);
}

// A slow frame can hold a whole click, or a release and the next press: each change still
// reaches a frame of its own, in order, and a press after the other button's release a frame
// after it; frames with no change see the state read.
TEST_F(MainLoopTest, EveryButtonChangeReachesAFrameOfItsOwn) {
    struct Frame { std::deque<LoopEvent> events; unsigned read; int left, right; };
    const LoopEvent leftDown{LoopEvent::ButtonDown, 1}, leftUp{LoopEvent::ButtonUp, 1};
    const LoopEvent rightDown{LoopEvent::ButtonDown, 3}, rightUp{LoopEvent::ButtonUp, 3};
    const std::vector<std::vector<Frame>> runs = {
        // a click within one frame: down in that frame, up in the next
        {{{leftDown, leftUp}, 0u, 1, 0}, {{}, 0u, 0, 0}},
        // held over frames, as before
        {{{rightDown}, 4u, 0, 1}, {{}, 4u, 0, 1}, {{rightUp}, 0u, 0, 0}, {{}, 0u, 0, 0}},
        // released and pressed again within one frame: a frame up, then down
        {{{rightDown}, 4u, 0, 1}, {{rightUp, rightDown}, 4u, 0, 0}, {{}, 4u, 0, 1}, {{rightUp}, 0u, 0, 0}},
        // two whole clicks within one frame, of both buttons
        {{{leftDown, leftUp, rightDown, rightUp}, 0u, 1, 1}, {{}, 0u, 0, 0}},
        // a press read before its event arrives (pumped while the keys were read)
        {{{}, 1u, 1, 0}, {{leftDown}, 1u, 1, 0}, {{leftUp}, 0u, 0, 0}},
        // one button released and the other pressed within one frame: a frame with both up
        // comes first (the scene acts on a press only after one), then the press
        {{{rightDown}, 4u, 0, 1}, {{rightUp, leftDown}, 1u, 0, 0}, {{}, 1u, 1, 0}, {{leftUp}, 0u, 0, 0}},
        {{{leftDown}, 1u, 1, 0}, {{rightDown, leftUp}, 4u, 0, 0}, {{}, 4u, 0, 1}, {{rightUp}, 0u, 0, 0}},
        // both pressed together still come together
        {{{leftDown, rightDown}, 5u, 1, 1}, {{leftUp, rightUp}, 0u, 0, 0}},
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        ScriptedBackend fresh;
        FakeState* s = install("a");
        for (size_t f = 0; f < runs[r].size(); ++f) {
            fresh.events = runs[r][f].events;
            fresh.buttons = runs[r][f].read;
            pollInput(fresh, 100);
            EXPECT_EQ(s->lastButtons.left, runs[r][f].left) << "run " << r << ", frame " << f;
            EXPECT_EQ(s->lastButtons.right, runs[r][f].right) << "run " << r << ", frame " << f;
        }
    }
}

// Keys likewise: a tap within one slow frame is down in that frame and up in the next, a
// release and a new press within one frame give a frame up; keys with no change waiting show
// the state read. The loop hands every key event to the latch before the keys are read.
TEST_F(MainLoopTest, EveryKeyChangeReachesAFrameOfItsOwn) {
    struct Frame { std::deque<LoopEvent> events; bool read; bool seen; };
    const int p = 'p', f = 'f';
    const LoopEvent pDown{LoopEvent::KeyDown, 0, p}, pUp{LoopEvent::KeyUp, 0, p};
    const LoopEvent fDown{LoopEvent::KeyDown, 0, f};
    const std::vector<std::vector<Frame>> runs = {
        // a tap within one frame
        {{{pDown, pUp}, false, true}, {{}, false, false}, {{}, false, false}},
        // held over frames, as before
        {{{pDown}, true, true}, {{}, true, true}, {{pUp}, false, false}},
        // released and pressed again within one frame
        {{{pDown}, true, true}, {{pUp, pDown}, true, false}, {{}, true, true}},
        // two taps within one frame: down, up, down, up
        {{{pDown, pUp, pDown, pUp}, false, true}, {{}, false, false}, {{}, false, true}, {{}, false, false}},
        // another key's change leaves P as read
        {{{fDown}, true, true}},
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        ScriptedBackend fresh;
        install("a");
        for (size_t i = 0; i < runs[r].size(); ++i) {
            fresh.events = runs[r][i].events;
            pollInput(fresh, 100);
            EXPECT_EQ(fresh.keyLatch.held(p, runs[r][i].read), runs[r][i].seen) << "run " << r << ", frame " << i;
        }
    }
}

TEST_F(MainLoopTest, GrabKeysReleaseThenGrab) {
    install("a");
    struct Case { bool g, h; std::vector<bool> calls; };
    const Case cases[] = {
        {true, false, {false}},
        {false, true, {true}},
        {true, true, {false, true}},  // both held: ends grabbed
        {false, false, {}},
    };
    for (const Case& c : cases) {
        backend.grabCalls.clear();
        backend.keys.releaseGrab = c.g;
        backend.keys.grab = c.h;
        pollInput(backend, 12);
        EXPECT_EQ(backend.grabCalls, c.calls);
    }
}

TEST_F(MainLoopTest, StateReplacedInHandleKeysIsDestroyedAndItsSuccessorGetsThePointer) {
    FakeState* a = install("a");
    a->onKeys = [] {
        // As the splash screen does: replace itself as its last act.
        StateManager::instance()->setState(std::make_unique<FakeState>("b"));
    };
    backend.events = {{LoopEvent::ButtonDown, 4}};
    bool drawnOnce = false;
    pollInput(backend, 12);
    auto* b = static_cast<FakeState*>(StateManager::instance()->current());
    b->onDraw = [&] {
        drawnOnce = true;
        StateManager::instance()->requestQuit();
    };
    EXPECT_EQ(journal, (std::vector<std::string>{"a.keys", "a.destroyed", "b.pointer"}));
    EXPECT_EQ(b->lastWheel, 1);
    runMainLoop(backend);
    EXPECT_TRUE(drawnOnce);
}

TEST_F(MainLoopTest, StateReplacedDuringFrameIsTheOneDrawn) {
    FakeState* a = install("a");
    a->onKeys = [] { StateManager::instance()->setState(std::make_unique<FakeState>("b")); };
    backend.keys.escape = true;  // one frame only
    runMainLoop(backend);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.keys", "a.destroyed", "b.pointer", "b.draw", "swap"}));
}

TEST_F(MainLoopTest, ReportsEachFrameAfterTheSwapFromTheStateThenCurrent) {
    FakeState* a = install("a");
    int frames = 0;
    a->onDraw = [] { testclock::advance(20); };
    // The second frame hands over to b: b draws and reports that frame.
    a->onKeys = [&] {
        if (++frames == 2) StateManager::instance()->setState(std::make_unique<FakeState>("b"));
    };
    std::vector<std::string> lines;
    runMainLoop(backend, [&](const std::string& line) {
        lines.push_back(line);
        journal.push_back("line");
        if (lines.size() == 3) StateManager::instance()->requestQuit();
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"frame\":1,\"ticks\":1020,\"state\":\"a\"}\n",
                                               "{\"frame\":2,\"ticks\":1020,\"state\":\"b\"}\n",
                                               "{\"frame\":3,\"ticks\":1032,\"state\":\"b\"}\n"}));
    const std::vector<std::string> first(journal.begin(), journal.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::string>{"a.keys", "a.pointer", "a.draw", "swap", "a.report", "line"}));
}

TEST_F(MainLoopTest, WithoutASinkNoReportIsMade) {
    FakeState* a = install("a");
    a->onDraw = [] { StateManager::instance()->requestQuit(); };
    runMainLoop(backend);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.keys", "a.pointer", "a.draw", "swap"}));
}

TEST_F(MainLoopTest, ScreenshotKeyTakesOneShotPerPressAfterDrawingBeforeTheSwap) {
    FakeState* s = install("a");
    // The key's level in each frame: held three frames, let go, pressed again.
    const bool held[] = {true, true, true, false, true, false};
    int frame = 0;
    backend.keys.screenshot = held[0];
    s->onDraw = [&] {
        if (++frame == 6) StateManager::instance()->requestQuit();
        else backend.keys.screenshot = held[frame];
    };
    runMainLoop(backend);
    EXPECT_EQ(backend.captures, 2);
    const std::vector<std::string> firstFrame = {"a.keys", "a.pointer", "a.draw", "capture", "swap"};
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 5), firstFrame);
}

TEST(StateManagerTest, OldStateGoesBeforeTheNewOneIsCurrentAndShutdownDestroysTheLast) {
    journal.clear();
    int setups = 0;
    static int* setupCount = nullptr;
    setupCount = &setups;
    StateManager::setSetupHook([] { ++*setupCount; });
    StateManager* m = StateManager::instance();
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(StateManager::instance(), m);  // one manager
    EXPECT_EQ(m->current(), nullptr);

    struct Watcher : FakeState {
        Watcher(const char* n, StateManager* m) : FakeState(n), manager(m) {}
        ~Watcher() override {
            // Whatever the manager shows while this state dies must not be its successor.
            journal.push_back(manager->current() == this ? "self" : manager->current() ? "other" : "none");
        }
        StateManager* manager;
    };
    m->setState(std::make_unique<Watcher>("a", m));
    m->setState(std::make_unique<Watcher>("b", m));
    EXPECT_EQ(journal, (std::vector<std::string>{"none", "a.destroyed"}));
    journal.clear();
    StateManager::destroyInstance();
    EXPECT_EQ(journal, (std::vector<std::string>{"none", "b.destroyed"}));
    StateManager::instance();  // a later instance() makes a new manager
    EXPECT_EQ(setups, 2);
    StateManager::destroyInstance();
    StateManager::setSetupHook(nullptr);
}

// The menu and the scene reach each other only through the installed factory: a state that
// asks it for a screen gets that screen current, and the factory outlives the manager.
TEST(StateManagerTest, StatesHandOverThroughTheInstalledScreenFactory) {
    struct Screens : ScreenFactory {
        std::vector<std::string> asked;
        std::unique_ptr<State> menu(StateManager*, bool cameFromGame) override {
            asked.push_back(cameFromGame ? "menu from game" : "menu");
            return std::make_unique<FakeState>("menu");
        }
        std::unique_ptr<State> newWorld(StateManager*, int, int, bool, bool) override {
            return std::make_unique<FakeState>("world");
        }
        std::unique_ptr<State> storedWorld(StateManager*, const char* name, bool, bool) override {
            asked.push_back(std::string("stored ") + name);
            return std::make_unique<FakeState>("world");
        }
    } screens;
    journal.clear();
    StateManager::setScreens(&screens);
    StateManager::destroyInstance();
    StateManager* m = StateManager::instance();
    auto world = std::make_unique<FakeState>("scene");
    world->onKeys = [m] { m->setState(StateManager::screens().menu(m, true)); };
    m->setState(std::move(world));
    m->current()->handleKeys(InputSnapshot(), 0, 16);
    m->setState(StateManager::screens().storedWorld(m, "World2.dump", false, false));
    EXPECT_EQ(screens.asked, (std::vector<std::string>{"menu from game", "stored World2.dump"}));
    EXPECT_EQ(journal, (std::vector<std::string>{"scene.keys", "scene.destroyed", "menu.destroyed"}));
    StateManager::destroyInstance();
    StateManager::setScreens(nullptr);
}

TEST(StateManagerDeathTest, AskingForAScreenWithoutAFactoryEndsTheProgram) {
    StateManager::setScreens(nullptr);
    EXPECT_EXIT(StateManager::screens(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace tov
