// The renderer's GL-facing parts under a display: a picture of a textured 2D
// quad, the axes gizmo and a percentage bar compared with a reference; the
// modelview round trip; the render-state cache against the real GL state;
// the projection loaded by SetupProjection; the vertex-format draw counters;
// and picking a box through the loaded camera.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Platform.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/Projection.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/VertexDraw.h"

namespace {

const int kWidth = 128;
const int kHeight = 96;

class RendererGlTest : public RendererWindowTest {
 protected:
  RendererGlTest() : RendererWindowTest(kWidth, kHeight, 0x00302010) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    BlueRoses::SetAspect(static_cast<f32>(kHeight) / kWidth);
  }
};

// The picture as a top-down RGB image.
wxImage ToImage(const std::vector<u8>& rgba) {
  wxImage image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const u8* p = &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  return image;
}

// The scene of the reference picture:
// - upper left: a 40 x 40 textured quad showing a 2 x 2 checker (red, green
//   on the bottom row, blue, white on the top row) over the dark clear colour;
// - right: the axes gizmo without handles at 30 pixels per unit, so a red X
//   arrow and a green Y arrow cross at their origin, each with its head;
// - bottom: a bar 8 pixels high, filled half (w = 50) in translucent yellow,
//   inside a grey frame 100 pixels wide.
void DrawReferenceScene() {
  const u32 texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  RTexture texture(2, 2, 32);
  texture.SetPixels(texels);
  texture.SetUVScale(1.0f, 1.0f);

  BlueRoses::Begin2D();
  BlueRoses::SetRenderState(0x895);  // no culling: the corners run counter-clockwise
  ASSERT_EQ(BlueRoses::BindTexture(&texture), 1);
  const f32 corners[4][2] = {{-60, 0}, {-20, 0}, {-20, 40}, {-60, 40}};
  const f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  BlueRoses::DrawTexturedQuad(corners, 0.0f, uv, 0xFFFFFFFFu);
  BlueRoses::BindTexture(nullptr);

  glPushMatrix();
  glTranslatef(30.0f, 10.0f, 0.0f);
  glScalef(30.0f, 30.0f, 30.0f);
  BlueRoses::DrawAxes(0, 0, 7);
  glPopMatrix();
  BlueRoses::End2D();

  BlueRoses::DrawBar2D(-50, -40, 50, 8, 0xFF00FFFFu);
}

TEST_F(RendererGlTest, TexturedQuadAxesAndBarMatchTheReference) {
  DrawReferenceScene();
  const std::vector<u8> picture = ReadBack();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  wxInitAllImageHandlers();
  const std::string path = std::string(DVK_TEST_DATA_DIR) + "/render/immediate_draw.png";
  if (std::getenv("DVK_WRITE_REFERENCE")) ToImage(picture).SaveFile(path, wxBITMAP_TYPE_PNG);

  wxImage reference;
  ASSERT_TRUE(reference.LoadFile(path, wxBITMAP_TYPE_PNG)) << path;
  ASSERT_EQ(reference.GetWidth(), kWidth);
  ASSERT_EQ(reference.GetHeight(), kHeight);
  const wxImage drawn = ToImage(picture);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int d = std::abs(drawn.GetRed(x, y) - reference.GetRed(x, y)) +
                    std::abs(drawn.GetGreen(x, y) - reference.GetGreen(x, y)) +
                    std::abs(drawn.GetBlue(x, y) - reference.GetBlue(x, y));
      if (d > 24) ++differing;
    }
  EXPECT_LE(differing, kWidth * kHeight / 200) << "pixels that differ from the reference";

  // Spot checks that do not depend on the reference: the checker's four
  // colours (GL rows count from the bottom), the bar fill and the clear colour.
  auto at = [&](int x, int y) { return &picture[(static_cast<size_t>(y) * kWidth + x) * 4]; };
  const int cx = kWidth / 2, cy = kHeight / 2;
  EXPECT_EQ(at(cx - 50, cy + 10)[0], 255);  // red texel
  EXPECT_EQ(at(cx - 30, cy + 10)[1], 255);  // green texel
  EXPECT_EQ(at(cx - 50, cy + 30)[2], 255);  // blue texel
  EXPECT_EQ(at(cx - 30, cy + 30)[0], 255);  // white texel
  EXPECT_EQ(at(cx - 30, cy + 30)[2], 255);
  const u8* fill = at(cx - 30, cy - 36);
  EXPECT_GT(fill[0], 0x80);  // yellow at alpha 0x99 over the dark clear colour
  EXPECT_GT(fill[1], 0x80);
  EXPECT_LT(fill[2], 0x40);
  const u8* clear = at(2, 2);
  EXPECT_EQ(clear[0], 0x10);
  EXPECT_EQ(clear[1], 0x20);
  EXPECT_EQ(clear[2], 0x30);
}

