#pragma once
// The landscape scene's one handle on drawing the world: owns the chunk renderer, the block
// explosion clouds and the highlight box; forwards terrain changes to the chunk renderer;
// finds once per frame which cell and face the player aims at; and keeps the atmosphere
// (fog by view distance, sky colour, the day/night cycle).
#include <memory>
#include <optional>
#include <vector>

#include "core/Observable.h"
#include "core/Vec3.h"
#include "world/BlockPos.h"
#include "world/TerrainChange.h"

namespace tov {

class BlockExplAnimManager;
class BlockMesh;
class Camera;
class GlContext;
class ChunkMeshRenderer;
class RailNetwork;
class Terrain;
struct Sky;
struct Ray;

// Fog start and end (world units) of each viewDistance (other values count as 4).
struct FogRange {
    float start;
    float end;
};
FogRange fogRangeFor(int viewDistance);

class LandscapeRenderer : public Observer<TerrainChange> {
public:
    // rails may be null. Builds the chunk renderer (which resets the day/night cycle of `sky`
    // and loads out to the sky's view distance), the highlight box (alpha 0.25) and the
    // explosion manager, and sets the fog. Every mesh's storage is made with gl.
    LandscapeRenderer(GlContext& gl, Camera* camera, Terrain* terrain, const RailNetwork* rails, Sky* sky,
                      bool performanceMode);
    ~LandscapeRenderer() override;

    LandscapeRenderer(const LandscapeRenderer&) = delete;
    LandscapeRenderer& operator=(const LandscapeRenderer&) = delete;

    // Terrain notification: passed on to the chunk renderer.
    void update(const TerrainChange* change) override;

    // Finds the aimed-at cell and face through window point (windowX, windowY) among the
    // candidates (Terrain::collectPickCandidates); sets selection, selectedFace and hitPoint.
    // When nothing is hit, selection is null and the other two keep their values.
    void pick(int windowX, int windowY, const std::vector<BlockPos>& candidates);
    // The same from a ray (origin, unit direction).
    void pickRay(const Ray& ray, const std::vector<BlockPos>& candidates);

    // The pick itself, without a renderer. The target is the candidate cell whose whole cube
    // the ray meets first: entered through a visible side, or holding the ray's origin. face is
    // the side the ray enters through (at an edge or corner, the first visible one of the sides
    // it touches, in the order x, z, y); hit is the entry point moved into the cell's pick box
    // (0 .. 0.99), so that it truncates to the cell. False when nothing is met.
    static bool pickAmong(const Terrain& terrain, const Ray& ray, const std::vector<BlockPos>& candidates,
                          BlockPos& cell, int& face, Vec3& hit);

    // Appends the triangles of the visible faces of cell (x, y, z), box 0 .. 0.99, in the face
    // order 2, 3, 0, 1, 4, 5, two triangles (18 floats) per face.
    void pickTriangles(int x, int y, int z, std::vector<float>& out) const;
    static void pickTriangles(const Terrain& terrain, int x, int y, int z, std::vector<float>& out);

    // Which side of its cell a hit point lies on (face number), read from its fractional parts
    // with the x test first. The pick does not use it: near an edge it names a side the ray
    // never met; the pick names the side the ray enters through.
    static int faceOfHit(const Vec3& p);

    // The chunks, then the entity batches (ChunkMeshRenderer::draw).
    void drawWorld();
    // The two halves of drawWorld, for a caller that draws between them (the scene's animals):
    // drawChunks returns true when the daylight stepped in this frame.
    bool drawChunks();
    void drawEntities();
    // The explosion clouds.
    void drawExplosions();
    // The aimed-at face, tinted and lifted 0.01 off the surface; nothing without a selection.
    void drawSelection();

    // Fog colour (0.6289, 0.6953, 0.8633) x brightness, linear, range by viewDistance.
    static void setFog(float brightness, int viewDistance);
    // The day/night cycle: on a daylight step also sets the clear colour and the fog (by the
    // sky's view distance). True when daylight stepped.
    static bool updateSky(Sky& sky);

    // --- read access --------------------------------------------------------------------
    const BlockPos* selection() const { return selection_ ? &*selection_ : nullptr; }
    int selectedFace() const { return selectedFace_; }
    Vec3 hitPoint() const { return hitPoint_; }
    ChunkMeshRenderer* chunkRenderer() const { return chunkRenderer_.get(); }
    BlockExplAnimManager* explosions() const { return explosions_.get(); }
    const BlockMesh* selectionBox() const { return selectionBox_.get(); }

private:
    std::unique_ptr<ChunkMeshRenderer> chunkRenderer_;
    int selectedFace_ = 0;
    std::optional<BlockPos> selection_;  // held by value: the pick runs every frame
    Terrain* terrain_;
    Camera* camera_;
    std::unique_ptr<BlockMesh> selectionBox_;
    std::unique_ptr<BlockExplAnimManager> explosions_;
    Vec3 hitPoint_;
};

}  // namespace tov
