// A scene file drawn in a real view frame: the cube made by scenec from
// tests/data/scenes/cube.txt (red, unlit, two-sided, texture "t_cube") is
// loaded through the scene list, queued on the 3D ordering table by the
// game step and drawn by the frame end; the read-back shows the material
// colour modulated by the texture, and a translucent quad in front blends.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/HostFile.h"
#include "engine/core/RFile.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/OTable.h"
#include "engine/render/Projection.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "tools/lib/SceneWriter.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "host/ViewFrame.h"
#include "tests/host/ViewTestKit.h"
#include "tests/render/MeshBuilder.h"
#include "tests/render/TextureFiles.h"
#include "tests/support/DataRootScope.h"

using namespace meshtest;

namespace {

const int kSize = 64;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::string bytes;
  if (ReadHostFile(path.c_str(), bytes) != 0) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

struct Frame {
  RScene* scene = nullptr;
  RMesh* overlay = nullptr;  // drawn after the scene, or null
  bool applyCamera = true;   // as the level process's draw does
};

// The game step of the view frame: the level's draw applies the camera,
// brings the nodes up to date and queues the scene.
void GameStep(QGLViewBase*, void* user) {
  Frame& frame = *static_cast<Frame*>(user);
  if (frame.applyCamera) BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  frame.scene->UpdateNodes();
  frame.scene->Draw(0);
  if (frame.overlay) BlueRoses::Render(frame.overlay, 0);
}

class SceneFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    // The scene and its texture in one data folder: a 4 x 4 texture, white
    // but for its lower-left texel, which is green.
    files.Write("cube.r", ReadFile(std::string(DVK_FIXTURE_DIR) + "/scenes/cube.r"));
    files.WriteBMP("t_cube", 4, 4, 8, {0x000000, 0xFFFFFF, 0x00FF00},
                   [](int x, int y) { return x == 0 && y == 0 ? 2 : 1; });
    dataRoot.emplace(files.Name(""));
    view = new ViewFrame(0);
    ASSERT_TRUE(window.MakeCurrent());
    // The eye 120 units in front of the origin (the cube's centre).
    LookAtOrigin(*view, camera, kSize);
    view->SetHooks(GameStep, nullptr, &frame);
  }
  void TearDown() override {
    if (frame.scene) GetSceneList().Release(frame.scene);
    delete view;
    dataRoot.reset();
  }

  // The frame's picture, bottom row first, RGBA.
  static std::vector<u8> ReadBack() { return GlWindow::ReadBack(kSize, kSize); }
  // The first opaque packet was queued translated to (x, y, z) from the
  // identity modelview, which is current again afterwards.
  static void ExpectFirstOpaqueAt(f32 x, f32 y, f32 z) {
    const OTable& table = BlueRoses::GetTable3D();
    const auto* packet = static_cast<const PrimitivePacket*>(table.GetList(table.OpaqueList()));
    ASSERT_NE(packet, nullptr);
    ASSERT_NE(packet->matrix, nullptr);
    EXPECT_FLOAT_EQ(packet->matrix[12], x);
    EXPECT_FLOAT_EQ(packet->matrix[13], y);
    EXPECT_FLOAT_EQ(packet->matrix[14], z);
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_FLOAT_EQ(after[12], 0.0f);  // pushed and popped
  }
  static const u8* At(const std::vector<u8>& rgba, int x, int y) { return &rgba[(y * kSize + x) * 4]; }
  // Bounds (x0, y0, x1, y1 inclusive) of the pixels that are not black.
  static std::vector<int> Drawn(const std::vector<u8>& rgba) {
    std::vector<int> b = {kSize, kSize, -1, -1};
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const u8* p = At(rgba, x, y);
        if (p[0] + p[1] + p[2] < 30) continue;
        b[0] = std::min(b[0], x);
        b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x);
        b[3] = std::max(b[3], y);
      }
    return b;
  }

  GlWindow window{kSize, kSize};
  TextureFiles files;
  std::optional<DataRootScope> dataRoot;
  ViewFrame* view = nullptr;
  View camera;
  Frame frame;
};

