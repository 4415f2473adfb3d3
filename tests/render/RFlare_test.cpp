// Lens flares: elements built from a flare scene made by scenec, colour
// scaling, and flares that cannot be placed.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/RFlare.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

class FlareTest : public ::testing::Test {
 protected:
  // Points scene loading at the fixture data for as long as each test runs. Load resolves names
  // such as "flare" from there.
  DataRootScope root{DataRootScope::Fixture("scenes")};
};

TEST(ScaleColorRGB, ScalesColourBytesAndKeepsAlpha) {
  // Each of the three low bytes is multiplied by k and shifted down 8 bits, truncating, while the
  // top byte is kept. For example, 0xFF * 255 >> 8 gives 0xFE and 0x03 * 255 >> 8 gives 0x02. A k
  // of 256 leaves the colour unchanged.
  struct Case {
    u32 colour, k, expected;
  } cases[] = {
      {0x80FF8040u, 128, 0x807F4020u},
      {0xFFFFFFFFu, 256, 0xFFFFFFFFu},
      {0xFFFFFFFFu, 255, 0xFFFEFEFEu},
      {0x12FFFFFFu, 0, 0x12000000u},
      {0x00010203u, 255, 0x00000102u},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleColorRGB(c.colour, c.k), c.expected) << std::hex << c.colour;
}

TEST(IsZero, OnlyExactZeroOfEitherSign) {
  EXPECT_TRUE(IsZero(0.0f));
  EXPECT_TRUE(IsZero(-0.0f));
  // The smallest subnormal is not zero: the test is exact, with no tolerance.
  EXPECT_FALSE(IsZero(1.0e-45f));
  EXPECT_FALSE(IsZero(-1.0e-30f));
}

TEST_F(FlareTest, ElementsTakeDistanceAndColourFromTheScene) {
  struct Case {
    const char* scene;
    std::vector<f32> distances;
    std::vector<u32> colours;
  } cases[] = {
      {"flare", {0.0f, 2.0f, -2.0f}, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}},
      {"flare_nodes", {0.0f, 2.0f}, {0xFF808080u, 0xFF808080u}},
  };
  for (const Case& c : cases) {
    RFlare flare;
    ASSERT_TRUE(flare.Load(c.scene)) << c.scene;
    ASSERT_EQ(flare.elementCount, c.distances.size()) << c.scene;
    for (u16 i = 0; i < flare.elementCount; ++i) {
      EXPECT_FLOAT_EQ(flare.elements[i].distance, c.distances[i]) << c.scene << " element " << i;
      EXPECT_EQ(flare.elements[i].colour, c.colours[i]) << c.scene << " element " << i;
      EXPECT_EQ(flare.elements[i].scale, 1.0f);
    }
    // The flare's materials are drawn without fog and depth test.
    for (u16 m = 0; m < flare.scene->materialCount; ++m) {
      EXPECT_EQ(flare.scene->materials[m].flags & MATERIAL_FOG, 0u) << c.scene;
      EXPECT_NE(flare.scene->materials[m].flags & MATERIAL_NO_ZTEST, 0u) << c.scene;
    }
  }
}

TEST_F(FlareTest, FlaresShareTheirSceneUntilTheLastGoes) {
  const Hash name("flare");
  {
    RFlare a, b;
    ASSERT_TRUE(a.Load("flare"));
    ASSERT_TRUE(b.Load("flare"));
    // Two flares loaded by the same name share one scene and raise its count to 2. Once both leave
    // scope, the scene can no longer be found by its hash.
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.scene->refCount, 2);
  }
  EXPECT_EQ(FindScene(name), nullptr);
}

TEST_F(FlareTest, MissingSceneLeavesNoElements) {
  LogRecorder log;
  RFlare flare;
  // A failed load leaves the element array null with a count of 0, and logs an error naming the
  // scene.
  EXPECT_FALSE(flare.Load("no_such_flare"));
  EXPECT_EQ(flare.elements, nullptr);
  EXPECT_EQ(flare.elementCount, 0);
  EXPECT_TRUE(log.Contains("no_such_flare", 'E'));
}

// A flare that cannot be placed is reported once per update and stops there:
// it keeps no intensity, so nothing is drawn.
TEST_F(FlareTest, MissingLightOrElementsReportedOnceAndNothingShows) {
  RPivot node;
  node.Reset();
  struct Case {
    const char* what;
    bool light, load;
    const char* condition;
  } cases[] = {
      {"no light node", false, true, "lgtCoord"},
      {"no elements", true, false, "pFlare"},
  };
  for (const Case& c : cases) {
    RFlare flare;
    if (c.load) {
      ASSERT_TRUE(flare.Load("flare"));
    }
    flare.lightNode = c.light ? &node : nullptr;
    // The intensity is set above zero first, so the check below shows that Update clears it.
    flare.intensity = 0.5f;
    AssertRecorder asserts;
    flare.Update(1.0f / 60.0f);
    ASSERT_EQ(asserts.count(), 1u) << c.what;
    EXPECT_EQ(asserts.last().cond, c.condition) << c.what;
    EXPECT_EQ(flare.intensity, 0.0f) << c.what;
    flare.Draw();  // draws nothing: no GL context is needed
  }
}

}  // namespace
