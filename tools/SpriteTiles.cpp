// Tiles beyond the blocks: the door, the entity pictures, the animals, the rail pieces, the icons
// of the palette and the menu button strip. Entity pictures, rails and icons have transparent
// backgrounds (the game alpha-tests them at 0.5); the door halves, the cube item and the animal
// skins are opaque.
#include <cmath>

#include "Atlas.h"

namespace tov::assets {

namespace {

const Rgba kWood = rgb(150, 108, 62);
const Rgba kDarkWood = rgb(92, 62, 34);

// A recessed door panel: darker, shaded at its top and left, lit at its bottom and right.
void panel(const Region& r, int x, int y, int w, int h) {
    // Darkens what is already in the region, so the planks must be drawn before the panel. The
    // bevel comes last and works on the darkened pixels.
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) r.set(i, j, scaled(r.get(i, j), 0.82f));
    bevel(r, x, y, w, h, 0.7f, 1.3f);
}

// Paints one half of the door in layers: planks over the whole tile, then the side posts, the rim
// and finally the windows or panels. Each layer covers the one before, so the order matters.
void door(const Region& r, uint32_t s, bool top) {
    planks(r, rgb(164, 120, 70), 4, true, s);
    // Each side post is two pixels wide, with its left column (0 or 14) lighter and its right
    // column (1 or 15) darker, as if lit from the left.
    for (int y = 0; y < 16; ++y)
        for (int x : {0, 1, 14, 15}) r.set(x, y, scaled(kDarkWood, x == 0 || x == 14 ? 1.12f : 0.9f));
    const int rim = top ? 0 : 14;  // the frame closes the door at its top and bottom; the halves join
    r.rect(0, rim, 16, 2, kDarkWood);
    if (top) {
        // Each window is a 6 by 7 dark frame with a 4 by 5 pane set one pixel inside it at the
        // left and top. For wx = 3 the frame covers columns 2 to 7 and the glass columns 3 to 6,
        // and the second frame starts right beside it at column 8.
        for (int wx : {3, 9}) {
            r.rect(wx - 1, 2, 6, 7, kDarkWood);
            r.rect(wx, 3, 4, 5, rgb(168, 206, 226));
            // Three paler pixels in the upper left corner of the pane make a glint.
            r.set(wx, 3, rgb(232, 246, 252));
            r.set(wx + 1, 3, rgb(214, 236, 246));
            r.set(wx, 4, rgb(214, 236, 246));
            // This panel covers rows 11 to 15 and so runs down to the joint with the lower half.
            panel(r, wx, 11, 4, 5);
        }
    } else {
        // The panels cover rows 0 to 5 and 7 to 12, which leaves row 6 between them and row 13
        // above the rim as plain planks.
        for (int px : {3, 9})
            for (int py : {0, 7}) panel(r, px, py, 4, 6);
        r.rect(13, 1, 1, 4, rgb(216, 186, 76));   // handle
        // The lowest pixel of the handle is darkened again to shade it, so this has to follow the
        // rectangle.
        r.set(13, 4, rgb(140, 112, 40));
    }
}

// Draws two uprights over the full height with rungs between them, and leaves the other pixels
// clear. The rungs repeat every four rows, a divisor of 16, so ladders stacked on each other
// continue without a break.
void ladder(const Region& r, uint32_t s) {
    r.fill(kClear);
    Rng rng(s);
    for (int y = 0; y < 16; ++y) {
        for (int x : {2, 3, 12, 13})
            r.set(x, y, scaled(kWood, (x == 2 || x == 12 ? 1.12f : 0.8f) + rng.spread(0.05f)));
        // Rungs take rows 1, 2, 5, 6, 9, 10, 13 and 14, the upper row of each pair lit and the
        // lower one shaded.
        if (y % 4 == 1 || y % 4 == 2)
            for (int x = 4; x < 12; ++x) r.set(x, y, scaled(kWood, (y % 4 == 1 ? 1.05f : 0.78f) + rng.spread(0.05f)));
    }
}

// The seed has no name because the picture is fixed. The parameter stays so that the function has
// the same shape as the other painters in addSpriteTiles.
void torch(const Region& r, uint32_t) {
    r.fill(kClear);
    paint(r,
          {
              "................",
              ".......oo.......",
              "......oyyo......",
              "......oyyo......",
              ".....oyWWyo.....",
              ".....oyWWyo.....",
              "......oyyo......",
              "......dDDd......",
              ".......bB.......",
              ".......bB.......",
              ".......bB.......",
              ".......bB.......",
              ".......bB.......",
              ".......bB.......",
              ".......bB.......",
              ".......bB.......",
          },
          {{'o', rgb(236, 104, 28)}, {'y', rgb(252, 204, 52)}, {'W', rgb(255, 250, 214)}, {'d', rgb(60, 40, 24)},
           {'D', rgb(40, 26, 16)}, {'b', rgb(150, 106, 60)}, {'B', rgb(104, 72, 40)}});
}

void bookshelf(const Region& r, uint32_t s) {
    planks(r, kWood, 4, false, s);
    // The books draw from their own seed, s + 1, apart from the one handed to the planks.
    Rng rng(s + 1);
    const Rgba spines[] = {rgb(168, 44, 40), rgb(52, 90, 160), rgb(60, 130, 64), rgb(196, 160, 60),
                           rgb(120, 60, 130), rgb(200, 200, 190)};
    for (int shelfTop : {2, 9}) {
        r.rect(1, shelfTop, 14, 5, rgb(40, 28, 20));  // the shelf's dark back
        // Books stand side by side until column 15, which stays as the frame. The draws come in
        // the order width, gap, colour, and changing that order changes every later book.
        for (int x = 1; x < 15;) {
            const int width = rng.range(1, 2), gap = rng.range(0, 1);
            // The bounds 0 and 5 go with the six entries of spines and must change along with that
            // list.
            const Rgba c = spines[rng.range(0, 5)];
            // A two-pixel book that starts at column 14 is cut to one pixel here. The gap lowers a
            // book's top by one row, and its first column is lit while a second one is shaded.
            for (int i = 0; i < width && x + i < 15; ++i)
                for (int y = shelfTop + gap; y < shelfTop + 5; ++y)
                    r.set(x + i, y, scaled(c, i == 0 ? 1.1f : 0.85f));
            x += width;
        }
    }
    // The board between the shelves fills rows 7 and 8 across the full width, also over the frame
    // at columns 0 and 15. The shelf backs end at row 6 and start again at row 9, so no book is
    // covered.
    for (int x = 0; x < 16; ++x) {
        r.set(x, 7, scaled(kWood, 1.1f));
        r.set(x, 8, scaled(kWood, 0.75f));
    }
}

void flower(const Region& r, uint32_t) {
    r.fill(kClear);
    paint(r,
          {
              "................",
              "......rrrr......",
              "...rr.rRRr.rr...",
              "..rRRrrrrrrRRr..",
              "..rrrryyyyrrrr..",
              "...rrryYYyrrr...",
              "..rrrryYYyrrrr..",
              "..rRRrryyrrRRr..",
              "...rr.rrrr.rr...",
              ".......gG.......",
              ".......gG.......",
              "....LLLgG.......",
              ".....LLgGLLL....",
              ".......gGLL.....",
              ".......gG.......",
              ".......gG.......",
          },
          {{'r', rgb(214, 40, 50)}, {'R', rgb(244, 96, 96)}, {'y', rgb(246, 204, 48)}, {'Y', rgb(255, 240, 150)},
           {'g', rgb(64, 140, 46)}, {'G', rgb(40, 100, 30)}, {'L', rgb(80, 160, 56)}});
}

void mushroom(const Region& r, uint32_t) {
    r.fill(kClear);
    paint(r,
          {
              ".....RRRRRR.....",
              "...RRRRRRRRRR...",
              "..RRwwRRRRwwRR..",
              ".RRRwwRRRRwwRRR.",
              ".RRRRRRwwRRRRRR.",
              ".rrrrrrrrrrrrrr.",
              "...ssssssssss...",
              "......SSSS......",
              "......SSSt......",
              "......SSSt......",
              ".....SSSSSt.....",
              ".....SSSSSt.....",
          },
          {{'R', rgb(206, 40, 36)}, {'r', rgb(150, 28, 26)}, {'w', rgb(246, 240, 230)}, {'s', rgb(196, 180, 150)},
           {'S', rgb(232, 222, 196)}, {'t', rgb(190, 176, 148)}},
          4);
}

// Rail pieces, seen from above. `edges` names the image edges the two rails reach.
enum Edge { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

// Decides for each pixel whether it lies on a rail or a sleeper, then colours it. `edges` must
// hold exactly two edge bits: opposite edges give a straight piece, and every other value is drawn
// as a corner. Pixels on neither part stay clear.
void railPiece(const Region& r, uint32_t s, int edges) {
    r.fill(kClear);
    const Rgba metalLight = rgb(198, 200, 210), metalDark = rgb(118, 120, 132);
    const Rgba sleeper = rgb(112, 78, 44), sleeperDark = rgb(80, 54, 30);
    const float pi = 3.14159265f;
    Rng rng(s);
    const bool straight = edges == (kTop | kBottom) || edges == (kLeft | kRight);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool onSleeper = false, sleeperLit = false, onRail = false, railLit = false;
            if (straight) {
                // rails two pixels wide at 3-4 and 11-12 across, sleepers every four pixels along
                const bool alongZ = edges == (kTop | kBottom);
                // Measuring along and across the track lets one set of tests serve both
                // directions.
                const int along = alongZ ? y : x, across = alongZ ? x : y;
                // Sleepers stop at 1 and 14 across, so a straight piece leaves the two edges it
                // does not join fully transparent.
                onSleeper = (along % 4 == 1 || along % 4 == 2) && across >= 1 && across <= 14;
                sleeperLit = along % 4 == 1;
                onRail = across == 3 || across == 4 || across == 11 || across == 12;
                railLit = across == 3 || across == 11;
            } else {
                // quarter circles around the image corner shared by the two edges, at the same
                // distances from the edges as the straight rails, so the pieces join
                const float cx = (edges & kLeft) ? 0.0f : 16.0f, cy = (edges & kTop) ? 0.0f : 16.0f;
                // Distances run from pixel centres to the shared corner without sign, so the angle
                // stays between 0 and 90 degrees and one formula draws all four corners as mirror
                // images. On a joined edge, the pixel 3 away from the corner has d = sqrt(0.5 *
                // 0.5 + 3.5 * 3.5), about 3.54, which is on the rail just as in the straight
                // piece.
                const float dx = std::fabs(x + 0.5f - cx), dy = std::fabs(y + 0.5f - cy);
                const float d = std::sqrt(dx * dx + dy * dy), angle = std::atan2(dy, dx);
                for (int k = 0; k < 3; ++k) {  // three sleepers, at 15, 45 and 75 degrees
                    const float offset = angle - (k * 2 + 1) * pi / 12.0f;
                    // d * sin(offset) is the distance from the sleeper's centre line, so the limit
                    // of 1 makes a plank about two pixels wide. Ending at 14.5 keeps it off the
                    // far edges, where d is at least 15.5.
                    if (d > 2.5f && d < 14.5f && std::fabs(d * std::sin(offset)) < 1.0f) {
                        onSleeper = true;
                        sleeperLit = offset < 0;
                    }
                }
                onRail = (d > 3.0f && d < 5.0f) || (d > 11.0f && d < 13.0f);
                // Lights the half of each rail nearer the corner. The first test is also true
                // inside the inner rail, which does no harm since railLit is only read for rail
                // pixels.
                railLit = d < 4.0f || (d > 11.0f && d < 12.0f);
            }
            // The rail is tested first so that it lies over the sleepers. Random numbers are drawn
            // for sleeper pixels only, so a change to the shape also shifts the grain after it.
            if (onRail) r.set(x, y, railLit ? metalLight : metalDark);
            else if (onSleeper) r.set(x, y, scaled(sleeperLit ? sleeper : sleeperDark, 1.0f + rng.spread(0.08f)));
        }
}

// Noise gives the broad colour and speckle adds darker spots from its own seed. pigBack starts
// from this too, which keeps the rear in line with the other sides.
void pigSkin(const Region& r, uint32_t s) {
    noiseFill(r, rgb(230, 148, 158), rgb(246, 170, 180), s, 0.06f);
    speckle(r, rgb(218, 136, 148), 8, s + 1, 1);
}

void pigBack(const Region& r, uint32_t s) {
    pigSkin(r, s);
    paint(r,
          {
              ".......ttt......",
              "......t...t.....",
              "......t.t.t.....",
              "......t..tt.....",
              ".......tt.......",
          },
          {{'t', rgb(200, 104, 120)}}, 5);
}

void cartIcon(const Region& r, uint32_t) {
    r.fill(kClear);
    paint(r,
          {
              ".KKKKKKKKKKKKKK.",
              ".KiwwwwwwwwwwiK.",
              "..KiwwwwwwwwiK..",
              "..KiWWWWWWWWiK..",
              "...KiwwwwwwiK...",
              "...KKKKKKKKKK...",
              "...dd......dd...",
              "..dhhd....dhhd..",
              "..dhhd....dhhd..",
              "...dd......dd...",
          },
          {{'K', rgb(60, 60, 68)}, {'i', rgb(150, 150, 160)}, {'w', rgb(156, 110, 62)}, {'W', rgb(120, 84, 46)},
           {'d', rgb(36, 36, 40)}, {'h', rgb(170, 170, 180)}},
          4);
}

// Shared by the dog's skin, face and back through dogSkin, so a change here recolours them
// together.
const Rgba kFurDark = rgb(150, 102, 54), kFurLight = rgb(196, 146, 84);

void dogSkin(const Region& r, uint32_t s) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) r.set(x, y, mixed(kFurDark, kFurLight, stretchedNoise(x, y, 2, 4, 16, s)));
    grain(r, 0.08f, s + 1);
}

