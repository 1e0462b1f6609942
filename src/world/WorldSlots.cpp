/*
 * Answers slot queries by probing for world files: every function goes through slotOccupied, which
 * asks fileExists afresh, so no result is kept between calls.
 */
#include "world/WorldSlots.h"

#include "core/FileHelpers.h"

namespace tov {

bool slotOccupied(int slot) { return fileExists(worldBaseName(slot).c_str()); }

int countWorlds() {
    int count = 0;
    for (int slot = kFirstWorldSlot; slot <= kLastWorldSlot; ++slot)
        if (slotOccupied(slot)) ++count;
    return count;
}

int firstFreeSlot() {
    for (int slot = kFirstWorldSlot; slot <= kLastWorldSlot; ++slot)
        if (!slotOccupied(slot)) return slot;
    return kLastWorldSlot;
}

int selectPreviousWorld(int selected) {
    // Starts one below the selection, so with slot 1 selected the loop is skipped and 1 comes
    // back.
    for (int slot = selected - 1; slot >= kFirstWorldSlot; --slot)
        if (slotOccupied(slot)) return slot;
    return selected;
}

int selectNextWorld(int selected) {
    for (int slot = selected + 1; slot <= kLastWorldSlot; ++slot)
        if (slotOccupied(slot)) return slot;
    return selected;
}

}  // namespace tov
