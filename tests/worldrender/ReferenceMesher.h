/*
 * Turns one 16-cell section of the terrain into a flat list of triangle vertices, nine floats
 * each, to compare another mesher's result with. Each cell gives either the open faces of a cube
 * or a post with its bars, and both end in one function that files the quad by its winding. The
 * six lists are then joined in face order and their borders noted. Since the comparison is exact,
 * the order of cells and quads and the order of the float operations are part of the result.
 */
#pragma once
// The chunk section mesher written the plain way, cell by cell with the terrain's own queries
// (face visibility, the column scan for shade, the entity list walk for lights; a face toward a
// see-through cell with an opaque cube on all six sides is left out): the reference
// that the game's mesher must match float for float. Its quads are grouped by the way their
// corners turn (the normal of their first triangle), each group in the order cells and quads
// are met.
#include <cmath>
#include <vector>

#include "render/Atlas.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/ChunkMesh.h"
#include "worldrender/Daylight.h"

namespace tov {
namespace probe {

// Keeps references to the terrain and the sky, so both must outlive it. The lists and groups are
// reused from call to call: groups() describes only the latest section().
class ReferenceMesher {
public:
    // Lit by sky's daylight at the moment a section is meshed.
    ReferenceMesher(const Terrain& t, const Sky& sky) : t_(t), sky_(sky) {}

    std::vector<float> section(int minX, int minZ, int s) {
        // The lists keep their contents between calls; without this the previous section's quads
        // would come out again.
        for (std::vector<float>& g : out_) g.clear();
        // z runs fastest, then y, then x; this fixes the order of the quads within a group.
        for (int x = minX; x < minX + 16; ++x)
            for (int y = 16 * s; y < 16 * s + 16; ++y)
                for (int z = minZ; z < minZ + 16; ++z) block(x, y, z);
        std::vector<float> all;
        groups_ = FaceGroups();
        for (int f = 0; f < 6; ++f) {
            all.insert(all.end(), out_[f].begin(), out_[f].end());
            // Counted in vertices, as the end of group f: one quad in group 0 and two in group 1
            // give start[1] = 6 and start[2] = 18.
            groups_.start[f + 1] = static_cast<int>(all.size()) / 9;
        }
        return all;
    }
    // Of the last section.
    const FaceGroups& groups() const { return groups_; }

    // The face number a triangle's winding points to (counter-clockwise seen from that side).
    static int facing(const float* a, const float* b, const float* c) {
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of two edges. Corners (0,0,0), (1,0,0), (1,1,0) give (0, 0, 1), which
        // is FacePosZ.
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        int axis = 0;
        // The longest component decides; on a tie the earlier axis stays.
        for (int i = 1; i < 3; ++i)
            if (std::fabs(n[i]) > std::fabs(n[axis])) axis = i;
        static const int face[3][2] = {{FaceNegX, FacePosX}, {FaceBottom, FaceTop}, {FaceNegZ, FacePosZ}};
        return face[axis][n[axis] > 0];
    }

private:
    // Corners are relative to the cell's origin. The shade is the part of the light taken away:
    // 0.4 leaves 0.6 of it.
    struct Quad {
        float c[4][3];
        float shade;
    };

    // One quad: four corners and their texture coordinates and brightness, drawn 0 1 2, 2 3 0.
    void quad(const float p[4][3], const float u[4], const float v[4], const float b[4]) {
        std::vector<float>& o = out_[facing(p[0], p[1], p[2])];
        // Corners 0 and 2 are written twice, so a quad is 6 * 9 = 54 floats. The brightness fills
        // all three colour floats.
        for (int k : {0, 1, 2, 2, 3, 0}) o.insert(o.end(), {p[k][0], p[k][1], p[k][2], u[k], v[k], b[k], b[k], b[k], 1.0f});
    }

