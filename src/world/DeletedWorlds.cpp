/*
 * Retires a world by renaming its files into a fresh dated folder, and finds such folders again by
 * their names. moveWorldToDeleted stamps a name with deletedWorldName, makes the folder, then
 * moves the image, the step that decides success, before the other files. listDeletedWorlds keeps
 * the folders whose names deletedWorldSlot can parse, so a change to the name format must be made
 * in both the writer and the parser.
 */
#include "world/DeletedWorlds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>

#include "core/FileHelpers.h"
#include "world/FolderPaths.h"
#include "world/WorldFiles.h"

namespace tov {
namespace {

bool allDigits(const std::string& s, size_t from, size_t count) {
    if (s.size() < from + count) return false;
    return std::all_of(s.begin() + from, s.begin() + from + count, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string deletedWorldName(int slot, const std::tm& when) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
    return "World" + std::to_string(slot) + "-" + stamp;
}

int deletedWorldSlot(const std::string& name) {
    // "World" digits "-" 8 digits "-" 6 digits, then nothing or "-" and a count.
    if (name.compare(0, 5, "World") != 0) return 0;
    size_t at = 5;
    int slot = 0;
    // The bound on slot ends the loop as soon as the number is too large, so a long run of digits
    // cannot overflow the int.
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && slot <= kLastWorldSlot)
        slot = slot * 10 + (name[at++] - '0');
    if (at == 5 || slot < kFirstWorldSlot || slot > kLastWorldSlot) return 0;
    // The 16 is two dashes, eight date digits and six time digits. In "World3-20270104-140503" at
    // is 6 here, the dashes sit at 6 and 15, and at then becomes 22, the length of the name.
    if (name.size() < at + 16 || name[at] != '-' || !allDigits(name, at + 1, 8) || name[at + 9] != '-' ||
        !allDigits(name, at + 10, 6))
        return 0;
    at += 16;
    if (at == name.size()) return slot;
    // allDigits accepts a count of zero, so a name ending in a bare dash needs its own test.
    if (name[at] != '-' || at + 1 == name.size() || !allDigits(name, at + 1, name.size() - at - 1)) return 0;
    return slot;
}

DeleteResult moveWorldToDeleted(const std::string& root, int slot, std::time_t now) {
    DeleteResult result;
    std::tm local{};
    localtime_r(&now, &local);
    const std::string parent = inRoot(root, kDeletedFolder);
    if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) {
        result.reason = parent + ": " + std::strerror(errno);
        return result;
    }
    // A second deletion of the slot within the same second gets a name of its own.
    const std::string base = deletedWorldName(slot, local);
    std::string name = base;
    for (int n = 2; somethingAt(parent + "/" + name); ++n) name = base + "-" + std::to_string(n);
    const std::string folder = parent + "/" + name;
    if (::mkdir(folder.c_str(), 0777) != 0) {
        result.reason = folder + ": " + std::strerror(errno);
        return result;
    }
    const std::string world = worldBaseName(slot);
    const auto move = [&](const std::string& stored) {
        return std::rename(inRoot(root, stored).c_str(), (folder + "/" + stored).c_str()) == 0;
    };
    // Nothing else has moved yet, so on failure the new folder is still empty and rmdir can remove
    // it.
    if (!move(storedFileName(world.c_str()))) {
        result.reason = storedFileName(world.c_str()) + ": " + std::strerror(errno);
        ::rmdir(folder.c_str());
        return result;
    }
    for (const WorldFileEntry& entry : kWorldFiles) {
        // The image has already been moved above.
        if (entry.file == WorldFile::Image) continue;
        const std::string stored = storedFileName(worldFileName(world, entry.file).c_str());
        if (somethingAt(inRoot(root, stored))) move(stored);
    }
    result.ok = true;
    result.folder = std::string(kDeletedFolder) + "/" + name;
    return result;
}

std::vector<std::string> listDeletedWorlds(const std::string& root) {
    std::vector<std::string> names;
    try {
        const Poco::File parent(inRoot(root, kDeletedFolder));
        if (!parent.exists() || !parent.isDirectory()) return names;
        for (Poco::DirectoryIterator it(parent), end; it != end; ++it)
            if (deletedWorldSlot(it.name()) > 0 && it->isDirectory()) names.push_back(it.name());
    } catch (const Poco::Exception&) {
        return names;
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tov
