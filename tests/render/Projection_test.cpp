// Projection state, frustum planes and matrices, and the screen mapping of
// single points (no GL needed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Platform.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/ScreenMapping.h"
#include "tests/support/Recorders.h"

namespace {

// Puts the shared projection state into a known 640 by 480, aspect 0.75 perspective setup before
// each test, since every test below reads or changes those settings.
class ProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BlueRoses::SetScreenWidth(640);
    BlueRoses::SetScreenHeight(480);
    BlueRoses::SetViewportOrigin(0, 0);
    BlueRoses::SetAspect(0.75f);
    BlueRoses::SetOrtho3D(0);
    BlueRoses::GetCamera().Init(nullptr);
    BlueRoses::SetProjectionParams(nullptr);
    // The camera and projection parameters must be reset before this call so that the scale, field
    // of view and planes the tests read are computed from the defaults.
    BlueRoses::ComputeProjection(0.75f);
  }
  // Some tests switch orthographic 3D on, so it is turned off again here so that it does not carry
  // into later tests.
  void TearDown() override { BlueRoses::SetOrtho3D(0); }
};

TEST_F(ProjectionTest, Defaults) {
  // 320 is half the 640 pixel width over tan(pi/4), which is 1; the vertical field of view is 2 x
  // atan(0.75) = 36.87 x 2 degrees.
  EXPECT_NEAR(BlueRoses::GetProjectionScale(), 320.0f, 1e-3);
  EXPECT_NEAR(BlueRoses::GetVerticalFov(), 73.7398f, 1e-3);
  EXPECT_NEAR(BlueRoses::ComputeProjection(0.75f), std::atan(0.75f), 1e-6);
  EXPECT_FLOAT_EQ(BlueRoses::GetNearPlane(), 25.6f);
  EXPECT_FLOAT_EQ(BlueRoses::GetFarPlane(), 2.56e6f);
  EXPECT_FLOAT_EQ(BlueRoses::GetProjectionParams().secondAngle, 0.7853982f);
  EXPECT_NEAR(BlueRoses::GetScale512(), 256.0f, 1e-3);

  // The aspect given, not the stored one; the width scales the scale.
  BlueRoses::SetScreenWidth(480);
  // With the width at 480 and aspect 1.0, the scale becomes 240 / tan(pi/4) = 240 and the vertical
  // field is 2 x atan(1) = 90 degrees, while the stored aspect keeps 0.75.
  BlueRoses::ComputeProjection(1.0f);
  EXPECT_NEAR(BlueRoses::GetProjectionScale(), 240.0f, 1e-3);
  EXPECT_NEAR(BlueRoses::GetVerticalFov(), 90.0f, 1e-3);
  EXPECT_FLOAT_EQ(BlueRoses::GetAspect(), 0.75f);

  // The fields in order are fov 0.5, the second angle 0.6, mode 7, near 10, far 1000 and the two
  // extra words.
  const ProjectionParams block = {0.5f, 0.6f, 7, 10.0f, 1000.0f, {1, 2}};
  BlueRoses::SetProjectionParams(&block);
  EXPECT_FLOAT_EQ(BlueRoses::GetFov(), 0.5f);
  EXPECT_FLOAT_EQ(BlueRoses::GetFarPlane(), 1000.0f);
  EXPECT_EQ(BlueRoses::GetProjectionParams().mode, 7u);
  BlueRoses::SetProjectionParams(nullptr);
  // Passing null resets the mode but leaves the extra words as the last block set them.
  EXPECT_EQ(BlueRoses::GetProjectionParams().mode, 0u);
  EXPECT_EQ(BlueRoses::GetProjectionParams().extra[1], 2u);  // left as it was
}

