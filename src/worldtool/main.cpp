// tovarine-world: lists, checks, maps and copies the worlds of a folder (see WorldTool.h).
#include <unistd.h>

#include <climits>
#include <iostream>
#include <string>
#include <vector>

#include "worldtool/WorldTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    tov::ToolSetting setting;
    // The atlas of the current folder's data/, else the one beside the program (the build
    // folder holds both the game and this tool next to data/).
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<size_t>(n));
        dir.resize(dir.rfind('/') + 1);
        setting.atlasPaths.push_back(dir + "data/texmap.png");
    }
    return tov::runWorldTool(args, setting, std::cout, std::cerr);
}
