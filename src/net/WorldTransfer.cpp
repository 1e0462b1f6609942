#include "net/WorldTransfer.h"

#include <Poco/Exception.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "core/ByteOrder.h"
#include "core/Clock.h"
#include "world/EntityRecord.h"
#include "world/Terrain.h"
#include "world/TerrainEntity.h"

namespace tov {

namespace {

constexpr long kSocketTimeout = 10000;  // the most one send or receive call may wait, ms
constexpr int kRecordsPerRead = 4096;   // records taken from the socket at a time

const char* const kSendFailed = "Failed to send blocked!";
const char* const kReceiveFailed = "Failed to receive blocked!";

Poco::Timespan millis(long ms) { return Poco::Timespan(ms / 1000, (ms % 1000) * 1000); }

std::string timeoutText() {
    return "Timeout: the world transfer took longer than " + std::to_string(WorldTransfer::kTimeLimit / 1000) +
           " seconds";
}

}  // namespace

WorldTransfer::WorldTransfer(Poco::Net::StreamSocket& socket, uint32_t start, uint32_t limitMs, Report report)
    : socket_(socket), start_(start), limit_(limitMs), report_(std::move(report)) {}

uint32_t WorldTransfer::remaining() const {
    const uint32_t spent = ticks() - start_;
    return spent >= limit_ ? 0 : limit_ - spent;
}

// True while the limit has not passed; the first look after it reports the timeout once.
bool WorldTransfer::timeLeft(const char* context) {
    if (timedOut_) return false;
    if (remaining() > 0) return true;
    timedOut_ = true;
    report_(context, timeoutText());
    return false;
}

// No single call may wait past the end of the limit (nor longer than the usual 10 s).
void WorldTransfer::applyTimeout(bool sending) {
    const long wait = std::max<long>(1, std::min<long>(kSocketTimeout, remaining()));
    if (wait == timeoutSet_) return;
    if (sending)
        socket_.setSendTimeout(millis(wait));
    else
        socket_.setReceiveTimeout(millis(wait));
    timeoutSet_ = wait;
}

bool WorldTransfer::writeBlocked(const void* data, long size) {
    const char* at = static_cast<const char*>(data);
    long sent = 0;
    try {
        while (sent < size) {
            if (!timeLeft(kSendFailed)) return false;
            applyTimeout(true);
            const int n = socket_.sendBytes(at + sent, static_cast<int>(size - sent));
            if (n <= 0) return false;
            sent += n;
        }
        return true;
    } catch (const Poco::TimeoutException& e) {
        if (remaining() == 0) return timeLeft(kSendFailed);
        report_(kSendFailed, e.displayText());
    } catch (const Poco::Exception& e) {
        report_(kSendFailed, e.displayText());
    } catch (const std::exception& e) {
        report_(kSendFailed, e.what());
    }
    return false;
}

long WorldTransfer::readBlocked(void* data, long size, const std::function<void(long)>& arrived) {
    char* at = static_cast<char*>(data);
    long got = 0;
    try {
        while (got < size) {
            if (!timeLeft(kReceiveFailed)) return got;
            applyTimeout(false);
            const int n = socket_.receiveBytes(at + got, static_cast<int>(size - got));
            if (n <= 0) return got;  // the other side closed the connection
            got += n;
            if (arrived) arrived(got);
        }
    } catch (const Poco::TimeoutException& e) {
        if (remaining() == 0)
            timeLeft(kReceiveFailed);
        else
            report_(kReceiveFailed, e.displayText());
    } catch (const Poco::Exception& e) {
        report_(kReceiveFailed, e.displayText());
    } catch (const std::exception& e) {
        report_(kReceiveFailed, e.what());
    }
    return got;
}

void WorldTransfer::send(const Terrain& terrain) {
    try {
        socket_.setNoDelay(true);  // the short tail leaves at once instead of waiting for an ack
    } catch (const Poco::Exception&) {
    }
    writeBlocked(terrain.cells().data(), Terrain::kCellCount);
    const std::vector<uint8_t> records = packEntities(terrain.entities());
    std::vector<uint8_t> tail(4 + records.size());
    putInt32(tail.data(), static_cast<int32_t>(terrain.entityCount()));
    std::copy(records.begin(), records.end(), tail.begin() + 4);
    writeBlocked(tail.data(), static_cast<long>(tail.size()));
}

void WorldTransfer::receive(Terrain& terrain) {
    // Each slab's lookup columns are brought up to date as soon as the slab is complete, while
    // the next bytes are still on their way.
    constexpr long kSlab = Terrain::index(1, 0, 0);
    {
        Terrain::CellWriter writer = terrain.writeCells();
        const long cells = readBlocked(writer.cells(), Terrain::kCellCount,
                                       [&](long got) { writer.slabsComplete(static_cast<int>(got / kSlab)); });
        // A transfer cut inside a slab has still written the slab's first cells; the slabs
        // after it keep what they held.
        writer.slabsComplete(static_cast<int>((cells + kSlab - 1) / kSlab));
    }
    uint8_t count[4];
    const int32_t n = readBlocked(count, 4) == 4 ? getInt32(count) : 0;
    const int32_t wanted = std::clamp<int32_t>(n, 0, kMaxEntities);

    std::vector<uint8_t> block(static_cast<size_t>(kRecordsPerRead) * kEntityRecordSize);
    int32_t done = 0;
    while (done < wanted) {
        const int32_t records = std::min(wanted - done, kRecordsPerRead);
        const long size = static_cast<long>(records) * static_cast<long>(kEntityRecordSize);
        const long got = readBlocked(block.data(), size);
        const int32_t whole = static_cast<int32_t>(got / static_cast<long>(kEntityRecordSize));
        for (int32_t i = 0; i < whole; ++i) {
            const TerrainEntity e = getEntity(block.data() + static_cast<size_t>(i) * kEntityRecordSize);
            if (validEntity(e) && terrain.entityCount() < static_cast<size_t>(kMaxEntities)) terrain.addEntity(e);
        }
        done += whole;
        if (got < size) return;  // closed early, failed or out of time: the rest stays as it was
    }
    if (n > kMaxEntities)
        report_("Receive terrain failed!", "The host claims " + std::to_string(n) + " entity records; a world holds at most " +
                                               std::to_string(kMaxEntities));
}

}  // namespace tov
