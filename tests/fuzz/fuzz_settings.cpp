// Both settings files and what the game does next with the values: the terrain's pick radius,
// the chunk renderer's radius and budget around the eye over a few frames, the fog, the
// day/night step, the animals spawned around the eye; then the values are stored and must load
// back as they were. Input: the flags byte (bit 0 "general.settings", bit 1 "toggles.settings",
// bit 2 leaves the first out, bit 3 the second), the general file as a part, the toggles file
// as the rest.
#include <cmath>
#include <vector>

#include "core/Clock.h"
#include "core/Settings.h"
#include "render/GlContext.h"
#include "core/Sound.h"
#include "core/FileHelpers.h"
#include "fuzz/FuzzSupport.h"
#include "gameplay/Aim.h"
#include "gameplay/AnimalManager.h"
#include "menu/SettingsFiles.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"
#include "worldrender/LandscapeRenderer.h"

using namespace tov;

namespace {
int soundsPlayed = 0;
void countSound(SoundId) { ++soundsPlayed; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetGame();
    fuzz::Bytes in(data, size);
    const uint8_t flags = in.byte();
    const std::vector<uint8_t> general = in.part();
    const std::vector<uint8_t> toggles = in.rest();
    removeFile("general.settings");
    removeFile("toggles.settings");
    if (!(flags & 4)) fuzz::storeFile("general.settings", general, flags & 1);
    if (!(flags & 8)) fuzz::storeFile("toggles.settings", toggles, flags & 2);

    Settings settings;
    loadSettings(settings);
    const Settings loaded = settings;
    GlContext gl(true, 800, 480);  // meshes stay in memory

    soundsPlayed = 0;
    setSoundPlayer(countSound, &settings.soundOff);
    playSound(SoundPut);
    setSoundPlayer(nullptr);
    fuzz::require(soundsPlayed == (settings.soundOff ? 0 : 1), "sound plays exactly when it is not switched off");

    Terrain& terrain = fuzz::SharedWorld::fresh(fuzz::WorldKind::Floor);
    const int pickRadius = pickRadiusFor(settings.viewDistance);
    fuzz::require(pickRadius == 4 || pickRadius == 6 || pickRadius == 8, "the pick radius is one of the three");
    const FogRange fog = fogRangeFor(settings.viewDistance);
    fuzz::require(std::isfinite(fog.start) && std::isfinite(fog.end) && fog.start < fog.end, "the fog has a range");
    fuzz::require(viewRadiusFor(settings.viewDistance) >= 1 && viewRadiusFor(settings.viewDistance) <= 16,
                  "the view radius lies in the chunk grid");

    Camera camera(40.0f, Vec3(100.5f, 12.6f, 100.5f), Vec3(0, 0, 1), Vec3(0, 1, 0));
    AnimalManager animals(&camera, &terrain, settings.animalsOff != 0);
    animals.spawnAround();
    fuzz::require(settings.animalsOff ? animals.animals.empty() : !animals.animals.empty(),
                  "animals come exactly when they are not switched off");
    {
        Sky sky;
        sky.nightOff = settings.nightOff != 0;
        ChunkMeshRenderer chunks(gl, &terrain, nullptr, &camera, &sky, settings.viewDistance, false);
        chunks.skyUpdate = advanceDaylight;
        for (int frame = 0; frame < 6; ++frame) {
            testclock::advance(60000);
            chunks.prepareFrame();
            fuzz::require(sky.daylight >= 0.15f && sky.daylight <= 1.0f, "daylight stays in its range");
            if (settings.nightOff) fuzz::require(sky.daylight == 1.0f, "no night while it is switched off");
        }
        fuzz::require(chunks.loadedCount() >= 1, "the eye's chunk is loaded");
        camera.setPosition(Vec3(20.5f, 12.6f, 230.5f));
        chunks.prepareFrame();
    }

    // Stored and read again, the values come back as they were.
    saveSettings(settings);
    Settings again;
    again.viewDistance = loaded.viewDistance ^ 1;
    again.inputMethod = loaded.inputMethod ^ 1;
    again.nightOff = static_cast<unsigned char>(loaded.nightOff + 1);
    again.animalsOff = static_cast<unsigned char>(loaded.animalsOff + 1);
    again.soundOff = static_cast<unsigned char>(loaded.soundOff + 1);
    loadSettings(again);
    fuzz::require(again.viewDistance == loaded.viewDistance && again.inputMethod == loaded.inputMethod &&
                      again.nightOff == loaded.nightOff && again.animalsOff == loaded.animalsOff &&
                      again.soundOff == loaded.soundOff,
                  "stored settings load back");
    return 0;
}
