#pragma once
// What each entity kind (TerrainEntity::kind, named in world/BlockCatalogue.h) is, as one row of
// a table: the faces it may be put against, whether it fills the neighbour cell across the
// clicked face, how it is drawn, whether it stands where the player's body would, whether the
// body passes through it and whether the player climbs it. Placing, meshing and movement read
// these rows instead of asking for kinds one by one.
#include <cstdint>

#include "world/BlockCatalogue.h"
#include "world/Face.h"

namespace tov {

// How an entity is drawn.
enum class EntityShape : uint8_t {
    FacePicture,      // a flat picture on the face it hangs on
    CrossedPictures,  // two double-sided panels crossing at the centre of its cell
    SmallCube,        // a cube of the cube item's tile filling its cell
    RailPiece,        // lying on the block's top, its tile chosen by the rail's shape
    DoorAcrossX,      // two leaves, lower and upper cell, in the plane x = record x
    DoorAcrossZ,      // the same in the plane z = record z
};

// Whether placing it fills the neighbour cell across the clicked face (a 254 cell, or a door's
// two 255 cells); its record then sits there, otherwise on the face of the clicked cell.
enum class FillsNeighbour : uint8_t { Never, Always, OnTop };

struct EntityKind {
    uint8_t faces;             // bit f set: it may be put against face f
    FillsNeighbour fills;
    EntityShape shape;         // drawn so against a side or the bottom
    EntityShape shapeOnTop;    // drawn so when it stands on a top face
    bool glows;                // drawn at full brightness, neither daylight nor shade dims it
    bool stopsBody;            // put into the player's cell it holds the body: never into the head,
                               // into the feet only by lifting the player onto it
    bool bodyPasses;           // the body walks through the cells it fills (an open door)
    bool climbable;            // the player climbs it from the cell in front of it
};

inline constexpr uint8_t kSideFaceBits = (1u << FacePosZ) | (1u << FaceNegZ) | (1u << FaceNegX) | (1u << FacePosX);
inline constexpr uint8_t kTopFaceBit = 1u << FaceTop;
inline constexpr uint8_t kEveryFaceBit = kSideFaceBits | kTopFaceBit | (1u << FaceBottom);

// By kind, 0 .. kKindCount - 1. Doors come only from the door item, which stands them on a
// top face closed (6 or 8, by where the player stands); 7 and 9 are the open ones.
inline constexpr EntityKind kEntityKinds[kKindCount] = {
    // faces                        fills                  shape                         on top                        glows  stops  passes climb
    {kSideFaceBits,                 FillsNeighbour::Never,  EntityShape::FacePicture,     EntityShape::FacePicture,     false, false, false, true},   // 0 ladder
    {kSideFaceBits | kTopFaceBit,   FillsNeighbour::OnTop,  EntityShape::FacePicture,     EntityShape::CrossedPictures, true,  true,  false, false},  // 1 light
    {kEveryFaceBit,                 FillsNeighbour::Always, EntityShape::SmallCube,       EntityShape::SmallCube,       false, true,  false, false},  // 2 cube
    {kTopFaceBit,                   FillsNeighbour::Always, EntityShape::CrossedPictures, EntityShape::CrossedPictures, false, true,  false, false},  // 3 plant
    {kTopFaceBit,                   FillsNeighbour::Always, EntityShape::CrossedPictures, EntityShape::CrossedPictures, false, true,  false, false},  // 4 plant
    {kTopFaceBit,                   FillsNeighbour::Never,  EntityShape::RailPiece,       EntityShape::RailPiece,       false, false, false, false},  // 5 rail
    {kTopFaceBit,                   FillsNeighbour::Always, EntityShape::DoorAcrossX,     EntityShape::DoorAcrossX,     false, false, false, false},  // 6 door, closed
    {kTopFaceBit,                   FillsNeighbour::Always, EntityShape::DoorAcrossZ,     EntityShape::DoorAcrossZ,     false, false, true,  false},  // 7 door, open
    {kTopFaceBit,                   FillsNeighbour::Always, EntityShape::DoorAcrossZ,     EntityShape::DoorAcrossZ,     false, false, false, false},  // 8 door B, closed
    {kTopFaceBit,                   FillsNeighbour::Always, EntityShape::DoorAcrossX,     EntityShape::DoorAcrossX,     false, false, true,  false},  // 9 door B, open
};

// Whether a number (from a record, a file or a peer) names a kind at all.
constexpr bool isEntityKind(int32_t kind) { return kind >= 0 && kind < kKindCount; }
// `kind` must be a kind (isEntityKind).
constexpr const EntityKind& entityKind(int32_t kind) { return kEntityKinds[kind]; }

// The rows' questions for a kind put against (or standing on) `face`; a number that names no
// kind or no face is refused, filling, stopping, passing and climbing nothing.
constexpr bool mayPlaceAgainst(int32_t kind, int32_t face) {
    return isEntityKind(kind) && isFace(face) && (entityKind(kind).faces & (1u << face)) != 0;
}
constexpr bool fillsNeighbour(int32_t kind, int32_t face) {
    if (!isEntityKind(kind)) return false;
    const FillsNeighbour f = entityKind(kind).fills;
    return f == FillsNeighbour::Always || (f == FillsNeighbour::OnTop && face == FaceTop);
}
// `kind` and `face` must be a kind and a face.
constexpr EntityShape shapeOf(int32_t kind, int32_t face) {
    return face == FaceTop ? entityKind(kind).shapeOnTop : entityKind(kind).shape;
}
constexpr bool stopsBody(int32_t kind) { return isEntityKind(kind) && entityKind(kind).stopsBody; }
constexpr bool bodyPasses(int32_t kind) { return isEntityKind(kind) && entityKind(kind).bodyPasses; }
constexpr bool isClimbable(int32_t kind) { return isEntityKind(kind) && entityKind(kind).climbable; }

}  // namespace tov
