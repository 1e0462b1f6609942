#include "worldrender/SectionMesher.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/VertexWriter.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainIndex.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/ChunkMesh.h"
#include "worldrender/Daylight.h"

namespace tov {
namespace {

constexpr float kGlowReach = 2.0f;  // a light brightens corners up to 2 away
constexpr float kGlowReachSquaredWithMargin = 4.02f;
constexpr uint32_t kInnerBits = 0x1FFFEu;  // pz 1..16: the section's own cells

// --- row masks -------------------------------------------------------------------------------

struct RowMasks {
    uint32_t opaque = 0, post = 0, meshable = 0;
};

#if defined(__SSE2__)
// Sixteen cells at once: opaque (not 0, 202, 254, 255), post (202), meshable (not 0, 254, 255).
inline RowMasks sixteenCells(const uint8_t* cells) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    const uint32_t air = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    const uint32_t post = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kBlockPost)))));
    // 254 and 255 are the two values at or above 254: (v | 1) == 255.
    const uint32_t entityCell = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(static_cast<char>(0xFF)))));
    return RowMasks{~(air | post | entityCell) & 0xFFFFu, post, ~(air | entityCell) & 0xFFFFu};
}
#else
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kOnes = 0x0101010101010101ull;

// 0x80 in every byte of v that is zero (exact: no borrow runs between bytes).
inline uint64_t zeroBytes(uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); }
// The eight 0x80 flags of v as eight bits, byte i to bit i.
inline uint32_t gatherFlags(uint64_t flags) { return static_cast<uint32_t>(((flags >> 7) * 0x0102040810204080ull) >> 56); }

inline RowMasks eightCells(const uint8_t* cells) {
    uint64_t v;
    std::memcpy(&v, cells, 8);
    const uint64_t air = zeroBytes(v);
    const uint64_t post = zeroBytes(v ^ (kBlockPost * kOnes));
    const uint64_t entityCell = zeroBytes((v ^ (0xFE * kOnes)) & (0xFE * kOnes));  // 254 and 255
    const uint64_t high = 0x80 * kOnes;
    return RowMasks{gatherFlags(~(air | post | entityCell) & high), gatherFlags(post), gatherFlags(~(air | entityCell) & high)};
}

inline RowMasks sixteenCells(const uint8_t* cells) {
    const RowMasks lo = eightCells(cells), hi = eightCells(cells + 8);
    return RowMasks{lo.opaque | hi.opaque << 8, lo.post | hi.post << 8, lo.meshable | hi.meshable << 8};
}
#endif

inline RowMasks oneCell(uint8_t id) {
    return RowMasks{isOpaque(id) ? 1u : 0u, id == kBlockPost ? 1u : 0u,
                    (id != kBlockEmpty && !isEntityCell(id)) ? 1u : 0u};
}

