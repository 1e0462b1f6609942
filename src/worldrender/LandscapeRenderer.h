#pragma once
// The landscape scene's one handle on drawing the world: owns the chunk renderer, the block
// explosion clouds and the highlight box of the aimed-at face (gameplay's Aim finds it);
// forwards terrain changes to the chunk renderer; and keeps the atmosphere (fog by view
// distance, sky colour, the day/night cycle).
#include <memory>
#include <string>
#include <vector>

#include "core/Observable.h"
#include "core/Vec3.h"
#include "world/BlockPos.h"
#include "world/TerrainChange.h"

namespace tov {

class AnimalRenderer;
class BlockExplAnimManager;
class BlockMesh;
class Camera;
class CartRenderer;
class GlContext;
class ChunkMeshRenderer;
class HudRenderer;
class RailNetwork;
class Terrain;
struct Sky;

// Fog start and end (world units) of each viewDistance (other values count as 4).
struct FogRange {
    float start;
    float end;
};
FogRange fogRangeFor(int viewDistance);

// What a frame of a running world shows besides the landscape. Any part may be null (absent).
struct WorldFrame {
    AnimalRenderer* animals = nullptr;  // the animals standing in the drawn chunk columns
    const CartRenderer* cart = nullptr;
    HudRenderer* hud = nullptr;         // drawn last, unless it is hidden
    bool paletteOpen = false;           // the display shows the palette
    const BlockPos* aimed = nullptr;    // the aimed-at cell, highlighted on face aimedFace
    int aimedFace = 0;
    bool avatarShown = false;           // the other LAN player, at avatar turned by avatarYaw
    Vec3 avatar;
    float avatarYaw = 0.0f;             // radians
    // The help's lines over everything, even a hidden display; none while it is closed.
    const std::vector<std::string>* help = nullptr;
};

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

    // One frame of a running world, in this order: clears the window, loads the camera as its
    // view was last updated, the chunks (after a daylight step the held item and the animal
    // models take the new light first), the animals in the drawn chunk columns, the entity
    // batches, the explosion clouds, the aimed-at face, the cart, the other player, and the
    // heads-up display.
    void drawFrame(const WorldFrame& frame);

    // The chunks, then the entity batches (ChunkMeshRenderer::draw).
    void drawWorld();
    // The two halves of drawWorld, for a caller that draws between them (the scene's animals):
    // drawChunks returns true when the daylight stepped in this frame.
    bool drawChunks();
    void drawEntities();
    // The explosion clouds.
    void drawExplosions();
    // Face `face` of the aimed-at cell, tinted and lifted 0.01 off the surface; nothing
    // without a cell.
    void drawSelection(const BlockPos* cell, int face);

    // Fog colour (0.6289, 0.6953, 0.8633) x brightness, linear, range by viewDistance.
    static void setFog(float brightness, int viewDistance);
    // The clear colour: the sky (0.6289, 0.6953, 0.9) x brightness.
    static void setSkyColour(float brightness);
    // The day/night cycle: on a daylight step also sets the clear colour and the fog (by the
    // sky's view distance). True when daylight stepped.
    static bool updateSky(Sky& sky);

    // --- read access --------------------------------------------------------------------
    ChunkMeshRenderer* chunkRenderer() const { return chunkRenderer_.get(); }
    BlockExplAnimManager* explosions() const { return explosions_.get(); }
    const BlockMesh* selectionBox() const { return selectionBox_.get(); }

private:
    std::unique_ptr<ChunkMeshRenderer> chunkRenderer_;
    Camera* camera_;
    const Sky* sky_;
    std::unique_ptr<BlockMesh> selectionBox_;
    std::unique_ptr<BlockExplAnimManager> explosions_;
};

}  // namespace tov
