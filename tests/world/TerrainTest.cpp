// The terrain store: cell writes and their notification, the pending list, and the block
// queries that movement, meshing and picking rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/WorldTestSupport.h"

namespace tov {
namespace {

using test::entity;
using test::Heard;
using test::RecordingObserver;

// One log is shared by two observers, so the order of its entries shows who was told of what; the
// tag given to each recorder tells the two apart.
TEST(TerrainCells, SetBlockWritesIndexOrderAndNotifiesInAttachmentOrder) {
    Terrain t(0, 0);
    std::vector<Heard> log;
    RecordingObserver first(t, log, 1), second(t, log, 2);
    t.attach(&first);
    t.attach(&second);

    t.setBlock({0, 0, 0}, 7);
    EXPECT_EQ(t.cells().front(), 7);
    // The farthest corner maps to 255 * 16384 + 63 * 256 + 255 = 4194303, the last cell, so front
    // and back together pin both ends of the array.
    t.setBlock({255, 63, 255}, 9);
    EXPECT_EQ(t.cells().back(), 9);
    t.setBlock({1, 2, 3}, 4);
    EXPECT_EQ(t.cells()[1 * 16384 + 2 * 256 + 3], 4);
    EXPECT_EQ(t.lastChange(), (BlockPos{1, 2, 3}));

    ASSERT_EQ(log.size(), 6u);  // three changes, two observers each
    EXPECT_EQ(log[0].at, (BlockPos{0, 0, 0}));
    // Entries come in pairs, one pair per change, so index 4 is the first entry of the third
    // change.
    EXPECT_EQ(log[4].at, (BlockPos{1, 2, 3}));
    for (const Heard& h : log) EXPECT_EQ(h.isEntity, 0);
    EXPECT_EQ(first.tags.size(), 3u);
    EXPECT_EQ(second.tags.size(), 3u);

    // Outside the world: nothing changes, nobody is told.
    const std::vector<uint8_t> before = t.cells();
    // Without a check on each axis some of these would land in a valid but wrong cell: {0, 64, 0}
    // works out to 16384, which is {1, 0, 0}, and {0, 0, 256} to 256, which is {0, 1, 0}.
    for (auto p : {BlockPos{0, 64, 0}, BlockPos{-1, 0, 0}, BlockPos{256, 0, 0}, BlockPos{0, 0, 256}, BlockPos{0, -1, 0}})
        t.setBlock({p.x, p.y, p.z}, 5);
    EXPECT_EQ(t.cells(), before);
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(t.lastChange(), (BlockPos{1, 2, 3}));
}

TEST(TerrainCells, FlushPendingRepeatsQueuedPositionsAsBlockChanges) {
    Terrain t(0, 0);
    std::vector<Heard> log;
    RecordingObserver o(t, log);
    t.attach(&o);

    t.flushPending();  // empty: returns at once
    EXPECT_TRUE(log.empty());

    // The cells at these positions are not written here; the queue holds bare positions, and the
    // flush reports them in the order they were queued.
    t.queuePending(BlockPos{3, 4, 5});
    t.queuePending(BlockPos{6, 7, 8});
    EXPECT_TRUE(log.empty());  // queuing tells no one
    t.flushPending();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].at, (BlockPos{3, 4, 5}));
    EXPECT_EQ(log[1].at, (BlockPos{6, 7, 8}));
    EXPECT_EQ(log[0].isEntity, 0);
    EXPECT_EQ(t.pendingCount(), 0u);
    // A second flush must stay silent, or observers would handle the same positions again.
    t.flushPending();
    EXPECT_EQ(log.size(), 2u);
}

