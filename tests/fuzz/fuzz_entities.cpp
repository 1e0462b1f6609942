// The entity loader (count file and record file) and what a stored world does next with its
// records: the rail network and the cart, the entity batches of their chunks, the lighting of
// their sections, doors and lights asked by movement. Input: the flags byte (bit 0 the count
// file, bit 1 the record file, bit 2 leaves the count file out, bit 3 the record file), the
// count file as a part, the record file as the rest. The world has a stone floor at height 10.
#include <cmath>
#include <vector>

#include "core/FileHelpers.h"
#include "fuzz/FuzzSupport.h"
#include "render/GlContext.h"
#include "gameplay/RailManager.h"
#include "world/Terrain.h"
#include "world/WorldFiles.h"

using namespace tov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetGame();
    GlContext gl(true, 800, 480);  // meshes stay in memory
    fuzz::Bytes in(data, size);
    const uint8_t flags = in.byte();
    const std::vector<uint8_t> count = in.part();
    const std::vector<uint8_t> records = in.rest();
    removeFile("World1.dump.edescr");
    removeFile("World1.dump.entities");
    if (!(flags & 4)) fuzz::storeFile("World1.dump.edescr", count, flags & 1);
    if (!(flags & 8)) fuzz::storeFile("World1.dump.entities", records, flags & 2);

    Terrain& terrain = fuzz::SharedWorld::fresh(fuzz::WorldKind::Floor);
    terrain.addEntity(TerrainEntity{1, 11, 1, 0, 0});  // replaced by the files' records
    const int added = readEntities("World1.dump", terrain);
    const bool both = !(flags & 4) && !(flags & 8);
    fuzz::require(added >= 0 && static_cast<size_t>(added) == (both ? terrain.entities().size() : 0),
                  "the loader reports the records it added");
    if (both && !(flags & 2))
        fuzz::require(terrain.entities().size() <= records.size() / 20, "no more records than the file holds");
    fuzz::checkEntities(terrain);

    RailManager rails(&terrain);
    fuzz::batchEntities(terrain, &rails, fuzz::thorough(data, size) ? 8 : 1);
    fuzz::runCart(terrain, rails);
    for (size_t i = 0; i < terrain.entities().size() && i < 8; ++i) {
        const TerrainEntity e = terrain.entities()[i];
        terrain.hasOpenDoor({e.x, e.y, e.z});
        terrain.isPassable({e.x, e.y, e.z});
        terrain.findEntities({e.x, e.y, e.z}, kAnyEntity);
        // The indexed answers the meshing uses agree with the plain scans.
        const Vec3 p(e.x + 0.5f, e.y - 0.5f, e.z + 0.5f);
        fuzz::require(std::fabs(terrain.nearestLightDistance(p) - terrain.nearestLightDistanceByScan(p)) < 1e-4f,
                      "the indexed light distance is the scanned one");
        fuzz::require(terrain.isShaded(e.x, e.y - 1, e.z) == terrain.isShadedByScan(e.x, e.y - 1, e.z),
                      "the indexed shade is the scanned one");
    }
    if (!terrain.entities().empty()) {
        const TerrainEntity e = terrain.entities().front();
        fuzz::pickFrom(terrain, Vec3(e.x + 0.5f, 12.6f, e.z - 2.5f), 0.0f, 20.0f);
        // Removing every record of the first cell leaves the rest whole.
        terrain.removeEntities({e.x, e.y, e.z}, kAnyEntity);
        fuzz::require(terrain.findEntities({e.x, e.y, e.z}, kAnyEntity).empty(), "a removed cell holds no entity");
        fuzz::checkEntities(terrain);
    }
    return 0;
}
