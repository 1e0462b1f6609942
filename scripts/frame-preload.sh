# Sourced by the benchmarks that time the real game's frames. frame_preload DIR compiles the
# library they preload into the game, DIR/frametimes.so, which writes one line per buffer swap
# to $FRAME_LOG (frames.txt when unset): the swap's time stamp (ms, CLOCK_MONOTONIC), the
# working time since the swap before (the time spent inside SDL_Delay left out) and the number
# of vertices handed to glDrawArrays and glDrawRangeElements in between. With $GRAB_LOG set it
# also appends the time of every input grab (the menu grabs the input in the frame that builds
# a world). With $WALL_CLOCK set, time() returns that many seconds: a new world takes its seed
# from the wall clock, so every run (and every build compared) gets the same world.
frame_preload() {
    cat > "$1/frametimes.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}
static double last_swap = 0, slept = 0;
static FILE* out = NULL;
static long vertices = 0;

void glDrawArrays(unsigned mode, int first, int count) {
    static void (*real)(unsigned, int, int) = NULL;
    if (!real) real = (void (*)(unsigned, int, int))dlsym(RTLD_NEXT, "glDrawArrays");
    vertices += count;
    real(mode, first, count);
}

/* Sections are drawn through indices: glDrawRangeElements, which the game reaches through a
   pointer from glXGetProcAddress(ARB); handing out this one counts their vertices too. */
typedef void (*range_fn)(unsigned, unsigned, unsigned, int, unsigned, const void*);
static range_fn real_range = NULL;
static void counted_range(unsigned mode, unsigned lo, unsigned hi, int count, unsigned type, const void* at) {
    vertices += count;
    real_range(mode, lo, hi, count, type, at);
}
typedef void (*(*proc_fn)(const unsigned char*))(void);
static void (*hand_out(proc_fn real, const unsigned char* name))(void) {
    void (*p)(void) = real(name);
    if (p && strcmp((const char*)name, "glDrawRangeElements") == 0) {
        real_range = (range_fn)p;
        return (void (*)(void))counted_range;
    }
    return p;
}
void (*glXGetProcAddressARB(const unsigned char* name))(void) {
    static proc_fn real = NULL;
    if (!real) real = (proc_fn)dlsym(RTLD_NEXT, "glXGetProcAddressARB");
    return hand_out(real, name);
}
void (*glXGetProcAddress(const unsigned char* name))(void) {
    static proc_fn real = NULL;
    if (!real) real = (proc_fn)dlsym(RTLD_NEXT, "glXGetProcAddress");
    return hand_out(real, name);
}

void SDL_Delay(unsigned ms) {
    static void (*real)(unsigned) = NULL;
    if (!real) real = (void (*)(unsigned))dlsym(RTLD_NEXT, "SDL_Delay");
    double t0 = now_ms();
    real(ms);
    slept += now_ms() - t0;
}

/* The menu grabs the input just before it builds a world: the mark of the build frame. */
int SDL_WM_GrabInput(int mode) {
    static int (*real)(int) = NULL;
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "SDL_WM_GrabInput");
    const char* path = getenv("GRAB_LOG");
    if (path && mode == 1) {
        FILE* f = fopen(path, "a");
        if (f) {
            fprintf(f, "%.3f\n", now_ms());
            fclose(f);
        }
    }
    return real(mode);
}

time_t time(time_t* out_seconds) {
    static const char* fixed = NULL;
    static int checked = 0;
    if (!checked) {
        fixed = getenv("WALL_CLOCK");
        checked = 1;
    }
    time_t t;
    if (fixed && *fixed) {
        t = (time_t)atoll(fixed);
    } else {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        t = ts.tv_sec;
    }
    if (out_seconds) *out_seconds = t;
    return t;
}

void SDL_GL_SwapBuffers(void) {
    static void (*real)(void) = NULL;
    if (!real) real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real();
    double t = now_ms();
    if (!out) {
        const char* path = getenv("FRAME_LOG");
        out = fopen(path ? path : "frames.txt", "w");
        if (out) setvbuf(out, NULL, _IOLBF, 0);  /* readable while the game runs */
    }
    if (last_swap > 0 && out) fprintf(out, "%.3f %.3f %ld\n", t, t - last_swap - slept, vertices);
    last_swap = t;
    slept = 0;
    vertices = 0;
}
EOF
    cc -shared -fPIC -O2 -o "$1/frametimes.so" "$1/frametimes.c" -ldl
}
