// Meshing the whole landscape world (all 256 chunks, 1,024 sections):
//  - on one core into one reused buffer, beside only writing the same number of floats into
//    it (goals: at most 1.5 times that, and 15 ms without lights, 25 ms with 2,000 lights);
//  - on the cores performance mode uses at the start of a world, beside one core;
//  - as performance mode builds its chunks, into client-side vertex arrays (no GL: the upload
//    is a copy), and section by section as rebuilds do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Paired.h"
#include "render/GlContext.h"
#include "render/Mesh.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "worldrender/ChunkMesh.h"
#include "worldrender/Daylight.h"
#include "worldrender/SectionMesher.h"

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
        while (y > 0 && t->getBlock({x, y - 1, z}) == 0) --y;
        t->addEntity(TerrainEntity{x, y, z, kKindLight, 5});
    }
    return t;
}

void BM_MeshWorldOneCore(benchmark::State& state) {
    const int lights = static_cast<int>(state.range(0));
    auto terrain = landscape(lights);
    std::vector<float> out(16 * 16 * 16 * 324);
    std::vector<int> counts(16 * 16 * 4);
    auto mesh = [&] {
        const auto chunkLights = lightsByChunk(*terrain);
        SectionMesher mesher(*terrain, LightQueries::Indexed, 1.0f);
        for (int cx = 0; cx < 16; ++cx)
            for (int cz = 0; cz < 16; ++cz) {
                mesher.useLights(chunkLights[cx * 16 + cz]);
                for (int s = 0; s < 4; ++s) {
                    const int n = mesher.prepare(cx * 16, cz * 16, s);
                    if (out.size() < static_cast<size_t>(n)) out.resize(n);
                    counts[worldSectionIndex(cx, cz, s)] = mesher.write(out.data());
                    benchmark::DoNotOptimize(out.data());
                }
            }
    };
    mesh();
    long floats = 0;
    for (int n : counts) floats += n;
    bench::paired(
        state, mesh,
        [&] {
            for (int n : counts) {
                std::fill_n(out.data(), n, 0.5f);
                benchmark::DoNotOptimize(out.data());
            }
        },
        1.5);
    state.counters["floats"] = static_cast<double>(floats);
    state.counters["goal_ms"] = lights ? 25.0 : 15.0;
}
BENCHMARK(BM_MeshWorldOneCore)->ArgName("lights")->Arg(0)->Arg(2000)->Iterations(31)->Unit(benchmark::kMillisecond);

void BM_MeshWorldAllCores(benchmark::State& state) {
    auto terrain = landscape(static_cast<int>(state.range(0)));
    const int threads = meshingThreads();
    bench::paired(state, [&] { benchmark::DoNotOptimize(meshWorld(*terrain, threads, 1.0f).data()); },
                  [&] { benchmark::DoNotOptimize(meshWorld(*terrain, 1, 1.0f).data()); });
    state.counters["threads"] = threads;
}
BENCHMARK(BM_MeshWorldAllCores)->ArgName("lights")->Arg(0)->Arg(2000)->Iterations(21)->Unit(benchmark::kMillisecond);

void meshWorld(benchmark::State& state) {
    GlContext gl(true, 800, 480);  // meshes in memory: no window needed
    auto terrain = landscape(static_cast<int>(state.range(0)));
    const Sky sky;  // noon
    size_t floats = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<ChunkMesh>> chunks;
        chunks.reserve(256);
        for (int cx = 0; cx < 16; ++cx)
            for (int cz = 0; cz < 16; ++cz)
                chunks.push_back(std::make_unique<ChunkMesh>(gl, terrain.get(), &sky, cx * 16, cx * 16 + 16, cz * 16,
                                                             cz * 16 + 16, true));  // performanceMode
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
                for (int cz = 0; cz < 16; ++cz) total += meshSection(*terrain, cx * 16, cz * 16, s, out, 1.0f);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(meshSections)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
