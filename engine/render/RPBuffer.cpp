/*
 * Renders off screen into a framebuffer object with a texture as its colour attachment and an
 * optional depth/stencil renderbuffer, owned by a GLX context of its own that shares objects with
 * the context current at Create. Create needs a current context: it switches to the new context
 * only to build the objects, then switches back. MakeCurrent saves the caller's display, drawables
 * and context and switches to the target; Restore switches back. A cube map target reattaches its
 * chosen face whenever it is made current or the face changes, and BindTexImage samples the
 * texture from the current context.
 */
#include "engine/render/RPBuffer.h"

#include "engine/render/GlExtensions.h"

#include <GL/glxew.h>

#include "engine/core/Log.h"

namespace {

// Failures and notices alike are logged at info level.
void Report(const char* text) { LogInfo(LOG_ENGINE, "%s", text); }

// The first flag found wins in the order 16, 24, 32, so flags naming both 24 and 32 give 24. No
// flag gives 8.
u32 ChannelBits(u32 flags) {
  if (flags & PBUFFER_CHANNEL_16) return 16;
  if (flags & PBUFFER_CHANNEL_24) return 24;
  if (flags & PBUFFER_CHANNEL_32) return 32;
  return 8;
}

// Integer targets over 8 bits become 16-bit normalized: 24 bits with alpha gives GL_RGBA16. Float
// targets over 16 bits give 32-bit floats.
GLenum ColourFormat(bool alpha, u32 bits, bool isFloat) {
  if (isFloat) {
    if (bits > 16) return alpha ? GL_RGBA32F : GL_RGB32F;
    return alpha ? GL_RGBA16F : GL_RGB16F;
  }
  if (bits > 8) return alpha ? GL_RGBA16 : GL_RGB16;
  return alpha ? GL_RGBA8 : GL_RGB8;
}

// Any stencil gives the combined 24/8 format whatever depthBits is. A depth of 20 rounds up to 24.
GLenum DepthFormat(u32 depthBits, u32 stencilBits) {
  if (stencilBits > 0) return GL_DEPTH24_STENCIL8;
  if (depthBits <= 16) return GL_DEPTH_COMPONENT16;
  if (depthBits <= 24) return GL_DEPTH_COMPONENT24;
  return GL_DEPTH_COMPONENT32;
}

}  // namespace

RPBuffer::RPBuffer()
    : m_savedDisplay(nullptr), m_savedDraw(0), m_savedRead(0), m_savedContext(nullptr),
      m_display(nullptr), m_context(nullptr), m_drawable(0), m_framebuffer(0), m_texture(0),
      m_depthStencil(0), m_textureTarget(0), m_cubeFace(0), m_boundTarget(0), m_stencilBits(0),
      m_depthBits(0), m_height(0), m_width(0), m_flags(0), m_channelBits(8), m_float(false),
      m_bindable(false), m_current(false) {}

// Destroys only when a context or texture is held.
RPBuffer::~RPBuffer() {
  if (m_context || m_texture) Destroy();
}

