// The hotbar's rules, its stored record and the cart's, and a cart kept and restored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/ByteOrder.h"
#include "gameplay/Hotbar.h"
#include "gameplay/RailManager.h"
#include "world/Terrain.h"

namespace tov {
namespace {

// Slot i starts out holding item i, so the early results read the same as slot or item number;
// only the 70 held later in slot 6 shows that choose returns the item. The wheel's sign runs
// against the slot order: step(-1) goes right, and both ends wrap, 0 to 8 and 8 to 0.
TEST(Hotbar, WheelAndKeysChooseAndAPickLandsInTheCurrentSlot) {
    Hotbar bar;
    EXPECT_EQ(bar.current(), 0);
    EXPECT_EQ(bar.currentItem(), 0) << "a world without a hotbar file holds item 0, as before";
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bar.item(i), i);
    EXPECT_EQ(bar.step(-1), 1);  // wheel down: the slot to the right
    EXPECT_EQ(bar.step(+1), 0);  // wheel up: back
    EXPECT_EQ(bar.step(+1), 8);  // round at the left end
    EXPECT_EQ(bar.step(-1), 0);  // and at the right
    EXPECT_EQ(bar.step(0), 0);
    EXPECT_EQ(bar.choose(6), 6);
    // A slot outside 0 to 8 is ignored, so slot 6 stays current and its item comes back.
    EXPECT_EQ(bar.choose(9), 6) << "no slot 10";
    EXPECT_EQ(bar.choose(-1), 6);
    bar.hold(70);
    EXPECT_EQ(bar.currentItem(), 70);
    EXPECT_EQ(bar.choose(2), 2);
    EXPECT_EQ(bar.choose(6), 70) << "the pick stays in its slot";
}

TEST(PlayerRecords, HotbarAndCartRecordsRoundTripAndRefuseWhatTheGameCannotUse) {
    HotbarRecord h;
    h.current = 8;
    // These items sit on the edges of what unpackHotbar accepts: 70 and 201 pass here, while 71,
    // 199 and 202 are refused below.
    h.items = {0, 63, 64, 69, 70, 200, 201, 5, 6};
    uint8_t hb[kHotbarRecordSize];
    packHotbar(h, hb);
    EXPECT_EQ(getInt32(hb), 8);
    // The current slot takes bytes 0 to 3 and item i starts at 4 + 4 * i, so item 5 is read at
    // byte 24.
    EXPECT_EQ(getInt32(hb + 4 + 4 * 5), 200);
    HotbarRecord back;
    ASSERT_TRUE(unpackHotbar(hb, back));
    EXPECT_EQ(back.current, 8);
    EXPECT_EQ(back.items, h.items);
    struct Bad {
        // at is a byte offset into the packed record: 0 is the current slot, 4 item 0, 8 item 1
        // and 36 item 8.
        int at, value;
    };
    for (const Bad& b : {Bad{0, 9}, Bad{0, -1}, Bad{4, 71}, Bad{36, 199}, Bad{8, 202}, Bad{8, -1}}) {
        uint8_t bytes[kHotbarRecordSize];
        std::memcpy(bytes, hb, sizeof bytes);
        putInt32(bytes + b.at, b.value);
        std::string why;
        HotbarRecord r = defaultHotbar();
        EXPECT_FALSE(unpackHotbar(bytes, r, &why)) << b.at << " " << b.value;
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(r.items, defaultHotbar().items) << "a refused record changes nothing";
    }

    const CartRecord c{true, 12.0f, 3.2f, 250.5f, 90.0f, -1.0f, 1.0f, 1};
    uint8_t cb[kCartRecordSize];
    packCart(c, cb);
    CartRecord cartBack;
    ASSERT_TRUE(unpackCart(cb, cartBack));
    EXPECT_TRUE(cartBack == c);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct BadCart {
        CartRecord r;
        const char* what;
    };
    // Each record spoils one field and keeps the rest valid, so a refusal points to that field.
    // packCart writes such values as they are; the check happens in unpackCart.
    for (const BadCart& b : {BadCart{{true, 256.0f, 3, 4, 0, 1, 1, 0}, "x"}, BadCart{{true, 3, 64.0f, 4, 0, 1, 1, 0}, "y"},
                             BadCart{{true, 3, 3, -0.5f, 0, 1, 1, 0}, "z"}, BadCart{{true, nan, 3, 4, 0, 1, 1, 0}, "nan"},
                             BadCart{{true, 3, 3, 4, nan, 1, 1, 0}, "yaw"}, BadCart{{true, 3, 3, 4, 0, 0.5f, 1, 0}, "dirX"},
                             BadCart{{true, 3, 3, 4, 0, 1, -2, 0}, "dirZ"}, BadCart{{true, 3, 3, 4, 0, 1, 1, 2}, "axis"}}) {
        uint8_t bytes[kCartRecordSize];
        packCart(b.r, bytes);
        CartRecord r;
        EXPECT_FALSE(unpackCart(bytes, r)) << b.what;
    }
    uint8_t flag[kCartRecordSize];
    packCart(c, flag);
    // The placed flag is a bool in CartRecord and cannot hold 2, so the packed bytes are patched
    // instead.
    putInt32(flag, 2);
    CartRecord r;
    EXPECT_FALSE(unpackCart(flag, r)) << "placed 2";
}

TEST(CartKept, ARestoredCartStandsWhereItWasFacingTheSameWay) {
    Terrain terrain(0, 0);
    RailManager rails(&terrain);
    for (int z = 5; z <= 12; ++z) rails.addRail({3, 10, z});
    rails.placeCart({3, 11, 6});
    rails.cartSpeed = -4.0f;  // driven backward along z for a while
    for (int i = 0; i < 5; ++i) rails.advanceCart(16.0f);
    const CartRecord kept = rails.cartRecord();
    EXPECT_TRUE(kept.placed);

    RailManager loaded(&terrain);
    // The record carries the cart but no rails, so the second manager needs the same track before
    // the two can be driven alike.
    for (int z = 5; z <= 12; ++z) loaded.addRail({3, 10, z});
    EXPECT_FALSE(loaded.cartPlaced);
    loaded.restoreCart(kept);
    EXPECT_TRUE(loaded.cartPlaced);
    EXPECT_EQ(loaded.cartPosition, rails.cartPosition);
    EXPECT_EQ(loaded.cartYaw, 90.0f);
    EXPECT_EQ(loaded.dirZ, rails.dirZ);
    EXPECT_EQ(loaded.axis, 1);
    EXPECT_EQ(loaded.cartSpeed, 0.0f) << "a loaded cart stands";
    // It drives on from there as the kept one would.
    rails.cartSpeed = loaded.cartSpeed = 2.0f;
    // Both carts now have the same speed, so comparing every frame's result also catches a
    // difference in restored state that the position alone would not show.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(loaded.advanceCart(16.0f), rails.advanceCart(16.0f)) << i;

    // A cart not placed is kept as not placed.
    RailManager none(&terrain);
    EXPECT_FALSE(none.cartRecord().placed);
    // loaded still has its cart here, so restoring an unplaced record must take it away.
    loaded.restoreCart(none.cartRecord());
    EXPECT_FALSE(loaded.cartPlaced);
}

}  // namespace
}  // namespace tov
