#pragma once
// Meshes made in a test are read back from client-side arrays, at full daylight; both are put
// back for the next test.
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
        daylight = 1.0f;
    }
    void TearDown() override {
        settings = Settings();
        daylight = 1.0f;
    }
};

}  // namespace probe
}  // namespace tov
