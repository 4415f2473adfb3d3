#include "engine/render/Glow.h"

#include "engine/render/GlExtensions.h"

#include <cstdlib>

#include "engine/core/Assert.h"
#include "engine/render/DebugOverlay.h"
#include "engine/core/Log.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/Lights.h"
#include "engine/render/Projection.h"
#include "engine/render/RImage.h"
#include "engine/render/RPBuffer.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

// Render-state words of the passes.
const u32 kAdditiveNoDepth = 0xA6;  // unlit, additive, no depth test, no depth write
const u32 kOpaqueNoDepth = 0x86;    // unlit, no depth test, no depth write, no blending
const u32 kAdditiveOverlay = 0xA4;  // unlit, additive, no depth test
const u32 kMaskOverlay = 0xA1;      // unlit, additive, no culling

// What the glow keeps between calls: its two intensities (0..255), the two
// glow textures the renderer's start makes, the off-screen buffer the first
// pass that draws off screen makes (offscreenMade: made, failed or set from
// outside; not tried again until the renderer's next start), the blur's
// scratch buffer (256 KB), the read-back block (one screen of RGBA
// pixels, and at least the glow's three images; grown on demand, freed at
// shutdown) and the buffer textures.
struct GlowState {
  u8 glowStrength = 0, glowExtra = 0;
  RPBuffer* offscreen = nullptr;
  bool offscreenMade = false;
  u32 glowTextures[2] = {0, 0};
  u32 blurScratch[BLUR_MAX_PIXELS];
  u32* readBack = nullptr;
  size_t readBackPixels = 0;
  BufferTexture buffers[BUFFER_TEXTURE_COUNT];
};

GlowState& Glows() {
  static GlowState state;
  return state;
}

// The off-screen target of the passes (1280 x 1024 pixels, 24 depth bits),
// made on first use: a second GL context and its buffers cost some 15 MB, and
// the host's frames never glow. Called with the window's context current,
// which it leaves current with the window's flags as they were.
RPBuffer* Offscreen() {
  GlowState& g = Glows();
  if (g.offscreenMade) return g.offscreen;
  g.offscreenMade = true;
  const u32 savedFlags = BlueRoses::GetFlags();
  RPBuffer* buffer = new RPBuffer;
  if (!buffer->Create(1280, 1024, 24, 0, PBUFFER_ALPHA) || !buffer->MakeCurrent()) {
    delete buffer;
    BlueRoses::SetFlags(savedFlags);
    return nullptr;
  }
  BlueRoses::SetupProjection(0.0f, 16.0f);
  glViewport(7, 7, 249, 121);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glDisable(GL_SCISSOR_TEST);
  BlueRoses::ResetGLState();
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_COLOR_MATERIAL);
  BlueRoses::SetFog(0xFF000000, 256.0f, 128000.0f, 1.0f);
  buffer->Restore();
  // That fog belongs to the off-screen context; the window's flags (its fog
  // among them) stay as the frame had them.
  BlueRoses::SetFlags(savedFlags);
  g.offscreen = buffer;
  return buffer;
}

u32* ReadBackBlock(size_t pixels) {
  if (pixels < GLOW_IMAGE_PIXELS) pixels = GLOW_IMAGE_PIXELS;
  if (pixels <= Glows().readBackPixels) return Glows().readBack;
  u32* block = static_cast<u32*>(std::realloc(Glows().readBack, pixels * sizeof(u32)));
  if (!block) {
    LogError(LOG_ENGINE, "BlueRoses: no memory to read back %u pixels", static_cast<unsigned>(pixels));
    return nullptr;
  }
  Glows().readBack = block;
  Glows().readBackPixels = pixels;
  return block;
}

// Texture coordinates in texels of a w x h texture.
void LoadTexelMatrix(f32 width, f32 height) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(1.0f / width, 1.0f / height, 1.0f);
  glMatrixMode(GL_MODELVIEW);
}

// Pops the two matrices a Begin2D call pushed, leaving the viewport alone.
void PopMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// A top-left screen rectangle (y down) in the centred, y-up space of Begin2D.
struct Rect2D {
  s32 left, top, right, bottom;
};
Rect2D FromTopLeft(s32 x0, s32 y0, s32 x1, s32 y1) {
  const s32 cx = BlueRoses::GetScreenWidth() >> 1, cy = BlueRoses::GetScreenHeight() >> 1;
  const s32 h = BlueRoses::GetScreenHeight();
  return {x0 - cx, h - y0 - cy, x1 - cx, h - y1 - cy};
}

