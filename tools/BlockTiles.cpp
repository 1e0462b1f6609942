// The 64 block tiles (columns 0-7, rows 0-7). Each id has its own material; the terrain sources
// decide where they show: the landscape uses grass, dirt, leaves, snow, bark, water, sand, stone,
// ore, gravel, deep stone and clay; the sphere's bands are grass, dirt, bricks, leaves, snow, bark,
// glass, sand, gold, iron, blue, orange and purple wool, deep stone and cyan tiles.
#include <cmath>

#include "Atlas.h"

namespace tov::assets {

namespace {

using Draw = std::function<void(const Region&, uint32_t)>;

// Uses one draw from rng per call. The list must not be empty; initializer_list has no index
// operator, hence the step from begin().
Rgba pick(Rng& rng, std::initializer_list<Rgba> choices) {
    const int i = rng.range(0, int(choices.size()) - 1);
    return *(choices.begin() + i);
}

// The noise and the two speckle layers use seeds s, s + 1 and s + 2, so the specks do not follow
// the noise. Painters that build on this one take later seeds.
void stone(const Region& r, uint32_t s) {
    noiseFill(r, rgb(96, 96, 102), rgb(132, 132, 138), s, 0.12f);
    speckle(r, rgb(84, 84, 90), 6, s + 1, 2);
    speckle(r, rgb(142, 142, 148), 4, s + 2, 1);
}

// Paints over finished stone, with a generator seeded past the three seeds stone has used.
void ore(const Region& r, uint32_t s, Rgba fleck) {
    stone(r, s);
    Rng rng(s + 3);
    for (int cluster = 0; cluster < 5; ++cluster) {
        // The cluster's corner, from which its flecks spread up to two pixels right and down.
        // Declarators are evaluated in order, so x is drawn before y and a seed gives the same
        // picture with any compiler.
        const int cx = rng.range(1, 13), cy = rng.range(1, 13);
        for (int k = 0; k < 4; ++k) {
            const int x = cx + rng.range(0, 2), y = cy + rng.range(0, 2);
            r.set(x, y, scaled(fleck, 0.8f + rng.unit() * 0.2f));
            r.set(x + 1, y + 1, scaled(fleck, 0.45f));  // each fleck sits in a small pit
        }
        // The bright centre comes after the four flecks, since one of them or its pit may have
        // covered this pixel.
        r.set(cx + 1, cy + 1, mixed(fleck, rgb(255, 255, 255), 0.45f));
    }
}

// Also the ground layer of grassSide, so a change of colour here shows under the green fringe too.
void dirt(const Region& r, uint32_t s) {
    noiseFill(r, rgb(100, 68, 42), rgb(140, 100, 64), s, 0.14f);
    speckle(r, rgb(150, 128, 104), 7, s + 1, 2);
    speckle(r, rgb(76, 52, 32), 10, s + 2, 1);
}

// The map tool's picture of grassland is the mean of this tile, and its test wants green at least
// 15 above red and blue after shading; keep that margin when changing the colours.
void grassTop(const Region& r, uint32_t s) {
    noiseFill(r, rgb(62, 122, 40), rgb(102, 168, 58), s, 0.22f);
    speckle(r, rgb(132, 192, 78), 16, s + 1, 1);
    speckle(r, rgb(44, 94, 30), 14, s + 2, 1);
}

void grassSide(const Region& r, uint32_t s) {
    dirt(r, s);
    Rng rng(s + 5);
    for (int x = 0; x < r.w; ++x) {
        // The fringe hangs 2 to 4 pixels down, and a tuft, one column in six on average, makes
        // that 4 to 6.
        int depth = 2 + rng.range(0, 2);
        if (rng.range(0, 5) == 0) depth += 2;  // a longer tuft
        for (int y = 0; y < depth; ++y) {
            Rgba g = mixed(rgb(66, 128, 42), rgb(104, 170, 60), rng.unit());
            // The lowest pixel of the fringe is darkened to set the grass off from the dirt below.
            if (y == depth - 1) g = scaled(g, 0.75f);
            r.set(x, y, g);
        }
    }
}

void leaves(const Region& r, uint32_t s) {
    noiseFill(r, rgb(28, 72, 24), rgb(72, 142, 50), s, 0.35f);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            // A hash of the position gives 0 to 99: below 13 is a gap, about 13 pixels in 100, and
            // 94 to 99 is a lit edge, about 6 in 100. The remainder keep the noise colour.
            const uint32_t h = hash3(uint32_t(x), uint32_t(y), s) % 100;
            if (h < 13) r.set(x, y, rgb(18, 44, 16));                            // gaps between leaves
            else if (h > 93) r.set(x, y, scaled(r.get(x, y), 1.3f));            // lit leaf edges
        }
}

void crosshair(const Region& r, uint32_t) {
    // Transparent where nothing is drawn; the RGB is a light glass grey because a block of this id
    // is drawn opaque.
    r.fill(Rgba{198, 208, 214, 0});
    const Rgba dark{24, 24, 28, 255}, light{245, 245, 245, 255};
    // Both dark bars go down before both light ones. The light bars are two pixels thinner and
    // shorter, which leaves a one-pixel outline; painting bar by bar would let the second dark bar
    // cut through the first light one.
    r.rect(6, 1, 4, 14, dark);
    r.rect(1, 6, 14, 4, dark);
    r.rect(7, 2, 2, 12, light);
    r.rect(2, 7, 12, 2, light);
}

// Noise stretched along y gives the upright grain. The colours are parameters, passed in by the
// block table.
void bark(const Region& r, uint32_t s, Rgba dark, Rgba light, Rgba crack) {
    Rng rng(s);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const float t = stretchedNoise(x, y, 1, 8, 16, s);
            // The jitter is drawn for crack pixels too, so moving the crack threshold leaves the
            // random sequence, and thus the other pixels, unchanged. Only the top is capped, as
            // low noise is replaced by the crack colour on the next line.
            Rgba c = mixed(dark, light, std::fmin(1.0f, t + rng.spread(0.1f)));
            if (t < 0.28f) c = crack;
            r.set(x, y, c);
        }
}

