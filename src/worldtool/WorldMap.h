#pragma once
// The top-down picture of a world: one pixel (or a square of scale x scale pixels) per
// column, x to the right and z downward. A column shows the mean colour of the atlas tile on
// the top face of its highest block, darker the lower that block lies; an entity standing on
// or above that block shows instead, in the mean colour of its own tile and unshaded, so rails,
// doors, lights and plants stand out. A column without any block is black.
#include <cstdint>
#include <string>
#include <vector>

#include "world/BlockCatalogue.h"

namespace tov {

class Terrain;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The mean colours of the atlas's 16 x 16 tiles, each pixel weighted by its alpha (a tile's
// transparent parts do not darken it).
class TileColours {
public:
    // Decodes the atlas PNG; false (and `error` set) when the file is missing or no picture.
    bool load(const std::string& path, std::string& error);
    Rgb mean(BlockTile tile) const;  // rows past the atlas wrap, as the texture repeats

private:
    Rgb means_[16][16];  // [row][column]
};

// The tile drawn on the top face of block `id` (an ordinary block or the post).
BlockTile topFaceTile(int id);
// The tile of an entity kind as the map shows it: the straight rail, the lower door half, the
// cube item, the pictures of ladders, lights and plants.
BlockTile entityMapTile(int kind);
// The height shading of a top block at `y`: from about a half at the bottom to 1 at the top.
float heightShade(int y);
Rgb shaded(Rgb c, float shade);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, three bytes a pixel
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// scale 1 to 16.
Picture mapWorld(const Terrain& terrain, const TileColours& tiles, int scale);

// Writes the picture as a PNG through stb_image_write; false when it cannot be written.
bool writePicture(const std::string& path, const Picture& picture);

}  // namespace tov