TEST_F(SceneFrameTest, CubeShowsItsMaterialColourThroughItsTexture) {
  frame.scene = GetScene(Hash("cube"));
  ASSERT_NE(frame.scene, nullptr);
  ASSERT_EQ(frame.scene->materialCount, 1);
  const RMaterial& material = frame.scene->materials[0];
  ASSERT_NE(material.maps[0], nullptr);
  ASSERT_NE(material.maps[0]->GetImage(), nullptr);  // t_cube.bmp was found
  EXPECT_TRUE(material.flags & MATERIAL_TEXTURED);

  view->Frame();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<u8> picture = ReadBack();
  const u8* centre = At(picture, kSize / 2, kSize / 2);
  EXPECT_NEAR(centre[0], 255, 2);  // red material x white texel
  EXPECT_NEAR(centre[1], 0, 2);
  EXPECT_NEAR(centre[2], 0, 2);

  // The face toward the eye is the cube's back face, whose texture origin is
  // at its lower right as seen from here: that quarter shows red x green,
  // black; the lower-left quarter is red.
  const std::vector<int> b = Drawn(picture);
  ASSERT_GT(b[2] - b[0], 8) << "the cube covers too few pixels";
  ASSERT_GT(b[3] - b[1], 8);
  EXPECT_LE(std::abs((b[0] + b[2]) - kSize), 2);  // centred
  const u8* lowerRight = At(picture, b[2] - 1, b[1] + 1);
  const u8* lowerLeft = At(picture, b[0] + 1, b[1] + 1);
  EXPECT_LT(lowerRight[0], 10);
  EXPECT_NEAR(lowerLeft[0], 255, 2);
  EXPECT_NEAR(lowerLeft[1], 0, 2);
}

TEST_F(SceneFrameTest, TranslucentQuadInFrontBlendsOverTheCube) {
  frame.scene = GetScene(Hash("cube"));
  ASSERT_NE(frame.scene, nullptr);
  // A half-transparent blue quad between the eye and the cube, covering
  // its middle only.
  RMaterial blue;
  blue.SetDefaults();
  const f32 colour[4] = {0.0f, 0.0f, 1.0f, 0.5f};
  for (int i = 0; i < 4; ++i) blue.diffuse[i] = colour[i];
  blue.flags = RS_UNLIT | RS_NO_CULL | RS_BLEND | RS_NO_ZWRITE;
  RMesh quad;
  quad.primitives = new Primitive[1];
  quad.primitiveCount = 1;
  Primitive& p = quad.primitives[0];
  Fill(p, 0x10000012, {{VN(-8, -8, -40, 0, 0, -127), VN(8, -8, -40, 0, 0, -127), VN(-8, 8, -40, 0, 0, -127),
                        VN(8, 8, -40, 0, 0, -127)}});
  p.type = 0;
  p.material = &blue;
  p.centre[2] = -40.0f;
  frame.overlay = &quad;

  view->Frame();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<u8> picture = ReadBack();
  const u8* centre = At(picture, kSize / 2, kSize / 2);
  EXPECT_NEAR(centre[0], 128, 3);  // half red, half blue
  EXPECT_NEAR(centre[1], 0, 2);
  EXPECT_NEAR(centre[2], 127, 3);
  // Outside the quad the cube stays red.
  const std::vector<int> b = Drawn(picture);
  const u8* edge = At(picture, b[0] + 1, (b[1] + b[3]) / 2);
  EXPECT_NEAR(edge[0], 255, 2);
  EXPECT_NEAR(edge[2], 0, 2);
}