inline int popcount(uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return static_cast<int>((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}
inline int lowestBit(uint32_t v) { return __builtin_ctz(v); }

// Whether the 16 x 16 cells of rows 16 bytes long, `stride` apart, are all air.
bool allAir(const uint8_t* first, int rows, int rowsPerSlab, int slabStride) {
    uint64_t any = 0;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = first + (r / rowsPerSlab) * slabStride + (r % rowsPerSlab) * Terrain::kSizeZ;
        uint64_t a, b;
        std::memcpy(&a, row, 8);
        std::memcpy(&b, row + 8, 8);
        any |= a | b;
    }
    return any == 0;
}

// --- posts -----------------------------------------------------------------------------------

// One quad of the post geometry: four corners relative to the cell's corner, how much darker
// than the cell's base brightness it is drawn, and the way it faces (a face number: the group
// of the section's buffer it goes to).
struct PostQuad {
    float c[4][3];
    float shade;
    int face;
};

// The post itself: x and z 0.3 .. 0.7, full height.
const PostQuad kPost[6] = {
    {{{0.3f, 0, 0.7f}, {0.7f, 0, 0.7f}, {0.7f, 1, 0.7f}, {0.3f, 1, 0.7f}}, 0.4f, FacePosZ},  // +z
    {{{0.7f, 0, 0.3f}, {0.3f, 0, 0.3f}, {0.3f, 1, 0.3f}, {0.7f, 1, 0.3f}}, 0.4f, FaceNegZ},  // -z
    {{{0.3f, 0, 0.3f}, {0.3f, 0, 0.7f}, {0.3f, 1, 0.7f}, {0.3f, 1, 0.3f}}, 0.2f, FaceNegX},  // -x
    {{{0.7f, 0, 0.7f}, {0.7f, 0, 0.3f}, {0.7f, 1, 0.3f}, {0.7f, 1, 0.7f}}, 0.2f, FacePosX},  // +x
    {{{0.3f, 1, 0.7f}, {0.7f, 1, 0.7f}, {0.7f, 1, 0.3f}, {0.3f, 1, 0.3f}}, 0.0f, FaceTop},  // top
    {{{0.3f, 0, 0.3f}, {0.7f, 0, 0.3f}, {0.7f, 0, 0.7f}, {0.3f, 0, 0.7f}}, 0.5f, FaceBottom},  // bottom
};

// The bar toward x - 1 (x 0 .. 0.3, y 0.5 .. 0.75); toward x + 1 it is moved by 0.7 in x.
const PostQuad kBarX[4] = {
    {{{0, 0.5f, 0.7f}, {0.3f, 0.5f, 0.7f}, {0.3f, 0.75f, 0.7f}, {0, 0.75f, 0.7f}}, 0.4f, FacePosZ},   // +z
    {{{0.3f, 0.5f, 0.3f}, {0, 0.5f, 0.3f}, {0, 0.75f, 0.3f}, {0.3f, 0.75f, 0.3f}}, 0.4f, FaceNegZ},   // -z
    {{{0, 0.75f, 0.7f}, {0.3f, 0.75f, 0.7f}, {0.3f, 0.75f, 0.3f}, {0, 0.75f, 0.3f}}, 0.0f, FaceTop}, // top
    {{{0, 0.5f, 0.3f}, {0.3f, 0.5f, 0.3f}, {0.3f, 0.5f, 0.7f}, {0, 0.5f, 0.7f}}, 0.5f, FaceBottom},     // bottom
};

// The bar toward z - 1 (z 0 .. 0.3); toward z + 1 it is moved by 0.7 in z.
const PostQuad kBarZ[4] = {
    {{{0.3f, 0.5f, 0}, {0.3f, 0.5f, 0.3f}, {0.3f, 0.75f, 0.3f}, {0.3f, 0.75f, 0}}, 0.2f, FaceNegX},   // -x
    {{{0.7f, 0.5f, 0.3f}, {0.7f, 0.5f, 0}, {0.7f, 0.75f, 0}, {0.7f, 0.75f, 0.3f}}, 0.2f, FacePosX},   // +x
    {{{0.3f, 0.75f, 0.3f}, {0.7f, 0.75f, 0.3f}, {0.7f, 0.75f, 0}, {0.3f, 0.75f, 0}}, 0.0f, FaceTop}, // top
    {{{0.3f, 0.5f, 0}, {0.7f, 0.5f, 0}, {0.7f, 0.5f, 0.3f}, {0.3f, 0.5f, 0.3f}}, 0.5f, FaceBottom},     // bottom
};

// The post's tile: row 1, column 1 (the tile of block 10 as well). Post quads map their
// corners 0..3 to the tile's (left, top), (right, top), (right, bottom), (left, bottom).
const TileRect kPostTile = tileRect(1, 1);
const float kPostU[4] = {kPostTile.left, kPostTile.right, kPostTile.right, kPostTile.left};
const float kPostV[4] = {kPostTile.top, kPostTile.top, kPostTile.bottom, kPostTile.bottom};

// Writes the quad at the write position of its face group and moves that on.
void writePostQuad(float* o[6], const PostQuad& q, float ox, float oy, float oz, float base) {
    const float b = base * (1.0f - q.shade);
    float*& w = o[q.face];
    for (int k = 0; k < kQuadVertices; ++k)
        w = putVertex(w, q.c[k][0] + ox, q.c[k][1] + oy, q.c[k][2] + oz, kPostU[k], kPostV[k], b, 1.0f);
}

// --- cubes -----------------------------------------------------------------------------------

// The tile of each face of a block: its own tile, except that grass shows its grass side only
// while its top is open and its bottom is always earth.
struct CubeTiles {
    TileRect own, side, bottom;
    const TileRect& operator[](int face) const { return face == FaceTop ? own : face == FaceBottom ? bottom : side; }
};

CubeTiles cubeTiles(uint8_t id, bool topOpen) {
    const BlockTile tile = blockTile(id);
    const TileRect own = tileRect(tile.row, tile.column);
    if (id != kBlockGrass) return CubeTiles{own, own, own};
    return CubeTiles{own, topOpen ? tileRect(1, 0) : tileRect(0, 1), tileRect(0, 1)};
}

// Steps from a cell's (0, 0, 0) corner to each corner of each face in the 17 x 17 x 17 lattice
// of a section's corner points.
struct CornerSteps {
    int step[6][4];
};
CornerSteps cornerSteps() {
    CornerSteps c{};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k)
            c.step[f][k] = (static_cast<int>(unitCube[f][k][0]) * 17 + static_cast<int>(unitCube[f][k][1])) * 17 +
                           static_cast<int>(unitCube[f][k][2]);
    return c;
}
const CornerSteps kCornerStep = cornerSteps();

