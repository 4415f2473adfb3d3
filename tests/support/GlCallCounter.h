#pragma once
// A recording layer over a few GL entry points, for the tests and benchmarks
// that count what a frame asks of GL.
//
// GlCallCounter.cpp defines glDrawArrays, glDrawElements, glBindTexture,
// glLoadMatrixf and glMultMatrixf itself: a program that links it (any use of
// the functions below pulls it in) calls them in place of the GL library's,
// and each one counts the call and passes it on to the library's own entry
// point, found once with dlsym(RTLD_NEXT). The counts cover every caller in
// the program, the renderer and the toolkit alike; nothing else changes.
#include <cstdint>

struct GlCallCounts {
  uint64_t draws = 0;         // glDrawArrays and glDrawElements
  uint64_t binds = 0;         // glBindTexture
  uint64_t matrixLoads = 0;   // glLoadMatrixf
  uint64_t matrixMults = 0;   // glMultMatrixf
};

// The counts since the program started.
GlCallCounts GetGlCallCounts();
// b - a, member by member.
GlCallCounts operator-(const GlCallCounts& b, const GlCallCounts& a);
