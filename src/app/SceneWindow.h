#pragma once
// The landscape scene's ScenePlatform in the game: SDL's pointer.
#include "scene/ScenePlatform.h"

namespace tov {

ScenePlatform& gameScenePlatform();

}  // namespace tov
