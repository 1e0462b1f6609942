/*
 * Sends each clock read through one replaceable function pointer, which starts at the steady
 * clock. The test clock's value counts only once install() has put testTicks() behind it.
 */
#include "core/Clock.h"

#include <chrono>

namespace tov {
namespace {

uint32_t steadyTicks() {
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The count wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

TickSource currentSource = &steadyTicks;
uint32_t testNow = 1;

uint32_t testTicks() { return testNow; }

}  // namespace

uint32_t ticks() { return currentSource(); }

void setTickSource(TickSource source) { currentSource = source ? source : &steadyTicks; }

namespace testclock {
void install(uint32_t start) {
    testNow = start;
    setTickSource(&testTicks);
}
void set(uint32_t now) { testNow = now; }
void advance(uint32_t ms) { testNow += ms; }
uint32_t now() { return testNow; }
}  // namespace testclock

}  // namespace tov
