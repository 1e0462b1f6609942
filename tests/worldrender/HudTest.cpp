/*
 * Checks the HUD's layout numbers, item selection, messages and feedback timing without reading a
 * pixel. The layout functions are run against tables of worked positions; the HudRenderer tests
 * build a fresh renderer on the world fixture and read its quads back from client-side vertex
 * arrays through quadRect and expectRect. Time moves only when a test advances the test clock. Two
 * vertical directions meet here: pointer positions count y down from the top of the window, while
 * mesh and hotbar coordinates count it up from the bottom.
 */
#include "worldrender/HudRenderer.h"

#include <algorithm>

#include "support/SmallWorlds.h"
#include "render/Mesh.h"
#include "render/VertexStorage.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/Daylight.h"

namespace tov {
namespace {

struct Rect {
    float x0, y0, x1, y1;
};

// The pixel rectangle a quad covers, read back from its vertex floats.
Rect quadRect(const Mesh* mesh) {
    const auto* storage = dynamic_cast<const VertexArray*>(mesh->storage.get());
    EXPECT_NE(storage, nullptr);
    // Starts inside out, so a mesh without vertices returns a rectangle that matches no expected
    // one.
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used in one that returns a
    // value, so the null case (a mesh not held in a VertexArray) leaves here.
    if (!storage) return r;
    const int n = storage->floatCount() / 9;
    for (int i = 0; i < n; ++i) {
        const float* v = storage->data() + 9 * i;
        r.x0 = std::min(r.x0, v[0]);
        r.y0 = std::min(r.y0, v[1]);
        r.x1 = std::max(r.x1, v[0]);
        r.y1 = std::max(r.y1, v[1]);
    }
    return r;
}

void expectRect(const Mesh* mesh, float x0, float y0, float x1, float y1) {
    ASSERT_NE(mesh, nullptr);
    const Rect r = quadRect(mesh);
    EXPECT_FLOAT_EQ(r.x0, x0);
    EXPECT_FLOAT_EQ(r.y0, y0);
    EXPECT_FLOAT_EQ(r.x1, x1);
    EXPECT_FLOAT_EQ(r.y1, y1);
}

TEST(PaletteTest, RegionsAt800x480) {
    struct Case {
        int x, y, item;
    };
    // Grid example: (400, 250) is column (400 - 160) / 60 = 4 and row 250 / 60 = 4, so item 4 * 8
    // + 4 = 36. Side column example: y = 300 is cell 300 / 54 = 5, and with the two door cells
    // first that is item 64 + 5 - 2 = 67.
    const Case cases[] = {
        // The 8 x 8 grid: x 160..640, tiles of 60 pixels, row 0 at the top.
        {160, 0, 0},   {219, 59, 0},  {220, 0, 1},   {160, 60, 8},   {639, 479, 63}, {400, 250, 36},
        {159, 100, -1}, {700, 100, -1},
        // The side column: x >= 746, y <= 432, cells of 54 pixels: door, door, items 64..69.
        {746, 0, 70},  {799, 53, 70}, {799, 54, 70}, {799, 108, 64}, {770, 300, 67}, {799, 431, 69},
        // Corner buttons in the bottom row (y >= 444): cart at the right, post at the left.
        {799, 479, 200}, {764, 444, 200}, {0, 479, 201}, {36, 444, 201}, {37, 470, -1}, {760, 450, -1},
        {100, 443, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(paletteItemAt(c.x, c.y, 800, 480), c.item);
    }
}

TEST(PaletteTest, ItemTilesAndHeldForms) {
    struct Case {
        int item, row, column;
        bool cube, picture;
    };
    // The grid items sit at row item / 8, column item % 8: 9 gives (1, 1). The side column's 64,
    // 66 and 69 sit at row item - 62 of column 8, the door 70 at its row 0. Item 66 sets both
    // flags, so cube and picture do not exclude each other.
    const Case cases[] = {
        {0, 0, 0, true, false},    {9, 1, 1, true, false},    {63, 7, 7, true, false},
        {64, 2, 8, false, true},   {66, 4, 8, true, true},    {69, 7, 8, false, true},
        {70, 0, 8, false, true},   {200, 7, 9, false, true},  {201, 4, 11, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const ItemTile t = itemTile(c.item);
        EXPECT_EQ(t.row, c.row);
        EXPECT_EQ(t.column, c.column);
        EXPECT_EQ(t.cube, c.cube);
        EXPECT_EQ(t.isPicture, c.picture);
    }
}

TEST(PaletteTest, FrameRateReadout) {
    // A frame of 0 ms has to give a fixed value instead of dividing by zero; the others are 1000 /
    // ms rounded down.
    EXPECT_EQ(fpsValue(0), 99999);
    EXPECT_EQ(fpsValue(16), 62);
    EXPECT_EQ(fpsValue(1000), 1);
    EXPECT_EQ(fpsValue(3000), 0);
}

class HudTest : public testing::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        hud = std::make_unique<HudRenderer>(gl, terrain.get(), nullptr, camera.get(), &sky);
    }
    // Declared before hud and so destroyed after it, because hud is given its address.
    Sky sky;
    std::unique_ptr<HudRenderer> hud;
};

TEST_F(HudTest, ScaleFollowsTheWindowHeight) {
    EXPECT_FLOAT_EQ(hud->scale, 2.25f);  // 480 / 320 * 1.5
}

TEST_F(HudTest, AMessageShowsForItsTimeThenGoes) {
    EXPECT_EQ(hud->currentMessage(), "");
    hud->showMessage("SAVE FAILED");
    EXPECT_EQ(hud->currentMessage(), "SAVE FAILED");
    testclock::advance(HudRenderer::kMessageMs - 1);
    EXPECT_EQ(hud->currentMessage(), "SAVE FAILED");
    // At exactly kMessageMs the message is already gone: the end of its time is not included.
    testclock::advance(1);
    EXPECT_EQ(hud->currentMessage(), "");
    hud->showMessage("SAVE FAILED");  // a second failure shows it again, for the full time
    testclock::advance(HudRenderer::kMessageMs / 2);
    EXPECT_EQ(hud->currentMessage(), "SAVE FAILED");
}

TEST_F(HudTest, FixedQuadsAt800x480) {
    hud->setup();
    expectRect(hud->crosshairMesh(), 384, 224, 416, 256);
    expectRect(hud->paletteGridMesh(), 160, 0, 640, 480);
    // The eight cells of 54 pixels fill 432 from the top, so with y counted upward the column
    // spans 480 - 432 = 48 to 480.
    expectRect(hud->paletteColumnMesh(), 746, 48, 800, 480);
    expectRect(hud->cartButtonMesh(), 764, 0, 800, 36);
    expectRect(hud->postButtonMesh(), 0, 0, 36, 36);
}

TEST_F(HudTest, SelectingAnItemBuildsTheHeldMeshesAndTheIcon) {
    hud->selectItem(5);
    EXPECT_EQ(hud->currentItem, 5);
    EXPECT_FALSE(hud->heldIsPicture);
    ASSERT_NE(hud->heldMesh(), nullptr);
    EXPECT_EQ(hud->heldMesh()->storage->vertexCount, 36);  // a cube
    EXPECT_FLOAT_EQ(hud->heldMeshShaded()->brightness, 0.5f * hud->heldMesh()->brightness);
    expectRect(hud->selectionIconMesh(), 0, 408, 72, 480);

    hud->selectItem(70);
    EXPECT_TRUE(hud->heldIsPicture);
    EXPECT_EQ(hud->heldMesh()->storage->vertexCount, 6);  // a flat picture

    hud->selectItem(-1);  // the sky's rebuild keeps the item
    EXPECT_EQ(hud->currentItem, 70);
    EXPECT_EQ(hud->heldMesh()->storage->vertexCount, 6);
}

TEST_F(HudTest, PickingThePaletteSelectsTheItemUnderThePointer) {
    hud->setup();
    EXPECT_EQ(hud->pickPalette(799, 108), 64);
    EXPECT_EQ(hud->currentItem, 64);
    // x = 100 is left of the grid, which starts at 160; a miss leaves the selected item alone.
    EXPECT_EQ(hud->pickPalette(100, 300), -1);
    EXPECT_EQ(hud->currentItem, 64);
}

TEST_F(HudTest, FeedbackRestartsItsAnimationAndStopsTheOther) {
    hud->showRemoveFeedback();
    EXPECT_TRUE(hud->swing.active);
    testclock::advance(100);
    hud->showPlaceFeedback();
    EXPECT_FALSE(hud->swing.active);
    EXPECT_TRUE(hud->dip.active);
    EXPECT_EQ(hud->dip.startTime, testclock::now());
    testclock::advance(100);
    hud->showPlaceFeedback();  // a second placement starts the dip from zero again
    EXPECT_EQ(hud->dip.startTime, testclock::now());
    EXPECT_FLOAT_EQ(hud->dip.progress, 0.0f);
    // Counted from the second placement. Nothing steps the animation in between, so over() has to
    // work from the clock.
    testclock::advance(251);
    EXPECT_TRUE(hud->dip.over());
}

}  // namespace
}  // namespace tov

