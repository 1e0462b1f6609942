#include "gameplay/BlockActions.h"

#include <tuple>

#include "support/SmallWorlds.h"
#include "gameplay/AnimalManager.h"
#include "gameplay/Explosives.h"
#include "gameplay/RailManager.h"
#include "world/BlockCatalogue.h"
#include "worldrender/BlockExplAnim.h"
#include "worldrender/Daylight.h"
#include "worldrender/EffectsOnScreen.h"
#include "worldrender/HudRenderer.h"

namespace tov {
namespace {

using testing::countSound;
using testing::fill;
using testing::playedSounds;

// Records what a LAN game would be told, in order.
class RecordingLan : public LanChanges {
public:
    struct Change {
        char what;  // 'b' block, 'a' entity added, 'r' entity removed
        int x, y, z, value;
        bool operator==(const Change& o) const {
            return std::tie(what, x, y, z, value) == std::tie(o.what, o.x, o.y, o.z, o.value);
        }
    };
    void blockChanged(const BlockPos& c, uint8_t id) override { log.push_back({'b', c.x, c.y, c.z, id}); }
    void entityAdded(const TerrainEntity& e) override { log.push_back({'a', e.x, e.y, e.z, e.kind}); }
    void entityRemoved(const BlockPos& c) override { log.push_back({'r', c.x, c.y, c.z, 0}); }
    std::vector<Change> log;
};

class BlockActionsTest : public testing::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        rails = std::make_unique<RailManager>(terrain.get());
        explosions = std::make_unique<BlockExplAnimManager>(gl, terrain.get(), &sky);
        animals = std::make_unique<AnimalManager>(camera.get(), terrain.get(), false);
        hud = std::make_unique<HudRenderer>(gl, terrain.get(), nullptr, camera.get(), &sky);
        effects = std::make_unique<EffectsOnScreen>(explosions.get(), hud.get());
        explosives = std::make_unique<ExplosiveList>(effects.get(), terrain.get());
        actions = std::make_unique<BlockActions>(terrain.get(), camera.get(), &selected);
        actions->rails = rails.get();
        actions->explosives = explosives.get();
        actions->animals = animals.get();
        actions->effects = effects.get();
    }

    void place(int item, BlockPos target, int face) {
        selected = static_cast<uint8_t>(item);
        actions->useTarget(&target, face, false);
    }
    void remove(BlockPos target, int face) { actions->useTarget(&target, face, true); }

    uint8_t block(int x, int y, int z) const { return terrain->getBlock({x, y, z}); }
    size_t entitiesAt(int x, int y, int z) const { return terrain->findEntities({x, y, z}, kAnyEntity).size(); }
    size_t clouds() const { return explosions->animations().size(); }

    void addEntity(int x, int y, int z, int kind, int face) {
        ASSERT_TRUE(terrain->addEntity(TerrainEntity{x, y, z, kind, face}));
    }

    uint8_t selected = 0;
    Sky sky;
    std::unique_ptr<RailManager> rails;
    std::unique_ptr<BlockExplAnimManager> explosions;
    std::unique_ptr<ExplosiveList> explosives;
    std::unique_ptr<AnimalManager> animals;
    std::unique_ptr<HudRenderer> hud;
    std::unique_ptr<EffectsOnScreen> effects;
    std::unique_ptr<BlockActions> actions;
    RecordingLan lan;
};

TEST_F(BlockActionsTest, OrdinaryItemsPlaceTheirBlockAgainstTheClickedFace) {
    const std::pair<int, uint8_t> cases[] = {{0, 1}, {46, 47}, {62, 63}, {201, 202}};
    int x = 2;
    for (const auto& [item, id] : cases) {
        SCOPED_TRACE(item);
        playedSounds().clear();
        place(item, {x, 1, 5}, 5);
        EXPECT_EQ(block(x, 2, 5), id);
        EXPECT_EQ(countSound(SoundPut), 1);
        EXPECT_TRUE(hud->dip.active);
        x += 2;
    }
    // Each face names its neighbour.
    fill(*terrain, 20, 5, 20, 20, 5, 20, 3);
    const std::tuple<int, int, int, int> faces[] = {
        {0, 20, 5, 21}, {1, 20, 5, 19}, {2, 19, 5, 20}, {3, 21, 5, 20}, {4, 20, 4, 20}, {5, 20, 6, 20}};
    for (const auto& [face, nx, ny, nz] : faces) {
        SCOPED_TRACE(face);
        place(3, {20, 5, 20}, face);
        EXPECT_EQ(block(nx, ny, nz), 4);
    }
}

