/* Preloaded into the game to move its clock: SDL_GetTicks returns SDL's own count plus a shift
   in milliseconds, read from the file named by $TICK_SHIFT_FILE (a decimal number; a missing or
   empty file is 0). The file is read again after every buffer swap, so the whole of a frame
   sees one clock and a walk or benchmark moves it between frames by rewriting the file: the
   day/night cycle then reaches a daylight step at once instead of after minutes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static uint32_t shift = 0;

static void read_shift(void) {
    const char* path = getenv("TICK_SHIFT_FILE");
    if (!path) return;
    FILE* f = fopen(path, "r");
    if (!f) return;
    unsigned long v = 0;
    if (fscanf(f, "%lu", &v) == 1) shift = (uint32_t)v;
    fclose(f);
}

uint32_t SDL_GetTicks(void) {
    static uint32_t (*real)(void) = NULL;
    static int first = 1;
    if (!real) real = (uint32_t (*)(void))dlsym(RTLD_NEXT, "SDL_GetTicks");
    if (first) {
        read_shift();
        first = 0;
    }
    return real() + shift;
}

void SDL_GL_SwapBuffers(void) {
    static void (*real)(void) = NULL;
    if (!real) real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real();
    read_shift();
}
