/*
 * Runs the world tool's command line: the arguments are sorted into options and positional words,
 * the first word picks a command, and that command returns the exit code, 0 for success and 1 for
 * a refusal or failure. Commands test their word count, the folder and the slots before they touch
 * a world, and explain a refusal on the error stream. Map, copy and restore go on only with a
 * source set that passed its check. Copy and restore share copySet, which replaces the target in
 * one commit.
 */
#include "worldtool/WorldTool.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/FileHelpers.h"
#include "world/AnimalRecord.h"
#include "world/DamagedWorlds.h"
#include "world/Terrain.h"
#include "world/DeletedWorlds.h"
#include "world/WorldFiles.h"
#include "worldtool/Check.h"
#include "worldtool/WorldMap.h"
#include "worldtool/WorldSet.h"

namespace tov {
namespace {

// A world image inflating past this many bytes is shown as "more than" it.
constexpr size_t kListedImageLimit = 16 * static_cast<size_t>(Terrain::kCellCount);
// Companion files are copied whole up to this size; no world the game saves comes near it.
constexpr size_t kCopiedFileLimit = 64u << 20;

// When error is set, parsing stopped there and the other fields may be only partly filled, so it
// has to be looked at first.
struct Arguments {
    std::vector<std::string> positional;
    bool force = false;
    bool deleted = false;
    bool damaged = false;
    int scale = 1;
    std::string atlas;
    std::string error;
};

// Options may stand anywhere among the words. positional keeps the remaining words in order, with
// the command at index 0 and its own arguments from index 1; args[0] is skipped.
Arguments parse(const std::vector<std::string>& args) {
    Arguments a;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--force") {
            a.force = true;
        } else if (s == "--deleted") {
            a.deleted = true;
        } else if (s == "--damaged") {
            a.damaged = true;
        } else if (s == "--help") {
            // Put in front of the words read so far, so that "copy 1 2 --help" shows the help and
            // copies nothing.
            a.positional.insert(a.positional.begin(), "help");
        } else if (s == "--scale" || s == "--atlas") {
            if (i + 1 >= args.size()) {
                a.error = s + " needs a value";
                return a;
            }
            // The next word is taken as the value whatever it looks like: "--atlas --force" names
            // an atlas file "--force" and does not set force.
            const std::string& v = args[++i];
            if (s == "--atlas") {
                a.atlas = v;
                continue;
            }
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so "4x" leaves end on the x and
            // is refused. An empty value leaves end on the terminator and needs its own test. A
            // number too large for a long comes back as the largest long and fails the range test.
            if (v.empty() || *end != '\0' || n < 1 || n > 16) {
                a.error = "--scale takes a whole number from 1 to 16, not \"" + v + "\"";
                return a;
            }
            a.scale = static_cast<int>(n);
        } else if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
            // Only words longer than two characters that start with "--" count as options, so "-h"
            // and a bare "--" are kept as positional words.
            a.error = "unknown option " + s;
            return a;
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// The folder must be there and readable; "" stands for the current folder.
bool readableFolder(const std::string& folder, std::ostream& err) {
    const std::string shown = folder.empty() ? "." : folder;
    DIR* dir = opendir(shown.c_str());
    if (!dir) {
        err << "tovarine-world: cannot read the folder " << shown << ": " << std::strerror(errno) << "\n";
        return false;
    }
    closedir(dir);
    return true;
}

// The slot named by `text`, or 0 after a message.
int slotArgument(const std::string& text, std::ostream& err) {
    const int slot = parseWorldSlot(text);
    if (slot == -1)
        err << "tovarine-world: " << text << " is outside the world slots " << kFirstWorldSlot << " to "
            << kLastWorldSlot << "\n";
    else if (slot == 0)
        err << "tovarine-world: \"" << text << "\" names no world (a slot number 1 to 64 or a name like World3)\n";
    // Both failures, 0 and -1, become 0 here, so callers have a single value to test after the
    // message is out.
    return slot > 0 ? slot : 0;
}

bool occupiedOrSay(const WorldSet& set, std::ostream& err) {
    if (set.occupied()) return true;
    err << "tovarine-world: slot " << set.slot() << " holds no world (" << shownName(set.base()) << " is missing)\n";
    return false;
}

// Prints the problems of a set; true when there are none.
bool checkedOrSay(const WorldSet& set, std::ostream& err) {
    const std::vector<Problem> problems = checkWorld(set);
    for (const Problem& p : problems) err << p.file << ": " << p.message << "\n";
    if (problems.empty()) return true;
    err << "tovarine-world: World" << set.slot() << " does not load as stored (" << problems.size()
        << (problems.size() == 1 ? " problem" : " problems") << ")\n";
    return false;
}

// The newest change among the stored files of the set, in UTC. Files that cannot be found are
// passed over; if none is found, the time stays 0 and reads 1970-01-01 00:00:00 UTC.
std::string whenModified(const WorldSet& set) {
    std::vector<std::string> names;
    for (const WorldFileEntry& entry : kWorldFiles) names.push_back(set.file(entry.file));
    time_t newest = 0;
    for (const std::string& n : names) {
        struct stat st;
        if (::stat(storedFileName(n.c_str()).c_str(), &st) == 0 && st.st_mtime > newest) newest = st.st_mtime;
    }
    struct tm utc;
    gmtime_r(&newest, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// The two kept-world lists and the slot list share the format of listLine. With both options
// given, --deleted is handled first and --damaged has no effect.
int listCommand(const Arguments& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() > 2) {
        err << "tovarine-world: list takes at most a folder\n";
        return 1;
    }
    const std::string folder = a.positional.size() == 2 ? a.positional[1] : "";
    if (!readableFolder(folder, err)) return 1;
    if (a.deleted) {
        // A deleted world's line starts with its folder's name instead of a slot.
        const std::string parent = (folder.empty() ? std::string() : folder + "/") + kDeletedFolder;
        for (const std::string& name : listDeletedWorlds(folder)) {
            const int slot = deletedWorldSlot(name);
            // The kept set lies in a folder of its own but still carries its old slot in its file
            // names, so that slot is needed to find it. Folders without a world image are left
            // out.
            if (!WorldSet(parent + "/" + name, slot).occupied()) continue;
            const std::string line = listLine(parent + "/" + name, slot);
            // listLine starts with the slot number, and cutting off as many characters as it has
            // digits leaves the rest: for slot 12, "12  image ..." loses two characters and the
            // folder's name takes their place.
            out << name << line.substr(std::to_string(slot).size()) << "\n";
        }
        return 0;
    }
    if (a.damaged) {
        // The originals of damaged worlds: the folder's name (under damaged/) and what it holds.
        const std::string parent = (folder.empty() ? std::string() : folder + "/") + kDamagedFolder;
        for (const std::string& name : listDamagedWorlds(folder)) {
            const int slot = deletedWorldSlot(name);
            // Unlike a deleted world, an original without its image still gets a line, so the
            // folder does not go unnoticed.
            if (WorldSet(parent + "/" + name, slot).occupied()) {
                const std::string line = listLine(parent + "/" + name, slot);
                out << kDamagedFolder << "/" << name << line.substr(std::to_string(slot).size()) << "\n";
            } else {
                out << kDamagedFolder << "/" << name << "  no world image\n";
            }
        }
        return 0;
    }
    // Slots are tried in number order, which sorts the list. A folder without worlds prints
    // nothing and still counts as success.
    for (int slot = kFirstWorldSlot; slot <= kLastWorldSlot; ++slot)
        if (WorldSet(folder, slot).occupied()) out << listLine(folder, slot) << "\n";
    return 0;
}

int checkCommand(const Arguments& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() < 2 || a.positional.size() > 3) {
        err << "tovarine-world: check takes a world and at most a folder\n";
        return 1;
    }
    const std::string folder = a.positional.size() == 3 ? a.positional[2] : "";
    if (!readableFolder(folder, err)) return 1;
    const int slot = slotArgument(a.positional[1], err);
    if (slot == 0) return 1;
    const WorldSet set(folder, slot);
    // The occupied test comes first, so an empty slot gets one plain message instead of a list of
    // file problems.
    if (!occupiedOrSay(set, err) || !checkedOrSay(set, err)) return 1;
    out << "World" << slot << ": every file loads as stored\n";
    return 0;
}

// The set is checked before anything is drawn, because the result of loading the snapshot further
// down is placed in the terrain without a test of its own.
int mapCommand(const Arguments& a, const ToolSetting& setting, std::ostream& out, std::ostream& err) {
    if (a.positional.size() < 3 || a.positional.size() > 4) {
        err << "tovarine-world: map takes a world, the picture's file name and at most a folder\n";
        return 1;
    }
    const std::string folder = a.positional.size() == 4 ? a.positional[3] : "";
    if (!readableFolder(folder, err)) return 1;
    const int slot = slotArgument(a.positional[1], err);
    if (slot == 0) return 1;
    const WorldSet set(folder, slot);
    if (!occupiedOrSay(set, err) || !checkedOrSay(set, err)) return 1;

    TileColours tiles;
    std::string error;
    bool loaded = false;
    // An atlas named by the user is the only one tried; a failure there does not fall back on the
    // paths of the setting.
    if (!a.atlas.empty()) {
        loaded = tiles.load(a.atlas, error);
    } else {
        // The paths are tried in order and the first that loads wins. If all fail, error holds the
        // message of the last one; it stays empty only when there was no path to try.
        for (const std::string& path : setting.atlasPaths)
            if ((loaded = tiles.load(path, error))) break;
    }
    if (!loaded) {
        err << "tovarine-world: " << (error.empty() ? "no atlas to colour the map with" : error) << "\n";
        return 1;
    }

    Terrain terrain(0, 0);
    placeWorldSnapshot(loadWorldSnapshot(set.base().c_str()), terrain);
    const Picture picture = mapWorld(terrain, tiles, a.scale);
    if (!writePicture(a.positional[2], picture)) {
        err << "tovarine-world: cannot write the picture " << a.positional[2] << "\n";
        return 1;
    }
    out << "World" << slot << ": " << picture.width << " x " << picture.height << " map written to " << a.positional[2]
        << "\n";
    return 0;
}

// The stored bytes of one file, whole (the set has passed its check, so they are all there),
// handed to the set being written.
bool addCopy(StoredSetWriter& set, const std::string& from, const std::string& to, std::ostream& err) {
    // The probe supplies the inflated size, so the buffer can be made to fit before the file is
    // read for its contents.
    const StoredStream s = probeStored(from, kCopiedFileLimit);
    std::vector<uint8_t> bytes(s.size);
    // Anything but the full count is a failure, so a file that shrank after the probe is not
    // copied in part.
    if (readCompressed(from.c_str(), bytes.data(), bytes.size()) != bytes.size()) {
        err << "tovarine-world: cannot read " << shownName(from) << "\n";
        return false;
    }
    if (!set.add(to.c_str(), bytes.data(), bytes.size())) {
        err << "tovarine-world: cannot write " << shownName(set.failedFile()) << ": " << set.reason() << "\n";
        return false;
    }
    return true;
}

// The whole set is written as the game saves a world: every file to a temporary first, then
// all replaced together, so a copy cut short leaves the old target (or none) and never a mix.
// A set whose last save left a journal is half old, half new until the game's next start deals
// with it: nothing copies from it or over it before.
bool noPendingSave(const WorldSet& set, std::ostream& err) {
    // The caller has to ask this for both ends of a copy, as one call looks only at the journal of
    // the set it is given.
    if (!inspectJournal(set.base()).present) return true;
    err << "tovarine-world: World" << set.slot() << " has an unfinished save (" << shownName(set.base() + ".journal")
        << "); start the game once, which completes it or sets it aside\n";
    return false;
}

// Works in a fixed order: companions the source has, then the image, then the commit, and only
// after it the clearing of leftovers. Returns false after a message at the first file that fails.
bool copySet(const WorldSet& from, const WorldSet& to, std::ostream& err) {
    StoredSetWriter set(to.base());
    for (const WorldFileEntry& entry : kWorldFiles) {
        if (entry.file == WorldFile::Image) continue;  // the image last, as before
        const std::string source = from.file(entry.file);
        // A companion the source lacks is no error; it is skipped here and its counterpart in the
        // target is dealt with after the commit.
        if (fileExists(source.c_str()) && !addCopy(set, source, to.file(entry.file), err)) return false;
    }
    // The image is required: unlike the companions it is not tested for existence first, so a
    // missing one makes the copy fail.
    if (!addCopy(set, from.base(), to.base(), err)) return false;
    if (!set.commit()) {
        err << "tovarine-world: cannot write " << shownName(set.failedFile()) << ": " << set.reason() << "\n";
        return false;
    }
    // Companions of a replaced world that the source does not have would load with the copy.
    for (const WorldFileEntry& entry : kWorldFiles) {
        const std::string target = to.file(entry.file);
        // Waiting until the commit has succeeded means a failed copy does not cost the old world
        // its companions. The loop covers the image's entry as well, but the source has an image
        // by now, so the target's stays.
        if (!fileExists(from.file(entry.file).c_str()) && fileExists(target.c_str())) removeFile(target.c_str());
    }
    return true;
}

// The tests run from the words to the disk, and nothing is written until copySet, so a refusal at
// any earlier point leaves both slots as they were.
int copyCommand(const Arguments& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() < 3 || a.positional.size() > 4) {
        err << "tovarine-world: copy takes two worlds and at most a folder\n";
        return 1;
    }
    const std::string folder = a.positional.size() == 4 ? a.positional[3] : "";
    if (!readableFolder(folder, err)) return 1;
    const int fromSlot = slotArgument(a.positional[1], err);
    if (fromSlot == 0) return 1;
    const int toSlot = slotArgument(a.positional[2], err);
    if (toSlot == 0) return 1;
    // The parsed numbers are compared, not the words, so "copy 3 World3" is caught too, even with
    // --force.
    if (fromSlot == toSlot) {
        err << "tovarine-world: World" << fromSlot << " cannot be copied onto itself\n";
        return 1;
    }
    const WorldSet from(folder, fromSlot), to(folder, toSlot);
    if (!occupiedOrSay(from, err)) return 1;
    if (to.occupied() && !a.force) {
        err << "tovarine-world: slot " << toSlot << " holds a world already; add --force to replace it\n";
        return 1;
    }
    // The target is asked about a journal too, since --force may replace a world there. Only the
    // source is checked for problems, so a damaged target can be overwritten.
    if (!noPendingSave(from, err) || !noPendingSave(to, err) || !checkedOrSay(from, err)) return 1;
    if (!copySet(from, to, err)) return 1;
    out << "World" << fromSlot << " copied to World" << toSlot << "\n";
    return 0;
}

// restore <deleted name> [slot] [folder]: the second argument is a slot when it names one.
int restoreCommand(const Arguments& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() < 2 || a.positional.size() > 4) {
        err << "tovarine-world: restore takes the name of a deleted world, at most a slot and a folder\n";
        return 1;
    }
    const std::string& name = a.positional[1];
    // The slot the world had before it was deleted, read from its folder's name. It names the
    // files inside the kept folder and is the default target.
    const int ownSlot = deletedWorldSlot(name);
    if (ownSlot == 0) {
        err << "tovarine-world: \"" << name << "\" is not the name of a deleted world (see list --deleted)\n";
        return 1;
    }
    // Index of the first word not yet used; it moves on only if the word after the name turns out
    // to be a slot.
    size_t next = 2;
    int toSlot = ownSlot;
    // Compared with 0 and not with > 0, so that "70" is reported as a slot out of range instead of
    // being taken for a folder. A folder called "3" is read as a slot here; written "./3" it is
    // taken as the folder.
    if (a.positional.size() > next && parseWorldSlot(a.positional[next]) != 0) {
        toSlot = slotArgument(a.positional[next++], err);
        if (toSlot == 0) return 1;
    }
    // The first count allows four words, which fits only when a slot was given. For "restore name
    // saves more" next is still 2, and four words are more than 3, so the extra one is refused.
    if (a.positional.size() > next + 1) {
        err << "tovarine-world: restore takes the name of a deleted world, at most a slot and a folder\n";
        return 1;
    }
    const std::string folder = a.positional.size() > next ? a.positional[next] : "";
    if (!readableFolder(folder, err)) return 1;
    const std::string kept = (folder.empty() ? std::string() : folder + "/") + kDeletedFolder + "/" + name;
    // The two ends may differ in slot as well as folder: the kept files are found under their own
    // slot's names and written under the target's.
    const WorldSet from(kept, ownSlot), to(folder, toSlot);
    if (!from.occupied()) {
        err << "tovarine-world: no deleted world " << name << " (" << shownName(from.base()) << " is missing)\n";
        return 1;
    }
    if (to.occupied() && !a.force) {
        err << "tovarine-world: slot " << toSlot << " holds a world already; add --force to replace it\n";
        return 1;
    }
    // The kept files are deleted below, so both the check and the whole copy must have succeeded
    // before going on.
    if (!checkedOrSay(from, err) || !copySet(from, to, err)) return 1;
    // Restored: the kept copy is no longer needed.
    for (const WorldFileEntry& entry : kWorldFiles) removeFile(from.file(entry.file).c_str());
    // rmdir removes only an empty folder, so one that holds anything besides the world's files
    // stays and is reported. The world is back in its slot by then, so the command still ends with
    // success.
    if (::rmdir(kept.c_str()) != 0)
        err << "tovarine-world: " << kept << " could not be removed: " << std::strerror(errno) << "\n";
    out << name << " restored to World" << toSlot << "\n";
    return 0;
}


}  // namespace

