#pragma once
// The check of one stored world set: every file read with the game's own loaders, and each
// thing that would make the set load otherwise than stored (dropped, cut, refused or not read
// at all) reported against the file that holds it. The game checks a world this way before it
// loads it; the world tool's `check` prints the same list.
#include <cstddef>
#include <string>
#include <vector>

#include "core/FileHelpers.h"

namespace tov {

struct Problem {
    std::string file;     // the file on disk, e.g. "World1.dump.entities.gz"
    std::string message;  // what is wrong with it
};

// The highest eye cell the player's movement allows: the eye flies up to 69, above the
// world's top cell, and is saved there.
constexpr int kHighestSpawnY = 69;

// At most this many record problems are listed per file; the rest are counted in one line.
constexpr int kRecordProblemsShown = 20;

// Every problem of the set whose base name is `base` ("World3.dump", with a folder part when
// the set is not in the working folder), in file order (image, entity files, spawn, animal
// files, hotbar, cart). Anything under one of the set's names that is not a regular file the
// game can read is a problem of its own, and so is the journal of a save that was not finished.
// Empty when the set would load in the game exactly as it is stored.
std::vector<Problem> checkWorldFiles(const std::string& base);

// The journal of an unfinished save of the set (core/FileHelpers.h inspectJournal) in words:
// what the next start will do with it; empty when there is none.
std::string journalProblem(const std::string& base);

// Whether a file of a world's set can have the size a save of the game writes: `target` a
// stored name such as "World3.dump.edescr.gz" and `size` the bytes it inflates to. Empty when
// it can (or when the name is no world's), otherwise why not. The rule a start-up trusts a
// world's journal by.
std::string worldFileSizeProblem(const std::string& target, size_t size);

// What a stored file (name + ".gz") holds, read to its end without keeping the bytes.
struct StoredStream {
    StoredStatus status = StoredStatus::Missing;
    bool exists = false;     // a regular file stands under the name
    bool gzip = false;       // starts with the gzip magic bytes
    bool complete = false;   // the stream ends with a trailer whose check and length agree
    bool damaged = false;    // zlib found the data inconsistent (bad block, bad check value)
    bool trailing = false;   // bytes follow the end of the gzip stream
    bool overLimit = false;  // the stream inflates to more than the limit (counting stopped)
    size_t size = 0;         // inflated bytes, at most limit + 1
    std::string detail;      // zlib's message for a damaged stream, the system's for an open failure
};

// Inflates the stored file name + ".gz" through the game's reader, counting at most limit + 1
// bytes, so neither a huge file nor a small bomb costs more than that much inflating.
StoredStream probeStored(const std::string& name, size_t limit);

// The file name on disk as messages show it: the stored name with ".gz", without the folder.
std::string shownName(const std::string& name);

// What stands under the stored name name + ".gz" when it is not a regular file the game can
// read, in a few words ("a FIFO, not a file", "a link to nothing", "cannot be read (...)");
// empty for a readable regular file or when nothing is there.
std::string oddEntry(const std::string& name);

}  // namespace tov
