#include "worldtool/WorldSet.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/FileHelpers.h"
#include "world/WorldFiles.h"

namespace tov {

WorldSet::WorldSet(const std::string& folder, int slot)
    : slot_(slot), base_((folder.empty() ? std::string() : folder + "/") + worldBaseName(slot)) {}

bool WorldSet::occupied() const { return nameTaken(base_.c_str()); }

std::string shownName(const std::string& name) {
    const std::string stored = storedFileName(name.c_str());
    const size_t slash = stored.rfind('/');
    return slash == std::string::npos ? stored : stored.substr(slash + 1);
}

StoredStream probeStored(const std::string& name, size_t limit) {
    StoredStream s;
    if (!fileExists(name.c_str())) return s;
    s.exists = true;
    const StoredRead read = readCompressedStream(name.c_str(), [&](const uint8_t*, size_t n) {
        s.size += n;
        if (s.size <= limit) return true;
        s.size = limit + 1;
        s.overLimit = true;
        return false;
    });
    switch (read.status) {
        case StoredStatus::Whole: s.gzip = s.complete = true; break;
        case StoredStatus::Trailing: s.gzip = s.complete = s.trailing = true; break;
        case StoredStatus::Stopped: s.gzip = true; break;  // over the limit
        case StoredStatus::CutOff: s.gzip = true; break;
        case StoredStatus::Damaged:
            s.gzip = s.damaged = true;
            s.detail = read.detail;
            break;
        case StoredStatus::NotGzip: break;
        case StoredStatus::Missing:
        case StoredStatus::NotRegular:
        case StoredStatus::Unreadable:
            s.gzip = s.damaged = true;
            s.detail = "cannot be opened";
            break;
    }
    return s;
}

int parseWorldSlot(const std::string& text) {
    std::string digits = text;
    if (digits.compare(0, 5, "World") == 0) {
        digits = digits.substr(5);
        const size_t dump = digits.find(".dump");
        if (dump != std::string::npos && dump + 5 == digits.size()) digits.resize(dump);
    }
    if (digits.empty()) return 0;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    if (digits.size() > 4) return -1;  // a number that long is no slot, whatever its value
    const int slot = std::stoi(digits);
    return slot >= kFirstWorldSlot && slot <= kLastWorldSlot ? slot : -1;
}

}  // namespace tov