// Four wavy crests, four rows apart, each with a darker row beneath it.
void water(const Region& r, uint32_t s) {
    noiseFill(r, rgb(36, 76, 168), rgb(58, 108, 200), s, 0.06f);
    const float pi = 3.14159265f;
    for (int x = 0; x < r.w; ++x)
        for (int line = 0; line < 4; ++line) {
            // One sine period spans the 16 columns, so a crest meets itself where tiles join. The
            // offset rounds to -1, 0 or 1, and the 1.7 per line keeps the crests from running
            // parallel.
            const int y = line * 4 + int(std::lround(1.2f * std::sin(2 * pi * x / 16.0f + line * 1.7f)));
            // Adding 16 before the remainder wraps the top crest: y = -1 lands on row 15 and its
            // shadow on row 0. With crests four rows apart and offsets of at most one, a crest and
            // another's shadow do not meet.
            r.set(x, (y + 16) % 16, rgb(112, 162, 232));
            r.set(x, (y + 17) % 16, scaled(r.get(x, (y + 17) % 16), 0.85f));
        }
}

void glass(const Region& r, uint32_t s) {
    noiseFill(r, rgb(178, 210, 222), rgb(196, 224, 234), s, 0.03f);
    for (int i = 0; i < 16; ++i) {
        // One loop draws the four sides of the frame: d picks the first or last row, then the same
        // column.
        for (int d : {0, 15}) {
            r.set(i, d, rgb(136, 166, 178));
            r.set(d, i, rgb(136, 166, 178));
        }
    }
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x) {
            // Pixels with equal x + y lie on one diagonal: 9 and 10 together make a two-pixel
            // glint, 15 a thin one. The loop's bounds keep both one pixel clear of the frame.
            const int diagonal = x + y;
            if (diagonal == 9 || diagonal == 10 || diagonal == 15) r.set(x, y, rgb(238, 248, 252));
        }
}

void sand(const Region& r, uint32_t s, Rgba dark, Rgba light) {
    noiseFill(r, dark, light, s, 0.1f);
    speckle(r, scaled(dark, 0.86f), 10, s + 1, 1);
}