// The row (px, py) of the padded masks of the neighbours across `face` of the cells of row
// (px, py): one row over along x or y; along z the same row, one bit over.
constexpr int rowAcrossX(int px, int face) { return px + faceNormal(face).x; }
constexpr int rowAcrossY(int py, int face) { return py + faceNormal(face).y; }
// That neighbour row's mask moved so that bit b holds the neighbour of the cell at bit b.
constexpr uint32_t alignAcross(uint32_t row, int face) {
    const int dz = faceNormal(face).z;
    return dz > 0 ? row >> dz : dz < 0 ? row << -dz : row;
}

}  // namespace

SectionMesher::SectionMesher(const Terrain& terrain, LightQueries queries, float daylight)
    : terrain_(terrain), queries_(queries), daylight_(daylight) {}

void SectionMesher::lightsNearColumn(const std::vector<TerrainEntity>& entities, int minX, int minZ,
                                     std::vector<TerrainEntity>& out) {
    out.clear();
    for (const TerrainEntity& e : entities) {
        if (e.kind != kKindLight) continue;
        const float lx = e.x + 0.5f, lz = e.z + 0.5f;
        if (lx < minX - kGlowReach || lx > minX + 16 + kGlowReach || lz < minZ - kGlowReach || lz > minZ + 16 + kGlowReach)
            continue;
        out.push_back(e);
    }
}

void SectionMesher::gatherLights(int minX, int minZ) {
    lightsNearColumn(terrain_.entities(), minX, minZ, gathered_);
    chunkLights_ = &gathered_;
}

void SectionMesher::useLights(const std::vector<TerrainEntity>& chunkLights) { chunkLights_ = &chunkLights; }

int SectionMesher::prepare(int minX, int minZ, int s) {
    minX_ = minX;
    minZ_ = minZ;
    y0_ = s * kSectionHeight;
    loadRows();
    if (empty_) return 0;
    closeRows();
    shadeRows();
    prepareGlow();
    return countFloats();
}

void SectionMesher::loadRows() {
    // A section of nothing but air stops here (a fresh landscape leaves the upper half of the
    // world so); otherwise the section's own rows first, and a section with nothing to mesh
    // stops after them.
    const uint8_t* blocks = terrain_.cells().data();
    empty_ = allAir(blocks + Terrain::index(minX_, y0_, minZ_), 16 * 16, 16, Terrain::index(1, 0, 0));
    if (empty_) return;
    const bool before = minZ_ > 0, after = minZ_ + 16 < Terrain::kSizeZ;
    // One row of 16 cells and the cell beyond each end (air past the world's edge).
    auto rowMasks = [before, after](const uint8_t* row) {
        const RowMasks inner = sixteenCells(row);
        const RowMasks b = before ? oneCell(row[-1]) : RowMasks{};
        const RowMasks a = after ? oneCell(row[16]) : RowMasks{};
        return RowMasks{b.opaque | inner.opaque << 1 | a.opaque << 17, b.post | inner.post << 1 | a.post << 17,
                        inner.meshable << 1};
    };
    uint32_t any = 0;
    for (int px = 1; px <= 16; ++px) {
        const uint8_t* row = blocks + Terrain::index(minX_ - 1 + px, y0_, minZ_);
        for (int py = 1; py <= 16; ++py, row += Terrain::kSizeZ) {
            const RowMasks m = rowMasks(row);
            const int i = px * kPad + py;
            opaque_[i] = m.opaque;
            posts_[i] = m.post;
            meshable_[i] = m.meshable;
            any |= m.meshable;
        }
    }
    empty_ = any == 0;
    if (empty_) return;
    // The ring of rows around them; rows outside the world are air.
    auto ring = [&](int px, int py) {
        const int x = minX_ - 1 + px, y = y0_ - 1 + py;
        const RowMasks m = Terrain::inside(x, y, minZ_) ? rowMasks(blocks + Terrain::index(x, y, minZ_)) : RowMasks{};
        opaque_[px * kPad + py] = m.opaque;
        posts_[px * kPad + py] = m.post;
    };
    for (int p = 0; p < kPad; ++p) {
        ring(0, p);
        ring(kPad - 1, p);
        if (p > 0 && p < kPad - 1) {
            ring(p, 0);
            ring(p, kPad - 1);
        }
    }
}

