#pragma once
// Scripted peers for the LAN tests: a host and a joining player that speak the wire formats
// byte by byte (built here by hand, not with the game's packers), a clock the tests drive, and
// small socket helpers. Everything stays inside the test's own network namespace.
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lan {

using Bytes = std::vector<uint8_t>;

std::string ownAddress();  // the namespace's interface address, as the game sees it

// A clock the test (and its peer threads) drive: ticks() returns it while installed.
void installDrivenClock(uint32_t start);
void setNow(uint32_t now);
void advance(uint32_t ms);
void removeDrivenClock();

// Little-endian writers and readers.
void putI32(Bytes& b, size_t at, int32_t v);
void putF32(Bytes& b, size_t at, float v);
int32_t getI32(const Bytes& b, size_t at);
float getF32(const Bytes& b, size_t at);

Bytes discovery(const std::string& text);  // text, a zero, zeros up to 512 bytes
Bytes message(uint8_t type);               // 65 bytes: the type, 64 zero bytes of payload

// A world image: `cells` (4,194,304 bytes), the count, then the 20-byte records.
struct Record {
    int32_t x, y, z, kind, face;
};
Bytes worldImage(const Bytes& cells, int32_t count, const std::vector<Record>& records);

// Datagrams that arrive within `firstWaitMs` and then with gaps under 100 ms.
std::vector<Bytes> receiveAll(Poco::Net::DatagramSocket& socket, int firstWaitMs,
                              std::vector<Poco::Net::SocketAddress>* from = nullptr);

// Everything the connection delivers until the other side closes it (or 10 s of silence);
// `closed` tells whether it ended by the other side closing.
Bytes readToEnd(Poco::Net::StreamSocket& socket, bool* closed = nullptr);

// The host side of a joining NetManager: answers its request, serves a world over TCP and
// keeps the host's game socket (own address, 1100) for the exchange that follows.
class ScriptedHost {
public:
    std::vector<Bytes> replies;          // sent in order to the address the request names
    std::function<void()> beforeReplies;  // runs once the player waits for the reply
    std::function<void()> afterReplies;   // runs after the last reply went out
    Bytes world;                          // sent over the accepted connection, then closed
    std::function<void(Poco::Net::StreamSocket&)> serve;  // sends instead of `world` when set
    int acceptWaitMs = 5000;              // how long a connection is waited for
    int replyDelayMs = 60;                // between the request and the first reply

    Bytes request;  // what arrived at port 14242
    bool connected = false;
    std::string connectedFrom;  // the source address of the accepted connection

    ScriptedHost();
    ~ScriptedHost();
    void start();
    void finish();  // joins the script's thread

    Poco::Net::DatagramSocket data;  // (own address, 1100)

private:
    Poco::Net::DatagramSocket discovery_;
    Poco::Net::ServerSocket listener_;
    std::thread thread_;
};

// The joining side for a hosting NetManager: asks, takes the reply, connects and reads the
// world; its game socket (own address, 1101) stays for the exchange.
class ScriptedJoiner {
public:
    std::vector<Bytes> badRequests;  // sent first, each followed by a pause without any reply
    bool askFromLoopback = false;    // send the request from 127.0.0.1 straight to the host
    bool connect = true;
    bool strayConnectionFirst = false;  // first connect from 127.0.0.1, which must be refused
    uint32_t clockStepPerRead = 0;      // when set: reads the world slowly, advancing the driven clock
    bool readNothing = false;           // connects, then reads not one byte until `release`
    std::atomic<bool> release{false};
    std::atomic<bool> holding{false};   // connected and reading nothing
    std::atomic<size_t> received{0};    // bytes of the world read so far (slow reading)

    Bytes reply;
    bool repliedEarly = false;  // a reply came to a bad request
    bool strayClosed = false;   // the stray connection was closed without data
    Bytes world;

    ScriptedJoiner();
    ~ScriptedJoiner();
    void start();
    void finish();

    Poco::Net::DatagramSocket data;         // (own address, 1101)
    Poco::Net::DatagramSocket replySocket;  // (own address, 14243)

private:
    std::thread thread_;
};

}  // namespace lan
