// The main loop's backend in the game: SDL 1.2 events, key state, mouse and buffer swap.
#include <SDL.h>

#include "app/MainLoop.h"

namespace tov {
namespace {

class SdlLoopBackend : public LoopBackend {
public:
    bool nextEvent(LoopEvent& event) override {
        SDL_Event e;
        if (!SDL_PollEvent(&e)) return false;
        event = LoopEvent();
        if (e.type == SDL_QUIT) {
            event.kind = LoopEvent::Quit;
        } else if (e.type == SDL_MOUSEBUTTONDOWN) {
            event.kind = LoopEvent::ButtonDown;
            event.button = e.button.button;
        }
        return true;
    }

    HeldKeys readKeys() override {
        SDL_PumpEvents();
        const Uint8* k = SDL_GetKeyState(nullptr);
        HeldKeys held;
        held.escape = k[SDLK_ESCAPE] != 0;
        held.releaseGrab = k[SDLK_g] != 0;
        held.grab = k[SDLK_h] != 0;
        InputSnapshot& s = held.snapshot;
        s.keyLeft = k[SDLK_LEFT] ? 1 : 0;
        s.keyRight = k[SDLK_RIGHT] ? 1 : 0;
        s.keyUp = k[SDLK_UP] ? 1 : 0;
        s.keyDown = k[SDLK_DOWN] ? 1 : 0;
        s.keyA = k[SDLK_a] ? 1 : 0;
        s.keyD = k[SDLK_d] ? 1 : 0;
        s.keyW = k[SDLK_w] ? 1 : 0;
        s.keyS = k[SDLK_s] ? 1 : 0;
        s.keyP = k[SDLK_p] ? 1 : 0;
        s.keyO = k[SDLK_o] ? 1 : 0;
        s.keyF = k[SDLK_f] ? 1 : 0;
        s.keyBackspace = k[SDLK_BACKSPACE] ? 1 : 0;
        s.keyReturn = k[SDLK_RETURN] ? 1 : 0;
        s.keySpace = k[SDLK_SPACE] ? 1 : 0;
        return held;
    }

    unsigned modifiers() override { return static_cast<unsigned>(SDL_GetModState()); }

    void setInputGrab(bool grabbed) override { SDL_WM_GrabInput(grabbed ? SDL_GRAB_ON : SDL_GRAB_OFF); }

    unsigned relativeMouse(int& dx, int& dy) override {
        Uint8 mask = SDL_GetRelativeMouseState(&dx, &dy);
        return (mask & SDL_BUTTON(1) ? 1u : 0u) | (mask & SDL_BUTTON(2) ? 2u : 0u) |
               (mask & SDL_BUTTON(3) ? 4u : 0u);
    }

    void swapBuffers() override { SDL_GL_SwapBuffers(); }

    void sleep(unsigned ms) override { SDL_Delay(ms); }
};

}  // namespace

LoopBackend& sdlLoopBackend() {
    static SdlLoopBackend backend;
    return backend;
}

}  // namespace tov
