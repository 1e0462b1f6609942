#pragma once
// The program is a sequence of full-window states (splash screen, menu, landscape scene) of
// which exactly one is current, owned by the StateManager.
#include <cstdint>
#include <memory>

namespace tov {

// Keyboard levels of one frame (1 = held now), rebuilt from the key state every frame.
struct InputSnapshot {
    uint8_t keyLeft = 0;
    uint8_t keyRight = 0;
    uint8_t keyUp = 0;
    uint8_t keyDown = 0;
    uint8_t keyA = 0;
    uint8_t keyD = 0;
    uint8_t keyW = 0;
    uint8_t keyS = 0;
    uint8_t keyP = 0;
    uint8_t keyO = 0;
    uint8_t keyF = 0;
    uint8_t keyBackspace = 0;
    uint8_t keyReturn = 0;
    uint8_t keySpace = 0;
};
static_assert(sizeof(InputSnapshot) == 14, "fourteen one-byte flags");

// Mouse buttons held now.
struct PointerButtons {
    uint8_t left = 0;
    uint8_t middle = 0;
    uint8_t right = 0;
};

class State {
public:
    virtual ~State() = default;
    virtual void save() = 0;
    // modifiers: the SDL 1.2 modifier mask (KMOD_*)
    virtual void handleKeys(const InputSnapshot& keys, unsigned modifiers, unsigned dt) = 0;
    virtual void handlePointer(int dx, int dy, int wheel, const PointerButtons& buttons, unsigned dt) = 0;
    virtual void handleTouch(int x, int y, unsigned dt) = 0;
    virtual void handleTouchEnd() = 0;
    virtual void updateAndDraw(unsigned dt) = 0;
};

// Owns the current state. A state that replaces itself calls setState as the last thing in its
// handler and touches none of its members afterwards: it has been destroyed by then.
class StateManager {
public:
    static StateManager* instance();  // creates the manager on first use
    static void destroyInstance();    // destroys the manager and with it the current state
    // Runs in the constructor of every new manager; the game installs applyDefaultGlState.
    static void setSetupHook(void (*hook)());

    void setState(State* next);  // takes ownership; destroys the current state first
    State* current() const { return current_.get(); }

private:
    StateManager();
    ~StateManager();
    std::unique_ptr<State> current_;
    static StateManager* instance_;
};

}  // namespace tov
