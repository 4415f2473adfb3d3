// Loaded partitions drawn in a real view frame: partc's red floor fixture
// fills the view of an eye above it, and an octant tree draws each octant's
// tree at the octant's translation.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/HostFile.h"
#include "engine/core/RMatrix.h"
#include "engine/physics/PartitionLoader.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RPartitionTree.h"
#include "engine/render/View.h"
#include "host/ViewFrame.h"
#include "tools/lib/PartitionWriter.h"
#include "tools/lib/SceneWriter.h"

namespace {

const int kSize = 64;

void DrawPartition(QGLViewBase*, void* user) {
  RPartitionTree::Draw(static_cast<RPartitionTree*>(user));
}

class PartitionFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    view.reset(new ViewFrame(0));
    ASSERT_TRUE(window.MakeCurrent());
    view->SetClientSize(kSize, kSize);
    view->SetClearColor(0xFF000000);
  }
  void TearDown() override { view.reset(); }

  // Draws one frame of the partition seen through placement.
  std::vector<u8> Frame(RPartitionTree* tree, const RMatrix& placement) {
    camera.Init(&placement);
    view->SetCamera(&camera);
    // Drawn once the frame's camera and clip planes are set up (the frame
    // hook runs before the frame sets up its planes).
    view->SetHooks(nullptr, DrawPartition, tree);
    view->Frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return GlWindow::ReadBack(kSize, kSize);
  }
  static const u8* At(const std::vector<u8>& rgba, int x, int y) { return &rgba[(y * kSize + x) * 4]; }

  GlWindow window{kSize, kSize};
  std::unique_ptr<ViewFrame> view;
  View camera;
};

TEST_F(PartitionFrameTest, RedFloorFixtureFillsTheViewFromAbove) {
  std::string bytes;
  ASSERT_EQ(ReadHostFile((std::string(DVK_FIXTURE_DIR) + "/partitions/floor_red.b").c_str(), bytes), 0);
  std::unique_ptr<RPartitionTree> tree(
      PartitionLoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "floor_red.b"));
  ASSERT_NE(tree, nullptr);
  // The eye 400 units above the origin, looking straight down.
  RMatrix placement;
  placement.Identity();
  placement.SetLookDir(RVector{0.0f, -1.0f, 0.0f});
  placement.SetTranslation(0.0f, 400.0f, 0.0f);
  const std::vector<u8> picture = Frame(tree.get(), placement);
  const int points[][2] = {{kSize / 2, kSize / 2}, {4, 4}, {kSize - 5, kSize - 5}};
  for (const auto& p : points) {
    const u8* pixel = At(picture, p[0], p[1]);
    EXPECT_NEAR(pixel[0], 255, 2) << p[0] << ", " << p[1];
    EXPECT_NEAR(pixel[1], 0, 2);
    EXPECT_NEAR(pixel[2], 0, 2);
  }
  // Looking up from below, the floor (drawn from both sides) is still red;
  // looking away from it, nothing is drawn.
  placement.SetLookDir(RVector{0.0f, 1.0f, 0.0f});
  placement.SetTranslation(0.0f, -400.0f, 0.0f);
  EXPECT_NEAR(At(Frame(tree.get(), placement), kSize / 2, kSize / 2)[0], 255, 2);
  placement.SetLookDir(RVector{0.0f, 1.0f, 0.0f});
  placement.SetTranslation(0.0f, 400.0f, 0.0f);
  EXPECT_LT(At(Frame(tree.get(), placement), kSize / 2, kSize / 2)[0], 10);
}

TEST_F(PartitionFrameTest, OctantsDrawTheirTreesAtTheirTranslations) {
  // Two octants, each a 20-unit square around its own origin in the plane
  // z = 0 (green, blue), placed at x = -30 and x = +30.
  const u32 colours[2] = {0xFF00FF00, 0xFFFF0000};
  const f32 xs[2] = {-30.0f, 30.0f};
  PartitionDesc desc;
  desc.type = 1;
  desc.octants.resize(2);
  for (int k = 0; k < 2; ++k) {
    SceneDesc scene;
    std::string error;
    const std::string text = "version 14\nmaterial\n  diffuse " + std::to_string(colours[k]) + "\n  ambient " +
                             std::to_string(colours[k]) +
                             "\n  flags 0x81\nmesh\n  prim 0 material 0\n"
                             "    v -10 -10 0 n 0 0 -1\n    v 10 -10 0 n 0 0 -1\n"
                             "    v -10 10 0 n 0 0 -1\n    v 10 10 0 n 0 0 -1\n";
    ASSERT_TRUE(ParseSceneText(text.c_str(), scene, error)) << error;
    PartitionDesc one;
    ASSERT_TRUE(BuildPartition(scene, PartitionBuildOptions(), one, error)) << error;
    desc.octants[k].tree = one.tree;
    desc.octants[k].position[0] = xs[k];
    // The octant trees are culled with the world's planes: world boxes.
    PartitionNodeDesc& n = desc.octants[k].tree.nodes[0];
    n.corner[0] += xs[k];
  }
  PartitionNodeDesc root, left, right;
  root.count = 2;
  root.child[0] = 1;
  root.child[1] = 2;
  left.count = right.count = 1;
  right.first = 1;
  for (PartitionNodeDesc* n : {&root, &left, &right}) {
    n->corner[0] = n == &right ? 20.0f : -40.0f;
    n->corner[1] = -10.0f;
    n->size[0] = n == &root ? 80.0f : 20.0f;
    n->size[1] = 20.0f;
  }
  desc.octreeNodes = {root, left, right};
  const std::vector<u8> bytes = WritePartition(desc);
  std::unique_ptr<RPartitionTree> tree(PartitionLoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "two.b"));
  ASSERT_NE(tree, nullptr);

  // The eye 150 units in front, looking along +z.
  RMatrix placement;
  placement.Identity();
  placement.SetTranslation(0.0f, 0.0f, -150.0f);
  const std::vector<u8> picture = Frame(tree.get(), placement);
  // Columns of each colour along the middle row.
  int greenLo = kSize, greenHi = -1, blueLo = kSize, blueHi = -1;
  for (int x = 0; x < kSize; ++x) {
    const u8* p = At(picture, x, kSize / 2);
    if (p[1] > 200 && p[0] < 20 && p[2] < 20) greenLo = std::min(greenLo, x), greenHi = std::max(greenHi, x);
    if (p[2] > 200 && p[0] < 20 && p[1] < 20) blueLo = std::min(blueLo, x), blueHi = std::max(blueHi, x);
  }
  ASSERT_GE(greenHi, 0) << "the green octant is missing";
  ASSERT_GE(blueHi, 0) << "the blue octant is missing";
  EXPECT_LT(greenHi, kSize / 2);
  EXPECT_GT(blueLo, kSize / 2);
  // Mirror images of each other about the centre (1 pixel of rounding).
  EXPECT_NEAR(greenLo + blueHi, kSize - 1, 1);
  EXPECT_NEAR(greenHi + blueLo, kSize - 1, 1);
  EXPECT_LT(At(picture, kSize / 2, kSize / 2)[0] + At(picture, kSize / 2, kSize / 2)[1] +
                At(picture, kSize / 2, kSize / 2)[2],
            30);
}

}  // namespace