TEST(TerrainQueries, IsPassableByCellKindDoorAndPosition) {
    Terrain t(0, 0);
    t.setBlock({10, 10, 10}, 1);
    t.setBlock({11, 10, 10}, kBlockPost);
    t.setBlock({12, 10, 10}, kBlockEntityCell);
    t.setBlock({13, 10, 10}, kBlockDoorCell);  // closed door (kind 6) below and above
    t.setBlock({13, 11, 10}, kBlockDoorCell);
    // The record sits at the lower cell alone. The upper cell {13, 11, 10} has none of its own, so
    // its answer has to come from the record one cell below.
    t.addEntity(entity(13, 10, 10, kKindDoorClosed, 5));
    t.setBlock({14, 10, 10}, kBlockDoorCell);  // open door (kind 9)
    t.setBlock({14, 11, 10}, kBlockDoorCell);
    t.addEntity(entity(14, 10, 10, kKindDoorOpenB, 5));
    t.setBlock({15, 10, 10}, kBlockDoorCell);  // a door cell without any record

    struct Case { int x, y, z; bool passable; };
    const Case cases[] = {
        {-1, 10, 10, true}, {256, 10, 10, true}, {10, 64, 10, true}, {10, -1, 10, true},
        {9, 10, 10, true},   // empty
        {10, 10, 10, false}, {11, 10, 10, false}, {12, 10, 10, false},
        {13, 10, 10, false}, {13, 11, 10, false},  // closed door, both cells
        {14, 10, 10, true}, {14, 11, 10, true},    // open door, lower and upper cell
        {15, 10, 10, false},
    };
    for (const Case& c : cases) EXPECT_EQ(t.isPassable({c.x, c.y, c.z}), c.passable) << c.x << "," << c.y << "," << c.z;

    t.setBlock({0, 10, 10}, 1);
    // The solid cell at x = 0 also catches positions from just above -1 up to 0, because -0.5
    // truncates to 0 where rounding down would give -1, outside and passable.
    EXPECT_FALSE(t.isPassableAt(-0.5f, 10.2f, 10.9f));  // truncation toward zero: cell 0
    EXPECT_TRUE(t.isPassableAt(-1.5f, 10.2f, 10.9f));
    EXPECT_FALSE(t.isPassableAt(10.99f, 10.0f, 10.5f));
    // 1e30 does not fit an int, and C++ leaves such a conversion undefined. The expected answer is
    // the one for a position outside the world.
    EXPECT_TRUE(t.isPassableAt(1e30f, 10.0f, 10.0f));
}

