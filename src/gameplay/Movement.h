#pragma once
// The player's motion: walking and sneaking, flying, jumping and falling under gravity, ladders,
// the rail cart and mouse look. The player is the scene's camera; its position is the eye.
// Every constant is per millisecond of frame time (the keyboard passes amount = 15 x dt).
#include "core/Vec3.h"

namespace tov {

class Camera;
class Terrain;
class RailManager;

class Movement {
public:
    // rails may be null (no cart can be boarded then).
    Movement(Camera* camera, Terrain* terrain, RailManager* rails);
    virtual ~Movement();

    // Once per frame, before anything else of the world: cart riding, boarding, gravity,
    // jumps and the clamp of the eye to (1, 1, 1)..(255, 69, 255).
    void update(unsigned dt, bool sneak);
    // Mouse look: yaw about (0, 1, 0), then pitch about the camera's right vector, 0.003 rad a
    // pixel scaled by the player's mouse sensitivity, the pitch flipped when the mouse is
    // inverted. The turn depends on the motion only, never on the frame time dt.
    void look(int dx, int dy, unsigned dt);
    // Step along direction (horizontal on foot, with pitch while flying); may grab a ladder.
    void walk(const Vec3& direction, int sign, bool sneak, unsigned amount);
    // Forward/backward key: cart throttle, ladder climbing, or walking along the view.
    void moveForward(unsigned amount, bool sneak);
    void moveBackward(unsigned amount, bool sneak);
    // Start a jump (force: regardless of the height above ground), step off a ladder, or
    // leave the cart.
    void jump(bool force);
    // While flying: straight up (sign +1, the jump keys) or down (-1, the sneak keys) at the
    // flying speed, stopped by blocks like any flight. Does nothing on foot, on a ladder or in
    // the cart.
    void flyVertical(int sign, unsigned amount);
    void climbUp(unsigned amount);
    void climbDown(unsigned amount);
    void boardCart(const Vec3& cartPosition);
    void leaveCart();
    // The collision rule: the probe point and the point one unit below it must be passable;
    // otherwise each blocked axis is rolled back to previousPosition on its own. True on a hit.
    bool collide(const Vec3& probe);

    // Height of the eye above the first solid cell below it (the jump rule's measure).
    float heightAboveGround() const;

    Camera* camera;
    Terrain* terrain;
    RailManager* rails;
    // The player's look settings: a factor on the mouse turn, and moving up looks down.
    float mouseSensitivity = 1.0f;
    bool mouseInvert = false;
    bool flying = false;
    Vec3 previousPosition;
    bool falling = false;
    bool rising = false;
    float fallSpeed = 0.0f;
    float fallAcceleration = 0.0f;
    float riseSpeed = 0.0f;
    float riseDeceleration = 0.0f;
    bool onLadder = false;
    int ladderDx = 0;
    int ladderDz = 0;
    int ladderFace = 0;
    bool inCart = false;

private:
    // One piece of a walk: moves the eye, rolls it back where a wall is, grabs a ladder.
    void walkStep(const Vec3& direction, int sign, bool sneak, unsigned amount);
    void fallStep(unsigned dt);
    void riseStep(unsigned dt);
    bool ladderAt(int x, int y, int z) const;
};

}  // namespace tov
