/*
 * Checks the stored files of one world and turns every fault it finds into a Problem, a file name
 * with a message. checkWorldFiles runs the checks in a fixed order; they share one Report, which
 * appends to one list, and one Terrain, which the image check fills before the entity check loads
 * into it. A typical check probes the compressed stream for its length, judges that length, then
 * looks at the values. For entities and animals it also runs the game's own reader and compares
 * the results. worldFileSizeProblem stands apart: it judges a name and a size without opening
 * anything, and journalProblem hands it to the journal inspection.
 */
#include "world/WorldCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "core/ByteOrder.h"
#include "core/FileHelpers.h"
#include "world/AnimalRecord.h"
#include "world/BlockCatalogue.h"
#include "world/CountedRecords.h"
#include "world/EntityRecord.h"
#include "world/Terrain.h"
#include "world/TerrainEntity.h"
#include "world/WorldFiles.h"

namespace tov {

// The name goes through storedFileName first, so a report shows the file as it is called on disk,
// without its folders.
std::string shownName(const std::string& name) {
    const std::string stored = storedFileName(name.c_str());
    const size_t slash = stored.rfind('/');
    return slash == std::string::npos ? stored : stored.substr(slash + 1);
}

// An empty result means there is nothing to report: either no entry has this name or it leads to a
// regular file, directly or through a link.
std::string oddEntry(const std::string& name) {
    const std::string path = storedFileName(name.c_str());
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0) return std::string();  // nothing there
    struct stat st;
    // lstat looked at the name itself while stat follows links, so a link that passes the first
    // and fails here has no reachable target. For other entries errno still holds the reason from
    // stat.
    if (::stat(path.c_str(), &st) != 0) return S_ISLNK(link.st_mode) ? "a link to nothing" : std::strerror(errno);
    if (S_ISREG(st.st_mode)) return std::string();
    // The result is filled in by hand, without a read, so that describe words it like any other
    // StoredRead.
    StoredRead read;
    read.status = StoredStatus::NotRegular;
    read.detail = S_ISDIR(st.st_mode)    ? "a folder"
                  : S_ISFIFO(st.st_mode) ? "a FIFO"
                  : S_ISSOCK(st.st_mode) ? "a socket"
                                         : "a device";
    return describe(read);
}

// Decompresses the stream only to count its bytes and keeps none of them, so memory use does not
// grow with the file. A missing file comes back as a default StoredStream.
StoredStream probeStored(const std::string& name, size_t limit) {
    StoredStream s;
    if (!fileExists(name.c_str())) return s;
    s.exists = true;
    const StoredRead read = readCompressedStream(name.c_str(), [&](const uint8_t*, size_t n) {
        s.size += n;
        // Exactly limit bytes are still within the limit. With limit 4, a first chunk of 10 bytes
        // sets size to 5 and overLimit to true, and the false returned below asks the reader to
        // stop.
        if (s.size <= limit) return true;
        // One past the limit, whatever the chunk size was, so a caller comparing size with the
        // limit still sees a mismatch.
        s.size = limit + 1;
        s.overLimit = true;
        return false;
    });
    s.status = read.status;
    s.detail = read.detail;
    // Damaged and cut streams still count as gzip; only the statuses listed here rule it out.
    // checkStream can then name the real fault instead of calling the file no gzip file.
    s.gzip = read.status != StoredStatus::NotGzip && read.status != StoredStatus::Missing &&
             read.status != StoredStatus::NotRegular && read.status != StoredStatus::Unreadable;
    // Trailing data does not make a stream incomplete: the stream itself reached its end, and the
    // extra bytes are reported separately.
    s.complete = read.status == StoredStatus::Whole || read.status == StoredStatus::Trailing;
    s.trailing = read.status == StoredStatus::Trailing;
    s.damaged = read.status == StoredStatus::Damaged;
    return s;
}

