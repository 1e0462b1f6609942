#pragma once
// The two small records a world keeps besides its cells, entities, spawn and animals: the
// player's hotbar and the rail cart. Each is one fixed-size file of the world's set
// (world/WorldFiles.h: ".hotbar", ".cart"); a world without the file starts with the defaults.
// The byte layouts are documented beside packHotbar and packCart.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tov {

constexpr int kHotbarSlots = 9;

struct HotbarRecord {
    int current = 0;                         // 0..8
    std::array<int, kHotbarSlots> items{};   // palette items
};

// The first nine palette items, the first slot current.
HotbarRecord defaultHotbar();

constexpr size_t kHotbarRecordSize = 40;
void packHotbar(const HotbarRecord& record, uint8_t out[kHotbarRecordSize]);
// False (and `why` says what) when a slot is outside 0..8 or an item is no palette item.
bool unpackHotbar(const uint8_t in[kHotbarRecordSize], HotbarRecord& record, std::string* why = nullptr);

struct CartRecord {
    bool placed = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // the cart's position (its cell corner, floor + 0.2)
    float yaw = 0.0f;                    // degrees about the vertical
    float dirX = 1.0f, dirZ = 1.0f;      // travel signs for a positive speed, +1 or -1
    int axis = 0;                        // 0 along x, 1 along z

    bool operator==(const CartRecord& o) const {
        return placed == o.placed && x == o.x && y == o.y && z == o.z && yaw == o.yaw && dirX == o.dirX &&
               dirZ == o.dirZ && axis == o.axis;
    }
};

constexpr size_t kCartRecordSize = 32;
void packCart(const CartRecord& record, uint8_t out[kCartRecordSize]);
// False (and `why` says what) for a flag other than 0 or 1, a position outside the world or not
// a number, a yaw not a number, a sign other than +1 or -1, or an axis other than 0 or 1.
bool unpackCart(const uint8_t in[kCartRecordSize], CartRecord& record, std::string* why = nullptr);

}  // namespace tov
