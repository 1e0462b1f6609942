// The joining side of the world transfer over a real stream socket (one end of a local socket
// pair; another thread plays the host by writing the bytes and closing), and what the joined
// game does next with the world it received: meshing the cells that arrived, the rail network
// and the cart, the entity batches, the pick. Input: the flags byte; bits 0 to 2 all clear, a
// 24-bit cell offset, the image payload as a part (landing at that offset in an otherwise empty
// image), and the rest follows the image (the record count and the records); otherwise the rest
// is the whole connection (it closes inside the image).
// A whole image is 4 MB through the socket and the lookup columns of every slab built and put
// back. So a whole-image input puts its payload straight into the cells and sends only what
// follows the image through the socket, read by the transfer's own code for that part; one in
// eight (every one in a replay) also makes the whole round trip, which must end in the same
// world, the same result and the same reports.
#include <sys/socket.h>
#include <unistd.h>

#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>

#include <algorithm>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/Clock.h"
#include "fuzz/FuzzSupport.h"
#include "render/GlContext.h"
#include "gameplay/RailManager.h"
#include "net/WorldTransfer.h"
#include "world/Terrain.h"
#include "world/TerrainEntity.h"

using namespace tov;

namespace {

struct Outcome {
    bool whole = false;
    std::vector<std::string> reports;
};

// Plays the host writing `bytes` and closing, while the joining side runs `receive` on the
// other end of the connection.
template <typename Receive>
Outcome transfer(const std::vector<uint8_t>& bytes, Receive receive) {
    int ends[2];
    fuzz::require(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "a local socket pair opens");
    std::thread host([end = ends[1], &bytes] {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(end, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;  // the joining side stopped reading and closed
            sent += static_cast<size_t>(n);
        }
        shutdown(end, SHUT_WR);
    });
    Outcome out;
    {
        Poco::Net::StreamSocket socket(new Poco::Net::StreamSocketImpl(ends[0]));  // owns the end
        WorldTransfer transfer(socket, [&](const char* context, const std::string& message) {
            out.reports.push_back(std::string(context) + ": " + message);
        });
        out.whole = receive(transfer);
        fuzz::require(!transfer.stalled(), "a connection that closes never stalls");
        fuzz::require(out.whole == out.reports.empty(), "a transfer is whole exactly when nothing was reported");
    }
    host.join();
    close(ends[1]);
    return out;
}

std::vector<std::tuple<int, int, int, int, int>> entityList(const Terrain& terrain) {
    std::vector<std::tuple<int, int, int, int, int>> out;
    for (const TerrainEntity& e : terrain.entities()) out.emplace_back(e.x, e.y, e.z, static_cast<int>(e.kind), e.face);
    return out;
}

// The whole connection through the socket into a fresh world: the cells must be its bytes.
Outcome roundTrip(const std::vector<uint8_t>& stream, Terrain*& terrain) {
    terrain = &fuzz::SharedWorld::fresh(fuzz::WorldKind::Empty);
    Terrain& t = *terrain;
    const Outcome out = transfer(stream, [&](WorldTransfer& w) { return w.receive(t); });
    const size_t cells = std::min<size_t>(stream.size(), Terrain::kCellCount);
    // The transfer wrote the slabs the cells reached; the next input starts from an empty world.
    fuzz::SharedWorld::written(fuzz::WorldKind::Empty, 0, static_cast<int>((cells + 16383) / 16384));
    fuzz::require(std::equal(t.cells().begin(), t.cells().begin() + cells, stream.begin()),
                  "the cells are the bytes that arrived");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetGame();
    GlContext gl(true, 800, 480);  // meshes stay in memory
    fuzz::Bytes in(data, size);
    const bool closesEarly = (in.byte() & 7) != 0;
    const bool thorough = fuzz::thorough(data, size);
    Terrain* terrain = nullptr;
    size_t from = 0, payloadSize = 0, cells = 0, afterImage = 0;
    if (closesEarly) {
        const std::vector<uint8_t> stream = in.rest();
        cells = std::min<size_t>(stream.size(), Terrain::kCellCount);
        afterImage = stream.size() - cells;
        roundTrip(stream, terrain);
    } else {
        from = in.u24() % Terrain::kCellCount;
        const std::vector<uint8_t> payload = in.part();
        payloadSize = std::min(payload.size(), Terrain::kCellCount - from);
        const std::vector<uint8_t> tail = in.rest();
        cells = Terrain::kCellCount;
        afterImage = tail.size();

        // The payload written as the transfer would have left it; the rest of the world stays empty.
        terrain = &fuzz::SharedWorld::fresh(fuzz::WorldKind::Empty);
        Terrain& t = *terrain;
        if (payloadSize > 0) {
            const int xFrom = static_cast<int>(from / 16384), xTo = static_cast<int>((from + payloadSize + 16383) / 16384);
            fuzz::SharedWorld::written(fuzz::WorldKind::Empty, xFrom, xTo);
            Terrain::CellWriter writer = t.writeSlabs(xFrom, xTo);
            std::copy(payload.begin(), payload.begin() + payloadSize, writer.cells() + from);
        }
        const Outcome quick = transfer(tail, [&](WorldTransfer& w) { return w.receiveEntities(t); });

        if (thorough || fuzz::replaying()) {
            const auto entities = entityList(t);
            static std::vector<uint8_t> stream;  // kept: a new 4 MB block every time costs page faults
            stream.assign(Terrain::kCellCount, 0);
            std::copy(payload.begin(), payload.begin() + payloadSize, stream.begin() + from);
            stream.insert(stream.end(), tail.begin(), tail.end());
            const Outcome full = roundTrip(stream, terrain);
            fuzz::require(full.whole == quick.whole && full.reports == quick.reports,
                          "the records alone end as the whole image does");
            fuzz::require(entityList(*terrain) == entities, "the records alone give the whole image's entities");
        }
    }

    fuzz::require(terrain->entities().size() <= afterImage / 20, "no more records than arrived");
    fuzz::checkEntities(*terrain);

    fuzz::meshRange(*terrain, from, from + std::min<size_t>(payloadSize ? payloadSize : cells, 4096), thorough ? 6 : 1);
    RailManager rails(terrain);
    fuzz::batchEntities(*terrain, &rails, thorough ? 8 : 1);
    fuzz::runCart(*terrain, rails);
    fuzz::pickFrom(*terrain, Vec3(from / 16384 + 0.5f, from / 256 % 64 + 0.5f, from % 256 + 0.5f), 45.0f, 30.0f);
    return 0;
}
