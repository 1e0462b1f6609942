// The LAN game-message handler and what the frames after it do with the changes: the chunk
// renderer hears every block and entity change the terrain announces and rebuilds those chunks
// and batches; the pick runs at the other player's reported eye when it is in the world. Input:
// 65-byte messages one after another (a trailing part message is dropped, as the receiver
// drops short datagrams); a frame runs after every fourth message and after the last; the
// quit message ends the game.
#include <cmath>
#include <vector>

#include "core/Clock.h"
#include "fuzz/FuzzSupport.h"
#include "render/GlContext.h"
#include "gameplay/RailManager.h"
#include "net/NetManager.h"
#include "net/NetMessages.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"

using namespace tov;

namespace {

// Passes the terrain's announcements on as the landscape renderer does.
class Forward : public Observer<TerrainChange> {
public:
    explicit Forward(ChunkMeshRenderer& chunks) : chunks_(chunks) {}
    void update(const TerrainChange* change) override { chunks_.blockChanged(*change); }

private:
    ChunkMeshRenderer& chunks_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetGame();
    GlContext gl(true, 800, 480);  // meshes stay in memory
    Terrain& terrain = fuzz::SharedWorld::fresh(fuzz::WorldKind::Floor);
    terrain.addEntity(TerrainEntity{60, 11, 60, 5, 5});
    terrain.addEntity(TerrainEntity{61, 11, 60, 1, 5});
    Camera camera(40.0f, Vec3(60.5f, 12.6f, 58.5f), Vec3(0, 0, 1), Vec3(0, 1, 0));
    RailManager rails(&terrain);
    Sky sky;
    ChunkMeshRenderer chunks(gl, &terrain, &rails, &camera, &sky, 4, false);
    chunks.skyUpdate = advanceDaylight;
    Forward forward(chunks);
    fuzz::SharedWorld::listen(fuzz::WorldKind::Floor, &forward);

    float remote[3] = {0, 0, 0};
    float remoteYaw = 0;
    const size_t count = size / kMessageSize;
    for (size_t i = 0; i < count; ++i) {
        const bool quit = applyGameMessage(data + i * kMessageSize, terrain, remote, remoteYaw);
        fuzz::require(quit == (data[i * kMessageSize] == quitMessage), "only the quit message ends the game");
        fuzz::require(std::isfinite(remote[0]) && std::isfinite(remote[1]) && std::isfinite(remote[2]) &&
                          std::isfinite(remoteYaw),
                      "the other player stands at a real place");
        if (quit) break;
        if (i % 4 == 3 || i + 1 == count) {
            testclock::advance(66);
            chunks.prepareFrame();
            fuzz::require(chunks.pendingChanges().empty(), "a frame applies every change that arrived");
        }
    }
    fuzz::checkEntities(terrain);
    fuzz::batchEntities(terrain, &rails, fuzz::thorough(data, size) ? 4 : 1);
    if (remote[0] >= 0 && remote[0] < Terrain::kSizeX && remote[1] >= 0 && remote[1] < Terrain::kSizeY &&
        remote[2] >= 0 && remote[2] < Terrain::kSizeZ)
        fuzz::pickFrom(terrain, Vec3(remote[0], remote[1], remote[2]), std::fmod(remoteYaw, 6.2831853f) * 57.29578f, 10.0f);
    return 0;
}
