/*
 * Keeps the files of damaged worlds and of saves that were cut short in dated folders, and words
 * the warnings about them. Opening a world checks its files first, has keepDamagedWorld link or
 * copy them if a problem turns up, and only then loads. Recovery after an unfinished save instead
 * moves the leftover files away through setAsideDamaged. Both get their folder from makeFolder,
 * under names that listDamagedWorlds can recognise later. Failures travel back as a reason text,
 * which ends up in the warning.
 */
#include "world/DamagedWorlds.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/FileHelpers.h"
#include "world/DeletedWorlds.h"
#include "world/FolderPaths.h"

namespace tov {
namespace {

// A new folder root/damaged/World<n>-<stamp>[-k]; its path under the root in `made`.
bool makeFolder(const std::string& root, int slot, std::time_t now, std::string& made, std::string& reason) {
    std::tm local{};
    localtime_r(&now, &local);
    const std::string parent = inRoot(root, kDamagedFolder);
    // An existing parent is fine here, but the second mkdir accepts no EEXIST: the world's folder
    // must be new, so that files of two incidents never mix.
    if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) {
        reason = parent + ": " + std::strerror(errno);
        return false;
    }
    const std::string base = deletedWorldName(slot, local);
    std::string name = base;
    // If the plain name is taken, the suffix starts at 2: base, base-2, base-3.
    for (int n = 2; somethingAt(parent + "/" + name); ++n) name = base + "-" + std::to_string(n);
    if (::mkdir((parent + "/" + name).c_str(), 0777) != 0) {
        reason = parent + "/" + name + ": " + std::strerror(errno);
        return false;
    }
    made = std::string(kDamagedFolder) + "/" + name;
    return true;
}

// A byte-for-byte copy of the regular file `from` (opened without blocking), with its times.
bool copyFile(const std::string& from, const std::string& to, std::string& reason) {
    // O_NONBLOCK keeps a FIFO from stalling the open, and O_NOFOLLOW refuses a symbolic link. The
    // type is then checked on the open descriptor, so it holds for the very file that is read.
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = from + ": " + (in < 0 ? std::strerror(errno) : "not a regular file");
        if (in >= 0) ::close(in);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        reason = to + ": " + std::strerror(errno);
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write may take fewer bytes than asked: of 65536 read, 40000 may go out first, and the
        // next round sends the other 25536 from offset 40000.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
        if (!ok) break;
    }
    if (!ok) reason = to + ": " + std::strerror(errno);
    // Set after the last write, since each write moves the modification time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    // Only EIO counts as a failed copy; other fsync errors, such as EINVAL where syncing is not
    // supported, are let pass.
    if (::fsync(out) != 0 && errno == EIO) ok = false;
    if (::close(out) != 0 && ok) {
        reason = to + ": " + std::strerror(errno);
        ok = false;
    }
    ::close(in);
    // No partial copy is left behind to be taken for the whole file.
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// Removes a folder made for files that could not all be kept, with what it holds.
void removeFolder(const std::string& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* d = ::readdir(dir))
            if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
                ::unlink((folder + "/" + d->d_name).c_str());
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

}  // namespace

// All or nothing: the originals stay in place, and if one file can be neither linked nor copied,
// the new folder is removed again. Files that don't exist are skipped, so ok can be true for an
// incomplete set.
KeptFiles keepDamagedWorld(const std::string& root, int slot, std::time_t now) {
    KeptFiles kept;
    std::string folder;
    if (!makeFolder(root, slot, now, folder, kept.reason)) return kept;
    const std::string base = worldBaseName(slot);
    for (const WorldFileEntry& entry : kWorldFiles) {
        const std::string stored = storedFileName(worldFileName(base, entry.file).c_str());
        const std::string from = inRoot(root, stored), to = inRoot(root, folder + "/" + stored);
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // nothing, or nothing to read
        // A hard link needs no second copy of the data; copyFile steps in where linking fails, as
        // on file systems without hard links.
        if (::link(from.c_str(), to.c_str()) == 0 || copyFile(from, to, kept.reason)) continue;
        removeFolder(inRoot(root, folder));
        return kept;
    }
    kept.ok = true;
    kept.folder = folder;
    return kept;
}

