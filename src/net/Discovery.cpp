/*
 * Broadcasts one discovery request and then reads replies from the same socket until one parses,
 * the time is up or the caller cancels. The request is not repeated.
 */
#include "net/Discovery.h"

#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Timespan.h>

#include "core/Clock.h"
#include "net/NetMessages.h"

namespace tov {

namespace {
const Poco::Timespan kPollStep(0, 5000);  // 5 ms between looks at the socket
}

bool findHost(Poco::Net::DatagramSocket& socket, const std::string& ownAddress, uint32_t waitMs,
              const std::atomic<bool>& cancelled, std::string& hostAddress) {
    const DiscoveryDatagram request = packDiscovery(ownAddress.c_str());
    socket.setBroadcast(true);
    socket.sendTo(request.data(), kDiscoverySize, Poco::Net::SocketAddress("255.255.255.255", kDiscoveryPort));
    socket.setBroadcast(false);

    const uint32_t start = ticks();
    while (ticks() - start < waitMs && !cancelled.load()) {
        // The short poll brings the loop back to the deadline and the cancel flag even when
        // nothing arrives. Unusable datagrams are skipped without extending the wait.
        if (!socket.poll(kPollStep, Poco::Net::Socket::SELECT_READ)) continue;
        DiscoveryDatagram reply{};
        Poco::Net::SocketAddress from;
        const int n = socket.receiveFrom(reply.data(), kDiscoverySize, from);
        if (readDiscovery(reply.data(), n, hostAddress)) return true;  // the first usable reply wins
    }
    return false;
}

}  // namespace tov
