#include "core/FileHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tov {
namespace {

constexpr int kGzipWindowBits = 15 + 16;  // zlib's window, with a gzip header and trailer
constexpr size_t kChunk = 1 << 16;
constexpr size_t kMaxJournalBytes = 1 << 16;
const char kJournalSuffix[] = ".journal";
const char kTempMark[] = ".gz.tmp";

std::string errorText(int error) { return std::strerror(error); }

bool writeAll(int fd, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Deflates `data` into the open file; false (errno set for write failures) on any failure.
bool deflateInto(int fd, const void* data, size_t length, std::string& reason) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        reason = "compression could not start";
        return false;
    }
    std::vector<unsigned char> out(kChunk);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    size_t remaining = length;
    bool ok = true;
    do {
        if (zs.avail_in == 0 && remaining > 0) {
            uInt take = static_cast<uInt>(remaining < (1u << 30) ? remaining : (1u << 30));
            zs.next_in = const_cast<unsigned char*>(in);
            zs.avail_in = take;
            in += take;
            remaining -= take;
        }
        const int flush = remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) {
            reason = "compression failed";
            ok = false;
            break;
        }
        if (!writeAll(fd, out.data(), out.size() - zs.avail_out)) {
            reason = errorText(errno);
            ok = false;
            break;
        }
        if (rc == Z_STREAM_END) break;
    } while (true);
    deflateEnd(&zs);
    return ok;
}

// Some file systems cannot sync at all; that is no reason to refuse a save.
bool syncRefused(int error) { return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

bool syncFile(int fd, std::string& reason) {
    if (::fsync(fd) == 0 || syncRefused(errno)) return true;
    reason = errorText(errno);
    return false;
}

// Writes the compressed bytes to `path` (created or truncated) and syncs them.
bool writeCompressedFile(const std::string& path, const void* data, size_t length, std::string& reason) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = errorText(errno);
        return false;
    }
    bool ok = deflateInto(fd, data, length, reason) && syncFile(fd, reason);
    if (::close(fd) != 0 && ok) {
        reason = errorText(errno);
        ok = false;
    }
    return ok;
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder a set is stored in, locked against other copies of the game for as long as this
// object lives, so that their commits and start-up recoveries never interleave with ours.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Makes renames and removals in the folder durable; a folder that cannot be synced is no
    // failure.
    void sync() const {
        if (fd_ >= 0) ::fsync(fd_);
    }

