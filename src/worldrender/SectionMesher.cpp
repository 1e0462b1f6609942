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

// The steps of the row loops, kept inline in them.
#define TOV_ROW_STEP inline __attribute__((always_inline))

namespace tov {
namespace {

constexpr float kGlowReach = 2.0f;  // a light brightens corners up to 2 away
constexpr float kGlowReachSquaredWithMargin = 4.02f;
constexpr uint32_t kInnerBits = 0x1FFFEu;  // pz 1..16: the section's own cells

// The lattice of a section's corner points, 17 x 17 x 17, kept with room along z for the runs
// of four points a light sets (z -3 .. 19).
constexpr int kLatticeSide = 17;
constexpr int kLatticeLow = 3;
constexpr int kLatticeZ = kLatticeLow + 17 + 3;
constexpr int latticeIndex(int x, int y, int z) { return (x * kLatticeSide + y) * kLatticeZ + z + kLatticeLow; }

// --- row masks -------------------------------------------------------------------------------

// Masks of the 18 cells z = minZ - 1 .. minZ + 16 of one row, bit pz for z = minZ - 1 + pz.
struct RowMasks {
    uint32_t opaque = 0, post = 0;
};

constexpr uint32_t kRowBits = 0x3FFFFu;

#if defined(__SSE2__)
// Sixteen cells: which are see-through (0, 202, 254, 255) and which are posts (202).
struct SixteenCells {
    uint32_t seeThrough, post;
};
inline SixteenCells sixteenCells(const uint8_t* cells) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    // 254, 255 and 0 become -128, -127 and -126 (adding 130 wraps them round), every other id
    // lies above -126.
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(130)));
    const __m128i empty = _mm_cmpgt_epi8(_mm_set1_epi8(-125), moved);
    const __m128i post = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kBlockPost)));
    return SixteenCells{static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(empty, post))),
                        static_cast<uint32_t>(_mm_movemask_epi8(post))};
}

// The row starting at cell z = minZ; `before` and `after` say whether the cells z = minZ - 1
// and minZ + 16 lie inside the world (past its edge is air). Two loads of sixteen cells: the
// one that starts a cell early and the one that ends a cell late, or the row itself at an edge.
template <bool Before, bool After>
inline RowMasks rowMasks(const uint8_t* row) {
    const SixteenCells lo = sixteenCells(Before ? row - 1 : row), hi = sixteenCells(After ? row + 1 : row);
    uint32_t seeThrough, post;
    if (Before) {
        seeThrough = lo.seeThrough | (hi.seeThrough >> (After ? 14 : 15)) << 16;
        post = lo.post | (hi.post >> (After ? 14 : 15)) << 16;
    } else {
        seeThrough = 1u | lo.seeThrough << 1 | (After ? (hi.seeThrough >> 15) << 17 : 0u);
        post = lo.post << 1 | (After ? (hi.post >> 15) << 17 : 0u);
    }
    if (!After) seeThrough |= 1u << 17;
    return RowMasks{~seeThrough & kRowBits, post};
}
#else
template <bool Before, bool After>
inline RowMasks rowMasks(const uint8_t* row) {
    RowMasks m;
    for (int pz = Before ? 0 : 1; pz < (After ? 18 : 17); ++pz) {
        const uint8_t id = row[pz - 1];
        m.opaque |= static_cast<uint32_t>(isOpaque(id)) << pz;
        m.post |= static_cast<uint32_t>(id == kBlockPost) << pz;
    }
    return m;
}
#endif

// Sixteen bit counts at once: the count of each 16-bit field of v, in that field.
inline uint64_t fieldCounts(uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (v + (v >> 8)) & 0x00FF00FF00FF00FFull;
}

inline int popcount(uint32_t v) { return static_cast<int>(fieldCounts(v) * 0x0001000100010001ull >> 48); }
inline int lowestBit(uint32_t v) { return __builtin_ctz(v); }

#if defined(__SSE2__)
// The bit counts of the two 16-bit halves of each 32-bit lane, in those halves.
inline __m128i halfCounts(__m128i v) {
    const __m128i m1 = _mm_set1_epi8(0x55), m2 = _mm_set1_epi8(0x33), m4 = _mm_set1_epi8(0x0F);
    v = _mm_sub_epi32(v, _mm_and_si128(_mm_srli_epi32(v, 1), m1));
    v = _mm_add_epi32(_mm_and_si128(v, m2), _mm_and_si128(_mm_srli_epi32(v, 2), m2));
    v = _mm_and_si128(_mm_add_epi32(v, _mm_srli_epi32(v, 4)), m4);
    return _mm_and_si128(_mm_add_epi32(v, _mm_srli_epi32(v, 8)), _mm_set1_epi32(0x00FF00FF));
}
// Two masks of a section's own cells (bits 1 .. 16) side by side, a in the low half of each lane.
inline __m128i pairOf(__m128i a, __m128i b) { return _mm_or_si128(_mm_srli_epi32(a, 1), _mm_slli_epi32(b, 15)); }
inline __m128i fourRows(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline uint32_t laneSum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}
#endif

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