namespace {

// Record files larger than this are not read whole; no world the game saves comes near it.
constexpr size_t kRecordFileLimit = 64u << 20;

// Holds the caller's list by reference, so that list must outlive it. The paired checks take
// count() as a mark beforehand and compare it later to see whether anything was added.
class Report {
public:
    explicit Report(std::vector<Problem>& out) : out_(out) {}
    void add(const std::string& name, const std::string& message) { out_.push_back({shownName(name), message}); }
    size_t count() const { return out_.size(); }

private:
    std::vector<Problem>& out_;
};

std::string bytes(size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The stream-level faults of a stored file. Returns false when nothing in it can be read.
bool checkStream(Report& report, const std::string& name, const StoredStream& s) {
    // This has to come before the gzip test, because probeStored leaves gzip false for an
    // unreadable file too, and it would be reported as the wrong kind of file.
    if (s.status == StoredStatus::Unreadable) {
        report.add(name, "cannot be read (" + s.detail + ")");
        return false;
    }
    if (!s.exists) return false;  // said by the entry check
    if (!s.gzip) {
        report.add(name, "not a gzip file");
        return false;
    }
    // A damaged stream is not complete either, so the order keeps it from being reported twice. A
    // stream stopped at the probe's limit is not called cut short. In all these cases the result
    // is true, since the bytes before the fault can still be checked.
    if (s.damaged)
        report.add(name, "damaged gzip stream (" + s.detail + ") after " + bytes(s.size));
    else if (!s.complete && !s.overLimit)
        report.add(name, "the gzip stream is cut short after " + bytes(s.size));
    if (s.trailing) report.add(name, "data follows the end of the gzip stream");
    return true;
}

// A file of fixed size (a count, the spawn cell).
void checkFixedSize(Report& report, const std::string& name, const StoredStream& s, size_t want, const char* what) {
    // The stream must have been probed with want as its limit. The size of a longer file is then
    // only known to exceed want, hence the "more than" wording.
    if (s.size != want)
        report.add(name, "holds " + (s.overLimit ? "more than " + bytes(want) : bytes(s.size)) + "; " + what + " is " +
                             bytes(want));
}

// A file of whole records: returns how many whole records it holds.
size_t checkRecordFile(Report& report, const std::string& name, const StoredStream& s, size_t recordSize) {
    // The message names kRecordFileLimit, so callers have to probe with that same limit.
    if (s.overLimit) report.add(name, "holds more than " + bytes(kRecordFileLimit) + ", more than a world can load");
    if (s.size % recordSize != 0)
        report.add(name, bytes(s.size) + " are no whole number of " + std::to_string(recordSize) + "-byte records");
    // Rounds down: 25 bytes of 10-byte records would give 2, with the odd 5 bytes already reported
    // above.
    return s.size / recordSize;
}

// The count file of a pair: its stream checked, four bytes long, and the count it holds as the
// game reads it. Returns whether a count was read.
bool checkCountFile(Report& report, const std::string& name, int32_t& count) {
    const StoredStream stream = probeStored(name, 4);
    if (!checkStream(report, name, stream)) return false;
    // A wrong length is reported but does not end the check; whether there is a count to use is
    // left to readCountFile.
    checkFixedSize(report, name, stream, 4, "a count");
    return readCountFile(name.c_str(), count);
}

void checkCountAgainstRecords(Report& report, const std::string& countName, int32_t count, size_t records,
                              const std::string& recordName, const char* things) {
    // Negative counts are taken out first, because the cast to size_t below would turn -1 into a
    // huge number.
    if (count < 0)
        report.add(countName, "negative count " + std::to_string(count));
    else if (static_cast<size_t>(count) != records)
        report.add(countName, "count " + std::to_string(count) + " disagrees with the " + std::to_string(records) + " " +
                                  things + " in " + shownName(recordName));
}

// Lists record problems up to kRecordProblemsShown, then counts the rest in one line.
class RecordProblems {
public:
    RecordProblems(Report& report, const std::string& name) : report_(report), name_(name) {}
    // The summary line is written on destruction. The callers therefore declare this object inside
    // the block that walks the records, so the line is in the report before they compare count()
    // with their mark.
    ~RecordProblems() {
        if (hidden_ > 0) report_.add(name_, "and " + std::to_string(hidden_) + " more record problems");
    }
    void add(size_t record, const std::string& message) {
        // The limit is on messages, not records: a record with two faults uses up two of the lines
        // shown.
        if (shown_ < kRecordProblemsShown) {
            report_.add(name_, "record " + std::to_string(record) + ": " + message);
            ++shown_;
        } else {
            ++hidden_;
        }
    }

private:
    Report& report_;
    std::string name_;
    int shown_ = 0;
    long hidden_ = 0;
};

// Both files of a pair or neither: one alone is not read by the game.
bool pairPresent(Report& report, const std::string& countName, const std::string& recordName, const char* what) {
    const bool hasCount = fileExists(countName.c_str());
    const bool hasRecords = fileExists(recordName.c_str());
    // Something odd under a name is reported as what it is (checkEntries), not as missing.
    const std::string notLoaded = std::string(", so ") + what + " are not loaded";
    // The fault is filed under the name of the absent half, not the one that exists. If both are
    // absent, nothing is reported and the caller simply stops.
    if (hasCount && !hasRecords)
        report.add(recordName, (nameTaken(recordName.c_str()) ? "not read" : "missing") + notLoaded);
    if (!hasCount && hasRecords)
        report.add(countName, (nameTaken(countName.c_str()) ? "not read" : "missing") + notLoaded);
    return hasCount && hasRecords;
}

std::string cell(int32_t x, int32_t y, int32_t z) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ")";
}

// Leaves its cells in terrain, which checkEntities uses next. If the stream cannot be read,
// terrain stays as it was constructed.
void checkImage(Report& report, const std::string& base, Terrain& terrain) {
    const std::string& name = base;
    const StoredStream s = probeStored(name, Terrain::kCellCount);
    if (!checkStream(report, name, s)) return;
    const size_t got = readWorldImage(name.c_str(), terrain);
    // A short image shows in what the game's reader delivers, a long one only in the probe, whose
    // limit is exactly one image.
    if (got < static_cast<size_t>(Terrain::kCellCount))
        report.add(name, "short image: " + bytes(got) + " of " + bytes(Terrain::kCellCount));
    else if (s.overLimit)
        report.add(name, "long image: more than " + bytes(Terrain::kCellCount));
}

// Compares three views of the same data: the number in the count file, the raw records, and the
// list the game ends up with.
void checkEntities(Report& report, const std::string& base, Terrain& terrain) {
    const std::string countName = worldFileName(base, WorldFile::EntityCount);
    const std::string recordName = worldFileName(base, WorldFile::Entities);
    if (!pairPresent(report, countName, recordName, "the entities")) return;
    // The mark for the last comparison, which speaks only if no check of this pair has found
    // anything by then.
    const size_t before = report.count();

    int32_t count = 0;
    const bool haveCount = checkCountFile(report, countName, count);

    const StoredStream recordStream = probeStored(recordName, kRecordFileLimit);
    std::vector<TerrainEntity> stored;
    if (checkStream(report, recordName, recordStream)) {
        const size_t records = checkRecordFile(report, recordName, recordStream, kEntityRecordSize);
        // Without a readable count the variable is still 0, which would wrongly disagree with any
        // records present.
        if (haveCount) checkCountAgainstRecords(report, countName, count, records, recordName, "records");
        if (records > static_cast<size_t>(kMaxEntities))
            report.add(recordName, std::to_string(records) + " records are more than the " + std::to_string(kMaxEntities) +
                                       " a world holds");
        // Room for whole records only. The probe stops at kRecordFileLimit, so a huge file cannot
        // make this buffer much larger than that.
        std::vector<uint8_t> raw(records * kEntityRecordSize);
        const size_t got = readCompressed(recordName.c_str(), raw.data(), raw.size());
        // This second read may deliver less than the probe counted. Cutting back to whole records
        // keeps getEntity from running past the end of the buffer.
        raw.resize(got - got % kEntityRecordSize);

        RecordProblems problems(report, recordName);
        // The kind is not part of the identity, so two records of different kinds on one cell and
        // face count as a repeat. emplace keeps the earlier entry, so a third repeat also names
        // the first record.
        std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, size_t> seen;  // identity -> first record
        for (size_t at = 0, i = 0; at < raw.size(); at += kEntityRecordSize, ++i) {
            const TerrainEntity e = getEntity(&raw[at]);
            // Every record is kept, faulty and repeated ones too, so that any the game drops shows
            // up as a difference below.
            stored.push_back(e);
            if (!Terrain::inside(e.x, e.y, e.z)) problems.add(i, "cell " + cell(e.x, e.y, e.z) + " lies outside the world");
            if (e.kind < 0 || e.kind >= kKindCount)
                problems.add(i, "kind " + std::to_string(e.kind) + " is not one of 0 to " + std::to_string(kKindCount - 1));
            if (!isFace(e.face))
                problems.add(i, "face " + std::to_string(e.face) + " is not one of 0 to " + std::to_string(kFaceCount - 1));
            const auto identity = std::make_tuple(e.x, e.y, e.z, e.face);
            const auto first = seen.emplace(identity, i);
            if (!first.second)
                problems.add(i, "repeats the cell and face of record " + std::to_string(first.first->second) +
                                    ", so it is dropped");
        }
    }

    // What the game really makes of the pair; anything it drops that is not named above.
    readEntities(base.c_str(), terrain);
    const std::vector<TerrainEntity>& loaded = terrain.entities();
    // Order matters as well as content: record i of the file must be entity i of the loaded list.
    // The sizes are compared first, so the loop never indexes past the end of stored.
    bool same = loaded.size() == stored.size();
    for (size_t i = 0; same && i < loaded.size(); ++i)
        same = std::memcmp(&loaded[i], &stored[i], sizeof(TerrainEntity)) == 0;
    if (!same && report.count() == before)
        report.add(recordName, "the game loads " + std::to_string(loaded.size()) + " of its " +
                                   std::to_string(stored.size()) + " records");
}

void checkSpawn(Report& report, const std::string& base) {
    const std::string name = worldFileName(base, WorldFile::Spawn);
    if (!fileExists(name.c_str())) return;  // the eye starts at the default position
    const StoredStream s = probeStored(name, 12);
    if (!checkStream(report, name, s)) return;
    checkFixedSize(report, name, s, 12, "a spawn cell");
    int32_t x, y, z;
    // The three coordinates have no values until readSpawn succeeds, so they must not be looked at
    // after a failure.
    if (!readSpawn(base.c_str(), x, y, z)) return;
    if (x == -1 || y == -1 || z == -1) return;  // no spawn position
    // The height has its own limit, kHighestSpawnY, which is itself allowed, whereas x and z must
    // stay below the world's size.
    const bool inside = x >= 0 && x < Terrain::kSizeX && y >= 0 && y <= kHighestSpawnY && z >= 0 && z < Terrain::kSizeZ;
    if (!inside) report.add(name, "spawn " + cell(x, y, z) + " lies outside the world");
}

void checkAnimals(Report& report, const std::string& base) {
    const std::string countName = worldFileName(base, WorldFile::AnimalCount);
    const std::string recordName = worldFileName(base, WorldFile::Animals);
    if (!pairPresent(report, countName, recordName, "the animals")) return;
    const size_t before = report.count();

    int32_t count = 0;
    const bool haveCount = checkCountFile(report, countName, count);
    // Only positive counts are cast; a negative one is left to checkCountAgainstRecords.
    if (haveCount && count > 0 && static_cast<size_t>(count) > kMaxStoredAnimals)
        report.add(countName, "count " + std::to_string(count) + " is more than the " +
                                  std::to_string(kMaxStoredAnimals) + " animals a world loads");

    const StoredStream recordStream = probeStored(recordName, kRecordFileLimit);
    // Counts the records that unpackAnimal accepts, which is the number of animals the game is
    // expected to load.
    size_t known = 0;
    if (checkStream(report, recordName, recordStream)) {
        const size_t records = checkRecordFile(report, recordName, recordStream, kAnimalRecordSize);
        if (haveCount) checkCountAgainstRecords(report, countName, count, records, recordName, "records");
        std::vector<uint8_t> raw(records * kAnimalRecordSize);
        const size_t got = readCompressed(recordName.c_str(), raw.data(), raw.size());
        raw.resize(got - got % kAnimalRecordSize);

        RecordProblems problems(report, recordName);
        for (size_t at = 0, i = 0; at < raw.size(); at += kAnimalRecordSize, ++i) {
            Animal a;
            if (!unpackAnimal(&raw[at], a)) {
                // The kind is read straight from byte 32 of the record, since the unpacking was
                // refused.
                problems.add(i, "unknown animal kind " + std::to_string(getInt32(&raw[at + 32])));
                continue;
            }
            ++known;
            // The name field is 32 bytes from byte 38. strnlen gives 32 only if no zero byte is
            // among them; a name of 31 characters and its zero gives 31 and passes.
            if (strnlen(reinterpret_cast<const char*>(&raw[at + 38]), 32) == 32)
                problems.add(i, "the name has no terminator and loads cut short");
        }
    }

    // What the game really makes of the pair.
    std::vector<Animal> loaded;
    const bool read = readAnimalFiles(base.c_str(), loaded);
    // Unlike the entities, only the number of animals is compared, not their contents. A failed
    // read counts as a mismatch even when known is 0.
    if ((!read || loaded.size() != known) && report.count() == before)
        report.add(recordName, "the game loads " + std::to_string(read ? loaded.size() : 0) + " of its " +
                                   std::to_string(known) + " animals");
}

// The hotbar and the cart: one record of a fixed size each, whose values the game takes.
template <size_t Size, typename Record>
void checkSmallRecord(Report& report, const std::string& base, WorldFile file, const char* what,
                      bool (*unpack)(const uint8_t*, Record&, std::string*)) {
    const std::string name = worldFileName(base, file);
    if (!fileExists(name.c_str())) return;  // the defaults apply
    const StoredStream s = probeStored(name, Size);
    if (!checkStream(report, name, s)) return;
    checkFixedSize(report, name, s, Size, what);
    // Unpacking needs all Size bytes, and any other length has just been reported.
    if (s.size != Size) return;
    // From here to the end of the function this buffer hides the function bytes().
    uint8_t bytes[Size];
    readCompressed(name.c_str(), bytes, Size);
    Record record;
    std::string why;
    if (!unpack(bytes, record, &why)) report.add(name, why + "; the game uses the defaults");
}

// Anything under one of the set's names that the game cannot read as a file: a folder, a
// FIFO, a socket, a device or a link to nothing. The game reads none of them and cannot save
// over them.
void checkEntries(Report& report, const std::string& base) {
    // The other checks stay silent about such entries or say only "not read", so this loop is what
    // tells the reader what they are.
    for (const WorldFileEntry& entry : kWorldFiles) {
        const std::string name = worldFileName(base, entry.file);
        const std::string odd = oddEntry(name);
        if (!odd.empty()) report.add(name, odd + ": the game does not read it and cannot save the world over it");
    }
}

}  // namespace

