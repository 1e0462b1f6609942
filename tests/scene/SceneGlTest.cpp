// The landscape scene in a real window: set-up, leaving and saving, stored worlds, and the key
// and pointer rules driven through handleKeys / handlePointer as the main loop calls them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>

#include "app/GameScreens.h"
#include "app/SceneWindow.h"
#include "core/Clock.h"
#include "core/FileHelpers.h"
#include "core/Settings.h"
#include "gameplay/Aim.h"
#include "gameplay/AnimalManager.h"
#include "gameplay/Movement.h"
#include "menu/MenuState.h"
#include "render/Mesh.h"
#include "render/VertexStorage.h"
#include "render/math/Camera.h"
#include "scene/LandscapeScene.h"
#include "support/GlContext.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/WorldFiles.h"
#include "worldrender/AnimalRenderer.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/Daylight.h"
#include "worldrender/HudRenderer.h"
#include "worldrender/LandscapeRenderer.h"

namespace tov {
namespace {

testgl::GlContext* context = nullptr;

// One window for the whole program, and the game's screens for the states the scene hands over
// to (the menu reads and writes settings of its own).
class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        context = new testgl::GlContext(800, 480);
        if (!context->ok()) return;
        screens_ = std::make_unique<GameScreens>(menuSettings_, context->gl());
        StateManager::setScreens(screens_.get());  // as the game's entry point does
    }
    void TearDown() override {
        StateManager::destroyInstance();
        StateManager::setScreens(nullptr);
        screens_.reset();
        delete context;
        context = nullptr;
    }

private:
    Settings menuSettings_;
    std::unique_ptr<GameScreens> screens_;
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

void removeWorlds() {
    char name[64];
    for (int n = 1; n <= 8; ++n) {
        std::snprintf(name, sizeof name, "World%d.dump", n);
        deleteWorldFiles(name);
    }
}

bool spawnOf(const char* world, int32_t& x, int32_t& y, int32_t& z) { return readSpawn(world, x, y, z); }

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context && context->ok()) << (context ? context->error() : "no context");
        removeWorlds();
    }
    void TearDown() override {
        scene.reset();
        removeWorlds();
    }

    void newFlatWorld() { newFlatWorld(session); }
    void newFlatWorld(WorldSession& run) {
        scene = std::make_unique<LandscapeScene>(1, StateManager::instance(), 6, false, false, run);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) scene->updateAndDraw(16);
    }

    // Lets the eye land, then looks down steeply so the ground in front is the target.
    void aimAtTheGround() {
        frames(200);
        ASSERT_FALSE(scene->movement().falling);
        scene->movement().look(0, 417, 1);  // 1.25 rad down
        frames(1);
        ASSERT_NE(scene->aim().target(), nullptr);
    }

    void pointer(bool left, bool right, int dx = 0) {
        PointerButtons b;
        b.left = left;
        b.right = right;
        scene->handlePointer(dx, 0, 0, b, 16);
    }

    void keys(const InputSnapshot& k, unsigned modifiers = 0) { scene->handleKeys(k, modifiers, 16); }

    // Cells around the start that differ from the flat world (rows 0 and 1 of block 1).
    int changedCells() {
        int n = 0;
        for (int x = 118; x <= 138; ++x)
            for (int y = 0; y < 10; ++y)
                for (int z = 118; z <= 140; ++z) n += scene->terrain().getBlock({x, y, z}) != (y <= 1 ? 1 : 0);
        return n;
    }

    static Settings withoutAnimals() {
        Settings s;
        s.animalsOff = 1;  // no random animals in the way of the rays
        return s;
    }

    Settings settings = withoutAnimals();
    WorldSession session{settings, context->gl(), gameScenePlatform()};  // a fresh run of the game for every test
    std::unique_ptr<LandscapeScene> scene;
};

