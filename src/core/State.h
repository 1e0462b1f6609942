#pragma once
// The program is a sequence of full-window states (splash screen, menu, landscape scene) of
// which exactly one is current, owned by the StateManager. States that hand over to a state of
// another library make it through the ScreenFactory that the entry point installs.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/StateReport.h"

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
    uint8_t sneak = 0;  // a sneak key (Shift unless the player chose others)
};
static_assert(sizeof(InputSnapshot) == 15, "fifteen one-byte flags");

// The keys beyond the fourteen (1 = held now): the hotbar's slot keys and the help key.
struct ExtraKeys {
    uint8_t slot[9] = {};
    uint8_t help = 0;
};

// Mouse buttons held now.
struct PointerButtons {
    uint8_t left = 0;
    uint8_t middle = 0;
    uint8_t right = 0;
};

class State {
public:
    virtual ~State() = default;
    // modifiers: the SDL 1.2 modifier mask (KMOD_*)
    virtual void handleKeys(const InputSnapshot& keys, unsigned modifiers, unsigned dt) = 0;
    virtual void handlePointer(int dx, int dy, int wheel, const PointerButtons& buttons, unsigned dt) = 0;
    // The slot and help keys, every frame after handleKeys; only the landscape scene uses them.
    virtual void handleExtraKeys(const ExtraKeys& keys) { (void)keys; }
    // Escape, held or not, every frame before anything else: true when the state takes it
    // (closes something of its own) instead of ending the program.
    virtual bool takeEscape(bool held) {
        (void)held;
        return false;
    }
    virtual void updateAndDraw(unsigned dt) = 0;
    // Adds what this screen shows and holds to the frame's report (only made when a test
    // asked for one): the screen's name and whatever a walk needs to know when to look.
    virtual void report(StateReport& out) const {}
};

class StateManager;

// The screens a state may replace itself with: the menu makes worlds, a world returns to the
// menu. The entry point provides the game's factory, so neither knows the other's type.
class ScreenFactory {
public:
    virtual ~ScreenFactory() = default;
    // cameFromGame: false when the splash screen leads to the menu, true when a world returns.
    virtual std::unique_ptr<State> menu(StateManager* manager, bool cameFromGame) = 0;
    // A new world from terrain source `terrainSource`.
    virtual std::unique_ptr<State> newWorld(StateManager* manager, int seed, int terrainSource, bool networked,
                                            bool host) = 0;
    // A stored world; worldName has the form "World%d.dump".
    virtual std::unique_ptr<State> storedWorld(StateManager* manager, const char* worldName, bool networked,
                                               bool host) = 0;
};

// Owns the current state. A state that replaces itself calls setState as the last thing in its
// handler and touches none of its members afterwards: it has been destroyed by then.
class StateManager {
public:
    static StateManager* instance();  // creates the manager on first use
    static void destroyInstance();    // destroys the manager and with it the current state
    // Runs in the constructor of every new manager; the game installs applyDefaultGlState.
    static void setSetupHook(std::function<void()> hook);

    // The factory states use to make the screens of other libraries; kept across managers.
    // Fatal when a state asks for it before the entry point (or a test) installed one.
    static void setScreens(ScreenFactory* screens);
    static ScreenFactory& screens();

    void setState(std::unique_ptr<State> next);  // destroys the current state first
    State* current() const { return current_.get(); }

    // Set by Escape, by closing the window and by the menu's quit button; ends the main loop.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

private:
    StateManager();
    ~StateManager();
    std::unique_ptr<State> current_;
    bool quitRequested_ = false;
    static StateManager* instance_;
};

}  // namespace tov
