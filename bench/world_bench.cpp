// World model benchmarks.
//  - Generating each terrain source, and the landscape beside its floor: the same number of
//    rand() calls in a plain loop (goal: at most 1.3 times the floor).
//  - Saving and loading a full world (image, entity files, spawn) through the game's files,
//    beside zlib itself doing the same compression (deflate, default level, gzip wrapper) and
//    inflation of the same bytes in memory, in the same run; and the copy of the world that an
//    autosave takes within a frame before the worker compresses and writes it.
//  - The meshing queries, indexed and by plain scan.
//  - Loading entity files far beyond what a world holds: many valid distinct records, and a
//    "zero bomb" (2 MB of compressed zeros claiming 2^31 - 1 records), with the loader's peak
//    memory.
// The world files are written into a scratch folder of the system's temporary folder, removed
// when the benchmarks are done.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "Paired.h"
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
    DetailSeed run;  // one run of the game: only its first landscape draws the detail seed
    for (auto _ : state) {
        Terrain t(source, seed++, &run);
        benchmark::DoNotOptimize(t.cells().data());
    }
}
BENCHMARK(BM_Generate)->ArgName("source")->Arg(kSourceFlat)->Arg(kSourceRandom)->Arg(kSourceSphere)
    ->Arg(kSourcePyramid)->Arg(kSourceLandscape)->Unit(benchmark::kMillisecond);

// How many rand() calls a landscape after the first of the process makes: the generator seeds
// with the world's seed, so the C library's sequence from that seed is searched for the values
// that follow the generation.
long landscapeRandCalls(int seed, DetailSeed& run) {
    { Terrain first(kSourceLandscape, seed, &run); }  // the detail seed is drawn once per run
    { Terrain t(kSourceLandscape, seed, &run); }
    int after[4];
    for (int& v : after) v = std::rand();
    std::srand(static_cast<unsigned>(seed));
    std::vector<int> seen;
    for (long n = 0; n < 20000000; ++n) {
        seen.push_back(std::rand());
        if (seen.size() >= 4 && std::equal(after, after + 4, seen.end() - 4)) return n - 3;
    }
    return -1;
}

void BM_LandscapeBesideRandFloor(benchmark::State& state) {
    const int seed = 2024;
    DetailSeed run;
    const long calls = landscapeRandCalls(seed, run);
    if (calls <= 0) {
        state.SkipWithError("the generation's rand() calls were not found");
        return;
    }
    int sink = 0;
    bench::paired(
        state,
        [&] {
            Terrain t(kSourceLandscape, seed, &run);
            benchmark::DoNotOptimize(t.cells().data());
        },
        [&] {
            std::srand(static_cast<unsigned>(seed));
            for (long i = 0; i < calls; ++i) sink += std::rand();
            benchmark::DoNotOptimize(sink);
        },
        1.3);
    state.counters["rand_calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_LandscapeBesideRandFloor)->Iterations(21)->Unit(benchmark::kMillisecond);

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
    files.push_back(t.cells());
    int32_t count = static_cast<int32_t>(t.entities().size());
    files.emplace_back(reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
    files.emplace_back(reinterpret_cast<const uint8_t*>(t.entities().data()),
                       reinterpret_cast<const uint8_t*>(t.entities().data() + t.entities().size()));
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

// The part of an autosave that runs in a frame: copying the world for the worker.
void BM_TakeSnapshot(benchmark::State& state) {
    const Terrain& t = sampleWorld();
    for (auto _ : state) benchmark::DoNotOptimize(takeWorldSnapshot("BenchWorld.dump", t, 128, 40, 128).blocks.data());
}
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kMillisecond);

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
    if (t.cells() != sampleWorld().cells() || t.entities().size() != sampleWorld().entities().size())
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

// The peak resident size of this process since the last reset, in MB (Linux: VmHWM, reset by
// writing 5 to clear_refs).
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMemoryMb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            in >> kb;
            return kb / 1024.0;
        }
        in.ignore(1 << 20, '\n');
    }
    return 0;
}

