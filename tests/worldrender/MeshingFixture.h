#pragma once
// Meshes made in a test are read back from client-side arrays (put back for the next test),
// lit by the fixture's own sky: full daylight unless the test changes it.
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "worldrender/Daylight.h"

namespace tov {
namespace probe {

class MeshingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        settings = Settings();
        settings.useVertexArrays = true;
    }
    void TearDown() override { settings = Settings(); }

    Sky sky;
};

}  // namespace probe
}  // namespace tov
