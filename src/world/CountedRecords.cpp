/*
 * Loads a counted list in two steps: the count is read first and then limits how many records are
 * taken from the second file.
 */
#include "world/CountedRecords.h"

#include <algorithm>

#include "core/ByteOrder.h"
#include "core/FileHelpers.h"

namespace tov {

bool readCountFile(const char* name, int32_t& count) {
    uint8_t bytes[4];
    if (readCompressed(name, bytes, sizeof bytes) != sizeof bytes) return false;
    count = getInt32(bytes);
    return true;
}

CountedRecords readCountedRecords(const char* countFile, const char* recordFile, size_t recordSize, size_t bound) {
    CountedRecords found;
    if (!fileExists(recordFile) || !fileExists(countFile)) return found;
    if (!readCountFile(countFile, found.count)) {
        found.status = CountedRecords::Status::ShortCount;
        return found;
    }
    found.status = CountedRecords::Status::Counted;
    // With a bound of 1024, a count of 5 asks for 5 records, 3000 for 1024, and -1 also for 1024.
    const size_t wanted = found.count < 0 ? bound : std::min(static_cast<size_t>(found.count), bound);
    found.records = readCompressedRecords(recordFile, recordSize, wanted, &found.more);
    return found;
}

}  // namespace tov
