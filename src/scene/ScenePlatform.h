#pragma once
// What a running world asks of the window besides drawing, the way the menu asks its
// MenuPlatform: the pointer shown and let go while the palette is open, hidden and held in the
// window in play, and where it stands. The game's implementation is SDL's (app); the scene
// itself includes no SDL or OpenGL header.
namespace tov {

class ScenePlatform {
public:
    virtual ~ScenePlatform() = default;
    // Shows the pointer and lets it leave the window (the palette is open).
    virtual void releasePointer() = 0;
    // Hides the pointer and keeps it in the window (back to play).
    virtual void capturePointer() = 0;
    // Absolute pointer position in window pixels (origin top-left, y downwards).
    virtual void pointerPosition(int& x, int& y) = 0;
};

}  // namespace tov
