#include "world/PlayerRecords.h"

#include <cmath>
#include <cstring>

#include "core/ByteOrder.h"
#include "world/BlockCatalogue.h"

namespace tov {
namespace {

bool paletteItem(int item) { return (item >= 0 && item <= kItemDoor) || item == kItemCart || item == kItemPost; }

float getFloat(const uint8_t* p) {
    const uint32_t bits = static_cast<uint32_t>(getInt32(p));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void putFloat(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    putInt32(p, static_cast<int32_t>(bits));
}

bool fail(std::string* why, const std::string& what) {
    if (why) *why = what;
    return false;
}

}  // namespace

HotbarRecord defaultHotbar() {
    HotbarRecord r;
    for (int i = 0; i < kHotbarSlots; ++i) r.items[i] = i;
    return r;
}

// N.hotbar: 40 bytes, ten int32 LE: +0 the current slot (0..8), +4 + 4i the palette item of
// slot i (i = 0..8; items 0..70, 200, 201).
void packHotbar(const HotbarRecord& record, uint8_t out[kHotbarRecordSize]) {
    putInt32(out, record.current);
    for (int i = 0; i < kHotbarSlots; ++i) putInt32(out + 4 + 4 * i, record.items[i]);
}

bool unpackHotbar(const uint8_t in[kHotbarRecordSize], HotbarRecord& record, std::string* why) {
    HotbarRecord r;
    r.current = getInt32(in);
    if (r.current < 0 || r.current >= kHotbarSlots)
        return fail(why, "current slot " + std::to_string(r.current) + " is not 0 to 8");
    for (int i = 0; i < kHotbarSlots; ++i) {
        r.items[i] = getInt32(in + 4 + 4 * i);
        if (!paletteItem(r.items[i]))
            return fail(why, "slot " + std::to_string(i + 1) + " holds " + std::to_string(r.items[i]) +
                                 ", not a palette item");
    }
    record = r;
    return true;
}

// N.cart: 32 bytes: +0 int32 placed (0 or 1), +4 +8 +12 float x, y, z of the cart's position,
// +16 float yaw in degrees, +20 +24 float the travel signs along x and z (+1 or -1), +28 int32
// the axis of the last straight piece (0 x, 1 z). The speed is not kept: a loaded cart stands.
void packCart(const CartRecord& record, uint8_t out[kCartRecordSize]) {
    putInt32(out, record.placed ? 1 : 0);
    putFloat(out + 4, record.x);
    putFloat(out + 8, record.y);
    putFloat(out + 12, record.z);
    putFloat(out + 16, record.yaw);
    putFloat(out + 20, record.dirX);
    putFloat(out + 24, record.dirZ);
    putInt32(out + 28, record.axis);
}

bool unpackCart(const uint8_t in[kCartRecordSize], CartRecord& record, std::string* why) {
    CartRecord r;
    const int32_t placed = getInt32(in);
    if (placed != 0 && placed != 1) return fail(why, "placed is " + std::to_string(placed) + ", not 0 or 1");
    r.placed = placed == 1;
    r.x = getFloat(in + 4);
    r.y = getFloat(in + 8);
    r.z = getFloat(in + 12);
    r.yaw = getFloat(in + 16);
    r.dirX = getFloat(in + 20);
    r.dirZ = getFloat(in + 24);
    r.axis = getInt32(in + 28);
    const auto within = [](float v, float hi) { return v >= 0.0f && v < hi; };  // false for NaN too
    if (!within(r.x, 256.0f) || !within(r.y, 64.0f) || !within(r.z, 256.0f))
        return fail(why, "the position lies outside the world");
    if (!std::isfinite(r.yaw)) return fail(why, "the direction is not a number");
    if ((r.dirX != 1.0f && r.dirX != -1.0f) || (r.dirZ != 1.0f && r.dirZ != -1.0f))
        return fail(why, "a travel sign is not +1 or -1");
    if (r.axis != 0 && r.axis != 1) return fail(why, "axis " + std::to_string(r.axis) + " is not 0 or 1");
    record = r;
    return true;
}

}  // namespace tov