    void block(int x, int y, int z) {
        const int id = t_.getBlock({x, y, z});
        if (id == kBlockEmpty || id == kBlockEntityCell || id == kBlockDoorCell) return;
        // Posts leave before the visibility query, so their quads are made whatever surrounds
        // them.
        if (id == kBlockPost) return post(x, y, z);
        uint8_t flags[6];
        t_.faceVisibility({x, y, z}, flags);
        const bool open[6] = {flags[0] != 0, flags[1] != 0, flags[2] != 0, flags[3] != 0, flags[4] != 0, flags[5] != 0};
        if (!(open[0] || open[1] || open[2] || open[3] || open[4] || open[5])) return;
        // The neighbour each face looks into, in the order of the flags: +z, -z, -x, +x, below,
        // above. Faces 0 to 3 are therefore the sides, 4 the bottom and 5 the top, which the grass
        // cases below rely on.
        static const int step[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
        for (int f = 0; f < 6; ++f) {
            if (!open[f] || closedIn(x + step[f][0], y + step[f][1], z + step[f][2])) continue;
            // Shade is asked for at the cell in front of the face, not at the block itself, so the
            // faces of one block can differ.
            const bool shaded = t_.isShadedByScan(x + step[f][0], y + step[f][1], z + step[f][2]);
            const float shade = faceFactor[f] * (shaded ? 0.5f : 1.0f);
            // Eight tiles to a row, counted from id 1: id 10 gives row 1, column 1, and id 129
            // gives 128 / 8 % 16 = row 0 again.
            int row = (id - 1) / 8 % 16, column = (id - 1) % 8;  // the atlas repeats below row 15
            if (id == kBlockGrass && f == 4) row = 0, column = 1;
            // Grass sides take their own tile only while the top is open; under another block they
            // look like the bottom.
            if (id == kBlockGrass && f < 4) {
                if (open[5])
                    row = 1, column = 0;
                else
                    row = 0, column = 1;
            }
            const float left = column * tileSize, right = left + tileSize;
            const float top = row * tileSize, bottom = top + tileSize;
            float p[4][3], b[4];
            for (int k = 0; k < 4; ++k) {
                p[k][0] = unitCube[f][k][0] + x;
                p[k][1] = unitCube[f][k][1] + y;
                p[k][2] = unitCube[f][k][2] + z;
                b[k] = sky_.daylight * shade;
                if (!t_.entities().empty()) {
                    const float d = t_.nearestLightDistanceByScan(Vec3(p[k][0], p[k][1], p[k][2]));
                    // Within 2 cells a light can raise a corner but never darken it: distance 0
                    // gives 1, distance 1 gives 0.875, distance 2 gives 0.5. Working per corner
                    // makes the light fade across a face.
                    if (d <= 2.0f && b[k] < 1.0f - d * d / 8.0f) b[k] = 1.0f - d * d / 8.0f;
                }
            }
            const float us[4] = {left, left, right, right}, vs[4] = {top, bottom, bottom, top};
            quad(p, us, vs, b);
        }
    }

    // The bounds test comes first, so no block outside the world is asked for; such cells count as
    // not opaque.
    bool opaqueCell(int x, int y, int z) const { return Terrain::inside(x, y, z) && isOpaque(t_.getBlock({x, y, z})); }
    // A cell on the world's edge is never closed in, as one of its neighbours lies outside. An
    // opaque cell is not either.
    bool closedIn(int x, int y, int z) const {
        return Terrain::inside(x, y, z) && !opaqueCell(x, y, z) && opaqueCell(x + 1, y, z) && opaqueCell(x - 1, y, z) &&
               opaqueCell(x, y + 1, z) && opaqueCell(x, y - 1, z) && opaqueCell(x, y, z + 1) && opaqueCell(x, y, z - 1);
    }

    void quads(const Quad* q, int n, float ox, float oy, float oz, float base) {
        const float u[4] = {tileSize * 1.0f, tileSize * 2.0f, tileSize * 2.0f, tileSize * 1.0f};
        const float v[4] = {tileSize * 1.0f, tileSize * 1.0f, tileSize * 2.0f, tileSize * 2.0f};
        for (int i = 0; i < n; ++i) {
            float p[4][3], b[4];
            for (int k = 0; k < 4; ++k) {
                p[k][0] = q[i].c[k][0] + ox, p[k][1] = q[i].c[k][1] + oy, p[k][2] = q[i].c[k][2] + oz;
                // The base holds daylight and column shade; a quad with shade 0.4 under base 0.5
                // gets 0.3.
                b[k] = base * (1.0f - q[i].shade);
            }
            quad(p, u, v, b);
        }
    }

    void post(int x, int y, int z) {
        // The pillar, from 0.3 to 0.7 in x and z and the full height of the cell.
        static const Quad postQuads[6] = {
            {{{0.3f, 0, 0.7f}, {0.7f, 0, 0.7f}, {0.7f, 1, 0.7f}, {0.3f, 1, 0.7f}}, 0.4f},
            {{{0.7f, 0, 0.3f}, {0.3f, 0, 0.3f}, {0.3f, 1, 0.3f}, {0.7f, 1, 0.3f}}, 0.4f},
            {{{0.3f, 0, 0.3f}, {0.3f, 0, 0.7f}, {0.3f, 1, 0.7f}, {0.3f, 1, 0.3f}}, 0.2f},
            {{{0.7f, 0, 0.7f}, {0.7f, 0, 0.3f}, {0.7f, 1, 0.3f}, {0.7f, 1, 0.7f}}, 0.2f},
            {{{0.3f, 1, 0.7f}, {0.7f, 1, 0.7f}, {0.7f, 1, 0.3f}, {0.3f, 1, 0.3f}}, 0.0f},
            {{{0.3f, 0, 0.3f}, {0.7f, 0, 0.3f}, {0.7f, 0, 0.7f}, {0.3f, 0, 0.7f}}, 0.5f},
        };
        // A bar from the cell's low x side to the pillar. It has no end quads: one end meets the
        // pillar, the other the neighbour's bar at the cell border.
        static const Quad barX[4] = {
            {{{0, 0.5f, 0.7f}, {0.3f, 0.5f, 0.7f}, {0.3f, 0.75f, 0.7f}, {0, 0.75f, 0.7f}}, 0.4f},
            {{{0.3f, 0.5f, 0.3f}, {0, 0.5f, 0.3f}, {0, 0.75f, 0.3f}, {0.3f, 0.75f, 0.3f}}, 0.4f},
            {{{0, 0.75f, 0.7f}, {0.3f, 0.75f, 0.7f}, {0.3f, 0.75f, 0.3f}, {0, 0.75f, 0.3f}}, 0.0f},
            {{{0, 0.5f, 0.3f}, {0.3f, 0.5f, 0.3f}, {0.3f, 0.5f, 0.7f}, {0, 0.5f, 0.7f}}, 0.5f},
        };
        static const Quad barZ[4] = {
            {{{0.3f, 0.5f, 0}, {0.3f, 0.5f, 0.3f}, {0.3f, 0.75f, 0.3f}, {0.3f, 0.75f, 0}}, 0.2f},
            {{{0.7f, 0.5f, 0.3f}, {0.7f, 0.5f, 0}, {0.7f, 0.75f, 0}, {0.7f, 0.75f, 0.3f}}, 0.2f},
            {{{0.3f, 0.75f, 0.3f}, {0.7f, 0.75f, 0.3f}, {0.7f, 0.75f, 0}, {0.3f, 0.75f, 0}}, 0.0f},
            {{{0.3f, 0.5f, 0}, {0.7f, 0.5f, 0}, {0.7f, 0.5f, 0.3f}, {0.3f, 0.5f, 0.3f}}, 0.5f},
        };
        // Unlike cubes, a post takes its shade from its own cell, once for all its quads, and the
        // light entities do not brighten it.
        const float base = sky_.daylight * (t_.isShadedByScan(x, y, z) ? 0.5f : 1.0f);
        const float fx = x, fy = y, fz = z;
        auto isPost = [&](int nx, int nz) { return Terrain::inside(nx, y, nz) && t_.getBlock({nx, y, nz}) == kBlockPost; };
        quads(postQuads, 6, fx, fy, fz, base);
        if (isPost(x - 1, z)) quads(barX, 4, fx, fy, fz, base);
        // Moved by 0.7 the same bar spans 0.7 to 1. The shift joins the cell's origin before the
        // corner is added; another order of additions could round differently.
        if (isPost(x + 1, z)) quads(barX, 4, fx + 0.7f, fy, fz, base);
        if (isPost(x, z - 1)) quads(barZ, 4, fx, fy, fz, base);
        if (isPost(x, z + 1)) quads(barZ, 4, fx, fy, fz + 0.7f, base);
    }

    const Terrain& t_;
    const Sky& sky_;
    std::vector<float> out_[6];  // by face number
    FaceGroups groups_;
};

}  // namespace probe
}  // namespace tov
