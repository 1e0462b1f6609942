#pragma once
// The player's own controls: the optional "tovarine.conf" in the working folder, in property-
// file syntax ("name = value" lines, "#" or "!" comment lines). Names it knows:
//   key.forward ... key.help        one or more key names, comma-separated ("w, up")
//   mouse.sensitivity               a factor on the mouse look, 0.1 to 10 (default 1)
//   mouse.invert                    true flips the vertical look (default false)
//   autosave.seconds                seconds of play between saves, a whole number >= 0 (300)
// A line that cannot be used leaves its setting at the default and yields one warning
// "Warning: tovarine.conf line <n>: <what is wrong>"; reading never fails the start.
//
// This file knows key names only through a lookup the caller gives it (the game's comes from
// SDL), so it runs without a window.
#include <array>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace tov {

constexpr const char* kConfigFileName = "tovarine.conf";

// The actions a key can be bound to, in the order of the table in Config.cpp.
enum class Action {
    Forward,
    Back,
    Left,
    Right,
    TurnLeft,
    TurnRight,
    Jump,
    Fly,
    Sneak,
    Palette,
    Hud,
    Menu,
    Release,
    Grab,
    Screenshot,
    Slot1,  // the hotbar's slots 1 to 9, in order
    Slot2,
    Slot3,
    Slot4,
    Slot5,
    Slot6,
    Slot7,
    Slot8,
    Slot9,
    Help,
};
constexpr int kActionCount = 25;

// The setting's name ("key.forward") and its default key names ("w, up").
const char* actionSettingName(Action action);
const char* actionDefaultKeys(Action action);

// Key name (lower case, as the platform names keys) -> key code; -1 for a name it does not know.
using KeyLookup = std::function<int(const std::string& name)>;

struct Config {
    // The key codes bound to each action, in the order the file (or the default) names them.
    std::array<std::vector<int>, kActionCount> keys;
    float mouseSensitivity = 1.0f;
    bool mouseInvert = false;
    int autosaveSeconds = 300;

    const std::vector<int>& keysOf(Action action) const { return keys[static_cast<int>(action)]; }
};

constexpr float kMinMouseSensitivity = 0.1f;
constexpr float kMaxMouseSensitivity = 10.0f;

// Every setting at its default (the keys as the game has always used them).
Config defaultConfig(const KeyLookup& lookup);

// Reads a configuration from `text`; each unusable line adds its full warning text to `warnings`.
Config readConfig(std::istream& text, const KeyLookup& lookup, std::vector<std::string>& warnings);

// The lines of the in-game help: every action with the keys bound to it (named by `keyName`,
// joined by ", "), then the mouse buttons, the wheel and Escape.
using KeyName = std::function<std::string(int code)>;
std::vector<std::string> controlsHelp(const Config& config, const KeyName& keyName);

// Reads the file at `path`; no file means every default and no warning.
Config loadConfig(const std::string& path, const KeyLookup& lookup, std::vector<std::string>& warnings);

}  // namespace tov
