#pragma once
// What every LAN test needs: a driven clock for the test's duration, an empty terrain and the
// player's camera at its start position.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "LanPeer.h"
#include "net/NetManager.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"

class LanTest : public ::testing::Test {
protected:
    void SetUp() override { lan::installDrivenClock(1000); }
    void TearDown() override { lan::removeDrivenClock(); }

    tov::Terrain terrain{0, 0};
    tov::Camera camera{40.0f, tov::Vec3(128.5f, 69.0f, 128.5f), tov::Vec3(0.0f, 0.0f, 1.0f),
                       tov::Vec3(0.0f, 1.0f, 0.0f)};
};

namespace lan {

// Runs a joining manager's frames until its worker has found the host and taken the world, or
// failed; returns the longest single frame's update in ms (a frame must never wait on the host).
inline long finishJoin(tov::NetManager& net) {
    long longest = 0;
    while (net.joining()) {
        const auto t0 = std::chrono::steady_clock::now();
        net.update();
        const auto took = std::chrono::steady_clock::now() - t0;
        longest = std::max<long>(longest, std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return longest;
}

}  // namespace lan

inline bool sameEntity(const tov::TerrainEntity& e, const lan::Record& r) {
    return e.x == r.x && e.y == r.y && e.z == r.z && e.kind == r.kind && e.face == r.face;
}
