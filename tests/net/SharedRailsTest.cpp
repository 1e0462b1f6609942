// Two worlds joined by the game's own LAN code, each with the rail network, movement and block
// actions a running world has: rails either player lays reach the other's network, whether
// they came with the world transfer or in the exchange, their shapes join, the joining player
// puts the cart on the host's rails and rides it round the host's corner, and a rail the host
// takes away takes the joining player's cart with it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "NetTestSupport.h"
#include "gameplay/BlockActions.h"
#include "gameplay/Movement.h"
#include "gameplay/RailManager.h"
#include "net/NetManager.h"
#include "world/BlockCatalogue.h"

using tov::BlockPos;
using tov::NetManager;

namespace {

constexpr int kRailItem = 69;
constexpr int kCartItem = 200;

// One player's running world, made in the order the scene makes it: the LAN game first (the
// joining side's world arrives inside it), then the rails, movement and block actions, whose
// announcements go to the LAN game.
struct Player : tov::LanChanges {
    tov::Terrain terrain{0, 0};
    tov::Camera camera{40.0f, tov::Vec3(20.5f, 3.5f, 20.5f), tov::Vec3(0.0f, 0.0f, 1.0f),
                       tov::Vec3(0.0f, 1.0f, 0.0f)};
    std::unique_ptr<NetManager> net;
    std::unique_ptr<tov::RailManager> rails;
    std::unique_ptr<tov::Movement> movement;
    std::unique_ptr<tov::BlockActions> actions;
    uint8_t item = 0;

    void play() {
        rails = std::make_unique<tov::RailManager>(&terrain);
        movement = std::make_unique<tov::Movement>(&camera, &terrain, rails.get());
        actions = std::make_unique<tov::BlockActions>(&terrain, &camera, &item);
        actions->rails = rails.get();
        actions->lan = this;
    }
    void place(int what, BlockPos target) {
        item = static_cast<uint8_t>(what);
        actions->useTarget(&target, tov::FaceTop, false);
    }
    void remove(BlockPos target) { actions->useTarget(&target, tov::FaceTop, true); }

    void blockChanged(const BlockPos& c, uint8_t id) override { net->queueBlockChange(c.x, c.y, c.z, id); }
    void entityAdded(const tov::TerrainEntity& e) override { net->queueEntityAdded(e); }
    void entityRemoved(const BlockPos& c) override { net->queueEntityRemoved(c.x, c.y, c.z); }
};

class SharedRailsTest : public LanTest {
protected:
    void SetUp() override {
        LanTest::SetUp();
        for (int x = 0; x < 32; ++x)
            for (int z = 0; z < 32; ++z) host.terrain.setBlock({x, 1, z}, 1);
        host.net = std::make_unique<NetManager>(&host.terrain, true, &host.camera);
        host.play();
        // Laid before anyone joined: the world transfer carries them.
        for (int x = 5; x <= 8; ++x) host.place(kRailItem, {x, 1, 5});

        std::thread serving([this] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!host.net->clientServed() && !host.net->ended() && std::chrono::steady_clock::now() < deadline) {
                host.net->update();
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        joiner.net = std::make_unique<NetManager>(&joiner.terrain, false, &joiner.camera);
        serving.join();
        ASSERT_TRUE(host.net->clientServed());
        ASSERT_FALSE(joiner.net->ended());
        joiner.play();
    }

    // Exchanges (66 ms of the driven clock apart) until done() holds; false after 400.
    bool exchangeUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 400; ++i) {
            if (done()) return true;
            lan::advance(NetManager::kExchangeInterval);
            EXPECT_FALSE(host.net->update());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_FALSE(joiner.net->update());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    Player host;
    Player joiner;
};

TEST_F(SharedRailsTest, TheJoiningPlayerRidesTheHostsRailsAndLosesTheCartWithThem) {
    for (int x = 5; x <= 8; ++x) ASSERT_TRUE(joiner.rails->hasRail({x, 1, 5})) << "with the world: " << x;

    // After the join: the host turns the line at (9, 1, 5) toward +z, the joining player adds
    // the line's last rail; each side's network learns of the other's.
    host.place(kRailItem, {9, 1, 5});
    for (int z = 6; z <= 8; ++z) host.place(kRailItem, {9, 1, z});
    joiner.place(kRailItem, {9, 1, 9});
    ASSERT_TRUE(exchangeUntil([&] { return joiner.rails->hasRail({9, 1, 8}) && host.rails->hasRail({9, 1, 9}); }));
    EXPECT_EQ(joiner.rails->railShape({9, 1, 5}), tov::RailNetwork::CornerWS) << "the shapes join";
    EXPECT_EQ(host.rails->railShape({9, 1, 8}), tov::RailNetwork::AlongZ);

    // The cart on the host's rail, boarded and driven round the host's corner onto the z line.
    joiner.place(kCartItem, {6, 1, 5});
    ASSERT_TRUE(joiner.rails->cartPlaced);
    joiner.camera.position = tov::Vec3(6.5f, 3.5f, 5.5f);
    joiner.movement->update(12, false);
    ASSERT_TRUE(joiner.movement->inCart);
    bool offRail = false;
    for (int f = 0; f < 3000 && joiner.rails->cartPosition.z < 8.0f; ++f) {
        joiner.movement->moveForward(15 * 12, false);
        joiner.movement->update(12, false);
        const tov::Vec3 p = joiner.rails->cartPosition;
        offRail |= !joiner.rails->hasRail({static_cast<int>(p.x), static_cast<int>(p.y - 0.3f), static_cast<int>(p.z)});
    }
    const tov::Vec3 p = joiner.rails->cartPosition;
    EXPECT_FALSE(offRail);
    EXPECT_EQ(static_cast<int>(p.x), 9);
    EXPECT_GE(p.z, 8.0f) << "the cart went round the corner the host laid";
    EXPECT_EQ(joiner.rails->cartYaw, 90.0f);

    // The host removes the block under the cart (in a LAN game the whole cell goes at once).
    const BlockPos under{9, 1, static_cast<int>(p.z)};
    host.remove(under);
    ASSERT_TRUE(exchangeUntil([&] { return !joiner.rails->hasRail({under.x, under.y, under.z}); }));
    EXPECT_FALSE(joiner.rails->cartPlaced) << "the rail under the cart took it away";
    EXPECT_TRUE(joiner.rails->hasRail({9, 1, 5}));
}

}  // namespace
