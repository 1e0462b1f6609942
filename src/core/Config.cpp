/*
 * Turns the player's settings file into a Config, starting from the built-in defaults and
 * replacing only what a usable line sets. loadConfig reads the bytes and hands the text to
 * readConfig, which goes through it twice: Poco supplies the values, settingLines the line numbers
 * for the warnings. A rejected value adds a warning and leaves its default in place. kActions,
 * kActionHelp and Config::keys share the index of Action, so a new action needs its entry at the
 * same position in each, and kActionCount must grow with them.
 */
#include "core/Config.h"

#include <Poco/Exception.h>
#include <Poco/NumberParser.h>
#include <Poco/Util/PropertyFileConfiguration.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace tov {
namespace {

// The defaults use the same comma-separated syntax as the file, so both go through parseKeyList.
struct ActionEntry {
    const char* name;
    const char* defaults;
};

// Indexed by Action. The defaults are the keys the game has always read.
constexpr ActionEntry kActions[kActionCount] = {
    {"key.forward", "w, up"},
    {"key.back", "s, down"},
    {"key.left", "a"},
    {"key.right", "d"},
    {"key.turnLeft", "left"},
    {"key.turnRight", "right"},
    {"key.jump", "space"},
    {"key.fly", "f"},
    {"key.sneak", "left shift, right shift"},
    {"key.palette", "return, backspace"},
    {"key.hud", "p"},
    {"key.menu", "o"},
    {"key.release", "g"},
    {"key.grab", "h"},
    {"key.screenshot", "f2"},
    {"key.slot1", "1"},
    {"key.slot2", "2"},
    {"key.slot3", "3"},
    {"key.slot4", "4"},
    {"key.slot5", "5"},
    {"key.slot6", "6"},
    {"key.slot7", "7"},
    {"key.slot8", "8"},
    {"key.slot9", "9"},
    {"key.help", "f1"},
};

// What each action does, as the help shows it (indexed by Action; the nine slots share a line).
constexpr const char* kActionHelp[kActionCount] = {
    "walk forward", "walk back", "step left", "step right", "turn left", "turn right",
    "jump, fly up", "fly on or off", "sneak, fly down", "block palette", "hide the display",
    "save, to the menu", "free the pointer", "grab the pointer", "screenshot",
    "", "", "", "", "", "", "", "", "", "this help",
};

// Narrows the half-open range from b to e from both ends; text of nothing but spaces gives an
// empty string. The casts are needed because isspace is undefined for negative char values.
std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Key lookups expect lower case, so this is what lets a player write "Up" or "SPACE".
std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits "w, up" into key codes; on the first name that is empty or unknown, returns false
// with the reason in `error`.
bool parseKeyList(const std::string& value, const KeyLookup& lookup, std::vector<int>& codes, std::string& error) {
    // On failure the list may already hold the names before the bad one, so a caller that must not
    // keep half a list passes a scratch vector.
    codes.clear();
    std::string item;
    std::istringstream in(value);
    while (std::getline(in, item, ',')) {
        const std::string name = lowered(trimmed(item));
        if (name.empty()) {
            error = "an empty key name in \"" + value + "\"";
            return false;
        }
        const int code = lookup(name);
        if (code < 0) {
            error = "\"" + name + "\" is not a key name";
            return false;
        }
        codes.push_back(code);
    }
    // getline yields no last item after a final comma: "w," gives just "w", so the comma is
    // checked on the value itself. An empty value yields no item at all and ends here as "no key
    // given".
    if (codes.empty() || (!value.empty() && value.back() == ',')) {
        error = codes.empty() ? "no key given" : "an empty key name in \"" + value + "\"";
        return false;
    }
    return true;
}

// Accepts only a text that is a finite number from its first character to its last. strtod would
// skip leading spaces, stop quietly at the "x" of "1.5x" and take "inf" or "nan", hence the extra
// tests. `out` may be changed even when the result is false.
bool parseFloat(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out) &&
           !std::isspace(static_cast<unsigned char>(text[0]));
}

