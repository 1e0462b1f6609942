// The world image loader and what a stored world's first frames do with its cells: meshing the
// sections the file filled, the pick from an eye among them, the ground under it. Input: the
// flags byte; for a compressed file, a 24-bit cell offset at which the payload lands (the cells
// before it are zero, as in a world with an empty corner); then the payload.
#include <algorithm>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "world/Terrain.h"
#include "world/WorldFiles.h"

using namespace tov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetGame();
    fuzz::Bytes in(data, size);
    const bool raw = in.byte() & 1;
    size_t from = 0;
    std::vector<uint8_t> image;
    if (raw) {
        image = in.rest();
    } else {
        from = in.u24() % Terrain::kCellCount;
        const std::vector<uint8_t> payload = in.rest();
        image.assign(from, 0);
        image.insert(image.end(), payload.begin(), payload.end());
    }
    fuzz::storeFile("World1.dump", image, raw);

    Terrain terrain(0, 0);
    terrain.setBlock(0, 48, 57, 7);  // whatever the terrain held before goes
    const size_t got = readWorldImage("World1.dump", terrain);
    fuzz::require(got <= static_cast<size_t>(Terrain::kCellCount), "the image never gives more than the world holds");
    if (!raw) {
        fuzz::require(got == std::min<size_t>(image.size(), Terrain::kCellCount), "a whole image loads whole");
        fuzz::require(std::equal(terrain.cells().begin(), terrain.cells().begin() + got, image.begin()),
                      "the cells are the file's bytes in order");
    }
    fuzz::require(std::all_of(terrain.cells().begin() + got, terrain.cells().end(), [](uint8_t b) { return b == 0; }),
                  "cells the file does not hold are empty");

    const size_t to = std::min<size_t>(got, from + 4096);
    fuzz::meshRange(terrain, from, to, 6);
    // An eye in the filled part, looking round and down at it.
    const int at = static_cast<int>(std::min<size_t>(from + (to - from) / 2, Terrain::kCellCount - 1));
    const Vec3 eye(at / 16384 + 0.3f, at / 256 % 64 + 0.6f, at % 256 + 0.4f);
    fuzz::pickFrom(terrain, eye, static_cast<float>(size * 37 % 360), 30.0f);
    fuzz::pickFrom(terrain, eye, 180.0f, 89.0f);
    const int ground = terrain.groundHeight(static_cast<int>(eye.x), static_cast<int>(eye.y), static_cast<int>(eye.z));
    fuzz::require(ground >= -1 && ground <= Terrain::kSizeY, "the ground lies in the world's height");
    return 0;
}
