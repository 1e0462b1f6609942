#pragma once
// The world image on the transfer connection, sent once per game from the host to the joining
// player (raw, no header, little-endian):
//   0          4,194,304 bytes  the terrain's cells, index x * 16384 + y * 256 + z
//   4,194,304  4 bytes          n, the number of entity records (int32)
//   4,194,308  20 * n bytes     the records in list order: int32 x, y, z, kind, face
// Both sides move it in large blocks straight between the terrain and the socket. The whole
// transfer has one time limit, so a peer that trickles bytes or claims endless records cannot
// hold the game (which shows no frames meanwhile) for longer than that.
#include <cstdint>
#include <functional>
#include <string>

namespace Poco::Net {
class StreamSocket;
}

namespace tov {

class Terrain;

class WorldTransfer {
public:
    // Receives every failure: a context text of the game's ("Failed to send blocked!", ...)
    // and the error's message.
    using Report = std::function<void(const char* context, const std::string& message)>;

    // Time allowed for the whole transfer, connection included, in ms.
    static constexpr uint32_t kTimeLimit = 20000;

    // `socket` is connected. The limit counts from `start`, a ticks() value taken before the
    // connection was made (joining side) or accepted (host).
    WorldTransfer(Poco::Net::StreamSocket& socket, uint32_t start, uint32_t limitMs, Report report);

    // Host: the cells, the count and the records of `terrain`. A failed write is reported and
    // the following writes are still attempted, until the time is up.
    void send(const Terrain& terrain);

    // Joining player: the cells straight into `terrain` (which nothing observes yet), then at
    // most kMaxEntities records, each valid one handed to addEntity. A connection that closes
    // early leaves the rest as it was and reports nothing; only whole records are taken. A host
    // that claims more records than a world holds is reported once the bound is reached.
    void receive(Terrain& terrain);

    bool timedOut() const { return timedOut_; }

    // Milliseconds left of the limit (0 once it has passed).
    uint32_t remaining() const;

private:
    bool writeBlocked(const void* data, long size);
    // Returns the bytes that arrived; `arrived` hears the running count after each piece.
    long readBlocked(void* data, long size, const std::function<void(long)>& arrived = {});
    bool timeLeft(const char* context);
    void applyTimeout(bool sending);

    Poco::Net::StreamSocket& socket_;
    uint32_t start_;
    uint32_t limit_;
    Report report_;
    bool timedOut_ = false;
    long timeoutSet_ = -1;  // the socket timeout last set, ms
};

}  // namespace tov