TEST_F(ProjectionTest, FrustumPlanesInViewAndWorldSpace) {
  BlueRoses::SetFrustumPlanes(320, 240, CLIP_SCREEN);
  const f32(*planes)[4] = BlueRoses::GetClipPlanes();
  // The near plane is z - 25.6 >= 0, so a view point is inside only beyond the near distance.
  EXPECT_FLOAT_EQ(planes[0][2], 1.0f);
  EXPECT_FLOAT_EQ(planes[0][3], -25.6f);
  // A point on the left screen edge lies on the left plane, one inside is in.
  const f32 depth = 1000.0f;
  // At depth 1000 with a scale of 320, the left edge for a half width of 320 is x = -1000, which
  // must give zero on plane 1.
  const f32 edge[3] = {-depth * 320.0f / BlueRoses::GetProjectionScale(), 0, depth};
  EXPECT_NEAR(planes[1][0] * edge[0] + planes[1][2] * edge[2] + planes[1][3], 0.0f, 1e-2);
  EXPECT_GT(planes[2][0] * edge[0] + planes[2][2] * edge[2], 0.0f);
  EXPECT_FLOAT_EQ(planes[5][2], -1.0f);
  // The far plane is -z + 2.56e6, which is positive for every depth short of the far distance.
  EXPECT_FLOAT_EQ(planes[5][3], 2.56e6f);

  // The camera moved back by 100: the world near plane is z = -74.4.
  RMatrix camera;
  camera.Identity();
  camera.SetTranslation(0, 0, -100);
  BlueRoses::GetCamera().Init(&camera);
  // With the camera at z = -100, the view near distance of 25.6 puts the world near plane at z =
  // -74.4, so its constant term is +74.4.
  BlueRoses::SetFrustumPlanes(2047, 2047, CLIP_GUARDBAND);
  const f32(*world)[4] = BlueRoses::GetWorldClipPlanes();
  EXPECT_NEAR(world[CLIP_GUARDBAND][2], 1.0f, 1e-6);
  EXPECT_NEAR(world[CLIP_GUARDBAND][3], 74.4f, 1e-3);

  // Orthographic 3D: the screen box at the view depth, near plane zero.
  BlueRoses::SetOrtho3D(1);
  BlueRoses::SetFrustumPlanes(0, 0, CLIP_SCREEN);
  // At a scale of 320, e = 100 / 640 = 0.15625, so the side plane offsets are 640 x e = 100 and
  // 480 x e = 75.
  const f32 e = 100.0f / (2.0f * BlueRoses::GetProjectionScale());
  EXPECT_EQ(planes[0][2], 0.0f);
  EXPECT_EQ(planes[0][3], 0.0f);
  EXPECT_NEAR(planes[1][3], 640.0f * e, 1e-3);
  EXPECT_NEAR(planes[4][3], 480.0f * e, 1e-3);
  // Plane 1 is read back through the same pointer, so the change shows without fetching the planes
  // again.
  BlueRoses::ClearClipPlanes(1);
  EXPECT_EQ(planes[1][3], 0.0f);
}

TEST_F(ProjectionTest, RectanglePlanesMatchTheScreenFrustum) {
  BlueRoses::SetFrustumPlanes(320, 240, CLIP_SCREEN);
  f32 screen[6][4];
  std::memcpy(screen, BlueRoses::GetClipPlanes(), sizeof(screen));
  const s32 rect[4] = {-320, -240, 320, 240};
  // The rectangle is the full centred screen, so its four side planes, stored after
  // CLIP_GUARDBAND, must equal the screen set's planes 1 to 4.
  BlueRoses::SetRectClipPlanes(rect, CLIP_GUARDBAND);
  const f32(*planes)[4] = BlueRoses::GetClipPlanes();
  for (int p = 1; p < 5; ++p)
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(planes[CLIP_GUARDBAND + p][i], screen[p][i], 1e-6) << p;
  EXPECT_EQ(planes[CLIP_GUARDBAND][2], 0.0f);      // near zero
  EXPECT_EQ(planes[CLIP_GUARDBAND + 5][3], 0.0f);  // far zero
}