bool SectionMesher::opaqueAt(int x, int y, int z) const {
    return Terrain::inside(x, y, z) && isOpaque(terrain_.cells()[Terrain::index(x, y, z)]);
}

void SectionMesher::closeRows() {
    // A see-through cell with an opaque cube on each of its six sides: cubes that meet only
    // along edges and corners leave no gap, so nothing outside the cell sees the faces turned
    // toward it. The cells that matter are those beside the section's own: its inner rows with
    // their ends (z ring), and the inner bits of the ring rows. Of those on the ring, the
    // neighbour two cells out is read from the terrain; a cell outside the world is never
    // closed (outside counts as air, and so do its neighbours there).
    std::memcpy(walls_, opaque_, sizeof walls_);
    auto farZ = [&](int px, int py, uint32_t ends) {  // the ends whose neighbour beyond is opaque
        const int x = minX_ - 1 + px, y = y0_ - 1 + py;
        uint32_t keep = 0;
        if ((ends & 1u) && opaqueAt(x, y, minZ_ - 2)) keep |= 1u;
        if ((ends >> 17 & 1u) && opaqueAt(x, y, minZ_ + 17)) keep |= 1u << 17;
        return keep;
    };
    for (int px = 1; px <= 16; ++px)
        for (int py = 1; py <= 16; ++py) {
            const uint32_t o = opaque(px, py);
            const uint32_t sides = opaque(px - 1, py) & opaque(px + 1, py) & opaque(px, py - 1) & opaque(px, py + 1);
            uint32_t closed = ~o & sides & (o >> 1) & (o << 1) & kInnerBits;
            const uint32_t ends = ~o & sides & (((o >> 1) & 1u) | ((o << 1) & (1u << 17)));
            if (ends) closed |= farZ(px, py, ends);
            walls_[px * kPad + py] |= closed;
        }
    // The ring rows beside the section's sides: their neighbour away from the section is read.
    auto ringRow = [&](int px, int py, int dx, int dy) {
        const uint32_t o = opaque(px, py);
        const uint32_t sides = dx ? opaque(px - dx, py) & opaque(px, py - 1) & opaque(px, py + 1)
                                  : opaque(px, py - dy) & opaque(px - 1, py) & opaque(px + 1, py);
        uint32_t c = ~o & sides & (o >> 1) & (o << 1) & kInnerBits;
        if (!c) return;
        const int x = minX_ - 1 + px + dx, y = y0_ - 1 + py + dy;
        uint32_t closed = 0;
        while (c) {
            const int pz = lowestBit(c);
            c &= c - 1;
            if (opaqueAt(x, y, minZ_ - 1 + pz)) closed |= 1u << pz;
        }
        walls_[px * kPad + py] |= closed;
    };
    for (int p = 1; p <= 16; ++p) {
        ringRow(0, p, -1, 0);
        ringRow(kPad - 1, p, 1, 0);
        ringRow(p, 0, 0, -1);
        ringRow(p, kPad - 1, 0, 1);
    }
    // The eye's own cell is seen from inside.
    const int kx = keptOpen_.x - (minX_ - 1), ky = keptOpen_.y - (y0_ - 1), kz = keptOpen_.z - (minZ_ - 1);
    if (kx >= 0 && kx < kPad && ky >= 0 && ky < kPad && kz >= 0 && kz < kPad)
        walls_[kx * kPad + ky] = (walls_[kx * kPad + ky] & ~(1u << kz)) | (opaque_[kx * kPad + ky] & 1u << kz);
}

