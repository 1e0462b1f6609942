#pragma once
// The pairs of stored files that hold a record count and the records themselves: the entities
// and the animals of a world (world/WorldFiles.h names them). One reader finds what
// a pair holds; each caller decides what a missing file, a short or negative count and a count
// past its bound mean for its own list.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tov {

struct CountedRecords {
    enum class Status {
        Missing,     // the count file or the records file does not exist; nothing was read
        ShortCount,  // the count file holds fewer than four bytes; no records were read
        Counted      // the count was read, and the records after it
    };
    Status status = Status::Missing;
    int32_t count = 0;             // the count as stored (Counted only)
    std::vector<uint8_t> records;  // whole records in file order: at most the count when it is
                                   // 0 or more, as many as the file holds when it is negative,
                                   // and never more than the bound
    bool more = false;             // the records file went on past the records asked for (the
                                   // count or the bound): the list was cut
};

// The int32 little-endian count at the start of the stored file `name`; false when the file
// holds fewer than four bytes (or cannot be read).
bool readCountFile(const char* name, int32_t& count);

// Reads the pair in one pass over each file. The record buffer grows with the bytes that really
// arrive, so no count decides an allocation.
CountedRecords readCountedRecords(const char* countFile, const char* recordFile, size_t recordSize, size_t bound);

}  // namespace tov
