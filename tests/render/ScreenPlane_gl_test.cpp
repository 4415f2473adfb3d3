// Matrices saved for a screen-plane draw (a 3D menu placed in screen pixels)
// follow the projection the frame is drawn under: a level's camera that sets
// its own view angle after the menus were drawn moves them onto its screen
// plane; matrices saved outside a screen-plane draw stay as they were.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameLists.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/ScreenMapping.h"

namespace {

const f32 kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

class ScreenPlane : public RendererWindowTest {
 protected:
  ScreenPlane() : RendererWindowTest(640, 480, 0) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    placedAngle = BlueRoses::GetFov();
  }
  void TearDown() override {
    BlueRoses::SetFov(placedAngle);
    BlueRoses::ComputeProjection();
    RendererWindowTest::TearDown();
  }

  // A menu's placement: screen pixels x, y, on the screen plane of the
  // projection of now, `z` in front of it, turned a quarter about y.
  static RMatrix Placement(f32 x, f32 y, f32 z) {
    RMatrix m;
    m.Identity();
    m.m[0] = 0.0f;
    m.m[2] = -1.0f;
    m.m[6] = 1.0f;
    m.m[8] = 0.0f;
    m.SetTranslation(x, y, z + BlueRoses::GetProjectionScale());
    return m;
  }
  // The modelview a menu draws its mesh under, as Menu::Render makes it.
  static void ModelView(const RMatrix& placement, f32 out[16]) {
    BlueRoses::LoadMatrix43(kIdentity);
    BlueRoses::MultMatrix43(&placement);
    glGetFloatv(GL_MODELVIEW_MATRIX, out);
  }

  f32 placedAngle = 0.0f;
};

TEST_F(ScreenPlane, SavedMatricesFollowTheViewAngleTheFrameIsDrawnUnder) {
  const f32 angles[] = {placedAngle * 0.5f, placedAngle, placedAngle * 1.6f};
  for (const f32 angle : angles) {
    SCOPED_TRACE(testing::Message() << "view angle " << angle);
    BlueRoses::SetFov(placedAngle);
    BlueRoses::ComputeProjection();
    const RMatrix placed = Placement(100.0f, -60.0f, 7.0f);

    // One matrix saved in a screen-plane draw, one in a plain one.
    BlueRoses::LoadMatrix43(kIdentity);
    BlueRoses::BeginScreenPlane();
    BlueRoses::MultMatrix43(&placed);
    f32* screen = BlueRoses::SaveMatrix();
    ASSERT_NE(screen, nullptr);
    glGetFloatv(GL_MODELVIEW_MATRIX, screen);
    BlueRoses::EndScreenPlane();
    f32* plain = BlueRoses::SaveMatrix();
    ASSERT_NE(plain, nullptr);
    glGetFloatv(GL_MODELVIEW_MATRIX, plain);
    f32 plainBefore[16];
    std::memcpy(plainBefore, plain, sizeof plainBefore);

    // The level's camera sets its angle; the frame is drawn (twice here:
    // the move is made once).
    BlueRoses::SetFov(angle);
    BlueRoses::ComputeProjection();
    BlueRoses::PlaceScreenPlaneMatrices();
    BlueRoses::PlaceScreenPlaneMatrices();

    f32 expected[16];
    ModelView(Placement(100.0f, -60.0f, 7.0f), expected);
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(screen[i], expected[i], 1e-3f) << "element " << i;
      EXPECT_EQ(plain[i], plainBefore[i]) << "element " << i;
    }
    BlueRoses::EndFrame(0);
    BlueRoses::BeginFrame();
  }
}

}  // namespace
