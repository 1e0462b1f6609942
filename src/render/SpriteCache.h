#pragma once
// 2-D pictures and text as textured rectangles from the atlas, batched into one mesh per cache.
// Coordinates are window pixels, origin at the bottom-left corner, y up (OrthoCamera).
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "render/Mesh.h"

namespace tov {

// Bottom-left corner and size in pixels, then the atlas rectangle in texture coordinates
// (vTop, the smaller v, is shown at the top edge).
struct Sprite {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float uLeft = 0.0f;
    float uRight = 0.0f;
    float vTop = 0.0f;
    float vBottom = 0.0f;
};

class SpriteCache : public Mesh {
public:
    // Sprite vertex format (position and texture coordinate); staticUsage as for createStorage.
    // Hit tests and centred text follow gl's window size.
    SpriteCache(GlContext& gl, bool staticUsage);

    void addSprite(const Sprite& s);

    // Covers (0, 0)-(width, height) with copies of `tile` at its own size, column by column
    // from the bottom-left; the last row and column may reach past the edge.
    void addTiling(Sprite tile, int width, int height);

    // Also files the sprite under name; a name already present keeps its first sprite.
    void addNamedSprite(const std::string& name, const Sprite& s);

    // The name of the first named sprite (in ascending name order) containing the pointer,
    // edges included; y is counted from the top of the window. Empty when nothing is hit.
    std::string hitTest(int x, int y) const;

    // One 10k x 10k sprite per letter, digit or sign (. : - / ,) of the 5 x 5 font (k = scale truncated), the
    // pen advancing 11k per character; other characters leave a gap. centred puts the line in
    // the middle of the window and ignores x and y.
    void drawText(int x, int y, const std::string& text, float scale, bool centred);

    void clear();

    // Rebuilds the mesh when something changed since the last upload (no OpenGL call with a
    // VertexArray storage).
    void upload();

    // upload, then one draw call for all sprites in list order (painter's order).
    void draw() override;

    int spriteCount() const { return static_cast<int>(sprites_.size()); }
    // Valid until the next add or clear.
    const Sprite& sprite(int i) const { return sprites_[i]; }
    bool isDirty() const { return dirty_; }

private:
    // By value: the HUD refills its cache every frame, a heap block per glyph would add up.
    std::vector<Sprite> sprites_;
    std::map<std::string, std::size_t> named_;  // index into sprites_
    bool dirty_ = false;
    std::vector<float> scratch_;  // vertex floats of the last rebuild, reused
};

// The cache every screen uses; the text operations live in SpriteCache.
class FontSpriteCache : public SpriteCache {
public:
    FontSpriteCache(GlContext& gl, bool staticUsage) : SpriteCache(gl, staticUsage) {}
};

}  // namespace tov
