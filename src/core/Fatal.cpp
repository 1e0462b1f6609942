/*
 * Prints one error line and exits without destroying the callers' locals.
 */
#include "core/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace tov {

void fatalError(const char* message) {
    std::printf("Error: %s\n", message);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace tov
