#pragma once

namespace tov {

// Prints "Error: <message>\n" to standard output, flushes it and ends the process with exit
// code 1. Used for every unrecoverable start-up or set-up failure.
[[noreturn]] void fatalError(const char* message);

}  // namespace tov
