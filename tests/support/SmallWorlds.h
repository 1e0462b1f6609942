#pragma once
// Small hand-built worlds, a recording sound player and a driven clock for the movement,
// block action, heads-up display and input method tests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Clock.h"
#include "core/Sound.h"
#include "render/GlContext.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"

namespace tov::testing {

inline std::vector<SoundId>& playedSounds() {
    static std::vector<SoundId> sounds;
    return sounds;
}

inline void recordSound(SoundId id) { playedSounds().push_back(id); }

inline int countSound(SoundId id) {
    int n = 0;
    for (SoundId s : playedSounds()) n += s == id;
    return n;
}

// Fills the box of cells [x0, x1] x [y0, y1] x [z0, z1] with id (bounds inclusive).
inline void fill(Terrain& t, int x0, int y0, int z0, int x1, int y1, int z1, uint8_t id) {
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z) t.setBlock({x, y, z}, id);
}

// An empty world with a floor of block 1 at row 1 over x, z in 0..31, an eye camera looking
// along +z, a driven clock at 1000 ms and a recording sound player.
class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testclock::install(1000);
        playedSounds().clear();
        setSoundPlayer(&recordSound);
        terrain = std::make_unique<Terrain>(0, 0);
        fill(*terrain, 0, 1, 0, 31, 1, 31, 1);
        camera = std::make_unique<Camera>(40.0f, Vec3(10.5f, 3.5f, 10.5f), Vec3(0, 0, 1), Vec3(0, 1, 0));
    }
    void TearDown() override {
        setSoundPlayer(nullptr);
        setTickSource(nullptr);
    }

    Vec3& eye() { return camera->position; }

    GlContext gl{true, 800, 480};  // meshes stay in memory: no GL context needed
    std::unique_ptr<Terrain> terrain;
    std::unique_ptr<Camera> camera;
};

}  // namespace tov::testing
