#pragma once
// What every LAN test needs: a driven clock for the test's duration, an empty terrain and the
// player's camera at its start position.
#include <gtest/gtest.h>

#include "LanPeer.h"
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

inline bool sameEntity(const tov::TerrainEntity& e, const lan::Record& r) {
    return e.x == r.x && e.y == r.y && e.z == r.z && e.kind == r.kind && e.face == r.face;
}
