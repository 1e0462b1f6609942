#pragma once
// Input-method objects, chosen by the input-method setting. The main loop delivers keys and
// mouse to the scene directly; these objects receive only touches, which the desktop program
// never produces, so they have no effect on play here.
#include <memory>

namespace tov {

class HudRenderer;
class LandscapeScene;
class Movement;

// A key that switches something on and off (P the heads-up display, F flying). Keys reach the
// scene as levels once a frame and a press lasts several frames, so the switch acts on the
// first frame of a press only and waits for a frame with the key up before it acts again.
class KeyToggle {
public:
    // Every frame, with the key's level, before anything in the frame can return early: a key
    // let go while its step was skipped is still seen up.
    void see(bool held) {
        if (!held) armed_ = true;
    }
    // True once per press: the key is held and has not acted since it was last up.
    bool fires(bool held) {
        if (!held || !armed_) return false;
        armed_ = false;
        return true;
    }

private:
    bool armed_ = true;
};

class InputMethod {
public:
    InputMethod(LandscapeScene* scene, Movement* movement, HudRenderer* hud);
    virtual ~InputMethod();
    virtual void touch(int x, int y, unsigned dt);
    virtual void touchEnd();
    // What each kind does with a touch.
    virtual void touchBegan(int x, int y) = 0;
    virtual void touchMoved(int dx, int dy, unsigned dt) = 0;
    virtual void touchReleased() = 0;
    virtual int kind() const = 0;  // the setting value it stands for (0, 1, 2, 3 or 5)

    LandscapeScene* scene;
    Movement* movement;
    HudRenderer* hud;

protected:
    bool touching_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
};

// Dragging a touch looks around; with the option flag the vertical drag is inverted.
class DefaultIM : public InputMethod {
public:
    DefaultIM(LandscapeScene* scene, Movement* movement, HudRenderer* hud, bool option);
    void touchBegan(int x, int y) override;
    void touchMoved(int dx, int dy, unsigned dt) override;
    void touchReleased() override;
    int kind() const override { return option ? 1 : 0; }
    bool option;
};

// Dragging a touch walks (vertical drag) and turns (horizontal drag); the option flag makes
// the walk a sneak.
class AltIM : public InputMethod {
public:
    AltIM(LandscapeScene* scene, Movement* movement, HudRenderer* hud, bool option);
    void touchBegan(int x, int y) override;
    void touchMoved(int dx, int dy, unsigned dt) override;
    void touchReleased() override;
    int kind() const override { return option ? 5 : 2; }
    bool option;
};

// Keyboard and mouse only: touches are accepted and ignored.
class PcIM : public InputMethod {
public:
    PcIM(LandscapeScene* scene, Movement* movement, HudRenderer* hud);
    void touchBegan(int x, int y) override;
    void touchMoved(int dx, int dy, unsigned dt) override;
    void touchReleased() override;
    int kind() const override { return 3; }
};

// 0 DefaultIM, 1 DefaultIM with the option, 2 AltIM, 3 PcIM, 5 AltIM with the option, any
// other value DefaultIM.
std::unique_ptr<InputMethod> createInputMethod(int setting, LandscapeScene* scene, Movement* movement,
                                               HudRenderer* hud);

}  // namespace tov
