#pragma once
// The world image on the transfer connection, sent once per game from the host to the joining
// player (raw, no header, little-endian):
//   0          4,194,304 bytes  the terrain's cells, index x * 16384 + y * 256 + z
//   4,194,304  4 bytes          n, the number of entity records (int32)
//   4,194,308  20 * n bytes     the records in list order: int32 x, y, z, kind, face
// Both sides move it in large blocks between memory and the socket, each on the connection's
// worker while the game goes on drawing. A transfer fails once no byte has moved for
// kStallLimit, however long it has run before: a slow link only takes longer.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Poco::Net {
class StreamSocket;
}

namespace tov {

class Terrain;

// The image of `terrain` as it stands now, ready to send.
std::vector<uint8_t> packWorldImage(const Terrain& terrain);

class WorldTransfer {
public:
    // Receives every failure: a context text of the game's ("Failed to send blocked!", ...)
    // and the error's message.
    using Report = std::function<void(const char* context, const std::string& message)>;

    // The longest time in which not one byte may move, in ms.
    static constexpr long kStallLimit = 10000;

    // `socket` is connected. When `cancelled` is given and becomes true, the transfer stops at
    // its next look (within kPollStep) and reports nothing more.
    WorldTransfer(Poco::Net::StreamSocket& socket, Report report, const std::atomic<bool>* cancelled = nullptr,
                  long stallLimit = kStallLimit);

    // Host: the whole image. True when every byte left; false after the first failure, which
    // is reported.
    bool send(const std::vector<uint8_t>& image);

    // Joining player: the cells straight into `terrain` (which nothing observes and nobody else
    // touches meanwhile), then the records, each valid one handed to addEntity. True only when
    // the whole world arrived: every cell, a count from 0 to kMaxEntities and that many records.
    // Anything else is reported: a connection closed early, a count a world cannot hold (at
    // once, without reading on), no byte for kStallLimit.
    bool receive(Terrain& terrain);

    // Joining player, the cells already in `terrain`: only what follows them on the connection
    // (the count and the records), checked and reported as receive() does, the byte counts in
    // the reports still those of the whole image.
    bool receiveEntities(Terrain& terrain);

    bool stalled() const { return stalled_; }

private:
    bool writeAll(const uint8_t* data, long size);
    // Returns the bytes that arrived; `arrived` hears the running count after each piece.
    long readAll(void* data, long size, const std::function<void(long)>& arrived = {});
    // Waits until the socket can `write` (or read) or the stall limit passes; false then.
    bool waitReady(bool write, const char* context);
    void fail(const char* context, const std::string& message);
    // Reports the early close (unless a failure was reported already); false.
    bool closedAfter(long got, long expected);
    // The count and the records, after the cells.
    bool readEntities(Terrain& terrain);
    bool cancelled() const { return cancelled_ && cancelled_->load(); }

    Poco::Net::StreamSocket& socket_;
    Report report_;
    const std::atomic<bool>* cancelled_;
    long stallLimit_;
    int64_t lastProgress_ = 0;  // steady clock, ms
    bool stalled_ = false;
    bool failed_ = false;
};

}  // namespace tov