TEST_F(RendererGlTest, ModelviewRoundTrip) {
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  RMatrix m;
  m.SetRotY(0.4f);
  m.RotateX(-0.2f);
  m.SetTranslation(10, -20, 300);
  f32 flat[12];
  std::memcpy(flat, &m, sizeof(flat));
  BlueRoses::LoadMatrix43(flat);
  f32 back[12];
  BlueRoses::GetMatrix43(back);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(back[i], flat[i]) << i;
  f32 gl[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  EXPECT_FLOAT_EQ(gl[14], -300.0f);  // GL eye space looks down -z
  BlueRoses::LoadMatrix43(static_cast<const f32*>(nullptr));
  BlueRoses::GetMatrix43(back);
  const f32 identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back[i], identity[i]) << i;

  // The view-matrix cache reads GL back without negation.
  BlueRoses::LoadMatrix43(flat);
  const f32 p[3] = {1, 2, 3};
  f32 flipped[3];
  BlueRoses::ViewTransformFlip(flipped, p);
  RVector expected;
  expected.Set(1, 2, 3);
  MulVectorMatrix(&expected, &expected, &m);
  EXPECT_NEAR(flipped[2], expected.z, 1e-3);
}

TEST_F(RendererGlTest, RenderStateCacheFollowsTheRealState) {
  BlueRoses::SetRenderState(0x94);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  GLint blend[2];
  glGetIntegerv(GL_BLEND_SRC, &blend[0]);
  glGetIntegerv(GL_BLEND_DST, &blend[1]);
  EXPECT_EQ(blend[0], GL_SRC_ALPHA);
  EXPECT_EQ(blend[1], GL_ONE_MINUS_SRC_ALPHA);
  BlueRoses::SetRenderState(0x10000898);
  GLint ref = -1;
  glGetIntegerv(GL_STENCIL_REF, &ref);
  EXPECT_EQ(ref, 2);

  // Foreign code changes covered state directly: the cache is told so.
  glEnable(GL_FOG);
  glEnable(GL_DEPTH_TEST);
  BlueRoses::InvalidateRenderState();
  BlueRoses::SetRenderState(0x94);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

  // A reset after foreign use brings back the default state.
  glEnable(GL_LIGHTING);
  glDisable(GL_BLEND);
  BlueRoses::ResetGLState();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
  GLint front = 0;
  glGetIntegerv(GL_FRONT_FACE, &front);
  EXPECT_EQ(front, GL_CW);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererGlTest, SetupProjectionLoadsTheFrustumOrTheParallelBox) {
  BlueRoses::GetCamera().Init(nullptr);
  BlueRoses::SetNearFar(25.6f, 2.56e6f);
  BlueRoses::SetupProjection(0.0f, 16.0f);
  f32 expected[16], loaded[16];
  BlueRoses::FrustumMatrix(-0.5f, 0.5f, 0.5f, -0.5f, 25.6f, 2.56e6f, 1.0f, 0.0f, false, expected);
  glGetFloatv(GL_PROJECTION_MATRIX, loaded);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(loaded[i], expected[i], 1e-3f * (1 + std::fabs(expected[i]))) << i;
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kWidth);
  EXPECT_NEAR(BlueRoses::GetProjectionScale(), kWidth / 2.0f, 1e-3);

  // A half field of view of 0 falls back to the parallel projection.
  const f32 fov = BlueRoses::GetFov();
  BlueRoses::SetFov(0.0f);
  RMatrix camera;
  camera.Identity();
  camera.SetTranslation(0, 0, -100);
  BlueRoses::GetCamera().Init(&camera);
  BlueRoses::SetupProjection(0.0f, 16.0f);
  glGetFloatv(GL_PROJECTION_MATRIX, loaded);
  EXPECT_EQ(loaded[11], 0.0f);  // no perspective divide
  EXPECT_EQ(loaded[15], 1.0f);
  BlueRoses::SetFov(fov);
  BlueRoses::GetCamera().Init(nullptr);
}