TEST_F(SceneTest, ANewFlatWorldStartsFiveAboveTheGroundInTheFirstFreeSlotAndSavesOnLeaving) {
    const unsigned char bytes[4] = {1, 2, 3, 4};
    for (const char* name : {"World1.dump", "World2.dump", "World4.dump"}) writeCompressed(name, bytes, 4);
    newFlatWorld();
    EXPECT_EQ(scene->camera().position, Vec3(128.5f, 6.0f, 128.5f));
    EXPECT_EQ(scene->worldNumber, 3);
    EXPECT_EQ(scene->selectedItem, 0);
    EXPECT_TRUE(scene->removeMode);

    // O replaces the scene by the menu; the scene saves as it goes.
    StateManager* manager = StateManager::instance();
    manager->setState(std::move(scene));
    InputSnapshot k;
    k.keyO = 1;
    manager->current()->handleKeys(k, 0, 16);
    EXPECT_NE(dynamic_cast<MenuState*>(manager->current()), nullptr);
    EXPECT_TRUE(fileExists("World3.dump"));
    EXPECT_TRUE(fileExists("World3.dump.edescr"));
    EXPECT_TRUE(fileExists("World3.dump.entities"));
    int32_t x, y, z;
    ASSERT_TRUE(spawnOf("World3.dump", x, y, z));
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(z, 128);
    manager->setState(nullptr);
}

// The world pass reports its daylight step, and the scene brings what it built with the old
// light up to date in that frame: the held item and the animal models.
TEST_F(SceneTest, ADaylightStepRebuildsTheHeldItemAndTheAnimalModels) {
    GlContext arrays(true, 800, 480);  // the models' colours stay readable
    WorldSession inMemory(settings, arrays, gameScenePlatform());
    testclock::install(100000);
    newFlatWorld(inMemory);
    frames(1);
    ASSERT_FLOAT_EQ(scene->hud().heldMesh()->brightness, 1.0f);
    testclock::advance(96000);  // the cycle's first step of more than 0.1
    frames(1);
    const float d = scene->sky().daylight;
    ASSERT_LT(d, 0.9f);
    EXPECT_FLOAT_EQ(scene->hud().heldMesh()->brightness, d);
    EXPECT_FLOAT_EQ(scene->hud().heldMeshShaded()->brightness, 0.5f * d);
    for (int kind : {0, 1})
        EXPECT_FLOAT_EQ(static_cast<const VertexArray&>(*scene->animalRenderer().model(kind).storage).data()[5], d) << kind;
    scene.reset();
    setTickSource(nullptr);
}

// The run's first landscape draws the detail seed; a later landscape world of the same run
// keeps it and is the world a later landscape of a run is.
TEST_F(SceneTest, TheRunsFirstLandscapeDrawsTheDetailSeedAndLaterWorldsKeepIt) {
    scene = std::make_unique<LandscapeScene>(7, StateManager::instance(), kSourceLandscape, false, false, session);
    ASSERT_TRUE(session.detailSeed.drawn);
    const DetailSeed first = session.detailSeed;
    scene.reset();
    scene = std::make_unique<LandscapeScene>(8, StateManager::instance(), kSourceLandscape, false, false, session);
    EXPECT_EQ(session.detailSeed.value, first.value);
    DetailSeed run = first;
    const Terrain later(kSourceLandscape, 8, &run);
    EXPECT_EQ(scene->terrain().cells(), later.cells());
}

