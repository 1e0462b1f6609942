#pragma once
// The game's screens: the menu and the landscape scene, made for states that hand over to them.
#include "core/State.h"

namespace tov {

ScreenFactory& gameScreens();

}  // namespace tov
