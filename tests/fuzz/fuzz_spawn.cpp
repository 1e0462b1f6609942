// The spawn loader and what a stored world's first frames do with the eye it gives: the chunk
// renderer loading around it, movement with gravity and its clamp, the pick candidates around
// the eye and the ground below it. Input: the flags byte (bit 0 the file is stored as it is,
// bit 2 there is no spawn file), then the file's bytes.
#include <cmath>
#include <vector>

#include "core/Clock.h"
#include "core/FileHelpers.h"
#include "fuzz/FuzzSupport.h"
#include "render/GlContext.h"
#include "gameplay/Movement.h"
#include "gameplay/RailManager.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"
#include "world/WorldFiles.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"

using namespace tov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetGame();
    GlContext gl(true, 800, 480);  // meshes stay in memory
    fuzz::Bytes in(data, size);
    const uint8_t flags = in.byte();
    removeFile("World1.dump.spawnpos");
    if (!(flags & 4)) fuzz::storeFile("World1.dump.spawnpos", in.rest(), flags & 1);

    Terrain& terrain = fuzz::SharedWorld::fresh(fuzz::WorldKind::Floor);
    Camera camera(40.0f, Vec3(128.0f, 40.0f, 128.0f), Vec3(0, 0, 1), Vec3(0, 1, 0));
    int32_t x = -1, y = -1, z = -1;
    if (fileExists("World1.dump.spawnpos")) {
        const bool whole = readSpawn("World1.dump", x, y, z);
        if (!whole) fuzz::require(x == -1 && y == -1 && z == -1, "a short spawn file gives no spawn");
        if (x != -1 && y != -1 && z != -1) clampSpawn(x, y, z);  // as the game does on loading
        if (x != -1 && y != -1 && z != -1)
            camera.position = Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }

    RailManager rails(&terrain);
    Movement movement(&camera, &terrain, &rails);
    Sky sky;
    // The far view distance for the thorough inputs: its chunk queue around the eye is long.
    ChunkMeshRenderer chunks(gl, &terrain, &rails, &camera, &sky, fuzz::thorough(data, size) ? 4 : 0, false);
    chunks.skyUpdate = advanceDaylight;
    for (int frame = 0; frame < 4; ++frame) {
        testclock::advance(16);
        movement.update(16, false);
        const Vec3 eye = camera.position;
        fuzz::require(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z), "the eye stays at a real place");
        chunks.prepareFrame();
        fuzz::pickFrom(terrain, eye, 0.0f, 60.0f);
    }
    const Vec3 eye = camera.position;
    fuzz::require(eye.x >= 1.0f && eye.x <= 255.0f && eye.z >= 1.0f && eye.z <= 255.0f, "movement keeps the eye in the world");
    terrain.groundHeight({static_cast<int>(eye.x), static_cast<int>(eye.y), static_cast<int>(eye.z)});
    return 0;
}