TEST_F(SceneTest, AStoredWorldKeepsItsCellsAndPutsTheEyeAtTheSavedCell) {
    newFlatWorld();
    scene->terrain().setBlock({101, 9, 50}, 7);
    scene->camera().position = Vec3(100.7f, 10.2f, 50.9f);
    scene.reset();  // leaving saves

    scene = std::make_unique<LandscapeScene>("World1.dump", StateManager::instance(), false, false, session);
    EXPECT_EQ(scene->worldNumber, 1);
    EXPECT_EQ(scene->camera().position, Vec3(100.0f, 10.0f, 50.0f));
    EXPECT_EQ(scene->terrain().getBlock({101, 9, 50}), 7);
    EXPECT_EQ(scene->terrain().getBlock({5, 1, 5}), 1);
    scene.reset();

    // A spawn file with -1 in any coordinate is ignored as a whole.
    writeSpawn("World1.dump", 12, 40, -1);
    scene = std::make_unique<LandscapeScene>("World1.dump", StateManager::instance(), false, false, session);
    EXPECT_EQ(scene->camera().position, Vec3(128.5f, 69.0f, 128.5f));
    scene.reset();

    // Far-off coordinates are brought inside the world before the eye goes there, and the
    // first frames (chunks around the eye, the ground below it) run on the clamped values. The
    // clamped cell lies in the flat world's two layers of ground: the eye stands on them.
    writeSpawn("World1.dump", 2147483647, -2147483647 - 1, -70000);
    scene = std::make_unique<LandscapeScene>("World1.dump", StateManager::instance(), false, false, session);
    EXPECT_EQ(scene->camera().position, Vec3(255.0f, 3.0f, 0.0f));
    frames(3);
    scene.reset();

    // A stored eye inside a wall goes up to the first two free cells above it.
    newFlatWorld();
    const std::string walled = worldBaseName(scene->worldNumber);
    for (int y = 2; y <= 20; ++y) scene->terrain().setBlock({60, y, 60}, 5);
    scene->camera().position = Vec3(60.5f, 8.5f, 60.5f);
    scene.reset();
    scene = std::make_unique<LandscapeScene>(walled.c_str(), StateManager::instance(), false, false, session);
    EXPECT_EQ(scene->camera().position, Vec3(60.0f, 22.0f, 60.0f));
}

TEST_F(SceneTest, APressActsOnceAndNotUntilTheButtonsWereUp) {
    newFlatWorld();
    aimAtTheGround();
    pointer(true, false);  // held from before the world started: nothing
    EXPECT_EQ(changedCells(), 0);
    pointer(false, false);
    pointer(true, false);  // a real press: the aimed-at ground cell goes
    EXPECT_EQ(changedCells(), 1);
    EXPECT_TRUE(scene->removeMode);
    for (int i = 0; i < 5; ++i) {  // held on: no more actions
        frames(1);
        pointer(true, false);
    }
    EXPECT_EQ(changedCells(), 1);

    pointer(false, false);
    frames(1);
    pointer(false, true);  // right: place
    EXPECT_FALSE(scene->removeMode);
    EXPECT_EQ(changedCells(), 0);  // the hole is filled again
    pointer(false, false);
    frames(1);
    pointer(true, true);  // both buttons: remove
    EXPECT_TRUE(scene->removeMode);
    EXPECT_EQ(changedCells(), 1);
    EXPECT_GT(scene->lastActionTime, 0u);

    // The flag lives for the run: the next world starts as the last one left it (armed here).
    pointer(false, false);
    scene.reset();
    newFlatWorld();
    aimAtTheGround();
    EXPECT_TRUE(session.pressArmed);
    pointer(true, false);
    EXPECT_EQ(changedCells(), 1);
}

TEST_F(SceneTest, APressThatHitsAnAnimalNeitherChangesBlocksNorTurnsTheView) {
    newFlatWorld();
    aimAtTheGround();
    const Camera& cam = scene->camera();
    const Vec3 p = cam.position + cam.forward * 1.2f;
    scene->animals().spawnAt(p.x, p.y + 0.25f, p.z);  // its box centred on the ray
    frames(1);
    ASSERT_TRUE(scene->animals().animals.back().labelVisible);
    const Vec3 forward = cam.forward;
    pointer(false, false);
    pointer(true, false, 40);
    EXPECT_EQ(changedCells(), 0);
    EXPECT_EQ(scene->animals().animals.back().health, 75);
    EXPECT_EQ(cam.forward, forward);
    pointer(true, false, 40);  // still held: no second blow, the view turns again
    EXPECT_EQ(scene->animals().animals.back().health, 75);
    EXPECT_NE(cam.forward, forward);
}

