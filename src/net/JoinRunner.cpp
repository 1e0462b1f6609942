/*
 * Joins a LAN game on a worker thread's behalf: it finds the host by broadcast, connects to it
 * over TCP and receives the terrain. Each stage needs the one before it, since the discovered
 * hostAddress is what receiveFromHost connects to. Failures and exceptions end as entries in
 * reports, and the cancel flag is passed to or checked in all three stages.
 */
#include "net/JoinRunner.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketImpl.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <chrono>
#include <cstring>
#include <exception>

#include "net/Discovery.h"
#include "net/NetMessages.h"
#include "net/WorldTransfer.h"

namespace tov {

namespace {
constexpr uint32_t kDiscoveryWait = 2000;  // ms of ticks for the first reply
constexpr long kConnectWait = 10000;       // ms
const Poco::Timespan kPollStep(0, 50000);  // between looks at the cancel flag
const char* const kDiscoveryFailed = "Server discovery failed!";
const char* const kJoinFailed = "Receive terrain failed!";
}  // namespace

JoinRunner::JoinRunner(Terrain& terrain, Poco::Net::DatagramSocket& discovery, std::string ownAddress)
    : terrain_(terrain), discovery_(discovery), ownAddress_(std::move(ownAddress)) {}

void JoinRunner::run() {
    try {
        if (!findHost(discovery_, ownAddress_, kDiscoveryWait, cancelled_, hostAddress)) {
            // findHost returns false both for silence and for a cancel, so the flag is read again
            // to tell them apart.
            outcome = cancelled_.load() ? Outcome::Failed : Outcome::HostNotFound;
            return;
        }
    } catch (const Poco::Exception& e) {
        reports.emplace_back(kDiscoveryFailed, e.displayText());
        return;
    } catch (const std::exception& e) {
        reports.emplace_back(kDiscoveryFailed, e.what());
        return;
    }
    try {
        receiveFromHost();
    } catch (const Poco::Exception& e) {
        reports.emplace_back(kJoinFailed, e.displayText());
        outcome = Outcome::Failed;
    } catch (const std::exception& e) {
        reports.emplace_back(kJoinFailed, e.what());
        outcome = Outcome::Failed;
    }
}

void JoinRunner::receiveFromHost() {
    // The host takes the connection only from the address named in the request, so it leaves
    // from that address, whichever the kernel would pick on a machine with several.
    Poco::Net::StreamSocket socket(Poco::Net::SocketAddress::IPv4);
    // Port 0 lets the system choose a free local port. The bind has to come before the connect,
    // which would otherwise pick the source address itself.
    socket.impl()->bind(Poco::Net::SocketAddress(ownAddress_, 0));
    // The non-blocking connect returns at once, so the loop below can notice a cancel within about
    // 50 ms instead of sitting in the connect.
    socket.connectNB(Poco::Net::SocketAddress(hostAddress, kHostPort));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWait);
    bool ready = false;
    while (!ready) {
        if (cancelled_.load()) return;
        if (std::chrono::steady_clock::now() >= deadline) {
            reports.emplace_back(kJoinFailed, "Timeout: no connection to the host");
            return;
        }
        ready = socket.poll(kPollStep, Poco::Net::Socket::SELECT_WRITE | Poco::Net::Socket::SELECT_ERROR);
    }
    // A refused connection also ends the poll, so readiness alone does not prove success; the
    // socket's pending error decides.
    if (const int error = socket.impl()->socketError()) {
        reports.emplace_back(kJoinFailed, std::string("Connection failed: ") + std::strerror(error));
        return;
    }
    // Only the connect needed non-blocking mode; the transfer runs on a blocking socket and gets
    // the cancel flag itself.
    socket.setBlocking(true);
    receiving_.store(true);
    WorldTransfer transfer(socket, [this](const char* context, const std::string& message) {
        reports.emplace_back(context, message);
    }, &cancelled_);
    if (transfer.receive(terrain_)) outcome = Outcome::Joined;
}

}  // namespace tov
