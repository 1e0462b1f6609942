#pragma once
// World slots 1 to 64 in the working folder. The world of slot n is stored under
// worldBaseName(n), "World%d.dump" (plus the ".gz" of the file helpers); a slot is occupied
// when that file exists. Deleting a world is deleteWorldFiles of world/WorldFiles.h.
#include "world/WorldFiles.h"

namespace tov {

bool slotOccupied(int slot);

// Number of occupied slots among 1 to 64.
int countWorlds();

// The lowest slot whose world does not exist, or 64 when all are taken (a new world then
// overwrites slot 64).
int firstFreeSlot();

// The nearest occupied slot below `selected` (down to 1), or `selected` when there is none.
int selectPreviousWorld(int selected);

// The nearest occupied slot above `selected` (up to 64), or `selected` when there is none.
int selectNextWorld(int selected);

}  // namespace tov