TEST_F(ProjectionTest, FrustumMatrixMatchesGlFrustum) {
  const f32 n = 25.6f, f = 2.56e6f, t = std::tan(0.7853982f), a = 0.75f;
  f32 m[16];
  // tan(pi/4) is 1, so m[0] is 1 and m[5] is 1 / 0.75, about 1.333.
  BlueRoses::FrustumMatrix(-0.5f, 0.5f, 0.5f, -0.5f, n, f, 1.0f, 0.0f, false, m);
  // glFrustum(-n t, n t, -n a t, n a t, n, f).
  EXPECT_NEAR(m[0], 1.0f / t, 1e-5);
  EXPECT_NEAR(m[5], 1.0f / (a * t), 1e-5);
  EXPECT_NEAR(m[8], 0.0f, 1e-6);
  EXPECT_NEAR(m[10], (n + f) / (n - f), 1e-6);
  EXPECT_FLOAT_EQ(m[11], -1.0f);
  EXPECT_NEAR(m[14], 2 * n * f / (n - f), 1e-2);
  EXPECT_EQ(m[15], 0.0f);

  // An off-centre window and the eye offset.
  BlueRoses::FrustumMatrix(-0.5f, 0.5f, 1.0f, 0.0f, n, f, 1.0f, -0.2f, false, m);
  EXPECT_NEAR(m[9], 1.0f, 1e-5);
  EXPECT_NEAR(m[14], 2 * n * f / (n - f) - 0.2f, 1e-2);
  // Rotated: the aspect-scaled factor horizontally, half the plain one vertically.
  BlueRoses::FrustumMatrix(-0.5f, 0.5f, 0.5f, -0.5f, n, f, 1.0f, 0.0f, true, m);
  // In the rotated case the factors trade places, so m[0] becomes 1 / (0.75 x 1) and m[5] becomes
  // 2 / 1.
  EXPECT_NEAR(m[0], 1.0f / (a * t), 1e-5);
  EXPECT_NEAR(m[5], 2.0f / t, 1e-5);

  f32 p[16];
  // The last argument scales the result, so with 2.0 the factors double and m[11] becomes -2.
  BlueRoses::PerspectiveMatrix(0.7853982f, 1.25f, n, f, 2.0f, p);
  EXPECT_NEAR(p[0], 2.0f / t, 1e-5);
  EXPECT_NEAR(p[5], 2.5f / t, 1e-5);
  EXPECT_FLOAT_EQ(p[11], -2.0f);
}

TEST(G3Perspective, RangeChecksAndMatrix) {
  AssertRecorder recorder;
  f32 m[16];
  // The sine 0.5 and cosine 0.866 give a cotangent of 1.732 for m[5], and m[0] is that times the
  // aspect 1.3333.
  G3_Perspective(0.5f, 0.8660254f, 1.3333f, 1.0f, 100.0f, 1.0f, 0, m);
  EXPECT_TRUE(recorder.empty());
  EXPECT_NEAR(m[5], 1.7320508f, 1e-5);
  EXPECT_NEAR(m[0], 1.7320508f * 1.3333f, 1e-4);
  EXPECT_NEAR(m[10], 101.0f / -99.0f, 1e-6);
  EXPECT_FLOAT_EQ(m[11], -1.0f);
  G3_Perspective(0.5f, 0.8660254f, 1.0f, 1.0f, 100.0f, 2.0f, 0, m);
  EXPECT_NEAR(m[5], 2 * 1.7320508f, 1e-5);
  EXPECT_NEAR(m[10], 2 * 101.0f / -99.0f, 1e-5);
  EXPECT_FLOAT_EQ(m[11], -2.0f);

  // A sine and cosine both equal to 1 each record one assertion, the sine first, and both records
  // name G3_Perspective.
  G3_Perspective(1.0f, 1.0f, 1.0f, 1.0f, 100.0f, 1.0f, 0, m);
  ASSERT_EQ(recorder.count(), 2u);
  EXPECT_EQ(recorder.records()[0].msg, "G3_Perspective: sine of fovy out of range.");
  EXPECT_EQ(recorder.records()[1].msg, "G3_Perspective: cosine of fovy out of range.");
  EXPECT_EQ(recorder.records()[0].func, "G3_Perspective");
}

