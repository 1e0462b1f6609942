#pragma once
// The two settings files, "general.settings" (view distance, input method) and
// "toggles.settings" (night, animals and sound switched off), stored gzip-compressed in the
// working folder. Their record layouts are documented beside saveSettings().

#include <string>
#include <vector>

namespace tov {

struct Settings;

// Reads both files into `settings`. A missing file leaves its settings as they are; so do
// the fields of a file too short to hold them or one that cannot be inflated. Anything under a
// file's name that is not a regular file (a FIFO, a folder) is never opened to read: it adds
// "Warning: <file>: <what it is>; its settings keep their values" to `warnings` when given.
void loadSettings(Settings& settings, std::vector<std::string>* warnings = nullptr);

// Writes both files whole from `settings`.
void saveSettings(const Settings& settings);

}  // namespace tov
