#include "menu/SettingsFiles.h"

#include <cstdint>

#include "core/ByteOrder.h"
#include "core/FileHelpers.h"
#include "core/Settings.h"

namespace tov {
namespace {

const char* const kGeneralFile = "general.settings";
const char* const kTogglesFile = "toggles.settings";
constexpr size_t kGeneralSize = 8;
constexpr size_t kTogglesSize = 3;

}  // namespace

namespace {

// A name taken by something that is not a file: said, never read.
void sayIfOdd(const char* name, std::vector<std::string>* warnings) {
    if (!warnings || fileExists(name) || !nameTaken(name)) return;
    StoredRead why;
    uint8_t none = 0;
    readCompressed(name, &none, 0, &why);  // opened without blocking and refused, or missing
    if (why.status == StoredStatus::Missing) return;
    warnings->push_back("Warning: " + storedFileName(name) + ": " + describe(why) + "; its settings keep their values");
}

}  // namespace

void loadSettings(Settings& settings, std::vector<std::string>* warnings) {
    sayIfOdd(kGeneralFile, warnings);
    sayIfOdd(kTogglesFile, warnings);
    // Each field is taken only when the file delivered all of its bytes; a short or corrupt
    // file leaves the rest at the values in memory. Values are taken without a range test.
    if (fileExists(kGeneralFile)) {
        uint8_t record[kGeneralSize];
        const size_t got = readCompressed(kGeneralFile, record, sizeof record);
        if (got >= 4) settings.viewDistance = getInt32(record);
        if (got >= 8) settings.inputMethod = getInt32(record + 4);
    }
    if (fileExists(kTogglesFile)) {
        uint8_t record[kTogglesSize];
        const size_t got = readCompressed(kTogglesFile, record, sizeof record);
        if (got >= 1) settings.nightOff = record[0];
        if (got >= 2) settings.animalsOff = record[1];
        if (got >= 3) settings.soundOff = record[2];
    }
}

// "general.settings", 8 bytes uncompressed:
//   offset 0, 4 bytes: viewDistance, signed 32-bit little-endian (0 Tiny .. 4 Very Far)
//   offset 4, 4 bytes: inputMethod, signed 32-bit little-endian
// "toggles.settings", 3 bytes uncompressed:
//   offset 0, 1 byte: nightOff
//   offset 1, 1 byte: animalsOff
//   offset 2, 1 byte: soundOff
// Both are single gzip streams (default level) holding exactly these bytes, written together.
void saveSettings(const Settings& settings) {
    uint8_t general[kGeneralSize];
    putInt32(general, settings.viewDistance);
    putInt32(general + 4, settings.inputMethod);
    writeCompressed(kGeneralFile, general, sizeof general);

    const uint8_t toggles[kTogglesSize] = {settings.nightOff, settings.animalsOff, settings.soundOff};
    writeCompressed(kTogglesFile, toggles, sizeof toggles);
}

}  // namespace tov
