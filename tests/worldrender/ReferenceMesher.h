#pragma once
// The chunk section mesher written the plain way, cell by cell with the terrain's own queries
// (face visibility, the column scan for shade, the entity list walk for lights): the reference
// that the game's mesher must match float for float.
#include <vector>

#include "render/Atlas.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/ChunkMesh.h"
#include "worldrender/Daylight.h"

namespace tov {
namespace probe {

class ReferenceMesher {
public:
    // Lit by sky's daylight at the moment a section is meshed.
    ReferenceMesher(const Terrain& t, const Sky& sky) : t_(t), sky_(sky) {}

    std::vector<float> section(int minX, int minZ, int s) {
        out_.clear();
        for (int x = minX; x < minX + 16; ++x)
            for (int y = 16 * s; y < 16 * s + 16; ++y)
                for (int z = minZ; z < minZ + 16; ++z) block(x, y, z);
        return out_;
    }

private:
    struct Quad {
        float c[4][3];
        float shade;
    };

    void vertex(float x, float y, float z, float u, float v, float b) {
        out_.insert(out_.end(), {x, y, z, u, v, b, b, b, 1.0f});
    }

    void block(int x, int y, int z) {
        const int id = t_.getBlock(x, y, z);
        if (id == kBlockEmpty || id == kBlockEntityCell || id == kBlockDoorCell) return;
        if (id == kBlockPost) return post(x, y, z);
        uint8_t flags[6];
        t_.faceVisibility(x, y, z, flags);
        const bool open[6] = {flags[0] != 0, flags[1] != 0, flags[2] != 0, flags[3] != 0, flags[4] != 0, flags[5] != 0};
        if (!(open[0] || open[1] || open[2] || open[3] || open[4] || open[5])) return;
        static const int step[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
        for (int f = 0; f < 6; ++f) {
            if (!open[f]) continue;
            const bool shaded = t_.isShadedByScan(x + step[f][0], y + step[f][1], z + step[f][2]);
            const float shade = faceFactor[f] * (shaded ? 0.5f : 1.0f);
            int row = (id - 1) / 8, column = (id - 1) % 8;
            if (id == kBlockGrass && f == 4) row = 0, column = 1;
            if (id == kBlockGrass && f < 4) {
                if (open[5])
                    row = 1, column = 0;
                else
                    row = 0, column = 1;
            }
            const float left = column * tileSize, right = left + tileSize;
            const float top = row * tileSize, bottom = top + tileSize;
            float px[4], py[4], pz[4], b[4];
            for (int k = 0; k < 4; ++k) {
                px[k] = unitCube[f][k][0] + x;
                py[k] = unitCube[f][k][1] + y;
                pz[k] = unitCube[f][k][2] + z;
                b[k] = sky_.daylight * shade;
                if (!t_.entities.empty()) {
                    const float d = t_.nearestLightDistanceByScan(Vec3(px[k], py[k], pz[k]));
                    if (d <= 2.0f && b[k] < 1.0f - d * d / 8.0f) b[k] = 1.0f - d * d / 8.0f;
                }
            }
            const float us[4] = {left, left, right, right}, vs[4] = {top, bottom, bottom, top};
            for (int k : {0, 1, 2, 2, 3, 0}) vertex(px[k], py[k], pz[k], us[k], vs[k], b[k]);
        }
    }

    void quads(const Quad* q, int n, float ox, float oy, float oz, float base) {
        const float u[4] = {tileSize * 1.0f, tileSize * 2.0f, tileSize * 2.0f, tileSize * 1.0f};
        const float v[4] = {tileSize * 1.0f, tileSize * 1.0f, tileSize * 2.0f, tileSize * 2.0f};
        for (int i = 0; i < n; ++i)
            for (int k : {0, 1, 2, 2, 3, 0})
                vertex(q[i].c[k][0] + ox, q[i].c[k][1] + oy, q[i].c[k][2] + oz, u[k], v[k], base * (1.0f - q[i].shade));
    }

    void post(int x, int y, int z) {
        static const Quad postQuads[6] = {
            {{{0.3f, 0, 0.7f}, {0.7f, 0, 0.7f}, {0.7f, 1, 0.7f}, {0.3f, 1, 0.7f}}, 0.4f},
            {{{0.7f, 0, 0.3f}, {0.3f, 0, 0.3f}, {0.3f, 1, 0.3f}, {0.7f, 1, 0.3f}}, 0.4f},
            {{{0.3f, 0, 0.3f}, {0.3f, 0, 0.7f}, {0.3f, 1, 0.7f}, {0.3f, 1, 0.3f}}, 0.2f},
            {{{0.7f, 0, 0.7f}, {0.7f, 0, 0.3f}, {0.7f, 1, 0.3f}, {0.7f, 1, 0.7f}}, 0.2f},
            {{{0.3f, 1, 0.7f}, {0.7f, 1, 0.7f}, {0.7f, 1, 0.3f}, {0.3f, 1, 0.3f}}, 0.0f},
            {{{0.3f, 0, 0.3f}, {0.7f, 0, 0.3f}, {0.7f, 0, 0.7f}, {0.3f, 0, 0.7f}}, 0.5f},
        };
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
        const float base = sky_.daylight * (t_.isShadedByScan(x, y, z) ? 0.5f : 1.0f);
        const float fx = x, fy = y, fz = z;
        auto isPost = [&](int nx, int nz) { return Terrain::inside(nx, y, nz) && t_.getBlock(nx, y, nz) == kBlockPost; };
        quads(postQuads, 6, fx, fy, fz, base);
        if (isPost(x - 1, z)) quads(barX, 4, fx, fy, fz, base);
        if (isPost(x + 1, z)) quads(barX, 4, fx + 0.7f, fy, fz, base);
        if (isPost(x, z - 1)) quads(barZ, 4, fx, fy, fz, base);
        if (isPost(x, z + 1)) quads(barZ, 4, fx, fy, fz + 0.7f, base);
    }

    const Terrain& t_;
    const Sky& sky_;
    std::vector<float> out_;
};

}  // namespace probe
}  // namespace tov