// The fur has to be laid down before the features are painted over it. Every row of the face reads
// the same from both ends, so an edit on one side needs its mirror image on the other.
void dogFace(const Region& r, uint32_t s) {
    dogSkin(r, s);
    paint(r,
          {
              ".......BB.......",
              ".......BB.......",
              "EEE....BB....EEE",
              "EEEE...BB...EEEE",
              "EEEE...BB...EEEE",
              "EEEEWK.BB.KWEEEE",
              "EEEEWK.BB.KWEEEE",
              "EEE....BB....EEE",
              "EE...MMMMMM...EE",
              ".....MMNNMM.....",
              "....MMMNNMMM....",
              "....MMMMMMMM....",
              "....MKMMMMKM....",
              ".....MKKKKM.....",
              "......MMMM......",
          },
          {{'E', rgb(88, 54, 28)}, {'B', rgb(226, 200, 160)}, {'W', rgb(250, 250, 246)}, {'K', rgb(28, 22, 18)},
           {'M', rgb(230, 200, 154)}, {'N', rgb(30, 24, 22)}},
          1);
}

void dogBack(const Region& r, uint32_t s) {
    dogSkin(r, s);
    paint(r,
          {
              "..........TT....",
              ".........TTt....",
              "........TTt.....",
              ".......TTt......",
              ".......TTt......",
              "......TTTt......",
          },
          {{'T', rgb(112, 72, 36)}, {'t', rgb(86, 54, 26)}}, 4);
}

