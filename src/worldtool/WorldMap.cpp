/*
 * Turns a world into a top-down picture in three steps. The atlas is first reduced to one mean
 * colour per tile; then each terrain column gets a colour from its highest block, which an entity
 * at or above that block replaces; last, the column colours are blown up into square pixels and
 * written as a PNG. TileColours has to be loaded before mapWorld asks it for means, since a fresh
 * one holds only black.
 */
#include "worldtool/WorldMap.h"

#include <cstdio>

#include "world/Terrain.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace tov {
namespace {

constexpr int kTilesPerSide = 16;
constexpr int kEntityTileColumn = 8;  // door halves and entity pictures
constexpr int kRailTileColumn = 10;
constexpr int kStraightRailRow = 3;
constexpr int kDoorLowerRow = 1;
constexpr int kCubeItemRow = 4;
constexpr BlockTile kPostTile{1, 1};

}  // namespace

bool TileColours::load(const std::string& path, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open the atlas " + path;
        return false;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_file(file, &width, &height, &channels, 4);
    std::fclose(file);
    // Both sides must be at least 16 pixels, or a tile would be zero pixels wide or high and have
    // no mean. A picture that decoded but is too small still has to be freed here.
    if (!pixels || width < kTilesPerSide || height < kTilesPerSide) {
        if (pixels) stbi_image_free(pixels);
        error = "the atlas " + path + " is no picture of 16 x 16 tiles";
        return false;
    }
    // Whole-number division: in an atlas 260 pixels wide a tile is 16 wide and the last 4 columns
    // of pixels are not read.
    const int tw = width / kTilesPerSide, th = height / kTilesPerSide;
    for (int row = 0; row < kTilesPerSide; ++row) {
        for (int column = 0; column < kTilesPerSide; ++column) {
            double sum[3] = {0, 0, 0}, weight = 0;
            for (int y = row * th; y < (row + 1) * th; ++y) {
                for (int x = column * tw; x < (column + 1) * tw; ++x) {
                    const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
                    // Alpha as a weight from 0 to 1: an opaque pixel of 200 beside a fully
                    // transparent one of 0 gives 200 / 1 = 200, not 100.
                    const double a = p[3] / 255.0;
                    for (int k = 0; k < 3; ++k) sum[k] += p[k] * a;
                    weight += a;
                }
            }
            Rgb& m = means_[row][column];
            // A fully transparent tile has weight 0 and would divide by zero, so its entry is left
            // as it was, black in a fresh object.
            if (weight > 0) {
                m.r = static_cast<uint8_t>(sum[0] / weight + 0.5);
                m.g = static_cast<uint8_t>(sum[1] / weight + 0.5);
                m.b = static_cast<uint8_t>(sum[2] / weight + 0.5);
            }
        }
    }
    stbi_image_free(pixels);
    return true;
}

Rgb TileColours::mean(BlockTile tile) const {
    return means_[tile.row % kTilesPerSide][tile.column % kTilesPerSide];
}

BlockTile topFaceTile(int id) { return id == kBlockPost ? kPostTile : blockTile(id); }

BlockTile entityMapTile(int kind) {
    if (kind == kKindRail) return BlockTile{kRailTileColumn, kStraightRailRow};
    if (isDoorKind(kind)) return BlockTile{kEntityTileColumn, kDoorLowerRow};
    if (kind == kKindCube) return BlockTile{kEntityTileColumn, kCubeItemRow};
    return BlockTile{kEntityTileColumn, kind + 2};
}

// The + 1 makes the topmost layer come out at exactly 1, while layer 0 stays just above a half.
float heightShade(int y) { return 0.5f + 0.5f * static_cast<float>(y + 1) / Terrain::kSizeY; }

Rgb shaded(Rgb c, float shade) {
    // Adding 0.5 rounds to the nearest value. A shade of at most 1 keeps the result within a byte:
    // 255 * 1 + 0.5 is cut to 255.
    auto one = [shade](uint8_t v) { return static_cast<uint8_t>(v * shade + 0.5f); };
    return Rgb{one(c.r), one(c.g), one(c.b)};
}

Picture mapWorld(const Terrain& terrain, const TileColours& tiles, int scale) {
    constexpr int kNone = -1;
    // The highest block of every column (entity cells and air skipped) and its colour.
    std::vector<int> top(Terrain::kSizeX * Terrain::kSizeZ, kNone);
    std::vector<Rgb> colour(top.size());
    for (int x = 0; x < Terrain::kSizeX; ++x) {
        for (int z = 0; z < Terrain::kSizeZ; ++z) {
            // Going down from the top, the first block that is neither air nor an entity cell is
            // the highest, so the search ends there.
            for (int y = Terrain::kSizeY - 1; y >= 0; --y) {
                const uint8_t id = terrain.getBlock({x, y, z});
                if (id == kBlockEmpty || isEntityCell(id)) continue;
                top[x + z * Terrain::kSizeX] = y;
                colour[x + z * Terrain::kSizeX] = shaded(tiles.mean(topFaceTile(id)), heightShade(y));
                break;
            }
        }
    }
    // Entities on or above the top block; the highest one shows, the later one of equal height.
    std::vector<int> entityY(top.size(), kNone);
    for (const TerrainEntity& e : terrain.entities()) {
        if (!Terrain::inside(e.x, e.y, e.z) || e.kind < 0 || e.kind >= kKindCount) continue;
        const int column = e.x + e.z * Terrain::kSizeX;
        // Columns without a block hold -1 in both lists, so an entity at height 0 still passes and
        // shows over black.
        if (e.y < top[column] || e.y < entityY[column]) continue;
        entityY[column] = e.y;
        colour[column] = tiles.mean(entityMapTile(e.kind));
    }

    Picture p;
    p.width = Terrain::kSizeX * scale;
    p.height = Terrain::kSizeZ * scale;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    for (int py = 0; py < p.height; ++py) {
        for (int px = 0; px < p.width; ++px) {
            // Dividing by the scale gives neighbouring pixels the same column: at scale 4, pixels
            // 0 to 3 show column 0 and 4 to 7 column 1. The scale must not be 0.
            const Rgb c = colour[px / scale + (py / scale) * Terrain::kSizeX];
            uint8_t* out = &p.rgb[(static_cast<size_t>(py) * p.width + px) * 3];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    }
    return p;
}

bool writePicture(const std::string& path, const Picture& picture) {
    return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3) != 0;
}

}  // namespace tov