// Rows 0 to 2 are lighter, rows 3 and 12 are dark seams, and rows 13 to 15 are slightly darker.
// The factors scale what noiseFill left, so the grain runs on through the layers.
void layeredRock(const Region& r, uint32_t s, Rgba dark, Rgba light) {
    noiseFill(r, dark, light, s, 0.06f);
    for (int x = 0; x < r.w; ++x) {
        for (int y = 0; y < 3; ++y) r.set(x, y, scaled(r.get(x, y), 1.07f));
        r.set(x, 3, scaled(r.get(x, 3), 0.84f));
        r.set(x, 12, scaled(r.get(x, 12), 0.86f));
        for (int y = 13; y < 16; ++y) r.set(x, y, scaled(r.get(x, y), 0.94f));
    }
}

// mossyCobble paints over this result, and a change here alters both tiles.
void cobble(const Region& r, uint32_t s) {
    stones(
        r, 11, s, [](int, Rng& rng) { return scaled(rgb(132, 132, 136), 0.8f + rng.unit() * 0.35f); },
        rgb(58, 58, 62), 1.0f);
    grain(r, 0.06f, s + 9);
}

void mossyCobble(const Region& r, uint32_t s) {
    cobble(r, s);
    // Moss grows where a second noise field exceeds 0.56, so it forms patches and not single dots.
    // The 0.7 mix lets 30 percent of the stone through, which keeps the joints visible under it.
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            if (layeredNoise(x, y, 16, s + 4) > 0.56f) r.set(x, y, mixed(r.get(x, y), rgb(76, 128, 46), 0.7f));
}

void metal(const Region& r, uint32_t s, Rgba base) {
    noiseFill(r, scaled(base, 0.92f), scaled(base, 1.06f), s, 0.03f);
    bevel(r, 0, 0, 16, 16, 1.25f, 0.65f);
    // The factors are reversed against the outer frame, dark before light, so the inner panel
    // looks sunken.
    bevel(r, 2, 2, 12, 12, 0.82f, 1.12f);
    // A glint from (3, 7) up to (7, 3), drawn last so that the bevels do not alter it.
    for (int i = 3; i < 8; ++i) r.set(i, 10 - i, mixed(r.get(i, 10 - i), rgb(255, 255, 255), 0.5f));
}

void ironPlates(const Region& r, uint32_t s) {
    noiseFill(r, rgb(186, 186, 192), rgb(206, 206, 212), s, 0.03f);
    for (int py = 0; py < 16; py += 8)
        for (int px = 0; px < 16; px += 8) {
            // Each quarter of the tile is a plate of its own. Its rivets cover offsets 2 to 3 and
            // 5 to 6, clear of the plate's edge.
            bevel(r, px, py, 8, 8, 1.15f, 0.7f);
            for (int cx : {px + 2, px + 5})
                for (int cy : {py + 2, py + 5}) {  // a 2 x 2 rivet lit from the top left
                    r.set(cx, cy, rgb(240, 240, 244));
                    r.set(cx + 1, cy, rgb(168, 168, 176));
                    r.set(cx, cy + 1, rgb(168, 168, 176));
                    r.set(cx + 1, cy + 1, rgb(112, 112, 120));
                }
        }
}

// Puts the arguments in the order that with() needs: region and seed first, then the material's
// own. The drawing function takes the seed last.
void brickWall(const Region& r, uint32_t s, Rgba brick, Rgba mortar, int courseH, int brickW) {
    bricks(r, brick, mortar, courseH, brickW, s);
}

// Plank width is fixed at 4, which divides the tile evenly; the table chooses just the colour and
// direction.
void woodPlanks(const Region& r, uint32_t s, Rgba wood, bool vertical) { planks(r, wood, 4, vertical, s); }

void woolTile(const Region& r, uint32_t s, Rgba colour) { wool(r, colour, s); }

void granite(const Region& r, uint32_t s) {
    noiseFill(r, rgb(150, 100, 86), rgb(186, 132, 112), s, 0.22f);
    speckle(r, rgb(216, 178, 162), 14, s + 1, 1);
    speckle(r, rgb(108, 70, 60), 10, s + 2, 1);
}

// Asks for 20 stones where cobble asks for 11, and picks among five fixed greys and browns, so the
// result is finer and more mixed.
void gravel(const Region& r, uint32_t s) {
    stones(
        r, 20, s,
        [](int, Rng& rng) {
            return pick(rng, {rgb(134, 128, 122), rgb(102, 98, 94), rgb(152, 142, 132), rgb(118, 106, 96),
                              rgb(92, 90, 88)});
        },
        rgb(70, 64, 60), 0.6f);
    grain(r, 0.08f, s + 3);
}

