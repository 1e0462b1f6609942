#pragma once
// A deleted world is not gone: its files move into a folder of its own under "deleted/" in the
// working folder, "deleted/World<n>-<YYYYMMDD-HHMMSS>/", named after the slot and the local time
// of the deletion ("-2", "-3" ... when that name is taken), keeping their own names. The world
// tool lists such folders and restores them into a slot.
#include <ctime>
#include <string>
#include <vector>

namespace tov {

constexpr const char* kDeletedFolder = "deleted";

// The folder name (without "deleted/") for slot `slot` deleted at local time `when`:
// "World3-20270104-140503".
std::string deletedWorldName(int slot, const std::tm& when);

// The slot a deleted folder's name stands for ("World3-20270104-140503" -> 3), or 0 when the
// name is not one the game gives (also for anything holding a path separator).
int deletedWorldSlot(const std::string& name);

struct DeleteResult {
    bool ok = false;
    std::string folder;  // "deleted/World3-..." on success
    std::string reason;  // why nothing was moved
};

// Moves the files of slot `slot` in `root` (empty: the working folder) into a new folder under
// root/deleted/, the image first (which frees the slot), then each other file of the set
// (world/WorldFiles.h) that exists. When
// the folder cannot be made or the image cannot be moved, nothing is moved and the world stays.
DeleteResult moveWorldToDeleted(const std::string& root, int slot, std::time_t now);

// The names of the folders under root/deleted/ that the game made, in name order.
std::vector<std::string> listDeletedWorlds(const std::string& root);

}  // namespace tov
