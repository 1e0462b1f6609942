#include "gameplay/Movement.h"

#include <algorithm>
#include <cmath>

#include "core/Sound.h"
#include "gameplay/RailManager.h"
#include "render/math/Camera.h"
#include "world/BlockCatalogue.h"
#include "world/EntityKinds.h"
#include "world/Terrain.h"

namespace tov {

namespace {

const Vec3 kWorldUp(0.0f, 1.0f, 0.0f);

constexpr float kFallAcceleration = -0.0003f;
constexpr float kRiseDeceleration = -0.0001f;
constexpr float kJumpSpeed = 0.08f;
constexpr float kSpeedScale = 0.05f;  // speeds are stored in units per ms / 0.05
constexpr float kClimbPerAmount = 0.0001f;
constexpr float kLadderStepBack = 0.25f;

}  // namespace

Movement::Movement(Camera* camera_, Terrain* terrain_, RailManager* rails_)
    : camera(camera_), terrain(terrain_), rails(rails_), previousPosition(camera_->position) {}

Movement::~Movement() = default;

bool Movement::collide(const Vec3& probe) {
    const Terrain& t = *terrain;
    if (t.isPassableAt(probe.x, probe.y, probe.z) && t.isPassableAt(probe.x, probe.y - 1.0f, probe.z)) return false;
    const Vec3 p = previousPosition;
    // Each axis on its own, silently: the free axes keep their motion, so the player slides.
    if (!(t.isPassableAt(probe.x, p.y, p.z) && t.isPassableAt(probe.x, p.y - 1.0f, p.z))) camera->position.x = p.x;
    if (!(t.isPassableAt(p.x, probe.y, p.z) && t.isPassableAt(p.x, probe.y - 1.0f, p.z))) camera->position.y = p.y;
    if (!(t.isPassableAt(p.x, p.y, probe.z) && t.isPassableAt(p.x, p.y - 1.0f, probe.z))) camera->position.z = p.z;
    return true;
}

void Movement::walk(const Vec3& direction, int sign, bool sneak, unsigned amount) {
    previousPosition = camera->position;
    // A step looks for walls 0.3 ahead of where it starts. The long frames of a slow machine
    // made steps longer than that, and the eye could end inside a wall; such a frame walks in
    // pieces of 50 ms. Frames of a normal rate are one step as before.
    constexpr unsigned kLongestStep = 15 * 50;  // 0.19 units
    while (amount > kLongestStep && !onLadder) {
        walkStep(direction, sign, sneak, kLongestStep);
        amount -= kLongestStep;
    }
    if (!onLadder) walkStep(direction, sign, sneak, amount);
}

void Movement::walkStep(const Vec3& direction, int sign, bool sneak, unsigned amount) {
    const Vec3 flat(direction.x, flying ? direction.y : 0.0f, direction.z);
    // A zero step (no time passed, or a view pointing straight up or down while on foot) has
    // no direction to probe in; it must not turn the eye position into NaN.
    if (sign == 0 || amount == 0 || length(flat) == 0.0f) return;
    const Vec3 d = normalize(flat);
    const Vec3 v = d * (static_cast<float>(sign) * 0.005f * static_cast<float>(amount) * kSpeedScale);
    const Vec3 probe = camera->position + normalize(v) * 0.3f;
    camera->setPosition(camera->position + v * (sneak ? 0.25f : 1.0f));
    if (!collide(probe)) return;
    if (flying || terrain->entityCount() == 0) return;

    // Walking into a ladder from its side attaches the player to it.
    const BlockPos b{cellCoordinate(probe.x), cellCoordinate(probe.y) - 1, cellCoordinate(probe.z)};
    const int cx = cellCoordinate(camera->position.x);
    const int cz = cellCoordinate(camera->position.z);
    // The player must stand in the cell in front of the ladder's face; climbing then faces
    // into the wall, against the face's normal.
    for (const TerrainEntity& e : terrain->findEntities({b.x, b.y, b.z}, kAnyEntity)) {
        if (!isClimbable(e.kind) || !isSideFace(e.face)) continue;
        const BlockPos front = neighbour(b, e.face);
        if (front.x != cx || front.z != cz) continue;
        onLadder = true;
        ladderFace = e.face;
        ladderDx = -faceNormal(e.face).x;
        ladderDz = -faceNormal(e.face).z;
        return;
    }
}

void Movement::flyVertical(int sign, unsigned amount) {
    if (!flying || onLadder || inCart || sign == 0 || amount == 0) return;
    // The speed of a flight along the view (3.75 units a second from the keyboard), in the
    // same pieces of at most 50 ms, each checked like a rise or a fall: the head half a unit
    // above the eye going up, the feet one and a half below it going down.
    constexpr unsigned kLongestStep = 15 * 50;
    const float way = sign > 0 ? 1.0f : -1.0f;
    while (amount > 0) {
        const unsigned piece = std::min(amount, kLongestStep);
        amount -= piece;
        previousPosition = camera->position;
        const float v = way * 0.005f * static_cast<float>(piece) * kSpeedScale;
        camera->setPosition(camera->position + Vec3(0.0f, v, 0.0f));
        const Vec3& p = camera->position;
        if (collide(Vec3(p.x, p.y + 0.5f * way, p.z))) return;
    }
}

void Movement::moveForward(unsigned amount, bool sneak) {
    if (inCart) {
        if (rails) rails->cartSpeed += static_cast<float>(amount) * 0.01f;
    } else if (onLadder) {
        climbUp(amount);
    } else {
        walk(camera->forward, +1, sneak, amount);
    }
}

void Movement::moveBackward(unsigned amount, bool sneak) {
    if (inCart) {
        if (rails) rails->cartSpeed -= static_cast<float>(amount) * 0.01f;
    } else if (onLadder) {
        climbDown(amount);
    } else {
        walk(camera->forward, -1, sneak, amount);
    }
}

bool Movement::ladderAt(int x, int y, int z) const {
    for (const TerrainEntity& e : terrain->findEntities({x, y, z}, kAnyEntity))
        if (isClimbable(e.kind) && e.face == ladderFace) return true;
    return false;
}

void Movement::climbUp(unsigned amount) {
    const Vec3 eye = camera->position;
    const int px = cellCoordinate(eye.x), py = cellCoordinate(eye.y), pz = cellCoordinate(eye.z);
    if (!terrain->isPassable({px, cellCoordinate(eye.y + 0.25f), pz})) return;
    camera->raise(static_cast<float>(amount) * kClimbPerAmount);
    if (ladderAt(px + ladderDx, py, pz + ladderDz)) return;
    onLadder = false;
    jump(true);  // hop off the top of the ladder
}

void Movement::climbDown(unsigned amount) {
    const Vec3 eye = camera->position;
    const int px = cellCoordinate(eye.x), py = cellCoordinate(eye.y), pz = cellCoordinate(eye.z);
    camera->lower(static_cast<float>(amount) * kClimbPerAmount);
    const Vec3& now = camera->position;
    if (terrain->isPassableAt(now.x, now.y - 1.5f, now.z) && ladderAt(px + ladderDx, py, pz + ladderDz)) return;
    onLadder = false;
    camera->position.x = static_cast<float>(px) - kLadderStepBack * static_cast<float>(ladderDx);
    camera->position.z = static_cast<float>(pz) - kLadderStepBack * static_cast<float>(ladderDz);
}

float Movement::heightAboveGround() const {
    const Vec3& p = camera->position;
    const int x = cellCoordinate(p.x), z = cellCoordinate(p.z);
    int i = cellCoordinate(p.y);
    float h = p.y - static_cast<float>(i);
    while (i > 0) {
        if (Terrain::inside(x, i, z) && !terrain->isPassable({x, i, z})) return h;
        --i;
        h += 1.0f;
    }
    return p.y;
}

void Movement::jump(bool force) {
    if (inCart) {
        leaveCart();
        return;
    }
    if (onLadder && !force) {
        onLadder = false;
        camera->position.x -= kLadderStepBack * static_cast<float>(ladderDx);
        camera->position.z -= kLadderStepBack * static_cast<float>(ladderDz);
    }
    const float h = heightAboveGround();
    const bool allowed = force || ((h < 3.0f || camera->position.y < 0.5f) && !rising);
    if (!allowed) return;
    riseDeceleration = kRiseDeceleration;
    falling = true;
    rising = true;
    riseSpeed = kJumpSpeed;
    fallAcceleration = kFallAcceleration;
    fallSpeed = 0.0f;
    playSound(SoundJump);
}

void Movement::fallStep(unsigned dt) {
    previousPosition = camera->position;
    camera->raise(static_cast<float>(dt) * fallSpeed * kSpeedScale);
    fallSpeed += 0.5f * fallAcceleration * static_cast<float>(dt);
    const Vec3& p = camera->position;
    if (collide(Vec3(p.x, p.y - 0.5f, p.z))) {
        fallSpeed = 0.0f;
        falling = false;
        fallAcceleration = 0.0f;
        playSound(SoundFall);
    }
}

void Movement::riseStep(unsigned dt) {
    previousPosition = camera->position;
    camera->raise(static_cast<float>(dt) * riseSpeed * kSpeedScale);
    riseSpeed += riseDeceleration * static_cast<float>(dt);
    const Vec3& p = camera->position;
    if (collide(Vec3(p.x, p.y + 0.5f, p.z)) || riseSpeed <= 0.0f) {
        riseSpeed = 0.0f;
        rising = false;
        riseDeceleration = 0.0f;
    }
}

void Movement::update(unsigned dt, bool sneak) {
    if (inCart && rails) {
        const Vec3 p = rails->advanceCart(static_cast<float>(dt));
        camera->setPosition(p + Vec3(0.5f, 1.5f, 0.5f));
        return;
    }
    const Vec3& eye = camera->position;
    if (rails && rails->cartNear(Vec3(eye.x, eye.y - 1.0f, eye.z))) {
        boardCart(rails->cartPosition);
        return;
    }
    if (flying) {
        camera->clampPosition(Vec3(1.0f, 1.0f, 1.0f), Vec3(255.0f, 69.0f, 255.0f));
        return;
    }
    if (onLadder) return;
    if (!falling && terrain->isPassableAt(eye.x, eye.y - 2.0f, eye.z) &&
        terrain->isPassableAt(eye.x, eye.y - 1.0f, eye.z) && !sneak) {
        falling = true;
        fallAcceleration = kFallAcceleration;
        fallSpeed = 0.0f;
    }
    // A fall or a jump runs one millisecond at a time: its path, and so the point where it
    // comes to rest, must not depend on how its time was cut into frames (the first frames of
    // a loaded world take as long as the loading did).
    for (unsigned ms = 0; ms < dt && (falling || rising); ++ms) {
        if (rising)
            riseStep(1);
        else
            fallStep(1);
    }
    camera->clampPosition(Vec3(1.0f, 1.0f, 1.0f), Vec3(255.0f, 69.0f, 255.0f));
}

void Movement::look(int dx, int dy, unsigned) {
    // A frame's mouse motion grows with its time already, so the turn follows the motion alone:
    // each pixel turns as far as it did at the main loop's 12 ms frame, however long the frame
    // lasted. The player's sensitivity scales both turns.
    constexpr float kRadiansPerPixel = 0.00025f * 12.0f;
    const float perPixel = kRadiansPerPixel * mouseSensitivity;
    if (mouseInvert) dy = -dy;
    if (dx != 0) camera->rotate(kWorldUp, -static_cast<float>(dx) * perPixel);
    if (dy != 0) camera->rotate(camera->right, -static_cast<float>(dy) * perPixel);
}

void Movement::boardCart(const Vec3& cartPosition) {
    inCart = true;
    camera->rotate(kWorldUp, -camera->yaw);  // back to the direction the world started with
    camera->setPosition(cartPosition + Vec3(0.5f, 1.5f, 0.5f));
}

void Movement::leaveCart() {
    inCart = false;
    const Vec3 s = camera->position;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            if (i == 0 && j == 0) continue;
            const Vec3 c = s + Vec3(static_cast<float>(i), 0.0f, static_cast<float>(j));
            if (!terrain->isPassableAt(c.x, c.y, c.z)) continue;
            // Boarding measures from the feet, one unit below the eye: a spot whose feet are
            // within reach of the cart would put the player straight back into it.
            if (rails && rails->cartPlaced && length(c - Vec3(0.0f, 1.0f, 0.0f) - rails->cartPosition) <= 1.0f)
                continue;
            camera->setPosition(c);
            return;
        }
    }
}

}  // namespace tov