TEST_F(RendererGlTest, DrawFunctionsCountPolygonsAndVertices) {
  f32 strip[3][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // type 0: N then V
  u8 tcn[3][24] = {};
  struct Case {
    u32 type;
    const void* data;
    u32 polygons, vertices;
  } cases[] = {
      {0, strip, 1, 3},
      {20, strip, 1, 3},
      {26, tcn, 3, 9},
      {18, tcn, 0, 0},
      {27, nullptr, 3, 9},  // counted only
  };
  for (const Case& c : cases) {
    BlueRoses::SetPolygonStats(0, 0);
    GetDrawFunction(c.type)(static_cast<const u8*>(c.data), nullptr, 3);
    EXPECT_EQ(BlueRoses::GetFrameStats().polygons, c.polygons) << c.type;
    EXPECT_EQ(BlueRoses::GetFrameStats().vertices, c.vertices) << c.type;
  }

  // In wireframe the float colour layouts leave the colour array off, the
  // 16-bit ones keep it.
  BlueRoses::SetFlagBits(BR_WIREFRAME, true);
  u8 coloured[3][16] = {};
  GetDrawFunction(23)(&coloured[0][0], nullptr, 3);
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  GetDrawFunction(56)(&coloured[0][0], nullptr, 3);
  EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
  BlueRoses::SetFlagBits(BR_WIREFRAME, false);
  glDisableClientState(GL_COLOR_ARRAY);

  // A skinned block that does not fit the rest of the cache half is skipped.
  u8 block[16] = {};
  const u32 huge = VERTEX_CACHE_HALF / 20 - 1;
  std::memcpy(block, &huge, 4);
  BlueRoses::GetCacheVertex(VERTEX_CACHE_HALF / 2);
  BlueRoses::SetPolygonStats(0, BlueRoses::GetFrameStats().vertices);
  const u16 indices[3] = {0, 1, 2};
  GetDrawFunction(DRAW_SKINNED)(block, indices, 3);
  EXPECT_EQ(BlueRoses::GetFrameStats().polygons, 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererGlTest, BoxPickThroughTheLoadedCamera) {
  RMatrix camera;
  camera.Identity();
  camera.SetTranslation(0, 0, -500);
  BlueRoses::GetCamera().Init(&camera);
  BlueRoses::ComputeProjection(BlueRoses::GetAspect());
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  RMatrix tm;
  tm.Identity();
  const RBox box = {{-50, -50, -50}, {100, 100, 100}};
  const s32 centre[2] = {0, 0}, outside[2] = {60, 0};
  f32 nearest = 1e30f, normal[3];
  EXPECT_EQ(box.Pick(centre, &nearest, nullptr, &tm, normal, false), 32u);  // the z0 face
  EXPECT_NEAR(normal[2], 1.0f, 1e-4);
  EXPECT_NEAR(nearest, 450.0f, 0.01f);  // from the eye, in box units
  nearest = 1e30f;
  EXPECT_EQ(box.Pick(outside, &nearest, nullptr, &tm, nullptr, false), 0u);

  // A flat box picks its edges instead; the near edge maps to the z0 bit.
  const RBox flat = {{-50, 0, -200}, {100, 0, 400}};
  RMatrix low;
  low.Identity();
  low.SetTranslation(0, -200, 0);
  s32 edge[2];
  const f32 mid[3] = {0, -200, -200};
  ASSERT_TRUE(BlueRoses::WorldToScreen(edge, mid));
  nearest = 1e30f;
  EXPECT_EQ(flat.Pick(edge, &nearest, nullptr, &low, nullptr, true), 32u);
}

TEST_F(RendererGlTest, DepthProbesSeeWhatWasDrawn) {
  BlueRoses::GetCamera().Init(nullptr);
  BlueRoses::SetNearFar(25.6f, 2.56e6f);
  BlueRoses::SetupProjection(0.0f, 16.0f);
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  const f32 centre[3] = {0, 0, 500}, side[3] = {-150, 0, 500};
  EXPECT_EQ(BlueRoses::ProbeDepthArea(centre), 0);  // nothing drawn yet
  EXPECT_EQ(BlueRoses::ProbeDepthPoint(centre), 0);

  // A quad at depth 100 over the right three quarters of the view.
  BlueRoses::SetRenderState(0x81);
  const f32 quad[4][3] = {{-25, -40, 100}, {50, -40, 100}, {50, 40, 100}, {-25, 40, 100}};
  BlueRoses::DrawQuad(quad, 0xFFFFFFFFu);
  glFinish();
  EXPECT_EQ(BlueRoses::ProbeDepthArea(centre), 1);
  EXPECT_EQ(BlueRoses::ProbeDepthArea(side), 0);  // the left of the screen is probed too
  EXPECT_EQ(BlueRoses::ProbeDepthPoint(centre), 1);
  const f32 before[3] = {0, 0, 60};
  EXPECT_EQ(BlueRoses::ProbeDepthPoint(before), 0);
  const f32 behindEye[3] = {0, 0, -10}, offScreen[3] = {5000, 0, 500};
  EXPECT_EQ(BlueRoses::ProbeDepthArea(behindEye), 1);
  EXPECT_EQ(BlueRoses::ProbeDepthPoint(offScreen), 1);
  const f32 atNear[3] = {0, 0, 25.6f};
  EXPECT_EQ(BlueRoses::ProbeDepthPoint(atNear), 0);  // the near test lets it through
}

TEST_F(RendererGlTest, RectangleOutlineAndFill) {
  BlueRoses::Begin2D();
  const f32 r[4] = {-40, -20, 40, 20};
  BlueRoses::DrawRect(r, 0x100000FFu, 0, 0);  // outline only, at full alpha
  BlueRoses::End2D();
  std::vector<u8> picture = ReadBack();
  auto at = [&](int x, int y) { return &picture[(static_cast<size_t>(y) * kWidth + x) * 4]; };
  const int cx = kWidth / 2, cy = kHeight / 2;
  EXPECT_EQ(at(cx, cy)[0], 0x10);  // inside untouched
  // The top edge in red at full alpha (a line on y = 20 lands on row 19 or 20).
  EXPECT_GT(std::max(at(cx, cy + 20)[0], at(cx, cy + 19)[0]), 0xC0);
  EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));  // restored

  BlueRoses::Begin2D();
  BlueRoses::DrawRect(r, 0xFF0000FFu, 1, 0);
  BlueRoses::End2D();
  picture = ReadBack();
  EXPECT_GT(at(cx, cy)[0], 0x10);  // a translucent fill (alpha 0x20)
  EXPECT_LT(at(cx, cy)[0], 0x40);
}

