#include "scene/InputMethod.h"

#include "SceneTestSupport.h"
#include "gameplay/Movement.h"

namespace tov {
namespace {

TEST(InputMethodTest, TheSettingChoosesTheObject) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 5}, {6, 0}, {-1, 0}};
    for (const auto& [setting, kind] : cases) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(createInputMethod(setting, nullptr, nullptr, nullptr)->kind(), kind);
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
