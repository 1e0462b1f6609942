#include "worldrender/ChunkMesh.h"

#include <algorithm>

#include "core/Clock.h"
#include "core/Settings.h"
#include "render/Atlas.h"
#include "render/Mesh.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/Daylight.h"

namespace tov {

const float faceFactor[6] = {0.6f, 0.6f, 0.8f, 0.8f, 0.5f, 1.0f};

namespace {

constexpr int kCubeFloatsPerCell = 6 * kFloatsPerFace;        // 324
constexpr int kPostFloatsPerCell = (36 + 4 * 24) * 9;         // 1,188: a post with four bars
constexpr int kScratchInitial = 16 * 16 * 16 * kCubeFloatsPerCell;  // 1,327,104
constexpr uint32_t kLazyBuildInterval = 1000;                 // ms between two lazy builds of a chunk
constexpr float kGlowReach = 2.0f;                      // a light brightens corners up to 2 away
constexpr float kGlowReachSquaredWithMargin = 4.02f;

std::vector<Vec3>& nearLightsScratch() {
    static std::vector<Vec3> lights;
    return lights;
}

// One quad of the post geometry: four corners relative to the cell's corner, and how much
// darker than the cell's base brightness it is drawn.
struct PostQuad {
    float c[4][3];
    float shade;
};

// The post itself: x and z 0.3 .. 0.7, full height.
const PostQuad kPost[6] = {
    {{{0.3f, 0, 0.7f}, {0.7f, 0, 0.7f}, {0.7f, 1, 0.7f}, {0.3f, 1, 0.7f}}, 0.4f},  // +z
    {{{0.7f, 0, 0.3f}, {0.3f, 0, 0.3f}, {0.3f, 1, 0.3f}, {0.7f, 1, 0.3f}}, 0.4f},  // -z
    {{{0.3f, 0, 0.3f}, {0.3f, 0, 0.7f}, {0.3f, 1, 0.7f}, {0.3f, 1, 0.3f}}, 0.2f},  // -x
    {{{0.7f, 0, 0.7f}, {0.7f, 0, 0.3f}, {0.7f, 1, 0.3f}, {0.7f, 1, 0.7f}}, 0.2f},  // +x
    {{{0.3f, 1, 0.7f}, {0.7f, 1, 0.7f}, {0.7f, 1, 0.3f}, {0.3f, 1, 0.3f}}, 0.0f},  // top
    {{{0.3f, 0, 0.3f}, {0.7f, 0, 0.3f}, {0.7f, 0, 0.7f}, {0.3f, 0, 0.7f}}, 0.5f},  // bottom
};

// The bar toward x - 1 (x 0 .. 0.3, y 0.5 .. 0.75); toward x + 1 it is moved by 0.7 in x.
const PostQuad kBarX[4] = {
    {{{0, 0.5f, 0.7f}, {0.3f, 0.5f, 0.7f}, {0.3f, 0.75f, 0.7f}, {0, 0.75f, 0.7f}}, 0.4f},   // +z
    {{{0.3f, 0.5f, 0.3f}, {0, 0.5f, 0.3f}, {0, 0.75f, 0.3f}, {0.3f, 0.75f, 0.3f}}, 0.4f},   // -z
    {{{0, 0.75f, 0.7f}, {0.3f, 0.75f, 0.7f}, {0.3f, 0.75f, 0.3f}, {0, 0.75f, 0.3f}}, 0.0f}, // top
    {{{0, 0.5f, 0.3f}, {0.3f, 0.5f, 0.3f}, {0.3f, 0.5f, 0.7f}, {0, 0.5f, 0.7f}}, 0.5f},     // bottom
};

// The bar toward z - 1 (z 0 .. 0.3); toward z + 1 it is moved by 0.7 in z.
const PostQuad kBarZ[4] = {
    {{{0.3f, 0.5f, 0}, {0.3f, 0.5f, 0.3f}, {0.3f, 0.75f, 0.3f}, {0.3f, 0.75f, 0}}, 0.2f},   // -x
    {{{0.7f, 0.5f, 0.3f}, {0.7f, 0.5f, 0}, {0.7f, 0.75f, 0}, {0.7f, 0.75f, 0.3f}}, 0.2f},   // +x
    {{{0.3f, 0.75f, 0.3f}, {0.7f, 0.75f, 0.3f}, {0.7f, 0.75f, 0}, {0.3f, 0.75f, 0}}, 0.0f}, // top
    {{{0.3f, 0.5f, 0}, {0.7f, 0.5f, 0}, {0.7f, 0.5f, 0.3f}, {0.3f, 0.5f, 0.3f}}, 0.5f},     // bottom
};

// Texture coordinates of a post quad's corners: the tile at row 1, column 1.
const float kPostU[4] = {tileSize * 1.0f, tileSize * 2.0f, tileSize * 2.0f, tileSize * 1.0f};
const float kPostV[4] = {tileSize * 1.0f, tileSize * 1.0f, tileSize * 2.0f, tileSize * 2.0f};

struct IndexedLight {
    const Terrain& t;
    bool shaded(int x, int y, int z) const { return t.isShaded(x, y, z); }
    float lightDistance(const Vec3& p) const { return t.nearestLightDistance(p); }
};

struct ScanLight {
    const Terrain& t;
    bool shaded(int x, int y, int z) const { return t.isShadedByScan(x, y, z); }
    float lightDistance(const Vec3& p) const { return t.nearestLightDistanceByScan(p); }
};

inline float* putVertex(float* o, float x, float y, float z, float u, float v, float b, float a) {
    o[0] = x;
    o[1] = y;
    o[2] = z;
    o[3] = u;
    o[4] = v;
    o[5] = b;
    o[6] = b;
    o[7] = b;
    o[8] = a;
    return o + 9;
}

float* emitPostQuad(float* o, const PostQuad& q, float ox, float oy, float oz, float base) {
    const float b = base * (1.0f - q.shade);
    for (int k : kQuadCorners)
        o = putVertex(o, q.c[k][0] + ox, q.c[k][1] + oy, q.c[k][2] + oz, kPostU[k], kPostV[k], b, 1.0f);
    return o;
}

template <typename Light>
float* emitPost(float* o, const Terrain& t, const Light& light, int x, int y, int z) {
    const float base = daylight * (light.shaded(x, y, z) ? 0.5f : 1.0f);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    for (const PostQuad& q : kPost) o = emitPostQuad(o, q, fx, fy, fz, base);
    auto isPost = [&](int nx, int nz) { return Terrain::inside(nx, y, nz) && t.getBlock(nx, y, nz) == kBlockPost; };
    if (isPost(x - 1, z))
        for (const PostQuad& q : kBarX) o = emitPostQuad(o, q, fx, fy, fz, base);
    if (isPost(x + 1, z))
        for (const PostQuad& q : kBarX) o = emitPostQuad(o, q, fx + 0.7f, fy, fz, base);
    if (isPost(x, z - 1))
        for (const PostQuad& q : kBarZ) o = emitPostQuad(o, q, fx, fy, fz, base);
    if (isPost(x, z + 1))
        for (const PostQuad& q : kBarZ) o = emitPostQuad(o, q, fx, fy, fz + 0.7f, base);
    return o;
}

template <typename Light>
int meshSectionWith(const Terrain& t, const Light& light, int minX, int minZ, int s, std::vector<float>& out) {
    if (out.size() < static_cast<size_t>(kScratchInitial)) out.resize(kScratchInitial);
    const uint8_t* blocks = t.blocks.data();
    const float day = daylight;
    const int y0 = s * kSectionHeight;
    int pos = 0;

    // Lights whose glow (reach 2) can touch this section. A corner that no light comes near
    // keeps its shade without asking the terrain; the rest ask nearestLightDistance, which also
    // knows which side of its wall a light shines on. The margin keeps rounding on the safe side.
    std::vector<Vec3>& near = nearLightsScratch();
    near.clear();
    for (const TerrainEntity& e : t.entities) {
        if (e.kind != kKindLight) continue;
        const float lx = e.x + 0.5f, ly = static_cast<float>(e.y), lz = e.z + 0.5f;
        if (lx < minX - kGlowReach || lx > minX + 16 + kGlowReach || lz < minZ - kGlowReach ||
            lz > minZ + 16 + kGlowReach || ly < y0 - kGlowReach || ly > y0 + kSectionHeight + kGlowReach)
            continue;
        near.push_back(Vec3(lx, ly, lz));
    }
    const bool glow = !near.empty();
    auto mayGlow = [&near](float x, float y, float z) {
        for (const Vec3& l : near) {
            const float dx = x - l.x, dy = y - l.y, dz = z - l.z;
            if (dx * dx + dy * dy + dz * dz <= kGlowReachSquaredWithMargin) return true;
        }
        return false;
    };

    for (int x = minX; x < minX + 16; ++x) {
        for (int y = y0; y < y0 + kSectionHeight; ++y) {
            const int rowIndex = Terrain::index(x, y, 0);
            for (int z = minZ; z < minZ + 16; ++z) {
                const int i = rowIndex + z;
                const uint8_t id = blocks[i];
                if (id == kBlockEmpty || id == kBlockEntityCell || id == kBlockDoorCell) continue;

                // Room for the largest cell (a post with four bars) before anything is written.
                if (out.size() - pos < static_cast<size_t>(kPostFloatsPerCell))
                    out.resize(std::max(out.size() * 2, static_cast<size_t>(pos + kPostFloatsPerCell)));
                float* o = out.data() + pos;

                if (id == kBlockPost) {
                    pos = static_cast<int>(emitPost(o, t, light, x, y, z) - out.data());
                    continue;
                }

                // Face visibility by face number: the neighbour is see-through or outside.
                bool vis[6];
                vis[0] = z + 1 >= Terrain::kSizeZ || isSeeThrough(blocks[i + 1]);
                vis[1] = z == 0 || isSeeThrough(blocks[i - 1]);
                vis[2] = x == 0 || isSeeThrough(blocks[i - 16384]);
                vis[3] = x + 1 >= Terrain::kSizeX || isSeeThrough(blocks[i + 16384]);
                vis[4] = y == 0 || isSeeThrough(blocks[i - 256]);
                vis[5] = y + 1 >= Terrain::kSizeY || isSeeThrough(blocks[i + 256]);
                if (!(vis[0] | vis[1] | vis[2] | vis[3] | vis[4] | vis[5])) continue;

                const BlockTile tile = blockTile(id);
                for (int f = 0; f < 6; ++f) {
                    if (!vis[f]) continue;
                    const int nx = x + faceNormal[f][0], ny = y + faceNormal[f][1], nz = z + faceNormal[f][2];
                    const float shade = faceFactor[f] * (light.shaded(nx, ny, nz) ? 0.5f : 1.0f);
                    const float base = day * shade;

                    int column = tile.column, row = tile.row;
                    if (id == kBlockGrass) {
                        if (f == 4) {
                            row = 0;
                            column = 1;
                        } else if (f < 4) {
                            if (vis[5]) {
                                row = 1;
                                column = 0;
                            } else {
                                row = 0;
                                column = 1;
                            }
                        }
                    }
                    const float left = column * tileSize, right = left + tileSize;
                    const float top = row * tileSize, bottom = top + tileSize;
                    const float us[4] = {left, left, right, right};
                    const float vs[4] = {top, bottom, bottom, top};

                    float px[4], py[4], pz[4], b[4];
                    for (int k = 0; k < 4; ++k) {
                        px[k] = unitCube[f][k][0] + x;
                        py[k] = unitCube[f][k][1] + y;
                        pz[k] = unitCube[f][k][2] + z;
                        b[k] = base;
                        if (glow && mayGlow(px[k], py[k], pz[k])) {
                            const float d = light.lightDistance(Vec3(px[k], py[k], pz[k]));
                            if (d <= 2.0f) {
                                const float g = 1.0f - d * d / 8.0f;
                                if (b[k] < g) b[k] = g;
                            }
                        }
                    }
                    for (int k : kQuadCorners) o = putVertex(o, px[k], py[k], pz[k], us[k], vs[k], b[k], 1.0f);
                }
                pos = static_cast<int>(o - out.data());
            }
        }
    }
    return pos;
}

}  // namespace

int meshSection(const Terrain& terrain, int minX, int minZ, int s, std::vector<float>& out, LightQueries queries) {
    if (s < 0 || s >= kSectionCount) return 0;
    if (queries == LightQueries::Scan) return meshSectionWith(terrain, ScanLight{terrain}, minX, minZ, s, out);
    return meshSectionWith(terrain, IndexedLight{terrain}, minX, minZ, s, out);
}

std::vector<float>& meshScratch() {
    static std::vector<float> scratch(kScratchInitial);
    return scratch;
}

ChunkMesh::ChunkMesh(Terrain* terrain_, int minX_, int maxX_, int minZ_, int maxZ_)
    : terrain(terrain_),
      minX(minX_),
      maxX(maxX_),
      minZ(minZ_),
      maxZ(maxZ_),
      bounds{static_cast<float>(minX_), 0.0f, static_cast<float>(minZ_), static_cast<float>(maxX_),
             static_cast<float>(Terrain::kSizeY), static_cast<float>(maxZ_)} {
    if (settings.performanceMode) {
        for (int s = 0; s < kSectionCount; ++s) {
            ensureSection(s);
            buildSection(s);
        }
    }
}

ChunkMesh::~ChunkMesh() = default;

void ChunkMesh::ensureSection(int s) {
    if (!sections[s]) sections[s] = std::make_unique<Mesh>(fullFormat, true);
}

void ChunkMesh::buildSection(int s) {
    if (!hasSection(s)) return;
    std::vector<float>& scratch = meshScratch();
    scratchCount = meshSection(*terrain, minX, minZ, s, scratch);
    sections[s]->storage->setData(scratch.data(), scratchCount);
}

void ChunkMesh::rebuildAt(int height) {
    if (height == -1) {
        for (int s = 0; s < kSectionCount; ++s)
            if (sections[s]) buildSection(s);
        return;
    }
    if (height < 0) return;
    const int s = height / kSectionHeight;
    if (s >= kSectionCount) return;
    ensureSection(s);
    buildSection(s);
    const int layer = height % kSectionHeight;
    // A change on a section's edge changes which faces show in the section next to it.
    if (layer == 0 && s >= 1) {
        ensureSection(s - 1);
        buildSection(s - 1);
    }
    if (layer == kSectionHeight - 1 && s <= 2) {
        ensureSection(s + 1);
        buildSection(s + 1);
    }
}

void ChunkMesh::draw(int cameraY) {
    for (int s = 0; s < kSectionCount; ++s) {
        if (sections[s]) {
            sections[s]->draw();
            continue;
        }
        const uint32_t now = ticks();
        if (now - lastLazyBuild <= kLazyBuildInterval) continue;
        int c = cameraY / kSectionHeight;
        if (c < 0 || c > 3 || sections[c]) c = s;
        ensureSection(c);
        buildSection(c);
        // A section above this one is drawn when the loop reaches it.
        if (c <= s) sections[c]->draw();
        lastLazyBuild = now;
    }
}

}  // namespace tov
