#pragma once
// A whole window of one line of text on black, for a screen that waits on something (a
// joining player's "Connecting to server", then "Loading world").
#include <memory>

namespace tov {

class FontSpriteCache;
class GlContext;
class OrthoCamera;

class WaitScreen {
public:
    // The text's storage is made with gl; the overlay camera covers gl's window.
    explicit WaitScreen(GlContext& gl);
    ~WaitScreen();

    WaitScreen(const WaitScreen&) = delete;
    WaitScreen& operator=(const WaitScreen&) = delete;

    // Clears the window to black and writes `text` at its lower left corner.
    void draw(const char* text);

private:
    std::unique_ptr<OrthoCamera> camera_;
    std::unique_ptr<FontSpriteCache> text_;
};

}  // namespace tov
