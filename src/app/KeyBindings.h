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

class KeyBindings {
public:
    // The bindings of a configuration. An action that drives two snapshot flags (forward: W and
    // cursor up; back: S and cursor down; palette: Return and Backspace) keeps each of its
    // default keys on the flag it has always set; any other key bound to it sets the first flag.
    // `lookup` resolves the default key names.
    KeyBindings(const Config& config, const KeyLookup& lookup);

    // Fills the snapshot (its sneak flag too), the grab keys and the screenshot key of `out`
    // from the key state (`held(code)` is true while that key is down). Escape stays fixed.
    void read(const std::function<bool(int code)>& held, HeldKeys& out) const;

private:
    std::vector<std::pair<int, SnapshotFlag>> flags_;  // key code -> flag it sets
    std::vector<int> release_, grab_, screenshot_, help_;
    std::vector<int> slots_[9];
};

}  // namespace tov
