// The models shapegen makes, drawn by the engine and read back: the phase's
// baby stands in the middle of the view, lit round (lighter on the side of
// the light), and a head target moves pixels of the head when weighted; the
// parts of a description show the colours it gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/render/View.h"
#include "host/ViewFrame.h"
#include "tests/render/GlWindow.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

constexpr int kSize = 128;
constexpr u32 kClear = 0xFF303030;

struct Frame {
  RScene* scene = nullptr;
};

void GameStep(QGLViewBase*, void* user) {
  Frame& f = *static_cast<Frame*>(user);
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  f.scene->UpdateNodes();
  f.scene->Draw(0);
}

// The scene drawn from the front (-z) at a distance, read back.
std::vector<unsigned char> DrawFront(GlWindow& window, RScene* scene, float distance, float height) {
  ViewFrame view(0);
  window.MakeCurrent();
  view.SetClientSize(kSize, kSize);
  view.SetClearColor(kClear);
  RMatrix placement;
  placement.Identity();
  placement.SetTranslation(0, height, -distance);
  View camera;
  camera.Init(&placement);
  camera.SetNearFar(5.0f, 5000.0f);
  camera.SetFov(0.6f);
  view.SetCamera(&camera);
  Frame frame{scene};
  view.SetHooks(GameStep, nullptr, &frame);
  view.Frame();
  return GlWindow::ReadBack(kSize, kSize);
}

bool IsClear(const unsigned char* p) { return p[0] == 0x30 && p[1] == 0x30 && p[2] == 0x30; }

TEST(ShapeView, TheBabyStandsLitInTheMiddleAndItsFaceMoves) {
  GlWindow window{kSize, kSize};
  ASSERT_TRUE(window.ok());
  DataRootScope root(std::string(DVK_FIXTURE_DIR) + "/../content-root/objects/");
  RFile::ChangeDir("/", false);
  RScene* scene = GetScene(Hash("baby_1"));
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->meshCount, 6);

  const std::vector<unsigned char> rest = DrawFront(window, scene, 110, 5);
  int minX = kSize, maxX = -1, minY = kSize, maxY = -1, drawn = 0;
  long left = 0, right = 0;
  int leftCount = 0, rightCount = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const unsigned char* p = &rest[(static_cast<size_t>(y) * kSize + x) * 4];
      if (IsClear(p)) continue;
      ++drawn;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
      // The light comes from the upper left as the camera sees it.
      if (x < kSize / 2) left += p[1], ++leftCount;
      else right += p[1], ++rightCount;
    }
  ASSERT_GT(drawn, 200);
  EXPECT_LT(std::abs((minX + maxX) / 2 - kSize / 2), 8);  // in the middle
  EXPECT_GT(maxY - minY, maxX - minX);                   // taller than wide
  EXPECT_GT(maxY - minY, kSize / 3);
  ASSERT_GT(leftCount, 0);
  ASSERT_GT(rightCount, 0);
  EXPECT_NE(left / leftCount, right / rightCount);  // shaded, not flat

  // The head grown wider (target 4) changes pixels in the upper half, none
  // in the lower (the legs).
  // (as the event tables do it: the weight, then the mesh marked for its
  // morph to be redone at the next draw).
  scene->meshes[0].SetMorphWeight(4, 1.0f);
  scene->meshes[0].flags |= MESH_MORPH_DIRTY;
  const std::vector<unsigned char> open = DrawFront(window, scene, 110, 5);
  scene->meshes[0].SetMorphWeight(4, 0.0f);
  scene->meshes[0].flags |= MESH_MORPH_DIRTY;
  int upper = 0, lower = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
      if (rest[i] != open[i] || rest[i + 1] != open[i + 1] || rest[i + 2] != open[i + 2]) (y > kSize / 2 ? upper : lower)++;
    }
  EXPECT_GT(upper, 0);
  EXPECT_EQ(lower, 0);
  GetSceneList().Release(scene);
}

// Colours are written 0xAARRGGBB in a description: parts coloured pure red,
// green and blue and one coloured by its material's diffuse (orange), stacked
// unshaded from the top down, go through shapegen and scenec and are drawn by
// the engine; each reads back in its own colour (red and blue came out
// exchanged: the rattle's yellow handle drawn teal).
TEST(ShapeView, PartsAreDrawnInTheColoursTheDescriptionGives) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path.empty());
  tmp.WriteText("in.txt",
                "scene rgb\n  light off\n  material plain\n  material orange diffuse 0xFFFF8000\n  mesh\n"
                "  box plain at 0 15 0 size 40 9 4 colour 0xFFFF0000\n"
                "  box plain at 0 5 0 size 40 9 4 colour 0xFF00FF00\n"
                "  box plain at 0 -5 0 size 40 9 4 colour 0xFF0000FF\n"
                "  box orange at 0 -15 0 size 40 9 4\n");
  ToolRun run = RunTool("shapegen -o '" + tmp.path + "' '" + tmp.At("in.txt") + "'");
  ASSERT_EQ(run.code, 0) << run.out;
  run = RunTool("scenec -o '" + tmp.At("rgb.r") + "' '" + tmp.At("rgb.txt") + "'");
  ASSERT_EQ(run.code, 0) << run.out;

  GlWindow window{kSize, kSize};
  ASSERT_TRUE(window.ok());
  DataRootScope root(tmp.path + "/");
  RFile::ChangeDir("/", false);
  RScene* scene = GetScene(Hash("rgb"));
  ASSERT_NE(scene, nullptr);
  constexpr float kDistance = 100;
  const std::vector<unsigned char> rgba = DrawFront(window, scene, kDistance, 0);
  GetSceneList().Release(scene);
  const float k = BlueRoses::GetProjectionScale() / kDistance;  // pixels per unit at z = 0
  struct Band {
    const char* name;
    float y;
    unsigned char rgb[3];
  };
  const Band bands[] = {{"red", 15, {0xFF, 0x00, 0x00}},
                        {"green", 5, {0x00, 0xFF, 0x00}},
                        {"blue", -5, {0x00, 0x00, 0xFF}},
                        {"material orange", -15, {0xFF, 0x80, 0x00}}};
  for (const Band& b : bands) {
    const int y = kSize / 2 + static_cast<int>(std::lround(b.y * k));
    ASSERT_TRUE(y >= 0 && y < kSize) << b.name;
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * kSize + kSize / 2) * 4];
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(p[c], b.rgb[c], 8) << b.name << " channel " << c << " reads " << int(p[0]) << " " << int(p[1])
                                     << " " << int(p[2]);
  }
}

}  // namespace
