#pragma once
// The nine hotbar slots along the bottom of the display. The wheel steps through them, the
// slot keys choose one; the current slot's item is the held item. A palette pick (and the door
// a door toggle makes the held item) goes into the current slot.
#include <cstdint>

#include "world/PlayerRecords.h"

namespace tov {

class Hotbar {
public:
    Hotbar() : record_(defaultHotbar()) {}
    explicit Hotbar(const HotbarRecord& record) : record_(record) {}

    int current() const { return record_.current; }
    int item(int slot) const { return record_.items[slot]; }
    int currentItem() const { return record_.items[record_.current]; }

    // Makes `slot` (0..8) current; others are ignored. Returns the item to hold.
    int choose(int slot);
    // One wheel click: wheel up (+1) the slot to the left, wheel down (-1) the slot to the
    // right, round at the ends; 0 changes nothing. Returns the item to hold.
    int step(int wheel);
    // The item chosen by other means (palette, door rule) goes into the current slot.
    void hold(int item) { record_.items[record_.current] = item; }

    const HotbarRecord& record() const { return record_; }

private:
    HotbarRecord record_;
};

}  // namespace tov
