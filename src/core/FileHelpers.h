#pragma once
// Every file the game stores is one gzip stream under the given name with ".gz" appended, in
// the working folder. Callers always pass the name without the suffix.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tov {

// Creates or replaces name + ".gz" with `length` bytes of `data`, gzip-compressed at zlib's
// default level. The bytes go to a temporary file in the same folder that is renamed over the
// old file only once it is complete, so a failed or interrupted save keeps the previous copy.
// Returns false when nothing was stored.
bool writeCompressed(const char* name, const void* data, size_t length);

// Inflates name + ".gz" into `buffer`, up to `length` bytes. Returns the number of bytes
// delivered: fewer than `length` for a short file, 0 for a missing file or one that is not
// gzip. Bytes past the delivered count are left untouched.
size_t readCompressed(const char* name, void* buffer, size_t length);

// Reads the whole records of `recordSize` bytes at the start of name + ".gz", at most
// `maxRecords` of them. The buffer starts small and grows only while the file keeps filling
// it, so a record count that a file claims never decides an allocation; a trailing part
// record is dropped.
std::vector<uint8_t> readCompressedRecords(const char* name, size_t recordSize, size_t maxRecords);

// Whether the regular file name + ".gz" exists.
bool fileExists(const char* name);

// Deletes the single file name + ".gz"; nothing happens when it does not exist.
void removeFile(const char* name);

// The file name on disk for a stored name: name + ".gz".
std::string storedFileName(const char* name);

}  // namespace tov
