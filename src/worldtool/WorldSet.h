#pragma once
// One world set in a folder, as the world tool sees it: the slot's file names and what a
// stored file really holds (a gzip stream, whole or not, and how many bytes it inflates to).
#include <cstddef>
#include <cstdint>
#include <string>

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

// What a stored file (name + ".gz") holds, read to its end without keeping the bytes.
struct StoredStream {
    bool exists = false;
    bool gzip = false;       // starts with the gzip magic bytes
    bool complete = false;   // the stream ends with a trailer whose check and length agree
    bool damaged = false;    // zlib found the data inconsistent (bad block, bad check value)
    bool trailing = false;   // bytes follow the end of the gzip stream
    bool overLimit = false;  // the stream inflates to more than the limit (counting stopped)
    size_t size = 0;         // inflated bytes, at most limit + 1
    std::string detail;      // zlib's message for a damaged stream
};

// Inflates the stored file name + ".gz" through the game's reader, counting at most limit + 1
// bytes, so neither a huge file nor a small bomb costs more than that much inflating.
StoredStream probeStored(const std::string& name, size_t limit);

// The file name on disk as messages show it: the stored name with ".gz", without the folder.
std::string shownName(const std::string& name);

// "World3", "World3.dump", "3" (with or without a folder part) -> 3; 0 when the text names no
// slot, -1 when it names a slot number outside 1..64.
int parseWorldSlot(const std::string& text);

}  // namespace tov