// Steps from a cell's (0, 0, 0) corner to each corner of each face in the lattice of a
// section's corner points.
struct CornerSteps {
    int step[6][4];
};
constexpr CornerSteps cornerSteps() {
    CornerSteps c{};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k)
            c.step[f][k] = latticeIndex(static_cast<int>(unitCube[f][k][0]), static_cast<int>(unitCube[f][k][1]),
                                        static_cast<int>(unitCube[f][k][2])) -
                           latticeIndex(0, 0, 0);
    return c;
}
constexpr CornerSteps kCornerStep = cornerSteps();

// A face across x or y has two pairs of corners side by side along z, next to each other in
// the lattice: its four glows are read as two pairs, the pair at each z = 0 corner and the
// point after it, and put back into corner order by one shuffle.
struct CornerPairs {
    bool paired = false;
    int first[2] = {0, 0};  // the corners at z = 0, in corner order
    int shuffle = 0;        // picks each corner's lane of (first[0], its pair, first[1], its pair)
};
constexpr CornerPairs cornerPairs(int f) {
    CornerPairs p{};
    int n = 0;
    int lane[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        if (unitCube[f][k][2] == 0.0f) {
            if (n == 2) return CornerPairs{};
            p.first[n] = k;
            lane[k] = 2 * n;
            for (int m = 0; m < 4; ++m)
                if (unitCube[f][m][2] == 1.0f && unitCube[f][m][0] == unitCube[f][k][0] &&
                    unitCube[f][m][1] == unitCube[f][k][1])
                    lane[m] = 2 * n + 1;
            ++n;
        }
    if (n != 2) return CornerPairs{};
    p.paired = true;
    p.shuffle = lane[0] | lane[1] << 2 | lane[2] << 4 | lane[3] << 6;
    return p;
}

// The row (px, py) of the padded masks of the neighbours across `face` of the cells of row
// (px, py): one row over along x or y; along z the same row, one bit over.
constexpr int rowAcrossX(int px, int face) { return px + faceNormal(face).x; }
constexpr int rowAcrossY(int py, int face) { return py + faceNormal(face).y; }
// That neighbour row's mask moved so that bit b holds the neighbour of the cell at bit b.
constexpr uint32_t alignAcross(uint32_t row, int face) {
    const int dz = faceNormal(face).z;
    return dz > 0 ? row >> dz : dz < 0 ? row << -dz : row;
}

// The glow a light gives the corner points within its reach, by their offset from the light's
// cell (-1 .. 2 along x and z, -2 .. 2 along y): 1 - d * d / 8 at distance d from its anchor,
// -1 where it does not reach (beyond 2, or on the unlit side of the light's face). The offsets
// are whole, so each distance is the one lightDistance gives for any light, to the last bit.
constexpr int glowIndex(int dx, int dy, int dz) { return ((dx + 1) * 5 + (dy + 2)) * 4 + (dz + 1); }
struct GlowTables {
    float around[5][4 * 5 * 4];  // lights on +z, -z, -x, +x, and on the top or bottom
    int low[5][3], high[5][3];   // the offsets the glow reaches, x y z
    float brightest = -1.0f;     // no glow is brighter: a face as bright as that takes none

    GlowTables() {
        for (int kind = 0; kind < 5; ++kind) {
            const TerrainEntity light{0, 0, 0, kKindLight, kind < 4 ? kind : FaceTop};
            int* lo = low[kind];
            int* hi = high[kind];
            lo[0] = lo[1] = lo[2] = 2;
            hi[0] = hi[1] = hi[2] = -2;
            for (int dx = -1; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dz = -1; dz <= 2; ++dz) {
                        const Vec3 p(static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz));
                        const float d = lightDistance(light, p);
                        const bool reaches = lightReaches(light, p) && d <= kGlowReach;
                        around[kind][glowIndex(dx, dy, dz)] = reaches ? 1.0f - d * d / 8.0f : -1.0f;
                        if (!reaches) continue;
                        brightest = std::max(brightest, around[kind][glowIndex(dx, dy, dz)]);
                        const int o[3] = {dx, dy, dz};
                        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], o[a]), hi[a] = std::max(hi[a], o[a]);
                    }
        }
    }
};
const GlowTables kGlowTables;
const float kNoGlow[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
int glowKind(int face) { return face >= 0 && face < FaceBottom ? face : 4; }

}  // namespace

// The quads of one block id's faces with the cell's (0, 0, 0) corner at the origin, for each
// variant of its tiles (grass's sides follow its top), face and shade across the face: corner
// positions, tile coordinates, base brightness and alpha, as the cube's quad holds them. A
// cube's quad is its image with the cell's position added to the corner positions and zero
// added to the rest, which gives the same floats as adding each corner to the position.
struct SectionMesher::CubeImages {
    static constexpr int kCount = 2 * kFaceCount * 2;
    static int slot(int variant, int face, int shadedAcross) { return (variant * kFaceCount + face) * 2 + shadedAcross; }
    alignas(16) float quad[kCount][kSectionFloatsPerQuad];
    uint32_t made = 0;  // bit per slot
};