void ice(const Region& r, uint32_t s) {
    noiseFill(r, rgb(148, 190, 236), rgb(184, 216, 250), s, 0.05f);
    // The first scratch runs from (2, 12) to (8, 6). The second moves by i / 2, so seven steps
    // give four pixels, (9, 14) to (12, 11).
    for (int i = 0; i < 7; ++i) {
        r.set(2 + i, 12 - i, rgb(232, 246, 255));
        r.set(9 + i / 2, 5 - i / 2 + 9, rgb(220, 238, 255));
    }
    speckle(r, rgb(236, 248, 255), 5, s + 1, 1);
}

void obsidian(const Region& r, uint32_t s) {
    noiseFill(r, rgb(20, 12, 30), rgb(48, 32, 70), s, 0.15f);
    speckle(r, rgb(112, 72, 164), 8, s + 1, 1);
}

void hay(const Region& r, uint32_t s) {
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            r.set(x, y, mixed(rgb(196, 160, 58), rgb(238, 208, 92), stretchedNoise(x, y, 1, 8, 16, s)));
    // Two bindings of two rows each, painted over the straw. The lower row of each is darker,
    // which makes the band look round.
    for (int x = 0; x < r.w; ++x)
        for (int y : {3, 4, 11, 12}) r.set(x, y, scaled(rgb(150, 62, 40), (y == 4 || y == 12) ? 0.8f : 1.0f));
}

void melon(const Region& r, uint32_t s) {
    noiseFill(r, rgb(84, 146, 38), rgb(114, 172, 52), s, 0.08f);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            // A wobble of 1 moves the stripe one pixel left: column 3 is then dark in place of
            // column 4. Column 15 can stand in for column 0 of the next tile, so stripes carry on
            // across the join.
            const int wobble = valueNoise(x, y, 4, 16, s + 1) > 0.55f ? 1 : 0;
            if ((x + wobble) % 4 == 0) r.set(x, y, rgb(40, 88, 26));
        }
    speckle(r, rgb(150, 200, 80), 6, s + 2, 1);
}

// Used for snow, clay and terracotta: fine noise with three faint streaks.
void smooth(const Region& r, uint32_t s, Rgba dark, Rgba light) {
    noiseFill(r, dark, light, s, 0.04f);
    Rng rng(s + 1);
    for (int k = 0; k < 3; ++k) {
        const int y = rng.range(1, 14), x0 = rng.range(0, 15), len = rng.range(4, 9);
        // Streaks wrap at the side: x0 = 13 with length 5 covers 13, 14, 15, 0 and 1. The scaling
        // reads the current pixel, so streaks that cross darken it twice.
        for (int i = 0; i < len; ++i) r.set((x0 + i) % 16, y, scaled(r.get((x0 + i) % 16, y), 0.92f));
    }
}

// The speck colours are derived from the two base colours, so a new rock needs no more than a dark
// and a light tone.
void roughRock(const Region& r, uint32_t s, Rgba dark, Rgba light) {
    noiseFill(r, dark, light, s, 0.3f);
    speckle(r, scaled(light, 1.2f), 10, s + 1, 1);
    speckle(r, scaled(dark, 0.7f), 12, s + 2, 1);
}

// Four distinct greys instead of a smooth range make the stones stand apart, even at this low
// brightness.
void deepStone(const Region& r, uint32_t s) {
    stones(
        r, 10, s,
        [](int, Rng& rng) { return pick(rng, {rgb(40, 40, 44), rgb(64, 64, 70), rgb(30, 30, 33), rgb(84, 84, 90)}); },
        rgb(18, 18, 20), 0.7f);
    grain(r, 0.15f, s + 4);
}