// Unlike keepDamagedWorld this moves the files, so they are gone from the root afterwards. A
// failed rename stops the loop without undoing earlier ones, and `folder` is then left empty in
// the result.
KeptFiles setAsideDamaged(const std::string& root, int slot, std::time_t now, const std::vector<std::string>& files) {
    KeptFiles kept;
    std::string folder;
    if (!makeFolder(root, slot, now, folder, kept.reason)) return kept;
    for (const std::string& file : files) {
        const std::string from = inRoot(root, file);
        if (!somethingAt(from)) continue;
        if (std::rename(from.c_str(), inRoot(root, folder + "/" + file).c_str()) != 0) {
            kept.reason = from + ": " + std::strerror(errno);
            return kept;  // what moved stays in the folder; the rest where it was
        }
    }
    kept.ok = true;
    kept.folder = folder;
    return kept;
}

// A missing parent folder gives an empty list. The order is that of plain text, so World10 comes
// before World2.
std::vector<std::string> listDamagedWorlds(const std::string& root) {
    std::vector<std::string> names;
    const std::string parent = inRoot(root, kDamagedFolder);
    if (DIR* dir = ::opendir(parent.c_str())) {
        while (const dirent* d = ::readdir(dir)) {
            struct stat st;
            if (deletedWorldSlot(d->d_name) > 0 && ::lstat((parent + "/" + d->d_name).c_str(), &st) == 0 &&
                S_ISDIR(st.st_mode))
                names.push_back(d->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Names just the first problem and counts the rest: three problems end in "; 2 more problems", two
// in "; 1 more problem".
std::string damageSummary(const std::vector<Problem>& problems) {
    if (problems.empty()) return std::string();
    std::string text = problems.front().file + ": " + problems.front().message;
    if (problems.size() > 1)
        text += "; " + std::to_string(problems.size() - 1) + (problems.size() == 2 ? " more problem" : " more problems");
    return text;
}

std::vector<std::string> recoverWorldSets(std::time_t now) {
    const auto aside = [now](const std::string& base, const std::vector<std::string>& files, std::string& reason) {
        int slot = 0;
        // sscanf returns 1 once the number is read, whatever follows it, so the comparison with
        // worldBaseName is what demands the exact spelling; World03.dump, read as slot 3, has to
        // match it too.
        if (std::sscanf(base.c_str(), "World%d.dump", &slot) != 1 || base != worldBaseName(slot) ||
            slot < kFirstWorldSlot || slot > kLastWorldSlot)
            return std::string();  // no world's: removed
        const KeptFiles kept = setAsideDamaged("", slot, now, files);
        reason = kept.reason;
        return kept.ok ? kept.folder : std::string();
    };
    std::vector<std::string> warnings;
    for (const RecoveredSet& r : recoverStoredSets(worldFileSizeProblem, aside)) {
        // A set that was rolled forward gets no warning.
        if (r.rolledForward) continue;
        std::string name = r.base;
        const size_t dump = name.rfind(".dump");
        if (dump != std::string::npos) name.resize(dump);
        warnings.push_back("Warning: " + name + "'s last save was not completed (" + r.problem +
                           "); its files stay as they were, and " +
                           (r.keptIn.empty() ? "the journal and temporary files are removed" +
                                                   (r.keepReason.empty() ? std::string() : " (" + r.keepReason + ")")
                                             : "the journal and temporary files are kept in " + r.keptIn));
    }
    return warnings;
}

// The load runs even when problems were found, so the caller gets a snapshot together with the
// warning and must heed mayOverwrite before saving.
OpenedWorld openStoredWorld(int slot, std::time_t now) {
    OpenedWorld opened;
    const std::string base = worldBaseName(slot);
    opened.problems = checkWorldFiles(base);
    if (!opened.problems.empty()) {
        // Kept before anything can be written over them: the load itself writes nothing.
        opened.kept = keepDamagedWorld("", slot, now);
        const std::string head =
            "Warning: World" + std::to_string(slot) + " was damaged (" + damageSummary(opened.problems) + ")";
        if (opened.kept.ok) {
            opened.warning = head + "; the original files are kept in " + opened.kept.folder;
        } else {
            opened.warning = head + "; its files could not be kept (" + opened.kept.reason + "), so it is not saved";
            // With no kept copy, the files in place are the only ones, and a save would replace
            // them.
            opened.mayOverwrite = false;
        }
    }
    opened.snapshot = loadWorldSnapshot(base.c_str());
    return opened;
}

}  // namespace tov