TEST_F(BlockActionsTest, RefusalsChangeNothingAndAreSilent) {
    terrain->setBlock({5, 2, 5}, 7);
    place(0, {5, 1, 5}, 5);  // the destination is taken
    EXPECT_EQ(block(5, 2, 5), 7);
    terrain->setBlock({5, 63, 5}, 7);
    place(0, {5, 63, 5}, 5);  // the neighbour lies above the world
    actions->useTarget(nullptr, 5, false);
    actions->useTarget(nullptr, 5, true);
    EXPECT_TRUE(playedSounds().empty());
    EXPECT_FALSE(hud->dip.active);
    EXPECT_FALSE(hud->swing.active);
}

// In a world that holds all the records it can, an entity click changes nothing anywhere: no
// rail joins the network (the cart finds none to stand on), the eye is not lifted for a light
// at the feet, nothing is announced or played. Once a record goes there is room for the rail.
TEST_F(BlockActionsTest, AnEntityTheWorldHasNoRoomForLeavesNoTrace) {
    actions->lan = &lan;
    for (int i = 0; terrain->entityCount() < static_cast<size_t>(kMaxEntities); ++i)
        terrain->addEntity(TerrainEntity{i % 256, 40 + (i / 256) % 24, i / 6144, kKindCube, FaceTop});
    place(69, {5, 1, 5}, FaceTop);
    EXPECT_FALSE(rails->hasRail({5, 1, 5}));
    place(200, {5, 1, 5}, FaceTop);
    EXPECT_FALSE(rails->cartPlaced);
    place(65, {10, 1, 10}, FaceTop);  // a light into the player's foot cell
    EXPECT_FLOAT_EQ(eye().y, 3.5f);
    EXPECT_EQ(block(10, 2, 10), 0);
    EXPECT_TRUE(lan.log.empty());
    EXPECT_TRUE(playedSounds().empty());
    EXPECT_FALSE(hud->dip.active);

    ASSERT_TRUE(terrain->removeEntities({0, 40, 0}, kAnyEntity));
    place(69, {5, 1, 5}, FaceTop);
    EXPECT_TRUE(rails->hasRail({5, 1, 5}));
    EXPECT_EQ(entitiesAt(5, 1, 5), 1u);
}

TEST_F(BlockActionsTest, ABlockInTheFeetLiftsThePlayerByOneAndTheHeadIsRefused) {
    // Eye at (10.5, 3.5, 10.5): feet in row 2, head in row 3.
    place(0, {10, 1, 10}, 5);
    EXPECT_EQ(block(10, 2, 10), 1);
    EXPECT_FLOAT_EQ(eye().y, 4.5f);
    EXPECT_FLOAT_EQ(eye().x, 10.5f);

    // No room above the head: refused, the eye stays.
    playedSounds().clear();
    eye().y = 3.5f;
    terrain->setBlock({10, 2, 10}, 0);
    terrain->setBlock({10, 4, 10}, 9);
    place(0, {10, 1, 10}, 5);
    EXPECT_EQ(block(10, 2, 10), 0);
    EXPECT_FLOAT_EQ(eye().y, 3.5f);

    // The head cell never takes a block.
    terrain->setBlock({11, 3, 10}, 9);
    place(0, {11, 3, 10}, 2);
    EXPECT_EQ(block(10, 3, 10), 0);
    EXPECT_EQ(countSound(SoundPut), 0);

    // The ladder and the rail hang in the clicked block, so they are not body-checked.
    terrain->setBlock({10, 4, 10}, 0);
    terrain->setBlock({11, 2, 10}, 9);
    place(64, {11, 2, 10}, 2);
    EXPECT_EQ(entitiesAt(11, 2, 10), 1u);
}

