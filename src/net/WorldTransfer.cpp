/*
 * Moves the world image over one TCP connection, packed and sent by the host and read into a
 * Terrain by the joining player. Both directions loop on waitReady(), which watches the cancel
 * flag and the stall limit, and stamp lastProgress_ whenever bytes move. Each entry point must set
 * that stamp before its first wait. Errors go through fail(), which sets failed_, and
 * closedAfter() reads that flag to tell a closed connection from a failure already dealt with.
 */
#include "net/WorldTransfer.h"

#include <sys/socket.h>

#include <Poco/Exception.h>
#include <Poco/Net/Socket.h>
#include <Poco/Net/SocketImpl.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "core/ByteOrder.h"
#include "world/EntityRecord.h"
#include "world/Terrain.h"
#include "world/TerrainEntity.h"

namespace tov {

namespace {

constexpr long kPollStep = 50;          // ms between looks at the cancel flag
// The cells alone are 4,194,304 bytes, four full pieces, so a whole image takes at least five
// sends.
constexpr long kSendPiece = 1 << 20;    // bytes handed to the socket at a time
constexpr int kRecordsPerRead = 4096;   // records taken from the socket at a time

const char* const kSendFailed = "Failed to send blocked!";
const char* const kReceiveFailed = "Failed to receive blocked!";
const char* const kJoinFailed = "Receive terrain failed!";

// The steady clock, so that setting the system time cannot fake or hide a stall.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Timespan takes seconds and microseconds: 50 ms becomes (0, 50000).
Poco::Timespan millis(long ms) { return Poco::Timespan(ms / 1000, (ms % 1000) * 1000); }

}  // namespace

// The layout must match what receive() reads: cells, a four-byte count, then the records.
std::vector<uint8_t> packWorldImage(const Terrain& terrain) {
    const std::vector<uint8_t> records = packEntities(terrain.entities());
    std::vector<uint8_t> image(Terrain::kCellCount + 4 + records.size());
    std::copy(terrain.cells().begin(), terrain.cells().end(), image.begin());
    putInt32(image.data() + Terrain::kCellCount, static_cast<int32_t>(terrain.entityCount()));
    std::copy(records.begin(), records.end(), image.begin() + Terrain::kCellCount + 4);
    return image;
}

// The socket and the cancel flag are held by reference and pointer, so both must outlive this
// object.
WorldTransfer::WorldTransfer(Poco::Net::StreamSocket& socket, Report report, const std::atomic<bool>* cancelled,
                             long stallLimit)
    : socket_(socket), report_(std::move(report)), cancelled_(cancelled), stallLimit_(stallLimit) {}

// A cancelled transfer still counts as failed, but its error is not passed on.
void WorldTransfer::fail(const char* context, const std::string& message) {
    failed_ = true;
    if (!cancelled()) report_(context, message);
}

bool WorldTransfer::waitReady(bool write, const char* context) {
    for (;;) {
        // Looked at before the stall limit, so a cancelled transfer is never marked as stalled.
        if (cancelled()) {
            failed_ = true;
            return false;
        }
        // Time since the last byte, not since the start: with a limit of 10000 and the last byte
        // 9980 ms ago, 20 ms are left.
        const long left = stallLimit_ - static_cast<long>(nowMs() - lastProgress_);
        if (left <= 0) {
            stalled_ = true;
            fail(context, write ? "Timeout: the other player took no byte of the world for " +
                                      std::to_string(stallLimit_ / 1000) + " seconds"
                                : "Timeout: no byte of the world arrived for " + std::to_string(stallLimit_ / 1000) +
                                      " seconds");
            return false;
        }
        // Errors wake the poll too, so the send or receive that follows meets them at once instead
        // of waiting out the limit.
        const int mode = (write ? Poco::Net::Socket::SELECT_WRITE : Poco::Net::Socket::SELECT_READ) |
                         Poco::Net::Socket::SELECT_ERROR;
        // Short polls let the cancel flag be seen; the last one is cut to the time left, so 20 ms
        // left means a poll of 20, not 50.
        if (socket_.poll(millis(std::min(left, kPollStep)), mode)) return true;
    }
}

// Sends may be partial, so the loop goes on from `sent` until the whole buffer has been taken.
bool WorldTransfer::writeAll(const uint8_t* data, long size) {
    long sent = 0;
    try {
        while (sent < size) {
            if (!waitReady(true, kSendFailed)) return false;
            // Only what the socket takes at once: the time of the last byte that moved is known.
            const ssize_t n = ::send(socket_.impl()->sockfd(), data + sent, std::min(size - sent, kSendPiece),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                lastProgress_ = nowMs();
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                fail(kSendFailed, std::strerror(errno));
                return false;
            }
        }
        return true;
    } catch (const Poco::Exception& e) {
        fail(kSendFailed, e.displayText());
    } catch (const std::exception& e) {
        fail(kSendFailed, e.what());
    }
    return false;
}

// A result below `size` means either a failure, with failed_ set, or a close by the other side,
// with failed_ unchanged; callers pass the short count to closedAfter() to sort these out.
long WorldTransfer::readAll(void* data, long size, const std::function<void(long)>& arrived) {
    char* at = static_cast<char*>(data);
    long got = 0;
    try {
        while (got < size) {
            if (!waitReady(false, kReceiveFailed)) return got;
            const int n = socket_.receiveBytes(at + got, static_cast<int>(size - got));
            if (n <= 0) return got;  // the other side closed the connection
            got += n;
            lastProgress_ = nowMs();
            if (arrived) arrived(got);
        }
    } catch (const Poco::Exception& e) {
        fail(kReceiveFailed, e.displayText());
    } catch (const std::exception& e) {
        fail(kReceiveFailed, e.what());
    }
    return got;
}

bool WorldTransfer::send(const std::vector<uint8_t>& image) {
    try {
        socket_.setNoDelay(true);  // the short tail leaves at once instead of waiting for an ack
    } catch (const Poco::Exception&) {
    }
    // The stamp starts at 0, so without this the first wait could take the clock's whole value as
    // a stall.
    lastProgress_ = nowMs();
    return writeAll(image.data(), static_cast<long>(image.size()));
}

bool WorldTransfer::closedAfter(long got, long expected) {
    // Says where a connection that the host closed early ended.
    if (!failed_)
        fail(kJoinFailed, "The host closed the connection after " + std::to_string(got) + " of " +
                              std::to_string(expected) + " bytes of the world");
    return false;
}

bool WorldTransfer::receive(Terrain& terrain) {
    lastProgress_ = nowMs();
    const long imageSize = Terrain::kCellCount;
    // Each slab's lookup columns are brought up to date as soon as the slab is complete, while
    // the next bytes are still on their way.
    constexpr long kSlab = Terrain::index(1, 0, 0);
    // Kept outside the block, because the writer must be gone before the records are added to the
    // terrain.
    long cells = 0;
    {
        Terrain::CellWriter writer = terrain.writeCells();
        // Only full slabs are announced while bytes arrive: 40,000 cells at 16,384 a slab make 2.
        cells = readAll(writer.cells(), imageSize,
                        [&](long got) { writer.slabsComplete(static_cast<int>(got / kSlab)); });
        // Rounded up, so a slab cut off midway is brought up to date as well: 40,000 cells now
        // give 3. After a full read it is the same number as before.
        writer.slabsComplete(static_cast<int>((cells + kSlab - 1) / kSlab));
    }
    // The record count is not known yet, so the expected size covers just the cells and the count.
    // The cells that did arrive stay in the terrain.
    if (cells < imageSize) return closedAfter(cells, imageSize + 4);
    return readEntities(terrain);
}

bool WorldTransfer::receiveEntities(Terrain& terrain) {
    lastProgress_ = nowMs();
    return readEntities(terrain);
}

// Relies on the caller for a fresh lastProgress_; after receive() it is the time of the last cell
// bytes.
bool WorldTransfer::readEntities(Terrain& terrain) {
    const long imageSize = Terrain::kCellCount;
    uint8_t count[4];
    const long countBytes = readAll(count, 4);
    if (countBytes < 4) return closedAfter(imageSize + countBytes, imageSize + 4);
    const int32_t n = getInt32(count);
    // Checked before the count is used for any size or loop, so a bad one ends the transfer
    // without reading a record.
    if (n < 0 || n > kMaxEntities) {
        fail(kJoinFailed, "The host claims " + std::to_string(n) + " entity records; a world holds at most " +
                              std::to_string(kMaxEntities));
        return false;
    }
    const long total = imageSize + 4 + static_cast<long>(n) * static_cast<long>(kEntityRecordSize);

    std::vector<uint8_t> block(static_cast<size_t>(kRecordsPerRead) * kEntityRecordSize);
    int32_t done = 0;
    while (done < n) {
        // 5000 records come as 4096 and then 904.
        const int32_t records = std::min(n - done, kRecordsPerRead);
        const long size = static_cast<long>(records) * static_cast<long>(kEntityRecordSize);
        const long got = readAll(block.data(), size);
        // A cut-off block still yields its complete records: 50 bytes hold two of 20 bytes, and
        // the last 10 are dropped.
        const int32_t whole = static_cast<int32_t>(got / static_cast<long>(kEntityRecordSize));
        for (int32_t i = 0; i < whole; ++i) {
            const TerrainEntity e = getEntity(block.data() + static_cast<size_t>(i) * kEntityRecordSize);
            // An invalid record is skipped without failing the transfer and still counts toward n.
            if (validEntity(e)) terrain.addEntity(e);
        }
        if (got < size)
            return closedAfter(imageSize + 4 + static_cast<long>(done) * static_cast<long>(kEntityRecordSize) + got,
                               total);
        done += whole;
    }
    return !failed_;
}

}  // namespace tov