TEST_F(SceneTest, ThePaletteOpensPicksAndClosesInTheSamePointerFrame) {
    newFlatWorld();
    frames(2);
    const Vec3 forward = scene->camera().forward;
    InputSnapshot k;
    k.keyReturn = 1;
    k.keySpace = 1;
    keys(k);
    EXPECT_TRUE(scene->paletteOpen);
    EXPECT_FALSE(scene->paletteChosen);
    EXPECT_FALSE(scene->movement().rising);  // Space in the same frame does not jump

    pointer(false, false, 60);  // the view does not turn while the palette is open
    EXPECT_EQ(scene->camera().forward, forward);
    EXPECT_TRUE(session.pressArmed);

    SDL_WarpMouse(100, 300);  // outside every region
    SDL_PumpEvents();
    pointer(true, false);
    EXPECT_TRUE(scene->paletteOpen);
    EXPECT_EQ(scene->selectedItem, 0);
    EXPECT_FALSE(session.pressArmed);

    pointer(false, false);
    SDL_WarpMouse(799, 108);  // the side column's third cell: the ladder
    SDL_PumpEvents();
    pointer(true, false);
    EXPECT_EQ(scene->selectedItem, 64);
    EXPECT_TRUE(scene->paletteChosen);
    EXPECT_FALSE(scene->paletteOpen);
    EXPECT_EQ(scene->hud().currentItem, 64);
    EXPECT_FALSE(session.pressArmed);  // the picking click does not also act in the world
}

TEST_F(SceneTest, ADoorClickShowsTheDoorAsTheSelection) {
    // Opening or shutting a door selects the door item; the display must show it too, or the
    // next click places a door while the icon still shows the old item.
    newFlatWorld();
    aimAtTheGround();
    scene->selectedItem = kItemDoor;
    scene->hud().selectItem(kItemDoor);
    pointer(false, false);
    pointer(false, true);  // a door on the ground ahead
    pointer(false, false);
    frames(1);
    const BlockPos* target = scene->aim().target();
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(scene->terrain().getBlock({target->x, target->y, target->z}), kBlockDoorCell);

    scene->selectedItem = 4;  // bricks, picked as the palette picks
    scene->hud().selectItem(4);
    pointer(false, true);  // opens the door
    EXPECT_EQ(scene->selectedItem, kItemDoor);
    EXPECT_EQ(scene->hud().currentItem, kItemDoor);
}

TEST_F(SceneTest, PAndFToggleOncePerPressOtherKeysAreLevelsAndStrafingWaitsOffTheLadderAndTheCart) {
    newFlatWorld();
    frames(200);
    InputSnapshot k;
    k.keyP = 1;
    for (int i = 0; i < 3; ++i) keys(k);  // one press held for three frames: one toggle
    EXPECT_TRUE(scene->hud().hidden);
    keys(InputSnapshot());
    keys(k);  // the next press
    keys(k);
    EXPECT_FALSE(scene->hud().hidden);
    keys(InputSnapshot());

    // F pressed while Return holds the palette open: flying switches once, when the palette
    // no longer skips the step, and not again while F stays down.
    k = InputSnapshot();
    k.keyF = 1;
    k.keyReturn = 1;
    keys(k);
    keys(k);
    EXPECT_FALSE(scene->movement().flying);
    EXPECT_TRUE(scene->paletteOpen);
    k.keyReturn = 0;
    for (int i = 0; i < 4; ++i) keys(k);
    EXPECT_TRUE(scene->movement().flying);
    keys(InputSnapshot());
    keys(k);
    EXPECT_FALSE(scene->movement().flying);

    // Return held keeps clearing the palette's choice: a level, frame after frame.
    scene->paletteChosen = true;
    k = InputSnapshot();
    k.keyReturn = 1;
    keys(k);
    EXPECT_FALSE(scene->paletteChosen);
    scene->paletteChosen = true;
    keys(k);
    EXPECT_FALSE(scene->paletteChosen);

    k = InputSnapshot();
    k.keyA = 1;
    const Vec3 before = scene->camera().position;
    InputSnapshot sneaking = k;
    sneaking.sneak = 1;
    keys(sneaking);
    EXPECT_TRUE(scene->sneak);
    EXPECT_NE(scene->camera().position.x, before.x);  // on foot, A strafes
    scene->movement().onLadder = true;
    const Vec3 held = scene->camera().position;
    keys(k);
    EXPECT_EQ(scene->camera().position, held);
    scene->movement().onLadder = false;
    scene->movement().inCart = true;
    k.keyA = 0;
    k.keyD = 1;
    keys(k);
    EXPECT_EQ(scene->camera().position, held);
    EXPECT_FALSE(scene->sneak);
}

