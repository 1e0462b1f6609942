// Shell benchmarks.
//  - A screenshot's work on the worker thread: flipping the rows, encoding the PNG and writing
//    the file, for the default window and a large one. This is the time the main thread would
//    lose in one frame if it did the encode itself; it only copies the pixels out instead.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "app/ScreenshotWriter.h"

namespace tov {
namespace {

// A frame like the game's: large flat areas (sky) above a noisy textured ground.
ScreenshotJob frame(int w, int h) {
    ScreenshotJob job;
    job.name = "bench-shot.png";
    job.width = w;
    job.height = h;
    job.rgb.resize(static_cast<size_t>(w) * h * 3);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &job.rgb[(static_cast<size_t>(y) * w + x) * 3];
            if (y > h / 2) {
                p[0] = 160, p[1] = 177, p[2] = 230;
            } else {
                const uint8_t g = static_cast<uint8_t>(100 + rng() % 80);
                p[0] = g / 3, p[1] = g, p[2] = g / 4;
            }
        }
    return job;
}

void BM_ScreenshotEncodeAndWrite(benchmark::State& state) {
    const ScreenshotJob job = frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::string error;
    for (auto _ : state)
        if (!writeScreenshot(job, error)) state.SkipWithError(error.c_str());
    std::remove(job.name.c_str());
}
BENCHMARK(BM_ScreenshotEncodeAndWrite)->Args({800, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tov

BENCHMARK_MAIN();