bool parseInt(const std::string& text, int& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol reports only what does not fit a long. Where long is wider than int, 3000000000
    // passes it and is caught by the INT_MAX test. `out` is written only on success.
    if (errno != 0 || !end || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// A whole number as text ("-12", "99999999999"), whatever its size.
bool wholeNumberText(const std::string& text) {
    // A sign is skipped only when something follows it, so a lone "-" reaches the digit test and
    // fails there.
    size_t at = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (at >= text.size()) return false;
    for (; at < text.size(); ++at)
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    return true;
}

// The line on which each name is set (the last one, as a later line overrides an earlier
// one), following the property-file rules: blank and comment lines set nothing, and a line
// ending in a single backslash continues on the next line.
std::map<std::string, int> settingLines(const std::string& text) {
    // Poco hands back values without their positions, so the text is scanned again just to find
    // the lines for the warnings.
    std::map<std::string, int> lines;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool continued = false;
    while (std::getline(in, line)) {
        ++number;
        // Files with CRLF line ends keep the "\r" after getline; left there, it would hide a
        // backslash at the end of the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool wasContinued = continued;
        size_t slashes = 0;
        while (slashes < line.size() && line[line.size() - 1 - slashes] == '\\') ++slashes;
        // Backslashes pair up as escaped ones, so only an odd count leaves one that continues the
        // line: two end it, three continue it.
        continued = slashes % 2 == 1;
        // A continuation belongs to the value above and names nothing, even if it contains "=".
        // Its own ending has already been examined, so a value can run over several lines.
        if (wasContinued) continue;
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == '#' || t[0] == '!') {
            // A backslash at the end of a comment does not draw the next line into it.
            continued = false;
            continue;
        }
        // Without a separator `end` is npos and the whole line is taken as the name.
        const size_t end = t.find_first_of("=:");
        lines[trimmed(t.substr(0, end))] = number;
    }
    return lines;
}

std::string warning(int line, const std::string& what) {
    return std::string("Warning: ") + kConfigFileName + " line " + std::to_string(line) + ": " + what;
}

}  // namespace

// The index is not checked: the action must be one of the enumerators.
const char* actionSettingName(Action action) { return kActions[static_cast<int>(action)].name; }
const char* actionDefaultKeys(Action action) { return kActions[static_cast<int>(action)].defaults; }

Config defaultConfig(const KeyLookup& lookup) {
    Config config;
    for (int i = 0; i < kActionCount; ++i) {
        std::string error;
        // The result is ignored: if the lookup does not know a default name, that action keeps the
        // keys parsed before it, and no warning is given.
        parseKeyList(kActions[i].defaults, lookup, config.keys[i], error);
    }
    return config;
}

Config readConfig(std::istream& stream, const KeyLookup& lookup, std::vector<std::string>& warnings) {
    Config config = defaultConfig(lookup);
    // The stream can be read only once but the text is needed twice, so it is copied first.
    std::ostringstream whole;
    whole << stream.rdbuf();
    const std::string text = whole.str();

    Poco::AutoPtr<Poco::Util::PropertyFileConfiguration> file;
    try {
        std::istringstream in(text);
        // The AutoPtr takes over the new object and releases it on every return.
        file = new Poco::Util::PropertyFileConfiguration(in);
    } catch (const Poco::Exception& e) {
        // Poco::Exception derives from std::exception, so it must be caught first for its fuller
        // text to be used. A file that fails to parse leaves all settings at their defaults.
        warnings.push_back(std::string("Warning: ") + kConfigFileName + ": " + e.displayText());
        return config;
    } catch (const std::exception& e) {
        warnings.push_back(std::string("Warning: ") + kConfigFileName + ": " + e.what());
        return config;
    }

    // Lines in file order, so the warnings read top to bottom.
    std::map<int, std::string> byLine;
    // A line sets at most one name, so turning the map round loses no entry.
    for (const auto& [name, line] : settingLines(text)) byLine[line] = name;

    for (const auto& [line, name] : byLine) {
        std::string value;
        try {
            // The raw form leaves "${...}" in a value unexpanded, so warnings quote what the
            // player wrote. It throws when Poco holds nothing under the name.
            value = file->getRawString(name);
        } catch (const std::exception&) {
            warnings.push_back(warning(line, "\"" + name + "\" cannot be read"));
            continue;
        }
        if (name.empty()) {
            warnings.push_back(warning(line, "a value without a name"));
            continue;
        }
        bool known = false;
        for (int i = 0; i < kActionCount; ++i) {
            if (name != kActions[i].name) continue;
            known = true;
            // Parsed into a scratch list, so a line with one bad key, such as "w, nokey", leaves
            // the action's default keys whole.
            std::vector<int> codes;
            std::string error;
            if (parseKeyList(value, lookup, codes, error))
                config.keys[i] = codes;
            else
                warnings.push_back(warning(line, error + " for " + name));
        }
        if (known) continue;
        if (name == "mouse.sensitivity") {
            double v = 0;
            if (!parseFloat(value, v))
                warnings.push_back(warning(line, "\"" + value + "\" is not a number for mouse.sensitivity"));
            // Compared as the float it is kept in: the number 0.1 lies just below the float 0.1f.
            else if (static_cast<float>(v) < kMinMouseSensitivity || static_cast<float>(v) > kMaxMouseSensitivity)
                warnings.push_back(warning(line, "mouse.sensitivity " + value + " is outside 0.1 to 10"));
            else
                config.mouseSensitivity = static_cast<float>(v);
        } else if (name == "mouse.invert") {
            bool v = false;
            // Poco also accepts words such as "yes" and "off", not just the two that the warning
            // names.
            if (Poco::NumberParser::tryParseBool(value, v))
                config.mouseInvert = v;
            else
                warnings.push_back(warning(line, "\"" + value + "\" is not true or false for mouse.invert"));
        } else if (name == "autosave.seconds") {
            int v = 0;
            // Three cases get their own wording: 99999999999 is out of range, "12x" is not a whole
            // number, and -5 parses but is below 0.
            if (!parseInt(value, v))
                warnings.push_back(warning(line, wholeNumberText(value)
                                                     ? "autosave.seconds " + value + " is out of range (0 to " +
                                                           std::to_string(INT_MAX) + ")"
                                                     : "\"" + value + "\" is not a whole number for autosave.seconds"));
            else if (v < 0)
                warnings.push_back(warning(line, "autosave.seconds " + value + " is below 0"));
            else
                config.autosaveSeconds = v;
        } else {
            warnings.push_back(warning(line, "unknown name \"" + name + "\""));
        }
    }
    return config;
}