TEST_F(SceneTest, TargetDistanceIsMeasuredToWhereTheRayEntersTheTarget) {
    newFlatWorld();
    frames(2);  // looking along the horizon: nothing within reach
    EXPECT_EQ(scene->aim().target(), nullptr);
    EXPECT_EQ(scene->aim().targetDistance(), std::numeric_limits<float>::max());
    aimAtTheGround();
    const BlockPos t = *scene->aim().target();
    const Camera& cam = scene->camera();
    // The ray enters the ground cell through its top face.
    const float along = (cam.position.y - static_cast<float>(t.y + 1)) / -cam.forward.y;
    EXPECT_NEAR(scene->aim().targetDistance(), along, 1e-3f);
}

// An animal standing just behind a wall, its box reaching into the wall's cell: nearer than
// that cell's corner, further than the face the player aims at. The wall shields it, and the
// right-click places a block on the wall; without the wall the same click strikes it.
TEST_F(SceneTest, AWallShieldsAnAnimalJustBehindTheAimedFace) {
    newFlatWorld();
    frames(200);
    ASSERT_FALSE(scene->movement().falling);
    Terrain& t = scene->terrain();
    Camera& cam = scene->camera();
    cam.rotate(Vec3(0.0f, 1.0f, 0.0f), 3.14159265f);  // toward -z
    const int ex = static_cast<int>(cam.position.x), ey = static_cast<int>(cam.position.y);
    const int ez = static_cast<int>(cam.position.z);
    const int wallZ = ez - 2;  // its +z face lies 1.5 ahead of the eye
    t.setBlock({ex, ey, wallZ}, 3);
    t.setBlock({ex, ey - 1, wallZ - 1}, 3);  // the animal stands on this block
    scene->animals().spawnAt(cam.position.x, cam.position.y + 0.25f, static_cast<float>(wallZ) - 0.2f);
    frames(1);
    ASSERT_NE(scene->aim().target(), nullptr);
    ASSERT_EQ(scene->aim().target()->z, wallZ);
    Animal& animal = scene->animals().animals.back();
    ASSERT_TRUE(animal.labelVisible);
    EXPECT_NEAR(scene->aim().targetDistance(), 1.5f, 0.01f);

    pointer(false, false);
    pointer(false, true);
    EXPECT_EQ(animal.health, 100) << "the wall shields the animal";
    EXPECT_EQ(t.getBlock({ex, ey, wallZ + 1}), 1) << "the click places against the wall";

    t.setBlock({ex, ey, wallZ + 1}, 0);
    t.setBlock({ex, ey, wallZ}, 0);
    frames(1);
    pointer(false, false);
    pointer(false, true);
    EXPECT_EQ(animal.health, 75) << "in the open the same click strikes";
}

}  // namespace
}  // namespace tov
