#include "net/AcceptRunner.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketImpl.h>

namespace tov {

AcceptRunner::AcceptRunner(Poco::Net::ServerSocket* serverSocket, const Poco::Net::IPAddress& expected)
    : serverSocket_(serverSocket), expected_(expected) {}

AcceptRunner::~AcceptRunner() = default;

void AcceptRunner::run() {
    while (!abandoned_.load()) {
        try {
            Poco::Net::SocketAddress from;
            Poco::Net::StreamSocket connection = serverSocket_->acceptConnection(from);
            if (abandoned_.load()) return;
            if (from.host() == expected_) {
                accepted = std::make_unique<Poco::Net::StreamSocket>(connection);
                return;
            }
            connection.close();  // not the player who asked
        } catch (const Poco::Exception& e) {
            if (!abandoned_.load()) error = e.displayText();
            return;
        }
    }
}

void AcceptRunner::abandon() {
    abandoned_.store(true);
    // shutdown leaves the descriptor in place (no race with the worker's accept) and wakes the
    // accept with an error; the socket is closed after the join.
    try {
        serverSocket_->impl()->shutdown();
    } catch (const Poco::Exception&) {
    }
}

}  // namespace tov
