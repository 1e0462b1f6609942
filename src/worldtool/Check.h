#pragma once
// The world tool's check of a set: the game's own check (world/WorldCheck.h).
#include <vector>

#include "world/WorldCheck.h"
#include "worldtool/WorldSet.h"

namespace tov {

// Every problem of the set of an occupied slot (checkWorldFiles of its base name).
inline std::vector<Problem> checkWorld(const WorldSet& set) { return checkWorldFiles(set.base()); }

}  // namespace tov
