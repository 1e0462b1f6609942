/*
 * Draws procedural pixel textures into rectangles of an RGBA byte image. Region maps local
 * coordinates to the image and clips writes, and the fills reach pixels through it. Randomness
 * comes in two forms: Rng is a sequential stream whose results depend on the order of draws, while
 * hash3 depends on its arguments alone and feeds the noise. Adding, removing or reordering an Rng
 * draw therefore changes the pixels that follow it for the same seed. Most patterns wrap at the
 * region's edges so that copies can sit side by side.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace tov::assets {

namespace {
// Rounds to nearest and saturates, so 200 brightened by 1.5 becomes 255 instead of wrapping to 44.
uint8_t clampByte(float v) {
    return uint8_t(std::clamp(int(std::lround(v)), 0, 255));
}
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
}  // namespace

Rgba scaled(Rgba c, float f) {
    return Rgba{clampByte(c.r * f), clampByte(c.g * f), clampByte(c.b * f), c.a};
}

// The byte channels promote to int before subtracting, so a falling channel works: from 200 to 100
// at t = 0.25 gives 175.
Rgba mixed(Rgba a, Rgba b, float t) {
    return Rgba{clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t),
                clampByte(a.b + (b.b - a.b) * t), clampByte(a.a + (b.a - a.a) * t)};
}

uint32_t Rng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 32);
}

// Keeps 24 bits because a float holds those exactly; the largest result is 16777215 / 16777216,
// whereas a full 32-bit value could round up to 1.0.
float Rng::unit() { return float(next() >> 8) / 16777216.0f; }

// Needs hi >= lo: with hi = lo - 1 the divisor is zero.
int Rng::range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }

float Rng::spread(float amount) { return (unit() * 2.0f - 1.0f) * amount; }

uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float stretchedNoise(int x, int y, int cellX, int cellY, int period, uint32_t seed) {
    // Number of lattice cells per period, for example 16 / 8 = 2. The minimum of 1 keeps the
    // modulo below valid when a cell is larger than the period.
    const int nx = std::max(1, period / cellX), ny = std::max(1, period / cellY);
    auto lattice = [&](int i, int j) {
        // Adding nx before the second modulo brings negative indices into range: with nx = 2,
        // index -1 becomes 1. Wrapping the index is what makes the noise repeat.
        return float(hash3(uint32_t(((i % nx) + nx) % nx), uint32_t(((j % ny) + ny) % ny), seed) >> 8) /
               16777216.0f;
    };
    const float fx = float(x) / cellX, fy = float(y) / cellY;
    // Floor, unlike a plain cast, rounds toward minus infinity, which keeps the fractions below in
    // 0..1 for negative coordinates too.
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = smooth(fx - ix), ty = smooth(fy - iy);
    const float top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * tx;
    const float bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

float valueNoise(int x, int y, int cell, int period, uint32_t seed) {
    return stretchedNoise(x, y, cell, cell, period, seed);
}

// The weights add up to 1, which keeps the sum in the range of a single octave. Each octave has
// its own seed so their lattices do not coincide.
float layeredNoise(int x, int y, int period, uint32_t seed) {
    return 0.5f * valueNoise(x, y, 8, period, seed) + 0.3f * valueNoise(x, y, 4, period, seed + 1) +
           0.2f * valueNoise(x, y, 2, period, seed + 2);
}

// Unlike set, this does no bounds check; the caller must pass a point inside the image.
Rgba Image::get(int x, int y) const {
    const uint8_t* p = &px_[(size_t(y) * w_ + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

void Image::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &px_[(size_t(y) * w_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Not clipped to the region: a point outside it reads a neighbouring part of the image, or beyond
// the buffer. Callers check with inside or opaque, or wrap the coordinates first.
Rgba Region::get(int x, int y) const { return img->get(ox + x, oy + y); }

void Region::set(int x, int y, Rgba c) const {
    if (inside(x, y)) img->set(ox + x, oy + y, c);
}

void Region::fill(Rgba c) const { rect(0, 0, w, h, c); }

void Region::rect(int x, int y, int rw, int rh, Rgba c) const {
    for (int j = y; j < y + rh; ++j)
        for (int i = x; i < x + rw; ++i) set(i, j, c);
}

void noiseFill(const Region& r, Rgba dark, Rgba light, uint32_t seed, float grainAmount) {
    Rng rng(seed);
    const int period = std::max(r.w, r.h);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            // The grain can push t past either end, hence the clamp before mixing.
            float t = layeredNoise(x, y, period, seed) + rng.spread(grainAmount);
            r.set(x, y, mixed(dark, light, std::clamp(t, 0.0f, 1.0f)));
        }
}

void grain(const Region& r, float amount, uint32_t seed) {
    Rng rng(seed);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) r.set(x, y, scaled(r.get(x, y), 1.0f + rng.spread(amount)));
}

void speckle(const Region& r, Rgba c, int count, uint32_t seed, int maxSize) {
    Rng rng(seed);
    for (int k = 0; k < count; ++k) {
        int x = rng.range(0, r.w - 1), y = rng.range(0, r.h - 1);
        int size = rng.range(1, maxSize);
        Rgba tint = scaled(c, 0.85f + rng.unit() * 0.3f);
        // Cuts the far corner of larger spots: size 2 keeps all four pixels, size 3 loses only (2,
        // 2). Spots crossing the right or bottom edge continue on the opposite side.
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
                if (i + j < size + 1) r.set((x + i) % r.w, (y + j) % r.h, tint);
    }
}

void stones(const Region& r, int count, uint32_t seed, const std::function<Rgba(int, Rng&)>& colourOf,
            Rgba gap, float gapWidth) {
    Rng rng(seed);
    std::vector<Point> points;
    for (int k = 0; k < count; ++k) {
        const float x = rng.unit() * r.w;
        points.push_back({x, rng.unit() * r.h});
    }
    // Colours use the next seed so that they do not replay the numbers that placed the points.
    cellsAt(r, points, seed + 1, colourOf, gap, gapWidth);
}

void cellsAt(const Region& r, const std::vector<Point>& points, uint32_t seed,
             const std::function<Rgba(int, Rng&)>& colourOf, Rgba gap, float gapWidth) {
    Rng rng(seed);
    std::vector<Rgba> colours;
    // One colour per point is chosen before any pixel is drawn, so colourOf runs once per index,
    // in order.
    for (size_t k = 0; k < points.size(); ++k) colours.push_back(colourOf(int(k), rng));
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            // With a single point, second stays huge and no gap appears. With none, both stay
            // equal and a positive gapWidth turns the whole region into gap.
            float best = 1e9f, second = 1e9f;
            size_t bestIndex = 0;
            for (size_t k = 0; k < points.size(); ++k) {
                // nearest copy of the point on the repeating plane
                float dx = std::fabs(x + 0.5f - points[k].x), dy = std::fabs(y + 0.5f - points[k].y);
                // Takes the shorter way round: in a 16-pixel width, a distance of 14 becomes 2.
                // This expects the points to lie within the region.
                dx = std::min(dx, r.w - dx);
                dy = std::min(dy, r.h - dy);
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d < best) {
                    second = best;
                    best = d;
                    bestIndex = k;
                } else if (d < second) {
                    second = d;
                }
            }
            // rounded stones: darker toward their rims
            const float rim = std::clamp((second - best) / 4.0f, 0.0f, 1.0f);
            // The difference between the two distances is near zero on a cell border and grows
            // inward. A difference of 2 gives rim 0.5 and brightness 0.9; from 4 on the colour is
            // unchanged.
            r.set(x, y, second - best < gapWidth ? gap : scaled(colours[bestIndex], 0.8f + 0.2f * rim));
        }
}

void bricks(const Region& r, Rgba brick, Rgba mortar, int courseH, int brickW, uint32_t seed) {
    Rng rng(seed);
    // Both counts round up, so a course or brick cut off by the region's edge still has a tint
    // entry.
    const int courses = (r.h + courseH - 1) / courseH;
    const int perCourse = (r.w + brickW - 1) / brickW;
    std::vector<float> tint(size_t(courses * perCourse));
    for (float& t : tint) t = 0.85f + rng.unit() * 0.3f;
    for (int y = 0; y < r.h; ++y) {
        const int course = y / courseH, inCourse = y % courseH;
        const int shift = (course % 2) * (brickW / 2);
        for (int x = 0; x < r.w; ++x) {
            // Odd courses move by half a brick and wrap. With width 16 and brickW 8, columns 12-15
            // and 0-3 form one brick with one tint, which joins across the edge when brickW
            // divides the width.
            const int bx = (x + shift) % r.w;
            const bool joint = bx % brickW == brickW - 1 || inCourse == courseH - 1;
            if (joint) {
                r.set(x, y, scaled(mortar, 0.9f + rng.unit() * 0.2f));
                continue;
            }
            Rgba c = scaled(brick, tint[size_t(course * perCourse + bx / brickW)] + rng.spread(0.06f));
            if (inCourse == 0) c = scaled(c, 1.12f);               // lit top edge
            // The last row of a course is mortar, so the lowest brick row is courseH - 2.
            if (inCourse == courseH - 2) c = scaled(c, 0.88f);     // shaded lower edge
            r.set(x, y, c);
        }
    }
}

void planks(const Region& r, Rgba wood, int plankH, bool vertical, uint32_t seed) {
    Rng rng(seed);
    // The loops work in plank coordinates, a across the planks and b along them; only the final
    // set swaps the axes for standing planks.
    const int across = vertical ? r.w : r.h, along = vertical ? r.h : r.w;
    const int count = (across + plankH - 1) / plankH;
    std::vector<float> tint(static_cast<size_t>(count));
    std::vector<int> joint(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        tint[size_t(k)] = 0.9f + rng.unit() * 0.2f;
        joint[size_t(k)] = rng.range(0, along - 1);
    }
    for (int a = 0; a < across; ++a) {
        const int k = a / plankH, in = a % plankH;
        for (int b = 0; b < along; ++b) {
            // grain: stretched noise along the plank
            const float g = stretchedNoise(b, a, 8, 1, std::max(along, across), seed + 7) * 0.25f;
            Rgba c = scaled(wood, tint[size_t(k)] * (0.88f + g) + rng.spread(0.03f));
            if (in == plankH - 1) c = scaled(wood, 0.55f);                  // seam
            else if (in == 0) c = scaled(c, 1.08f);
            // The seam row is excluded so that it stays unbroken where a butt joint meets it.
            if (b == joint[size_t(k)] && in != plankH - 1) c = scaled(wood, 0.6f);  // butt joint
            if (vertical) r.set(a, b, c);
            else r.set(b, a, c);
        }
    }
}

void wool(const Region& r, Rgba base, uint32_t seed) {
    noiseFill(r, scaled(base, 0.88f), scaled(base, 1.06f), seed, 0.1f);
    // A different seed from the one given to noiseFill, so the fibres do not reuse its grain
    // sequence.
    Rng rng(seed ^ 0x5A5Au);
    for (int k = 0; k < 22; ++k) {
        int x = rng.range(0, r.w - 1), y = rng.range(0, r.h - 1);
        int dir = rng.range(0, 1) ? 1 : -1;
        float f = rng.range(0, 1) ? 1.12f : 0.84f;
        for (int s = 0; s < 3; ++s) {
            // Adding the width keeps a leftward fibre non-negative: x = 0 at step 2 in a width of
            // 16 lands on 14.
            int px = (x + s * dir + r.w) % r.w, py = (y + s) % r.h;
            // Reads the current pixel, so crossing fibres multiply their factors.
            r.set(px, py, scaled(r.get(px, py), f));
        }
    }
}

// The rectangle must lie inside the region, because pixels are read before the clipped write. The
// top-right corner is lit and the bottom-left one darkened, since the rows cover the full width.
void bevel(const Region& r, int x, int y, int bw, int bh, float light, float dark) {
    for (int i = x; i < x + bw; ++i) {
        r.set(i, y, scaled(r.get(i, y), light));
        r.set(i, y + bh - 1, scaled(r.get(i, y + bh - 1), dark));
    }
    // Skips the first and last rows, whose corners are already scaled.
    for (int j = y + 1; j < y + bh - 1; ++j) {
        r.set(x, j, scaled(r.get(x, j), light));
        r.set(x + bw - 1, j, scaled(r.get(x + bw - 1, j), dark));
    }
}

void paint(const Region& r, std::initializer_list<const char*> rows, Palette palette, int top, int left) {
    int y = top;
    for (const char* row : rows) {
        // A matching entry overwrites the pixel including its alpha, so a transparent palette
        // colour erases. If a character is listed twice, the later entry wins.
        for (int x = 0; row[x] != '\0'; ++x)
            for (const auto& entry : palette)
                if (entry.first == row[x]) r.set(left + x, y, entry.second);
        ++y;
    }
}

void shadeEdges(const Region& r, float factor) {
    // beyond the region counts as solid: shapes that run off the tile join the next one unbroken
    auto solid = [&](int x, int y) { return !r.inside(x, y) || r.get(x, y).a > 0; };
    // Marks the outline first, then darkens it once per pixel. Only the four direct neighbours
    // count; a transparent diagonal does not make an edge.
    std::vector<bool> edge(size_t(r.w * r.h), false);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            if (r.opaque(x, y))
                edge[size_t(y * r.w + x)] = !solid(x - 1, y) || !solid(x + 1, y) || !solid(x, y - 1) ||
                                            !solid(x, y + 1);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            if (edge[size_t(y * r.w + x)]) r.set(x, y, scaled(r.get(x, y), factor));
}

}  // namespace tov::assets
