// Meshing the whole landscape world (all 256 chunks, 1,024 sections) as performance mode does
// at the start of a world, into client-side vertex arrays (no GL: the upload is a copy).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/Settings.h"
#include "render/Mesh.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "worldrender/ChunkMesh.h"

namespace {

using namespace tov;

std::unique_ptr<Terrain> landscape(int lights) {
    srand(42);
    auto t = std::make_unique<Terrain>(kSourceLandscape, 4242);
    // Lights spread over the world, each on the ground of its column.
    srand(7);
    for (int i = 0; i < lights; ++i) {
        const int x = rand() % 256, z = rand() % 256;
        int y = 63;
        while (y > 0 && t->getBlock(x, y - 1, z) == 0) --y;
        t->addEntity(TerrainEntity{x, y, z, kKindLight, 5});
    }
    return t;
}

void meshWorld(benchmark::State& state) {
    settings.useVertexArrays = true;
    settings.performanceMode = true;
    auto terrain = landscape(static_cast<int>(state.range(0)));
    size_t floats = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<ChunkMesh>> chunks;
        chunks.reserve(256);
        for (int cx = 0; cx < 16; ++cx)
            for (int cz = 0; cz < 16; ++cz)
                chunks.push_back(std::make_unique<ChunkMesh>(terrain.get(), cx * 16, cx * 16 + 16, cz * 16, cz * 16 + 16));
        floats = 0;
        for (auto& c : chunks)
            for (int s = 0; s < 4; ++s) floats += c->section(s)->storage->vertexCount;
        benchmark::DoNotOptimize(floats);
    }
    state.counters["vertices"] = static_cast<double>(floats);
}
BENCHMARK(meshWorld)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

// Meshing alone (no storage copy), the same two worlds.
void meshSections(benchmark::State& state) {
    auto terrain = landscape(static_cast<int>(state.range(0)));
    std::vector<float> out;
    for (auto _ : state) {
        long total = 0;
        for (int s = 0; s < 4; ++s)
            for (int cx = 0; cx < 16; ++cx)
                for (int cz = 0; cz < 16; ++cz) total += meshSection(*terrain, cx * 16, cz * 16, s, out);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(meshSections)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
