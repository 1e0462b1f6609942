// World model benchmarks.
//  - Generating each terrain source (the landscape must stay under 80 ms on one core).
//  - Saving and loading a full world (image, entity files, spawn) through the game's files,
//    beside zlib itself doing the same compression (deflate, default level, gzip wrapper) and
//    inflation of the same bytes in memory, in the same run.
//  - The meshing queries, indexed and by plain scan.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/FileHelpers.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/WorldFiles.h"

namespace tov {
namespace {

void BM_Generate(benchmark::State& state) {
    const int source = static_cast<int>(state.range(0));
    int seed = 1;
    for (auto _ : state) {
        Terrain t(source, seed++);
        benchmark::DoNotOptimize(t.blocks.data());
    }
}
BENCHMARK(BM_Generate)->ArgName("source")->Arg(kSourceFlat)->Arg(kSourceRandom)->Arg(kSourceSphere)
    ->Arg(kSourcePyramid)->Arg(kSourceLandscape)->Unit(benchmark::kMillisecond);

// A landscape with a thousand entity records: the world a player leaves.
Terrain& sampleWorld() {
    static std::unique_ptr<Terrain> t;
    if (!t) {
        t = std::make_unique<Terrain>(kSourceLandscape, 4242);
        std::mt19937 rng(5);
        for (int i = 0; i < 1000; ++i) {
            TerrainEntity e;
            e.x = static_cast<int32_t>(rng() % 256);
            e.y = static_cast<int32_t>(rng() % 40);
            e.z = static_cast<int32_t>(rng() % 256);
            e.kind = static_cast<int32_t>(rng() % 10);
            e.face = static_cast<int32_t>(rng() % 6);
            t->addEntity(e);
        }
    }
    return *t;
}

// The same bytes the world files hold, as separate buffers (one gzip stream each).
std::vector<std::vector<uint8_t>> sampleFileContents() {
    const Terrain& t = sampleWorld();
    std::vector<std::vector<uint8_t>> files;
    files.push_back(t.blocks);
    int32_t count = static_cast<int32_t>(t.entities.size());
    files.emplace_back(reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
    files.emplace_back(reinterpret_cast<const uint8_t*>(t.entities.data()),
                       reinterpret_cast<const uint8_t*>(t.entities.data() + t.entities.size()));
    files.emplace_back(12, 7);
    return files;
}

std::vector<uint8_t> gzipDeflate(const std::vector<uint8_t>& in) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&zs, in.size()));
    zs.next_in = const_cast<uint8_t*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

size_t gzipInflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    inflateInit2(&zs, 15 + 16);
    zs.next_in = const_cast<uint8_t*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    inflate(&zs, Z_FINISH);
    size_t n = zs.total_out;
    inflateEnd(&zs);
    return n;
}

void BM_SaveWorld(benchmark::State& state) {
    const Terrain& t = sampleWorld();
    for (auto _ : state) saveWorldFiles("BenchWorld.dump", t, 128, 40, 128);
}
BENCHMARK(BM_SaveWorld)->Unit(benchmark::kMillisecond);

void BM_ZlibDeflateSameBytes(benchmark::State& state) {
    const auto files = sampleFileContents();
    for (auto _ : state)
        for (const auto& f : files) benchmark::DoNotOptimize(gzipDeflate(f).size());
}
BENCHMARK(BM_ZlibDeflateSameBytes)->Unit(benchmark::kMillisecond);

void BM_LoadWorld(benchmark::State& state) {
    saveWorldFiles("BenchWorld.dump", sampleWorld(), 128, 40, 128);
    Terrain t(kSourceEmpty, 0);
    int32_t x, y, z;
    for (auto _ : state) {
        readWorldImage("BenchWorld.dump", t);
        readEntities("BenchWorld.dump", t);
        readSpawn("BenchWorld.dump", x, y, z);
    }
    if (t.blocks != sampleWorld().blocks || t.entities.size() != sampleWorld().entities.size())
        state.SkipWithError("the loaded world differs from the saved one");
}
BENCHMARK(BM_LoadWorld)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateSameBytes(benchmark::State& state) {
    const auto files = sampleFileContents();
    std::vector<std::vector<uint8_t>> packed;
    for (const auto& f : files) packed.push_back(gzipDeflate(f));
    std::vector<uint8_t> out(Terrain::kCellCount);
    for (auto _ : state)
        for (const auto& p : packed) benchmark::DoNotOptimize(gzipInflate(p, out));
}
BENCHMARK(BM_ZlibInflateSameBytes)->Unit(benchmark::kMillisecond);

// Every face of every block in one 16 x 16 chunk column, as the mesher asks.
void BM_IsShaded(benchmark::State& state) {
    const Terrain& t = sampleWorld();
    const bool scan = state.range(0) != 0;
    for (auto _ : state) {
        int n = 0;
        for (int x = 64; x < 80; ++x)
            for (int z = 64; z < 80; ++z)
                for (int y = 0; y < 64; ++y) n += scan ? t.isShadedByScan(x, y, z) : t.isShaded(x, y, z);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * 16 * 16 * 64);
}
BENCHMARK(BM_IsShaded)->ArgName("scan")->Arg(0)->Arg(1);

void BM_NearestLight(benchmark::State& state) {
    Terrain& t = sampleWorld();  // about a hundred lights among a thousand records
    const bool scan = state.range(0) != 0;
    for (auto _ : state) {
        float s = 0;
        for (int x = 64; x <= 80; ++x)
            for (int z = 64; z <= 80; ++z)
                for (int y = 10; y <= 30; y += 4) {
                    const Vec3 p(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                    s += scan ? t.nearestLightDistanceByScan(p) : t.nearestLightDistance(p);
                }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * 17 * 17 * 6);
}
BENCHMARK(BM_NearestLight)->ArgName("scan")->Arg(0)->Arg(1);

}  // namespace
}  // namespace tov

BENCHMARK_MAIN();
