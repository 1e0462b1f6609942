#include "app/MainLoop.h"

#include <iterator>

#include "core/Clock.h"

namespace tov {

unsigned cappedFrameTime(uint32_t frameStart, uint32_t now) {
    // From 0xFFFFFFF0 to 0x10 the difference is 32 ms, although the count wrapped in between.
    uint32_t dt = now - frameStart;
    return dt >= kMaxFrameTime ? kMaxFrameTime : dt;
}

unsigned framePadding(uint32_t frameStart, uint32_t now) {
    uint32_t spent = now - frameStart;
    // 5 ms spent leaves 7 to sleep. The test comes first because the unsigned difference would
    // wrap for a longer frame.
    return spent < kMinFrameTime ? kMinFrameTime - spent : 0;
}

void ButtonLatch::change(int button, bool down) {
    if (button < 1 || button > 3) return;
    std::deque<bool>& w = waiting_[button - 1];
    // Changes past the limit are dropped; once the queue has emptied, the state read from the
    // mouse applies again.
    if (w.size() < kMostWaiting) w.push_back(down);
}

unsigned ButtonLatch::frame(unsigned mouseMask) {
    // A button released in this frame holds back another button's press that waits behind it:
    // a press acts only after a frame with every button up, so a release and the next press
    // of the other button within one frame would otherwise leave that press doing nothing.
    bool releasing = false;
    for (const std::deque<bool>& w : waiting_) releasing |= !w.empty() && !w.front();
    unsigned mask = 0;
    for (unsigned b = 0; b < 3; ++b) {
        std::deque<bool>& w = waiting_[b];
        bool down = (mouseMask >> b) & 1u;
        if (!w.empty()) {
            down = w.front() && !releasing;  // a held-back press is still up in this frame
            if (!w.front() || !releasing) w.pop_front();
        }
        if (down) mask |= 1u << b;
    }
    return mask;
}

void KeyLatch::change(int code, bool down) {
    std::deque<bool>& w = waiting_[code];
    if (w.size() < kMostWaiting) w.push_back(down);
}

void KeyLatch::beginFrame() {
    frame_.clear();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        // front() needs a non-empty queue: change() adds to a new one at once, and the line that
        // advances `it` erases any queue that has run empty.
        frame_[it->first] = it->second.front();
        it->second.pop_front();
        it = it->second.empty() ? waiting_.erase(it) : std::next(it);
    }
}

bool KeyLatch::held(int code, bool readNow) const {
    const auto it = frame_.find(code);
    return it == frame_.end() ? readNow : it->second;
}

bool pollInput(LoopBackend& backend, unsigned dt) {
    int wheel = 0;
    LoopEvent event;
    StateManager* manager = StateManager::instance();
    while (backend.nextEvent(event)) {
        if (event.kind == LoopEvent::Quit) {
            manager->requestQuit();
        } else if (event.kind == LoopEvent::ButtonDown) {
            backend.buttonLatch.change(event.button, true);
            // The first wheel click of a frame wins.
            if (wheel == 0 && event.button == 4) wheel = 1;
            else if (wheel == 0 && event.button == 5) wheel = -1;
        } else if (event.kind == LoopEvent::ButtonUp) {
            backend.buttonLatch.change(event.button, false);
        } else if (event.kind == LoopEvent::KeyDown || event.kind == LoopEvent::KeyUp) {
            backend.keyLatch.change(event.key, event.kind == LoopEvent::KeyDown);
        }
    }

    backend.keyLatch.beginFrame();
    HeldKeys keys = backend.readKeys();
    // A state may take Escape for itself (the help over a world closes); otherwise it quits.
    State* first = manager->current();
    const bool escapeTaken = first && first->takeEscape(keys.escape);
    if (keys.escape && !escapeTaken) manager->requestQuit();
    // Release first, then grab: holding both leaves the pointer grabbed.
    if (keys.releaseGrab) backend.setInputGrab(false);
    if (keys.grab) backend.setInputGrab(true);

    if (State* state = manager->current()) {
        state->handleKeys(keys.snapshot, backend.modifiers(), dt);
        // handleKeys may have replaced the state: only the one that read the keys gets these.
        if (manager->current() == state) state->handleExtraKeys(keys.extra);
    }

    int dx = 0, dy = 0;
    const unsigned mask = backend.buttonLatch.frame(backend.relativeMouse(dx, dy));
    PointerButtons buttons;
    buttons.left = (mask & 1u) ? 1 : 0;
    buttons.middle = (mask & 2u) ? 1 : 0;
    buttons.right = (mask & 4u) ? 1 : 0;
    // handleKeys may have replaced the state: the new one gets the pointer.
    if (State* state = manager->current())
        state->handlePointer(dx, dy, wheel, buttons, dt);
    return keys.screenshot;
}

void runMainLoop(LoopBackend& backend, const ReportSink& report) {
    uint32_t frameStart = ticks();
    if (StateManager::instance()->quitRequested()) return;
    bool screenshotHeld = false;
    uint64_t frame = 0;
    do {
        // dt covers the whole previous frame, its padding included.
        unsigned dt = cappedFrameTime(frameStart, ticks());
        frameStart = ticks();
        const bool shotKey = pollInput(backend, dt);
        if (State* state = StateManager::instance()->current())
            state->updateAndDraw(dt);
        // One press, one shot.
        if (shotKey && !screenshotHeld) backend.captureFrame();
        screenshotHeld = shotKey;
        backend.swapBuffers();
        ++frame;
        if (report) {
            StateReport out;
            out.add("frame", frame);
            out.add("ticks", ticks());
            if (const State* state = StateManager::instance()->current()) state->report(out);
            report(out.line());
        }
        unsigned pad = framePadding(frameStart, ticks());
        if (pad > 0) backend.sleep(pad);
    } while (!StateManager::instance()->quitRequested());
}

}  // namespace tov