void storeCount(const char* name, int32_t count) {
    uint8_t four[4];
    std::memcpy(four, &count, 4);  // the bench runs on little-endian machines only
    writeCompressed(name, four, 4);
}

// N valid, distinct records (every cell holds one until the list would pass the bound).
void BM_LoadManyEntities(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<TerrainEntity> list;
    for (int i = 0; i < n; ++i)
        list.push_back(TerrainEntity{i % 256, (i / 256) % 64, (i / 16384) % 256, kKindCube, (i / (1 << 22)) % 6});
    writeCompressed("Many.dump.entities", list.data(), list.size() * sizeof(TerrainEntity));
    storeCount("Many.dump.edescr", n);
    std::fflush(stdout);
    Terrain t(kSourceEmpty, 0);
    int loaded = 0;
    resetPeakMemory();
    const double before = peakMemoryMb();
    for (auto _ : state) loaded = readEntities("Many.dump", t);
    state.counters["loaded"] = loaded;
    state.counters["peak_MB"] = peakMemoryMb();
    state.counters["grew_MB"] = peakMemoryMb() - before;
}
BENCHMARK(BM_LoadManyEntities)->ArgName("records")->Arg(200000)->Arg(500000)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// 2 MB of compressed zeros (about 2 GB inflated) with a count of 2^31 - 1.
void BM_LoadZeroBomb(benchmark::State& state) {
    {
        std::FILE* f = std::fopen("Bomb.dump.entities.gz", "wb");
        z_stream zs;
        std::memset(&zs, 0, sizeof zs);
        deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        std::vector<uint8_t> zeros(1 << 20, 0), out(1 << 16);
        size_t written = 0;
        for (int flush = Z_NO_FLUSH; flush != Z_FINISH;) {
            flush = written >= (2u << 20) ? Z_FINISH : Z_NO_FLUSH;
            zs.next_in = zeros.data();
            zs.avail_in = static_cast<uInt>(zeros.size());
            do {
                zs.next_out = out.data();
                zs.avail_out = static_cast<uInt>(out.size());
                deflate(&zs, flush);
                const size_t got = out.size() - zs.avail_out;
                std::fwrite(out.data(), 1, got, f);
                written += got;
            } while (zs.avail_out == 0);
        }
        deflateEnd(&zs);
        std::fclose(f);
        storeCount("Bomb.dump.edescr", 0x7FFFFFFF);
        state.counters["file_MB"] = static_cast<double>(written) / (1 << 20);
    }
    Terrain t(kSourceEmpty, 0);
    int loaded = 0;
    resetPeakMemory();
    const double before = peakMemoryMb();
    for (auto _ : state) loaded = readEntities("Bomb.dump", t);
    state.counters["loaded"] = loaded;
    state.counters["peak_MB"] = peakMemoryMb();
    state.counters["grew_MB"] = peakMemoryMb() - before;
}
BENCHMARK(BM_LoadZeroBomb)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tov

int main(int argc, char** argv) {
    const std::filesystem::path home = std::filesystem::current_path();
    // A results file named relative to where the benchmarks were started stays there.
    std::vector<std::string> args(argv, argv + argc);
    const std::string outFlag = "--benchmark_out=";
    for (std::string& a : args)
        if (a.compare(0, outFlag.size(), outFlag) == 0 && a.size() > outFlag.size())
            a = outFlag + std::filesystem::absolute(a.substr(outFlag.size())).string();
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(&a[0]);
    argc = static_cast<int>(argp.size());
    benchmark::Initialize(&argc, argp.data());
    if (benchmark::ReportUnrecognizedArguments(argc, argp.data())) return 1;
    std::string scratch = (std::filesystem::temp_directory_path() / "tovarine-bench-XXXXXX").string();
    if (!mkdtemp(&scratch[0])) {
        std::perror("scratch folder");
        return 1;
    }
    std::filesystem::current_path(scratch);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path(home);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