void SectionMesher::shadeRows() {
    // A cell is shaded when an opaque cell lies anywhere above it in its column: above the
    // padded rows the terrain answers, below them the opaque rows are folded downward.
    const bool scan = queries_ == LightQueries::Scan;
    const int top = y0_ + kSectionHeight;
    for (int px = 0; px < kPad; ++px) {
        const int x = minX_ - 1 + px;
        uint32_t above = 0;
        for (int pz = 0; pz < kPad; ++pz) {
            const int z = minZ_ - 1 + pz;
            const bool shaded = scan ? terrain_.isShadedByScan(x, top, z) : terrain_.isShaded(x, top, z);
            above |= static_cast<uint32_t>(shaded) << pz;
        }
        shaded_[px * kPad + kPad - 1] = above;
        for (int py = kPad - 2; py >= 0; --py)
            shaded_[px * kPad + py] = opaque(px, py + 1) | shaded(px, py + 1);
        if (y0_ == 0) shaded_[px * kPad] = 0;  // below the world nothing is shaded
    }
}

void SectionMesher::prepareGlow() {
    sectionLights_.clear();
    glow_ = Glow::None;
    if (!chunkLights_) return;
    for (const TerrainEntity& e : *chunkLights_) {
        const float ly = static_cast<float>(e.y);
        if (ly < y0_ - kGlowReach || ly > y0_ + kSectionHeight + kGlowReach) continue;
        sectionLights_.push_back(e);
    }
    glow_ = sectionLights_.empty() ? Glow::None : queries_ == LightQueries::Scan ? Glow::Scan : Glow::Lattice;
    if (glow_ != Glow::Lattice) return;

    // Every corner point within reach of a light keeps the brightest glow a light that shines
    // on it gives: the glow of the nearest such light, at the distance the terrain's
    // nearest-light query answers there (the glow falls as the distance grows).
    lattice_.assign(kLattice * kLattice * kLattice, -1.0f);
    for (const TerrainEntity& e : sectionLights_) {
        for (int x = std::max(e.x - 1, minX_); x <= std::min(e.x + 2, minX_ + 16); ++x)
            for (int y = std::max(e.y - 2, y0_); y <= std::min(e.y + 2, y0_ + 16); ++y)
                for (int z = std::max(e.z - 1, minZ_); z <= std::min(e.z + 2, minZ_ + 16); ++z) {
                    const Vec3 p(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                    if (!lightReaches(e, p)) continue;
                    const float d = lightDistance(e, p);
                    if (!(d <= kGlowReach)) continue;
                    float& best = lattice_[((x - minX_) * kLattice + (y - y0_)) * kLattice + (z - minZ_)];
                    best = std::max(best, 1.0f - d * d / 8.0f);
                }
    }
}

uint32_t SectionMesher::candidates(int px, int py) const {
    const uint32_t w = walls(px, py);
    const uint32_t anyOpen = ~(w >> 1) | ~(w << 1) | ~walls(px - 1, py) | ~walls(px + 1, py) | ~walls(px, py - 1) |
                             ~walls(px, py + 1);
    const uint32_t m = meshable_[px * kPad + py];
    return m & (anyOpen | posts(px, py)) & kInnerBits;
}

void SectionMesher::openFaces(int px, int py, uint32_t open[kFaceCount]) const {
    uint32_t across[kFaceCount];  // every row read before the first write
#pragma GCC unroll 6
    for (int f = 0; f < kFaceCount; ++f) across[f] = walls(rowAcrossX(px, f), rowAcrossY(py, f));
#pragma GCC unroll 6
    for (int f = 0; f < kFaceCount; ++f) open[f] = ~alignAcross(across[f], f);
}

int SectionMesher::countFloats() {
    // Quads per face direction: a cube's open faces; a post's six quads, one each way; a bar
    // along x (toward x - 1 or x + 1) faces +z, -z, up and down, a bar along z -x, +x, up and
    // down.
    int quads[6] = {0, 0, 0, 0, 0, 0};
    int pxLow = 17, pxHigh = 0, pyLow = 17, pyHigh = 0;
    uint32_t zBits = 0;
    for (int px = 1; px <= 16; ++px)
        for (int py = 1; py <= 16; ++py) {
            const uint32_t c = candidates(px, py);
            const int row = (px - 1) * 16 + py - 1;
            rowCandidates_[row] = c;
            groups_.layers[0][row] = quads[FaceBottom] * kQuadVertices;
            groups_.layers[1][row] = quads[FaceTop] * kQuadVertices;
            if (!c) continue;
            pxLow = std::min(pxLow, px), pxHigh = std::max(pxHigh, px);
            pyLow = std::min(pyLow, py), pyHigh = std::max(pyHigh, py);
            zBits |= c;
            const uint32_t p = posts(px, py) & c, cubes = c & ~p;
            uint32_t open[6];
            openFaces(px, py, open);
            for (int f = 0; f < 6; ++f) quads[f] += popcount(open[f] & cubes);
            const int postCount = popcount(p);
            const int barsX = popcount(p & posts(px - 1, py)) + popcount(p & posts(px + 1, py));
            const int barsZ = popcount(p & (posts(px, py) << 1)) + popcount(p & (posts(px, py) >> 1));
            quads[FacePosZ] += postCount + barsX;
            quads[FaceNegZ] += postCount + barsX;
            quads[FaceNegX] += postCount + barsZ;
            quads[FacePosX] += postCount + barsZ;
            quads[FaceBottom] += postCount + barsX + barsZ;
            quads[FaceTop] += postCount + barsX + barsZ;
        }
    groups_.layers[0][256] = quads[FaceBottom] * kQuadVertices;
    groups_.layers[1][256] = quads[FaceTop] * kQuadVertices;
    groups_.start[0] = 0;
    for (int f = 0; f < 6; ++f) groups_.start[f + 1] = groups_.start[f] + quads[f] * kQuadVertices;
    // The cells that make quads; bit pz of a row is cell z = minZ - 1 + pz.
    if (zBits) {
        groups_.box[0] = minX_ + pxLow - 1, groups_.box[3] = minX_ + pxHigh;
        groups_.box[1] = y0_ + pyLow - 1, groups_.box[4] = y0_ + pyHigh;
        groups_.box[2] = minZ_ - 1 + __builtin_ctz(zBits), groups_.box[5] = minZ_ + 31 - __builtin_clz(zBits);
    } else {
        for (int& b : groups_.box) b = 0;
    }
    return groups_.start[6] * kFullVertexFloats;
}

int SectionMesher::write(float* out) const {
    if (empty_) return 0;
    // Each face direction's quads go to their own group, the groups one after the other.
    float* o[6];
    for (int f = 0; f < 6; ++f) o[f] = out + groups_.start[f] * kFullVertexFloats;
    for (int px = 1; px <= 16; ++px)
        for (int py = 1; py <= 16; ++py) {
            uint32_t c = rowCandidates_[(px - 1) * 16 + py - 1];
            if (!c) continue;
            const uint32_t p = posts(px, py);
            uint32_t open[6];
            openFaces(px, py, open);
            while (c) {
                const int pz = lowestBit(c);
                c &= c - 1;
                if ((p >> pz) & 1u) writePost(o, px, py, pz);
                else writeCube(o, px, py, pz, open);
            }
        }
    return static_cast<int>(o[5] - out);
}

float SectionMesher::scanBrightness(float base, float x, float y, float z) const {
    // The plain query, asked wherever a light of the section comes near the corner.
    bool near = false;
    for (const TerrainEntity& e : sectionLights_) {
        const float dx = x - (e.x + 0.5f), dy = y - static_cast<float>(e.y), dz = z - (e.z + 0.5f);
        if (dx * dx + dy * dy + dz * dz <= kGlowReachSquaredWithMargin) near = true;
    }
    if (!near) return base;
    const float d = terrain_.nearestLightDistanceByScan(Vec3(x, y, z));
    if (d <= 2.0f) {
        const float g = 1.0f - d * d / 8.0f;
        if (base < g) return g;
    }
    return base;
}

void SectionMesher::writeCube(float* o[6], int px, int py, int pz, const uint32_t open[6]) const {
    const int x = minX_ - 1 + px, y = y0_ - 1 + py, z = minZ_ - 1 + pz;
    const uint8_t id = terrain_.getBlock({x, y, z});
    // Grass shows its grass sides while the cell above is see-through, closed in or not.
    const bool topOpen = !((opaque(px, py + 1) >> pz) & 1u);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    const int corner = ((px - 1) * kLattice + (py - 1)) * kLattice + (pz - 1);  // the cell's (0, 0, 0) corner
    const CubeTiles tiles = cubeTiles(id, topOpen);
    // A face is drawn darker when the neighbour across it lies in shade.
    auto base = [&](int f) {
        const bool shadedAcross = (alignAcross(shaded(rowAcrossX(px, f), rowAcrossY(py, f)), f) >> pz) & 1u;
        return daylight_ * (faceFactor[f] * (shadedAcross ? 0.5f : 1.0f));
    };
    if ((open[0] >> pz) & 1u) o[0] = writeFace<0>(o[0], fx, fy, fz, tiles[0], base(0), corner);
    if ((open[1] >> pz) & 1u) o[1] = writeFace<1>(o[1], fx, fy, fz, tiles[1], base(1), corner);
    if ((open[2] >> pz) & 1u) o[2] = writeFace<2>(o[2], fx, fy, fz, tiles[2], base(2), corner);
    if ((open[3] >> pz) & 1u) o[3] = writeFace<3>(o[3], fx, fy, fz, tiles[3], base(3), corner);
    if ((open[4] >> pz) & 1u) o[4] = writeFace<4>(o[4], fx, fy, fz, tiles[4], base(4), corner);
    if ((open[5] >> pz) & 1u) o[5] = writeFace<5>(o[5], fx, fy, fz, tiles[5], base(5), corner);
}

template <int F>
float* SectionMesher::writeFace(float* o, float x, float y, float z, const TileRect& tile, float base, int corner) const {
    // Everything is worked out before the first float is written, then the corners go out in
    // the order 0 1 2 3.
    constexpr const float(&c)[4][3] = unitCube[F];
    float b[4] = {base, base, base, base};
    if (glow_ == Glow::Lattice) {
        for (int k = 0; k < 4; ++k) b[k] = std::max(base, lattice_[corner + kCornerStep.step[F][k]]);
    } else if (glow_ == Glow::Scan) {
        for (int k = 0; k < 4; ++k) b[k] = scanBrightness(base, c[k][0] + x, c[k][1] + y, c[k][2] + z);
    }
    const float px[4] = {c[0][0] + x, c[1][0] + x, c[2][0] + x, c[3][0] + x};
    const float py[4] = {c[0][1] + y, c[1][1] + y, c[2][1] + y, c[3][1] + y};
    const float pz[4] = {c[0][2] + z, c[1][2] + z, c[2][2] + z, c[3][2] + z};
    for (int k = 0; k < kQuadVertices; ++k) o = putVertex(o, px[k], py[k], pz[k], tile.u(k), tile.v(k), b[k], 1.0f);
    return o;
}

void SectionMesher::writePost(float* o[6], int px, int py, int pz) const {
    const float base = daylight_ * (((shaded(px, py) >> pz) & 1u) ? 0.5f : 1.0f);
    const float fx = static_cast<float>(minX_ - 1 + px), fy = static_cast<float>(y0_ - 1 + py),
                fz = static_cast<float>(minZ_ - 1 + pz);
    for (const PostQuad& q : kPost) writePostQuad(o, q, fx, fy, fz, base);
    const uint32_t row = posts(px, py);
    if ((posts(px - 1, py) >> pz) & 1u)
        for (const PostQuad& q : kBarX) writePostQuad(o, q, fx, fy, fz, base);
    if ((posts(px + 1, py) >> pz) & 1u)
        for (const PostQuad& q : kBarX) writePostQuad(o, q, fx + 0.7f, fy, fz, base);
    if ((row >> (pz - 1)) & 1u)
        for (const PostQuad& q : kBarZ) writePostQuad(o, q, fx, fy, fz, base);
    if ((row >> (pz + 1)) & 1u)
        for (const PostQuad& q : kBarZ) writePostQuad(o, q, fx, fy, fz + 0.7f, base);
}

}  // namespace tov