// Six post columns over 16 rows plus ten bar columns over 4 rows make 96 + 40 = 136 painted
// pixels, and the other 120 stay clear.
void postIcon(const Region& r, uint32_t s) {
    r.fill(kClear);
    // the post block's own shape: a post with a bar toward each side, in the trunk's bark
    Rng rng(s);
    const Rgba light = rgb(122, 86, 54), dark = rgb(84, 58, 36);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool post = x >= 5 && x <= 10;
            const bool bar = y >= 4 && y <= 7;
            if (!post && !bar) continue;
            Rgba c = mixed(dark, light, stretchedNoise(x, y, 1, 8, 16, s) + rng.spread(0.1f));
            // The shading factors add up by multiplication: the post's top left pixel is scaled by
            // 1.2 and then by 1.3. The bar's own light and shade skip the post columns, so the
            // post seems to stand in front.
            if (post && (x == 5)) c = scaled(c, 1.2f);
            if (post && (x == 10)) c = scaled(c, 0.75f);
            if (!post && y == 4) c = scaled(c, 1.2f);
            if (!post && y == 7) c = scaled(c, 0.7f);
            if (post && y == 0) c = scaled(c, 1.3f);
            r.set(x, y, c);
        }
}

}  // namespace

// Paints a vertical ramp from light to dark, then grain, a bevel and a dark border. The strip
// needs at least two rows, because the ramp divides by h - 1 to reach the darker colour exactly on
// the last row.
void drawButtonStrip(const Region& strip) {
    for (int y = 0; y < strip.h; ++y)
        for (int x = 0; x < strip.w; ++x)
            strip.set(x, y, mixed(rgb(112, 122, 152), rgb(76, 84, 112), float(y) / (strip.h - 1)));
    grain(strip, 0.025f, 0xB077u);
    // The factors are the reverse of those in panel: light at the top and left, dark at the bottom
    // and right, so the button looks raised. It starts one pixel in to leave room for the border.
    bevel(strip, 1, 1, strip.w - 2, strip.h - 2, 1.3f, 0.68f);
    // The border goes on last so that neither grain nor bevel changes its flat colour.
    for (int x = 0; x < strip.w; ++x) {
        strip.set(x, 0, rgb(22, 24, 32));
        strip.set(x, strip.h - 1, rgb(22, 24, 32));
    }
    for (int y = 0; y < strip.h; ++y) {
        strip.set(0, y, rgb(22, 24, 32));
        strip.set(strip.w - 1, y, rgb(22, 24, 32));
    }
}

