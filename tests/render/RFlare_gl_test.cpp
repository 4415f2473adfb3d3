// Lens flares against a real depth buffer: fade timing, placement, the
// element row, and drawing through the renderer's frame end.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/Projection.h"
#include "engine/render/RFlare.h"
#include "engine/render/RPivot.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"
#include "tests/support/DataRootScope.h"

namespace {

const int kWidth = 128;
const int kHeight = 96;

class FlareGlTest : public RendererWindowTest {
 protected:
  FlareGlTest() : RendererWindowTest(kWidth, kHeight, 0x00000000) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    if (HasFatalFailure()) return;
    BlueRoses::SetAspect(static_cast<f32>(kHeight) / kWidth);
    StartCamera(nullptr);
    node.Reset();
  }
  // Camera matrix m (null: at the origin looking along +z), projection and
  // modelview set up as a view frame does.
  static void StartCamera(const RMatrix* m) {
    BlueRoses::GetCamera().Init(m);
    BlueRoses::SetupProjection(0.0f, 16.0f);
    BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  }
  void PlaceLight(f32 x, f32 y, f32 z) {
    node.SetPosition(x, y, z);
    node.UpdateWorld();
  }
  // Pixel at centred coordinates (y up).
  static std::vector<unsigned char> Centred(int x, int y) {
    glFinish();
    glReadBuffer(GL_BACK);
    return GlWindow::ReadPixel(kWidth / 2 + x, kHeight / 2 + y);
  }

  DataRootScope root{DataRootScope::Fixture("scenes")};
  RPivot node;
};

TEST_F(FlareGlTest, FadeTimingOfVisibleAndHiddenLight) {
  RFlare flare;
  ASSERT_TRUE(flare.Load("flare"));
  flare.lightNode = &node;
  // In view at the screen centre with an empty depth buffer, or behind the
  // camera where it cannot be probed and counts as hidden.
  struct Step {
    bool visible;
    f32 frameTime;
    f32 intensity;
  } steps[] = {
      {true, 1.0f / 60.0f, 1.0f - 5.0f / 60.0f},
      {true, 0.1f, 0.5f},
      {true, 0.25f, 0.0f},  // never below 0
      {true, 0.0f, 1.0f},
      {true, 1.0f / 60.0f, 1.0f - 5.0f / 60.0f},
      {false, 1.0f / 60.0f, 1.0f - 10.0f / 60.0f},
      {false, 0.05f, 1.0f - 10.0f / 60.0f - 0.25f},
      {false, 0.5f, 0.0f},
      {false, 1.0f / 60.0f, 0.0f},  // stays out
      {true, 0.1f, 0.5f},           // comes back at once
  };
  for (const Step& s : steps) {
    if (s.visible)
      PlaceLight(0, 0, 1000);
    else
      PlaceLight(0, 0, -1000);
    flare.Update(s.frameTime);
    EXPECT_NEAR(flare.intensity, s.intensity, 1e-5) << s.visible << " " << s.frameTime;
  }

  // Once hidden, a flare seen at 1/60 s frames is gone within 12 frames.
  PlaceLight(0, 0, 1000);
  flare.Update(1.0f / 60.0f);
  PlaceLight(0, 0, -1000);
  int frames = 0;
  while (flare.intensity > 0.0f && frames < 100) {
    flare.Update(1.0f / 60.0f);
    ++frames;
  }
  EXPECT_LE(frames, 12);
  EXPECT_GE(frames, 10);
}

// Depth drawn over the light's own pixel hides it, in every part of the
// screen; depth elsewhere does not.
TEST_F(FlareGlTest, DepthAtTheLightsPixelHidesIt) {
  RFlare flare;
  ASSERT_TRUE(flare.Load("flare"));
  flare.lightNode = &node;
  // A wall at z = 500 in front of the lower-left quarter of the view.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  const f32 wall[4][3] = {{-2000, -2000, 500}, {-1, -2000, 500}, {-1, -1, 500}, {-2000, -1, 500}};
  BlueRoses::DrawQuad(wall, 0xFFFFFFFFu);
  glFinish();
  ASSERT_GT(Centred(-20, -20)[0], 200);  // the wall is there
  struct Case {
    f32 x, y;
    bool hidden;
  } cases[] = {
      {-150, -100, true},   // behind the wall
      {150, 100, false},    // upper right, nothing in front
      {-150, 100, false},   // upper left
      {150, -100, false},   // lower right
  };
  for (const Case& c : cases) {
    s32 screen[2];
    const f32 p[3] = {c.x, c.y, 1000};
    ASSERT_TRUE(BlueRoses::WorldToScreen(screen, p)) << c.x << " " << c.y;
    flare.intensity = 0.0f;
    PlaceLight(c.x, c.y, 1000);
    flare.Update(0.0f);
    EXPECT_EQ(flare.intensity, c.hidden ? 0.0f : 1.0f) << c.x << " " << c.y;
  }
}

