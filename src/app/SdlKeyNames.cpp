/*
 * Turns SDL's code-to-name function around into a map from name to code, built on the first call
 * and kept for later ones; keys without a name of their own are left out.
 */
#include "app/SdlKeyNames.h"

#include <SDL.h>

#include <map>

namespace tov {

int sdlKeyCode(const std::string& name) {
    static const std::map<std::string, int> table = [] {
        std::map<std::string, int> t;
        for (int k = SDLK_FIRST; k < SDLK_LAST; ++k) {
            const char* n = SDL_GetKeyName(static_cast<SDLKey>(k));
            if (!n || !*n || std::string(n) == "unknown key") continue;
            t.emplace(n, k);  // the first code of a name keeps it
        }
        return t;
    }();
    auto it = table.find(name);
    return it == table.end() ? -1 : it->second;
}

}  // namespace tov
