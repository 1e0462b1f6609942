#include "gameplay/AnimalManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ByteOrder.h"
#include "core/Clock.h"
#include "core/FileHelpers.h"
#include "render/math/Camera.h"
#include "render/math/Picking.h"
#include "world/Terrain.h"
#include "world/UnitCube.h"
#include "world/WorldFiles.h"

namespace tov {

const char* const kAnimalNames0[5] = {"Porkchop", "Hamlet", "Piglet", "Piggy", "Porky"};
const char* const kAnimalNames1[6] = {"Lucky", "Leon", "Keanu", "Kentucky", "Brian", "Laika"};

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kSpawnAttempts = 16;
// An attempt whose column has no room is repeated at most this often, then counted as done,
// so a world without room anywhere still ends the spawning.
constexpr int kSpawnRetries = 100;
// Animals are saved whole and calm: full health, not falling, not dying, facing where they
// walk; loading makes them so as well, whatever the file held.
Animal calmed(Animal a) {
    a.targetHeading = a.heading;
    a.animalFalling = 0;
    a.health = 100;
    a.labelVisible = 0;
    a.dying = 0;
    a.fallOverAngle = 0.0f;
    return a;
}

Vec3 positionOf(const Animal& a) { return Vec3(a.x, a.y, a.z); }

// The hit box: the model's cube scaled by 1.5 (edge 0.75) around (x, y - 0.25, z), not turned
// with the heading; twelve triangles of nine floats.
void hitBoxTriangles(const Animal& a, float out[12 * 9]) {
    const float cx = a.x, cy = a.y - 0.25f, cz = a.z;
    float* p = out;
    for (int f = 0; f < 6; ++f) {
        for (int k : kQuadCorners) {
            *p++ = (unitCube[f][k][0] - 0.5f) * 0.75f + cx;
            *p++ = (unitCube[f][k][1] - 0.5f) * 0.75f + cy;
            *p++ = (unitCube[f][k][2] - 0.5f) * 0.75f + cz;
        }
    }
}

}  // namespace

AnimalManager::AnimalManager(Camera* camera, Terrain* terrain, bool animalsOff)
    : camera_(camera), terrain_(terrain), animalsOff_(animalsOff) {}

Animal& AnimalManager::create(int kind, float x, float y, float z) {
    Animal a;
    a.x = x;
    a.y = y;
    a.z = z;
    a.heading = static_cast<float>(std::rand() % 360);
    a.targetHeading = a.heading;
    a.kind = kind;
    const char* name = kind == 0 ? kAnimalNames0[std::rand() % 5] : kAnimalNames1[std::rand() % 6];
    std::snprintf(a.name, sizeof a.name, "%s", name);
    animals.push_back(a);
    return animals.back();
}

void AnimalManager::spawnAround() {
    if (animalsOff_) return;
    int i = 0;
    int retries = 0;
    while (i < kSpawnAttempts) {
        float x, z;
        if (i < 8) {
            x = camera_->position.x + static_cast<float>(std::rand() % 32 - 16);
            z = camera_->position.z + static_cast<float>(std::rand() % 32 - 16);
        } else {
            x = static_cast<float>(std::rand() % 256);
            z = static_cast<float>(std::rand() % 256);
        }
        const float y = static_cast<float>(terrain_->groundHeight({static_cast<int>(x), 64, static_cast<int>(z)})) + 2.0f;
        if (y < 64.0f) {
            create(std::rand() % 2, x, y, z);
            ++i;
            retries = 0;
        } else if (i == 0 || ++retries > kSpawnRetries) {
            ++i;  // the first attempt never repeats; the others give up after enough tries
            retries = 0;
        }
    }
}

void AnimalManager::spawnAt(float x, float y, float z) {
    if (animals.size() < static_cast<size_t>(kMaxSpawned)) create(std::rand() % 2, x, y, z);
}

