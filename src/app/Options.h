#pragma once
// The command line: "scrW <n>", "scrH <n>" and "fullscreen".
#include "core/Settings.h"

namespace tov {

// Scans argv[1..argc-1] into the start-up values of `out`. Every argument is compared exactly
// with the option names; "scrW" and "scrH" take the next argument as a decimal number (atoi:
// leading digits, 0 when there are none) and count only when a next argument exists. The value
// is not skipped: it is scanned as a name too and, matching none, ignored. Unknown arguments
// are ignored.
void scanOptions(int argc, const char* const* argv, Settings& out);

}  // namespace tov
