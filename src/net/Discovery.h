#pragma once
// The joining player's search for a host: one broadcast request, then the first usable reply.
#include <atomic>
#include <cstdint>
#include <string>

namespace Poco::Net {
class DatagramSocket;
}

namespace tov {

// Sends the 512-byte request naming `ownAddress` to the limited broadcast address (port
// 14242) from `socket`, bound beforehand to port 14243 of all local addresses, and waits on
// the same socket up to `waitMs` of ticks() for a reply that names a usable address: the
// socket listens before the request leaves, so a host that answers at once is heard. True
// with the host's address text in `hostAddress`; false when nobody answered in time or
// `cancelled` became true. Network errors arrive as Poco exceptions.
bool findHost(Poco::Net::DatagramSocket& socket, const std::string& ownAddress, uint32_t waitMs,
              const std::atomic<bool>& cancelled, std::string& hostAddress);

}  // namespace tov