// The cube faces of one inner row: its cells, the masks the faces are decided by, and the
// row's position (x and y; z is the cell's).
struct SectionMesher::RowWriter {
    const uint8_t* cells;  // bit pz's cell is cells[pz - 1]
    uint32_t topOpen;
    uint32_t shadedAcross[kFaceCount];
    uint32_t lit;  // cells with a corner a light reaches: their corners take the glow
    // Per face: the lit cells whose face there is darker than the brightest glow (a face at
    // least as bright keeps its base brightness).
    uint32_t litFaces[kFaceCount];
    int corner;    // + pz: the lattice point of that cell's (0, 0, 0) corner
    float x, y;
#if defined(__SSE2__)
    // The row's position in the places of the corner positions within a quad's nine blocks of
    // four floats (see writeCubeFace).
    __m128 xy0, xy2, xy4, x6, y7;
#endif
};

SectionMesher::SectionMesher(const Terrain& terrain, LightQueries queries, float daylight)
    : terrain_(terrain), queries_(queries), daylight_(daylight) {
    // A face's base brightness depends only on its direction and the shade across it (see makeImage).
    for (int f = 0; f < kFaceCount; ++f)
        for (int across = 0; across < 2; ++across)
            glowMask_[f][across] = daylight_ * (faceFactor[f] * (across ? 0.5f : 1.0f)) < kGlowTables.brightest ? ~0u : 0u;
}

SectionMesher::~SectionMesher() = default;

void SectionMesher::lightsNearColumn(const std::vector<TerrainEntity>& entities, int minX, int minZ,
                                     std::vector<TerrainEntity>& out) {
    out.clear();
    for (const TerrainEntity& e : entities)
        if (lightNearColumn(e, minX, minZ)) out.push_back(e);
}

void SectionMesher::gatherLights(int minX, int minZ) {
    // From the terrain's lights around the chunk, not its whole entity list.
    terrain_.lightsNearChunk(minX, minZ, nearby_);
    lightsNearColumn(nearby_, minX, minZ, gathered_);
    chunkLights_ = &gathered_;
}

void SectionMesher::useLights(const std::vector<TerrainEntity>& chunkLights) { chunkLights_ = &chunkLights; }

int SectionMesher::prepare(int minX, int minZ, int s) {
    cells_ = terrain_.cells().data();
    minX_ = minX;
    minZ_ = minZ;
    y0_ = s * kSectionHeight;
    loadRows();
    if (empty_) return 0;
    // A section of solid rock inside solid rock shows nothing.
    if (buried_) {
        empty_ = true;
        return 0;
    }
    closeRows();
    shadeRows();
    prepareGlow();
    for (int pz = 0; pz < kPad; ++pz)
        for (float& v : zSplat_[pz]) v = static_cast<float>(minZ_ - 1 + pz);
    return countFloats();
}

void SectionMesher::loadRows() {
    // A section of nothing but air stops here (a fresh landscape leaves the upper half of the
    // world so), told by the terrain's columns without reading its cells; otherwise a section
    // with nothing to mesh stops after its own rows.
    empty_ = terrain_.chunkEmptyFrom(minX_, minZ_, y0_);
    if (empty_) return;
    const bool before = minZ_ > 0, after = minZ_ + 16 < Terrain::kSizeZ;
    if (before) after ? loadRowsAs<true, true>() : loadRowsAs<true, false>();
    else after ? loadRowsAs<false, true>() : loadRowsAs<false, false>();
}

template <bool Before, bool After>
void SectionMesher::loadRowsAs() {
    uint32_t any = 0, allOpaque = kRowBits;
    for (int px = 1; px <= 16; ++px) {
        const uint8_t* row = cells_ + Terrain::index(minX_ - 1 + px, y0_, minZ_);
        for (int py = 1; py <= 16; ++py, row += Terrain::kSizeZ) {
            const RowMasks m = rowMasks<Before, After>(row);
            const int i = px * kPad + py;
            opaque_[i] = m.opaque;
            posts_[i] = m.post;
            any |= m.opaque | m.post;
            allOpaque &= m.opaque;
        }
    }
    empty_ = (any & kInnerBits) == 0;
    if (empty_) return;
    // The ring of rows around them; rows outside the world are air.
    uint32_t ringOpaque = kRowBits;  // of the rows beside the section's own (not the corners)
    auto ring = [&](int px, int py) {
        const int x = minX_ - 1 + px, y = y0_ - 1 + py;
        const RowMasks m = Terrain::inside(x, y, minZ_) ? rowMasks<Before, After>(cells_ + Terrain::index(x, y, minZ_))
                                                        : RowMasks{};
        opaque_[px * kPad + py] = m.opaque;
        posts_[px * kPad + py] = m.post;
        return m.opaque;
    };
    for (int p = 0; p < kPad; ++p) {
        const uint32_t a = ring(0, p), b = ring(kPad - 1, p);
        if (p > 0 && p < kPad - 1) ringOpaque &= a & b & ring(p, 0) & ring(p, kPad - 1);
    }
    buried_ = allOpaque == kRowBits && (ringOpaque & kInnerBits) == kInnerBits;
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
#if defined(__SSE2__)
    // Four rows at a time (they lie side by side in the masks).
    const __m128i inner = _mm_set1_epi32(static_cast<int>(kInnerBits));
    const __m128i firstEnd = _mm_set1_epi32(1), lastEnd = _mm_set1_epi32(1 << 17);
    for (int px = 1; px <= 16; ++px)
        for (int py = 1; py <= 16; py += 4) {
            const int i = px * kPad + py;
            const __m128i o = fourRows(opaque_ + i);
            const __m128i sides = _mm_and_si128(_mm_and_si128(fourRows(opaque_ + i - kPad), fourRows(opaque_ + i + kPad)),
                                                _mm_and_si128(fourRows(opaque_ + i - 1), fourRows(opaque_ + i + 1)));
            const __m128i open = _mm_andnot_si128(o, sides), zm = _mm_srli_epi32(o, 1), zp = _mm_slli_epi32(o, 1);
            const __m128i closed = _mm_and_si128(_mm_and_si128(open, _mm_and_si128(zm, zp)), inner);
            const __m128i ends =
                _mm_and_si128(open, _mm_or_si128(_mm_and_si128(zm, firstEnd), _mm_and_si128(zp, lastEnd)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(walls_ + i), _mm_or_si128(o, closed));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(ends, _mm_setzero_si128())) == 0xFFFF) continue;
            alignas(16) uint32_t e[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(e), ends);
            for (int k = 0; k < 4; ++k)
                if (e[k]) walls_[i + k] |= farZ(px, py + k, e[k]);
        }
