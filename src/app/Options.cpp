#include "app/Options.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace tov {
namespace {

// atoi's reading (leading blanks, a sign, then digits; 0 when there are none) without its
// undefined behaviour for numbers past the int range, which saturate instead.
int numberValue(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

void scanOptions(int argc, const char* const* argv, Settings& out) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasNext = i + 1 < argc;
        if (std::strcmp(arg, "scrW") == 0 && hasNext)
            out.screenWidth = numberValue(argv[i + 1]);
        else if (std::strcmp(arg, "scrH") == 0 && hasNext)
            out.screenHeight = numberValue(argv[i + 1]);
        else if (std::strcmp(arg, "fullscreen") == 0)
            out.fullscreen = true;
    }
}

}  // namespace tov
