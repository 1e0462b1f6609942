// The main loop's backend in the game: SDL 1.2 events, key state through the player's key
// bindings, mouse, screenshots and buffer swap.
#include <GL/glew.h>
#include <SDL.h>

#include <ctime>
#include <memory>

#include "app/KeyBindings.h"
#include "app/MainLoop.h"
#include "app/ScreenshotWriter.h"
#include "app/SdlKeyNames.h"

namespace tov {
namespace {

// One instance serves the whole run. Both members start empty: the bindings are replaced by
// setBindings or filled with the defaults on first use, and the writer appears with the first
// screenshot.
class SdlLoopBackend : public LoopBackend {
public:
    // Takes one event per call; false means only that the queue is empty. An event of a type not
    // handled here still returns true, carrying a default LoopEvent, so it does not cut the
    // caller's draining short.
    bool nextEvent(LoopEvent& event) override {
        SDL_Event e;
        if (!SDL_PollEvent(&e)) return false;
        event = LoopEvent();
        if (e.type == SDL_QUIT) {
            event.kind = LoopEvent::Quit;
        } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
            event.kind = e.type == SDL_MOUSEBUTTONDOWN ? LoopEvent::ButtonDown : LoopEvent::ButtonUp;
            event.button = e.button.button;
        } else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            event.kind = e.type == SDL_KEYDOWN ? LoopEvent::KeyDown : LoopEvent::KeyUp;
            event.key = e.key.keysym.sym;
        }
        return true;
    }

    HeldKeys readKeys() override {
        // SDL updates its key array only while events are pumped; without this the states could be
        // stale.
        SDL_PumpEvents();
        int count = 0;
        const Uint8* k = SDL_GetKeyState(&count);
        // The range test comes before the array access, so a code of -1 or one past the table
        // reads as not pressed. keyLatch then has the last word on whether the key counts as held.
        auto down = [this, k, count](int code) { return keyLatch.held(code, code >= 0 && code < count && k[code] != 0); };
        HeldKeys held;
        // Escape has no Action, so the settings file cannot move it to another key.
        held.escape = down(SDLK_ESCAPE);
        bindings().read(down, held);
        return held;
    }

    unsigned modifiers() override {
        return static_cast<unsigned>(SDL_GetModState());
    }

    void setInputGrab(bool grabbed) override { SDL_WM_GrabInput(grabbed ? SDL_GRAB_ON : SDL_GRAB_OFF); }

    unsigned relativeMouse(int& dx, int& dy) override {
        Uint8 mask = SDL_GetRelativeMouseState(&dx, &dy);
        // Keeps left, middle and right as bits 0, 1 and 2 and drops the rest: left and right
        // together give 5.
        return (mask & SDL_BUTTON(1) ? 1u : 0u) | (mask & SDL_BUTTON(2) ? 2u : 0u) |
               (mask & SDL_BUTTON(3) ? 4u : 0u);
    }

    // Reads the frame just drawn from the back buffer; the worker flips, encodes and writes it.
    void captureFrame() override {
        const SDL_Surface* screen = SDL_GetVideoSurface();
        if (!screen) return;  // no window, no picture
        const int w = screen->w, h = screen->h;
        if (w <= 0 || h <= 0) return;
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        GLint alignment = 4, readBuffer = GL_BACK;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        // Rows must be packed without padding to fit the buffer. At width 1366 a row is 4098
        // bytes; an alignment of 4 would make it 4100, and the read would run past the end of rgb.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        // Both settings go back to what they were, so drawing code does not notice the capture.
        glReadBuffer(static_cast<GLenum>(readBuffer));
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        if (!writer_) writer_ = std::make_unique<ScreenshotWriter>();
        writer_->submit(w, h, std::move(rgb), std::time(nullptr));
    }

    void swapBuffers() override { SDL_GL_SwapBuffers(); }

    void sleep(unsigned ms) override { SDL_Delay(ms); }

    void setBindings(const KeyBindings& b) { bindings_ = std::make_unique<KeyBindings>(b); }

    // Destroying the writer is what waits, as its destructor finishes the queue. A later capture
    // would simply make a new writer.
    void finish() { writer_.reset(); }  // waits for the shots still being written

private:
    const KeyBindings& bindings() {
        if (!bindings_) bindings_ = std::make_unique<KeyBindings>(defaultConfig(&sdlKeyCode), &sdlKeyCode);
        return *bindings_;
    }

    std::unique_ptr<KeyBindings> bindings_;
    std::unique_ptr<ScreenshotWriter> writer_;
};

// Built on the first call, and shared by the three functions below, so bindings set before the
// loop starts reach the backend that the loop uses.
SdlLoopBackend& backend() {
    static SdlLoopBackend b;
    return b;
}

}  // namespace

LoopBackend& sdlLoopBackend() { return backend(); }

void setSdlKeyBindings(const KeyBindings& bindings) { backend().setBindings(bindings); }

void finishSdlLoop() { backend().finish(); }

}  // namespace tov
