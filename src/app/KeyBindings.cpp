/*
 * Flattens a configuration into pairs of key code and snapshot flag once, so that each later read
 * only walks that list and asks which codes are held. The default bindings serve the constructor
 * alone, to decide which flag a key of a two-flag action sets. Grab, screenshot, help and slot
 * keys set no snapshot flag and stay plain code lists.
 */
#include "app/KeyBindings.h"

#include <algorithm>

namespace tov {
namespace {

struct FlagAction {
    Action action;
    SnapshotFlag flags[2];  // the second is null for an action of one flag
};

// Each game key's flags, in the order its default keys are named ("w, up": W, then cursor up).
const FlagAction kFlagActions[] = {
    {Action::Forward, {&InputSnapshot::keyW, &InputSnapshot::keyUp}},
    {Action::Back, {&InputSnapshot::keyS, &InputSnapshot::keyDown}},
    {Action::Left, {&InputSnapshot::keyA, nullptr}},
    {Action::Right, {&InputSnapshot::keyD, nullptr}},
    {Action::TurnLeft, {&InputSnapshot::keyLeft, nullptr}},
    {Action::TurnRight, {&InputSnapshot::keyRight, nullptr}},
    {Action::Jump, {&InputSnapshot::keySpace, nullptr}},
    {Action::Fly, {&InputSnapshot::keyF, nullptr}},
    {Action::Palette, {&InputSnapshot::keyReturn, &InputSnapshot::keyBackspace}},
    {Action::Hud, {&InputSnapshot::keyP, nullptr}},
    {Action::Menu, {&InputSnapshot::keyO, nullptr}},
    {Action::Sneak, {&InputSnapshot::sneak, nullptr}},
};

// An action bound to no key has an empty list, which counts as not held.
bool anyHeld(const std::vector<int>& codes, const std::function<bool(int)>& held) {
    return std::any_of(codes.begin(), codes.end(), held);
}

}  // namespace

KeyBindings::KeyBindings(const Config& config, const KeyLookup& lookup) {
    const Config defaults = defaultConfig(lookup);
    for (const FlagAction& fa : kFlagActions) {
        const std::vector<int>& own = defaults.keysOf(fa.action);
        for (int code : config.keysOf(fa.action)) {
            // With Forward bound to cursor up and X, cursor up matches own[1] and sets keyUp,
            // while X matches no default and keeps flags[0], keyW.
            SnapshotFlag flag = fa.flags[0];
            for (size_t j = 0; j < own.size() && j < 2; ++j)
                if (own[j] == code && fa.flags[j]) flag = fa.flags[j];
            flags_.emplace_back(code, flag);
        }
    }
    release_ = config.keysOf(Action::Release);
    grab_ = config.keysOf(Action::Grab);
    screenshot_ = config.keysOf(Action::Screenshot);
    help_ = config.keysOf(Action::Help);
    // Relies on the nine slot actions being consecutive in Action, from Slot1 on.
    for (int i = 0; i < 9; ++i) slots_[i] = config.keysOf(static_cast<Action>(static_cast<int>(Action::Slot1) + i));
}

void KeyBindings::read(const std::function<bool(int)>& held, HeldKeys& out) const {
    // The loop below only ever sets flags to 1, so without this reset a released key would stay
    // set. It also lets two keys share a flag: one being up does not undo the other.
    out.snapshot = InputSnapshot();
    for (const auto& [code, flag] : flags_)
        if (held(code)) out.snapshot.*flag = 1;
    out.releaseGrab = anyHeld(release_, held);
    out.grab = anyHeld(grab_, held);
    out.screenshot = anyHeld(screenshot_, held);
    out.extra = ExtraKeys();
    for (int i = 0; i < 9; ++i) out.extra.slot[i] = anyHeld(slots_[i], held) ? 1 : 0;
    out.extra.help = anyHeld(help_, held) ? 1 : 0;
}

}  // namespace tov