std::vector<std::string> controlsHelp(const Config& config, const KeyName& keyName) {
    // Joins the names of an action's keys; the separator is left out before the first.
    const auto keys = [&](int action, const char* between) {
        std::string text;
        for (int code : config.keys[action]) text += (text.empty() ? "" : between) + keyName(code);
        return text;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < kActionCount; ++i) {
        if (i == static_cast<int>(Action::Slot1)) {
            std::string slots;
            for (int k = 0; k < 9; ++k) slots += (k ? "  " : "") + keys(i + k, ",");
            lines.push_back("hotbar slots 1 to 9: " + slots);
            // Together with the loop's own step this passes the nine slot rows: from 15 to 23,
            // then on to 24, the help key.
            i += 8;
            continue;
        }
        lines.push_back(std::string(kActionHelp[i]) + ": " + keys(i, ", "));
    }
    // The mouse buttons, the wheel and Escape have no row in the table, so their lines are fixed
    // text.
    lines.push_back("left button: remove a block, strike an animal");
    lines.push_back("right button: place the held item, use a door or the igniter");
    lines.push_back("wheel: the next or previous hotbar slot");
    lines.push_back("escape: close this help, elsewhere quit");
    return lines;
}

Config loadConfig(const std::string& path, const KeyLookup& lookup, std::vector<std::string>& warnings) {
    // Opened without blocking and then looked at: a FIFO or a device under the name is never
    // read (a FIFO without a writer would hold the start for good).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A missing file, or a path that leads through something that is not a folder, is the
        // normal case without own controls and stays silent.
        if (errno != ENOENT && errno != ENOTDIR)
            warnings.push_back(std::string("Warning: ") + kConfigFileName + ": cannot be opened (" +
                               std::strerror(errno) + "); the game's own controls are used");
        return defaultConfig(lookup);
    }
    struct stat st;
    // Asks the open descriptor rather than the path, so the file examined is the one that is read.
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        // The failed fstat is tested first because st holds nothing usable then.
        const std::string what = !statted               ? std::string("cannot be read (") + std::strerror(errno) + ")"
                                 : S_ISDIR(st.st_mode)  ? "a folder, not a file"
                                 : S_ISFIFO(st.st_mode) ? "a FIFO, not a file"
                                                        : "not a regular file";
        ::close(fd);
        warnings.push_back(std::string("Warning: ") + kConfigFileName + ": " + what + "; the game's own controls are used");
        return defaultConfig(lookup);
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt a read before it delivers anything; that is no error, so the read
        // is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            warnings.push_back(std::string("Warning: ") + kConfigFileName + ": cannot be read (" +
                               std::strerror(errno) + "); the game's own controls are used");
            // What was read so far is dropped: half a file would apply some of the player's
            // settings and silently lose the rest.
            return defaultConfig(lookup);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    std::istringstream in(text);
    return readConfig(in, lookup, warnings);
}

}  // namespace tov
