#pragma once
// The one millisecond clock of the game. Every tick count (frame pacing, splash delay, chunk
// budgets, fuses, the network exchange, the day/night cycle) is read through ticks(), so tests
// can drive time instead of waiting for it.
#include <cstdint>

namespace tov {

using TickSource = uint32_t (*)();

// Milliseconds from the installed source (SDL's tick count in the game; a steady clock
// counted from the first call until a source is installed).
uint32_t ticks();

// Installs the source behind ticks(); nullptr restores the default steady clock.
void setTickSource(TickSource source);

// A clock for tests: after install(), ticks() returns the value set here.
namespace testclock {
void install(uint32_t start = 1);
void set(uint32_t now);
void advance(uint32_t ms);
uint32_t now();
}  // namespace testclock

}  // namespace tov