TEST_F(BlockActionsTest, OnlyEntitiesThatHoldTheBodyAreRefusedInTheHead) {
    // Eye at (10.5, 3.5, 10.5): the head in cell (10, 3, 10), reached from the block under it
    // (its top) and from the block beside it (its -x side). Lights, cubes and plants would
    // hold the body there; ladders, rails and doors do not.
    terrain->setBlock({10, 2, 10}, 3);
    terrain->setBlock({11, 3, 10}, 3);
    struct Case {
        int item;
        BlockPos target;
        int face;
        bool placed;
    };
    const Case cases[] = {
        {65, {11, 3, 10}, FaceNegX, false}, {65, {10, 2, 10}, FaceTop, false}, {66, {10, 2, 10}, FaceTop, false},
        {67, {10, 2, 10}, FaceTop, false},  {68, {10, 2, 10}, FaceTop, false}, {64, {11, 3, 10}, FaceNegX, true},
        {69, {10, 2, 10}, FaceTop, true},   {70, {10, 2, 10}, FaceTop, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "item " << c.item << " face " << c.face);
        const size_t before = terrain->entityCount();
        place(c.item, c.target, c.face);
        EXPECT_EQ(terrain->entityCount() > before, c.placed);
        EXPECT_FLOAT_EQ(eye().y, 3.5f);
    }
}

// Entity items on a floating block (air on every side): the face rules and the cell each
// record belongs to.
TEST_F(BlockActionsTest, EntityFaceRulesAndCells) {
    struct Case {
        int item;
        int face;
        bool placed;
        bool inNeighbour;    // the record's cell: neighbour (else the clicked block)
        uint8_t neighbourId; // the neighbour cell afterwards
    };
    const Case cases[] = {
        {64, 2, true, false, 0},     {64, 0, true, false, 0},   {64, 5, false, false, 0},
        {64, 4, false, false, 0},    {65, 5, true, true, 254},  {65, 3, true, false, 0},
        {65, 4, false, false, 0},    {66, 4, true, true, 254},  {66, 1, true, true, 254},
        {67, 5, true, true, 254},    {67, 3, false, false, 0},  {68, 5, true, true, 254},
        {68, 0, false, false, 0},    {69, 5, true, false, 0},   {69, 1, false, false, 0},
        {70, 0, false, false, 0},
    };
    int x = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "item " << c.item << " face " << c.face);
        const BlockPos target{x, 5, 25};
        x += 3;
        terrain->setBlock({target.x, target.y, target.z}, 3);
        const BlockPos n = neighbour(target, c.face);
        playedSounds().clear();
        place(c.item, target, c.face);
        const BlockPos cell = c.inNeighbour ? n : target;
        const auto found = terrain->findEntities({cell.x, cell.y, cell.z}, kAnyEntity);
        ASSERT_EQ(found.size(), c.placed ? 1u : 0u);
        EXPECT_EQ(countSound(SoundPut), c.placed ? 1 : 0);
        EXPECT_EQ(block(n.x, n.y, n.z), c.neighbourId);
        EXPECT_EQ(block(target.x, target.y, target.z), 3);
        if (c.placed) {
            EXPECT_EQ(found[0].kind, c.item - 64);
            EXPECT_EQ(found[0].face, c.face);
        }
        EXPECT_EQ(rails->hasRail({target.x, target.y, target.z}), c.placed && c.item == 69);
    }
}

TEST_F(BlockActionsTest, ASecondLadderOnTheSameFaceIsRefused) {
    terrain->setBlock({20, 2, 20}, 3);
    place(64, {20, 2, 20}, 2);
    place(64, {20, 2, 20}, 2);
    EXPECT_EQ(entitiesAt(20, 2, 20), 1u);
    EXPECT_EQ(countSound(SoundPut), 1);
    place(64, {20, 2, 20}, 3);  // another face of the same block is fine
    EXPECT_EQ(entitiesAt(20, 2, 20), 2u);
}