void ceramicTiles(const Region& r, uint32_t s) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Halves of the tile are numbered 0 and 1 both ways, and an odd sum takes the light
            // colour: (9, 2) gives 1 + 0 and is light, (9, 9) gives 2 and is dark.
            const bool alt = ((x / 8) + (y / 8)) % 2 == 1;
            r.set(x, y, alt ? rgb(108, 200, 206) : rgb(54, 164, 176));
        }
    grain(r, 0.04f, s);
    for (int p = 0; p < 16; p += 8) {
        for (int q = 0; q < 16; q += 8) bevel(r, p, q, 8, 8, 1.18f, 0.78f);
    }
    // The joints go on after grain and bevel, covering the right and lower edges of each square in
    // a flat colour. Those at 15 separate this tile from the next when it repeats.
    for (int i = 0; i < 16; ++i) {
        r.set(i, 7, rgb(206, 214, 214));
        r.set(i, 15, rgb(206, 214, 214));
        r.set(7, i, rgb(206, 214, 214));
        r.set(15, i, rgb(206, 214, 214));
    }
}

void birch(const Region& r, uint32_t s) {
    noiseFill(r, rgb(206, 204, 194), rgb(232, 230, 222), s, 0.05f);
    Rng rng(s + 1);
    // Nine short dark dashes, 2 to 4 pixels long, which wrap from column 15 to column 0 so that
    // none is cut off at the join.
    for (int k = 0; k < 9; ++k) {
        const int x = rng.range(0, 15), y = rng.range(0, 15), len = rng.range(2, 4);
        for (int i = 0; i < len; ++i) r.set((x + i) % 16, y, rgb(48, 44, 40));
    }
}

void slab(const Region& r, uint32_t s) {
    noiseFill(r, rgb(150, 150, 156), rgb(168, 168, 174), s, 0.04f);
    bevel(r, 0, 0, 16, 8, 1.15f, 0.7f);
    bevel(r, 0, 8, 16, 8, 1.15f, 0.7f);
}

// The grooves are drawn before the bevel, so the frame's shading runs over their ends as well.
void quartz(const Region& r, uint32_t s) {
    noiseFill(r, rgb(226, 220, 214), rgb(240, 236, 230), s, 0.03f);
    for (int y = 0; y < 16; ++y) {
        r.set(1, y, rgb(200, 194, 188));
        r.set(14, y, rgb(200, 194, 188));
        r.set(2, y, rgb(250, 248, 244));
    }
    bevel(r, 0, 0, 16, 16, 1.05f, 0.85f);
}

void emerald(const Region& r, uint32_t s) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Distance counted in steps along x and y, which gives diamonds round the tile's
            // centre: (7, 7) has 1 and lies in the bright core, (0, 0) has 15 and lies in the dark
            // corner.
            const float d = std::fabs(x - 7.5f) + std::fabs(y - 7.5f);
            Rgba c = d < 6.0f ? rgb(84, 212, 122) : d < 9.0f ? rgb(44, 172, 84) : rgb(26, 122, 58);
            if (x < y && d < 6.0f) c = scaled(c, 0.88f);  // a darker facet
            r.set(x, y, c);
        }
    grain(r, 0.03f, s);
    bevel(r, 0, 0, 16, 16, 1.2f, 0.7f);
    // Two glints on the core's upper left rim, both at distance 5. They come last, so grain and
    // bevel leave their colours exact.
    r.set(5, 5, rgb(230, 255, 236));
    r.set(6, 4, rgb(200, 250, 214));
}

// The green specks are laid over the finished plate, so they cover its bevels and glint too.
void copper(const Region& r, uint32_t s) {
    metal(r, s, rgb(192, 112, 62));
    speckle(r, rgb(82, 170, 140), 9, s + 1, 2);
}

// The picture is laid over the dark noise. The dot has no entry in the colour table, so the
// background shows there; a new symbol in the rows needs an entry of its own.
void igniter(const Region& r, uint32_t s) {
    noiseFill(r, rgb(34, 30, 34), rgb(52, 46, 50), s, 0.08f);
    paint(r,
          {
              ".......o........",
              "......oo........",
              "......oyo.......",
              ".....oyyo.o.....",
              ".....oyWyooo....",
              "....oyWWyyo.....",
              "....oyWWWyo.....",
              ".....oyWyo......",
              "......ooo.......",
              "........s.......",
              ".......s........",
              "..fff.........S.",
              ".fFFFf...SSSSS..",
              ".fFFFFf.S.......",
              "..ffff...SSSSS..",
          },
          {{'o', rgb(232, 92, 24)}, {'y', rgb(252, 196, 44)}, {'W', rgb(255, 246, 200)}, {'s', rgb(255, 220, 120)},
           {'f', rgb(70, 70, 76)}, {'F', rgb(118, 118, 126)}, {'S', rgb(196, 196, 206)}},
          1);
}

