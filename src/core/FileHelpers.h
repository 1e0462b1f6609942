#pragma once
// Every file the game stores is one gzip stream under the given name with ".gz" appended, in
// the working folder. Callers always pass the name without the suffix.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tov {

// Creates or replaces name + ".gz" with `length` bytes of `data`, gzip-compressed at zlib's
// default level. The bytes go to a temporary file of this process in the same folder that is
// renamed over the old file only once it is complete, so a failed or interrupted save keeps
// the previous copy. Returns false when nothing was stored.
bool writeCompressed(const char* name, const void* data, size_t length);

// How reading a stored file went: whole, or why not.
enum class StoredStatus {
    Whole,       // one complete gzip stream whose check value and length agree, nothing after it
    Stopped,     // the reader asked for no more bytes before the stream's end was seen
    Missing,     // nothing under the name (a dangling link too)
    NotRegular,  // a folder, FIFO, socket or device stands under the name; never opened to read
    Unreadable,  // the file is there but cannot be opened or read (detail: the system's words)
    NotGzip,     // the file does not start as a gzip stream (an empty file too)
    Damaged,     // the stream's data or check value is inconsistent (detail: zlib's words)
    CutOff,      // the file ends before the stream does
    Trailing,    // bytes follow the end of the stream (a second member too); the first is read
};

struct StoredRead {
    StoredStatus status = StoredStatus::Missing;
    size_t size = 0;     // the bytes handed over
    std::string detail;  // zlib's message for a damaged stream, the system's for an open failure
};

// The status in a few words for messages ("not a gzip file", "cut off", ...).
std::string describe(const StoredRead& read);

// Inflates name + ".gz" into `buffer`, up to `length` bytes. Returns the number of bytes
// delivered: fewer than `length` for a short file, 0 for a missing file or one that is not
// gzip. Bytes past the delivered count are left untouched.
// `why`, when given, says how the read went (Stopped when the file holds more than `length`).
size_t readCompressed(const char* name, void* buffer, size_t length, StoredRead* why = nullptr);

// Inflates name + ".gz" once, front to back, handing the bytes to `sink` piece by piece (at
// most 64 KiB each) until the stream ends, the file turns out damaged or `sink` returns false.
// Says how far it got and why it stopped; a missing or non-gzip file hands over nothing.
StoredRead readCompressedStream(const char* name, const std::function<bool(const uint8_t*, size_t)>& sink);
// The same for the file at `path` as it is (a temporary file, say), no suffix added.
StoredRead readStreamFile(const std::string& path, const std::function<bool(const uint8_t*, size_t)>& sink);

// Reads the whole records of `recordSize` bytes at the start of name + ".gz", at most
// `maxRecords` of them, in one pass. The buffer grows only with the bytes that really arrive,
// so the record count a file claims never decides an allocation; a trailing part record is
// dropped. `more`, when given, tells whether the file held bytes past the records returned.
std::vector<uint8_t> readCompressedRecords(const char* name, size_t recordSize, size_t maxRecords,
                                           bool* more = nullptr);

// Whether the regular file name + ".gz" exists.
bool fileExists(const char* name);

// Whether anything at all (a file, a folder, a link, ...) stands under name + ".gz".
bool nameTaken(const char* name);

// Deletes the single file name + ".gz"; nothing happens when it does not exist.
void removeFile(const char* name);

// The file name on disk for a stored name: name + ".gz".
std::string storedFileName(const char* name);

// The temporary file this process writes name + ".gz" to before it replaces the real one:
// name + ".gz.tmp-<process id>", so two copies of the game sharing a folder never write into
// each other's temporaries.
std::string temporaryFileName(const char* name);

// Stores a set of files all-or-nothing: either every file of the set is replaced or none is,
// whatever fails and wherever the process is killed.
// add() compresses each file to its temporary file and syncs it; commit() writes a small
// journal naming every temporary and its target, then renames the temporaries over the targets
// and removes the journal. A start-up that finds a journal (the process died while committing)
// completes the renames
// (recoverStoredSets). A file system that cannot sync still stores; a failure to write (a full
// disk, a folder that refuses files, a folder standing where a file should go) leaves the old
// set as it was, the temporaries removed, and says which file failed and why.
class StoredSetWriter {
public:
    // The journal is stored under journalName + ".journal" (one per world: its base name).
    explicit StoredSetWriter(std::string journalName);
    ~StoredSetWriter();  // removes the temporaries of a set that was not committed

    StoredSetWriter(const StoredSetWriter&) = delete;
    StoredSetWriter& operator=(const StoredSetWriter&) = delete;

    bool add(const char* name, const void* data, size_t length);
    bool commit();

    // After a failure: the stored file name that failed and the reason.
    const std::string& failedFile() const { return failedFile_; }
    const std::string& reason() const { return reason_; }

private:
    bool fail(const std::string& file, const std::string& reason);
    void discard();

    struct Entry {
        std::string temp;
        std::string target;
    };
    std::string journalName_;
    std::vector<Entry> entries_;
    bool failed_ = false;
    bool committed_ = false;
    std::string failedFile_;
    std::string reason_;
};

// For each file a journal names, whether a file of that size can belong to the set: the stored
// target name (without a folder) and the bytes the file inflates to. Empty when it can,
// otherwise why not.
using JournalSizeRule = std::function<std::string(const std::string& target, size_t size)>;

// What the journal of the set with base name `base` (base + ".journal.gz") says, and whether a
// start-up may complete the save it names: only when it is one whole gzip stream of whole
// lines, each naming "<target>.tmp-<pid>" over "<target>" of the set in this folder, and every
// named temporary (or, for one already renamed, its target) is a whole gzip stream of a size
// the rule allows; renames go in order, so a missing temporary before one still waiting is
// no save of this game.
struct PendingJournal {
    bool present = false;  // something stands under the journal's name
    bool trusted = false;
    std::string problem;   // why it is not trusted, in a few words
    size_t named = 0;      // files the journal names
    size_t waiting = 0;    // of them, the ones whose temporary still waits to replace its target
    std::vector<std::string> temporaries;  // the named temporaries that are there (stored names)
};
PendingJournal inspectJournal(const std::string& base, const JournalSizeRule& sizeRule = nullptr);

// How a start-up dealt with one journal.
struct RecoveredSet {
    std::string base;        // the set's base name ("World3.dump")
    bool rolledForward = false;
    std::string problem;     // why the journal was not trusted
    std::string keptIn;      // where the journal and its temporaries were set aside ("" if removed)
    std::string keepReason;  // why they could not be set aside
};
// Moves an untrusted journal and its temporaries (stored names in the working folder) out of
// the way; returns the folder they went to, or "" with `reason` set.
using SetAside = std::function<std::string(const std::string& base, const std::vector<std::string>& files,
                                           std::string& reason)>;

// At start-up: completes every replacement that a trusted journal in the working folder names
// (a save interrupted after its commit point); leaves the files of a set whose journal cannot
// be trusted as they are and hands the journal and its temporaries to `setAside` (without one,
// or when it fails, they are removed); then removes the temporary files that processes no
// longer running left behind.
std::vector<RecoveredSet> recoverStoredSets(const JournalSizeRule& sizeRule, const SetAside& setAside);
// The same with any size allowed and untrusted journals removed. Returns the number of journals
// found.
int recoverStoredSets();

}  // namespace tov