private:
    int fd_;
};

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool allDigits(const std::string& s) {
    return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A temporary of this game: "<stored name>.gz.tmp-<pid>" (or the bare ".gz.tmp" an older
// version of the game used). Gives the process id, 0 for the older form.
bool temporaryOwner(const std::string& file, long& pid) {
    const size_t at = file.rfind(kTempMark);
    if (at == std::string::npos || at == 0) return false;
    const std::string rest = file.substr(at + sizeof kTempMark - 1);
    if (rest.empty()) {
        pid = 0;
        return true;
    }
    if (rest[0] != '-' || !allDigits(rest.substr(1))) return false;
    pid = std::strtol(rest.c_str() + 1, nullptr, 10);
    return true;
}

// Whether another running process owns the temporaries of `pid`. At start-up this process has
// written nothing yet, so its own id on a file means a crashed game that had the same id.
bool ownedByAnother(long pid) {
    if (pid <= 0 || pid > 0x7FFFFFFF) return false;
    return pid != static_cast<long>(::getpid()) && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// A name from a journal may only point at a file of this folder.
bool plainName(const std::string& s) {
    return !s.empty() && s[0] != '.' && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}

}  // namespace

std::string storedFileName(const char* name) { return std::string(name) + ".gz"; }

std::string temporaryFileName(const char* name) {
    return storedFileName(name) + ".tmp-" + std::to_string(static_cast<long>(::getpid()));
}

// --- sets of stored files ------------------------------------------------------------------

StoredSetWriter::StoredSetWriter(std::string journalName) : journalName_(std::move(journalName)) {}

StoredSetWriter::~StoredSetWriter() {
    if (!committed_) discard();
}

void StoredSetWriter::discard() {
    for (const Entry& e : entries_) ::unlink(e.temp.c_str());
    entries_.clear();
}

bool StoredSetWriter::fail(const std::string& file, const std::string& reason) {
    if (!failed_) {
        failedFile_ = file;
        reason_ = reason;
    }
    failed_ = true;
    discard();
    return false;
}

bool StoredSetWriter::add(const char* name, const void* data, size_t length) {
    if (failed_ || committed_) return false;
    Entry e{temporaryFileName(name), storedFileName(name)};
    std::string reason;
    if (!writeCompressedFile(e.temp, data, length, reason)) {
        ::unlink(e.temp.c_str());
        return fail(e.target, reason);
    }
    entries_.push_back(e);
    return true;
}

bool StoredSetWriter::commit() {
    if (failed_ || committed_) return false;
    if (entries_.empty()) {
        committed_ = true;
        return true;
    }
    // Only plain files are ever replaced: a folder standing under a file's name stops the set
    // before anything of it is touched.
    for (const Entry& e : entries_) {
        struct stat st;
        if (::lstat(e.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail(e.target, "not a regular file");
    }
    FolderLock lock(folderOf(entries_.front().target));
    const bool journaled = entries_.size() > 1;
    const std::string journal = journalName_ + kJournalSuffix;
    if (journaled) {
        std::string text;
        // The names without the folder: the journal lies beside the files it names.
        for (const Entry& e : entries_) text += fileNameOf(e.temp) + "\t" + fileNameOf(e.target) + "\n";
        const std::string journalTemp = temporaryFileName(journal.c_str());
        std::string reason;
        if (!writeCompressedFile(journalTemp, text.data(), text.size(), reason) ||
            std::rename(journalTemp.c_str(), storedFileName(journal.c_str()).c_str()) != 0) {
            if (reason.empty()) reason = errorText(errno);
            ::unlink(journalTemp.c_str());
            return fail(storedFileName(journal.c_str()), reason);
        }
        lock.sync();  // the commit point: from here on a restart completes the set
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (std::rename(entries_[i].temp.c_str(), entries_[i].target.c_str()) == 0) continue;
        const std::string reason = errorText(errno);
        if (i == 0) {  // nothing replaced yet: the old set stands
            if (journaled) ::unlink(storedFileName(journal.c_str()).c_str());
            return fail(entries_[i].target, reason);
        }
        // Part of the set is in place; the journal and the remaining temporaries stay so that
        // the next start completes it.
        committed_ = true;
        failed_ = true;
        failedFile_ = entries_[i].target;
        reason_ = reason;
        return false;
    }
    lock.sync();
    if (journaled) {
        ::unlink(storedFileName(journal.c_str()).c_str());
        lock.sync();
    }
    committed_ = true;
    return true;
}

namespace {

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder == "." ? name : folder + "/" + name;
}

// Whether `stored` (a path with ".gz") reads as one whole gzip stream of a size the rule allows;
// otherwise why not.
std::string wholeFileProblem(const std::string& path, const std::string& shown, const std::string& target,
                             const JournalSizeRule& rule) {
    const StoredRead read = readStreamFile(path, [](const uint8_t*, size_t) { return true; });
    if (read.status != StoredStatus::Whole)
        return shown + " is " + (read.status == StoredStatus::Missing ? "missing" : describe(read));
    if (rule) {
        const std::string wrong = rule(target, read.size);
        if (!wrong.empty()) return shown + ": " + wrong;
    }
    return std::string();
}

}  // namespace

PendingJournal inspectJournal(const std::string& base, const JournalSizeRule& sizeRule) {
    PendingJournal j;
    const std::string journalName = base + kJournalSuffix;
    const std::string journalFile = storedFileName(journalName.c_str());
    struct stat st;
    if (::lstat(journalFile.c_str(), &st) != 0) return j;
    j.present = true;
    const std::string folder = folderOf(journalFile), set = fileNameOf(base);
    std::string text;
    const StoredRead read = readCompressedStream(journalName.c_str(), [&](const uint8_t* b, size_t n) {
        text.append(reinterpret_cast<const char*>(b), n);
        return text.size() <= kMaxJournalBytes;
    });
    if (read.status == StoredStatus::Stopped) return j.problem = "the journal is longer than any save writes", j;
    if (read.status != StoredStatus::Whole) return j.problem = "the journal is " + describe(read), j;
    if (text.empty()) return j.problem = "the journal names no files", j;
    if (text.back() != '\n') return j.problem = "the journal's last line is cut short", j;
    struct Named {
        std::string temp, target;
    };
    std::vector<Named> named;
    size_t at = 0, line = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string entry = text.substr(at, end - at);
        at = end + 1;
        ++line;
        const size_t tab = entry.find('\t');
        const std::string temp = tab == std::string::npos ? std::string() : entry.substr(0, tab);
        const std::string target = tab == std::string::npos ? std::string() : entry.substr(tab + 1);
        // Only "<target>.tmp-<pid>" over "<target>", and only for the files of this set.
        const std::string mark = target + ".tmp-";
        bool repeated = false;
        for (const Named& n : named) repeated = repeated || n.target == target;
        if (!plainName(temp) || !plainName(target) || target.compare(0, set.size(), set) != 0 ||
            !endsWith(target, ".gz") || temp.compare(0, mark.size(), mark) != 0 ||
            !allDigits(temp.substr(mark.size())) || repeated)
            return j.problem = "journal line " + std::to_string(line) + " names no file of " + set + "'s set", j;
        named.push_back({temp, target});
    }
    j.named = named.size();
    for (const Named& n : named) {
        struct stat t;
        const std::string temp = inFolder(folder, n.temp), target = inFolder(folder, n.target);
        if (::lstat(temp.c_str(), &t) == 0) {
            ++j.waiting;
            j.temporaries.push_back(n.temp);
            if (j.problem.empty()) j.problem = wholeFileProblem(temp, n.temp, n.target, sizeRule);
        } else if (j.waiting > 0) {
            if (j.problem.empty()) j.problem = n.temp + " is missing while an earlier file still waits";
        } else if (j.problem.empty()) {
            j.problem = wholeFileProblem(target, n.target, n.target, sizeRule);  // already in place: the new file
        }
    }
    j.trusted = j.problem.empty();
    return j;
}

std::vector<RecoveredSet> recoverStoredSets(const JournalSizeRule& sizeRule, const SetAside& setAside) {
    FolderLock lock(".");
    std::vector<std::string> journals, temporaries;
    const std::string suffix = std::string(kJournalSuffix) + ".gz";
    if (DIR* dir = ::opendir(".")) {
        while (const dirent* d = ::readdir(dir)) {
            const std::string file = d->d_name;
            long pid = 0;
            if (endsWith(file, suffix) && file.size() > suffix.size() && plainName(file))
                journals.push_back(file);
            else if (temporaryOwner(file, pid) && !ownedByAnother(pid) && plainName(file))
                temporaries.push_back(file);
        }
        ::closedir(dir);
    }
    std::sort(journals.begin(), journals.end());
    std::vector<RecoveredSet> done;
    for (const std::string& file : journals) {
        RecoveredSet r;
        r.base = file.substr(0, file.size() - suffix.size());
        const PendingJournal j = inspectJournal(r.base, sizeRule);
        if (j.trusted) {
            const std::string text = [&] {
                std::string t(kMaxJournalBytes, '\0');
                t.resize(readCompressed((r.base + kJournalSuffix).c_str(), &t[0], t.size()));
                return t;
            }();
            for (size_t at = 0; at < text.size();) {
                const size_t end = text.find('\n', at);
                const std::string entry = text.substr(at, end - at);
                at = end + 1;
                const size_t tab = entry.find('\t');
                const std::string temp = entry.substr(0, tab), target = entry.substr(tab + 1);
                if (isRegularFile(temp)) std::rename(temp.c_str(), target.c_str());
            }
            r.rolledForward = true;
            lock.sync();
            ::unlink(file.c_str());
        } else {
            r.problem = j.problem;
            // The journal and the set's own temporaries (whatever the journal claims), so that a
            // journal whose lines are not to be believed still takes its set's leftovers along.
            std::vector<std::string> aside{file};
            for (const std::string& t : temporaries)
                if (t.compare(0, r.base.size() + 1, r.base + ".") == 0 && isRegularFile(t)) aside.push_back(t);
            if (setAside) r.keptIn = setAside(r.base, aside, r.keepReason);
            if (r.keptIn.empty()) ::unlink(file.c_str());  // never trusted again; the old set stands
        }
        done.push_back(r);
    }
    // Temporaries that no journal claimed (or that a journal's set no longer needs).
    for (const std::string& t : temporaries)
        if (isRegularFile(t)) ::unlink(t.c_str());
    lock.sync();
    return done;
}

int recoverStoredSets() { return static_cast<int>(recoverStoredSets(nullptr, nullptr).size()); }

// --- single files ----------------------------------------------------------------------------

bool writeCompressed(const char* name, const void* data, size_t length) {
    StoredSetWriter set(name);
    return set.add(name, data, length) && set.commit();
}

namespace {

// What stands under a name that is not a file, in a few words.
std::string kindOfEntry(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// Opens a stored file for reading without ever blocking: a FIFO or a device under the name is
// opened non-blocking and then refused, so no reader waits for a writer that never comes.
int openForReading(const std::string& path, StoredRead& result) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.status = errno == ENOENT || errno == ENOTDIR ? StoredStatus::Missing : StoredStatus::Unreadable;
        result.detail = errorText(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.status = StoredStatus::NotRegular;
        result.detail = ::fstat(fd, &st) == 0 ? kindOfEntry(st.st_mode) : errorText(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

ssize_t readSome(int fd, unsigned char* into, size_t length) {
    for (;;) {
        const ssize_t n = ::read(fd, into, length);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Reads up to `length` bytes, fewer only at the end of the file (or -1 on a read error).
ssize_t readFull(int fd, unsigned char* into, size_t length) {
    size_t got = 0;
    while (got < length) {
        const ssize_t n = readSome(fd, into + got, length - got);
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

std::string describe(const StoredRead& read) {
    switch (read.status) {
        case StoredStatus::Whole: return "whole";
        case StoredStatus::Stopped: return "not read to its end";
        case StoredStatus::Missing: return "missing";
        case StoredStatus::NotRegular: return read.detail.empty() ? "not a regular file" : read.detail + ", not a file";
        case StoredStatus::Unreadable: return "cannot be read (" + read.detail + ")";
        case StoredStatus::NotGzip: return "not a gzip file";
        case StoredStatus::Damaged: return "damaged gzip stream (" + read.detail + ")";
        case StoredStatus::CutOff: return "the gzip stream is cut off";
        case StoredStatus::Trailing: return "data follows the end of the gzip stream";
    }
    return "unknown";
}

StoredRead readCompressedStream(const char* name, const std::function<bool(const uint8_t*, size_t)>& sink) {
    return readStreamFile(storedFileName(name), sink);
}

StoredRead readStreamFile(const std::string& path, const std::function<bool(const uint8_t*, size_t)>& sink) {
    StoredRead result;
    const int fd = openForReading(path, result);
    if (fd < 0) return result;
    std::vector<unsigned char> in(kChunk), out(kChunk);
    const ssize_t first = readFull(fd, in.data(), in.size());
    if (first < 0) {
        result.status = StoredStatus::Unreadable;
        result.detail = errorText(errno);
        ::close(fd);
        return result;
    }
    if (first < 2 || in[0] != 0x1f || in[1] != 0x8b) {
        result.status = StoredStatus::NotGzip;
        ::close(fd);
        return result;
    }
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK) {
        result.status = StoredStatus::Damaged;
        result.detail = "zlib could not start";
        ::close(fd);
        return result;
    }
    zs.next_in = in.data();
    zs.avail_in = static_cast<uInt>(first);
    bool pending = false;  // the last call filled the output: zlib may hold more without new input
    for (;;) {
        if (zs.avail_in == 0 && !pending) {
            const ssize_t got = readSome(fd, in.data(), in.size());
            if (got < 0) {
                result.status = StoredStatus::Unreadable;
                result.detail = errorText(errno);
                break;
            }
            if (got == 0) {  // the file ends before the stream: a cut-off stream delivers what it had
                result.status = StoredStatus::CutOff;
                break;
            }
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const size_t produced = out.size() - zs.avail_out;
        pending = zs.avail_out == 0;
        result.size += produced;
        const bool more = produced == 0 || sink(out.data(), produced);
        if (rc == Z_STREAM_END) {
            unsigned char next;
            result.status = zs.avail_in > 0 || readSome(fd, &next, 1) > 0 ? StoredStatus::Trailing : StoredStatus::Whole;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            result.status = StoredStatus::Damaged;
            result.detail = zs.msg ? zs.msg : "inflate failed";
            break;
        }
        if (!more) {
            result.status = StoredStatus::Stopped;
            break;
        }
    }
    inflateEnd(&zs);
    ::close(fd);
    return result;
}

size_t readCompressed(const char* name, void* buffer, size_t length, StoredRead* why) {
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t filled = 0;
    const StoredRead read = readCompressedStream(name, [&](const uint8_t* bytes, size_t n) {
        const size_t take = std::min(n, length - filled);
        std::memcpy(out + filled, bytes, take);
        filled += take;
        return filled < length;
    });
    if (why) *why = read;
    return filled;
}

std::vector<uint8_t> readCompressedRecords(const char* name, size_t recordSize, size_t maxRecords, bool* more) {
    std::vector<uint8_t> bytes;
    if (more) *more = false;
    if (recordSize == 0 || maxRecords == 0) return bytes;
    const size_t limit = std::min(maxRecords, SIZE_MAX / recordSize) * recordSize;
    bool past = false;
    readCompressedStream(name, [&](const uint8_t* in, size_t n) {
        const size_t take = std::min(n, limit - bytes.size());
        bytes.insert(bytes.end(), in, in + take);
        if (take < n) {
            past = true;
            return false;
        }
        return true;
    });
    if (more) *more = past;
    bytes.resize(bytes.size() / recordSize * recordSize);
    return bytes;
}

// stat follows links, so a link to a regular file counts, while a folder does not.
bool fileExists(const char* name) {
    struct stat st;
    return ::stat(storedFileName(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool nameTaken(const char* name) {
    struct stat st;
    return ::lstat(storedFileName(name).c_str(), &st) == 0;
}

void removeFile(const char* name) {
    // unlink, not remove: a folder of that name is never touched.
    ::unlink(storedFileName(name).c_str());
}

}  // namespace tov