TEST(MatrixConversion, ZColumnNegatedBothWays) {
  const f32 m[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  f32 gl[16], back[12];
  // Each group of three is negated in its third value, 3 becomes -3 and 12 becomes -12, and the
  // conversion back negates it again.
  Matrix43ToGL(m, gl);
  const f32 expected[16] = {1, 2, -3, 0, 4, 5, -6, 0, 7, 8, -9, 0, 10, 11, -12, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(gl[i], expected[i]) << i;
  GLToMatrix43(gl, back);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back[i], m[i]) << i;
}

TEST_F(ProjectionTest, CentredScreenAndViewMapping) {
  s32 out[2];
  // The pixel-to-centred mapping is x - 320 and 240 - y, so pixel (639, 479) becomes (319, -239).
  BlueRoses::ToCenteredScreen(out, 0, 0);
  EXPECT_EQ(out[0], -320);
  EXPECT_EQ(out[1], 240);
  BlueRoses::ToCenteredScreen(out, 639, 479);
  EXPECT_EQ(out[0], 319);
  EXPECT_EQ(out[1], -239);

  // k = scale / z; each axis rounds half away from zero.
  const f32 scale = BlueRoses::GetProjectionScale();
  const struct {
    f32 x, y;
    s32 sx, sy;
  } cases[] = {{2.5f, -2.5f, 3, -3}, {2.49f, -2.49f, 2, -2}, {0.5f, -0.5f, 1, -1}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    // The depth equals the scale, so k = 1 and only the rounding is tested: 2.5 goes to 3 and 2.49
    // to 2.
    const f32 v[3] = {c.x, c.y, scale};
    BlueRoses::ViewToScreen(out, v);
    EXPECT_EQ(out[0], c.sx) << c.x;
    EXPECT_EQ(out[1], c.sy) << c.y;
  }
  // The screen origin is added.
  BlueRoses::SetViewportX(10);
  BlueRoses::SetViewportY(20);
  const f32 v[3] = {2.5f, -2.5f, scale};
  // The point maps to (3, -3) in centred units, and the origin (10, 20) brings it to (13, 17).
  BlueRoses::ViewToScreen(out, v);
  EXPECT_EQ(out[0], 13);
  EXPECT_EQ(out[1], 17);
  BlueRoses::SetViewportOrigin(0, 0);

  // Orthographic 3D uses the view z translation, or 1 when it is zero.
  BlueRoses::SetOrtho3D(1);
  const f32 deep[3] = {7.4f, 3.0f, 12345.0f};
  // The identity camera has a z translation of zero, so the divisor is 1 and the depth 12345 has
  // no effect: 7.4 rounds to 7.
  BlueRoses::ViewToScreen(out, deep);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 3);
  BlueRoses::SetOrtho3D(0);

  // A point without a pixel (on the eye's plane, non-finite, too far) is
  // refused and put far off the screen, never a wrapped integer.
  const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::numeric_limits<f32>::quiet_NaN();
  // The last case has 3e9, which is larger than any s32, so it checks that the result is refused
  // and not cast into a wrapped value.
  const f32 noPixel[][3] = {{1.0f, 1.0f, 0.0f}, {inf, 0.0f, scale}, {0.0f, nan, scale}, {3e9f, 0.0f, scale}};
  for (const auto& p : noPixel) {
    out[0] = out[1] = 0;
    EXPECT_FALSE(BlueRoses::ViewToScreen(out, p)) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_EQ(out[0], BlueRoses::kFarPixels);
    EXPECT_EQ(out[1], BlueRoses::kFarPixels);
    EXPECT_FALSE(BlueRoses::IsOnScreen(out[0], out[1]));
  }
  EXPECT_TRUE(BlueRoses::ViewToScreen(out, v));

  f32 view[3];
  const s32 centred[2] = {160, -80};
  // The view position is the centred point times depth / scale, which is 640 / 320 = 2, so (160,
  // -80) becomes (320, -160).
  BlueRoses::ScreenToView(view, centred, 640.0f);
  EXPECT_NEAR(view[0], 320.0f, 1e-2);
  EXPECT_NEAR(view[1], -160.0f, 1e-2);
  EXPECT_EQ(view[2], 640.0f);
}

