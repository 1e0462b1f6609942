#pragma once
// The commands of tovarine-world, the world tool for the command line. Each works on the world
// files of a folder (the current one by default), prints its result on `out` and returns 0, or
// prints a message on `err` and returns 1, changing nothing.
//
//   list [folder]                          one line per occupied slot
//   check <world> [folder]                 every file read as the game reads it; problems by file
//   map <world> <out.png> [folder] [--scale n] [--atlas texmap.png]
//   copy <from> <to> [folder] [--force]    through the game's atomic writes
//   list --deleted [folder]                the deleted worlds kept under deleted/
//   list --damaged [folder]                the originals of damaged worlds kept under damaged/
//   restore <deleted name> [slot] [folder] [--force]   a deleted world back into a slot
//
// <world> is a slot number (1 to 64) or a world name such as "World3".
#include <ostream>
#include <string>
#include <vector>

namespace tov {

struct ToolSetting {
    // Where the map looks for the atlas when no --atlas is given, first found wins.
    std::vector<std::string> atlasPaths{"data/texmap.png"};
};

int runWorldTool(const std::vector<std::string>& args, const ToolSetting& setting, std::ostream& out,
                 std::ostream& err);

// One line of `list` for an occupied slot (without the line break).
std::string listLine(const std::string& folder, int slot);

// The usage text.
const char* worldToolUsage();

}  // namespace tov