TEST_F(BlockActionsTest, ADoorTakesTwoCellsAndItsLeafFollowsTheLargerOffset) {
    actions->lan = &lan;
    place(70, {10, 1, 13}, 5);  // eye cell (10, 10): offset 0 in x, 3 in z
    EXPECT_EQ(block(10, 2, 13), 255);
    EXPECT_EQ(block(10, 3, 13), 255);
    auto door = terrain->findEntities({10, 2, 13}, kAnyEntity);
    ASSERT_EQ(door.size(), 1u);
    EXPECT_EQ(door[0].kind, 8);
    EXPECT_EQ(door[0].face, 5);
    const std::vector<RecordingLan::Change> expected = {
        {'a', 10, 2, 13, 8}, {'b', 10, 2, 13, 255}, {'b', 10, 3, 13, 255}};
    EXPECT_EQ(lan.log, expected);
    EXPECT_FALSE(terrain->isPassable({10, 2, 13}));

    place(70, {14, 1, 10}, 5);  // offset 4 in x, 0 in z
    door = terrain->findEntities({14, 2, 10}, kAnyEntity);
    ASSERT_EQ(door.size(), 1u);
    EXPECT_EQ(door[0].kind, 6);
}

// The leaf follows the larger of the eye cell's offsets from the door; at an exact diagonal (the
// offsets equal) it is the one turned to z. The eye cell is (10, 10).
TEST_F(BlockActionsTest, ANewDoorsLeafAtEveryOffsetAndAtExactDiagonals) {
    struct Case {
        int dx, dz, kind;
    };
    const Case cases[] = {{0, 3, 8}, {4, 0, 6}, {3, 3, 8}, {-2, 2, 8}, {2, -2, 8}, {-3, -3, 8},
                          {3, -2, 6}, {-3, 2, 6}, {2, -3, 8}, {1, 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.dx << ", " << c.dz);
        const int x = 10 + c.dx, z = 10 + c.dz;
        place(70, {x, 1, z}, 5);
        const auto door = terrain->findEntities({x, 2, z}, kAnyEntity);
        ASSERT_EQ(door.size(), 1u);
        EXPECT_EQ(door[0].kind, c.kind);
        remove({x, 2, z}, 5);
    }
}

TEST_F(BlockActionsTest, ClickingEitherHalfOfADoorTogglesItAndSelectsTheDoor) {
    place(70, {10, 1, 13}, 5);
    const int puts = countSound(SoundPut);
    actions->lan = &lan;

    place(0, {10, 2, 13}, 1);  // lower half, -z side
    EXPECT_EQ(selected, 70);
    auto door = terrain->findEntities({10, 2, 13}, kAnyEntity);
    ASSERT_EQ(door.size(), 1u);
    EXPECT_EQ(door[0].kind, 9);
    EXPECT_TRUE(terrain->isPassable({10, 2, 13}));
    EXPECT_TRUE(terrain->isPassable({10, 3, 13}));
    EXPECT_EQ(block(10, 2, 13), 255);
    EXPECT_EQ(block(10, 2, 12), 0);  // no block goes into the clicked neighbour
    const std::vector<RecordingLan::Change> expected = {{'r', 10, 2, 13, 0}, {'a', 10, 2, 13, 9}};
    EXPECT_EQ(lan.log, expected);

    place(0, {10, 3, 13}, 1);  // upper half: the record below is toggled back
    door = terrain->findEntities({10, 2, 13}, kAnyEntity);
    ASSERT_EQ(door.size(), 1u);
    EXPECT_EQ(door[0].kind, 8);
    EXPECT_EQ(entitiesAt(10, 3, 13), 0u);
    EXPECT_FALSE(terrain->isPassable({10, 3, 13}));
    EXPECT_EQ(countSound(SoundPut), puts);  // a toggle gives no feedback
}

