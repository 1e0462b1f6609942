#pragma once
// The named animals of a world: created around the player and by the spawner, stepped every
// frame (falling, wandering, turning away from walls, edges and each other), seen per chunk
// column, struck down by the player, and saved with their world (two files of the set). Drawing them and
// their labels is worldrender's AnimalRenderer.
#include <string>
#include <vector>

#include "core/Vec3.h"
#include "render/math/Camera.h"
#include "world/AnimalRecord.h"
#include "world/ChunkGrid.h"

namespace tov {

class Terrain;
struct WorldSnapshot;

class AnimalManager {
public:
    static constexpr int kMaxSpawned = 64;  // spawnAt stops at this many animals

    // animalsOff is the player's setting: no animal spawns, steps or is drawn while it is set.
    AnimalManager(Camera* camera, Terrain* terrain, bool animalsOff);

    AnimalManager(const AnimalManager&) = delete;
    AnimalManager& operator=(const AnimalManager&) = delete;

    // Up to 16 animals around the eye and anywhere in the world (nothing while animalsOff).
    void spawnAround();
    // One animal of a random kind, if fewer than 64 exist.
    void spawnAt(float x, float y, float z);
    // Toppling, stepping and mutual avoidance of every animal; dt in ms.
    void update(float dt);
    // Time that did not pass for the world (a pause): each animal's next turn waits it out.
    void delay(uint32_t ms);

    // The animals standing in chunk column (cx, cz), seen as the chunk pass draws that column:
    // each one's labelVisible is set while its box passes the frustum test and it is within 10
    // units of the eye. inView(animal) is called, between the two tests, for every animal
    // whose box is in view (the renderer draws it there). The camera's frustum planes must be
    // current (the chunk renderer extracts them).
    template <typename InView>
    void seeColumn(int cx, int cz, InView inView);
    // seeColumn without anything to draw.
    void markVisibleInColumn(int cx, int cz);

    // Strikes the first animal (list order, labelVisible only) whose hit box the ray meets
    // nearer than maxDistance to the eye: health -25, dying at 0. The player strikes along the
    // aim's ray (gameplay/Aim.h) with its target distance.
    bool strike(const Ray& ray, float maxDistance);
    // Whether the animal's name shows: labelled in the last pass and not dying.
    static bool showsLabel(const Animal& a) { return a.labelVisible && !a.dying; }

    // The animals of a loaded world (loadWorldSnapshot), each calmed, in place of the list;
    // nothing happens while animalsOff or when the world has no animal files.
    void load(const WorldSnapshot& snapshot);
    // Puts the animal files' contents into a world's snapshot (nothing while animals are off),
    // so that they are saved with the rest of the set.
    void addToSnapshot(WorldSnapshot& snapshot) const;
    void clear();

    // Appends an animal of `kind` at the position: heading, then name from rand().
    Animal& create(int kind, float x, float y, float z);

    std::vector<Animal> animals;  // insertion order

    const Camera& camera() const { return *camera_; }

private:
    void step(Animal& a, float dt);
    bool visibleInFrustum(const Animal& a) const;

    Camera* camera_;
    Terrain* terrain_;
    bool animalsOff_;
};

template <typename InView>
void AnimalManager::seeColumn(int cx, int cz, InView inView) {
    const float x0 = static_cast<float>(cx * kChunkSize), z0 = static_cast<float>(cz * kChunkSize);
    const Vec3& eye = camera_->position;
    for (Animal& a : animals) {
        constexpr float kSide = static_cast<float>(kChunkSize);
        if (!(a.x >= x0 && a.x < x0 + kSide && a.z >= z0 && a.z < z0 + kSide)) continue;
        a.labelVisible = visibleInFrustum(a) ? 1 : 0;
        if (!a.labelVisible) continue;
        inView(static_cast<const Animal&>(a));
        a.labelVisible = length(eye - Vec3(a.x, a.y, a.z)) < 10.0f ? 1 : 0;
    }
}

// The names of each kind, in the order rand() picks them.
extern const char* const kAnimalNames0[5];
extern const char* const kAnimalNames1[6];

}  // namespace tov
