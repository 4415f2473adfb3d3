/*
 * Defines five GL entry points in the program itself, so calls reach them before the GL library's
 * own. Each adds one to a field of the shared g_counts and forwards the call to the library's
 * function. Take one snapshot with GetGlCallCounts before and one after, then subtract them to get
 * the calls made in between.
 */
#include "tests/support/GlCallCounter.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

GlCallCounts g_counts;

// The GL library's own entry point of the name; a program without one has
// no GL to pass the call on to and stops with a message.
template <class F>
F Next(const char* name) {
  // RTLD_NEXT searches only the objects loaded after this one, so the lookup skips these wrappers
  // and finds the library's definition.
  void* symbol = dlsym(RTLD_NEXT, name);
  if (!symbol) {
    std::fprintf(stderr, "GlCallCounter: no GL entry point %s after the program's own\n", name);
    std::abort();
  }
  F f;
  // memcpy moves the object pointer into the function pointer type without a direct cast between
  // the two.
  std::memcpy(&f, &symbol, sizeof f);
  return f;
}

}  // namespace

GlCallCounts GetGlCallCounts() { return g_counts; }

GlCallCounts operator-(const GlCallCounts& b, const GlCallCounts& a) {
  GlCallCounts d;
  d.draws = b.draws - a.draws;
  d.binds = b.binds - a.binds;
  d.matrixLoads = b.matrixLoads - a.matrixLoads;
  d.matrixMults = b.matrixMults - a.matrixMults;
  return d;
}

extern "C" {

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  // As a function-local static, the lookup runs once, on the first call.
  static const auto next = Next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  ++g_counts.draws;
  next(mode, first, count);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  static const auto next = Next<void (*)(GLenum, GLsizei, GLenum, const GLvoid*)>("glDrawElements");
  ++g_counts.draws;
  next(mode, count, type, indices);
}

void glBindTexture(GLenum target, GLuint texture) {
  static const auto next = Next<void (*)(GLenum, GLuint)>("glBindTexture");
  ++g_counts.binds;
  next(target, texture);
}

void glLoadMatrixf(const GLfloat* m) {
  static const auto next = Next<void (*)(const GLfloat*)>("glLoadMatrixf");
  ++g_counts.matrixLoads;
  next(m);
}

void glMultMatrixf(const GLfloat* m) {
  static const auto next = Next<void (*)(const GLfloat*)>("glMultMatrixf");
  ++g_counts.matrixMults;
  next(m);
}

}  // extern "C"
