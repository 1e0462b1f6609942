// Which physical keys set the loop's flags: the game's own keys without a configuration, and
// the player's keys with one. Key codes and names are SDL's own.
#include <gtest/gtest.h>
#include <SDL.h>

#include <set>
#include <sstream>

#include "app/KeyBindings.h"
#include "app/SdlKeyNames.h"

namespace tov {
namespace {

// Runs one read with exactly the codes in `down` held, so the tests need no real keyboard. An
// empty set stands for no key held.
HeldKeys press(const KeyBindings& b, std::set<int> down) {
    HeldKeys out;
    // The bindings ask for one code at a time through this callback, and `out` starts fresh on
    // each call, so no flag carries over from an earlier press.
    b.read([&](int code) { return down.count(code) > 0; }, out);
    return out;
}

// The snapshot as bytes, for whole-snapshot comparisons.
std::string bytes(const InputSnapshot& s) { return std::string(reinterpret_cast<const char*>(&s), sizeof s); }

// The expected snapshot for one key: `flag` is a pointer to member, so a table row can name the
// field it expects. Compared through bytes(), it also catches a second flag set by mistake.
InputSnapshot only(SnapshotFlag flag) {
    InputSnapshot s;
    s.*flag = 1;
    return s;
}

// Takes configuration text the whole way a player's file goes, parsing and then binding, with the
// same name lookup for both steps.
KeyBindings bindingsFrom(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> warnings;
    const Config c = readConfig(in, &sdlKeyCode, warnings);
    // The message is evaluated only when the expectation fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return KeyBindings(c, &sdlKeyCode);
}

TEST(SdlKeyNames, NamesAsSdlGivesThem) {
    EXPECT_EQ(sdlKeyCode("w"), SDLK_w);
    EXPECT_EQ(sdlKeyCode("up"), SDLK_UP);
    EXPECT_EQ(sdlKeyCode("space"), SDLK_SPACE);
    EXPECT_EQ(sdlKeyCode("left shift"), SDLK_LSHIFT);
    EXPECT_EQ(sdlKeyCode("f2"), SDLK_F2);
    // Four letters that are keys singly but name no key together: the lookup matches whole names
    // and answers -1 otherwise.
    EXPECT_EQ(sdlKeyCode("wasd"), -1);
    // SDL gives this text for codes it has no name for, so it must not resolve to one of them.
    EXPECT_EQ(sdlKeyCode("unknown key"), -1);
}

TEST(KeyBindings, WithoutAConfigurationEveryKeyIsTheGamesOwn) {
    const KeyBindings b(defaultConfig(&sdlKeyCode), &sdlKeyCode);
    struct Case {
        int key;
        SnapshotFlag flag;
    };
    const Case cases[] = {
        {SDLK_LEFT, &InputSnapshot::keyLeft},   {SDLK_RIGHT, &InputSnapshot::keyRight},
        {SDLK_UP, &InputSnapshot::keyUp},       {SDLK_DOWN, &InputSnapshot::keyDown},
        {SDLK_a, &InputSnapshot::keyA},         {SDLK_d, &InputSnapshot::keyD},
        {SDLK_w, &InputSnapshot::keyW},         {SDLK_s, &InputSnapshot::keyS},
        {SDLK_p, &InputSnapshot::keyP},         {SDLK_o, &InputSnapshot::keyO},
        {SDLK_f, &InputSnapshot::keyF},         {SDLK_BACKSPACE, &InputSnapshot::keyBackspace},
        {SDLK_RETURN, &InputSnapshot::keyReturn}, {SDLK_SPACE, &InputSnapshot::keySpace},
    };
    for (const Case& c : cases) {
        const HeldKeys h = press(b, {c.key});
        EXPECT_EQ(bytes(h.snapshot), bytes(only(c.flag))) << SDL_GetKeyName(SDLKey(c.key));
        // These three flags live in HeldKeys beside the snapshot, so the byte comparison can't see
        // them.
        EXPECT_FALSE(h.releaseGrab || h.grab || h.screenshot) << SDL_GetKeyName(SDLKey(c.key));
    }
    EXPECT_TRUE(press(b, {SDLK_g}).releaseGrab);
    EXPECT_TRUE(press(b, {SDLK_h}).grab);
    EXPECT_TRUE(press(b, {SDLK_F2}).screenshot);
    // The sneak keys set the snapshot's own sneak flag, and nothing else.
    EXPECT_EQ(bytes(press(b, {SDLK_LSHIFT}).snapshot), bytes(only(&InputSnapshot::sneak)));
    EXPECT_EQ(bytes(press(b, {SDLK_RSHIFT}).snapshot), bytes(only(&InputSnapshot::sneak)));
    // Keys the game never read set nothing.
    for (int key : {SDLK_i, SDLK_e, SDLK_F1, SDLK_LCTRL, SDLK_ESCAPE}) {
        const HeldKeys h = press(b, {key});
        EXPECT_EQ(bytes(h.snapshot), bytes(InputSnapshot())) << key;
        EXPECT_FALSE(h.releaseGrab || h.grab || h.screenshot) << key;
    }
}

TEST(KeyBindings, PlayersKeysReplaceTheDefaults) {
    // A line replaces its action's whole key list: after "key.forward = i", both w and up do
    // nothing.
    const KeyBindings b = bindingsFrom(
        "key.forward = i\n"
        "key.palette = backspace, e\n"
        "key.sneak = left ctrl\n"
        "key.screenshot = f12, print screen\n"
        "key.jump = space, j\n");
    EXPECT_EQ(bytes(press(b, {SDLK_i}).snapshot), bytes(only(&InputSnapshot::keyW)));
    EXPECT_EQ(bytes(press(b, {SDLK_w}).snapshot), bytes(InputSnapshot()));
    EXPECT_EQ(bytes(press(b, {SDLK_UP}).snapshot), bytes(InputSnapshot()));
    // A default key keeps its own flag; a new one takes the action's first.
    EXPECT_EQ(bytes(press(b, {SDLK_BACKSPACE}).snapshot), bytes(only(&InputSnapshot::keyBackspace)));
    // The action's first flag doesn't follow the order of the player's list: backspace is written
    // first, yet e sets keyReturn.
    EXPECT_EQ(bytes(press(b, {SDLK_e}).snapshot), bytes(only(&InputSnapshot::keyReturn)));
    // Return is no longer listed, so the key is dead although e still reaches its flag.
    EXPECT_EQ(bytes(press(b, {SDLK_RETURN}).snapshot), bytes(InputSnapshot()));
    EXPECT_EQ(bytes(press(b, {SDLK_j}).snapshot), bytes(only(&InputSnapshot::keySpace)));
    EXPECT_EQ(bytes(press(b, {SDLK_LCTRL}).snapshot), bytes(only(&InputSnapshot::sneak)));
    EXPECT_EQ(bytes(press(b, {SDLK_LSHIFT}).snapshot), bytes(InputSnapshot()));
    EXPECT_TRUE(press(b, {SDLK_PRINT}).screenshot);
    EXPECT_FALSE(press(b, {SDLK_F2}).screenshot);
    // Unnamed actions keep theirs.
    EXPECT_EQ(bytes(press(b, {SDLK_s}).snapshot), bytes(only(&InputSnapshot::keyS)));
}

}  // namespace
}  // namespace tov
