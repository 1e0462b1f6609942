#pragma once
// Which physical keys set each flag the main loop reads. The bindings only decide which keys
// count as held; what a held flag does (and whether it acts once per press) stays with the
// state that reads it.
#include <functional>
#include <vector>

#include "app/MainLoop.h"
#include "core/Config.h"

namespace tov {

// One snapshot flag of InputSnapshot.
using SnapshotFlag = uint8_t InputSnapshot::*;

// The Shift bits of the SDL 1.2 modifier mask (KMOD_LSHIFT, KMOD_RSHIFT).
constexpr unsigned kLeftShiftBit = 0x0001;
constexpr unsigned kRightShiftBit = 0x0002;

// The modifier mask the game's screens see: the platform's own while the sneak keys are the two
// Shift keys; otherwise its Shift bits replaced by whether a sneak key is held (the scene sneaks
// while a Shift bit is set).
unsigned sneakModifiers(unsigned platformMask, bool sneakIsShift, bool sneakHeld);

class KeyBindings {
public:
    // The bindings of a configuration. An action that drives two snapshot flags (forward: W and
    // cursor up; back: S and cursor down; palette: Return and Backspace) keeps each of its
    // default keys on the flag it has always set; any other key bound to it sets the first flag.
    // `lookup` resolves the default key names.
    KeyBindings(const Config& config, const KeyLookup& lookup);

    // Fills the snapshot, the grab keys, the screenshot key and the sneak level of `out` from
    // the key state (`held(code)` is true while that key is down). Escape stays fixed.
    void read(const std::function<bool(int code)>& held, HeldKeys& out) const;

    // True when the sneak keys are the default two Shift keys: the loop then passes the
    // platform's modifier mask on untouched.
    bool sneakIsShift() const { return sneakIsShift_; }

private:
    std::vector<std::pair<int, SnapshotFlag>> flags_;  // key code -> flag it sets
    std::vector<int> release_, grab_, screenshot_, sneak_;
    bool sneakIsShift_ = true;
};

}  // namespace tov
