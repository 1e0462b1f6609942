#pragma once
// The one loop of the game: frame pacing, input gathering and delivery to the current state.
// The rules work over a LoopBackend so they run the same against SDL (the game) and against a
// scripted backend (tests); time always comes from ticks().
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "core/State.h"

namespace tov {

constexpr unsigned kMaxFrameTime = 2000;  // ms: the frame time reported after a long stall
constexpr unsigned kMinFrameTime = 12;    // ms: a frame lasts at least this long

// Frame time since frameStart (unsigned difference, so it survives the tick count wrapping),
// capped at kMaxFrameTime.
unsigned cappedFrameTime(uint32_t frameStart, uint32_t now);

// How long to sleep so that a frame begun at frameStart lasts kMinFrameTime.
unsigned framePadding(uint32_t frameStart, uint32_t now);

struct LoopEvent {
    enum Kind { Quit, ButtonDown, ButtonUp, KeyDown, KeyUp, Other };
    Kind kind = Other;
    int button = 0;  // ButtonDown/Up: 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down
    int key = 0;     // KeyDown/Up: the key code, as the key bindings name keys
};

// The mouse buttons as the frames see them. The button state is read once a frame, so on a
// slow frame a click that went down and up between two reads was never seen, and a release
// followed by a new press within one frame left the button down and the new press unarmed.
// Each button's changes that arrived as events are therefore met one per frame, in order; with
// none waiting, a frame sees the state read from the mouse. A press waiting behind another
// button's release in the same frame is met a frame later, so that a frame with every button
// up comes between them (the scene acts on a press only after one). At a normal frame rate
// every change falls in a frame of its own and the frames see exactly the state read.
class ButtonLatch {
public:
    void change(int button, bool down);  // 1 left, 2 middle, 3 right; others are ignored
    // The mask this frame sees (bit 0 left, 1 middle, 2 right), given the state read now.
    unsigned frame(unsigned mouseMask);

private:
    static constexpr size_t kMostWaiting = 8;  // a burst of clicks during one long stall
    std::deque<bool> waiting_[3];
};

// The keys as the frames see them, for the same reason: the key state is read once a frame, so
// a key tapped down and up between two reads (a slow frame, a stalled game) was never seen and
// a press of P or F switched nothing. Each key's changes that arrived as events are met one per
// frame, in order; a key with none waiting shows the state read.
class KeyLatch {
public:
    void change(int code, bool down);
    // Starts a frame: every key with changes waiting takes the next one as its state.
    void beginFrame();
    // What this frame sees of a key, given the state read now.
    bool held(int code, bool readNow) const;

private:
    static constexpr size_t kMostWaiting = 8;
    std::map<int, std::deque<bool>> waiting_;
    std::map<int, bool> frame_;
};

// The keys the loop reads from the key state each frame.
struct HeldKeys {
    bool escape = false;
    bool releaseGrab = false;  // G
    bool grab = false;         // H
    bool screenshot = false;   // F2
    InputSnapshot snapshot;    // the game keys and the sneak level
    ExtraKeys extra;           // hotbar slots and help
};

class LoopBackend {
public:
    virtual ~LoopBackend() = default;
    virtual bool nextEvent(LoopEvent& event) = 0;  // false when no event is pending
    // Pumps events, then reads the key state as keyLatch shows it.
    virtual HeldKeys readKeys() = 0;
    virtual unsigned modifiers() = 0;              // SDL 1.2 modifier mask
    virtual void setInputGrab(bool grabbed) = 0;
    // Relative motion since the last call; returns the button mask (bit 0 left, 1 middle, 2 right).
    virtual unsigned relativeMouse(int& dx, int& dy) = 0;
    // Takes the frame just drawn (before the swap) as a screenshot.
    virtual void captureFrame() = 0;
    virtual void swapBuffers() = 0;
    virtual void sleep(unsigned ms) = 0;

    ButtonLatch buttonLatch;  // the loop's memory of button changes between frames
    KeyLatch keyLatch;        // and of key changes
};

// One frame's input: events, keys, then handleKeys and handlePointer of the current state of
// StateManager::instance() (looked up afresh for each, since a handler may replace its state).
// Returns whether the screenshot key is held.
bool pollInput(LoopBackend& backend, unsigned dt);

// Takes one line of the state report: the frame number ("frame", 1 for the first), the tick
// count at its end ("ticks") and what the current screen adds (State::report), as JSON.
using ReportSink = std::function<void(const std::string& line)>;

// Runs frames until the StateManager's quit is requested. The frame in which the screenshot key goes
// down is captured once, after drawing and before the swap; holding the key takes no more.
// With a report sink, every frame's report goes to it after the swap; without one none is made.
void runMainLoop(LoopBackend& backend, const ReportSink& report = {});

// The game's SDL backend (app/SdlLoop.cpp).
LoopBackend& sdlLoopBackend();
class KeyBindings;
// Installs the player's key bindings in the SDL backend (before the loop runs; without a call
// the game's own keys apply).
void setSdlKeyBindings(const KeyBindings& bindings);
// After the loop: waits until every screenshot taken is written.
void finishSdlLoop();
inline bool pollInput(unsigned dt) { return pollInput(sdlLoopBackend(), dt); }
inline void runMainLoop(const ReportSink& report = {}) { runMainLoop(sdlLoopBackend(), report); }

}  // namespace tov
