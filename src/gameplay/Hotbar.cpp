/*
 * Changes which slot is current and hands back the item there.
 */
#include "gameplay/Hotbar.h"

namespace tov {

int Hotbar::choose(int slot) {
    if (slot >= 0 && slot < kHotbarSlots) record_.current = slot;
    return currentItem();
}

int Hotbar::step(int wheel) {
    // Adding kHotbarSlots - 1 avoids a negative remainder: slot 0 gives 8.
    if (wheel > 0) record_.current = (record_.current + kHotbarSlots - 1) % kHotbarSlots;
    if (wheel < 0) record_.current = (record_.current + 1) % kHotbarSlots;
    return currentItem();
}

}  // namespace tov