// Loads a w x h image into the corner of the glow texture. A smaller image
// also gets a copy of its last column and row beside it, so that filtering
// at its right and top edges does not pick up texels of a larger image
// loaded before.
void LoadGlowImage(u32 texture, const u32* pixels, s32 width, s32 height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  if (height < static_cast<s32>(GLOW_HEIGHT))
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels + static_cast<size_t>(height - 1) * width);
  if (width < static_cast<s32>(GLOW_WIDTH)) {
    u32 column[GLOW_HEIGHT + 1];
    s32 n = 0;
    for (; n < height && n < static_cast<s32>(GLOW_HEIGHT); ++n)
      column[n] = pixels[static_cast<size_t>(n) * width + width - 1];
    if (n > 0 && n < static_cast<s32>(GLOW_HEIGHT)) {
      column[n] = column[n - 1];  // the corner beside the copied row
      ++n;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, width, 0, 1, n, GL_RGBA, GL_UNSIGNED_BYTE, column);
  }
}

void ReadPixels(s32 x, s32 y, s32 width, s32 height, u32* out) {
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

// The 32-bit pixels of the current frame of a texture whose rows are exactly
// its width; null (with the reason logged) otherwise.
u32* BlurPixels(RTexture* texture, const char* role) {
  RImage* image = texture ? texture->GetImage() : nullptr;
  if (!image) {
    LogError(LOG_IMAGES, "BlueRoses::ApplyBlur: no %s picture", role);
    return nullptr;
  }
  const s32 frame = texture->GetCurrentFrame();
  u8* pixels = image->GetFramePixels(frame);
  if (!pixels || frame < 0 || frame >= image->GetFrameCount()) {
    LogError(LOG_IMAGES, "BlueRoses::ApplyBlur: %s %s has no frame %d", role,
             image->name.GetName(), frame);
    return nullptr;
  }
  if (image->GetBpp() != 32 || image->GetCanvasWidth() != image->GetWidth() ||
      image->GetCanvasHeight() != image->GetHeight()) {
    LogError(LOG_IMAGES, "BlueRoses::ApplyBlur: %s %s is %dx%d (canvas %dx%d) at %d bits, not a plain 32-bit picture",
             role, image->name.GetName(), image->GetWidth(), image->GetHeight(),
             image->GetCanvasWidth(), image->GetCanvasHeight(), image->GetBpp());
    return nullptr;
  }
  return reinterpret_cast<u32*>(pixels);
}

}  // namespace

bool FogMaskFilter(u32* pixels, s32 width, s32 height) {
  if (!pixels || width <= 0 || height <= 0 || width > static_cast<s32>(BUFFER_TEXTURE_SIZE) ||
      height > static_cast<s32>(BUFFER_TEXTURE_SIZE))
    return false;
  u32 line[BUFFER_TEXTURE_SIZE];
  // One pass along a line of n pixels that lie step apart.
  auto run = [&line](u32* first, s32 n, s32 step) {
    for (s32 i = 0; i < n; ++i) line[i] = first[static_cast<size_t>(i) * step];
    for (s32 i = 0; i < n; ++i) {
      u32 sum[3] = {0, 0, 0};
      for (s32 k = i - 1; k <= i + 2; ++k) {
        const u32 p = line[k < 0 ? 0 : k >= n ? n - 1 : k];
        for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
      }
      u32 out = 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        const u32 v = sum[c] / 4;
        out |= (v > 255 ? 255 : v) << (8 * c);
      }
      first[static_cast<size_t>(i) * step] = out;
    }
  };
  for (s32 y = 0; y < height; ++y) run(pixels + static_cast<size_t>(y) * width, width, 1);
  for (s32 x = 0; x < width; ++x) run(pixels + x, height, width);
  return true;
}

