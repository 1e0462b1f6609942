#include "worldrender/EntityBatch.h"

#include <algorithm>
#include <vector>

#include "render/Mesh.h"
#include "world/BlockCatalogue.h"
#include "world/EntityKinds.h"
#include "world/RailShapes.h"
#include "world/Terrain.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/Daylight.h"

namespace tov {

namespace {

constexpr int kEntityTileColumn = 8;  // door halves and entity pictures
constexpr int kRailTileColumn = 10;
constexpr int kDoorUpperRow = 0;
constexpr int kDoorLowerRow = 1;
constexpr int kCubeItemRow = 4;

// The cell in front of the face an entity hangs on; the record's own cell for the top and the
// bottom face and for doors.
BlockPos frontCell(const TerrainEntity& e) {
    const BlockPos own{e.x, e.y, e.z};
    return isDoorKind(e.kind) || !isSideFace(e.face) ? own : neighbour(own, e.face);
}

}  // namespace

EntityBatch::EntityBatch(GlContext& gl_, Terrain* terrain_, const RailNetwork* rails_, int minX_, int maxX_,
                         int minZ_, int maxZ_)
    : gl(gl_),
      terrain(terrain_), rails(rails_), minX(minX_), maxX(maxX_), minZ(minZ_), maxZ(maxZ_) {}

EntityBatch::~EntityBatch() = default;

void EntityBatch::rebuild(float daylight) {
    int cubeCount = 0, crossCount = 0, doorCount = 0;
    const std::vector<TerrainEntity> list =
        terrain->entitiesInColumns(minX, maxX, minZ, maxZ, cubeCount, crossCount, doorCount);
    if (list.empty()) {
        mesh.reset();
        empty = true;
        return;
    }

    // One face is 54 floats: a cube item has 6 faces, a cross and a door 4, anything else 1.
    const size_t reserved = 54 * list.size() + 270 * static_cast<size_t>(cubeCount) +
                            162 * static_cast<size_t>(crossCount) + 162 * static_cast<size_t>(doorCount);
    std::vector<float> buf(reserved);
    float* b = buf.data();
    int pos = 0;

    for (const TerrainEntity& e : list) {
        // Records come from files and from the other player: a face or kind out of range is
        // skipped rather than read past the face tables.
        if (!isFace(e.face) || !isEntityKind(e.kind)) continue;
        const BlockPos front = frontCell(e);
        const float shade = entityKind(e.kind).glows
                                ? 1.0f
                                : daylight * (terrain->isShaded(front.x, front.y, front.z) ? 0.5f : 1.0f);
        const int row = e.kind + 2;
        const int col = kEntityTileColumn;
        switch (shapeOf(e.kind, e.face)) {
            case EntityShape::FacePicture:
                pos = emitFace(b, pos, e.x, e.y, e.z, e.face, row, col, shade, 0, 0, 0);
                break;
            case EntityShape::CrossedPictures:
                // Two double-sided panels crossing at the cell's centre.
                pos = emitFace(b, pos, e.x, e.y, e.z, FaceNegX, row, col, shade, 0.5f, 0, 0);
                pos = emitFace(b, pos, e.x, e.y, e.z, FacePosX, row, col, shade, -0.5f, 0, 0);
                pos = emitFace(b, pos, e.x, e.y, e.z, FacePosZ, row, col, shade, 0, 0, -0.5f);
                pos = emitFace(b, pos, e.x, e.y, e.z, FaceNegZ, row, col, shade, 0, 0, 0.5f);
                break;
            case EntityShape::SmallCube: {
                const float cubeShade = daylight * (terrain->isShaded(e.x, e.y, e.z) ? 0.5f : 1.0f);
                for (int f : {FaceNegX, FacePosX, FaceTop, FaceBottom, FacePosZ, FaceNegZ})
                    pos = emitFace(b, pos, e.x, e.y, e.z, f, kCubeItemRow, col, cubeShade, 0, 0, 0);
                break;
            }
            case EntityShape::RailPiece: {
                // Without a rail network every rail shows the straight piece along x.
                const int railRow = rails ? rails->railTile({e.x, e.y, e.z}).row : 3;
                pos = emitFace(b, pos, e.x, e.y, e.z, FaceTop, railRow, kRailTileColumn, shade, 0, 0.1f, 0);
                break;
            }
            case EntityShape::DoorAcrossX:
                // In the plane x = record x: each half one face seen from either side.
                pos = emitFace(b, pos, e.x, e.y, e.z, FaceNegX, kDoorLowerRow, col, shade, 0, 0, 0);
                pos = emitFace(b, pos, e.x, e.y, e.z, FacePosX, kDoorLowerRow, col, shade, -1, 0, 0);
                pos = emitFace(b, pos, e.x, e.y, e.z, FaceNegX, kDoorUpperRow, col, shade, 0, 1, 0);
                pos = emitFace(b, pos, e.x, e.y, e.z, FacePosX, kDoorUpperRow, col, shade, -1, 1, 0);
                break;
            case EntityShape::DoorAcrossZ:
                // In the plane z = record z.
                pos = emitFace(b, pos, e.x, e.y, e.z, FacePosZ, kDoorLowerRow, col, shade, 0, 0, -1);
                pos = emitFace(b, pos, e.x, e.y, e.z, FaceNegZ, kDoorLowerRow, col, shade, 0, 0, 0);
                pos = emitFace(b, pos, e.x, e.y, e.z, FacePosZ, kDoorUpperRow, col, shade, 0, 1, -1);
                pos = emitFace(b, pos, e.x, e.y, e.z, FaceNegZ, kDoorUpperRow, col, shade, 0, 1, 0);
                break;
        }
    }

    if (!mesh) mesh = std::make_unique<Mesh>(gl, fullFormat, true);
    mesh->storage->setData(buf.data(), pos);
    empty = false;
    for (int a = 0; a < 3; ++a) box[a] = box[a + 3] = pos >= 9 ? buf[a] : 0.0f;
    for (int v = 0; v + 9 <= pos; v += 9)
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], buf[v + a]);
            box[a + 3] = std::max(box[a + 3], buf[v + a]);
        }
}

}  // namespace tov