const char* worldToolUsage() {
    return "usage: tovarine-world <command> ...\n"
           "  list [folder]                        one line per world: slot, image bytes, entities,\n"
           "                                       animals, spawn cell, last change\n"
           "  check <world> [folder]               reads every file of the world as the game does\n"
           "                                       and names each problem by file\n"
           "  map <world> <out.png> [folder] [--scale n] [--atlas texmap.png]\n"
           "                                       a top-down picture, one pixel (n x n) a column\n"
           "  copy <from> <to> [folder] [--force]  copies a world to another slot\n"
           "  list --deleted [folder]              the deleted worlds kept under deleted/\n"
           "  list --damaged [folder]              the originals of damaged worlds kept under damaged/\n"
           "  restore <deleted name> [slot] [folder] [--force]\n"
           "                                       brings a deleted world back (into its own slot\n"
           "                                       unless one is given)\n"
           "<world> is a slot number from 1 to 64 or a name such as World3; the folder is the\n"
           "current one unless given.\n";
}

namespace {

// "  hotbar <the nine items>  cart <its cell>" for what the set keeps, "none" for either
// the world does not have (no file, or for the cart one that holds no placed cart).
std::string hotbarAndCart(const WorldSnapshot& stored) {
    std::string text = "  hotbar";
    if (stored.withHotbar) {
        for (int item : stored.hotbar.items) text += " " + std::to_string(item);
    } else {
        text += " none";
    }
    text += "  cart ";
    // The cart's coordinates are cast to int, which drops any fraction: 12.7 is shown as 12.
    const CartRecord& c = stored.cart;
    if (stored.withCart && c.placed)
        text += std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(c.y)) + " " +
                std::to_string(static_cast<int>(c.z));
    else
        text += "none";
    return text;
}

}  // namespace

