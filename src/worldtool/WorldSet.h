#pragma once
// One world set in a folder, as the world tool sees it: the slot's file names and what a
// stored file really holds (a gzip stream, whole or not, and how many bytes it inflates to).
#include <cstddef>
#include <cstdint>
#include <string>

#include "world/WorldCheck.h"
#include "world/WorldFiles.h"

namespace tov {

// The stored names (without ".gz") of the files of slot `slot` in `folder`: the base name
// "World%d.dump", then each companion as base + suffix. An empty folder is the current one.
class WorldSet {
public:
    WorldSet(const std::string& folder, int slot);

    int slot() const { return slot_; }
    // "World3.dump" in the folder, the name the game's file helpers take.
    const std::string& base() const { return base_; }
    // The stored name of one file of the set (world/WorldFiles.h).
    std::string file(WorldFile which) const { return worldFileName(base_, which); }
    // Whether anything stands under the image's name (a folder too): the game's rule for an
    // occupied slot.
    bool occupied() const;

private:
    int slot_;
    std::string base_;
};

// "World3", "World3.dump", "3" (with or without a folder part) -> 3; 0 when the text names no
// slot, -1 when it names a slot number outside 1..64.
int parseWorldSlot(const std::string& text);

}  // namespace tov
