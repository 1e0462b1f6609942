/*
 * Builds one new image from a finished atlas, which it only reads. makeContactSheet sizes the
 * sheet from the layout constants, fills the background, then writes the edge numbers, the 16 by
 * 16 grid and a strip of font cells below it. Captions go through text, which takes glyph shapes
 * from glyphRows, while the strip reads the atlas pixels, so the two show the font from separate
 * sources. The background has to come first, because later steps paint straight over it.
 */
#include "ContactSheet.h"

#include <string>

#include "Atlas.h"

namespace tov::assets {

namespace {

constexpr int kZoom = 4;
constexpr int kCell = kTileSize * kZoom;  // one enlarged tile
constexpr int kGapX = 6, kLabelH = 16, kGapY = 4;
constexpr int kLeft = 44, kTop = 28;
constexpr int kPitchX = kCell + kGapX, kPitchY = kCell + kLabelH + kGapY;
// Room for three glyph rows at a pitch of 26, plus 12 pixels of margin.
constexpr int kFontPreviewH = 3 * 26 + 12;

void text(Image& img, int x, int y, const std::string& s, int scale, Rgba colour) {
    for (char c : s) {
        // A character without a glyph draws nothing but still advances x, so it leaves a blank of
        // normal width.
        if (const char* const* rows = glyphRows(c))
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i)
                    if (rows[j][i] == '#')
                        for (int v = 0; v < scale; ++v)
                            for (int u = 0; u < scale; ++u) img.set(x + i * scale + u, y + j * scale + v, colour);
        x += 6 * scale;
    }
}

// Leaves out the gap after the last glyph so that centring is exact: "12" at scale 3 gives 2 * 18
// - 3 = 33.
int textWidth(const std::string& s, int scale) { return int(s.size()) * 6 * scale - scale; }

bool hasContent(const Image& atlas, int row, int column) {
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x)
            if (atlas.get(column * kTileSize + x, row * kTileSize + y).a > 0) return true;
    return false;
}

}  // namespace

Image makeContactSheet(const Image& atlas) {
    Image sheet(kLeft + 16 * kPitchX, kTop + 16 * kPitchY + kFontPreviewH);
    const Rgba background = rgb(36, 36, 42), frame = rgb(110, 110, 120), ink = rgb(250, 250, 250);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) sheet.set(x, y, background);

    for (int i = 0; i < 16; ++i) {
        const std::string n = std::to_string(i);
        text(sheet, kLeft + i * kPitchX + (kCell - textWidth(n, 3)) / 2, 4, n, 3, ink);
        text(sheet, 4, kTop + i * kPitchY + (kCell - 15) / 2, n, 3, ink);
    }
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column) {
            const int sx = kLeft + column * kPitchX, sy = kTop + row * kPitchY;
            // Running from -1 to kCell puts the frame just outside the cell, in the gap, so it
            // hides no tile pixel.
            for (int i = -1; i <= kCell; ++i) {
                sheet.set(sx + i, sy - 1, frame);
                sheet.set(sx + i, sy + kCell, frame);
                sheet.set(sx - 1, sy + i, frame);
                sheet.set(sx + kCell, sy + i, frame);
            }
            for (int y = 0; y < kCell; ++y)
                for (int x = 0; x < kCell; ++x) {
                    // Integer division repeats each atlas pixel kZoom times both ways: x 0 to 3
                    // read the same column.
                    const Rgba p = atlas.get(column * kTileSize + x / kZoom, row * kTileSize + y / kZoom);
                    const Rgba checker = ((x / 8 + y / 8) % 2) ? rgb(92, 92, 100) : rgb(64, 64, 72);
                    sheet.set(sx + x, sy + y, mixed(checker, Rgba{p.r, p.g, p.b, 255}, p.a / 255.0f));
                }
            if (!hasContent(atlas, row, column)) continue;
            // Block ids count from 1 along rows of eight, so row 7, column 7 is ID64.
            const std::string label = (row < 8 && column < 8) ? "ID" + std::to_string(row * 8 + column + 1)
                                                              : "R" + std::to_string(row) + "C" + std::to_string(column);
            text(sheet, sx + (kCell - textWidth(label, 2)) / 2, sy + kCell + 4, label, 2, ink);
        }
    // The font as the game spaces it (a gap after every glyph), read back from the atlas itself.
    for (int row = 0; row < kFontRows; ++row)
        for (int column = 0; column < kFontColumns; ++column) {
            const int sx = kLeft + column * 26, sy = kTop + 16 * kPitchY + 4 + row * 26;
            for (int y = 0; y < kGlyphSize * 4; ++y)
                for (int x = 0; x < kGlyphSize * 4; ++x) {
                    const Rgba p = atlas.get(kFontX + column * kGlyphSize + x / 4, kFontY + row * kGlyphSize + y / 4);
                    sheet.set(sx + x, sy + y, mixed(rgb(60, 66, 90), Rgba{p.r, p.g, p.b, 255}, p.a / 255.0f));
                }
        }
    return sheet;
}

}  // namespace tov::assets