TEST_F(BlockActionsTest, RemovingEitherHalfOfADoorClearsBoth) {
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half);
        place(70, {12, 1, 14}, 5);
        remove({12, 2 + half, 14}, 1);
        EXPECT_EQ(block(12, 2, 14), 0);
        EXPECT_EQ(block(12, 3, 14), 0);
        EXPECT_EQ(entitiesAt(12, 2, 14), 0u);
    }
    EXPECT_EQ(countSound(SoundDig), 2);
    EXPECT_TRUE(hud->swing.active);
}

TEST_F(BlockActionsTest, PostsAndEntityCellsGoWholeWithTheirEntity) {
    place(201, {5, 1, 5}, 5);
    ASSERT_EQ(block(5, 2, 5), 202);
    remove({5, 2, 5}, 0);
    EXPECT_EQ(block(5, 2, 5), 0);
    EXPECT_EQ(clouds(), 1u);

    place(67, {6, 1, 6}, 5);  // a plant in a 254 cell
    ASSERT_EQ(block(6, 2, 6), 254);
    remove({6, 2, 6}, 3);
    EXPECT_EQ(block(6, 2, 6), 0);
    EXPECT_EQ(entitiesAt(6, 2, 6), 0u);
}

TEST_F(BlockActionsTest, TheBottomRowStaysButARailOnItCanGo) {
    terrain->setBlock({5, 0, 5}, 3);
    remove({5, 0, 5}, 5);
    EXPECT_EQ(block(5, 0, 5), 3);
    EXPECT_EQ(countSound(SoundDig), 0);

    addEntity(5, 0, 5, kKindRail, 5);
    rails->addRail({5, 0, 5});
    remove({5, 0, 5}, 5);
    EXPECT_EQ(block(5, 0, 5), 3);
    EXPECT_FALSE(rails->hasRail({5, 0, 5}));
    EXPECT_EQ(entitiesAt(5, 0, 5), 0u);
    EXPECT_EQ(countSound(SoundDig), 1);
}

TEST_F(BlockActionsTest, SinglePlayerRemovesTheEntityOnTheClickedFaceFirst) {
    terrain->setBlock({20, 2, 20}, 3);
    addEntity(20, 2, 20, kKindLadder, 2);
    addEntity(20, 2, 20, kKindRail, 5);
    rails->addRail({20, 2, 20});

    remove({20, 2, 20}, 0);  // nothing on this face: the block still stays
    EXPECT_EQ(block(20, 2, 20), 3);
    EXPECT_EQ(entitiesAt(20, 2, 20), 2u);
    EXPECT_EQ(clouds(), 1u);

    remove({20, 2, 20}, 5);  // the rail on top
    EXPECT_EQ(block(20, 2, 20), 3);
    EXPECT_FALSE(rails->hasRail({20, 2, 20}));
    ASSERT_EQ(entitiesAt(20, 2, 20), 1u);
    EXPECT_EQ(terrain->findEntities({20, 2, 20}, kAnyEntity)[0].kind, kKindLadder);

    remove({20, 2, 20}, 2);  // the ladder
    EXPECT_EQ(block(20, 2, 20), 3);
    EXPECT_EQ(entitiesAt(20, 2, 20), 0u);

    remove({20, 2, 20}, 2);  // now the block itself
    EXPECT_EQ(block(20, 2, 20), 0);
    EXPECT_EQ(countSound(SoundDig), 4);
}

