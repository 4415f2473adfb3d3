/* Preloaded into the launcher by bench/StartUp.sh: writes the wall-clock
 * time of the first five buffer swaps (one line each, seconds) to the file
 * SWAP_STAMPS names. The game's GL library is opened local to Game.so, so
 * the real swap is looked up in libGL itself when the next object in the
 * global scope lacks it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapFn)(void*, unsigned long);
static int swaps;

void glXSwapBuffers(void* display, unsigned long drawable) {
  static SwapFn real;
  if (!real) real = (SwapFn)dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (!real) {
    void* gl = dlopen("libGL.so.1", RTLD_LAZY);
    if (gl) real = (SwapFn)dlsym(gl, "glXSwapBuffers");
  }
  if (!real) abort();
  real(display, drawable);
  if (swaps++ < 5) {
    struct timespec ts;
    const char* out = getenv("SWAP_STAMPS");
    FILE* f = out ? fopen(out, "a") : NULL;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (f) {
      fprintf(f, "%ld.%09ld\n", (long)ts.tv_sec, ts.tv_nsec);
      fclose(f);
    }
  }
}
