// The animal loader (descriptor and records) and what a stored world does next with its
// animals: frames of falling, wandering and mutual avoidance, the visibility marks of every
// chunk column, a strike through the window centre, the labels, and a save that loads back.
// Input: the flags byte (bit 0 the descriptor, bit 1 the record file, bit 2 leaves the
// descriptor out, bit 3 the record file), the descriptor as a part, the records as the rest.
// The world has a stone floor at height 10; the eye stands above its middle.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Clock.h"
#include "render/GlContext.h"
#include "core/FileHelpers.h"
#include "fuzz/FuzzSupport.h"
#include "gameplay/AnimalManager.h"
#include "world/AnimalRecord.h"
#include "world/CountedRecords.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"
#include "worldrender/AnimalRenderer.h"
#include "world/WorldFiles.h"

using namespace tov;

namespace {

// The animal files as a world's save writes them (the rest of the set is written empty).
void saveAnimals(const AnimalManager& animals, const char* world) {
    WorldSnapshot s;
    s.name = world;
    animals.addToSnapshot(s);
    fuzz::require(saveWorldSnapshot(s).ok, "the animals are saved");
}

// The animal files of a stored world as the set's loader reads them. The thorough inputs go
// through the loader itself; the others read the two animal files the same way without it,
// which would also take a 4 MB block for the (missing) image every time.
WorldSnapshot storedAnimals(const char* world, bool thorough) {
    if (thorough) return loadWorldSnapshot(world);
    WorldSnapshot s;
    s.name = world;
    const CountedRecords animals =
        readCountedRecords(worldFileName(world, WorldFile::AnimalCount).c_str(),
                           worldFileName(world, WorldFile::Animals).c_str(), kAnimalRecordSize, kMaxStoredAnimals);
    s.withAnimals = animals.status == CountedRecords::Status::Counted;
    if (s.withAnimals) {
        s.animalCount = animals.count;
        s.animalRecords = animals.records;
    }
    return s;
}

void checkAnimals(const AnimalManager& animals) {
    for (const Animal& a : animals.animals) {
        fuzz::require(a.kind == 0 || a.kind == 1, "every animal has a model");
        fuzz::require(std::memchr(a.name, 0, sizeof a.name) != nullptr, "every name ends inside its field");
        fuzz::require(a.health <= 100, "no animal is healthier than new");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetGame();
    GlContext gl(true, 800, 480);  // meshes stay in memory
    fuzz::Bytes in(data, size);
    const uint8_t flags = in.byte();
    const std::vector<uint8_t> descriptor = in.part();
    const std::vector<uint8_t> records = in.rest();
    removeFile("World1.dump.adescr");
    removeFile("World1.dump.animals");
    if (!(flags & 4)) fuzz::storeFile("World1.dump.adescr", descriptor, flags & 1);
    if (!(flags & 8)) fuzz::storeFile("World1.dump.animals", records, flags & 2);

    Terrain& terrain = fuzz::SharedWorld::fresh(fuzz::WorldKind::Floor);
    Camera camera(40.0f, Vec3(128.5f, 12.6f, 128.5f), Vec3(0, 0, 1), Vec3(0, 1, 0));
    camera.rotate(camera.right, -0.3f);
    camera.updateProjection();
    camera.updateView();
    camera.frustum().extractPlanes();

    AnimalManager animals(&camera, &terrain, false);
    const AnimalRenderer view(gl, animals);
    const bool thorough = fuzz::thorough(data, size);
    animals.load(storedAnimals("World1.dump", thorough));
    checkAnimals(animals);
    for (const Animal& a : animals.animals) fuzz::require(a.health == 100 && !a.dying, "animals load calm");
    if (!(flags & 2)) fuzz::require(animals.animals.size() <= records.size() / 76, "no more animals than the file holds");

    for (int frame = 0; frame < 30; ++frame) {
        testclock::advance(700);
        animals.update(16.0f);
        for (int cx = 0; cx < 16; ++cx)
            for (int cz = 0; cz < 16; ++cz) animals.markVisibleInColumn(cx, cz);
        if (frame % 10 == 0) animals.strike(camera.screenRay(400, 240), 10.0f);
        for (const AnimalLabel& l : view.labels())
            fuzz::require(std::isfinite(l.x) && std::isfinite(l.y), "labels land on real window points");
        checkAnimals(animals);
    }

    // What is saved loads back as the same number of animals (a whole set written: thorough
    // inputs only).
    if (!thorough) return 0;
    const size_t kept = animals.animals.size();
    saveAnimals(animals, "World2.dump");
    AnimalManager again(&camera, &terrain, false);
    again.load(storedAnimals("World2.dump", true));
    fuzz::require(again.animals.size() == kept, "saved animals load back");
    return 0;
}