TEST_F(FlareGlTest, PointAndDirectionalPlacement) {
  RMatrix camera;
  camera.Identity();
  camera.SetTranslation(10, 20, 30);
  StartCamera(&camera);
  RFlare flare;
  ASSERT_TRUE(flare.Load("flare"));
  flare.lightNode = &node;
  PlaceLight(100, 50, 1000);

  flare.directional = 0;
  flare.Update(0.0f);
  EXPECT_FLOAT_EQ(flare.position[0], 100);
  EXPECT_FLOAT_EQ(flare.position[1], 50);
  EXPECT_FLOAT_EQ(flare.position[2], 1000);

  // Directional: far from the eye against the node's z axis, wherever the
  // node itself is.
  struct Case {
    f32 axis[3];
    f32 expected[3];
  } cases[] = {
      {{0, 0, 1}, {10, 20, 30 - 25600}},
      {{0, 0, -1}, {10, 20, 30 + 25600}},
      {{0.6f, 0, 0.8f}, {10 - 15360, 20, 30 - 20480}},
  };
  flare.directional = 1;
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) node.world.m[6 + i] = c.axis[i];
    flare.Update(0.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(flare.position[i], c.expected[i], 0.01f) << c.axis[0] << " " << i;
  }
}

TEST_F(FlareGlTest, ElementsStepTowardTheScreenCentre) {
  RFlare flare;
  ASSERT_TRUE(flare.Load("flare"));
  flare.lightNode = &node;
  PlaceLight(120, 90, 1000);
  flare.Update(0.0f);
  ASSERT_EQ(flare.intensity, 1.0f);
  // d = -(120, 90) / |(120, 90, 1000)|, times the distances 0, 2 and -2.
  const f32 len = 1011.1874f;
  const f32 expected[3][2] = {{0, 0}, {-240 / len, -180 / len}, {240 / len, 180 / len}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(flare.elements[i].offset[0], expected[i][0], 1e-5) << i;
    EXPECT_NEAR(flare.elements[i].offset[1], expected[i][1], 1e-5) << i;
    EXPECT_EQ(flare.elements[i].offset[2], 0.0f) << i;
  }
}

// Through the renderer's frame end: the listed flare is updated with the
// frame time and drawn over the scene at the light, scaled by its intensity.
TEST_F(FlareGlTest, ListedFlareIsDrawnAtTheFrameEnd) {
  RFlare flare;
  ASSERT_TRUE(flare.Load("flare"));
  flare.lightNode = &node;
  PlaceLight(0, 0, 1000);
  const f32 savedFrameTime = RTimer::frameTime;
  RTimer::frameTime = 0.1f;
  BlueRoses::AddFlare(&flare);
  BlueRoses::EndFrame(0);
  EXPECT_NEAR(flare.intensity, 0.5f, 1e-5);
  // At the centre all three elements overlap (the row has no direction
  // there); the blue one is drawn last, at half brightness.
  std::vector<unsigned char> centre = Centred(0, 0);
  EXPECT_EQ(centre[0], 0);
  EXPECT_EQ(centre[1], 0);
  EXPECT_NEAR(centre[2], 0xFF * 127 / 256, 2);
  EXPECT_EQ(Centred(40, 30)[2], 0);

  // Hidden for good: the flare fades and the next frames draw nothing.
  PlaceLight(0, 0, -1000);
  for (int frame = 0; frame < 3; ++frame) {
    BlueRoses::BeginFrame();
    StartCamera(nullptr);
    BlueRoses::AddFlare(&flare);
    BlueRoses::EndFrame(0);
  }
  EXPECT_EQ(flare.intensity, 0.0f);
  EXPECT_EQ(Centred(0, 0)[2], 0);
  RTimer::frameTime = savedFrameTime;
}

// Each element is drawn one step further along the row: the steps add up.
TEST_F(FlareGlTest, ElementsAreDrawnAtTheSumOfTheirSteps) {
  RFlare flare;
  ASSERT_TRUE(flare.Load("flare"));
  flare.lightNode = &node;
  flare.elements[1].distance = 1000.0f;
  flare.elements[2].distance = 1000.0f;
  PlaceLight(120, 90, 1000);
  flare.Update(0.0f);
  ASSERT_EQ(flare.intensity, 1.0f);
  flare.Draw();
  f32 p[3] = {120, 90, 1000};
  const int channel[3] = {0, 1, 2};  // red, green, blue elements
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 2; ++k) p[k] += flare.elements[i].offset[k];
    s32 screen[2];
    ASSERT_TRUE(BlueRoses::WorldToScreen(screen, p)) << i;
    std::vector<unsigned char> pixel = Centred(screen[0], screen[1]);
    for (int c = 0; c < 3; ++c) {
      if (c == channel[i])
        EXPECT_GT(pixel[c], 240) << "element " << i;
      else
        EXPECT_EQ(pixel[c], 0) << "element " << i << " channel " << c;
    }
  }
}

}  // namespace