// Appends to the list and leaves earlier entries alone. Each entry ties a slot to a description
// and a painter, and `with` supplies the third argument of painters that take more than a region
// and a seed.
void addSpriteTiles(std::vector<TileArt>& out) {
    out.push_back({kDoorTop, "door, top half (windows)", with(door, true)});
    out.push_back({kDoorBottom, "door, bottom half (panels, handle)", with(door, false)});
    out.push_back({kLadder, "ladder (entity kind 0)", ladder});
    out.push_back({kLight, "torch (the light, entity kind 1)", torch});
    out.push_back({kCubeItem, "bookshelf (the cube item, entity kind 2)", bookshelf});
    out.push_back({kFlower, "red flower (entity kind 3)", flower});
    out.push_back({kMushroom, "red mushroom (entity kind 4)", mushroom});
    out.push_back({kRailIcon, "rail icon (palette item for rails)", with(railPiece, kTop | kBottom)});
    out.push_back({kPigSkin, "pig skin (animal kind 0 sides, top, bottom)", pigSkin});
    out.push_back({kPigBack, "pig's back with its curly tail (animal kind 0 rear)", pigBack});
    out.push_back({kCartIcon, "cart icon (palette corner button, held cart)", cartIcon});
    out.push_back({kRailAlongZ, "rail straight along z (top to bottom)", with(railPiece, kTop | kBottom)});
    out.push_back({kRailAlongX, "rail straight along x (left to right)", with(railPiece, kLeft | kRight)});
    // In these pictures +x lies to the left and +z at the top, so the edge flags must follow the
    // image edges in the text and not the usual sense of the axes.
    out.push_back({kRailPlusXMinusZ, "rail corner +x / -z (left edge to bottom edge)", with(railPiece, kLeft | kBottom)});
    out.push_back({kRailMinusXMinusZ, "rail corner -x / -z (right edge to bottom edge)", with(railPiece, kRight | kBottom)});
    out.push_back({kRailMinusXPlusZ, "rail corner -x / +z (right edge to top edge)", with(railPiece, kRight | kTop)});
    out.push_back({kRailPlusXPlusZ, "rail corner +x / +z (left edge to top edge)", with(railPiece, kLeft | kTop)});
    out.push_back({kDogFace, "dog's face (animal kind 1 front)", dogFace});
    out.push_back({kDogSkin, "dog fur (animal kind 1 sides, top, bottom)", dogSkin});
    out.push_back({kDogBack, "dog's back with its tail (animal kind 1 rear)", dogBack});
    out.push_back({kPostIcon, "post icon (palette corner button for the post block)", postIcon});
}

}  // namespace tov::assets
