#pragma once
// The GL extension loader: loads the extension entry points of the current
// context (through GLEW), answers which extensions the GL and the window
// system's GL layer (GLX) offer, and sets the swap interval through the GLX
// swap-control extensions when one of them is present.
//
// Include this header (or GL/glew.h) before any other GL header.
#include <GL/glew.h>

#include "engine/core/Types.h"

namespace GlExtensions {

// Loads the entry points for the GL context current on this thread. Safe to
// call again; every call after the first successful one only returns true.
// False (with a log line) when no context is current or loading fails.
bool Start();
bool IsStarted();

// True when the name is a whole word of the list: the hit starts the list or
// follows a blank, and is followed by a blank or the end of the list. An empty
// name or one that contains a blank is never found.
bool FindExtension(const char* list, const char* name);

// Whole-word search of the current context's GL extension string.
bool HasGL(const char* name);
// Whole-word search of the GLX extension string of the current display and screen.
bool HasGLX(const char* name);

// True when a GLX swap-control extension is offered for the current context.
bool HasSwapControl();
// Applies the swap interval to the current drawable; false (nothing done)
// without a current context or without a swap-control extension.
bool SetSwapInterval(u32 interval);

}  // namespace GlExtensions
