#include "worldrender/LandscapeRenderer.h"

#include "render/VertexStorage.h"  // GLEW before GL
#include "render/CameraGl.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"
#include "worldrender/AnimalRenderer.h"
#include "worldrender/BlockExplAnim.h"
#include "worldrender/CartRenderer.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"
#include "worldrender/HudRenderer.h"

namespace tov {

namespace {

constexpr float kFogR = 0.6289f, kFogG = 0.6953f, kFogB = 0.8633f;
constexpr float kSkyR = 0.6289f, kSkyG = 0.6953f, kSkyB = 0.9f;

}  // namespace

FogRange fogRangeFor(int viewDistance) {
    switch (viewDistance) {
        case 0: return {15.0f, 20.0f};
        case 1: return {20.0f, 40.0f};
        case 2: return {30.0f, 50.0f};
        case 3: return {40.0f, 60.0f};
        default: return {90.0f, 100.0f};
    }
}

LandscapeRenderer::LandscapeRenderer(GlContext& gl, Camera* camera, Terrain* terrain, const RailNetwork* rails,
                                     Sky* sky, bool performanceMode)
    : camera_(camera), sky_(sky) {
    chunkRenderer_ =
        std::make_unique<ChunkMeshRenderer>(gl, terrain, rails, camera, sky, sky->viewDistance, performanceMode);
    selectionBox_ = std::make_unique<BlockMesh>(gl, *sky, 0.25f);
    explosions_ = std::make_unique<BlockExplAnimManager>(gl, terrain, sky);
    setFog(1.0f, sky->viewDistance);
}

LandscapeRenderer::~LandscapeRenderer() {
    explosions_.reset();
    chunkRenderer_.reset();
    selectionBox_.reset();
}

void LandscapeRenderer::update(const TerrainChange* change) { chunkRenderer_->blockChanged(*change); }

void LandscapeRenderer::drawFrame(const WorldFrame& frame) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadCamera(*camera_);
    if (drawChunks()) {
        if (frame.hud) frame.hud->selectItem(-1);
        if (frame.animals) frame.animals->buildModels(sky_->daylight);
    }
    if (frame.animals)
        for (const ChunkCoord& c : chunkRenderer_->drawnChunks()) frame.animals->drawInColumn(c.cx, c.cz);
    drawEntities();
    drawExplosions();
    drawSelection(frame.aimed, frame.aimedFace);
    if (frame.cart) frame.cart->draw();
    if (frame.avatarShown && frame.animals)
        frame.animals->drawAvatar(frame.avatar.x, frame.avatar.y, frame.avatar.z, frame.avatarYaw);
    if (frame.hud && !frame.hud->hidden) frame.hud->draw(frame.paletteOpen);
    if (frame.hud && frame.help) frame.hud->drawHelp(*frame.help);
}

void LandscapeRenderer::drawWorld() { chunkRenderer_->draw(); }

bool LandscapeRenderer::drawChunks() { return chunkRenderer_->drawChunks(); }

void LandscapeRenderer::drawEntities() { chunkRenderer_->drawEntities(); }

void LandscapeRenderer::drawExplosions() { explosions_->draw(); }

void LandscapeRenderer::drawSelection(const BlockPos* cell, int face) {
    if (!cell) return;
    glPushMatrix();
    glTranslatef(static_cast<float>(cell->x), static_cast<float>(cell->y), static_cast<float>(cell->z));
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    const FaceNormal& n = faceNormal(face);
    glTranslatef(0.01f * n.x, 0.01f * n.y, 0.01f * n.z);
    selectionBox_->storage->drawTriangles(6 * face, 6);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
}

void LandscapeRenderer::setFog(float b, int viewDistance) {
    const GLfloat colour[4] = {kFogR * b, kFogG * b, kFogB * b, 1.0f};
    const FogRange range = fogRangeFor(viewDistance);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_START, range.start);
    glFogf(GL_FOG_END, range.end);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glEnable(GL_FOG);
}

void LandscapeRenderer::setSkyColour(float b) { glClearColor(kSkyR * b, kSkyG * b, kSkyB * b, 1.0f); }

bool LandscapeRenderer::updateSky(Sky& sky) {
    if (!advanceDaylight(sky)) return false;
    const float d = sky.daylight;
    setSkyColour(d);
    setFog(d, sky.viewDistance);
    return true;
}

}  // namespace tov
