#pragma once
// Everything drawn over the 3-D view of a running world: the held item with its swing and dip,
// the crosshair, the frame-rate and coordinate read-out, the animal name labels, the icon of the
// selected item and, while the player chooses, the block palette.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "worldrender/Animation.h"
#include "worldrender/HudLabels.h"

namespace tov {

class BlockMesh;
class Camera;
class FontSpriteCache;
class GlContext;
class OrthoCamera;
class QuadMesh;
class Terrain;
struct Sky;

// The palette item under window point (x, y), y counted from the top, in a window of
// width w and height h; -1 where no palette region is hit.
int paletteItemAt(int x, int y, int w, int h);

// The atlas tile (row, column) shown for a palette item, and whether it is drawn as a flat
// picture rather than a cube.
struct ItemTile {
    int row = 0;
    int column = 0;
    bool cube = true;         // held as a cube (otherwise a flat picture)
    bool isPicture = false;  // heldIsPicture: items 64 and up
};
ItemTile itemTile(int item);

// Where the hotbar's nine slots stand in a window of height h and width w: slot i's bottom-left
// corner is (x0 + i * pitch, y0), each `size` pixels square; the current slot's frame reaches
// `frame` pixels beyond it on every side.
struct HotbarLayout {
    int size, pitch, x0, y0, frame;
};
HotbarLayout hotbarLayout(int w, int h);
// How high the message line's lowest line stands (window pixels from the bottom): clear of the
// hotbar and its frame.
int messageLineBottom(int w, int h);

// The frame-rate read-out: 1000 / elapsed ms, or 99999 when no time has passed.
long fpsValue(uint32_t elapsedMs);

class HudRenderer {
public:
    // GL-free: members, overlay camera, animations and the scale. labels may be null. The held
    // item is lit by `sky` when it is built. Lays itself out in gl's window; every mesh's
    // storage is made with gl.
    HudRenderer(GlContext& gl, Terrain* terrain, const LabelSource* labels, Camera* camera, const Sky* sky);
    virtual ~HudRenderer();

    HudRenderer(const HudRenderer&) = delete;
    HudRenderer& operator=(const HudRenderer&) = delete;

    // Builds the font and the fixed quads (crosshair, palette grid, side column, buttons).
    void setup();
    // Rebuilds the held meshes and the selection icon for `item`; -1 rebuilds the current item
    // (the scene calls this when the daylight changes).
    void selectItem(int item);
    // Draws the overlay; the scene calls it last in the frame unless `hidden` is set.
    void draw(bool paletteOpen);
    // A placement dips the held item; a removal swings it.
    void showPlaceFeedback();
    void showRemoveFeedback();
    // The palette item at the mouse position (window pixels, y from the top), or -1. On a hit
    // the held item is rebuilt for it; the caller records the choice and grabs the pointer.
    int pickPalette(int x, int y);
    // The hotbar's items (palette items, slot 1 first) and its current slot; the pictures are
    // rebuilt only when an item changed.
    void setHotbar(const int* items, int current);
    int hotbarCurrent() const { return hotbarCurrent_; }
    // The help over the view: a dark veil and `lines` under a title. Drawn even while the
    // display is hidden; the scene calls it last.
    void drawHelp(const std::vector<std::string>& lines);

    // Shows `text` large in the upper middle of the view for kMessageMs from now (a failed
    // save says "SAVE FAILED").
    void showMessage(const char* text);
    static constexpr uint32_t kMessageMs = 4000;

    // The message on screen at this moment, or empty.
    std::string currentMessage() const;

    Animation swing{500};
    Animation dip{250};
    float scale;
    bool heldIsPicture = false;
    bool hidden = false;
    int currentItem = 0;

    // Read-only views for tests and callers.
    const QuadMesh* crosshairMesh() const { return crosshair_.get(); }
    const QuadMesh* selectionIconMesh() const { return selectionIcon_.get(); }
    const BlockMesh* heldMesh() const { return heldMesh_.get(); }
    const BlockMesh* heldMeshShaded() const { return heldMeshShaded_.get(); }
    const QuadMesh* paletteGridMesh() const { return paletteGrid_.get(); }
    const QuadMesh* paletteColumnMesh() const { return paletteColumn_.get(); }
    const QuadMesh* cartButtonMesh() const { return cartButton_.get(); }
    const QuadMesh* postButtonMesh() const { return postButton_.get(); }

private:
    void drawHeldItem();
    void drawText();
    void drawHotbar();

    Camera* camera_;
    Terrain* terrain_;
    const LabelSource* labels_;
    const Sky* sky_;
    std::unique_ptr<QuadMesh> crosshair_;
    std::unique_ptr<QuadMesh> selectionIcon_;
    std::unique_ptr<BlockMesh> heldMesh_;
    std::unique_ptr<BlockMesh> heldMeshShaded_;
    std::unique_ptr<FontSpriteCache> font_;
    std::unique_ptr<QuadMesh> paletteGrid_;
    std::unique_ptr<QuadMesh> paletteColumn_;
    std::unique_ptr<QuadMesh> cartButton_;
    std::unique_ptr<QuadMesh> postButton_;
    GlContext& gl_;
    std::unique_ptr<OrthoCamera> overlayCamera_;
    uint32_t lastFrameTime_ = 0;
    std::string message_;
    uint32_t messageSince_ = 0;
    int hotbarItems_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int hotbarCurrent_ = 0;
    std::unique_ptr<QuadMesh> hotbarIcons_[9];
    std::unique_ptr<FontSpriteCache> helpFont_;  // filled once, on the first help
};

}  // namespace tov
