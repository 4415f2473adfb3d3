// The world's debug drawing under a display: a sphere resting on the flat
// fixture terrain is drawn in the on-terrain green.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/Projection.h"
#include "engine/render/View.h"
#include "tests/physics/PhysicsTestKit.h"

using namespace phytest;

namespace {

const int kWidth = 128;
const int kHeight = 96;

class PhysicsDrawGlTest : public RendererWindowTest {
 protected:
  PhysicsDrawGlTest() : RendererWindowTest(kWidth, kHeight, 0x00000000) {}
};

// Pixels of a colour class in the read-back.
int Count(const std::vector<unsigned char>& rgba, bool (*is)(const unsigned char*)) {
  int n = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += is(&rgba[i]) ? 1 : 0;
  return n;
}
bool Green(const unsigned char* p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; }
bool White(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

TEST_F(PhysicsDrawGlTest, ARestingBodyIsDrawnGreen) {
  RTerrain terrain;
  ASSERT_EQ(1, terrain.Load(("host:" + std::string(DVK_FIXTURE_DIR) + "/terrain/flat.rt").c_str(), 0, 0, 0));
  PhysicsWorld world;
  world.Init(4, 0);
  world.SetTerrain(&terrain);
  world.SetGravity(kEarthGravity);
  auto sphere = Sphere(100.0f, V(1000, 100, 1200));
  sphere->SetFlags(MC_ACTIVE | MC_DYNAMIC);
  ASSERT_EQ(1, world.Add(sphere.get()));
  for (int f = 0; f < 10; ++f) world.Update(1.0f / 60.0f);
  ASSERT_TRUE(sphere->TestFlag(MC_ON_TERRAIN));

  // The eye 600 units before the sphere, level with its centre.
  RMatrix camera;
  camera.Identity();
  camera.SetTranslation(1000, 100, 600);
  BlueRoses::GetCamera().Init(&camera);
  BlueRoses::SetNearFar(25.6f, 2.56e6f);
  BlueRoses::SetupProjection(0.0f, 16.0f);
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  world.Draw();
  const std::vector<unsigned char> onTerrain = ReadBack();
  EXPECT_GT(Count(onTerrain, Green), 200) << Count(onTerrain, [](const unsigned char* p) { return p[0] + p[1] + p[2] > 0; });
  // The centre of the picture is the sphere.
  const unsigned char* centre = &onTerrain[(static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4];
  EXPECT_TRUE(Green(centre)) << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]);

  // In the air the same body takes the colour passed (white).
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  sphere->SetFlag(MC_ON_TERRAIN, false);
  world.Draw();
  const std::vector<unsigned char> inAir = ReadBack();
  EXPECT_EQ(0, Count(inAir, Green));
  EXPECT_GT(Count(inAir, White), 200);
  world.Remove(sphere.get());
}

}  // namespace
