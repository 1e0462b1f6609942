#pragma once
// The two settings files, "general.settings" (view distance, input method) and
// "toggles.settings" (night, animals and sound switched off), stored gzip-compressed in the
// working folder. Their record layouts are documented beside saveSettings().

namespace tov {

struct Settings;

// Reads both files into `settings`. A missing file leaves its settings as they are; so do
// the fields of a file too short to hold them or one that cannot be inflated.
void loadSettings(Settings& settings);

// Writes both files whole from `settings`.
void saveSettings(const Settings& settings);

}  // namespace tov
