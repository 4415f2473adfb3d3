// A loaded level drawn in a real frame: the level "Painted" has a green
// floor in its scene (scenec) and a red one in its partition (partc); the
// partition is drawn in place of the scene, so the centre of a camera looking
// down on them is red. "Grass" has the green floor alone. Around the floors
// the picture shows the clear colour, the level's FogColor.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"

namespace {

const int kSize = 64;

class LevelLoadGl : public RendererWindowTest {
 protected:
  LevelLoadGl() : RendererWindowTest(kSize, kSize, 0xFF000000) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    if (HasFatalFailure()) return;
    RFile::ChangeDir("/levels", false);
    LevelData::EnableLoadAbort(false);
  }

  // One frame of the level seen from 1500 units above the origin, looking
  // straight down (the camera's up is +z).
  void DrawFrame(LevelData& level) {
    RMatrix placement;
    const f32 rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    for (int i = 0; i < 9; ++i) placement.m[i] = rows[i];
    placement.SetTranslation(0.0f, 1500.0f, 0.0f);
    View& camera = BlueRoses::GetCamera();
    camera.Init(&placement);
    BlueRoses::ComputeProjection();
    BlueRoses::BeginFrame();
    BlueRoses::SetNearFar(BlueRoses::GetNearPlane(), BlueRoses::GetFarPlane());
    BlueRoses::SetupProjection(0.0f);
    BlueRoses::LoadMatrix43(camera);
    level.Draw();
    BlueRoses::EndFrame(0);
  }
  static const u8* At(const std::vector<u8>& rgba, int x, int y) { return &rgba[(y * kSize + x) * 4]; }

  DataRootScope root_{DataRootScope::Fixture("levelroot")};
  scenetest::CurrentPool pool_;
};

TEST_F(LevelLoadGl, PartitionFloorIsDrawnInPlaceOfTheSceneFloor) {
  const struct {
    const char* level;
    bool partition;
    u8 r, g;
  } cases[] = {{"Painted", true, 255, 0}, {"Grass", false, 0, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    LevelData level;
    ASSERT_EQ(level.Load(c.level), 1);
    ASSERT_EQ(level.LoadScene(""), 1);
    ASSERT_NE(level.GetScene(), nullptr);
    EXPECT_EQ(level.GetPartition() != nullptr, c.partition);
    // The first frame clears with what LoadScene set, the second with what
    // the level's Draw set.
    for (int frame = 0; frame < 2; ++frame) {
      DrawFrame(level);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      const std::vector<u8> picture = ReadBack();
      const u8* centre = At(picture, kSize / 2, kSize / 2);
      EXPECT_NEAR(centre[0], c.r, 2);
      EXPECT_NEAR(centre[1], c.g, 2);
      EXPECT_NEAR(centre[2], 0, 2);
      // FogColor 0xFF804020: red 0x20, green 0x40, blue 0x80.
      const u8* corner = At(picture, 0, 0);
      EXPECT_NEAR(corner[0], 0x20, 2);
      EXPECT_NEAR(corner[1], 0x40, 2);
      EXPECT_NEAR(corner[2], 0x80, 2);
    }
  }
}

}  // namespace
