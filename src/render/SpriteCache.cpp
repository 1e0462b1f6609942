#include "render/SpriteCache.h"

#include "app/Settings.h"

namespace tov {

namespace {

// The 5 x 5 font: 13 glyphs a row from atlas pixel x 191, rows a-m, n-z, 0-9 from the top.
constexpr float kFontLeft = 191.0f;
constexpr float kGlyphPixels = 5.0f;

// Glyph (column, row) of c; false for a character without a glyph.
bool glyphOf(char c, int& column, int& row) {
    if (c >= 'a' && c <= 'm') { column = c - 'a'; row = 0; return true; }
    if (c >= 'A' && c <= 'M') { column = c - 'A'; row = 0; return true; }
    if (c >= 'n' && c <= 'z') { column = c - 'n'; row = 1; return true; }
    if (c >= 'N' && c <= 'Z') { column = c - 'N'; row = 1; return true; }
    if (c >= '0' && c <= '9') { column = c - '0'; row = 2; return true; }
    return false;
}

}  // namespace

SpriteCache::SpriteCache(bool staticUsage) : Mesh(spriteFormat, staticUsage) {}

SpriteCache::~SpriteCache() { clear(); }

void SpriteCache::addSprite(const Sprite& s) {
    sprites_.emplace_back(new Sprite(s));
    dirty_ = true;
}

void SpriteCache::addNamedSprite(const std::string& name, const Sprite& s) {
    sprites_.emplace_back(new Sprite(s));
    named_.emplace(name, sprites_.back().get());  // keeps an existing name's first sprite
    dirty_ = true;
}

std::string SpriteCache::hitTest(int x, int y) const {
    const int flippedY = settings.screenHeight - y;
    for (const auto& entry : named_) {
        const Sprite& s = *entry.second;
        if (s.x <= x && x <= s.x + s.width && s.y <= flippedY && flippedY <= s.y + s.height)
            return entry.first;
    }
    return std::string();
}

void SpriteCache::drawText(int x, int y, const std::string& text, float scale, bool centred) {
    const int k = static_cast<int>(scale);
    if (centred) {
        const float n = static_cast<float>(text.size());
        x = static_cast<int>((static_cast<float>(settings.screenWidth) - scale * 11.0f * n) * 0.5f);
        y = static_cast<int>((static_cast<float>(settings.screenHeight) - scale * 10.0f) * 0.5f);
    }
    for (char c : text) {
        int column = 0, row = 0;
        if (glyphOf(c, column, row)) {
            Sprite s;
            s.x = x;
            s.y = y;
            s.width = s.height = 10 * k;
            s.uLeft = (kGlyphPixels * column + kFontLeft) / 256.0f;
            s.uRight = s.uLeft + kGlyphPixels / 256.0f;
            s.vTop = kGlyphPixels * row / 256.0f;
            s.vBottom = s.vTop + kGlyphPixels / 256.0f;
            addSprite(s);
        }
        x += 11 * k;
    }
}

void SpriteCache::clear() {
    named_.clear();
    sprites_.clear();
    dirty_ = true;
}

void SpriteCache::upload() {
    if (!dirty_) return;
    std::vector<float>& v = scratch_;
    v.clear();
    v.reserve(sprites_.size() * 30);
    for (const auto& sp : sprites_) {
        const Sprite& s = *sp;
        const float x0 = static_cast<float>(s.x), x1 = static_cast<float>(s.x + s.width);
        const float y0 = static_cast<float>(s.y), y1 = static_cast<float>(s.y + s.height);
        const float corners[6][4] = {
            {x0, y1, s.uLeft, s.vTop},     {x0, y0, s.uLeft, s.vBottom},
            {x1, y0, s.uRight, s.vBottom}, {x1, y0, s.uRight, s.vBottom},
            {x1, y1, s.uRight, s.vTop},    {x0, y1, s.uLeft, s.vTop},
        };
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
