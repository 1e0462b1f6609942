#pragma once
// The check of one world set: every file read with the game's own loaders, and each thing that
// would make the set load otherwise than stored (dropped, cut, refused or not read at all)
// reported against the file that holds it.
#include <string>
#include <vector>

#include "worldtool/WorldSet.h"

namespace tov {

struct Problem {
    std::string file;     // the file on disk, e.g. "World1.dump.entities.gz"
    std::string message;  // what is wrong with it
};

// The highest eye cell the player's movement allows: the eye flies up to 69, above the
// world's top cell, and is saved there.
constexpr int kHighestSpawnY = 69;

// At most this many record problems are listed per file; the rest are counted in one line.
constexpr int kRecordProblemsShown = 20;

// Every problem of the set of an occupied slot, in file order (image, entity files, spawn,
// animal files). Empty when the set would load in the game exactly as it is stored.
std::vector<Problem> checkWorld(const WorldSet& set);

}  // namespace tov