// Judges a file by name and unpacked size alone. An empty result means either that the size fits
// or that the name does not have the form of a world file in a valid slot.
std::string worldFileSizeProblem(const std::string& target, size_t size) {
    int slot = 0, used = 0;
    // sscanf does not count %n in its result, so 1 only says that a number was read: "World3.txt"
    // also gives 1 but leaves used at 0. The length test comes before end() - 3 is formed and
    // keeps ".gz" from overlapping the matched part.
    if (std::sscanf(target.c_str(), "World%d.dump%n", &slot, &used) != 1 || used <= 0 || slot < kFirstWorldSlot ||
        slot > kLastWorldSlot || target.size() < static_cast<size_t>(used) + 3 || !std::equal(target.end() - 3, target.end(), ".gz"))
        return std::string();
    // For "World3.dumpX.gz" used is 11 and the length 15, so the suffix is the 15 - 11 - 3 = 1
    // character "X".
    const std::string suffix = target.substr(static_cast<size_t>(used), target.size() - static_cast<size_t>(used) - 3);
    const WorldFileEntry* entry = nullptr;
    for (const WorldFileEntry& e : kWorldFiles)
        if (suffix == e.suffix) entry = &e;
    // A name of the right form with an unknown suffix is a problem, unlike the foreign names let
    // through above.
    if (!entry) return "no file of a world's set";
    const auto exactly = [&](size_t want, const char* what) {
        return size == want ? std::string() : "holds " + bytes(size) + "; " + what + " is " + bytes(want);
    };
    // A size of 0 passes as no records at all. The remainder is tested first, so the division
    // after it is exact.
    const auto records = [&](size_t record, size_t most, const char* what) {
        if (size % record != 0) return bytes(size) + " are no whole number of " + std::to_string(record) + "-byte records";
        if (size / record > most) return std::to_string(size / record) + " " + what + " are more than a world holds";
        return std::string();
    };
    switch (entry->file) {
        case WorldFile::Image: return exactly(Terrain::kCellCount, "a world image");
        case WorldFile::EntityCount:
        case WorldFile::AnimalCount: return exactly(4, "a count");
        case WorldFile::Spawn: return exactly(12, "a spawn cell");
        case WorldFile::Entities: return records(kEntityRecordSize, static_cast<size_t>(kMaxEntities), "entity records");
        case WorldFile::Animals: return records(kAnimalRecordSize, kMaxStoredAnimals, "animal records");
        case WorldFile::Hotbar: return exactly(kHotbarRecordSize, "a hotbar");
        case WorldFile::Cart: return exactly(kCartRecordSize, "a cart");
        default: return std::string();  // a file whose size no rule bounds
    }
}