void AnimalManager::update(float dt) {
    for (size_t i = 0; i < animals.size();) {
        {
            Animal& a = animals[i];
            if (a.dying) {
                if (a.fallOverAngle > 90.0f) {
                    animals.erase(animals.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                a.fallOverAngle += dt * 0.125f;
            }
            step(a, dt);
        }
        const uint32_t now = ticks();
        for (size_t j = 0; j < animals.size(); ++j) {
            if (j == i || animals[j].dying) continue;
            Animal& a = animals[i];
            Animal& b = animals[j];
            if (length(positionOf(a) - positionOf(b)) < 2.0f) {
                a.targetHeading = a.heading + 90.0f;
                b.targetHeading = b.heading - 90.0f;
                a.lastTurnTime = now;
                b.lastTurnTime = now;
            }
        }
        ++i;
    }
}

void AnimalManager::step(Animal& a, float dt) {
    const float stepLength = dt * 0.00025f;
    const uint32_t now = ticks();

    // Gravity: at most 0.9999 a frame, so a fall never skips a whole block.
    if (terrain_->isPassableAt(a.x, a.y - 1.0f, a.z)) {
        a.animalFalling = 1;
        a.y += std::max(a.fallSpeed, -0.9999f);
        a.fallSpeed -= dt * 0.000981f;
    } else if (a.animalFalling) {
        a.animalFalling = 0;
        a.y = std::trunc(a.y) + 0.5f;  // the cube stands on the block
    }

    // Wandering.
    if (now - a.lastTurnTime > 10000u) {
        a.targetHeading = static_cast<float>(std::rand() % 365);
        a.lastTurnTime = now;
    }

    // Turning, 2 degrees a step; headings are not wrapped.
    if (a.targetHeading - a.heading > 1.0f) {
        a.heading += 2.0f;
    } else if (a.heading - a.targetHeading > 1.0f) {
        a.heading -= 2.0f;
    }

    // Walking; walls and edges turn the animal back.
    const float oldX = a.x, oldZ = a.z;
    const float angle = a.heading / 180.0f * kPi;
    a.x += std::sin(angle) * stepLength;
    a.z += std::cos(angle) * stepLength;
    if (!(terrain_->isPassableAt(a.x, a.y, a.z) && !terrain_->isPassableAt(a.x, a.y - 1.0f, a.z))) {
        a.x = oldX;
        a.z = oldZ;
        a.targetHeading = a.heading + 180.0f;
        a.lastTurnTime = now;
    }
}

bool AnimalManager::visibleInFrustum(const Animal& a) const {
    return camera_->frustum().containsBox(a.x - 0.25f, a.y - 0.25f, a.z - 0.25f, a.x + 0.25f, a.y + 0.25f,
                                          a.z + 0.25f);
}

void AnimalManager::markVisibleInColumn(int cx, int cz) {
    seeColumn(cx, cz, [](const Animal&) {});
}

bool AnimalManager::strike(const Ray& ray, float maxDistance) {
    if (animals.empty()) return false;
    const Vec3& eye = camera_->position;
    float box[12 * 9];
    for (Animal& a : animals) {
        if (!a.labelVisible) continue;
        hitBoxTriangles(a, box);
        Vec3 hit;
        if (!nearestHit(box, 12 * 9, ray, hit)) continue;
        if (length(eye - hit) < maxDistance) {
            a.health = static_cast<int16_t>(a.health - 25);
            if (a.health <= 0) a.dying = 1;
            return true;
        }
    }
    return false;
}

void AnimalManager::clear() { animals.clear(); }

// The animal count: one little-endian int32, the number of animals n.
// The animal records: n records of 76 bytes in list order (layout beside packAnimal), each animal
// calmed first.
void AnimalManager::addToSnapshot(WorldSnapshot& snapshot) const {
    if (animalsOff_) return;
    snapshot.withAnimals = true;
    snapshot.animalCount = static_cast<int32_t>(animals.size());
    snapshot.animalRecords.assign(animals.size() * kAnimalRecordSize, 0);
    for (size_t i = 0; i < animals.size(); ++i)
        packAnimal(calmed(animals[i]), snapshot.animalRecords.data() + i * kAnimalRecordSize);
}

void AnimalManager::load(const WorldSnapshot& snapshot) {
    if (animalsOff_ || !snapshot.withAnimals) return;
    clear();
    for (const Animal& a : unpackAnimals(snapshot.animalRecords)) animals.push_back(calmed(a));
}

void AnimalManager::delay(uint32_t ms) {
    for (Animal& a : animals) a.lastTurnTime += ms;
}

}  // namespace tov
