#pragma once
// The work of meshing one chunk section, step by step: the section's cells and the ring around
// them as row masks (what is opaque, what is a post, what gets meshed, which see-through cells
// are closed in), the shade above every
// cell, the glow of the lights near the section, and the faces that show, written as
// full-format vertices in groups by the way they face. Pure: reads the terrain and the daylight
// it is given, writes only its own state and the caller's buffer, so any number of meshers may
// run side by side on one terrain.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/BlockPos.h"
#include "world/BlockCatalogue.h"
#include "world/TerrainEntity.h"
#include "worldrender/ChunkMesh.h"

namespace tov {

class Terrain;
enum class LightQueries;

class SectionMesher {
public:
    // `daylight` is the sky's brightness baked into every colour.
    SectionMesher(const Terrain& terrain, LightQueries queries, float daylight);
    ~SectionMesher();
    SectionMesher(const SectionMesher&) = delete;
    SectionMesher& operator=(const SectionMesher&) = delete;

    // The lights that may reach the chunk column at (minX, minZ): taken from the terrain's
    // entity list, or handed over when the caller has gathered them for many chunks at once.
    void gatherLights(int minX, int minZ);
    void useLights(const std::vector<TerrainEntity>& chunkLights);

    // A see-through cell whose six neighbours are all opaque cubes cannot be seen into from
    // anywhere but itself, so the faces turned toward it are left out; `cell` (the eye's)
    // is never counted as closed in. Outside the world: none kept.
    void keepOpen(const BlockPos& cell) { keptOpen_ = cell; }

    // Reads section s (0..3) of the chunk at (minX, minZ) and returns the floats it needs.
    int prepare(int minX, int minZ, int s);
    // Writes the prepared section (prepare's count of floats) from out[0]; returns the count.
    // The quads go out grouped by the way they face (see FaceGroups).
    int write(float* out) const;
    // Where each face direction's group of the prepared section lies.
    const FaceGroups& groups() const { return groups_; }

    // The lights of a chunk column: every light record whose glow (reach 2) can touch it.
    static bool lightNearColumn(const TerrainEntity& e, int minX, int minZ) {
        if (e.kind != kKindLight) return false;
        const float lx = e.x + 0.5f, lz = e.z + 0.5f, reach = 2.0f;
        return !(lx < minX - reach || lx > minX + 16 + reach || lz < minZ - reach || lz > minZ + 16 + reach);
    }
    static void lightsNearColumn(const std::vector<TerrainEntity>& entities, int minX, int minZ,
                                 std::vector<TerrainEntity>& out);

private:
    static constexpr int kPad = 18;      // 16 cells and one on each side
    struct CubeImages;                   // the quads of one block id's faces, at the origin

    void loadRows();
    void closeRows();
    template <bool Before, bool After>  // whether the cells just before and after the rows lie in the world
    void loadRowsAs();
    void shadeRows();
    void prepareGlow();
    int countFloats();  // also keeps each inner row's candidates for write

    // Masks of one padded row (px, py): bit pz (0..17) for z = minZ - 1 + pz.
    uint32_t opaque(int px, int py) const { return opaque_[px * kPad + py]; }
    uint32_t shaded(int px, int py) const { return shaded_[px * kPad + py]; }
    uint32_t posts(int px, int py) const { return posts_[px * kPad + py]; }
    // Opaque cells and closed-in see-through cells: what a face toward it never shows past.
    uint32_t walls(int px, int py) const { return walls_[px * kPad + py]; }
    bool opaqueAt(int x, int y, int z) const;
    // The cells of an inner row that produce geometry: posts, and cubes with an open face.
    uint32_t candidates(int px, int py) const;
    // Faces of the cubes of an inner row that are open (their neighbour is see-through).
    void openFaces(int px, int py, uint32_t open[6]) const;  // indexed by face

    // What writing the cube faces of one inner row needs (write's own state).
    struct RowWriter;
    void startRow(RowWriter& r, int px, int py, const uint32_t open[6]) const;
    // Writes face F of the cube at bit pz of the row at o; returns where the next quad goes.
    // Mode: kGlowNone leaves the face as its image, kGlowLit gives lit faces the glow of the
    // lights, kGlowAll the glow of the lattice to every face.
    enum { kGlowNone, kGlowLit, kGlowAll };
    template <int F, int Mode>
    float* writeCubeFace(float* o, const RowWriter& r, int pz) const;
    // The corners of a quad of face F just written at o, lit by the lights near them.
    template <int F>
    void relight(float* o, const RowWriter& r, int pz) const;
    // Face F of every cube of the row at the bits of `cubes`, in the order of the cells.
    template <int F, int Mode>
    float* writeRowFaces(float* o, const RowWriter& r, uint32_t cubes) const;
    // The same for a row with lit cells: each direction's faces by the glow they may take.
    template <int F>
    float* writeLitRowFaces(float* o, const RowWriter& r, uint32_t cubes) const;
    // The quad of face F of a block id at the origin, with its tile and base brightness.
    const float* cubeImage(uint8_t id, int variant, int face, int shadedAcross) const;
    const float* makeImage(uint8_t id, int variant, int face, int shadedAcross) const;  // on first use
    void writePost(float* o[6], int px, int py, int pz) const;
    float scanBrightness(float base, float x, float y, float z) const;

    const Terrain& terrain_;
    const uint8_t* cells_ = nullptr;  // the terrain's, from prepare on
    LightQueries queries_;
    float daylight_;
    uint32_t glowMask_[6][2];  // per face and shade across it: all ones where a glow can brighten it
    const std::vector<TerrainEntity>* chunkLights_ = nullptr;
    std::vector<TerrainEntity> nearby_, gathered_;

    int minX_ = 0, minZ_ = 0, y0_ = 0;
    bool empty_ = true;
    bool buried_ = false;  // every cell opaque, and every neighbour of theirs too
    uint32_t opaque_[kPad * kPad];
    uint32_t shaded_[kPad * kPad];
    uint32_t posts_[kPad * kPad];
    uint32_t walls_[kPad * kPad];  // rows with a neighbour in the section only
    BlockPos keptOpen_{-1, -1, -1};
    uint32_t rowCandidates_[16 * 16];
    alignas(16) float zSplat_[kPad][4];  // z = minZ - 1 + pz, four times
    FaceGroups groups_;
    // Made on first use and kept for every section this mesher writes (the daylight is fixed).
    mutable std::unique_ptr<CubeImages> images_[256];

    std::vector<TerrainEntity> sectionLights_;  // the chunk's lights that reach this section
    enum class Glow { None, Lattice, Scan } glow_ = Glow::None;
    // Per corner point: the brightest glow of a light there, -1 for none; the runs of four
    // points set for a section are listed, so that the next section starts from a clear lattice.
    std::vector<float> lattice_;
    std::vector<int> latticeSet_;
    uint32_t litCells_[16 * 16];  // per inner row: the cells with a corner a light reaches
};

}  // namespace tov