TEST_F(ProjectionTest, WorldToScreenIsStrict) {
  s32 out[2];
  const f32 scale = BlueRoses::GetProjectionScale();
  const f32 inside[3] = {100, 50, scale};
  EXPECT_TRUE(BlueRoses::WorldToScreen(out, inside));
  EXPECT_EQ(out[0], 100);
  const f32 right[3] = {320, 0, scale}, left[3] = {-320, 0, scale}, almost[3] = {319, 0, scale};
  // The screen edges count as outside: 320 and -320 are refused while 319 is kept, and a point at
  // exactly the near distance is refused too.
  EXPECT_FALSE(BlueRoses::WorldToScreen(out, right));
  EXPECT_FALSE(BlueRoses::WorldToScreen(out, left));
  EXPECT_TRUE(BlueRoses::WorldToScreen(out, almost));
  const f32 behind[3] = {0, 0, -100}, atNear[3] = {0, 0, 25.6f};
  EXPECT_FALSE(BlueRoses::WorldToScreen(out, behind));
  EXPECT_FALSE(BlueRoses::WorldToScreen(out, atNear));
  EXPECT_FALSE(BlueRoses::IsOnScreen(0, 240));
  EXPECT_TRUE(BlueRoses::IsOnScreen(-319, 239));
  const s32 r[4] = {300, -10, 400, 10}, off[4] = {321, 0, 400, 10};
  // A rectangle that is only partly on the screen passes, but one that starts at 321, wholly past
  // the right edge, does not.
  EXPECT_TRUE(BlueRoses::IsRectOnScreen(r));
  EXPECT_FALSE(BlueRoses::IsRectOnScreen(off));
}

TEST_F(ProjectionTest, ScreenScaleAndTwoDimensionalCamera) {
  BlueRoses::SetLogicalSize(640, 480);
  const struct {
    u16 w, h;
    bool dual;
    f32 sx, sy;
  } cases[] = {
      {1280, 960, false, 2.0f, 2.0f},
      {1600, 960, false, 2.0f, 2.0f},
      {1600, 960, true, 2.5f, 2.0f},
      {640, 480, false, 1.0f, 1.0f},
  };
  // Without dual screen the smaller ratio is used on both axes, so 1600 by 960 over 640 by 480
  // gives 2 and 2; with dual screen each axis keeps its own ratio of 2.5 and 2.
  for (const auto& c : cases) {
    SetDualScreen(c.dual);
    BlueRoses::SetWindowSize(c.w, c.h);
    const f32* scale = BlueRoses::GetScreenScale();
    EXPECT_FLOAT_EQ(scale[0], c.sx) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(scale[1], c.sy) << c.w << "x" << c.h;
    const RMatrix& camera2D = BlueRoses::GetCamera().camera2D;
    EXPECT_FLOAT_EQ(camera2D.m[0], c.sx);
    EXPECT_FLOAT_EQ(camera2D.m[4], c.sy);
    EXPECT_EQ(camera2D.t[0], 0.0f);
  }
  SetDualScreen(false);
  EXPECT_EQ(BlueRoses::GetWindowWidth(), 640);
  EXPECT_EQ(BlueRoses::GetLogicalHeight(), 480);
}

TEST_F(ProjectionTest, ViewportPointWordsAndBoxes) {
  // The corners are inclusive, so 10 to 329 gives a width of 320 and 20 to 259 a height of 240.
  BlueRoses::SetViewport(10, 20, 329, 259);
  EXPECT_EQ(BlueRoses::GetViewportX(), 10);
  EXPECT_EQ(BlueRoses::GetScreenWidth(), 320);
  EXPECT_EQ(BlueRoses::GetScreenHeight(), 240);
  BlueRoses::SetViewport(0, 0, 639, 479);

  u32 word = 0;
  // x goes in the low 16 bits and y in the high 16 bits, so -1 becomes 0xFFFF in the next case.
  BlueRoses::MakePoint(&word, 0x1234, 0xABCD);
  EXPECT_EQ(word, 0xABCD1234u);
  const s16 p[2] = {-1, 2};
  BlueRoses::MakePointFrom(&word, p);
  EXPECT_EQ(word, 0x0002FFFFu);
  RRect rect;
  rect.Set(1, 2, 3, 4);
  EXPECT_EQ(rect.w, 3);

  RMatrix m;
  m.SetRotZ(1.5707964f);
  m.SetTranslation(100, 0, 0);
  const f32 box[6] = {0, 0, 0, 2, 1, 1};
  f32 lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  // Turning a quarter turn about z sends (x, y) to (-y, x), and the translation then moves it by
  // 100, so the box x range [0, 2] becomes the y range and y in [0, 1] becomes x in [99, 100].
  BlueRoses::TransformBox(lo, hi, box, &m);
  EXPECT_NEAR(lo[0], 99, 1e-5);
  EXPECT_NEAR(hi[0], 100, 1e-5);
  EXPECT_NEAR(hi[1], 2, 1e-5);
}

}  // namespace
