// The chunk pass of one landscape world at every view distance, in a real window: the whole
// world meshed (performance mode), the eye turning on the spot at a few places, every frame
// cleared, drawn and swapped. Prints per view distance the median time of a frame (clear to
// the end of the swap), its ratio to the nearest view distance, and what the pass asked about.
// The world, the places and the turns are the same in every run, so two builds compare like
// with like; the game's own frames are timed by scripts/frame-bench.sh.
//
//   bench_chunkpass [frames per full turn, default 180] [seed, default 1700000000]
//                   [view distances, default 01234]
// Run under a virtual X server (tests/with-xvfb.sh); the atlas comes from $TOV_DATA_DIR.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

#include "render/Mesh.h"  // GLEW first
#include "app/Platform.h"
#include "core/Clock.h"
#include "render/Atlas.h"
#include "render/CameraGl.h"
#include "render/math/Camera.h"
#include "support/GlContext.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"
#include "worldrender/LandscapeRenderer.h"

namespace {

using namespace tov;
using Clock = std::chrono::steady_clock;

constexpr int kW = 800, kH = 480;
const char* const kNames[5] = {"veryLow", "low", "medium", "high", "veryHigh"};

// Where the eye turns: the start of a new world and three places around it.
constexpr int kPlaces[4][2] = {{128, 128}, {88, 150}, {170, 100}, {140, 190}};

struct Figures {
    double medianMs = 0.0;
    double threadCpuMs = 0.0, processCpuMs = 0.0;  // per frame: this thread's, all threads'
    double asked = 0.0, queries = 0.0;
};

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

Figures run(testgl::GlContext& gl, const std::vector<uint8_t>& cells, int viewDistance, int framesPerTurn) {
    Terrain terrain(kSourceEmpty, 99);
    std::copy_n(cells.begin(), std::min<size_t>(cells.size(), Terrain::kCellCount), terrain.writeCells().cells());
    Camera camera(40.0f, Vec3(128.5f, 69.0f, 128.5f), Vec3(0, 0, 1), Vec3(0, 1, 0), kW, kH);
    Sky sky;
    sky.viewDistance = viewDistance;
    LandscapeRenderer renderer(gl.gl(), &camera, &terrain, nullptr, &sky, true);
    glClearColor(0.6289f, 0.6953f, 0.9f, 1.0f);
    std::vector<double> times;
    Figures f;
    for (const auto& place : kPlaces) {
        camera.position = Vec3(place[0] + 0.5f, terrain.groundHeight({place[0], 64, place[1]}) + 2.6f, place[1] + 0.5f);
        for (int frame = 0; frame < framesPerTurn + 10; ++frame) {
            const auto begin = Clock::now();
            const double thread0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), process0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            camera.updateView();
            loadCamera(camera);
            renderer.drawWorld();
            gl.swap();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            camera.rotate(Vec3(0, 1, 0), 6.2831853f / static_cast<float>(framesPerTurn));
            testclock::advance(16);
            if (frame < 10) continue;  // the first frames at a new place settle the answers
            times.push_back(ms);
            f.threadCpuMs += cpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0;
            f.processCpuMs += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
            const OcclusionCounts& c = renderer.chunkRenderer()->occlusionCounts();
            f.asked += c.asked;
            f.queries += c.queriesBefore + c.askedAfter;
        }
    }
    std::sort(times.begin(), times.end());
    f.medianMs = times[times.size() / 2];
    const double n = static_cast<double>(times.size());
    f.asked /= n;
    f.queries /= n;
    f.threadCpuMs /= n;
    f.processCpuMs /= n;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int framesPerTurn = argc > 1 ? std::max(8, std::atoi(argv[1])) : 180;
    const int seed = argc > 2 ? std::atoi(argv[2]) : 1700000000;
    const std::string distances = argc > 3 ? argv[3] : "01234";
    const char* dataDir = std::getenv("TOV_DATA_DIR");
    const std::string atlasPath = std::string(dataDir ? dataDir : "data") + "/texmap.png";
    testclock::install(10000);
    testgl::GlContext gl(kW, kH);
    if (!gl.ok()) {
        std::printf("no GL context: %s\n", gl.error().c_str());
        return 1;
    }
    applyDefaultGlState(gl.gl());
    GLuint atlas = 0;
    loadAtlas(atlas, atlasPath.c_str());
    srand(static_cast<unsigned>(seed));
    const Terrain generated(kSourceLandscape, seed);
    std::printf("| view distance | median frame | ratio to veryLow | drawing thread's CPU per frame | all threads' CPU per frame | sections asked about before drawing / queries, per frame |\n");
    std::printf("|---|---|---|---|---|---|\n");
    double nearest = 0.0;
    for (int vd = 0; vd < 5; ++vd) {
        if (distances.find(static_cast<char>('0' + vd)) == std::string::npos) continue;
        const Figures f = run(gl, generated.cells(), vd, framesPerTurn);
        if (nearest == 0.0) nearest = f.medianMs;
        std::printf("| %s | %.2f ms | %.2f | %.2f ms | %.2f ms | %.0f / %.0f |\n", kNames[vd], f.medianMs, f.medianMs / nearest,
                    f.threadCpuMs, f.processCpuMs, f.asked, f.queries);
        std::fflush(stdout);
    }
    releaseAtlas(atlas);
    return 0;
}
