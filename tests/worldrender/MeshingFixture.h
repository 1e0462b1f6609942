#pragma once
// Meshes made in a test are read back from client-side arrays (the fixture's window keeps them
// in memory), lit by the fixture's own sky: full daylight unless the test changes it.
#include <gtest/gtest.h>

#include "render/GlContext.h"
#include "worldrender/Daylight.h"

namespace tov {
namespace probe {

class MeshingFixture : public ::testing::Test {
protected:
    GlContext gl{true, 800, 480};
    Sky sky;
};

}  // namespace probe
}  // namespace tov