void explosive(const Region& r, uint32_t s) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Four sticks, each four pixels wide: column 0 of a stick is lit, column 3 is in
            // shadow, and the two between keep the plain red.
            const float stick = x % 4 == 3 ? 0.68f : x % 4 == 0 ? 1.12f : 1.0f;
            r.set(x, y, scaled(rgb(202, 42, 36), stick));
        }
    grain(r, 0.05f, s);
    // The band covers rows 5 to 10 and comes after the grain, so it stays even. Its first and last
    // rows become edge lines, which leaves rows 6 to 9 for the four rows of lettering.
    r.rect(0, 5, 16, 6, rgb(236, 228, 204));
    for (int x = 0; x < 16; ++x) {
        r.set(x, 5, rgb(150, 140, 120));
        r.set(x, 10, rgb(150, 140, 120));
    }
    paint(r, {"###.#..#.###", ".#..##.#..#.", ".#..#.##..#.", ".#..#..#..#."}, {{'#', rgb(30, 26, 24)}}, 6, 2);
}

void cartWood(const Region& r, uint32_t s) {
    planks(r, rgb(150, 104, 60), 4, false, s);
    const Rgba iron = rgb(104, 104, 112);
    for (int y = 0; y < 16; ++y) {
        // Each iron band is two pixels wide, with the left pixel light and the right one dark, so
        // that it looks raised from the planks.
        for (int x : {0, 1, 14, 15}) r.set(x, y, scaled(iron, x == 0 || x == 14 ? 1.15f : 0.85f));
    }
    // Rivets go over the bands, on the light column of each, every four rows like the planks.
    for (int x : {0, 14})
        for (int y : {2, 6, 10, 14}) r.set(x, y, rgb(196, 196, 204));
}

// The colours are the reverse of ordinary stonework: the stones are dark and the joints between
// them glow.
void magma(const Region& r, uint32_t s) {
    stones(
        r, 9, s, [](int, Rng& rng) { return scaled(rgb(76, 30, 22), 0.8f + rng.unit() * 0.4f); },
        rgb(244, 126, 30), 1.2f);
    speckle(r, rgb(255, 196, 80), 4, s + 1, 1);
}

void shingles(const Region& r, uint32_t s) {
    noiseFill(r, rgb(72, 82, 102), rgb(92, 104, 126), s, 0.06f);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Odd courses are shifted by half a shingle. At (1, 6) the course is 1, so lx = (1 +
            // 2) % 4 = 3 and ly = 2: a dark corner. Darkening both corners above the gap row gives
            // the shingles rounded ends.
            const int course = y / 4, lx = (x + (course % 2) * 2) % 4, ly = y % 4;
            if (ly == 3 || (ly == 2 && (lx == 0 || lx == 3))) r.set(x, y, rgb(44, 50, 64));
            else if (ly == 0) r.set(x, y, scaled(r.get(x, y), 1.15f));
        }
}

// Four fixed tones picked per stone give clear facets; a darker brown between them makes the
// bright ones seem to shine.
void glowstone(const Region& r, uint32_t s) {
    stones(
        r, 10, s,
        [](int, Rng& rng) {
            return pick(rng, {rgb(250, 222, 122), rgb(232, 182, 72), rgb(255, 242, 172), rgb(204, 152, 52)});
        },
        rgb(150, 100, 40), 0.8f);
}

void lava(const Region& r, uint32_t s) {
    noiseFill(r, rgb(196, 58, 12), rgb(255, 172, 40), s, 0.1f);
    speckle(r, rgb(255, 232, 124), 7, s + 1, 2);
}

void honeycomb(const Region& r, uint32_t s) {
    // Two rows of centres, 8 pixels apart, the second shifted by 4 so that the cells interlock
    // like a comb.
    const std::vector<Point> centres{{4, 4}, {12, 4}, {0, 12}, {8, 12}};
    cellsAt(
        r, centres, s, [](int, Rng& rng) { return scaled(rgb(232, 162, 42), 0.9f + rng.unit() * 0.2f); },
        rgb(168, 98, 20), 1.0f);
    for (const Point& p : centres) r.set(int(p.x) - 1, int(p.y) - 1, rgb(250, 206, 96));
}

