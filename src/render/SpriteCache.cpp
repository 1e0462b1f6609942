/*
 * Collects textured rectangles and text glyphs in a list and draws them together as triangles.
 * Changes to the list only set dirty_; the next draw rebuilds all the vertices and uploads them
 * once, so an unchanged cache costs no upload. Named sprites are also indexed for hit tests.
 */
#include "render/SpriteCache.h"


namespace tov {

namespace {

// The 5 x 5 font: 13 glyphs a row from atlas pixel x 191, rows a-m, n-z, 0-9 .:- from the top,
// then / and , in the fourth row's second and third cells.
constexpr float kFontLeft = 191.0f;
constexpr float kGlyphPixels = 5.0f;

// Glyph (column, row) of c; false for a character without a glyph.
bool glyphOf(char c, int& column, int& row) {
    if (c >= 'a' && c <= 'm') { column = c - 'a'; row = 0; return true; }
    if (c >= 'A' && c <= 'M') { column = c - 'A'; row = 0; return true; }
    if (c >= 'n' && c <= 'z') { column = c - 'n'; row = 1; return true; }
    if (c >= 'N' && c <= 'Z') { column = c - 'N'; row = 1; return true; }
    if (c >= '0' && c <= '9') { column = c - '0'; row = 2; return true; }
    // The signs after the digits, then in the fourth row from its second cell.
    switch (c) {
        case '.': column = 10; row = 2; return true;
        case ':': column = 11; row = 2; return true;
        case '-': column = 12; row = 2; return true;
        case '/': column = 1; row = 3; return true;
        case ',': column = 2; row = 3; return true;
        default: return false;
    }
}

}  // namespace

SpriteCache::SpriteCache(GlContext& gl, bool staticUsage) : Mesh(gl, spriteFormat, staticUsage) {}

void SpriteCache::addSprite(const Sprite& s) {
    sprites_.push_back(s);
    dirty_ = true;
}

// Tiles are not cut at the far edges: a width of 100 with tiles of 64 puts them at 0 and 64,
// reaching 28 pixels past the area.
void SpriteCache::addTiling(Sprite tile, int width, int height) {
    const int tileWidth = tile.width, tileHeight = tile.height;
    if (tileWidth <= 0 || tileHeight <= 0) return;  // nothing would ever cover the area
    for (int x = 0; x < width; x += tileWidth) {
        for (int y = 0; y < height; y += tileHeight) {
            tile.x = x;
            tile.y = y;
            addSprite(tile);
        }
    }
}

void SpriteCache::addNamedSprite(const std::string& name, const Sprite& s) {
    // Stores the index the sprite is about to get, so this must come before the push_back. An
    // index stays valid when the vector grows.
    named_.emplace(name, sprites_.size());  // keeps an existing name's first sprite
    sprites_.push_back(s);
    dirty_ = true;
}

std::string SpriteCache::hitTest(int x, int y) const {
    // Sprites count y from the bottom while the caller's y counts from the top: in a window 600
    // high, 10 becomes 590.
    const int flippedY = storage->gl.height - y;
    for (const auto& entry : named_) {
        const Sprite& s = sprites_[entry.second];
        // Both edges are inclusive; a point on no named sprite gives an empty string.
        if (s.x <= x && x <= s.x + s.width && s.y <= flippedY && flippedY <= s.y + s.height)
            return entry.first;
    }
    return std::string();
}

void SpriteCache::drawText(int x, int y, const std::string& text, float scale, bool centred) {
    const int k = static_cast<int>(scale);
    if (centred) {
        const float n = static_cast<float>(text.size());
        // Centring replaces the x and y passed in. Five characters at scale 2 in a window 800 wide
        // start at (800 - 110) / 2 = 345.
        x = static_cast<int>((static_cast<float>(storage->gl.width) - scale * 11.0f * n) * 0.5f);
        y = static_cast<int>((static_cast<float>(storage->gl.height) - scale * 10.0f) * 0.5f);
    }
    for (char c : text) {
        int column = 0, row = 0;
        if (glyphOf(c, column, row)) {
            Sprite s;
            s.x = x;
            s.y = y;
            s.width = s.height = 10 * k;
            // Column 0 spans atlas pixels 191 to 196, and column 12 ends exactly at 256.
            s.uLeft = (kGlyphPixels * column + kFontLeft) / 256.0f;
            s.uRight = s.uLeft + kGlyphPixels / 256.0f;
            s.vTop = kGlyphPixels * row / 256.0f;
            s.vBottom = s.vTop + kGlyphPixels / 256.0f;
            addSprite(s);
        }
        // Characters without a glyph advance too, which is what makes a space leave a gap.
        x += 11 * k;
    }
}

void SpriteCache::clear() {
    named_.clear();
    sprites_.clear();
    // Makes the next draw replace the old vertices with none.
    dirty_ = true;
}

void SpriteCache::upload() {
    if (!dirty_) return;
    std::vector<float>& v = scratch_;
    v.clear();
    // Six corners of five floats (x, y, z, u, v) per sprite.
    v.reserve(sprites_.size() * 30);
    float corners[6][4];
    for (const Sprite& s : sprites_) {
        screenQuadCorners(s.x, s.y, s.width, s.height, s.uLeft, s.uRight, s.vTop, s.vBottom,
                          corners);
        for (const auto& c : corners) v.insert(v.end(), {c[0], c[1], 0.0f, c[2], c[3]});
    }
    storage->setData(v.data(), static_cast<int>(v.size()));
    dirty_ = false;
}

void SpriteCache::draw() {
    upload();
    storage->drawTriangles(0, storage->vertexCount);
}

}  // namespace tov
