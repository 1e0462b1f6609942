#pragma once
// What a cell's byte means to the rest of the game: special block ids, which cells let light
// and sight through, the atlas tile of an ordinary block, the entity kinds that stand in cells
// and the palette items the player chooses from. The one place the program asks.
#include <cstdint>

#include "world/Face.h"

namespace tov {

// --- block ids -----------------------------------------------------------------------------
// Every id not named here (1..253 apart from 202) is an ordinary textured cube.
constexpr uint8_t kBlockEmpty = 0;
constexpr uint8_t kBlockGrass = 1;        // swaps its side and bottom tiles when meshed
constexpr uint8_t kBlockExplosive = 47;   // an ordinary cube that the igniter sets off
constexpr uint8_t kBlockPost = 202;       // slim post with bars toward neighbouring posts
constexpr uint8_t kBlockEntityCell = 254; // taken by a free-standing entity (kinds 1 on top, 2, 3, 4)
constexpr uint8_t kBlockDoorCell = 255;   // one of the two cells of a door (kinds 6..9)

// 0, 202, 254 and 255: neighbours show their faces toward these cells.
constexpr bool isSeeThrough(int id) {
    return id == kBlockEmpty || id == kBlockPost || id == kBlockEntityCell || id == kBlockDoorCell;
}
// Every id that is not see-through; an opaque cell above another shades it.
constexpr bool isOpaque(int id) { return !isSeeThrough(id); }
// 254 and 255.
constexpr bool isEntityCell(int id) { return id == kBlockEntityCell || id == kBlockDoorCell; }

// The atlas tile of an ordinary block: 16 x 16 tiles, ordinary blocks in the first eight
// columns. Ids above 128 give rows past the atlas (the texture repeats there).
struct BlockTile {
    int column = 0;
    int row = 0;
    bool operator==(const BlockTile& o) const { return column == o.column && row == o.row; }
};
constexpr BlockTile blockTile(int id) { return BlockTile{(id - 1) % 8, (id - 1) / 8}; }

// --- entity kinds (TerrainEntity::kind) ------------------------------------------------------
// What each kind is (faces, filling, drawing, the body) is a row of world/EntityKinds.h.
constexpr int32_t kKindLadder = 0;       // flat picture on a side face; climbable
constexpr int32_t kKindLight = 1;        // on a side: picture; on top (face 5): crossed pictures in a 254 cell
constexpr int32_t kKindCube = 2;         // small cube in the 254 cell next to the clicked face
constexpr int32_t kKindPlantA = 3;       // crossed pictures in the 254 cell above
constexpr int32_t kKindPlantB = 4;       // crossed pictures in the 254 cell above
constexpr int32_t kKindRail = 5;         // lies on the clicked block's top
constexpr int32_t kKindDoorClosed = 6;   // door, first orientation, closed
constexpr int32_t kKindDoorOpen = 7;     // ... open
constexpr int32_t kKindDoorClosedB = 8;  // door, second orientation, closed
constexpr int32_t kKindDoorOpenB = 9;    // ... open
constexpr int32_t kKindCount = 10;       // valid kinds are 0 .. kKindCount - 1

constexpr bool isDoorKind(int kind) { return kind >= kKindDoorClosed && kind <= kKindDoorOpenB; }
// 6 <-> 7 and 8 <-> 9; any other kind comes back unchanged.
constexpr int toggledDoorKind(int kind) {
    return kind == kKindDoorClosed ? kKindDoorOpen
         : kind == kKindDoorOpen ? kKindDoorClosed
         : kind == kKindDoorClosedB ? kKindDoorOpenB
         : kind == kKindDoorOpenB ? kKindDoorClosedB
         : kind;
}
// A record's face is one of the cell's faces (world/Face.h).

// --- palette items (the HUD's selectedItem) -------------------------------------------------
// 0..44 and 46..62 place block id item + 1; item 46 therefore places the explosive.
constexpr int kItemIgniter = 45;      // lights explosives around the target; writes no block
constexpr int kItemSpawner = 63;      // spawns an animal at the target cell's centre
constexpr int kItemFirstEntity = 64;  // 64..69 place an entity of kind item - 64
constexpr int kItemLastEntity = 69;
constexpr int kItemDoor = 70;         // places a door or toggles the clicked one
constexpr int kItemCart = 200;        // puts the cart on a rail
constexpr int kItemPost = 201;        // places block id 202

// The block id an item places, or 0 when the item places no block of its own.
constexpr uint8_t itemBlockId(int item) {
    return (item >= 0 && item <= 62 && item != kItemIgniter) ? static_cast<uint8_t>(item + 1)
         : item == kItemPost ? kBlockPost
         : 0;
}
// The entity kind an item places (64..69), or -1.
constexpr int itemEntityKind(int item) {
    return (item >= kItemFirstEntity && item <= kItemLastEntity) ? item - kItemFirstEntity : -1;
}

}  // namespace tov
