#pragma once
// World slots 1 to 64 in the working folder. The world of slot n is stored as "World%d.dump"
// (plus the ".gz" of the file helpers); a slot is occupied when that file exists.

namespace tov {

constexpr int kFirstWorldSlot = 1;
constexpr int kLastWorldSlot = 64;

// Writes "World%d.dump" with `slot` into `out` (at least 32 bytes).
void worldFileName(int slot, char* out, unsigned size);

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

// Removes the world image of `slot` and then each companion file that exists, in the order
// ".spawnpos", ".entities", ".edescr", ".animals", ".adescr".
void deleteWorldFiles(int slot);

}  // namespace tov
