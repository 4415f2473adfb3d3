/*
 * Builds and draws one background layer as a single textured quad: Init records the picture's
 * width and height in the data block, GetQuad derives the quad's corners from that size, and Draw
 * sets the layer's render state, binds the texture and issues the quad with immediate-mode GL.
 */
#include "engine/render/CScrolling.h"

#include "engine/render/GlExtensions.h"

#include "engine/core/Assert.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"

namespace {
const u32 kLayerState = RS_NO_CULL | RS_BLEND | RS_UNLIT;  // 0x91
const s32 kWhole = 1024;                                   // texture coordinates of the whole picture
const f32 kUnitsPerPixel = 256.0f;
}  // namespace

CScrolling::CScrolling() : DataSource(), texture(nullptr) {}

void CScrolling::Init(RTexture* layerTexture, u32, u32, u32) {
  MEMZERO(DataSource, sizeof(DataSource));
  const s32 width = layerTexture ? layerTexture->GetWidth() : 0;
  const s32 height = layerTexture ? layerTexture->GetHeight() : 0;
  DataSource[DATA_WIDTH] = static_cast<u16>(width);
  DataSource[DATA_HEIGHT] = static_cast<u16>(height);
  texture = layerTexture;
}

bool CScrolling::GetQuad(ScrollingQuad& out) const {
  if (!texture) return false;
  // A 320 by 240 picture gives x = 81920 and y = 61440, so the quad spans (0, 0) to (81920,
  // -61440).
  const f32 x = kUnitsPerPixel * GetImageWidth();
  const f32 y = kUnitsPerPixel * GetImageHeight();
  const ScrollingQuad quad = {{{0, kWhole}, {kWhole, kWhole}, {kWhole, 0}, {0, 0}},
                              {{0.0f, 0.0f, 0.0f}, {x, 0.0f, 0.0f}, {x, -y, 0.0f}, {0.0f, -y, 0.0f}}};
  out = quad;
  return true;
}

void CScrolling::Draw() {
  ScrollingQuad quad;
  if (!GetQuad(quad)) return;
  BlueRoses::SetRenderState(kLayerState);
  BlueRoses::BindTexture(texture);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    glTexCoord2i(quad.uv[i][0], quad.uv[i][1]);
    glVertex3fv(quad.position[i]);
  }
  glEnd();
}