#else
    for (int px = 1; px <= 16; ++px)
        for (int py = 1; py <= 16; ++py) {
            const uint32_t o = opaque(px, py);
            const uint32_t sides = opaque(px - 1, py) & opaque(px + 1, py) & opaque(px, py - 1) & opaque(px, py + 1);
            uint32_t closed = ~o & sides & (o >> 1) & (o << 1) & kInnerBits;
            const uint32_t ends = ~o & sides & (((o >> 1) & 1u) | ((o << 1) & (1u << 17)));
            if (ends) closed |= farZ(px, py, ends);
            walls_[px * kPad + py] |= closed;
        }
#endif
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
        shaded_[px * kPad + kPad - 1] =
            scan ? terrain_.shadedRunByScan(x, top, minZ_ - 1, kPad) : terrain_.shadedRun(x, top, minZ_ - 1, kPad);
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
    if (sectionLights_.empty()) return;
    if (queries_ == LightQueries::Scan) {
        glow_ = Glow::Scan;
        std::fill(std::begin(litCells_), std::end(litCells_), kInnerBits);
        return;
    }
    glow_ = Glow::Lattice;
    std::fill(std::begin(litCells_), std::end(litCells_), 0u);
    if (lattice_.empty()) lattice_.assign(kLatticeSide * kLatticeSide * kLatticeZ, -1.0f);
    for (int i : latticeSet_) std::copy_n(kNoGlow, 4, &lattice_[i]);
    latticeSet_.clear();

    // Every corner point within reach of a light keeps the brightest glow a light that shines
    // on it gives: the glow of the nearest such light, at the distance the terrain's
    // nearest-light query answers there (the glow falls as the distance grows). A light sets
    // its points in runs of four along z (-1 .. 2 from its cell, those outside the section
    // too: no corner reads them). The cells around a light's corner points are lit (a few
    // more than those the glow reaches: they take the glow of -1, which leaves their base
    // brightness).
    for (const TerrainEntity& e : sectionLights_) {
        const int kind = glowKind(e.face);
        const float* glow = kGlowTables.around[kind];
        const int* lo = kGlowTables.low[kind];
        const int* hi = kGlowTables.high[kind];
        const int x0 = std::max(e.x + lo[0], minX_), x1 = std::min(e.x + hi[0], minX_ + 16);
        const int y0 = std::max(e.y + lo[1], y0_), y1 = std::min(e.y + hi[1], y0_ + 16);
        const int z0 = std::max(e.z + lo[2], minZ_), z1 = std::min(e.z + hi[2], minZ_ + 16);
        if (x0 > x1 || y0 > y1 || z0 > z1) continue;
        // The run z = e.z - 1 .. e.z + 2 holds a point of the section, so it starts at -3 .. 16.
        const int runZ = e.z - 1 - minZ_;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) {
                const float* g = glow + glowIndex(x - e.x, y - e.y, -1);
                const int i = latticeIndex(x - minX_, y - y0_, runZ);
                float* best = &lattice_[i];
                latticeSet_.push_back(i);
#if defined(__SSE2__)
                _mm_storeu_ps(best, _mm_max_ps(_mm_loadu_ps(best), _mm_loadu_ps(g)));
#else
                for (int k = 0; k < 4; ++k) best[k] = std::max(best[k], g[k]);
#endif
            }
        // The cells with a corner in the box: x and y rows around it, z cells z0 - 1 .. z1.
        const uint32_t cellBits = ((1u << (z1 - minZ_ + 2)) - (1u << (z0 - minZ_))) & kInnerBits;
        for (int cx = std::max(x0 - minX_ - 1, 0); cx <= std::min(x1 - minX_, 15); ++cx)
            for (int cy = std::max(y0 - y0_ - 1, 0); cy <= std::min(y1 - y0_, 15); ++cy) litCells_[cx * 16 + cy] |= cellBits;
    }
}

TOV_ROW_STEP uint32_t SectionMesher::candidates(int px, int py) const {
    const uint32_t w = walls(px, py);
    const uint32_t anyOpen = ~(w >> 1) | ~(w << 1) | ~walls(px - 1, py) | ~walls(px + 1, py) | ~walls(px, py - 1) |
                             ~walls(px, py + 1);
    // Every cell that is not air or an entity cell is opaque or a post.
    return ((opaque(px, py) & anyOpen) | posts(px, py)) & kInnerBits;
}