// The line must begin with the bare slot number, because listCommand cuts off that many digits to
// put a folder's name there. The set is not checked first, so a caller wanting only sound worlds
// has to do that itself.
std::string listLine(const std::string& folder, int slot) {
    const WorldSet set(folder, slot);
    // The limit keeps a huge image from being measured to its end for the sake of one line; past
    // it the text says "more than".
    const StoredStream image = probeStored(set.base(), kListedImageLimit);
    const WorldSnapshot stored = loadWorldSnapshot(set.base().c_str());
    Terrain terrain(0, 0);
    // The terrain is filled only to learn how many entities the snapshot places, and is dropped at
    // the end.
    const int entities = placeWorldSnapshot(stored, terrain);
    const size_t animals = stored.withAnimals ? unpackAnimals(stored.animalRecords).size() : 0;
    std::string spawn = "none";
    const int32_t* cell = stored.spawn;
    // A single coordinate of -1 is enough to count as no spawn cell, so 5 -1 7 is shown as "none".
    if (cell[0] != -1 && cell[1] != -1 && cell[2] != -1)
        spawn = std::to_string(cell[0]) + " " + std::to_string(cell[1]) + " " + std::to_string(cell[2]);
    return std::to_string(slot) + "  image " + (image.overLimit ? "more than " + std::to_string(kListedImageLimit)
                                                                  : std::to_string(image.size)) +
           " bytes  entities " + std::to_string(entities) + "  animals " + std::to_string(animals) +
           "  spawn " + spawn + hotbarAndCart(stored) + "  modified " + whenModified(set);
}

// Help goes to the output stream and returns 0. A bad option, a missing command and an unknown one
// put the usage on the error stream after their message and return 1.
int runWorldTool(const std::vector<std::string>& args, const ToolSetting& setting, std::ostream& out,
                 std::ostream& err) {
    const Arguments a = parse(args);
    // Tested before the command is looked at, so a bad option stops the run even when "--help"
    // came earlier.
    if (!a.error.empty()) {
        err << "tovarine-world: " << a.error << "\n" << worldToolUsage();
        return 1;
    }
    const std::string command = a.positional.empty() ? "" : a.positional[0];
    if (command == "help" || command == "-h") {
        out << worldToolUsage();
        return 0;
    }
    if (command == "list") return listCommand(a, out, err);
    if (command == "check") return checkCommand(a, out, err);
    if (command == "map") return mapCommand(a, setting, out, err);
    if (command == "copy") return copyCommand(a, out, err);
    if (command == "restore") return restoreCommand(a, out, err);
    err << (command.empty() ? std::string("tovarine-world: no command\n")
                            : "tovarine-world: unknown command " + command + "\n")
        << worldToolUsage();
    return 1;
}

}  // namespace tov
