#include "scene/InputMethod.h"

#include "support/SmallWorlds.h"
#include "gameplay/Movement.h"

#include <vector>

namespace tov {
namespace {

TEST(InputMethodTest, TheSettingChoosesTheObject) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 5}, {6, 0}, {-1, 0}};
    for (const auto& [setting, kind] : cases) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(createInputMethod(setting, nullptr, nullptr, nullptr)->kind(), kind);
    }
}

TEST(KeyToggleTest, ActsOncePerPressHoweverLongTheKeyIsHeld) {
    // Each frame: the key's level, whether the frame reaches the toggling step, and whether
    // the toggle acts then.
    struct Frame {
        bool held, reached, acts;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    } cases[] = {
        {"a press of several frames", {{true, true, true}, {true, true, false}, {true, true, false}, {false, true, false}}},
        {"two presses", {{true, true, true}, {false, true, false}, {true, true, true}, {true, true, false}}},
        {"held at the start counts as one press", {{true, true, true}, {true, true, false}}},
        // A press whose first frames skip the step (the palette opened in the same frame)
        // acts on the first frame that reaches it; a release during skipped frames re-arms.
        {"first frames skipped", {{true, false, false}, {true, false, false}, {true, true, true}, {true, true, false}}},
        {"released while skipped", {{true, true, true}, {false, false, false}, {true, true, true}}},
        {"never held", {{false, true, false}, {false, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyToggle toggle;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const Frame& f = c.frames[i];
            toggle.see(f.held);
            if (f.reached) {
                EXPECT_EQ(toggle.fires(f.held), f.acts) << "frame " << i;
            }
        }
    }
}

class TouchTest : public testing::WorldFixture {};

TEST_F(TouchTest, DraggingTurnsTheViewExceptWithTheKeyboardAndMouseMethod) {
    Movement movement(camera.get(), terrain.get(), nullptr);
    for (int setting : {0, 3}) {
        SCOPED_TRACE(setting);
        auto im = createInputMethod(setting, nullptr, &movement, nullptr);
        const Vec3 forward = camera->forward;
        im->touch(100, 100, 16);  // the first position only starts the touch
        EXPECT_EQ(camera->forward, forward);
        im->touch(140, 100, 16);
        im->touchEnd();
        EXPECT_EQ(camera->forward != forward, setting == 0);
    }
}

}  // namespace
}  // namespace tov