namespace tov {
namespace {

// The hotbar's nine slots at the bottom centre, clear of the message line above them.
TEST(HotbarLayoutTest, NineSlotsCentredAtTheBottom) {
    struct Case {
        int w, h, size, x0;
    };
    // For 1024 x 600: pitch 45 + 4 = 49, total width 8 * 49 + 45 = 437, x0 = (1024 - 437) / 2 =
    // 293 rounded down. That leaves 294 on the right, hence the tolerance of 1 below.
    for (const Case& c : {Case{800, 480, 36, 222}, Case{1024, 600, 45, 293}, Case{512, 360, 27, 118}}) {
        const HotbarLayout l = hotbarLayout(c.w, c.h);
        EXPECT_EQ(l.size, c.size) << c.w;
        EXPECT_EQ(l.x0, c.x0) << c.w;
        EXPECT_EQ(l.pitch, l.size + 4);
        // Centred: as much room left of the first slot as right of the last.
        EXPECT_NEAR(l.x0, c.w - (l.x0 + 8 * l.pitch + l.size), 1) << c.w;
        EXPECT_LT(l.y0 + l.size + l.frame, messageLineBottom(c.w, c.h)) << c.w;
    }
    EXPECT_EQ(messageLineBottom(800, 480), 48);
}

}  // namespace
}  // namespace tov
