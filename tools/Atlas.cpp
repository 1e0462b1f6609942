#include "Atlas.h"

namespace tov::assets {

std::vector<TileArt> atlasTiles() {
    std::vector<TileArt> tiles;
    addBlockTiles(tiles);
    addSpriteTiles(tiles);
    return tiles;
}

Image makeAtlas() {
    Image atlas(kAtlasSize, kAtlasSize);  // starts fully transparent
    for (const TileArt& tile : atlasTiles()) {
        const Region r{&atlas, tile.slot.column * kTileSize, tile.slot.row * kTileSize, kTileSize, kTileSize};
        // each tile has its own seed, so changing one picture leaves the others as they are
        tile.draw(r, 0x7A11u + uint32_t(tile.slot.row * 16 + tile.slot.column) * 977u);
    }
    drawButtonStrip(Region{&atlas, kButtonX, kButtonY, kButtonWidth, kButtonHeight});
    drawFont(atlas);
    return atlas;
}

}  // namespace tov::assets
