// The joining side of the world transfer over a real stream socket (one end of a local socket
// pair; another thread plays the host by writing the input's bytes and closing), and what the
// joined game does next with the world it received: meshing the cells that arrived, the rail
// network and the cart, the entity batches, the pick. Input: the flags byte; bits 0 to 2 all
// clear, a 24-bit cell offset, the image payload as a part (landing at that offset in an
// otherwise empty image), and the rest follows the image (the record count and the records);
// otherwise the rest is the whole connection (it closes inside the image). A whole image is
// 4 MB through the socket, so the fuzzer's random flags take that path one time in eight.
#include <sys/socket.h>
#include <unistd.h>

#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "fuzz/FuzzSupport.h"
#include "render/GlContext.h"
#include "gameplay/RailManager.h"
#include "net/WorldTransfer.h"
#include "world/Terrain.h"
#include "world/TerrainEntity.h"

using namespace tov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetGame();
    GlContext gl(true, 800, 480);  // meshes stay in memory
    fuzz::Bytes in(data, size);
    const bool closesEarly = (in.byte() & 7) != 0;
    static std::vector<uint8_t> stream;  // kept: a new 4 MB block every input costs page faults
    stream.clear();
    size_t from = 0, payloadSize = 0;
    if (closesEarly) {
        const std::vector<uint8_t> rest = in.rest();
        stream.assign(rest.begin(), rest.end());
    } else {
        from = in.u24() % Terrain::kCellCount;
        const std::vector<uint8_t> payload = in.part();
        payloadSize = std::min(payload.size(), Terrain::kCellCount - from);
        stream.assign(Terrain::kCellCount, 0);
        std::copy(payload.begin(), payload.begin() + payloadSize, stream.begin() + from);
        const std::vector<uint8_t> tail = in.rest();
        stream.insert(stream.end(), tail.begin(), tail.end());
    }

    int ends[2];
    fuzz::require(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "a local socket pair opens");
    std::thread host([end = ends[1]] {
        size_t sent = 0;
        while (sent < stream.size()) {
            const ssize_t n = send(end, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;  // the joining side stopped reading and closed
            sent += static_cast<size_t>(n);
        }
        shutdown(end, SHUT_WR);
    });

    Terrain& terrain = fuzz::SharedWorld::fresh(fuzz::WorldKind::Empty);
    std::vector<std::string> reports;
    {
        Poco::Net::StreamSocket socket(new Poco::Net::StreamSocketImpl(ends[0]));  // owns the end
        WorldTransfer transfer(socket, [&](const char* context, const std::string& message) {
            reports.push_back(std::string(context) + ": " + message);
        });
        const bool whole = transfer.receive(terrain);
        fuzz::require(!transfer.stalled(), "a connection that closes never stalls");
        fuzz::require(whole == reports.empty(), "a transfer is whole exactly when nothing was reported");
    }
    host.join();
    close(ends[1]);

    const size_t cells = std::min<size_t>(stream.size(), Terrain::kCellCount);
    // The transfer wrote the slabs the cells reached; the next input starts from an empty world.
    fuzz::SharedWorld::written(fuzz::WorldKind::Empty, 0, static_cast<int>((cells + 16383) / 16384));
    fuzz::require(std::equal(terrain.cells().begin(), terrain.cells().begin() + cells, stream.begin()),
                  "the cells are the bytes that arrived");
    fuzz::require(stream.size() <= Terrain::kCellCount ||
                      terrain.entities().size() <= (stream.size() - Terrain::kCellCount) / 20,
                  "no more records than arrived");
    fuzz::checkEntities(terrain);

    const bool thorough = fuzz::thorough(data, size);
    fuzz::meshRange(terrain, from, from + std::min<size_t>(payloadSize ? payloadSize : cells, 4096), thorough ? 6 : 1);
    RailManager rails(&terrain);
    fuzz::batchEntities(terrain, &rails, thorough ? 8 : 1);
    fuzz::runCart(terrain, rails);
    fuzz::pickFrom(terrain, Vec3(from / 16384 + 0.5f, from / 256 % 64 + 0.5f, from % 256 + 0.5f), 45.0f, 30.0f);
    return 0;
}
