#pragma once
// The host's worker: waits on the listening socket for the joining player's TCP connection,
// then sends it the world image, while the main thread goes on drawing the host's frames. The
// main thread reads the results only after it has joined the thread.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <Poco/Net/IPAddress.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Runnable.h>

namespace tov {

class ServeRunner : public Poco::Runnable {
public:
    enum class Outcome { Served, NoConnection, Failed };

    // `listener` is not owned. Only a connection from `expected` (the address the joining
    // player named in its request) is kept; any other is closed and the wait goes on, for at
    // most `acceptWaitMs` in all. `image` is the world as it stood when the player asked.
    ServeRunner(Poco::Net::ServerSocket* listener, const Poco::Net::IPAddress& expected, std::vector<uint8_t> image,
                long acceptWaitMs);

    void run() override;

    // Main thread: ends the wait or the transfer within a few tens of ms; join the thread next.
    void cancel() { cancelled_.store(true); }

    // Read only after the thread was joined.
    Outcome outcome = Outcome::Failed;
    std::vector<std::pair<std::string, std::string>> reports;  // context, message

private:
    Poco::Net::ServerSocket* listener_;
    Poco::Net::IPAddress expected_;
    std::vector<uint8_t> image_;
    long acceptWaitMs_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace tov
