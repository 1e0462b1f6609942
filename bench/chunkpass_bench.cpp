// The chunk pass of one landscape world at every view distance, in a real window: the whole
// world meshed (performance mode), at a few places the eye standing still, then turning on the
// spot, then walking straight on, every frame cleared, drawn and swapped. Prints per view
// distance the median time of a frame (clear to the end of the swap) in each of the three, the
// worst of their ratios to the nearest view distance's, and what the pass asked about.
// The world, the places and the turns are the same in every run, so two builds compare like
// with like; the game's own frames are timed by scripts/frame-bench.sh.
//
//   bench_chunkpass [frames per full turn (and of standing, of walking), default 180]
//                   [seed, default 1700000000]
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

enum Motion { Standing, Turning, Walking, kMotions };
const char* const kMotionNames[kMotions] = {"standing", "turning", "walking"};
constexpr float kWalkPerFrame = 0.07f;  // cells a 16 ms frame: the player's walking pace

struct Figures {
    double medianMs[kMotions] = {0.0, 0.0, 0.0};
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
    std::vector<double> times[kMotions];
    Figures f;
    auto eyeAt = [&](float x, float z) {
        const int cx = std::min(std::max(static_cast<int>(x), 0), Terrain::kSizeX - 1);
        const int cz = std::min(std::max(static_cast<int>(z), 0), Terrain::kSizeZ - 1);
        return Vec3(x, terrain.groundHeight({cx, 64, cz}) + 2.6f, z);
    };
    for (const auto& place : kPlaces) {
        camera.position = eyeAt(place[0] + 0.5f, place[1] + 0.5f);
        // Ten frames to settle the answers, then each motion for framesPerTurn frames.
        for (int frame = 0; frame < 3 * framesPerTurn + 10; ++frame) {
            const Motion motion = frame < 10 + framesPerTurn ? Standing
                                  : frame < 10 + 2 * framesPerTurn ? Turning : Walking;
            const auto begin = Clock::now();
            const double thread0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), process0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            camera.updateView();
            loadCamera(camera);
            renderer.drawWorld();
            gl.swap();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            if (motion == Turning) camera.rotate(Vec3(0, 1, 0), 6.2831853f / static_cast<float>(framesPerTurn));
            if (motion == Walking) {
                const Vec3 step = camera.forward;
                const float len = std::sqrt(step.x * step.x + step.z * step.z);
                if (len > 0.0f)
                    camera.position = eyeAt(camera.position.x + kWalkPerFrame * step.x / len,
                                            camera.position.z + kWalkPerFrame * step.z / len);
            }
            testclock::advance(16);
            if (frame < 10) continue;  // the first frames at a new place settle the answers
            times[motion].push_back(ms);
            f.threadCpuMs += cpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0;
            f.processCpuMs += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
            const OcclusionCounts& c = renderer.chunkRenderer()->occlusionCounts();
            f.asked += c.asked;
            f.queries += c.queriesBefore + c.askedAfter;
        }
    }
    double n = 0.0;
    for (int m = 0; m < kMotions; ++m) {
        std::sort(times[m].begin(), times[m].end());
        f.medianMs[m] = times[m][times[m].size() / 2];
        n += static_cast<double>(times[m].size());
    }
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
    std::printf("| view distance | median frame %s / %s / %s | worst ratio of the three to the nearest distance's | drawing thread's CPU per frame | all threads' CPU per frame | sections asked about before drawing / queries, per frame |\n",
                kMotionNames[Standing], kMotionNames[Turning], kMotionNames[Walking]);
    std::printf("|---|---|---|---|---|---|\n");
    Figures nearest;
    bool first = true;
    double worst = 0.0;
    for (int vd = 0; vd < 5; ++vd) {
        if (distances.find(static_cast<char>('0' + vd)) == std::string::npos) continue;
        const Figures f = run(gl, generated.cells(), vd, framesPerTurn);
        if (first) nearest = f;
        first = false;
        double ratio = 0.0;
        for (int m = 0; m < kMotions; ++m) ratio = std::max(ratio, f.medianMs[m] / nearest.medianMs[m]);
        worst = std::max(worst, ratio);
        std::printf("| %s | %.2f / %.2f / %.2f ms | %.2f | %.2f ms | %.2f ms | %.0f / %.0f |\n", kNames[vd],
                    f.medianMs[Standing], f.medianMs[Turning], f.medianMs[Walking], ratio, f.threadCpuMs,
                    f.processCpuMs, f.asked, f.queries);
        std::fflush(stdout);
    }
    std::printf("goal: every ratio <= 2.00 (worst %.2f)\n", worst);
    releaseAtlas(atlas);
    return 0;
}
