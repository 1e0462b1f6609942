/*
 * Turns a stream of absolute touch positions into motion and passes it to the movement object. The
 * base class tracks the touch and calls the began, moved and released hooks; each kind decides in
 * those hooks what a drag does. A factory at the end picks the kind from the setting. The scene,
 * movement and display pointers are borrowed, so those objects must outlive the input method.
 */
#include "scene/InputMethod.h"

#include "gameplay/Movement.h"
#include "render/math/Camera.h"

namespace tov {

InputMethod::InputMethod(LandscapeScene* scene_, Movement* movement_, HudRenderer* hud_)
    : scene(scene_), movement(movement_), hud(hud_) {}

InputMethod::~InputMethod() = default;

// A touch arrives as a position every frame while the finger is down; the first position of a
// touch starts it, later ones are turned into motion since the previous one.
void InputMethod::touch(int x, int y, unsigned dt) {
    // The first position only sets the reference point. A touch starting at (100, 50) and next
    // seen at (110, 45) reports no motion, then (10, -5).
    if (!touching_) {
        touching_ = true;
        lastX_ = x;
        lastY_ = y;
        touchBegan(x, y);
        return;
    }
    const int dx = x - lastX_, dy = y - lastY_;
    lastX_ = x;
    lastY_ = y;
    touchMoved(dx, dy, dt);
}

void InputMethod::touchEnd() {
    // An end without a running touch is dropped, so each release pairs with a began.
    if (!touching_) return;
    touching_ = false;
    touchReleased();
}

DefaultIM::DefaultIM(LandscapeScene* scene_, Movement* movement_, HudRenderer* hud_, bool option_)
    : InputMethod(scene_, movement_, hud_), option(option_) {}

void DefaultIM::touchBegan(int, int) {}

void DefaultIM::touchMoved(int dx, int dy, unsigned dt) {
    if (movement) movement->look(dx, option ? -dy : dy, dt);
}

void DefaultIM::touchReleased() {}

AltIM::AltIM(LandscapeScene* scene_, Movement* movement_, HudRenderer* hud_, bool option_)
    : InputMethod(scene_, movement_, hud_), option(option_) {}

void AltIM::touchBegan(int, int) {}

void AltIM::touchMoved(int dx, int dy, unsigned dt) {
    if (!movement) return;
    movement->look(dx, 0, dt);
    // Scales with frame time: dt 16 gives 240. A drag with dy 0 turns without walking.
    const unsigned amount = 15 * dt;
    if (dy < 0)
        movement->moveForward(amount, option);
    else if (dy > 0)
        movement->moveBackward(amount, option);
}

void AltIM::touchReleased() {}

PcIM::PcIM(LandscapeScene* scene_, Movement* movement_, HudRenderer* hud_) : InputMethod(scene_, movement_, hud_) {}

void PcIM::touchBegan(int, int) {}
void PcIM::touchMoved(int, int, unsigned) {}
void PcIM::touchReleased() {}

std::unique_ptr<InputMethod> createInputMethod(int setting, LandscapeScene* scene, Movement* movement,
                                               HudRenderer* hud) {
    switch (setting) {
        case 1: return std::make_unique<DefaultIM>(scene, movement, hud, true);
        case 2: return std::make_unique<AltIM>(scene, movement, hud, false);
        case 3: return std::make_unique<PcIM>(scene, movement, hud);
        case 5: return std::make_unique<AltIM>(scene, movement, hud, true);
        // Takes 0 as well as unlisted values such as 4.
        default: return std::make_unique<DefaultIM>(scene, movement, hud, false);
    }
}

}  // namespace tov
