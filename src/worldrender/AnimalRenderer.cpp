/*
 * Keeps one cube mesh per animal kind and places it through the OpenGL matrix stack, so a moving
 * animal needs no new vertex data. The constructor fills both meshes, and buildModels refills them
 * for a new shade. Drawing and labels read the animals from the manager held by reference, which
 * must outlive this object.
 */
#include "worldrender/AnimalRenderer.h"

#include "render/Mesh.h"  // brings in GLEW before GL

#include <cstdio>

#include "gameplay/AnimalManager.h"
#include "render/math/Camera.h"
#include "worldrender/BlockMesh.h"

namespace tov {

namespace {

constexpr float kPi = 3.1415927f;

// Tiles (row, column) by face 0..5 of the two models.
constexpr int kModelTiles[2][6][2] = {
    {{7, 7}, {1, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}},
    {{1, 11}, {3, 11}, {2, 11}, {2, 11}, {2, 11}, {2, 11}},
};

}  // namespace

AnimalRenderer::AnimalRenderer(GlContext& gl, AnimalManager& animals) : gl_(gl), animals_(animals) {
    buildModels(1.0f);
}

// Defined here because unique_ptr needs the complete Mesh type, which the header only
// forward-declares.
AnimalRenderer::~AnimalRenderer() = default;

void AnimalRenderer::buildModels(float shade) {
    float buf[324];
    for (int k = 0; k < 2; ++k) {
        buildCube(buf, kModelTiles[k], 0.5f, shade);
        // Made once and refilled later, so references from model() survive a shade change.
        if (!models_[k]) models_[k].reset(new Mesh(gl_, fullFormat, true));
        models_[k]->storage->setData(buf, 324);
    }
}

void AnimalRenderer::drawInColumn(int cx, int cz) {
    animals_.seeColumn(cx, cz, [this](const Animal& a) {
        glPushMatrix();
        glTranslatef(a.x, a.y - 0.25f, a.z);
        glRotatef(a.heading, 0.0f, 1.0f, 0.0f);
        if (a.dying) {
            // Applied after the heading, so the animal topples about its own z axis.
            glRotatef(a.fallOverAngle, 0.0f, 0.0f, 1.0f);
            // Shrinks with the fall: 45 degrees gives 0.5, 90 gives 0.
            const float s = (90.0f - a.fallOverAngle) / 90.0f;
            glScalef(s, s, s);
        }
        models_[a.kind]->draw();
        glPopMatrix();
    });
}

void AnimalRenderer::drawAvatar(float x, float y, float z, float yaw) const {
    glPushMatrix();
    glTranslatef(x, y - 0.25f, z);
    glRotatef(yaw / kPi * 180.0f, 0.0f, 1.0f, 0.0f);
    models_[0]->draw();
    glPopMatrix();
}

std::vector<AnimalLabel> AnimalRenderer::labels() const {
    std::vector<AnimalLabel> out;
    char text[64];
    const Camera& camera = animals_.camera();
    const Mat4 projView = camera.projectionView();  // one product for every label
    for (const Animal& a : animals_.animals) {
        if (!AnimalManager::showsLabel(a)) continue;
        Vec3 w;
        if (!camera.project(projView, a.x, a.y, a.z, 1.0f, w)) continue;
        // Text beyond 63 characters is cut.
        std::snprintf(text, sizeof text, "%s %d", a.name, static_cast<int>(a.health));
        out.push_back({w.x, w.y, text});
    }
    return out;
}

}  // namespace tov
