// The game's 5 x 5 font: capital-style letters (upper and lower case share them), digits and the
// few signs the message line needs ('.', ':', '-', '/', ','), each letter using the whole cell;
// the game draws them 10 x 10 pixels or larger with a 1-pixel gap.
#include <cctype>

#include "Atlas.h"

namespace tov::assets {

namespace {
// Glyph order as laid out in the atlas: "a".."m", "n".."z", "0".."9".
const char* const kGlyphs[36][5] = {
    {".###.", "#...#", "#####", "#...#", "#...#"},  // A
    {"####.", "#...#", "####.", "#...#", "####."},  // B
    {".####", "#....", "#....", "#....", ".####"},  // C
    {"####.", "#...#", "#...#", "#...#", "####."},  // D
    {"#####", "#....", "####.", "#....", "#####"},  // E
    {"#####", "#....", "####.", "#....", "#...."},  // F
    {".####", "#....", "#..##", "#...#", ".####"},  // G
    {"#...#", "#...#", "#####", "#...#", "#...#"},  // H
    {"#####", "..#..", "..#..", "..#..", "#####"},  // I
    {"#####", "...#.", "...#.", "#..#.", ".##.."},  // J
    {"#...#", "#..#.", "###..", "#..#.", "#...#"},  // K
    {"#....", "#....", "#....", "#....", "#####"},  // L
    {"#...#", "##.##", "#.#.#", "#...#", "#...#"},  // M
    {"#...#", "##..#", "#.#.#", "#..##", "#...#"},  // N
    {".###.", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "####.", "#....", "#...."},  // P
    {".###.", "#...#", "#.#.#", "#..#.", ".##.#"},  // Q
    {"####.", "#...#", "####.", "#..#.", "#...#"},  // R
    {".####", "#....", ".###.", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {"#...#", "#...#", "#.#.#", "##.##", "#...#"},  // W
    {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // X
    {"#...#", ".#.#.", "..#..", "..#..", "..#.."},  // Y
    {"#####", "...#.", "..#..", ".#...", "#####"},  // Z
    {".###.", "#..##", "#.#.#", "##..#", ".###."},  // 0
    {"..#..", ".##..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "..##.", ".#...", "#####"},  // 2
    {"####.", "....#", ".###.", "....#", "####."},  // 3
    {"#..#.", "#..#.", "#####", "...#.", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "####."},  // 5
    {".###.", "#....", "####.", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", "..#.."},  // 7
    {".###.", "#...#", ".###.", "#...#", ".###."},  // 8
    {".###.", "#...#", ".####", "....#", ".###."},  // 9
};

// The signs, in the cells after the digits (row 2, columns 10-12), then in a fourth row from
// column 1 (its column 0 would touch the tile beside the font).
struct Sign {
    char c;
    int row, column;
    const char* rows[5];
};
const Sign kSigns[] = {
    {'.', 2, 10, {".....", ".....", ".....", ".....", "..#.."}},
    {':', 2, 11, {".....", "..#..", ".....", "..#..", "....."}},
    {'-', 2, 12, {".....", ".....", ".###.", ".....", "....."}},
    {'/', 3, 1, {"....#", "...#.", "..#..", ".#...", "#...."}},
    {',', 3, 2, {".....", ".....", ".....", "..#..", ".#..."}},
};

int glyphIndex(char c) {
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'z') return lower - 'a';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    return -1;
}
}  // namespace

const char* const* glyphRows(char c) {
    for (const Sign& sign : kSigns)
        if (sign.c == c) return sign.rows;
    const int i = glyphIndex(c);
    return i < 0 ? nullptr : kGlyphs[i];
}

// Each glyph's own cell is cleared and drawn, nothing around it: the fourth row shares its
// pixel rows with the tiles beside the font.
void drawFont(Image& atlas) {
    const Rgba white = rgb(255, 255, 255);
    const auto draw = [&](int row, int column, const char* const* rows) {
        const Region cell{&atlas, kFontX + column * kGlyphSize, kFontY + row * kGlyphSize, kGlyphSize, kGlyphSize};
        cell.fill(kClear);
        for (int y = 0; y < kGlyphSize; ++y)
            for (int x = 0; x < kGlyphSize; ++x)
                if (rows[y][x] == '#') cell.set(x, y, white);
    };
    for (int i = 0; i < 36; ++i) draw(i / kFontColumns, i % kFontColumns, kGlyphs[i]);
    for (const Sign& sign : kSigns) draw(sign.row, sign.column, sign.rows);
}

}  // namespace tov::assets