TEST(TerrainQueries, GroundHeightScansDownFromBelowTheQuery) {
    Terrain t(0, 0);
    t.setBlock({5, 0, 5}, 1);  // only solid cell at height 0: never returned
    t.setBlock({6, 40, 6}, 1);
    t.setBlock({7, 0, 7}, 1);
    t.setBlock({7, 12, 7}, 1);
    t.setBlock({7, 20, 7}, kBlockDoorCell);
    t.addEntity(entity(7, 20, 7, kKindDoorOpen, 5));  // open door: fallen through
    t.setBlock({8, 12, 8}, 1);
    t.setBlock({8, 20, 8}, kBlockDoorCell);
    t.addEntity(entity(8, 20, 8, kKindDoorClosed, 5));

    // Zero stands for "nothing found" as well as for a column outside the world. A query at 41
    // finds the block at 40, but a query at 40 starts at 39 and misses it. Starting at 69, above
    // the top, is allowed.
    struct Case { int x, y, z, ground; };
    const Case cases[] = {
        {5, 30, 5, 0}, {6, 69, 6, 40}, {6, 41, 6, 40}, {6, 40, 6, 0}, {7, 30, 7, 12}, {8, 30, 8, 20}, {-3, 30, 7, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(t.groundHeight({c.x, c.y, c.z}), c.ground) << c.x << "," << c.y;
}

TEST(TerrainQueries, OnlyOpaqueCellsAboveShade) {
    Terrain t(0, 0);
    // Odd heights get posts and even ones entity cells, so the column is full from 5 to 63 without
    // one opaque cell; the door cell at 40 adds the third see-through id.
    for (int y = 5; y < 64; ++y) t.setBlock({3, y, 3}, y % 2 ? kBlockPost : kBlockEntityCell);
    t.setBlock({3, 40, 3}, kBlockDoorCell);
    t.setBlock({4, 9, 4}, 1);
    t.setBlock({4, 8, 4}, 1);

    EXPECT_FALSE(t.isShaded(3, 0, 3));  // posts and entity cells let the light through
    EXPECT_TRUE(t.isShaded(4, 0, 4));
    EXPECT_TRUE(t.isShaded(4, 8, 4));   // the cell above is opaque
    EXPECT_FALSE(t.isShaded(4, 9, 4));  // a cell does not shade itself
    EXPECT_FALSE(t.isShaded(4, 63, 4));
    EXPECT_FALSE(t.isShaded(-1, 0, 4));
    EXPECT_FALSE(t.isShaded(4, 64, 4));
    // The upper block goes first, which leaves the one at 8 as the highest opaque cell for a
    // moment. Shade has to follow removals as well as additions.
    t.setBlock({4, 9, 4}, 0);
    t.setBlock({4, 8, 4}, 0);
    EXPECT_FALSE(t.isShaded(4, 0, 4));
    // This replaces the post in the top layer, so a single opaque cell at the greatest height is
    // enough to shade the bottom.
    t.setBlock({3, 63, 3}, 2);
    EXPECT_TRUE(t.isShaded(3, 0, 3));
}

TEST(TerrainQueries, FaceVisibilityFollowsSeeThroughNeighboursAndTheEdge) {
    Terrain t(0, 0);
    for (int x = 9; x <= 11; ++x)
        for (int y = 9; y <= 11; ++y)
            for (int z = 9; z <= 11; ++z) t.setBlock({x, y, z}, 3);
    // One flag per face: +z, -z, -x, +x, -y, +y.
    const int offsets[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    uint8_t f[6];
    t.faceVisibility({10, 10, 10}, f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], 0) << i;
    for (int i = 0; i < 6; ++i) {
        // Id 47 is the opaque control: with it in place all six flags must stay 0, while the
        // see-through ids may set just the flag of the changed side.
        for (uint8_t id : {kBlockEmpty, kBlockPost, kBlockEntityCell, kBlockDoorCell, uint8_t(47)}) {
            const int* o = offsets[i];
            t.setBlock({10 + o[0], 10 + o[1], 10 + o[2]}, id);
            t.faceVisibility({10, 10, 10}, f);
            for (int k = 0; k < 6; ++k) EXPECT_EQ(f[k], (k == i && isSeeThrough(id)) ? 1 : 0) << i << " " << int(id) << " " << k;
            // Closing the gap again keeps the cases independent; otherwise a face opened earlier
            // would still be flagged when the next one is tested.
            t.setBlock({10 + o[0], 10 + o[1], 10 + o[2]}, 3);
        }
    }

    // At the world's corner the outside counts as see-through.
    for (int x = 0; x <= 1; ++x)
        for (int y = 0; y <= 1; ++y)
            for (int z = 0; z <= 1; ++z) t.setBlock({x, y, z}, 3);
    t.faceVisibility({0, 0, 0}, f);
    // At {0, 0, 0} the neighbours at -z, -x and -y lie outside and count as open, while +z, +x and
    // +y are the solid cells just written.
    const uint8_t corner[6] = {0, 1, 1, 0, 1, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(f[k], corner[k]) << k;
    t.setBlock({255, 63, 255}, 3);
    t.faceVisibility({255, 63, 255}, f);
    // All flags are set here for two reasons: +z, +x and +y are outside the world, and the other
    // three neighbours are empty cells.
    const uint8_t far[6] = {1, 1, 1, 1, 1, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(f[k], far[k]) << k;
}


TEST(BlockCatalogue, IdsKindsTilesAndItems) {
    for (int id = 0; id < 256; ++id) {
        const bool seeThrough = id == 0 || id == 202 || id == 254 || id == 255;
        EXPECT_EQ(isSeeThrough(id), seeThrough) << id;
        EXPECT_EQ(isOpaque(id), !seeThrough) << id;
        EXPECT_EQ(isEntityCell(id), id == 254 || id == 255) << id;
    }
    for (int k = -1; k <= 10; ++k) EXPECT_EQ(isDoorKind(k), k >= 6 && k <= 9) << k;
    // Kinds 6 and 7 form one pair and 8 and 9 the other, so toggling stays within a pair.
    EXPECT_EQ(toggledDoorKind(6), 7);
    EXPECT_EQ(toggledDoorKind(9), 8);

    // Tiles run eight to a row starting from id 1: id 47 gives 46 % 8 = 6 and 46 / 8 = 5, and id
    // 202 gives 201 % 8 = 1 and 201 / 8 = 25.
    struct TileCase { int id, column, row; };
    for (const TileCase& c : {TileCase{1, 0, 0}, TileCase{8, 7, 0}, TileCase{9, 0, 1}, TileCase{47, 6, 5},
                              TileCase{64, 7, 7}, TileCase{202, 1, 25}})
        EXPECT_EQ(blockTile(c.id), (BlockTile{c.column, c.row})) << c.id;

    // An item gives a block or an entity kind, with 0 and -1 meaning neither. Block items map to
    // their number plus one, so 44 gives 45, and items 64 to 69 give kinds 0 to 5. Items 45, 63,
    // 70 and 200 give nothing, although 201 again gives block 202.
    struct ItemCase { int item, block, kind; };
    for (const ItemCase& c : {ItemCase{0, 1, -1}, ItemCase{44, 45, -1}, ItemCase{45, 0, -1}, ItemCase{46, 47, -1},
                              ItemCase{62, 63, -1}, ItemCase{63, 0, -1}, ItemCase{64, 0, 0}, ItemCase{69, 0, 5},
                              ItemCase{70, 0, -1}, ItemCase{200, 0, -1}, ItemCase{201, 202, -1}}) {
        EXPECT_EQ(itemBlockId(c.item), c.block) << c.item;
        EXPECT_EQ(itemEntityKind(c.item), c.kind) << c.item;
    }
}

}  // namespace
}  // namespace tov