// A mesh group queues each listed mesh translated by the first three floats
// of its placement (here the node's local position); an index past the
// scene's meshes is skipped.
TEST_F(SceneFrameTest, MeshGroupQueuesItsMeshesAtTheirPlacement) {
  frame.scene = GetScene(Hash("cube"));
  ASSERT_NE(frame.scene, nullptr);
  frame.scene->nodes[0].SetPosition(3.0f, 4.0f, 5.0f);
  const u16 lists[] = {2, 0, 5};
  const s16 starts[] = {0};
  const MeshGroup group = {frame.scene, lists, 3, starts, 1};
  BlueRoses::BeginFrame();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  OTable& table = BlueRoses::GetTable3D();
  const s32 before = table.GetPacketCount();
  group.Draw(0);
  ASSERT_EQ(table.GetPacketCount(), before + frame.scene->meshes[0].primitiveCount);
  ExpectFirstOpaqueAt(3.0f, 4.0f, 5.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A scene without nodes places each mesh by its own position; the scene's
// draw translates by it (with or without nodes in the scene).
TEST_F(SceneFrameTest, MeshesWithTheirOwnPositionAreDrawnThere) {
  SceneDesc d;
  std::string error;
  ASSERT_TRUE(ParseSceneText("material\n  flags 0x80\nmesh pos 7 8 9\n  prim 3 material 0\n    v 0 0 0\n    v 1 0 0\n"
                             "    v 0 1 0\n",
                             d, error))
      << error;
  std::vector<u8> bytes = WriteScene(d);
  RScene scene;
  ASSERT_TRUE(scene.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "own.r"));
  ASSERT_NE(scene.meshes[0].GetOwnPosition(), nullptr);
  BlueRoses::BeginFrame();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  scene.Draw(0);
  ExpectFirstOpaqueAt(7.0f, 8.0f, 9.0f);
}

// A frame drawn straight after the renderer started, without the host's
// frame set-up (which switches fog off): the renderer starts with fog off in
// the window's context, so the cube's fogged material (the reader gives fog
// to every material without 0x20) is not drawn in GL's default exponential
// fog, which blackened it.
TEST_F(SceneFrameTest, FrameRightAfterStartDrawsTheCubeUnfogged) {
  frame.scene = GetScene(Hash("cube"));
  ASSERT_NE(frame.scene, nullptr);
  ASSERT_TRUE(frame.scene->materials[0].flags & RS_FOG);
  EXPECT_FALSE(BlueRoses::GetFlags() & BR_FOG);
  EXPECT_FALSE(glIsEnabled(GL_FOG));

  glViewport(0, 0, kSize, kSize);
  glDisable(GL_SCISSOR_TEST);
  BlueRoses::SetScreenWidth(kSize);
  BlueRoses::SetScreenHeight(kSize);
  BlueRoses::SetAspect(1.0f);
  BlueRoses::SetWindowSize(kSize, kSize);
  BlueRoses::SetClearColor(0xFF000000, 1.0f);
  BlueRoses::ComputeProjection();
  BlueRoses::BeginFrame();
  BlueRoses::GetCamera() = camera;
  BlueRoses::SetNearFar(camera.GetNear(), camera.GetFar());
  BlueRoses::SetupProjection(0.0f, 16.0f);
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  frame.scene->UpdateNodes();
  frame.scene->Draw(0);
  BlueRoses::EndFrame(0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<u8> picture = ReadBack();
  const u8* centre = At(picture, kSize / 2, kSize / 2);
  EXPECT_NEAR(centre[0], 255, 2);
  EXPECT_NEAR(centre[1], 0, 2);
  EXPECT_NEAR(centre[2], 0, 2);
}

// A texture whose picture is missing leaves the material's own colour.
TEST_F(SceneFrameTest, MissingTextureLeavesTheMaterialColour) {
  std::remove(files.Name("t_cube.bmp").c_str());
  frame.scene = GetScene(Hash("cube"));
  ASSERT_NE(frame.scene, nullptr);
  EXPECT_FALSE(frame.scene->materials[0].flags & MATERIAL_TEXTURED);
  view->Frame();
  const std::vector<u8> picture = ReadBack();
  const u8* centre = At(picture, kSize / 2, kSize / 2);
  EXPECT_NEAR(centre[0], 255, 2);
  EXPECT_NEAR(centre[1], 0, 2);
  EXPECT_NEAR(centre[2], 0, 2);
}

}  // namespace
