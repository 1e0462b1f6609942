#pragma once
// The joining player's worker: finds the host, connects and receives the world into a terrain
// that nothing else touches meanwhile, while the main thread goes on drawing its loading
// screen. The main thread reads the results (and the terrain) only after it joined the thread.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <Poco/Net/DatagramSocket.h>
#include <Poco/Runnable.h>

namespace tov {

class Terrain;

class JoinRunner : public Poco::Runnable {
public:
    enum class Outcome { Joined, HostNotFound, Failed };

    // `discovery` is bound to port 14243 of all local addresses; neither it nor `terrain` is
    // owned, and the main thread leaves both alone until the join.
    JoinRunner(Terrain& terrain, Poco::Net::DatagramSocket& discovery, std::string ownAddress);

    void run() override;

    // Main thread: ends the search, the connection or the transfer within a few tens of ms.
    void cancel() { cancelled_.store(true); }
    // Whether the world has begun to arrive (the loading screen may say so); any thread.
    bool receiving() const { return receiving_.load(); }

    // Read only after the thread was joined.
    Outcome outcome = Outcome::Failed;
    std::string hostAddress;
    std::vector<std::pair<std::string, std::string>> reports;  // context, message

private:
    void receiveFromHost();

    Terrain& terrain_;
    Poco::Net::DatagramSocket& discovery_;
    std::string ownAddress_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> receiving_{false};
};

}  // namespace tov