TOV_ROW_STEP void SectionMesher::openFaces(int px, int py, uint32_t open[kFaceCount]) const {
    uint32_t across[kFaceCount];  // every row read before the first write
#pragma GCC unroll 6
    for (int f = 0; f < kFaceCount; ++f) across[f] = walls(rowAcrossX(px, f), rowAcrossY(py, f));
#pragma GCC unroll 6
    for (int f = 0; f < kFaceCount; ++f) open[f] = ~alignAcross(across[f], f);
}

int SectionMesher::countFloats() {
    // Quads per face direction: a cube's open faces; a post's six quads, one each way; a bar
    // along x (toward x - 1 or x + 1) faces +z, -z, up and down, a bar along z -x, +x, up and
    // down. Counted in 16-bit fields, two face directions to a 32-bit word: +z -z, -x +x,
    // down up (no section has 65,536 quads one way).
    constexpr uint32_t kBoth = 0x00010001u;
    int pxLow = 17, pxHigh = 0, pyLow = 17, pyHigh = 0;
    uint32_t zBits = 0;
    // A post's quads and bars: added to the three words of its row.
    auto addPosts = [&](int px, int py, uint32_t p, uint32_t& zs, uint32_t& xs, uint32_t& ys) {
        const int postCount = popcount(p);
        const int barsX = popcount(p & posts(px - 1, py)) + popcount(p & posts(px + 1, py));
        const int barsZ = popcount(p & (posts(px, py) << 1)) + popcount(p & (posts(px, py) >> 1));
        zs += static_cast<uint32_t>(postCount + barsX) * kBoth;
        xs += static_cast<uint32_t>(postCount + barsZ) * kBoth;
        ys += static_cast<uint32_t>(postCount + barsX + barsZ) * kBoth;
    };
    uint32_t zWord, xWord, yWord;
#if defined(__SSE2__)
    // Four rows (px, py .. py + 3) at a time: they lie side by side in the masks.
    static_assert(kQuadVertices == 4, "layers are counted in vertices, four a quad");
    const __m128i inner = _mm_set1_epi32(static_cast<int>(kInnerBits));
    __m128i zSums = _mm_setzero_si128(), xSums = _mm_setzero_si128(), ySoFar = _mm_setzero_si128(),
            anyZ = _mm_setzero_si128();
    for (int px = 1; px <= 16; ++px)
        for (int py = 1; py <= 16; py += 4) {
            const int i = px * kPad + py, row = (px - 1) * 16 + py - 1;
            const __m128i w = fourRows(walls_ + i), wxm = fourRows(walls_ + i - kPad), wxp = fourRows(walls_ + i + kPad),
                          wym = fourRows(walls_ + i - 1), wyp = fourRows(walls_ + i + 1);
            const __m128i wzp = _mm_srli_epi32(w, 1), wzm = _mm_slli_epi32(w, 1);
            const __m128i closed = _mm_and_si128(_mm_and_si128(_mm_and_si128(wzp, wzm), _mm_and_si128(wxm, wxp)),
                                                 _mm_and_si128(wym, wyp));
            const __m128i p = fourRows(posts_ + i);
            const __m128i c = _mm_and_si128(_mm_or_si128(_mm_andnot_si128(closed, fourRows(opaque_ + i)), p), inner);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowCandidates_ + row), c);
            const unsigned rowsWith = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(c, _mm_setzero_si128()))) & 0xFFFFu;
            __m128i ys = _mm_setzero_si128();
            if (rowsWith) {
                pxLow = std::min(pxLow, px), pxHigh = std::max(pxHigh, px);
                pyLow = std::min(pyLow, py + lowestBit(rowsWith) / 4), pyHigh = std::max(pyHigh, py + (31 - __builtin_clz(rowsWith)) / 4);
                anyZ = _mm_or_si128(anyZ, c);
                const __m128i postsIn = _mm_and_si128(p, c), cubes = _mm_andnot_si128(p, c);
                __m128i zs = halfCounts(pairOf(_mm_andnot_si128(wzp, cubes), _mm_andnot_si128(wzm, cubes)));
                __m128i xs = halfCounts(pairOf(_mm_andnot_si128(wxm, cubes), _mm_andnot_si128(wxp, cubes)));
                ys = halfCounts(pairOf(_mm_andnot_si128(wym, cubes), _mm_andnot_si128(wyp, cubes)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(postsIn, _mm_setzero_si128())) != 0xFFFF) {
                    alignas(16) uint32_t pw[4], zw[4], xw[4], yw[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(pw), postsIn);
                    _mm_store_si128(reinterpret_cast<__m128i*>(zw), zs);
                    _mm_store_si128(reinterpret_cast<__m128i*>(xw), xs);
                    _mm_store_si128(reinterpret_cast<__m128i*>(yw), ys);
                    for (int k = 0; k < 4; ++k)
                        if (pw[k]) addPosts(px, py + k, pw[k], zw[k], xw[k], yw[k]);
                    zs = _mm_load_si128(reinterpret_cast<const __m128i*>(zw));
                    xs = _mm_load_si128(reinterpret_cast<const __m128i*>(xw));
                    ys = _mm_load_si128(reinterpret_cast<const __m128i*>(yw));
                }
                zSums = _mm_add_epi32(zSums, zs);
                xSums = _mm_add_epi32(xSums, xs);
            }
            // Where each row's run of down and up quads starts: the counts of the rows before.
            __m128i upTo = _mm_add_epi32(ys, _mm_slli_si128(ys, 4));
            upTo = _mm_add_epi32(upTo, _mm_slli_si128(upTo, 8));
            const __m128i before = _mm_add_epi32(_mm_sub_epi32(upTo, ys), ySoFar);
            ySoFar = _mm_add_epi32(ySoFar, _mm_shuffle_epi32(upTo, _MM_SHUFFLE(3, 3, 3, 3)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(groups_.layers[0] + row),
                             _mm_slli_epi32(_mm_and_si128(before, _mm_set1_epi32(0xFFFF)), 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(groups_.layers[1] + row), _mm_slli_epi32(_mm_srli_epi32(before, 16), 2));
        }
    zWord = laneSum(zSums);
    xWord = laneSum(xSums);
    yWord = static_cast<uint32_t>(_mm_cvtsi128_si32(ySoFar));
    {
        __m128i z = _mm_or_si128(anyZ, _mm_shuffle_epi32(anyZ, _MM_SHUFFLE(1, 0, 3, 2)));
        z = _mm_or_si128(z, _mm_shuffle_epi32(z, _MM_SHUFFLE(2, 3, 0, 1)));
        zBits = static_cast<uint32_t>(_mm_cvtsi128_si32(z));
    }
#else
    zWord = xWord = yWord = 0;
    for (int px = 1; px <= 16; ++px)
        for (int py = 1; py <= 16; ++py) {
            const uint32_t c = candidates(px, py);
            const int row = (px - 1) * 16 + py - 1;
            rowCandidates_[row] = c;
            groups_.layers[0][row] = static_cast<int>(yWord & 0xFFFF) * kQuadVertices;
            groups_.layers[1][row] = static_cast<int>(yWord >> 16) * kQuadVertices;
            if (!c) continue;
            pxLow = std::min(pxLow, px), pxHigh = std::max(pxHigh, px);
            pyLow = std::min(pyLow, py), pyHigh = std::max(pyHigh, py);
            zBits |= c;
            const uint32_t p = posts(px, py) & c, cubes = c & ~p;
            uint32_t open[6];
            openFaces(px, py, open);
            // The section's own cells, bits 1 .. 16, side by side.
            auto pairOf = [&](int f, int g) { return static_cast<uint64_t>((open[f] & cubes) >> 1 | (open[g] & cubes) << 15); };
            const uint64_t counts = fieldCounts(pairOf(0, 1) | pairOf(2, 3) << 32);
            zWord += static_cast<uint32_t>(counts);
            xWord += static_cast<uint32_t>(counts >> 32);
            yWord += static_cast<uint32_t>(fieldCounts(pairOf(4, 5)));
            if (p) addPosts(px, py, p, zWord, xWord, yWord);
        }
#endif
    const int quads[6] = {static_cast<int>(zWord & 0xFFFF), static_cast<int>(zWord >> 16),
                          static_cast<int>(xWord & 0xFFFF), static_cast<int>(xWord >> 16),
                          static_cast<int>(yWord & 0xFFFF), static_cast<int>(yWord >> 16)};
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

TOV_ROW_STEP void SectionMesher::startRow(RowWriter& r, int px, int py, const uint32_t open[kFaceCount]) const {
    r.cells = cells_ + Terrain::index(minX_ - 1 + px, y0_ - 1 + py, minZ_);
    // Grass shows its grass sides while the cell above is see-through, closed in or not.
    r.topOpen = ~opaque(px, py + 1);
#pragma GCC unroll 6
    for (int f = 0; f < kFaceCount; ++f)
        r.shadedAcross[f] = alignAcross(shaded(rowAcrossX(px, f), rowAcrossY(py, f)), f);
    r.lit = glow_ == Glow::None ? 0u : litCells_[(px - 1) * 16 + py - 1];
    if (r.lit) {
#pragma GCC unroll 6
        for (int f = 0; f < kFaceCount; ++f)
            r.litFaces[f] = r.lit & ((r.shadedAcross[f] & glowMask_[f][1]) | (~r.shadedAcross[f] & glowMask_[f][0]));
    }
    r.corner = latticeIndex(px - 1, py - 1, -1);
    r.x = static_cast<float>(minX_ - 1 + px);
    r.y = static_cast<float>(y0_ - 1 + py);
#if defined(__SSE2__)
    r.xy0 = _mm_set_ps(0.0f, 0.0f, r.y, r.x);
    r.xy2 = _mm_set_ps(0.0f, r.y, r.x, 0.0f);
    r.xy4 = _mm_set_ps(r.y, r.x, 0.0f, 0.0f);
    r.x6 = _mm_set_ps(r.x, 0.0f, 0.0f, 0.0f);
    r.y7 = _mm_set_ps(0.0f, 0.0f, 0.0f, r.y);
#endif
}

TOV_ROW_STEP const float* SectionMesher::cubeImage(uint8_t id, int variant, int face, int shadedAcross) const {
    const CubeImages* images = images_[id].get();
    const int slot = CubeImages::slot(variant, face, shadedAcross);
    if (images && ((images->made >> slot) & 1u)) return images->quad[slot];
    return makeImage(id, variant, face, shadedAcross);
}

const float* SectionMesher::makeImage(uint8_t id, int variant, int face, int shadedAcross) const {
    std::unique_ptr<CubeImages>& images = images_[id];
    if (!images) images.reset(new CubeImages);  // its quads are written as they are first asked for
    const int slot = CubeImages::slot(variant, face, shadedAcross);
    images->made |= 1u << slot;
    const TileRect tile = cubeTiles(id, variant != 0)[face];
    // A face is drawn darker when the neighbour across it lies in shade.
    const float base = daylight_ * (faceFactor[face] * (shadedAcross ? 0.5f : 1.0f));
    float* w = images->quad[slot];
    for (int k = 0; k < kQuadVertices; ++k)
        w = putVertex(w, unitCube[face][k][0], unitCube[face][k][1], unitCube[face][k][2], tile.u(k), tile.v(k), base, 1.0f);
    return images->quad[slot];
}

template <int F>
void SectionMesher::relight(float* o, const RowWriter& r, int pz) const {
    // Each corner takes the brighter of the face's base brightness and the glow there.
    const float base = o[5];
    for (int k = 0; k < kQuadVertices; ++k) {
        float* v = o + k * kFullVertexFloats;
        const float b = glow_ == Glow::Lattice ? std::max(base, lattice_[r.corner + pz + kCornerStep.step[F][k]])
                                               : scanBrightness(base, v[0], v[1], v[2]);
        v[5] = v[6] = v[7] = b;
    }
}

template <int F, int Mode>
TOV_ROW_STEP float* SectionMesher::writeCubeFace(float* o, const RowWriter& r, int pz) const {
    const uint8_t id = r.cells[pz - 1];
    const int variant = F < FaceBottom && id == kBlockGrass ? static_cast<int>((r.topOpen >> pz) & 1u) : 0;
    const float* q = cubeImage(id, variant, F, static_cast<int>((r.shadedAcross[F] >> pz) & 1u));
#if defined(__SSE2__)
    // The quad's 36 floats as nine blocks of four: the row's x and y and the cell's z go to the
    // corner positions (floats 0-2, 9-11, 18-20 and 27-29).
    const __m128 z = _mm_load_ps(zSplat_[pz]);
    const __m128 lane0 = _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, -1)), lane1 = _mm_castsi128_ps(_mm_set_epi32(0, 0, -1, 0));
    const __m128 lane2 = _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, 0)), lane3 = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    // A face at least as bright as the brightest glow keeps its base brightness.
    const bool lit = Mode == kGlowAll || (Mode == kGlowLit && ((r.lit >> pz) & 1u) && q[5] < kGlowTables.brightest);
    __m128 v1 = _mm_load_ps(q + 4), v3 = _mm_load_ps(q + 12), v4 = _mm_add_ps(_mm_load_ps(q + 16), r.xy4),
           v5 = _mm_add_ps(_mm_load_ps(q + 20), _mm_and_ps(z, lane0)), v6 = _mm_add_ps(_mm_load_ps(q + 24), r.x6),
           v8 = _mm_load_ps(q + 32);
    if (Mode == kGlowAll || (lit && glow_ == Glow::Lattice)) {
        // Each corner takes the brighter of the face's base brightness (in the colour floats)
        // and the glow there, -1 where none.
        const int c = r.corner + pz;
        __m128 glow;
        constexpr CornerPairs pairs = cornerPairs(F);
        if constexpr (pairs.paired) {
            const float* g = lattice_.data() + c;
            const __m128 both = _mm_loadh_pi(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g + kCornerStep.step[F][pairs.first[0]]))),
                reinterpret_cast<const __m64*>(g + kCornerStep.step[F][pairs.first[1]]));
            glow = _mm_shuffle_ps(both, both, pairs.shuffle);
        } else {
            glow = _mm_set_ps(lattice_[c + kCornerStep.step[F][3]], lattice_[c + kCornerStep.step[F][2]],
                              lattice_[c + kCornerStep.step[F][1]], lattice_[c + kCornerStep.step[F][0]]);
        }
        const __m128 b = _mm_max_ps(glow, _mm_shuffle_ps(v1, v1, _MM_SHUFFLE(1, 1, 1, 1)));
        const __m128 b0 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 0, 0)), b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1)),
                     b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 2, 2)), b3 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 3, 3));
        v1 = _mm_move_ss(b0, v1);                                                           // v b0 b0 b0
        v3 = _mm_shuffle_ps(v3, b1, _MM_SHUFFLE(0, 0, 1, 0));                               // u v b1 b1
        v4 = _mm_move_ss(v4, b1);                                                           // b1 a x y
        v5 = _mm_shuffle_ps(v5, _mm_unpackhi_ps(v5, b2), _MM_SHUFFLE(1, 0, 1, 0));          // z u v b2
        v6 = _mm_shuffle_ps(b2, v6, _MM_SHUFFLE(3, 2, 0, 0));                               // b2 b2 a x
        v8 = _mm_shuffle_ps(b3, _mm_unpackhi_ps(b3, v8), _MM_SHUFFLE(3, 2, 0, 0));          // b3 b3 b3 a
    }
    _mm_storeu_ps(o, _mm_add_ps(_mm_load_ps(q), _mm_add_ps(r.xy0, _mm_and_ps(z, lane2))));
    _mm_storeu_ps(o + 4, v1);
    _mm_storeu_ps(o + 8, _mm_add_ps(_mm_load_ps(q + 8), _mm_add_ps(r.xy2, _mm_and_ps(z, lane3))));
    _mm_storeu_ps(o + 12, v3);
    _mm_storeu_ps(o + 16, v4);
    _mm_storeu_ps(o + 20, v5);
    _mm_storeu_ps(o + 24, v6);
    _mm_storeu_ps(o + 28, _mm_add_ps(_mm_load_ps(q + 28), _mm_add_ps(r.y7, _mm_and_ps(z, lane1))));
    _mm_storeu_ps(o + 32, v8);
    if (Mode == kGlowLit && lit && glow_ == Glow::Scan) relight<F>(o, r, pz);