namespace BlueRoses {

u32 GlowLevel(u8 strength, u8 extra) {
  const u32 level = static_cast<u32>(strength) + extra / 2;
  return level > 254 ? 255 : level;
}

void DrawGlow() {
  GlowState& s = Glows();
  const u32 level = GlowLevel(s.glowStrength, s.glowExtra);
  if (!level) return;
  const s32 width = GetScreenWidth(), height = GetScreenHeight();
  if (width <= 0 || height <= 0 || !s.glowTextures[0]) return;
  if (!glWindowPos2i) {
    LogError(LOG_ENGINE, "BlueRoses::DrawGlow: the GL offers no window raster position");
    return;
  }
  if (!Offscreen()) return;
  u32* block = ReadBackBlock(static_cast<size_t>(width) * height);
  if (!block) return;

  const u32 savedFlags = GetFlags();
  const u32 savedTint = GetTint();
  ReadPixels(GetViewportX(), GetViewportY(), width, height, block);
  if (!s.offscreen->MakeCurrent()) {
    SetFlags(savedFlags);
    return;
  }

  // In the off-screen target: shrink the frame to 256 x 128.
  ResetGLState();
  SetMaterialMode(0);
  SetTint(0xFFFFFFFFu);
  SetupProjection(0.0f, 16.0f);
  glViewport(0, 0, GLOW_WIDTH, GLOW_HEIGHT);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The glow depends on colour only: the frame's alpha must not reject pixels.
  glDisable(GL_ALPHA_TEST);
  SetRenderState(kOpaqueNoDepth);
  glDisable(GL_TEXTURE_2D);
  glWindowPos2i(0, 0);
  glPixelZoom(static_cast<f32>(GLOW_WIDTH) / width, static_cast<f32>(GLOW_HEIGHT) / height);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, block);
  glPixelZoom(1.0f, 1.0f);
  ReadPixels(0, 0, GLOW_WIDTH, GLOW_HEIGHT, block);

  // Blur: the image plus a quarter of it shifted 3 pixels each way.
  const u32 glowTexture = s.glowTextures[0];
  LoadTexelMatrix(GLOW_WIDTH, GLOW_HEIGHT);
  glEnable(GL_TEXTURE_2D);
  Begin2DTopLeft(0, 0, GLOW_WIDTH, GLOW_HEIGHT);
  SetRenderState(kAdditiveNoDepth);
  LoadGlowImage(glowTexture, block, GLOW_WIDTH, GLOW_HEIGHT);
  glColor3ub(64, 64, 64);
  const s32 w = GLOW_WIDTH, h = GLOW_HEIGHT;
  DrawTexturedRect(w, h, -3, 0, w - 3, h);
  DrawTexturedRect(w, h, 3, 0, w + 3, h);
  DrawTexturedRect(w, h, 0, -3, w, h - 3);
  DrawTexturedRect(w, h, 0, 3, w, h + 3);
  PopMatrices();
  ReadPixels(0, 0, GLOW_WIDTH, GLOW_HEIGHT, block);