// The client arrays each layout sets up: offsets of T, C, N and the position
// from the pointer handed over, the stride and the position type.
TEST_F(RendererGlTest, DrawFunctionsPointTheArraysAtTheirLayouts) {
  struct Case {
    u32 type;
    int t, c, n, v, stride;
    GLenum positionType;
  } cases[] = {
      {0, -1, -1, 0, 4, 16, GL_FLOAT},   {1, 0, -1, 4, 8, 20, GL_FLOAT},
      {6, 0, 4, 8, 12, 24, GL_FLOAT},    {21, 0, -1, 4, 8, 20, GL_FLOAT},
      {26, 0, 4, 8, 12, 24, GL_FLOAT},   {31, -1, -1, 0, 12, 24, GL_FLOAT},
      {35, 0, 4, -1, 16, 28, GL_FLOAT},  {37, 0, 4, 8, 20, 32, GL_FLOAT},
      {42, -1, -1, 4, 8, 16, GL_FLOAT},  {48, 4, 8, 12, 16, 24, GL_FLOAT},
      {53, -1, -1, 0, 4, 12, GL_SHORT},  {55, 0, -1, -1, 4, 10, GL_SHORT},
      {59, 0, 4, 8, 12, 20, GL_SHORT},   {18, -1, 0, 4, 12, 24, GL_FLOAT},
  };
  alignas(16) u8 vertices[4 + 3 * 32] = {};
  const u16 indices[3] = {0, 1, 2};
  for (const Case& c : cases) {
    GetDrawFunction(c.type)(vertices, indices, 3);
    void* pointer = nullptr;
    GLint stride = -1, type = 0;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
    EXPECT_EQ(static_cast<u8*>(pointer) - vertices, c.v) << c.type;
    EXPECT_EQ(stride, c.stride) << c.type;
    EXPECT_EQ(static_cast<GLenum>(type), c.positionType) << c.type;
    const struct {
      GLenum array, query;
      int offset;
    } attributes[3] = {{GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, c.t},
                       {GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, c.c},
                       {GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, c.n}};
    for (const auto& a : attributes) {
      EXPECT_EQ(glIsEnabled(a.array) == GL_TRUE, a.offset >= 0) << c.type << " array " << a.array;
      if (a.offset < 0) continue;
      glGetPointerv(a.query, &pointer);
      EXPECT_EQ(static_cast<u8*>(pointer) - vertices, a.offset) << c.type << " array " << a.array;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererGlTest, FindUploadedTextureTakesTheFirstWithAGlTexture) {
  RTexture plain(2, 2, 32), uploaded(2, 2, 32);
  const u32 texels[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  plain.SetPixels(texels);
  uploaded.SetPixels(texels);
  RTexture* maps[6] = {nullptr, &plain, &uploaded, nullptr, nullptr, nullptr};
  EXPECT_EQ(BlueRoses::FindUploadedTexture(maps), nullptr);
  ASSERT_EQ(BlueRoses::ApplyTexture(&uploaded), 1);
  EXPECT_EQ(BlueRoses::FindUploadedTexture(maps), &uploaded);
  uploaded.SetCurrentFrame(5);  // outside the frame array
  EXPECT_EQ(BlueRoses::FindUploadedTexture(maps), nullptr);
  uploaded.SetCurrentFrame(0);
  EXPECT_EQ(BlueRoses::BindTexture(nullptr), 0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

}  // namespace
