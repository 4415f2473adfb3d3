/*
 * Loads the GL entry points through GLEW. A state flag makes every Start call after the first
 * success return at once. Extension queries are answered by whole-word search of the GL and GLX
 * extension strings. The swap interval is set through whichever GLX swap-control extension is
 * present, tried in the order EXT, MESA, SGI. The queries need a current context; HasSwapControl
 * and SetSwapInterval also need Start to have succeeded, since glewInit fills the GLXEW flags and
 * function pointers they test.
 */
#include "engine/render/GlExtensions.h"

#include <GL/glxew.h>

#include <cstring>

#include "engine/core/Log.h"

namespace {
// Whether the extensions were looked up.
struct GlExtensionsState {
  bool started = false;
};

GlExtensionsState& Extensions() {
  static GlExtensionsState s;
  return s;
}

Display* CurrentDisplay() { return glXGetCurrentContext() ? glXGetCurrentDisplay() : nullptr; }

// Uses the screen of the current context when GLX reports it, and otherwise the display's default
// screen.
int CurrentScreen(Display* display) {
  int screen = DefaultScreen(display);
  GLXContext context = glXGetCurrentContext();
  int value = 0;
  if (context && glXQueryContext(display, context, GLX_SCREEN, &value) == Success) screen = value;
  return screen;
}
}  // namespace

namespace GlExtensions {

bool Start() {
  if (Extensions().started) return true;
  if (!glXGetCurrentContext()) {
    LogError(LOG_ENGINE, "GlExtensions: no current GL context");
    return false;
  }
  // glewExperimental makes GLEW try to load every entry point, including those of extensions a
  // core profile omits from its extension string.
  glewExperimental = GL_TRUE;
  GLenum result = glewInit();
  if (result != GLEW_OK) {
    LogError(LOG_ENGINE, "GlExtensions: cannot load the GL entry points: %s",
             reinterpret_cast<const char*>(glewGetErrorString(result)));
    return false;
  }
  // Loading may leave a harmless GL error behind (extension string queries).
  while (glGetError() != GL_NO_ERROR) {
  }
  Extensions().started = true;
  return true;
}

bool IsStarted() { return Extensions().started; }

// A plain strstr hit may be part of a longer name: searching for GL_EXT_texture would match inside
// GL_EXT_texture3D. Each false hit moves the search past it and tries again.
bool FindExtension(const char* list, const char* name) {
  if (!list || !name || !*name || std::strchr(name, ' ')) return false;
  size_t length = std::strlen(name);
  const char* from = list;
  while (const char* hit = std::strstr(from, name)) {
    bool startsWord = hit == list || hit[-1] == ' ';
    char after = hit[length];
    if (startsWord && (after == ' ' || after == '\0')) return true;
    from = hit + length;
  }
  return false;
}

bool HasGL(const char* name) {
  if (!glXGetCurrentContext()) return false;
  return FindExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

bool HasGLX(const char* name) {
  Display* display = CurrentDisplay();
  if (!display) return false;
  return FindExtension(glXQueryExtensionsString(display, CurrentScreen(display)), name);
}

bool HasSwapControl() {
  if (!Extensions().started) return false;
  return (GLXEW_EXT_swap_control && glXSwapIntervalEXT) ||
         (GLXEW_MESA_swap_control && glXSwapIntervalMESA) ||
         (GLXEW_SGI_swap_control && glXSwapIntervalSGI);
}

// The EXT call returns nothing, so it counts as success, and it needs a current drawable. The MESA
// and SGI calls report success with 0.
bool SetSwapInterval(u32 interval) {
  Display* display = CurrentDisplay();
  if (!Extensions().started || !display) return false;
  GLXDrawable drawable = glXGetCurrentDrawable();
  if (GLXEW_EXT_swap_control && glXSwapIntervalEXT && drawable) {
    glXSwapIntervalEXT(display, drawable, static_cast<int>(interval));
    return true;
  }
  if (GLXEW_MESA_swap_control && glXSwapIntervalMESA) {
    return glXSwapIntervalMESA(interval) == 0;
  }
  // The SGI form cannot switch synchronisation off (interval 0).
  if (GLXEW_SGI_swap_control && glXSwapIntervalSGI && interval > 0) {
    return glXSwapIntervalSGI(static_cast<int>(interval)) == 0;
  }
  return false;
}

}  // namespace GlExtensions
