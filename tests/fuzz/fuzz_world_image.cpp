// The world image loader and what a stored world's first frames do with its cells: meshing the
// sections the file filled, the pick from an eye among them, the ground under it. Input: the
// flags byte; for a compressed file, a 24-bit cell offset at which the payload lands (the cells
// before it are zero, as in a world with an empty corner); then the payload.
#include <algorithm>
#include <cstring>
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
    std::vector<uint8_t> payload;
    if (raw) {
        fuzz::storeFile("World1.dump", in.rest(), true);
    } else {
        // Anywhere in the world for the thorough inputs; otherwise within the first 16 slabs of x,
        // so that the file holds at most 256 KiB of zeros before the payload (inflating megabytes
        // of them took most of an input's time).
        const size_t offsets = fuzz::thorough(data, size) ? Terrain::kCellCount : Terrain::index(16, 0, 0);
        from = in.u24() % offsets;
        payload = in.rest();
        fuzz::storeAfterZeros("World1.dump", from, payload);
    }

    Terrain& terrain = fuzz::SharedWorld::fresh(fuzz::WorldKind::Empty);
    terrain.setBlock({0, 48, 57}, 7);  // whatever the terrain held before goes
    const size_t got = readWorldImage("World1.dump", terrain);
    // The loader empties every cell and fills those the file holds.
    fuzz::SharedWorld::written(fuzz::WorldKind::Empty, 0, static_cast<int>((got + 16383) / 16384));
    fuzz::require(got <= static_cast<size_t>(Terrain::kCellCount), "the image never gives more than the world holds");
    const uint8_t* cells = terrain.cells().data();
    if (!raw) {
        fuzz::require(got == std::min<size_t>(from + payload.size(), Terrain::kCellCount), "a whole image loads whole");
        fuzz::require(fuzz::allZero(cells, std::min(from, got)) &&
                          (got <= from || std::equal(cells + from, cells + got, payload.begin())),
                      "the cells are the file's bytes in order");
    }
    fuzz::require(fuzz::allZero(cells + got, Terrain::kCellCount - got), "cells the file does not hold are empty");

    const size_t to = std::min<size_t>(got, from + 4096);
    fuzz::meshRange(terrain, from, to, fuzz::thorough(data, size) ? 6 : 1);
    // An eye in the filled part, looking round and down at it.
    const int at = static_cast<int>(std::min<size_t>(from + (to - from) / 2, Terrain::kCellCount - 1));
    const Vec3 eye(at / 16384 + 0.3f, at / 256 % 64 + 0.6f, at % 256 + 0.4f);
    fuzz::pickFrom(terrain, eye, static_cast<float>(size * 37 % 360), 30.0f);
    fuzz::pickFrom(terrain, eye, 180.0f, 89.0f);
    const int ground = terrain.groundHeight({static_cast<int>(eye.x), static_cast<int>(eye.y), static_cast<int>(eye.z)});
    fuzz::require(ground >= -1 && ground <= Terrain::kSizeY, "the ground lies in the world's height");
    return 0;
}
