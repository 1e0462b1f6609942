#pragma once
// The host's one worker: waits on the listening socket for the joining player's TCP connection.
#include <atomic>
#include <memory>
#include <string>

#include <Poco/Net/IPAddress.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Runnable.h>

namespace tov {

class AcceptRunner : public Poco::Runnable {
public:
    // `serverSocket` is not owned. Only a connection from `expected` (the address the joining
    // player named in its request) is kept; any other is closed and the wait goes on.
    AcceptRunner(Poco::Net::ServerSocket* serverSocket, const Poco::Net::IPAddress& expected);
    ~AcceptRunner() override;

    // Blocks in accept until the expected player connects or the listening socket is shut.
    void run() override;

    // Called on the main thread when the wait has lasted too long: ends the blocked accept by
    // shutting the listening socket. The caller then joins the thread before freeing anything.
    void abandon();

    // Read only after the thread was joined.
    std::unique_ptr<Poco::Net::StreamSocket> accepted;
    std::string error;  // the failed accept's message, empty when none

private:
    Poco::Net::ServerSocket* serverSocket_;
    Poco::Net::IPAddress expected_;
    std::atomic<bool> abandoned_{false};
};

}  // namespace tov
