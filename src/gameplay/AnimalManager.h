#pragma once
// The named animals of a world: created around the player and by the spawner, stepped every
// frame (falling, wandering, turning away from walls, edges and each other), struck down by
// the player, drawn per chunk column with name labels, and saved in two files of their own.
#include <memory>
#include <string>
#include <vector>

#include "world/AnimalRecord.h"
#include "worldrender/HudLabels.h"

namespace tov {

class Camera;
class GlContext;
class Mesh;
class Terrain;
struct WorldSnapshot;

class AnimalManager : public LabelSource {
public:
    static constexpr int kMaxSpawned = 64;  // spawnAt stops at this many animals

    // Builds both models with shade 1.0 (their storage made with gl). animalsOff is the
    // player's setting: no animal spawns, steps or is drawn while it is set.
    AnimalManager(GlContext& gl, Camera* camera, Terrain* terrain, bool animalsOff);
    ~AnimalManager() override;

    AnimalManager(const AnimalManager&) = delete;
    AnimalManager& operator=(const AnimalManager&) = delete;

    // Rebuilds both models with that shade (the day/night cycle calls it).
    void buildModels(float shade);

    // Up to 16 animals around the eye and anywhere in the world (nothing while animalsOff).
    void spawnAround();
    // One animal of a random kind, if fewer than 64 exist.
    void spawnAt(float x, float y, float z);
    // Toppling, stepping and mutual avoidance of every animal; dt in ms.
    void update(float dt);

    // Draws the animals standing in chunk column (cx, cz) and refreshes their labelVisible.
    // The camera's frustum planes must be current (the chunk renderer extracts them).
    void drawInColumn(int cx, int cz);
    // The labelVisible bookkeeping of drawInColumn without any GL call.
    void markVisibleInColumn(int cx, int cz);
    // The other LAN player: model 0 at (x, y - 0.25, z) turned by yaw (radians).
    void drawAvatar(float x, float y, float z, float yaw);

    // Strikes the first animal (list order, labelVisible only) whose hit box the ray through
    // window point (sx, sy) meets nearer than maxDistance: health -25, dying at 0.
    bool hitAt(int sx, int sy, float maxDistance);
    // Name labels of the visible animals that are not dying, projected to the window.
    std::vector<AnimalLabel> labels() const override;

    // worldName is the world's file name ("World%d.dump"); nothing happens while animalsOff.
    void load(const char* worldName);
    void save(const char* worldName) const;
    // Puts the animal files' contents into a world's snapshot (nothing while animals are off),
    // so that they are saved with the rest of the set.
    void addToSnapshot(WorldSnapshot& snapshot) const;
    void clear();

    // Appends an animal of `kind` at the position: heading, then name from rand().
    Animal& create(int kind, float x, float y, float z);

    std::vector<Animal> animals;  // insertion order

    // The model of kind 0 or 1: a 36-vertex cube of edge 0.5 (324 floats).
    const Mesh& model(int kind) const { return *models_[kind]; }

private:
    void step(Animal& a, float dt);
    bool visibleInFrustum(const Animal& a) const;
    template <typename Draw>
    void forEachInColumn(int cx, int cz, Draw draw);
    void drawModel(const Animal& a) const;

    GlContext& gl_;
    Camera* camera_;
    Terrain* terrain_;
    bool animalsOff_;
    std::unique_ptr<Mesh> models_[2];
};

// The names of each kind, in the order rand() picks them.
extern const char* const kAnimalNames0[5];
extern const char* const kAnimalNames1[6];

}  // namespace tov
