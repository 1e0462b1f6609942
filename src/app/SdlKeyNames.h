#pragma once
// Key names as SDL gives them ("w", "up", "space", "left shift", "f2") and their key codes.
#include <string>

namespace tov {

// The SDL key code of a key name (lower case), or -1 when SDL names no key so. The table is
// built once, from SDL_GetKeyName over every key code.
int sdlKeyCode(const std::string& name);

}  // namespace tov