void chiseled(const Region& r, uint32_t s) {
    noiseFill(r, rgb(126, 126, 132), rgb(146, 146, 152), s, 0.06f);
    bevel(r, 0, 0, 16, 16, 1.2f, 0.65f);
    bevel(r, 2, 2, 12, 12, 0.75f, 1.15f);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Measured from the true centre of the tile, which lies between pixels 7 and 8. The
            // ring is about one pixel wide: (3, 7) at 4.53 is on it, (4, 7) at 3.54 is inside.
            const float d = std::sqrt((x - 7.5f) * (x - 7.5f) + (y - 7.5f) * (y - 7.5f));
            if (d > 3.6f && d < 4.6f) r.set(x, y, rgb(86, 86, 92));
            // The smallest possible sum is 1 and the next is 2, so this picks just the four middle
            // pixels as a boss.
            if (std::fabs(x - 7.5f) + std::fabs(y - 7.5f) < 1.5f) r.set(x, y, rgb(170, 170, 176));
        }
}

void grate(const Region& r, uint32_t s) {
    r.fill(rgb(22, 22, 26));
    // Bars lie on rows and columns 0, 4, 8 and 12, with holes of 3 x 3 between them and brighter
    // crossings. The holes at the right and bottom edges are closed by the bars of the next tile.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x % 4 == 0 || y % 4 == 0) r.set(x, y, (x % 4 == 0 && y % 4 == 0) ? rgb(150, 154, 164) : rgb(112, 116, 126));
    speckle(r, rgb(138, 80, 42), 6, s, 1);
}

void menuBackground(const Region& r, uint32_t s) {
    // calm and dark: white menu text stays readable on it
    noiseFill(r, rgb(34, 38, 56), rgb(48, 54, 76), s, 0.03f);
    // Two sets of diagonals cross to form a lattice. Their spacing of 8 divides the tile's 16
    // pixels, so the lines join up where the tile repeats.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x + y) % 8 == 0 || (x - y + 16) % 8 == 0) r.set(x, y, scaled(r.get(x, y), 1.12f));
}

void sponge(const Region& r, uint32_t s) {
    noiseFill(r, rgb(204, 188, 62), rgb(226, 210, 86), s, 0.08f);
    speckle(r, rgb(150, 130, 36), 20, s + 1, 2);
}

void moss(const Region& r, uint32_t s) {
    noiseFill(r, rgb(50, 100, 34), rgb(92, 142, 52), s, 0.3f);
    speckle(r, rgb(122, 170, 70), 12, s + 1, 1);
}

// The 9 rows of the picture start at row 5, leaving plain skin above as the forehead. The pupils
// sit on the inner side of the eyes, and the snout's colour is a darker tone of the skin.
void pigFace(const Region& r, uint32_t s) {
    noiseFill(r, rgb(232, 150, 160), rgb(246, 172, 182), s, 0.05f);
    paint(r,
          {
              "...WK......KW...",
              "...WK......KW...",
              "................",
              "....SSSSSSSS....",
              "....SnnSSnnS....",
              "....SnnSSnnS....",
              "....SSSSSSSS....",
              "................",
              "......mmmm......",
          },
          {{'W', rgb(250, 250, 250)}, {'K', rgb(30, 24, 26)}, {'S', rgb(214, 112, 128)}, {'n', rgb(120, 48, 62)},
           {'m', rgb(170, 84, 98)}},
          5);
}

}  // namespace

