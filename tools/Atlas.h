// The texture atlas "texmap.png": 256 x 256 RGBA, a 16 x 16 grid of 16 x 16-pixel tiles; tile
// (row r, column c) covers x 16c..16c+15, y 16r..16r+15 with row 0 at the top of the image.
//
//   columns 0-7, rows 0-7   block id b at row (b-1) div 8, column (b-1) mod 8 (a few are also
//                           used elsewhere: grass side, post, crosshair, menu and splash tiles)
//   column 8                door top, door bottom, ladder, light, cube item, flower, mushroom,
//                           rail icon (rows 0-7)
//   column 9                pig skin (row 0), pig back (row 1), cart icon (row 7)
//   column 10, rows 2-7     rail pieces seen from above (image left = +x, right = -x, top = +z,
//                           bottom = -z)
//   column 11, rows 1-4     dog face, skin, back; post icon
//   row 10, columns 0-3     the menu button strip (64 x 16 pixels)
//   x 191-255, y 0-14       the 5 x 5 font: 13 glyphs a row, rows "a-m", "n-z", "0-9.:-"
//   x 196-205, y 15-19      the font's fourth row from its column 1: "/,"
// Everything else is transparent.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "world/BlockCatalogue.h"

namespace tov::assets {

constexpr int kAtlasSize = 256;
constexpr int kTileSize = 16;

struct TileSlot {
    int row, column;
};

// Ordinary blocks sit where the game looks for them.
constexpr TileSlot blockTile(int id) { return {tov::blockTile(id).row, tov::blockTile(id).column}; }

constexpr TileSlot kGrassSide{1, 0};
constexpr TileSlot kCrosshair{0, 7};
constexpr TileSlot kMenuBackground{7, 4};
constexpr TileSlot kSplashBackground{2, 3};
constexpr TileSlot kIgniter{5, 5};
constexpr TileSlot kExplosive{5, 6};
constexpr TileSlot kCartTexture{5, 7};
constexpr TileSlot kPigFace{7, 7};

constexpr TileSlot kDoorTop{0, 8};
constexpr TileSlot kDoorBottom{1, 8};
constexpr TileSlot kLadder{2, 8};
constexpr TileSlot kLight{3, 8};
constexpr TileSlot kCubeItem{4, 8};
constexpr TileSlot kFlower{5, 8};
constexpr TileSlot kMushroom{6, 8};
constexpr TileSlot kRailIcon{7, 8};

constexpr TileSlot kPigSkin{0, 9};
constexpr TileSlot kPigBack{1, 9};
constexpr TileSlot kCartIcon{7, 9};

// Rail pieces by the image edges their rails reach.
constexpr TileSlot kRailAlongZ{2, 10};        // top - bottom
constexpr TileSlot kRailAlongX{3, 10};        // left - right
constexpr TileSlot kRailPlusXMinusZ{4, 10};   // left - bottom
constexpr TileSlot kRailMinusXMinusZ{5, 10};  // right - bottom
constexpr TileSlot kRailMinusXPlusZ{6, 10};   // right - top
constexpr TileSlot kRailPlusXPlusZ{7, 10};    // left - top

constexpr TileSlot kDogFace{1, 11};
constexpr TileSlot kDogSkin{2, 11};
constexpr TileSlot kDogBack{3, 11};
constexpr TileSlot kPostIcon{4, 11};

constexpr int kButtonX = 0, kButtonY = 160, kButtonWidth = 64, kButtonHeight = 16;

constexpr int kFontX = 191, kFontY = 0, kGlyphSize = 5, kFontColumns = 13, kFontRows = 3;

// One picture of the atlas: where it sits, what it shows (for docs/assets.md) and how it is drawn.
struct TileArt {
    TileSlot slot;
    std::string what;
    std::function<void(const Region&, uint32_t seed)> draw;
};

// A tile's draw function from a painter taking (region, seed, args...) and its arguments.
template <typename F, typename... A>
std::function<void(const Region&, uint32_t)> with(F f, A... args) {
    return [=](const Region& r, uint32_t s) { f(r, s, args...); };
}

void addBlockTiles(std::vector<TileArt>& out);    // ids 1-64
void addSpriteTiles(std::vector<TileArt>& out);   // columns 8-11
void drawButtonStrip(const Region& strip);
void drawFont(Image& atlas);

// The 5 x 5 glyph of a letter (either case), digit or sign: five rows of five '#'/'.'
// characters, or nullptr for characters the font lacks.
const char* const* glyphRows(char c);

std::vector<TileArt> atlasTiles();   // every tile, in drawing order
Image makeAtlas();

}  // namespace tov::assets