  // Two halvings, each image stored right after the one it came from.
  SetRenderState(kOpaqueNoDepth);
  glBindTexture(GL_TEXTURE_2D, glowTexture);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  u32* image = block;
  for (s32 iw = w, ih = h; iw > w / 4; iw /= 2, ih /= 2) {
    Begin2DTopLeft(0, 0, iw / 2, ih / 2);
    LoadGlowImage(glowTexture, image, iw, ih);
    DrawTexturedRect(iw, ih, 0, 0, iw / 2, ih / 2);
    PopMatrices();
    u32* next = image + static_cast<size_t>(iw) * ih;
    ReadPixels(0, 0, iw / 2, ih / 2, next);
    image = next;
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  s.offscreen->Restore();

  // Back in the window: add the three images over the whole screen.
  ResetGLState();
  SetMaterialMode(0);
  LoadTexelMatrix(GLOW_WIDTH, GLOW_HEIGHT);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  Begin2D();
  SetRenderState(kAdditiveOverlay);
  glBindTexture(GL_TEXTURE_2D, glowTexture);
  const Rect2D screen = FromTopLeft(0, 0, width, height);
  image = block;
  for (s32 iw = w, ih = h; iw > w / 8; iw /= 2, ih /= 2) {
    glColor3ub(static_cast<GLubyte>(level), static_cast<GLubyte>(level), static_cast<GLubyte>(level));
    LoadGlowImage(glowTexture, image, iw, ih);
    DrawTexturedRect(iw, ih, screen.left, screen.top, screen.right, screen.bottom);
    image += static_cast<size_t>(iw) * ih;
  }
  glEnable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
  LoadTexelMatrix(1.0f, 1.0f);
  glViewport(GetViewportX(), GetViewportY(), width, height);
  PopMatrices();
  SetTint(savedTint);
  SetFlags(savedFlags);
}

bool ApplyBlur(RTexture* destination, RTexture* source, u32 radius) {
  u32* dst = BlurPixels(destination, "destination");
  if (!dst) return false;
  const s32 w_dst = destination->GetImage()->GetWidth();
  const s32 h_dst = destination->GetImage()->GetHeight();
  if (static_cast<u32>(w_dst) * static_cast<u32>(h_dst) > BLUR_MAX_PIXELS) {
    R_ASSERT_MSG(w_dst*h_dst<=256*256, "BlueRoses::ApplyBlur");
    LogError(LOG_IMAGES, "BlueRoses::ApplyBlur: %s is %dx%d, more than 256x256 pixels",
             destination->GetImage()->name.GetName(), w_dst, h_dst);
    return false;
  }
  const u32* src = BlurPixels(source, "source");
  if (!src) return false;
  if (source->GetImage()->GetWidth() != w_dst || source->GetImage()->GetHeight() != h_dst) {
    LogError(LOG_IMAGES, "BlueRoses::ApplyBlur: source %s is %dx%d, destination %dx%d",
             source->GetImage()->name.GetName(), source->GetImage()->GetWidth(),
             source->GetImage()->GetHeight(), w_dst, h_dst);
    return false;
  }
  // Any radius of 65535 or more averages every row to black already.
  const s32 r = radius > 65535u ? 65535 : static_cast<s32>(radius);
  BoxFilterTransposed(Glows().blurScratch, src, w_dst, h_dst, r);
  BoxFilterTransposed(dst, Glows().blurScratch, h_dst, w_dst, r);
  BoxFilterTransposed(Glows().blurScratch, dst, w_dst, h_dst, r);
  BoxFilterTransposed(dst, Glows().blurScratch, h_dst, w_dst, r);
  destination->Upload(dst, w_dst, h_dst);
  return true;
}

void DrawFogMask() {
  GlowState& s = Glows();
  if (!s.glowTextures[0] || !Offscreen()) return;
  u32* block = ReadBackBlock(GLOW_IMAGE_PIXELS);
  if (!block) return;
  const u32 savedFlags = GetFlags();
  if (!s.offscreen->MakeCurrent()) {
    SetFlags(savedFlags);
    return;
  }
  SetFog(0xFF000000u, 256.0f, 128000.0f, -1.0f);
  ResetGLState();
  SetMaterialMode(1);
  SetupProjection(0.0f, 16.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(8, 8, 232, 104);
  if (GetActiveTable()) GetActiveTable()->Draw();
  SetMaterialMode(0);
  ReadPixels(0, 0, GLOW_WIDTH, GLOW_HEIGHT, block);
  s.offscreen->Restore();
  ResetGLState();

  FogMaskFilter(block, GLOW_WIDTH, GLOW_HEIGHT);
  LoadGlowImage(s.glowTextures[0], block, GLOW_WIDTH, GLOW_HEIGHT);

  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_TEXTURE_2D);
  Begin2D();
  SetRenderState(kMaskOverlay);
  glColor3ub(210, 210, 210);
  // The rendered area of the mask (8 .. 240 by 8 .. 112 texels) over the screen.
  const Rect2D r = FromTopLeft(0, 0, GetScreenWidth(), GetScreenHeight());
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(0.03125f, 0.875f);
  glVertex3i(r.left, r.top, 1);
  glTexCoord2f(0.03125f, 0.0625f);
  glVertex3i(r.left, r.bottom, 1);
  glTexCoord2f(0.9375f, 0.875f);
  glVertex3i(r.right, r.top, 1);
  glTexCoord2f(0.9375f, 0.0625f);
  glVertex3i(r.right, r.bottom, 1);
  glEnd();
  End2D();
  glDisable(GL_TEXTURE_2D);
  SetFlags(savedFlags);
}

void DrawSplitScreens() {
  const s32 width = GetScreenWidth(), height = GetScreenHeight();
  if (DebugOverlay* overlay = DebugOverlay::GetInstance()) {
    overlay->DrawLog(static_cast<u32>(height > 128 ? height - 128 : 0) / 8);
    overlay->Draw();
  }
  SetMaterialMode(0);
  // The part of the screen a buffer holds.
  const s32 side = static_cast<s32>(BUFFER_TEXTURE_SIZE);
  const s32 cw = width < side ? width : side;
  const s32 ch = height < side ? height : side;
  struct Half {
    f32 top, bottom;
    s32 osd;
  };
  const Half halves[2] = {{0.0f, -1.0f, -1}, {1.0f, 0.0f, 1}};
  for (s32 i = 0; i < 2; ++i) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    SetFrustum(-0.5f, 0.5f, halves[i].top, halves[i].bottom, GetNearPlane(), GetFarPlane(), 1.0f, 0.0f, true);
    SetRenderState(0x80);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    GetTable3D().Draw();
    CallRenderCallbacks();
    DrawOSD(halves[i].osd);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    BufferTexture& buffer = Glows().buffers[i];
    if (!buffer.IsValid() && !buffer.Create(BUFFER_TEXTURE_SIZE, BUFFER_TEXTURE_SIZE, 0)) {
      buffer.Release();
      LogError(LOG_ENGINE, "BlueRoses: no memory for a split-screen buffer");
      return;
    }
    if (cw <= 0 || ch <= 0) continue;
    glPixelStorei(GL_PACK_ROW_LENGTH, BUFFER_TEXTURE_SIZE);
    ReadPixels(GetViewportX(), GetViewportY(), cw, ch, buffer.pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    buffer.Bind();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, BUFFER_TEXTURE_SIZE);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, buffer.pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  LoadTexelMatrix(BUFFER_TEXTURE_SIZE, BUFFER_TEXTURE_SIZE);
  glEnable(GL_TEXTURE_2D);
  Begin2D();
  SetRenderState(kOpaqueNoDepth);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // Each half was drawn a quarter turn round over the whole screen: its
  // picture's bottom edge is the half's left edge.
  const Rect2D halvesOnScreen[2] = {FromTopLeft(0, 0, width, height / 2),
                                    FromTopLeft(0, height / 2, width, height)};
  for (s32 i = 0; i < 2; ++i) {
    const Rect2D& r = halvesOnScreen[i];
    Glows().buffers[i].Bind();
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2i(cw, 0);
    glVertex3i(r.left, r.bottom, 1);
    glTexCoord2i(0, 0);
    glVertex3i(r.left, r.top, 1);
    glTexCoord2i(cw, ch);
    glVertex3i(r.right, r.bottom, 1);
    glTexCoord2i(0, ch);
    glVertex3i(r.right, r.top, 1);
    glEnd();
  }
  End2D();
  glDisable(GL_TEXTURE_2D);
  LoadTexelMatrix(1.0f, 1.0f);
}

BufferTexture* GetBufferTexture(s32 index) {
  return index >= 0 && index < static_cast<s32>(BUFFER_TEXTURE_COUNT) ? &Glows().buffers[index] : nullptr;
}

void FreeBufferTextures() {
  for (BufferTexture& buffer : Glows().buffers) buffer.Release();
  std::free(Glows().readBack);
  Glows().readBack = nullptr;
  Glows().readBackPixels = 0;
}

u8 GetGlowStrength() { return Glows().glowStrength; }
u8 GetGlowExtra() { return Glows().glowExtra; }
void SetGlowStrength(u8 strength) { Glows().glowStrength = strength; }
void SetGlowExtra(u8 extra) { Glows().glowExtra = extra; }
void SetGlowBytes(u8 strength, u8 extra) {
  Glows().glowStrength = strength;
  Glows().glowExtra = extra;
}
u32 GetGlowTexture(s32 index) { return Glows().glowTextures[index & 1]; }
RPBuffer* GetOffscreen() { return Glows().offscreen; }
void SetOffscreen(RPBuffer* buffer) {
  Glows().offscreen = buffer;
  Glows().offscreenMade = true;
}

void StartGlowBuffers() {
  GlowState& g = Glows();
  g.glowStrength = 0;
  g.glowExtra = 0;
  g.glowTextures[0] = CreateRGBATexture(256, 128);
  g.glowTextures[1] = CreateRGBATexture(512, 256);
  g.offscreen = nullptr;
  g.offscreenMade = false;
}

void FreeGlowBuffers() {
  GlowState& g = Glows();
  if (g.offscreen) {
    g.offscreen->Destroy();
    delete g.offscreen;
    g.offscreen = nullptr;
  }
  g.offscreenMade = false;
  FreeBufferTextures();
  DeleteTexture(&g.glowTextures[0]);
  DeleteTexture(&g.glowTextures[1]);
}

}  // namespace BlueRoses
