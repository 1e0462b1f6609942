// The joining side of the world transfer, fed from memory instead of a socket, and what the
// joined game does next with the world it received: meshing the cells that arrived, the rail
// network and the cart, the entity batches, the pick. Input: the flags byte; bit 0 set, the
// rest is the whole connection (it closes inside the image); clear, a 24-bit cell offset, the
// image payload as a part (landing at that offset in an otherwise empty image), and the rest
// follows the image (the record count and the records).
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gameplay/RailManager.h"
#include "net/NetManager.h"
#include "world/Terrain.h"

using namespace tov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetGame();
    fuzz::Bytes in(data, size);
    const bool closesEarly = in.byte() & 1;
    std::vector<uint8_t> stream;
    size_t from = 0, payloadSize = 0;
    if (closesEarly) {
        stream = in.rest();
    } else {
        from = in.u24() % Terrain::kCellCount;
        const std::vector<uint8_t> payload = in.part();
        payloadSize = std::min(payload.size(), Terrain::kCellCount - from);
        stream.assign(Terrain::kCellCount, 0);
        std::copy(payload.begin(), payload.begin() + payloadSize, stream.begin() + from);
        const std::vector<uint8_t> tail = in.rest();
        stream.insert(stream.end(), tail.begin(), tail.end());
    }

    size_t at = 0;
    long reads = 0;
    const ByteSource source = [&](void* out, long want) {
        ++reads;
        fuzz::require(want > 0, "the receiver asks for bytes");
        const size_t n = std::min(static_cast<size_t>(want), stream.size() - at);
        std::memcpy(out, stream.data() + at, n);
        at += n;
        return n == static_cast<size_t>(want);
    };
    Terrain terrain(0, 0);
    receiveWorldFrom(source, terrain);
    fuzz::require(at == stream.size() || !closesEarly, "a connection that closes early is read to its end");
    fuzz::require(reads <= static_cast<long>(stream.size() / 20 + 3), "the receiver stops when the bytes stop");
    const size_t cells = std::min<size_t>(stream.size(), Terrain::kCellCount);
    fuzz::require(std::equal(terrain.blocks.begin(), terrain.blocks.begin() + cells, stream.begin()),
                  "the cells are the bytes that arrived");
    fuzz::require(stream.size() <= Terrain::kCellCount ||
                      terrain.entities.size() <= (stream.size() - Terrain::kCellCount) / 20,
                  "no more records than arrived");
    fuzz::checkEntities(terrain);

    fuzz::meshRange(terrain, from, from + std::min<size_t>(payloadSize ? payloadSize : cells, 4096), 6);
    RailManager rails(&terrain);
    fuzz::batchEntities(terrain, &rails, 8);
    fuzz::runCart(terrain, rails);
    fuzz::pickFrom(terrain, Vec3(from / 16384 + 0.5f, from / 256 % 64 + 0.5f, from % 256 + 0.5f), 45.0f, 30.0f);
    return 0;
}
