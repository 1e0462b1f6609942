#pragma once
// The blocks of one chunk: a column of 16 x 16 cells, full height, in four sections of 16
// layers, each its own mesh. Lighting is baked into the vertex colours when a section is
// built: a factor per face direction, a halving under an overhang, the sky's daylight and
// the glow of nearby lights.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vec3.h"
#include "world/BlockPos.h"
#include "world/ChunkGrid.h"
#include "world/TerrainEntity.h"

namespace tov {

class Frustum;
class GlContext;
class Mesh;
class QuadIndices;
class Terrain;
struct Sky;

constexpr int kSectionCount = 4;
constexpr int kSectionHeight = 16;
// A section keeps each quad as its four corners (0 1 2 3, the unitCube order) and is drawn
// through shared indices (render/QuadIndices.h) as the triangles 0 1 2 and 2 3 0.
constexpr int kQuadVertices = 4;
constexpr int kSectionFloatsPerQuad = kQuadVertices * 9;

// Brightness factor of each face direction (+z, -z, -x, +x, bottom, top).
extern const float faceFactor[6];

// Where the quads of each face direction lie in a section's vertices: the quads facing f (a
// face number) are vertices start[f] .. start[f + 1] - 1, the groups in face number order.
// Every quad of a section faces one of the six directions, posts and bars too.
// Counts are of stored vertices, four per quad.
// Within each group the quads follow the cells in the order x, then y, then z, so the up and
// down groups come in runs of one layer of one slab: layers[0] (down) and layers[1] (up) hold,
// for the cells of slab x = minX + i and layer y = 16s + j, where their run starts, counted in
// vertices from the group's start, at [16i + j]; [256] is the group's count.
// box holds the cells that make quads, x from box[0] to box[3] - 1, y from box[1], z from
// box[2] (world cells): every vertex of the section lies inside it. All 0 without quads.
struct FaceGroups {
    int start[7] = {0, 0, 0, 0, 0, 0, 0};
    int layers[2][16 * 16 + 1] = {};
    int box[6] = {0, 0, 0, 0, 0, 0};
    int count(int face) const { return start[face + 1] - start[face]; }
};

// A run of a section's vertices to draw.
struct VertexRange {
    int first = 0;
    int count = 0;
};

// The face directions of section s of the column at (minX, minZ) that may face an eye at
// `eye`, one bit per face number. A direction is left out only when the eye is at least a cell
// behind the section's box on that side (the planes of its quads lie inside the box, so the
// eye is then behind every one of them): those quads are all back faces, which culling would
// throw away after their vertex work.
unsigned facingGroups(int minX, int minZ, int s, const Vec3& eye);

// The runs of section s's vertices that may face an eye at `eye`, in vertex order, neighbouring
// runs joined: the groups facingGroups keeps, and of the up and down groups only the layers
// that may face the eye (the eye at least a cell behind a layer's planes on the side it turns
// its back to leaves the layer out). A gap of fewer than kMinLeftOut vertices is drawn rather
// than left out: a draw call costs more than those back faces. Writes at most 7 + 2 * 16 runs
// to out and returns how many.
constexpr int kMinLeftOut = 16 * kQuadVertices;
int facingRanges(const FaceGroups& groups, int minX, int minZ, int s, const Vec3& eye, VertexRange* out);
constexpr int kMaxFacingRanges = 7 + 2 * 16;

// Which terrain queries the lighting uses: the terrain's indexed answers, or the plain scans
// they must agree with (tests and benchmarks compare the two).
enum class LightQueries { Indexed, Scan };

// Meshes section s (layers 16s .. 16s+15) of the 16 x 16 column starting at (minX, minZ) into
// out, from out[0]; out grows when a section needs more room (a section packed with connected
// posts needs up to 792 floats a cell). Returns the number of floats written. Full vertex
// format (position, texture coordinate, colour, with `daylight` baked in), four vertices a quad.
// `groups`, when given, gets where each face direction's quads lie. Faces toward a see-through
// cell closed in by opaque cubes on all six sides are left out, except toward `keptOpen` (the
// cell of the eye; the default lies outside the world).
constexpr BlockPos kNoCell{-1, -1, -1};
int meshSection(const Terrain& terrain, int minX, int minZ, int s, std::vector<float>& out, float daylight,
                LightQueries queries = LightQueries::Indexed, FaceGroups* groups = nullptr,
                const BlockPos& keptOpen = kNoCell);

// The floats of one meshed section, sized exactly.
struct SectionFloats {
    std::unique_ptr<float[]> data;
    int count = 0;
    FaceGroups groups;
};

// Section index of the whole world: chunk (cx, cz), section s.
constexpr int worldSectionIndex(int cx, int cz, int s) { return chunkIndex(cx, cz) * kSectionCount + s; }

// The light records near each chunk column (index cx * 16 + cz), gathered in one walk of the
// entity list: what meshing many sections needs instead of a walk per section.
std::vector<std::vector<TerrainEntity>> lightsByChunk(const Terrain& terrain);

// Where a section's vertices go: `at` has room for its full-format floats, or, when `compact`,
// for as many vertices in the compact format (render/VertexStorage.h), packed from the floats
// once they are written; null for none. Should they not pack exactly, `refused` is set (from a
// meshing thread) and the room holds nothing usable.
struct SectionRoom {
    float* at = nullptr;
    bool compact = false;
    bool* refused = nullptr;
};

// Where meshWorld puts the floats of the sections.
class SectionSink {
public:
    virtual ~SectionSink() = default;
    // Room for the `floats` full-format floats of section `section` (worldSectionIndex order);
    // asked on meshWorld's own thread, once every section's size is known, for each section that
    // has floats. They are then written there from any of the meshing threads, grouped as
    // `groups` says.
    virtual SectionRoom room(int section, int floats, const FaceGroups& groups) = 0;
};

// Whether section s of the column at (minX, minZ) holds a post: posts are the only quads with
// corners between whole cells, so every other section's vertices take the compact format.
bool sectionHoldsPosts(const Terrain& terrain, int minX, int minZ, int s);

// Every section of the world meshed on `threads` threads (at least one) into the sink. Each
// section is meshed on its own, so the result is the same for any thread count.
void meshWorld(const Terrain& terrain, int threads, SectionSink& sink, float daylight,
               const BlockPos& keptOpen = kNoCell);
// The same for the listed sections only (worldSectionIndex numbers, each once).
void meshSections(const Terrain& terrain, int threads, const std::vector<int>& sections, SectionSink& sink,
                  float daylight, const BlockPos& keptOpen = kNoCell);
// The same into buffers of their own (worldSectionIndex order).
std::vector<SectionFloats> meshWorld(const Terrain& terrain, int threads, float daylight);

// The threads meshWorld is given at the start of a world: the machine's cores, at most 8.
int meshingThreads();

class ChunkMesh {
public:
    // In performanceMode all four sections are built at once; otherwise none (they are built
    // while drawing, one per second, or when a change touches them). Sections take the sky's
    // daylight at the moment they are built; their storage is made with gl.
    ChunkMesh(GlContext& gl, Terrain* terrain, const Sky* sky, int minX, int maxX, int minZ, int maxZ,
              bool performanceMode);
    // All four sections created empty, for floats that come from meshWorld.
    struct EmptySections {};
    ChunkMesh(GlContext& gl, Terrain* terrain, const Sky* sky, int minX, int maxX, int minZ, int maxZ,
              EmptySections);
    virtual ~ChunkMesh();

