#include "worldrender/BlockExplAnim.h"

#include "render/Mesh.h"  // brings in GLEW before GL

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "render/VertexWriter.h"
#include "world/Terrain.h"
#include "worldrender/Daylight.h"

namespace tov {

namespace {
constexpr int kPoints = 100;
constexpr int kFloats = kPoints * 9;

// GLEW is initialised only with a context; GL-free tests have neither and skip the GL state.
bool glReady() { return GLEW_VERSION_1_1 != 0; }
bool pointSpritesAvailable() { return GLEW_VERSION_2_0 || GLEW_ARB_point_sprite; }

// Point distance attenuation is core from OpenGL 1.4; a 1.3 driver may offer it as an
// extension. Without either the squares keep their fixed size.
void setPointAttenuation(const GLfloat attenuation[3]) {
    // GLEW leaves an entry point null when the driver does not offer it, so these tests also keep
    // a call from going through a null pointer.
    if (glPointParameterfv) {
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    } else if (glPointParameterfvARB) {
        glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
    } else if (glPointParameterfvEXT) {
        glPointParameterfvEXT(GL_DISTANCE_ATTENUATION_EXT, attenuation);
    }
}
}  // namespace

BlockExplAnim::BlockExplAnim(GlContext& gl) : Animation(0), points(new Mesh(gl, fullFormat, true)) {}

BlockExplAnim::~BlockExplAnim() = default;

BlockExplAnimManager::BlockExplAnimManager(GlContext& gl, Terrain* terrain, const Sky* sky)
    : gl_(gl), terrain_(terrain), sky_(sky) {
    if (glReady()) {
        // Squares 24 pixels wide divided by sqrt(0.5 d + d^2) at eye distance d.
        const GLfloat attenuation[3] = {0.0f, 0.5f, 1.0f};
        setPointAttenuation(attenuation);
        glPointSize(24.0f);
    }
}

BlockExplAnimManager::~BlockExplAnimManager() {
    anims_.clear();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void BlockExplAnimManager::add(int x, int y, int z, int item, int groundRow) {
    std::unique_ptr<BlockExplAnim> a(new BlockExplAnim(gl_));
    a->duration = 0;
    a->offset = 0.0f;
    a->cellX = x;
    a->cellY = y;
    a->cellZ = z;
    a->groundRow = groundRow;
    const bool shaded = terrain_ && terrain_->isShaded(x, y, z);

    const int col = item % 8;
    const int row = item / 8 % atlasTiles;  // the rows of ids above 128 wrap round the atlas
    const float t = tileSize;
    const float c = sky_->daylight * (shaded ? 0.5f : 1.0f);

    float buf[kFloats];
    float* v = buf;
    for (int i = 0; i < kPoints; ++i) {
        const int h = std::rand();
        const int l = std::rand();
        const int m = std::rand();
        const float fx = static_cast<float>(h % 98 + 1) * 0.01f;
        const float fy = static_cast<float>(l % 98 + 1) * 0.01f;
        const float fz = static_cast<float>(m % 98 + 1) * 0.01f;
        v = putVertex(v, fx - 0.5f, fy - 0.5f, fz - 0.5f, (static_cast<float>(col) + fx) * t,
                      (static_cast<float>(row) + fz) * t, c, 1.0f);
    }
    a->points->storage->setData(buf, kFloats);
    a->start();
    anims_.push_back(std::move(a));
}

void BlockExplAnimManager::draw() { step(true); }

void BlockExplAnimManager::advance() { step(false); }

void BlockExplAnimManager::step(bool withGl) {
    const bool sprites = withGl && pointSpritesAvailable();
    if (sprites) glEnable(GL_POINT_SPRITE);
    for (size_t i = 0; i < anims_.size();) {
        BlockExplAnim& a = *anims_[i];
        // Its duration is 0, so only reaching the ground ends a cloud.
        if (a.active) a.advance();
        // The swelling stops at progress 0.75, after 125 ms: 0.75 * 0.4 + 1 = 1.3.
        const float s = std::min(a.progress * 0.4f + 1.0f, 1.3f);
        a.offset = 0.25f - a.progress * a.progress * 0.2f;
        const float cy = static_cast<float>(a.cellY) + 0.5f + a.offset;
        if (withGl) {
            glPushMatrix();
            glTranslatef(static_cast<float>(a.cellX) + 0.5f, cy, static_cast<float>(a.cellZ) + 0.5f);
            glScalef(s, s, s);
            a.points->storage->draw(0, a.points->storage->vertexCount, GL_POINTS);
            glPopMatrix();
        }
        // With groundRow equal to cellY the cloud ends when 0.75 - 0.2 * progress^2 drops below 0,
        // at progress 1.94 or about 323 ms.
        if (static_cast<float>(a.groundRow) > cy) {
            // The next cloud moves into index i, so i must not advance here; the reference a is
            // dangling afterwards.
            anims_.erase(anims_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (sprites) glDisable(GL_POINT_SPRITE);
}

}  // namespace tov