// A row's place in the table is its block id less one, so the order is part of the game's data:
// inserting or moving a row would give the blocks after it another picture. All 64 rows must be
// filled, since a missing one would leave a null name and an empty draw function.
void addBlockTiles(std::vector<TileArt>& out) {
    const std::pair<const char*, Draw> blocks[64] = {
        {"grass top", grassTop},
        {"dirt (also grass bottom and covered grass sides)", dirt},
        {"cobblestone", cobble},
        {"oak planks", with(woodPlanks, rgb(170, 130, 80), false)},
        {"red bricks", with(brickWall, rgb(164, 70, 54), rgb(192, 182, 170), 4, 8)},
        {"leaves", leaves},
        {"snow", with(smooth, rgb(222, 230, 238), rgb(250, 252, 255))},
        {"crosshair (transparent, glass-grey when drawn as a block)", crosshair},
        {"grass side (dirt with a green fringe)", grassSide},
        {"tree bark (trunk; also the post block)", with(bark, rgb(84, 58, 36), rgb(122, 86, 54), rgb(50, 34, 22))},
        {"water", water},
        {"glass", glass},
        {"sand", with(sand, rgb(212, 196, 136), rgb(236, 222, 166))},
        {"sandstone", with(layeredRock, rgb(200, 180, 120), rgb(224, 206, 146))},
        {"mossy cobblestone", mossyCobble},
        {"gold block", with(metal, rgb(232, 184, 52))},
        {"iron plates", ironPlates},
        {"blue wool", with(woolTile, rgb(52, 72, 172))},
        {"orange wool", with(woolTile, rgb(226, 126, 40))},
        {"stone (also the splash screen background)", stone},
        {"ore (stone with red flecks)", with(ore, rgb(214, 92, 58))},
        {"coal ore", with(ore, rgb(40, 40, 44))},
        {"diamond ore", with(ore, rgb(92, 222, 222))},
        {"stone bricks", with(brickWall, rgb(128, 128, 134), rgb(82, 82, 88), 8, 16)},
        {"granite", granite},
        {"gravel", gravel},
        {"ice", ice},
        {"obsidian", obsidian},
        {"hay bale", hay},
        {"melon", melon},
        {"rose terracotta", with(smooth, rgb(146, 72, 84), rgb(164, 86, 98))},
        {"dark red rock", with(roughRock, rgb(98, 30, 30), rgb(146, 50, 46))},
        {"purple wool", with(woolTile, rgb(130, 60, 172))},
        {"deep stone (bedrock)", deepStone},
        {"cyan ceramic tiles", ceramicTiles},
        {"clay", with(smooth, rgb(148, 154, 170), rgb(170, 176, 192))},
        {"dark oak planks", with(woodPlanks, rgb(96, 66, 40), false)},
        {"birch bark", birch},
        {"smooth stone slabs", slab},
        {"quartz pillar", quartz},
        {"emerald block", emerald},
        {"copper block", copper},
        {"black wool", with(woolTile, rgb(40, 40, 48))},
        {"pink wool", with(woolTile, rgb(236, 142, 172))},
        {"lime wool", with(woolTile, rgb(122, 200, 52))},
        {"igniter (flame, flint and striker; the igniter item)", igniter},
        {"explosive (red sticks with a band)", explosive},
        {"cart planks with iron bands (the cart's texture)", cartWood},
        {"red sandstone", with(layeredRock, rgb(180, 92, 44), rgb(206, 114, 60))},
        {"magma", magma},
        {"mud bricks", with(brickWall, rgb(128, 92, 66), rgb(94, 70, 54), 4, 8)},
        {"prismarine", with(roughRock, rgb(56, 132, 122), rgb(96, 176, 156))},
        {"slate shingles", shingles},
        {"marble blocks", with(brickWall, rgb(212, 212, 208), rgb(168, 168, 174), 8, 8)},
        {"jungle planks", with(woodPlanks, rgb(162, 86, 60), true)},
        {"glowstone", glowstone},
        {"lava rock", lava},
        {"honeycomb", honeycomb},
        {"chiseled stone", chiseled},
        {"metal grate", grate},
        {"menu background (dark slate)", menuBackground},
        {"sponge", sponge},
        {"moss", moss},
        {"pig's face (animal kind 0 front; the animal spawner item)", pigFace},
    };
    for (int id = 1; id <= 64; ++id) {
        const auto& [what, draw] = blocks[id - 1];
        // The slot follows from the id: 20 gives row 2, column 3, the same tile as
        // kSplashBackground. makeAtlas derives the seed from the slot, so a painter moved to
        // another id also draws a different random pattern.
        out.push_back({blockTile(id), "block " + std::to_string(id) + ": " + what, draw});
    }
}

}  // namespace tov::assets
