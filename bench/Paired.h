#pragma once
// A figure and its baseline measured in the same run, turn about, so that a busy machine slows
// both alike: each benchmark iteration times the work once and the baseline once, and the
// counters report both medians and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tov {
namespace bench {

inline double medianOf(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

template <typename F>
double millisecondsOf(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Runs work() and baseline() alternately, once each per iteration, and sets the counters
// "ms" (median of the work), "base_ms" (median of the baseline), "ratio" and, when given,
// "goal" (the largest ratio the work may reach).
template <typename Work, typename Baseline>
void paired(benchmark::State& state, Work&& work, Baseline&& baseline, double goal = 0.0) {
    std::vector<double> a, b;
    for (auto _ : state) {
        a.push_back(millisecondsOf(work));
        b.push_back(millisecondsOf(baseline));
    }
    const double ma = medianOf(a), mb = medianOf(b);
    state.counters["ms"] = ma;
    state.counters["base_ms"] = mb;
    state.counters["ratio"] = mb > 0 ? ma / mb : 0.0;
    if (goal > 0) state.counters["goal"] = goal;
}

}  // namespace bench
}  // namespace tov
