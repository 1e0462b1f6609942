#pragma once
// A world whose files do not load exactly as stored (world/WorldCheck.h) is kept before anything
// is written over it: every regular file under the set's names is kept, byte for byte and with
// its own name, in a folder of its own under "damaged/" in the working folder,
// "damaged/World<n>-<YYYYMMDD-HHMMSS>/" (the slot and the local time; "-2", "-3" ... when the
// name is taken), the same naming as deleted worlds (world/DeletedWorlds.h). The originals stay
// where they are and the world plays as it loaded. A start-up that does not trust a save's
// journal sets the journal and its temporary files aside in such a folder too.
#include <ctime>
#include <string>
#include <vector>

#include "world/WorldCheck.h"
#include "world/WorldFiles.h"

namespace tov {

constexpr const char* kDamagedFolder = "damaged";

struct KeptFiles {
    bool ok = false;
    std::string folder;  // "damaged/World3-..." (under the root) on success
    std::string reason;  // why nothing could be kept
};

// Keeps every regular file under the names of slot `slot`'s set in `root` (empty: the working
// folder) in a new folder under root/damaged/: a second name for the same file where the file
// system allows it (the next save replaces the name, never the file), a copy otherwise. Folders,
// FIFOs and the like are left where they are. Fails, keeping nothing, when the folder cannot be
// made or a file cannot be kept.
KeptFiles keepDamagedWorld(const std::string& root, int slot, std::time_t now);

// Moves the given files of `root` (stored names without a folder part, e.g. a journal and its
// temporaries) into a new folder under root/damaged/ named for slot `slot`. Files that are gone
// are skipped.
KeptFiles setAsideDamaged(const std::string& root, int slot, std::time_t now, const std::vector<std::string>& files);

// The names of the folders under root/damaged/ that the game made, in name order.
std::vector<std::string> listDamagedWorlds(const std::string& root);

// The problems in short: the first one with its file, and how many more there are.
std::string damageSummary(const std::vector<Problem>& problems);

// At start-up, in the working folder: completes every save whose journal can be trusted
// (core/FileHelpers.h recoverStoredSets with the sizes a world's files have); a world whose
// journal cannot be trusted keeps its files as they are, and the journal and its temporary
// files go into a folder under damaged/ (setAsideDamaged). Returns one warning per such world:
// "Warning: World<n>'s last save was not completed (<why>); its files stay as they were, and
// the journal and temporary files are kept in <folder>".
std::vector<std::string> recoverWorldSets(std::time_t now);

// A stored world as the game opens it: checked, kept when damaged, then loaded.
struct OpenedWorld {
    WorldSnapshot snapshot;         // what loaded (loadWorldSnapshot)
    std::vector<Problem> problems;  // empty when every file loaded as stored
    KeptFiles kept;                 // where the damaged originals are, when there were problems
    // "Warning: World<n> was damaged (<what>); the original files are kept in <folder>", or
    // empty for a whole world.
    std::string warning;
    // False when the world is damaged and its originals could not be kept: saving over them
    // would lose the only copy.
    bool mayOverwrite = true;
};

// Checks the set of slot `slot` in the working folder, keeps its files when it is damaged, and
// loads it.
OpenedWorld openStoredWorld(int slot, std::time_t now);

}  // namespace tov
