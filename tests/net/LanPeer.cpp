/*
 * Plays the opposite end of a LAN game over real sockets, so that tests can check a NetManager
 * against bytes they lay out themselves. Helpers build and decode the little-endian datagrams and
 * world images. Each scripted peer binds its fixed ports on construction, runs its script on one
 * thread from start() and joins it in finish(), so options are set before the first and most
 * results read after the second. Peers and test share one driven tick counter, which either side
 * may advance.
 */
#include "LanPeer.h"

#include <Poco/Net/SocketImpl.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/Clock.h"
#include "net/LocalAddress.h"

using Poco::Net::DatagramSocket;
using Poco::Net::IPAddress;
using Poco::Net::Socket;
using Poco::Net::SocketAddress;
using Poco::Net::StreamSocket;
using Poco::Timespan;

namespace lan {

namespace {
// Atomic because the test and the peers' threads move it while game code may be reading it.
std::atomic<uint32_t> drivenNow{1};
uint32_t drivenTicks() { return drivenNow.load(); }
// Splits into whole seconds and microseconds: 1500 becomes Timespan(1, 500000).
Timespan ms(long n) { return Timespan(n / 1000, (n % 1000) * 1000); }
}  // namespace

std::string ownAddress() {
    char text[64];
    tov::getLocalAddress(text, sizeof text);
    return text;
}

void installDrivenClock(uint32_t start) {
    // Set before the source is switched, so the first tick read through it is already `start`.
    drivenNow = start;
    tov::setTickSource(&drivenTicks);
}
void setNow(uint32_t now) { drivenNow = now; }
void advance(uint32_t n) { drivenNow += n; }
void removeDrivenClock() { tov::setTickSource(nullptr); }

void putI32(Bytes& b, size_t at, int32_t v) {
    // Shifting an unsigned copy puts the low byte first, negatives included: -5 is stored as FB FF
    // FF FF. The four bytes must already exist, for nothing here grows the buffer.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
void putF32(Bytes& b, size_t at, float v) {
    // Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000, stored as 00 00
    // 80 3F.
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    putI32(b, at, bits);
}
int32_t getI32(const Bytes& b, size_t at) {
    uint32_t u = 0;
    // Widened before the shift, since a byte promoted to int could run into the sign bit at 24.
    for (int i = 0; i < 4; ++i) u |= uint32_t(b[at + i]) << (8 * i);
    return static_cast<int32_t>(u);
}
float getF32(const Bytes& b, size_t at) {
    const int32_t bits = getI32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The zero fill also supplies the terminator, so the text must be shorter than 512 bytes to keep
// one.
Bytes discovery(const std::string& text) {
    Bytes d(512, 0);
    std::memcpy(d.data(), text.data(), text.size());
    return d;
}

Bytes message(uint8_t type) {
    Bytes m(65, 0);
    m[0] = type;
    return m;
}

// The count is written as given and not checked against the records, so a test can lie: count 3
// with two records yields 44 bytes after the cells, where an honest image would have 64.
Bytes worldImage(const Bytes& cells, int32_t count, const std::vector<Record>& records) {
    Bytes out(cells);
    out.resize(out.size() + 4 + 20 * records.size());
    size_t at = cells.size();
    putI32(out, at, count);
    at += 4;
    for (const Record& r : records) {
        putI32(out, at, r.x);
        putI32(out, at + 4, r.y);
        putI32(out, at + 8, r.z);
        putI32(out, at + 12, r.kind);
        putI32(out, at + 16, r.face);
        at += 20;
    }
    return out;
}

// Gathers datagrams until the socket falls quiet: the first may take firstWaitMs, each later one
// 100 ms after its predecessor.
std::vector<Bytes> receiveAll(DatagramSocket& socket, int firstWaitMs, std::vector<SocketAddress>* from) {
    std::vector<Bytes> out;
    int wait = firstWaitMs;
    while (socket.poll(ms(wait), Socket::SELECT_READ)) {
        Bytes b(1024);
        SocketAddress sender;
        const int n = socket.receiveFrom(b.data(), static_cast<int>(b.size()), sender);
        b.resize(static_cast<size_t>(n));
        out.push_back(b);
        if (from) from->push_back(sender);
        wait = 100;
    }
    return out;
}

// Only an orderly end sets `closed`; a reset or 10 s of silence throws, leaves it false and still
// returns the bytes read so far.
Bytes readToEnd(StreamSocket& socket, bool* closed) {
    Bytes out;
    if (closed) *closed = false;
    socket.setReceiveTimeout(Timespan(10, 0));
    std::vector<uint8_t> chunk(65536);
    try {
        for (;;) {
            const int n = socket.receiveBytes(chunk.data(), static_cast<int>(chunk.size()));
            if (n <= 0) {
                if (closed) *closed = true;
                break;
            }
            out.insert(out.end(), chunk.begin(), chunk.begin() + n);
        }
    } catch (const Poco::Exception&) {
    }
    return out;
}

// --- host -------------------------------------------------------------------------------

ScriptedHost::ScriptedHost()
    : data(SocketAddress(ownAddress(), 1100)),
      discovery_(SocketAddress(IPAddress(), 14242)),
      listener_(SocketAddress(IPAddress(), 1100), 64) {}

ScriptedHost::~ScriptedHost() { finish(); }

void ScriptedHost::start() {
    thread_ = std::thread([this] {
        try {
            // Every wait in the script has a limit, so a player who never asks cannot make
            // finish() hang here.
            if (!discovery_.poll(Timespan(5, 0), Socket::SELECT_READ)) return;
            request.assign(1024, 0);
            SocketAddress from;
            const int n = discovery_.receiveFrom(request.data(), 1024, from);
            request.resize(static_cast<size_t>(n));
            // A real host answers in its next frame.
            std::this_thread::sleep_for(std::chrono::milliseconds(replyDelayMs));
            if (beforeReplies) beforeReplies();
            const std::string asked(reinterpret_cast<const char*>(request.data()));
            for (const Bytes& r : replies) {
                discovery_.sendTo(r.data(), static_cast<int>(r.size()), SocketAddress(asked, 14243));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (afterReplies) {
                // Gives the player time to take the replies before the hook moves the clock past
                // its wait.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                afterReplies();
            }
            if (!listener_.poll(ms(acceptWaitMs), Socket::SELECT_READ)) return;
            SocketAddress source;
            StreamSocket connection = listener_.acceptConnection(source);
            connectedFrom = source.host().toString();
            connected = true;
            connection.setSendTimeout(Timespan(10, 0));
            if (serve) {
                serve(connection);
            } else {
                connection.sendBytes(world.data(), static_cast<int>(world.size()));
            }
            // The player sees the end of the stream right after the last byte, while the socket
            // itself stays open a little longer.
            connection.shutdownSend();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            connection.close();
        } catch (const Poco::Exception& e) {
            // On standard error: a test that captures the player's standard output must not see it.
            std::fprintf(stderr, "scripted host: %s\n", e.displayText().c_str());
        }
    });
}

// Does nothing without start() or on a second call, so the destructor can repeat it.
void ScriptedHost::finish() {
    if (thread_.joinable()) thread_.join();
}

// --- joining player -----------------------------------------------------------------------

ScriptedJoiner::ScriptedJoiner()
    : data(SocketAddress(ownAddress(), 1101)), replySocket(SocketAddress(ownAddress(), 14243)) {}

ScriptedJoiner::~ScriptedJoiner() { finish(); }

void ScriptedJoiner::start() {
    thread_ = std::thread([this] {
        try {
            const std::string own = ownAddress();
            DatagramSocket asker(SocketAddress(askFromLoopback ? "127.0.0.1" : "0.0.0.0", 0));
            asker.setBroadcast(true);
            const SocketAddress hostDiscovery(askFromLoopback ? "127.0.0.1" : "255.255.255.255", 14242);
            for (const Bytes& bad : badRequests) {
                asker.sendTo(bad.data(), static_cast<int>(bad.size()), hostDiscovery);
                // Only polls, so an early reply stays queued and would be read as the answer to
                // the valid request below.
                if (replySocket.poll(Timespan(0, 300000), Socket::SELECT_READ)) repliedEarly = true;
            }
            const Bytes request = discovery(own);
            asker.sendTo(request.data(), static_cast<int>(request.size()), hostDiscovery);
            if (!replySocket.poll(Timespan(5, 0), Socket::SELECT_READ)) return;
            reply.assign(1024, 0);
            SocketAddress from;
            const int n = replySocket.receiveFrom(reply.data(), 1024, from);
            reply.resize(static_cast<size_t>(n));
            // Leaves the host waiting in its accept until that runs out.
            if (!connect) return;
            if (strayConnectionFirst) {
                StreamSocket stray;
                stray.connect(SocketAddress("127.0.0.1", 1100), Timespan(5, 0));
                bool closed = false;
                // True only if the host closed the connection without sending a byte.
                strayClosed = readToEnd(stray, &closed).empty() && closed;
            }
            // Like the game, the connection leaves from the address the request named.
            StreamSocket connection(SocketAddress::IPv4);
            // Without this the kernel may choose another local address as the source; port 0 still
            // lets it pick the port.
            connection.impl()->bind(SocketAddress(own, 0));
            // Set before connecting, because the TCP window is negotiated in the handshake.
            if (clockStepPerRead || readNothing) connection.setReceiveBufferSize(4096);  // the host waits on us
            connection.connect(SocketAddress(own, 1100), Timespan(5, 0));
            if (readNothing) {
                // Tells the test that the connection stands. The test must set `release` before
                // finish(), or the join never returns.
                holding = true;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return;
            }
            if (!clockStepPerRead) {
                world = readToEnd(connection);
                return;
            }
            connection.setReceiveTimeout(Timespan(10, 0));
            std::vector<uint8_t> piece(4096);
            for (;;) {
                const int n = connection.receiveBytes(piece.data(), static_cast<int>(piece.size()));
                if (n <= 0) break;
                world.insert(world.end(), piece.begin(), piece.begin() + n);
                received += static_cast<size_t>(n);
                // With a step of 1, an image of 4194308 bytes takes at least 1025 reads, so the
                // game clock moves at least 1025 ms during the transfer.
                advance(clockStepPerRead);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const Poco::Exception& e) {
            std::printf("scripted joiner: %s\n", e.displayText().c_str());
        }
    });
}

void ScriptedJoiner::finish() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace lan
