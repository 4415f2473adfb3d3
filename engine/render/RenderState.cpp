#include "engine/render/RenderState.h"

#include "engine/render/GlExtensions.h"

#include "engine/render/BlueRoses.h"

namespace {
u32 g_lastWord = ~0x4090u;
}

namespace BlueRoses {

void SetRenderState(u32 word) { g_lastWord = word; }

void ResetGLState() { g_lastWord = 0x4090; }

u32 GetLastRenderState() { return g_lastWord; }

void EnableFog(bool on) {
  BlueRosesState& state = GetState();
  if (on) {
    state.flags |= BR_FOG;
    glEnable(GL_FOG);
  } else {
    state.flags &= ~BR_FOG;
    glDisable(GL_FOG);
  }
}

void SetWireframe(bool on) {
  BlueRosesState& state = GetState();
  if (on)
    state.flags |= BR_WIREFRAME;
  else
    state.flags &= ~BR_WIREFRAME;
  glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}

bool HasGLExtension(const char* name) { return GlExtensions::HasGL(name); }

void SetSwapInterval(u32 interval) {
  GetState().swapInterval = interval;
  GlExtensions::SetSwapInterval(interval);
}

u32 CreateRGBATexture(s32 width, s32 height) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

void DeleteTexture(u32* id) {
  if (!id || *id == 0) return;
  GLuint name = *id;
  glDeleteTextures(1, &name);
  *id = 0;
}

s32 BindTexture(RTexture*) {
  glDisable(GL_TEXTURE_2D);
  return 0;
}

}  // namespace BlueRoses
