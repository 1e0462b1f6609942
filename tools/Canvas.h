// Pixel-art toolkit of the asset generator: an RGBA image, rectangular regions of it, a fixed-seed
// random source and the small fills (noise, cells, bricks, planks, bevels, ASCII pictures) that the
// tiles are drawn with. Everything is deterministic: the same program writes the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tov::assets {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba rgb(int r, int g, int b) {
    return Rgba{uint8_t(r), uint8_t(g), uint8_t(b), 255};
}
constexpr Rgba kClear{0, 0, 0, 0};

Rgba scaled(Rgba c, float f);          // RGB multiplied by f (clamped), alpha kept
Rgba mixed(Rgba a, Rgba b, float t);   // a + (b - a) * t, alpha included

// Fixed-seed generator (splitmix64); never the C library's rand.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint32_t next();
    float unit();                 // [0, 1)
    int range(int lo, int hi);    // lo..hi inclusive
    float spread(float amount);   // [-amount, amount)
private:
    uint64_t state_;
};

// Integer hash of a lattice point; the base of the periodic noise.
uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed);

// Smooth value noise in [0, 1] with lattice spacing `cell` pixels, repeating every `period`
// pixels in x and y (period a multiple of cell), so tiles join without seams.
float valueNoise(int x, int y, int cell, int period, uint32_t seed);
// The same with different lattice spacings in x and y (streaks, wood grain, bark).
float stretchedNoise(int x, int y, int cellX, int cellY, int period, uint32_t seed);
// Three octaves (cells 8, 4, 2) of valueNoise, in [0, 1].
float layeredNoise(int x, int y, int period, uint32_t seed);

class Image {
public:
    Image(int width, int height) : w_(width), h_(height), px_(size_t(width) * height * 4, 0) {}
    int width() const { return w_; }
    int height() const { return h_; }
    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c);   // ignores points outside
    const std::vector<uint8_t>& bytes() const { return px_; }
private:
    int w_, h_;
    std::vector<uint8_t> px_;
};

// A rectangle of an image that is drawn as a unit (a 16 x 16 tile, the button strip, the font).
// Coordinates are local; points outside the rectangle are ignored.
struct Region {
    Image* img;
    int ox, oy, w, h;
    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c) const;
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    bool opaque(int x, int y) const { return inside(x, y) && get(x, y).a > 0; }
    void fill(Rgba c) const;
    void rect(int x, int y, int rw, int rh, Rgba c) const;
};

using Palette = std::initializer_list<std::pair<char, Rgba>>;

// Noisy surface between `dark` and `light`: layered noise plus per-pixel grain.
void noiseFill(const Region& r, Rgba dark, Rgba light, uint32_t seed, float grain = 0.15f);
// Multiplies every pixel by 1 +- amount of grain (keeps the alpha).
void grain(const Region& r, float amount, uint32_t seed);
// `count` small spots of colour c (each 1-3 pixels), e.g. ore or pebbles.
void speckle(const Region& r, Rgba c, int count, uint32_t seed, int maxSize = 2);
// Cellular stones: `count` seeds repeating with the region's size; each pixel takes the colour
// of its nearest seed (given by colourOf(index, rng)) and the borders between cells become gap.
void stones(const Region& r, int count, uint32_t seed, const std::function<Rgba(int, Rng&)>& colourOf,
            Rgba gap, float gapWidth = 1.0f);
// The same cells around given points (e.g. a regular lattice for honeycomb).
struct Point {
    float x, y;
};
void cellsAt(const Region& r, const std::vector<Point>& points, uint32_t seed,
             const std::function<Rgba(int, Rng&)>& colourOf, Rgba gap, float gapWidth);
// Running-bond bricks: courses of courseH pixels (the last one mortar), bricks brickW wide.
void bricks(const Region& r, Rgba brick, Rgba mortar, int courseH, int brickW, uint32_t seed);
// Wood planks plankH pixels high (vertical = planks standing), with grain, seams and joints.
void planks(const Region& r, Rgba wood, int plankH, bool vertical, uint32_t seed);
// Wool: base colour with short fibres.
void wool(const Region& r, Rgba base, uint32_t seed);
// Raised edge of a rectangle: top/left lit by `light`, bottom/right darkened by `dark`.
void bevel(const Region& r, int x, int y, int bw, int bh, float light, float dark);
// Paints an ASCII picture: rows from the region's row `top`, one character per pixel, colours from
// the palette; characters not in the palette (e.g. '.') leave the pixel alone.
void paint(const Region& r, std::initializer_list<const char*> rows, Palette palette, int top = 0, int left = 0);
// Darkens the opaque pixels next to a transparent one (a soft outline for sprites).
void shadeEdges(const Region& r, float factor);

}  // namespace tov::assets
