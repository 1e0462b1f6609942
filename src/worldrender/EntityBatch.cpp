#include "worldrender/EntityBatch.h"

#include <algorithm>
#include <vector>

#include "render/Mesh.h"
#include "render/QuadIndices.h"
#include "render/VertexStorage.h"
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
constexpr int kFaceFloats = 54;                   // two triangles, corners 0 1 2 and 2 3 0
constexpr int kQuadFloats = 36;                   // the four corners
constexpr int kCornerVertex[4] = {0, 1, 2, 4};    // where corners 0 1 2 3 lie among a face's six vertices

// The axis a face lies across: 0 x, 1 y, 2 z.
int axisOf(int face) {
    const FaceNormal& n = faceNormal(face);
    return n.x ? 0 : n.y ? 1 : 2;
}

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
    std::vector<uint8_t> facing;  // of each face written, in order
    facing.reserve(reserved / kFaceFloats);
    auto face = [&](int x, int y, int z, int f, int row, int col, float shade, float dx, float dy, float dz) {
        facing.push_back(static_cast<uint8_t>(f));
        return emitFace(b, pos, x, y, z, f, row, col, shade, dx, dy, dz);
    };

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
                pos = face(e.x, e.y, e.z, e.face, row, col, shade, 0, 0, 0);
                break;
            case EntityShape::CrossedPictures:
                // Two double-sided panels crossing at the cell's centre.
                pos = face(e.x, e.y, e.z, FaceNegX, row, col, shade, 0.5f, 0, 0);
                pos = face(e.x, e.y, e.z, FacePosX, row, col, shade, -0.5f, 0, 0);
                pos = face(e.x, e.y, e.z, FacePosZ, row, col, shade, 0, 0, -0.5f);
                pos = face(e.x, e.y, e.z, FaceNegZ, row, col, shade, 0, 0, 0.5f);
                break;
            case EntityShape::SmallCube: {
                const float cubeShade = daylight * (terrain->isShaded(e.x, e.y, e.z) ? 0.5f : 1.0f);
                for (int f : {FaceNegX, FacePosX, FaceTop, FaceBottom, FacePosZ, FaceNegZ})
                    pos = face(e.x, e.y, e.z, f, kCubeItemRow, col, cubeShade, 0, 0, 0);
                break;
            }
            case EntityShape::RailPiece: {
                // Without a rail network every rail shows the straight piece along x.
                const int railRow = rails ? rails->railTile({e.x, e.y, e.z}).row : 3;
                pos = face(e.x, e.y, e.z, FaceTop, railRow, kRailTileColumn, shade, 0, 0.1f, 0);
                break;
            }
            case EntityShape::DoorAcrossX:
                // In the plane x = record x: each half one face seen from either side.
                pos = face(e.x, e.y, e.z, FaceNegX, kDoorLowerRow, col, shade, 0, 0, 0);
                pos = face(e.x, e.y, e.z, FacePosX, kDoorLowerRow, col, shade, -1, 0, 0);
                pos = face(e.x, e.y, e.z, FaceNegX, kDoorUpperRow, col, shade, 0, 1, 0);
                pos = face(e.x, e.y, e.z, FacePosX, kDoorUpperRow, col, shade, -1, 1, 0);
                break;
            case EntityShape::DoorAcrossZ:
                // In the plane z = record z.
                pos = face(e.x, e.y, e.z, FacePosZ, kDoorLowerRow, col, shade, 0, 0, -1);
                pos = face(e.x, e.y, e.z, FaceNegZ, kDoorLowerRow, col, shade, 0, 0, 0);
                pos = face(e.x, e.y, e.z, FacePosZ, kDoorUpperRow, col, shade, 0, 1, -1);
                pos = face(e.x, e.y, e.z, FaceNegZ, kDoorUpperRow, col, shade, 0, 1, 0);
                break;
        }
    }

    empty = false;
    for (int a = 0; a < 3; ++a) box[a] = box[a + 3] = pos >= 9 ? buf[a] : 0.0f;
    for (int v = 0; v + 9 <= pos; v += 9)
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], buf[v + a]);
            box[a + 3] = std::max(box[a + 3], buf[v + a]);
        }

    // The faces (six vertices each, corners 0 1 2 2 3 0) as quads of their four corners,
    // grouped by the way they face and ordered by their plane, the records' order kept within
    // a plane.
    const int faces = static_cast<int>(facing.size());
    std::vector<int> order(faces);
    for (int i = 0; i < faces; ++i) order[i] = i;
    auto planeOf = [&](int i) { return buf[i * kFaceFloats + axisOf(facing[i])]; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int c) {
        return facing[a] != facing[c] ? facing[a] < facing[c] : planeOf(a) < planeOf(c);
    });
    std::vector<float> quads(static_cast<size_t>(faces) * kQuadFloats);
    for (std::vector<std::pair<float, int>>& p : planes) p.clear();
    int counts[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < faces; ++k) {
        const int i = order[k], f = facing[i];
        const float* from = &buf[i * kFaceFloats];
        for (int corner = 0; corner < 4; ++corner)
            std::copy(from + kCornerVertex[corner] * 9, from + kCornerVertex[corner] * 9 + 9, &quads[k * kQuadFloats + corner * 9]);
        if (planes[f].empty() || planes[f].back().first != planeOf(i)) planes[f].push_back({planeOf(i), k * 4});
        ++counts[f];
    }
    start[0] = 0;
    for (int f = 0; f < 6; ++f) start[f + 1] = start[f] + counts[f] * 4;
    if (!mesh) mesh = std::make_unique<Mesh>(gl, fullFormat, true);
    mesh->storage->setData(quads.data(), faces * kQuadFloats);
}

int EntityBatch::facingRuns(const Vec3& eye, VertexRange* out) const {
    if (empty) return 0;
    const float e[3] = {eye.x, eye.y, eye.z};
    int n = 0;
    auto keep = [&](int first, int end) {
        if (end <= first) return;
        if (n > 0 && out[n - 1].first + out[n - 1].count == first) out[n - 1].count = end - out[n - 1].first;
        else out[n++] = VertexRange{first, end - first};
    };
    for (int f = 0; f < 6; ++f) {
        const std::vector<std::pair<float, int>>& p = planes[f];
        if (p.empty()) continue;
        const FaceNormal& normal = faceNormal(f);
        const float along = e[axisOf(f)];
        // Planes in increasing order: a face toward +axis is a cell behind the eye from
        // eye + 1 on, toward -axis up to eye - 1.
        int first = start[f], end = start[f + 1];
        size_t k = 0;
        if (normal.x + normal.y + normal.z > 0) {
            while (k < p.size() && p[k].first < along + 1.0f) ++k;
            if (k < p.size()) end = p[k].second;
        } else {
            while (k < p.size() && p[k].first <= along - 1.0f) ++k;
            first = k < p.size() ? p[k].second : end;
        }
        keep(first, end);
    }
    return n;
}

void EntityBatch::draw(const Vec3& eye, QuadIndices& indices) const {
    if (empty || !mesh) return;
    VertexRange runs[6];
    const int n = facingRuns(eye, runs);
    for (int i = 0; i < n; ++i) mesh->storage->drawQuads(runs[i].first, runs[i].count, indices);
}

}  // namespace tov