// A block carrying an entity on each of several faces, two of them lights: each click takes the
// one entity on the clicked face and nothing else, the rail (and the rail network) only with
// the top face, the block only once it carries nothing.
TEST_F(BlockActionsTest, EachClickTakesOnlyTheEntityOnItsFace) {
    terrain->setBlock({20, 2, 20}, 3);
    addEntity(20, 2, 20, kKindLight, 2);
    addEntity(20, 2, 20, kKindLight, 3);
    addEntity(20, 2, 20, kKindLadder, 0);
    addEntity(20, 2, 20, kKindRail, 5);
    rails->addRail({20, 2, 20});
    struct Step {
        int face;
        std::vector<int> left;  // the faces still carrying their entity
    };
    const Step steps[] = {{3, {2, 0, 5}}, {0, {2, 5}}, {1, {2, 5}}, {2, {5}}, {5, {}}};
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "face " << s.face);
        remove({20, 2, 20}, s.face);
        std::vector<int> left;
        for (const TerrainEntity& e : terrain->findEntities({20, 2, 20}, kAnyEntity)) left.push_back(e.face);
        EXPECT_EQ(left, s.left);
        EXPECT_EQ(rails->hasRail({20, 2, 20}), !s.left.empty() && s.left.back() == 5);
        EXPECT_EQ(block(20, 2, 20), 3);
    }
    remove({20, 2, 20}, 1);
    EXPECT_EQ(block(20, 2, 20), 0);
}

TEST_F(BlockActionsTest, ALanGameRemovesTheWholeCellAtOnceAndAnnouncesIt) {
    actions->lan = &lan;
    terrain->setBlock({20, 2, 20}, 3);
    addEntity(20, 2, 20, kKindLadder, 2);
    addEntity(20, 2, 20, kKindRail, 5);
    rails->addRail({20, 2, 20});

    remove({20, 2, 20}, 0);
    EXPECT_EQ(block(20, 2, 20), 0);
    EXPECT_EQ(entitiesAt(20, 2, 20), 0u);
    EXPECT_FALSE(rails->hasRail({20, 2, 20}));
    const std::vector<RecordingLan::Change> expected = {{'b', 20, 2, 20, 0}, {'r', 20, 2, 20, 0}};
    EXPECT_EQ(lan.log, expected);

    lan.log.clear();
    place(4, {20, 1, 20}, 5);
    const std::vector<RecordingLan::Change> placed = {{'b', 20, 2, 20, 5}};
    EXPECT_EQ(lan.log, placed);
}

TEST_F(BlockActionsTest, TheIgniterAndTheSpawnerWorkOnlyOutsideALanGame) {
    terrain->setBlock({6, 2, 6}, kBlockExplosive);
    const size_t animals0 = animals->animals.size();

    actions->lan = &lan;
    place(45, {5, 1, 6}, 5);
    place(63, {5, 1, 6}, 5);
    EXPECT_TRUE(explosives->primed().empty());
    EXPECT_EQ(clouds(), 0u);
    EXPECT_EQ(animals->animals.size(), animals0);
    EXPECT_TRUE(lan.log.empty());

    actions->lan = nullptr;
    place(45, {5, 1, 6}, 5);  // ignites around (5, 2, 6): the explosive next to it is primed
    ASSERT_EQ(explosives->primed().size(), 1u);
    EXPECT_EQ(explosives->primed()[0].x, 6);
    EXPECT_EQ(clouds(), 1u);
    EXPECT_EQ(block(5, 2, 6), 0);  // the igniter writes no block

    place(63, {5, 1, 6}, 5);
    ASSERT_EQ(animals->animals.size(), animals0 + 1);
    EXPECT_FLOAT_EQ(animals->animals.back().x, 5.5f);
    EXPECT_FLOAT_EQ(animals->animals.back().y, 2.5f);
    EXPECT_FLOAT_EQ(animals->animals.back().z, 6.5f);
}

TEST_F(BlockActionsTest, TheCartNeedsARail) {
    place(200, {5, 1, 5}, 5);
    EXPECT_FALSE(rails->cartPlaced);
    EXPECT_EQ(countSound(SoundPut), 0);

    place(69, {5, 1, 5}, 5);
    place(200, {5, 1, 5}, 5);
    EXPECT_TRUE(rails->cartPlaced);
    EXPECT_FLOAT_EQ(rails->cartPosition.x, 5.0f);
    EXPECT_FLOAT_EQ(rails->cartPosition.y, 2.2f);
    EXPECT_EQ(countSound(SoundPut), 2);
    EXPECT_EQ(block(5, 2, 5), 0);
}

}  // namespace
}  // namespace tov