// Passes worldFileSizeProblem along as the rule for the files a journal names. An empty result
// means that no journal is present.
std::string journalProblem(const std::string& base) {
    const PendingJournal j = inspectJournal(base, worldFileSizeProblem);
    if (!j.present) return std::string();
    if (j.trusted)
        return "a save was not finished; the next start completes it (" + std::to_string(j.waiting) + " of " +
               std::to_string(j.named) + " files still to be replaced)";
    return "a save was not finished and its journal cannot be trusted (" + j.problem +
           "); the next start leaves the files as they are and sets the journal aside";
}

std::vector<Problem> checkWorldFiles(const std::string& base) {
    std::vector<Problem> problems;
    Report report(problems);
    Terrain terrain(0, 0);
    // Runs first because checkStream reports nothing for a file that does not exist and relies on
    // this step to have named an odd entry.
    checkEntries(report, base);
    checkImage(report, base, terrain);
    checkEntities(report, base, terrain);
    checkSpawn(report, base);
    checkAnimals(report, base);
    // The size given here serves at once as the probe's limit, the length required and the size of
    // the buffer handed to the unpack function, so it must match that function's record.
    checkSmallRecord<kHotbarRecordSize, HotbarRecord>(report, base, WorldFile::Hotbar, "a hotbar", unpackHotbar);
    checkSmallRecord<kCartRecordSize, CartRecord>(report, base, WorldFile::Cart, "a cart", unpackCart);
    const std::string journal = journalProblem(base);
    if (!journal.empty()) report.add(base + ".journal", journal);
    return problems;
}

}  // namespace tov