bool RPBuffer::Create(u32 width, u32 height, u32 depthBits, u32 stencilBits, u32 flags) {
  if (m_context) Destroy();
  // Needs GL 3.0 or the framebuffer object extension.
  if (!GlExtensions::Start() || !(GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object)) {
    Report("Extensions required for pbuffer unsupported");
    return false;
  }
  m_bindable = (flags & (PBUFFER_RECTANGLE | PBUFFER_BINDABLE_ALT | PBUFFER_BINDABLE)) != 0;
  m_width = width;
  m_height = height;
  m_depthBits = depthBits;
  m_stencilBits = stencilBits;
  m_flags = flags;
  m_channelBits = ChannelBits(flags);
  // A float request without float texture support falls back to the integer formats.
  m_float = (flags & PBUFFER_FLOAT) && (GLEW_VERSION_3_0 || GLEW_ARB_texture_float);
  m_cubeFace = 0;

  Display* display = glXGetCurrentDisplay();
  GLXContext shared = glXGetCurrentContext();
  GLXDrawable draw = glXGetCurrentDrawable();
  GLXDrawable read = glXGetCurrentReadDrawable();
  if (!display || !shared || !draw) {
    Report("Unable to get current Device Context");
    return false;
  }

  // The target's context uses the pixel format of the current one, so that it
  // can be made current on the same drawables.
  int configId = 0, screen = DefaultScreen(display);
  // The screen keeps the default unless the query fills it.
  glXQueryContext(display, shared, GLX_SCREEN, &screen);
  GLXFBConfig* configs = nullptr;
  int configCount = 0;
  // Looks up the very config of the current context by its ID.
  if (glXQueryContext(display, shared, GLX_FBCONFIG_ID, &configId) == Success) {
    int attributes[] = {GLX_FBCONFIG_ID, configId, None};
    configs = glXChooseFBConfig(display, screen, attributes, &configCount);
  }
  if (!configs || configCount < 1) {
    if (configs) XFree(configs);
    Report("Failed to select a proper pixel format!");
    return false;
  }
  // The new context shares objects with the caller's and asks for direct rendering.
  GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, shared, True);
  XFree(configs);
  if (!context) {
    Report("Unable to create pbuffer's rendering context");
    return false;
  }
  // The new context is made current on the caller's drawables so the framebuffer is created in,
  // and stays bound in, the context that renders to it.
  if (!glXMakeContextCurrent(display, draw, read, context)) {
    glXDestroyContext(display, context);
    Report("Unable to change current context");
    return false;
  }
  m_display = display;
  m_context = context;
  m_drawable = draw;

  // The objects, made in the target's context.
  GLint maxTexture = 0, maxRenderbuffer = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
  // Both sides must fit the smaller of the texture and renderbuffer limits.
  GLint limit = maxTexture < maxRenderbuffer ? maxTexture : maxRenderbuffer;
  bool alpha = (flags & (PBUFFER_ALPHA | PBUFFER_RECT_RGBA)) != 0;
  bool cube = (flags & PBUFFER_CUBE_MAP) != 0;
  // Rectangle textures need support and a non-cube target; otherwise the target is 2D.
  bool rectangle = !cube && (flags & PBUFFER_RECTANGLE) &&
                   (GLEW_VERSION_3_1 || GLEW_ARB_texture_rectangle);
  // A cube map must be square: 512x256 fails.
  bool ok = width > 0 && height > 0 && static_cast<GLint>(width) <= limit &&
            static_cast<GLint>(height) <= limit && (!cube || width == height);
  if (ok) {
    m_textureTarget = cube ? GL_TEXTURE_CUBE_MAP : rectangle ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
    GLenum format = ColourFormat(alpha, m_channelBits, m_float);
    GLenum pixelType = m_float ? GL_FLOAT : GL_UNSIGNED_BYTE;
    GLenum pixelFormat = alpha ? GL_RGBA : GL_RGB;
    // Storage is allocated with no initial data, for each of the six faces of a cube.
    glGenTextures(1, &m_texture);
    glBindTexture(m_textureTarget, m_texture);
    glTexParameteri(m_textureTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(m_textureTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(m_textureTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(m_textureTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (cube) {
      for (GLenum face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, format, width, height, 0, pixelFormat,
                     pixelType, nullptr);
    } else {
      glTexImage2D(m_textureTarget, 0, format, width, height, 0, pixelFormat, pixelType, nullptr);
    }
    glBindTexture(m_textureTarget, 0);

    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    AttachColour();
    // The renderbuffer exists only when depth or stencil bits are asked for.
    if (depthBits > 0 || stencilBits > 0) {
      glGenRenderbuffers(1, &m_depthStencil);
      glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
      glRenderbufferStorage(GL_RENDERBUFFER, DepthFormat(depthBits, stencilBits), width, height);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                stencilBits > 0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                GL_RENDERBUFFER, m_depthStencil);
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A fresh context sees the window's size; the target draws its own.
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    // Completes the commands before the switch back.
    glFinish();
  }
  // Returns to the caller's context whether or not the build succeeded, so the failure path below
  // deletes from that shared context.
  glXMakeContextCurrent(display, draw, read, shared);
  if (!ok) {
    Report("Unable to create pbuffer");
    ReleaseObjects();
    return false;
  }
  return true;
}

// Acts on the framebuffer bound in the current context. Face 2 gives
// GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2, the positive Y face.
void RPBuffer::AttachColour() {
  GLenum target = m_textureTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + m_cubeFace
                                                          : m_textureTarget;
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, m_texture, 0);
}

void RPBuffer::ReleaseObjects() {
  Display* display = static_cast<Display*>(m_display);
  GLXContext context = static_cast<GLXContext>(m_context);
  // Returns to the caller's context first when the target is current.
  if (m_current) Restore();
  // The texture and the renderbuffer belong to the shared object space: any
  // context of it may delete them. The framebuffer goes with its context.
  if (glXGetCurrentContext()) {
    if (m_texture) glDeleteTextures(1, &m_texture);
    if (m_depthStencil) glDeleteRenderbuffers(1, &m_depthStencil);
  }
  m_texture = 0;
  m_depthStencil = 0;
  m_framebuffer = 0;
  m_boundTarget = 0;
  if (context && display) {
    // The context is released before destruction when it is current.
    if (glXGetCurrentContext() == context) glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, context);
  }
  m_context = nullptr;
  m_display = nullptr;
  m_drawable = 0;
}

void RPBuffer::Destroy() {
  Report("Destroying pixel buffer");
  ReleaseObjects();
}

bool RPBuffer::MakeCurrent() {
  if (!m_context) return false;
  Display* display = glXGetCurrentDisplay();
  GLXContext current = glXGetCurrentContext();
  if (!display || !current || !glXGetCurrentDrawable()) {
    Report("Unable to get current Device Context");
    return false;
  }
  // Already current: nothing is saved and m_current is left as it is.
  if (current == m_context) return true;
  m_savedDisplay = display;
  m_savedContext = current;
  m_savedDraw = glXGetCurrentDrawable();
  m_savedRead = glXGetCurrentReadDrawable();
  // Drawing then lands in the framebuffer, which stays bound in the target's context.
  if (!glXMakeContextCurrent(display, m_savedDraw, m_savedRead, static_cast<GLXContext>(m_context))) {
    Report("Unable to change current context");
    return false;
  }
  m_current = true;
  // Applies a face chosen by SetCubeFace while not current.
  if (m_textureTarget == GL_TEXTURE_CUBE_MAP) AttachColour();
  return true;
}

// One Restore per MakeCurrent. m_current is cleared before the switch, so a failed switch still
// counts as restored.
bool RPBuffer::Restore() {
  if (!m_current) return false;
  m_current = false;
  return glXMakeContextCurrent(static_cast<Display*>(m_savedDisplay), m_savedDraw, m_savedRead,
                               static_cast<GLXContext>(m_savedContext)) == True;
}

bool RPBuffer::SetCubeFace(u32 face) {
  if (face > 5) {
    Report("Face index must be from Zero To Five");
    return false;
  }
  m_cubeFace = face;
  // When not current, the face takes effect at the next MakeCurrent.
  if (m_current && m_textureTarget == GL_TEXTURE_CUBE_MAP) AttachColour();
  return true;
}

bool RPBuffer::BindTexImage() {
  // Refused while the target's context is current, when nothing was created, or when Create had no
  // bindable flag.
  if (!m_texture || !m_bindable || m_current) return false;
  glBindTexture(m_textureTarget, m_texture);
  // The target is remembered so ReleaseTexImage unbinds the same one.
  m_boundTarget = m_textureTarget;
  return true;
}

bool RPBuffer::ReleaseTexImage() {
  if (!m_boundTarget) return false;
  glBindTexture(m_boundTarget, 0);
  m_boundTarget = 0;
  return true;
}
