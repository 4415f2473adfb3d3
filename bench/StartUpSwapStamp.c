/* Preloaded into the programs of bench/StartUp.sh: for each of the first 60
 * buffer swaps, writes a line "<wall-clock seconds> <bytes>" to the file
 * SWAP_STAMPS names, bytes being the length then of the file SWAP_MARK names
 * (the game's log: what it had logged when that frame went out; -1 without
 * one). The game's GL library is opened local to Game.so, so the real swap
 * is looked up in libGL itself when the next object in the global scope
 * lacks it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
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
  if (swaps++ < 60) {
    struct timespec ts;
    const char* out = getenv("SWAP_STAMPS");
    const char* mark = getenv("SWAP_MARK");
    struct stat st;
    FILE* f = out ? fopen(out, "a") : NULL;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (f) {
      fprintf(f, "%ld.%09ld %lld\n", (long)ts.tv_sec, ts.tv_nsec,
              mark && stat(mark, &st) == 0 ? (long long)st.st_size : -1LL);
      fclose(f);
    }
  }
}