#else
    std::memcpy(o, q, kSectionFloatsPerQuad * sizeof(float));
    for (int k = 0; k < kQuadVertices; ++k) {
        o[9 * k] = q[9 * k] + r.x;
        o[9 * k + 1] = q[9 * k + 1] + r.y;
        o[9 * k + 2] = q[9 * k + 2] + zSplat_[pz][0];
    }
    if (Mode != kGlowNone && ((r.lit >> pz) & 1u) && q[5] < kGlowTables.brightest) relight<F>(o, r, pz);
#endif
    return o + kSectionFloatsPerQuad;
}

template <int F, int Mode>
TOV_ROW_STEP float* SectionMesher::writeRowFaces(float* o, const RowWriter& r, uint32_t cubes) const {
    while (cubes) {
        o = writeCubeFace<F, Mode>(o, r, lowestBit(cubes));
        cubes &= cubes - 1;
    }
    return o;
}

template <int F>
TOV_ROW_STEP float* SectionMesher::writeLitRowFaces(float* o, const RowWriter& r, uint32_t cubes) const {
    // Faces a glow may brighten among them: with the lattice, every face of the row takes the
    // glow of its corners without asking which are lit (the corners of a cell that is not lit
    // hold no glow, and a face at least as bright as any glow keeps its own brightness).
    if (!(cubes & r.litFaces[F])) return writeRowFaces<F, kGlowNone>(o, r, cubes);
    if (glow_ == Glow::Lattice) return writeRowFaces<F, kGlowAll>(o, r, cubes);
    return writeRowFaces<F, kGlowLit>(o, r, cubes);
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
            uint32_t open[6];
            openFaces(px, py, open);
            RowWriter r;
            startRow(r, px, py, open);
            const uint32_t p = posts(px, py) & c;
            if (!p) {
                // Only cubes: each face direction's quads of the row in turn.
                if (!r.lit) {
                    o[0] = writeRowFaces<0, kGlowNone>(o[0], r, open[0] & c);
                    o[1] = writeRowFaces<1, kGlowNone>(o[1], r, open[1] & c);
                    o[2] = writeRowFaces<2, kGlowNone>(o[2], r, open[2] & c);
                    o[3] = writeRowFaces<3, kGlowNone>(o[3], r, open[3] & c);
                    o[4] = writeRowFaces<4, kGlowNone>(o[4], r, open[4] & c);
                    o[5] = writeRowFaces<5, kGlowNone>(o[5], r, open[5] & c);
                } else {
                    o[0] = writeLitRowFaces<0>(o[0], r, open[0] & c);
                    o[1] = writeLitRowFaces<1>(o[1], r, open[1] & c);
                    o[2] = writeLitRowFaces<2>(o[2], r, open[2] & c);
                    o[3] = writeLitRowFaces<3>(o[3], r, open[3] & c);
                    o[4] = writeLitRowFaces<4>(o[4], r, open[4] & c);
                    o[5] = writeLitRowFaces<5>(o[5], r, open[5] & c);
                }
                continue;
            }
            // Posts among them: cell by cell, so that each group keeps the order of the cells.
            while (c) {
                const int pz = lowestBit(c);
                c &= c - 1;
                if ((p >> pz) & 1u) {
                    writePost(o, px, py, pz);
                    continue;
                }
                if ((open[0] >> pz) & 1u) o[0] = writeCubeFace<0, kGlowLit>(o[0], r, pz);
                if ((open[1] >> pz) & 1u) o[1] = writeCubeFace<1, kGlowLit>(o[1], r, pz);
                if ((open[2] >> pz) & 1u) o[2] = writeCubeFace<2, kGlowLit>(o[2], r, pz);
                if ((open[3] >> pz) & 1u) o[3] = writeCubeFace<3, kGlowLit>(o[3], r, pz);
                if ((open[4] >> pz) & 1u) o[4] = writeCubeFace<4, kGlowLit>(o[4], r, pz);
                if ((open[5] >> pz) & 1u) o[5] = writeCubeFace<5, kGlowLit>(o[5], r, pz);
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
