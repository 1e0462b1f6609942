/*
 * Ties a slot number to its base path in a folder, and reads a slot number back out of what a user
 * typed.
 */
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

int parseWorldSlot(const std::string& text) {
    std::string digits = text;
    // The ending is cut only after a leading "World", so "3.dump" is no slot. "World" alone leaves
    // no digits and gives 0, while "0" is a number out of range and gives -1.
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