    ChunkMesh(const ChunkMesh&) = delete;
    ChunkMesh& operator=(const ChunkMesh&) = delete;

    // Rebuilds section s (0..3) from the terrain; the section must exist. A section without
    // posts is kept in the compact vertex format.
    void buildSection(int s);

    // Filling an existing section from meshSections, on the GL thread: the room for its `floats`
    // full-format floats (compact where it holds no post), and after the meshing the upload;
    // a section the driver lost or that did not pack is built again (false then).
    SectionRoom mapSection(int s, int floats);
    bool finishSection(int s);

    // After a change at `height`: its section (created if missing) and, on a section edge,
    // the neighbouring one. -1 rebuilds every built section and creates none.
    void rebuildAt(int height);

    // A section that exists but is left to be meshed when it is first drawn (performance mode's
    // far sections, most of which never show): `groups` are those its meshing will give (their
    // counts and box, from SectionMesher::prepare); drawSection meshes it first.
    void leavePending(int s, const FaceGroups& groups);
    bool isPending(int s) const { return hasSection(s) && pending_[s]; }
    bool isBuilt(int s) const { return hasSection(s) && !pending_[s]; }

    // Draws the built sections, each without the runs turned away from `eye` (facingRanges); a
    // missing one is built when more than 1000 ms passed since the last such build, the
    // section at the eye's height (cameraY / 16) first.
    // With a frustum, a section whose box lies outside it (Frustum::mayShowBox) is not drawn,
    // unless the eye is inside its box; the builds go on as without.
    void draw(int cameraY, const Vec3& eye, const Frustum* frustum = nullptr);
    // draw() in pieces: the build of a missing section it starts with, whether a built section
    // is drawn at all, and the drawing of one.
    void buildMissing(int cameraY);
    bool mayShow(int s, const Vec3& eye, const Frustum* frustum) const;
    void drawSection(int s, const Vec3& eye);
    // Where drawSection takes its quads' indices from (render/QuadIndices.h); without, a set of
    // its own.
    QuadIndices* quadIndices = nullptr;
    // The cell whose faces toward it stay in however closed in it is (the eye's, kept current
    // by the chunk renderer); none without.
    const BlockPos* keptOpen = nullptr;

    bool hasSection(int s) const { return s >= 0 && s < kSectionCount && sections[s] != nullptr; }
    const Mesh* section(int s) const { return hasSection(s) ? sections[s].get() : nullptr; }

    GlContext& gl;
    Terrain* terrain;
    const Sky* sky;
    int minX, maxX, minZ, maxZ;  // cells minX .. maxX-1, minZ .. maxZ-1
    float bounds[6];             // minX, 0, minZ, maxX, 64, maxZ
    std::unique_ptr<Mesh> sections[kSectionCount];
    FaceGroups groups[kSectionCount];  // of each section's vertices
    uint32_t lastLazyBuild = 0;
    int builtFloats = 0;  // the floats the last buildSection wrote

private:
    // No sections: what both constructors start from.
    struct Unbuilt {};
    ChunkMesh(GlContext& gl, Terrain* terrain, const Sky* sky, int minX, int maxX, int minZ, int maxZ, Unbuilt);

    void ensureSection(int s);
    std::unique_ptr<QuadIndices> ownIndices_;
    bool pending_[kSectionCount] = {false, false, false, false};
    bool packRefused_[kSectionCount] = {false, false, false, false};
};

}  // namespace tov
