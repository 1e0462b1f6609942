#pragma once
// Draws the animals of an AnimalManager: one cube model per kind, each animal turned by its
// heading and, while dying, toppled and shrunk; the other LAN player as model 0; and the name
// labels the heads-up display writes over the view.
#include <memory>
#include <vector>

#include "worldrender/HudLabels.h"

namespace tov {

class AnimalManager;
class GlContext;
class Mesh;

class AnimalRenderer : public LabelSource {
public:
    // Builds both models with shade 1.0 (their storage made with gl).
    AnimalRenderer(GlContext& gl, AnimalManager& animals);
    ~AnimalRenderer() override;

    AnimalRenderer(const AnimalRenderer&) = delete;
    AnimalRenderer& operator=(const AnimalRenderer&) = delete;

    // Rebuilds both models with that shade (the day/night cycle calls it).
    void buildModels(float shade);
    // Draws the animals standing in chunk column (cx, cz), seeing them as the manager's
    // seeColumn does (their labelVisible is refreshed).
    void drawInColumn(int cx, int cz);
    // The other LAN player: model 0 at (x, y - 0.25, z) turned by yaw (radians).
    void drawAvatar(float x, float y, float z, float yaw) const;
    // Name labels ("name health") of the animals that show one, projected to the window.
    std::vector<AnimalLabel> labels() const override;

    // The model of kind 0 or 1: a 36-vertex cube of edge 0.5 (324 floats).
    const Mesh& model(int kind) const { return *models_[kind]; }

private:
    GlContext& gl_;
    AnimalManager& animals_;
    std::unique_ptr<Mesh> models_[2];
};

}  // namespace tov
