/*
 * Brings up SDL, the window with its OpenGL context, GLEW and the mixer in one fixed order, each
 * step needing the ones before it. The sounds live in a table local to this code: loadSounds fills
 * it, mixerPlayer plays from it by id, and freeSounds unhooks the player before emptying it.
 */
#include "app/Platform.h"

#include <GL/glew.h>
#include <SDL.h>
#include "app/GlAttributes.h"
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/Clock.h"
#include "core/Fatal.h"
#include "core/Settings.h"
#include "core/Sound.h"
#include "core/State.h"
#include "render/GlContext.h"

namespace tov {
namespace {

Mix_Chunk* soundTable[SoundCount] = {};

// An id out of range or an empty slot plays nothing. The mixer picks a free channel (-1), plays
// the chunk once (0 repeats) and sets no time limit (-1).
void mixerPlayer(SoundId id) {
    if (id < 0 || id >= SoundCount || !soundTable[id]) return;
    Mix_PlayChannelTimed(-1, soundTable[id], 0, -1);
}

uint32_t sdlTicks() { return SDL_GetTicks(); }

// SDL_Quit at exit talks to the display once more. When the X server has gone away, the X
// library ends the game through exit(), and that last talk waits on the dead connection for
// ever, a core busy: an alarm ends the process if the shutdown has not returned in time.
constexpr unsigned kShutdownSeconds = 5;

void quitSdl() {
    alarm(kShutdownSeconds);
    SDL_Quit();
    // Cancels the pending alarm once SDL_Quit has returned, so that it cannot kill the process
    // during the rest of its exit.
    alarm(0);
}

}  // namespace

std::string windowCaption() {
    return "Tovarine V06 # BUILD: date(" __DATE__ ") time(" __TIME__ ")";
}

bool initPlatform(Settings& settings) {
    settings.language = 0;

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) fatalError("Unable to initialize SDL!");
    // Registered as soon as SDL is up, so that a later std::exit, such as the one in loadSounds,
    // still shuts SDL down.
    std::atexit(quitSdl);
    setTickSource(&sdlTicks);

    const std::string caption = windowCaption();
    SDL_WM_SetCaption(caption.c_str(), nullptr);

    // SDL applies these attributes when it creates the context, so they must be set before
    // SDL_SetVideoMode.
    requestGameGlAttributes();

    Uint32 flags = SDL_OPENGL | (settings.fullscreen ? SDL_FULLSCREEN : 0);
    if (!SDL_SetVideoMode(settings.screenWidth, settings.screenHeight, 32, flags))
        fatalError("Unable to set video mode!");

    SDL_ShowCursor(SDL_DISABLE);
    SDL_WM_GrabInput(SDL_GRAB_ON);

    // GLEW needs the current context that SDL_SetVideoMode has just made, and the version flags
    // tested below mean nothing until it has run.
    if (glewInit() != GLEW_OK) fatalError("GLEW initialization failed!");
    if (!GLEW_VERSION_1_3) fatalError("No OpenGL 1.3 support. Abort.");

    const bool useVertexArrays = !GLEW_VERSION_2_0;
    std::printf("Using %s for geometry.\n", useVertexArrays ? "vertex arrays" : "vertex buffer objects");
    std::fflush(stdout);

    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0) fatalError("Unable to open audio!");
    // The mixer converts each sound to the format of the open device, so loading has to follow
    // Mix_OpenAudio.
    loadSounds();
    setSoundPlayer(&mixerPlayer, &settings.soundOff);
    return useVertexArrays;
}

void loadSounds() {
    for (int id = 0; id < SoundCount; ++id) {
        char path[512];
        std::snprintf(path, sizeof path, "data/sounds/%s", soundFileNames[id]);
        SDL_RWops* file = SDL_RWFromFile(path, "rb");
        // The loader closes the file (freesrc 1).
        soundTable[id] = file ? Mix_LoadWAV_RW(file, 1) : nullptr;
        if (!soundTable[id]) {
            std::printf("Loading sound failed!");
            std::fflush(stdout);
            std::exit(1);
        }
    }
}

void freeSounds() {
    // Unhooked first, so that no sound can be started from a chunk being freed. The slots are then
    // nulled, which makes a second call harmless.
    setSoundPlayer(nullptr);
    for (Mix_Chunk*& chunk : soundTable) {
        if (chunk) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
}

void applyDefaultGlState(const GlContext& gl) {
    glClearDepth(1.0);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Only sets the threshold: the test itself is off below, and drawing code that enables it
    // drops fragments with alpha of 0.5 or less.
    glAlphaFunc(GL_GREATER, 0.5f);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_GENERATE_MIPMAP_HINT, GL_FASTEST);
    glViewport(0, 0, gl.width, gl.height);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
}

void shutdownPlatform() {
    SDL_Quit();
    Mix_CloseAudio();
}

}  // namespace tov
