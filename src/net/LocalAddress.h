#pragma once
#include <cstddef>

namespace tov {

// Writes this machine's IPv4 address, as other machines on the LAN reach it, in dotted-decimal
// text into `out` (at least 16 bytes). Loopback interfaces are passed over; with no usable
// interface the text is empty.
void getLocalAddress(char* out, size_t size);

}  // namespace tov
