// The shapegen program and the models it makes: the babies and props of
// content/shapes as the build puts them in the data root, read back by the
// engine's scene reader, and what the tool does with small descriptions and
// bad ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/Primitive.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tools/lib/ShapeWriter.h"

namespace {

std::string ContentObjects() { return std::string(DVK_FIXTURE_DIR) + "/../content-root/objects/"; }

bool HasTexCoords(const RMesh& mesh) {
  for (u16 p = 0; p < mesh.primitiveCount; ++p)
    if (mesh.primitives[p].TexOffset() < 0) return false;
  return mesh.primitiveCount > 0;
}

// The largest distance any vertex of a primitive moves between two meshes
// of one morph chain (the same layout).
float LargestMove(const RMesh& a, const RMesh& b) {
  float most = 0;
  for (u16 p = 0; p < a.primitiveCount && p < b.primitiveCount; ++p) {
    std::vector<std::array<float, 3>> pa, pb;
    auto take = [](const Primitive& prim, std::vector<std::array<float, 3>>& out) {
      const s32 at = prim.PositionOffset();
      prim.ForEachVertex([&](const u8* v) {
        std::array<float, 3> f;
        std::memcpy(f.data(), v + at, sizeof f);
        out.push_back(f);
      });
    };
    take(a.primitives[p], pa);
    take(b.primitives[p], pb);
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i)
      for (int k = 0; k < 3; ++k) most = std::max(most, std::fabs(pa[i][k] - pb[i][k]));
  }
  return most;
}

// Whether some triangle of the scene faces the camera (-z), away from it
// (+z) and upward (+y).
void FacingSides(const RScene& scene, bool& front, bool& back, bool& up) {
  for (u16 m = 0; m < scene.meshCount; ++m)
    for (u16 p = 0; p < scene.meshes[m].primitiveCount; ++p) {
      const Primitive& prim = scene.meshes[m].primitives[p];
      const s32 at = prim.PositionOffset();
      ASSERT_GE(at, 0);
      prim.ForEachTriangle(
          [&](const u8* a, const u8* b, const u8* d) {
            f32 pa[3], pb[3], pd[3];
            std::memcpy(pa, a + at, sizeof pa);
            std::memcpy(pb, b + at, sizeof pb);
            std::memcpy(pd, d + at, sizeof pd);
            const f32 u[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
            const f32 v[3] = {pd[0] - pa[0], pd[1] - pa[1], pd[2] - pa[2]};
            const f32 n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (len < 1e-6f) return;
            front |= n[2] / len < -0.7f;
            back |= n[2] / len > 0.7f;
            up |= n[1] / len > 0.7f;
          },
          true);
    }
}

// Every phase's baby: six meshes in the outfits' slots over the nine
// materials of the body tables; the head carries the face's targets 0-12
// and the legs follow their bones through a skin; every part has texture
// coordinates for the part textures.
TEST(ShapegenContent, EveryPhaseBabyHasTheSixPartsTargetsAndBones) {
  for (int phase = 0; phase < 4; ++phase) {
    SCOPED_TRACE(phase);
    RScene scene;
    ASSERT_TRUE(scene.LoadFile(("host:" + ContentObjects() + "baby_" + std::to_string(phase) + ".r").c_str()));
    ASSERT_EQ(scene.meshCount, 6);
    EXPECT_EQ(scene.materialCount, 9);
    EXPECT_EQ(scene.nodeCount, 7);
    for (u16 m = 0; m < scene.meshCount; ++m) EXPECT_TRUE(HasTexCoords(scene.meshes[m])) << "mesh " << m;
    const RMesh& head = scene.meshes[0];
    ASSERT_EQ(head.GetTargetCount(), 13);
    ASSERT_NE(head.GetRest(), nullptr);
    for (int t : {1, 6, 7, 9}) {
      ASSERT_NE(head.GetTarget(t), nullptr);
      EXPECT_GT(LargestMove(*head.GetRest(), *head.GetTarget(t)), 0.5f) << "target " << t;
    }
    EXPECT_EQ(scene.meshes[1].skin == nullptr, false);  // the arms follow their bones
    EXPECT_NE(scene.meshes[2].skin, nullptr);           // the legs too
    EXPECT_EQ(scene.meshes[4].skin, nullptr);           // an eye is rigid on the head
    EXPECT_EQ(scene.meshes[0].GetTargetCount(), 13);
  }
}

// The props the tables name by "Gfx 3D" and the room objects load, each
// with its geometry standing on the floor.
TEST(ShapegenContent, PropsLoadStandingOnTheFloor) {
  // (toy_rattle and toy_bear are the rooms' own hand-made scenes, shipped in
  // their place.)
  for (const char* name : {"bottle", "potfish", "changing_table", "room_cot", "cloth_dress", "nappy_bin"}) {
    SCOPED_TRACE(name);
    RScene scene;
    ASSERT_TRUE(scene.LoadFile(("host:" + ContentObjects() + name + ".r").c_str()));
    ASSERT_GE(scene.meshCount, 1);
    EXPECT_GT(scene.GetVertexCount(), 50u);
    scene.UpdateNodes();
    f32 box[6];
    scene.GetBox(box);
    EXPECT_NEAR(box[1], 0.0f, 1.0f);
    EXPECT_GT(box[4], 0.5f);
  }
}

// The objects the levels once showed as one square facing the camera (the
// hair bow, the mobile, the small lamp, the cooking's food) are round models:
// their faces turn toward the camera, away from it and upward, where the
// square had the one plane; each is about as large as the square was and
// centred on its node as the square was (the levels place them so), in the
// one material the hair texture or the food's alpha goes on.
TEST(ShapegenContent, OnceFlatObjectsHaveDepthAtTheSquaresSize) {
  struct Case {
    const char* name;
    f32 side;  // the square's
  } const cases[] = {{"cloth_bow", 8},  {"mobile", 20},   {"lamp", 12},     {"elem_rice", 12},
                     {"elem_tapioc", 12}, {"elem_meat", 12}, {"elem_fish", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RScene scene;
    ASSERT_TRUE(scene.LoadFile(("host:" + ContentObjects() + c.name + ".r").c_str()));
    EXPECT_EQ(scene.materialCount, 1);
    scene.UpdateNodes();
    f32 box[6];  // corner, size
    scene.GetBox(box);
    const f32 largest = std::max({box[3], box[4], box[5]});
    EXPECT_GT(largest, 0.75f * c.side);
    EXPECT_LT(largest, 1.15f * c.side);
    EXPECT_GT(box[5], 0.15f * c.side);  // deep, not a card
    EXPECT_NEAR(box[0] + box[3] / 2, 0.0f, 0.1f * c.side);
    EXPECT_NEAR(box[1] + box[4] / 2, 0.0f, 0.2f * c.side);
    // Faces toward -z, +z and +y: a model all round.
    bool front = false, back = false, up = false;
    FacingSides(scene, front, back, up);
    EXPECT_TRUE(front);
    EXPECT_TRUE(back);
    EXPECT_TRUE(up);
  }
}

// The mini-games' props that were boxes (and the tools' looks they take in
// play) are round models: faces toward the camera, away from it and upward,
// inside the box the prop was (the levels place them by their centres and
// the games pick them by their size) and filling most of its largest side,
// in the one material a fade goes on (the lulling's bear in front of the
// baby its node carries). The swing (below) hangs its seat on
// the second node, which the swing turns.
TEST(ShapegenContent, MiniGamePropsAreRoundInsideTheirBoxes) {
  struct Case {
    const char* name;
    f32 size[3];  // the box's width, height and depth, centred on the node
    f32 front = 0;  // how far the box stands in front of the node (-z)
  } const cases[] = {
      {"mgp_bottle", {6, 16, 6}},   {"mgp_bottled", {6, 16, 6}}, {"mgp_jar", {8, 10, 8}},
      {"mgp_pot", {20, 12, 20}},    {"mgp_spoon", {12, 4, 2}},   {"mgp_sponge", {9, 6, 5}},
      {"mgp_soap", {8, 5, 5}},      {"mgp_thermo", {6, 14, 6}},  {"mgp_mixer", {6, 10, 6}},
      {"mgp_dryer", {12, 8, 6}},    {"mgp_tub", {60, 18, 30}},   {"mgp_bin", {14, 16, 14}},
      {"mgp_dish", {20, 8, 20}},    {"mgp_veg", {8, 6, 6}},      {"mgp_veg1", {8, 3, 6}},
      {"mgp_veg2", {8, 2, 6}},      {"mgp_veg3", {9, 1, 7}},     {"mgp_knife", {16, 5, 3}},
      {"mgp_biscuit", {8, 8, 2}},   {"mgp_oil", {5, 14, 5}},     {"mgp_toy", {10, 12, 8}, 7},
      {"mgp_box", {16, 14, 12}},    {"mgp_board", {24, 6, 6}},
      {"thermometer", {6, 14, 6}},  {"sponge", {9, 6, 5}},       {"bath_soap", {8, 5, 5}},
      {"bathtub", {60, 18, 30}},    {"hair_dryer", {12, 8, 6}},  {"bottled", {6, 16, 6}},
      {"bottlef", {6, 16, 6}},      {"oil", {5, 14, 5}},         {"wooden_spoon", {14, 2, 3}},
      {"mgp_target", {14, 14, 1}},  {"mgp_dirt0", {10, 8, 1}},   {"mgp_dirt1", {8, 8, 1}},
      {"mgp_dirt2", {12, 6, 1}},    {"mgp_tool", {8, 6, 4}},     {"mgp_ring", {20, 3, 6}},
      {"mgp_flame", {16, 5, 3}},    {"mgp_glow", {24, 6, 4}},    {"mgp_towel", {16, 10, 2}},
      {"mgp_nappy", {22, 12, 3}},   {"mgp_nappyd", {22, 12, 3}}, {"mgp_tab", {6, 6, 1}},
      {"mgp_hand", {8, 8, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RScene scene;
    ASSERT_TRUE(scene.LoadFile(("host:" + ContentObjects() + c.name + ".r").c_str()));
    EXPECT_EQ(scene.materialCount, 1);
    EXPECT_GT(scene.GetVertexCount(), 100u);  // rounded, not the box's 24 corners
    scene.UpdateNodes();
    f32 box[6];  // corner, size
    scene.GetBox(box);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const f32 centre = k == 2 ? -c.front : 0.0f;
      EXPECT_GE(box[k], centre - c.size[k] / 2 - 0.05f);
      EXPECT_LE(box[k] + box[3 + k], centre + c.size[k] / 2 + 0.05f);
      EXPECT_GT(box[3 + k], 0.6f * c.size[k]);
    }
    bool front = false, back = false, up = false;
    FacingSides(scene, front, back, up);
    EXPECT_TRUE(front);
    EXPECT_TRUE(back);
    EXPECT_TRUE(up);
  }
  // The swing: its frame on the root, the ropes and the board hanging from
  // the second node, at the bar, well below it, where the baby sits.
  RScene swing;
  ASSERT_TRUE(swing.LoadFile(("host:" + ContentObjects() + "mgp_swing.r").c_str()));
  ASSERT_GE(swing.nodeCount, 2);
  ASSERT_EQ(swing.meshCount, 2);
  EXPECT_EQ(swing.meshes[0].placement, &swing.nodes[0]);
  EXPECT_EQ(swing.meshes[1].placement, &swing.nodes[1]);
  swing.UpdateNodes();
  f32 box[6];
  swing.GetBox(box);
  EXPECT_LT(box[1], -200.0f);  // the frame's legs reach the ground
  EXPECT_GT(box[1] + box[4], 0.0f);  // and its bar stands at the node
  EXPECT_GT(box[3], 140.0f);  // wider than the swinging seat
}

// A small description through shapegen and scenec: the scene reader sees
// the rigid mesh with its targets and the skinned one, sizes as written.
TEST(Shapegen, DescriptionBecomesASceneTheReaderLoads) {
  TempDir tmp;
  tmp.WriteText("m.txt",
                "scene ball\n  material red diffuse 0xFFFF0000\n  bone root\n  bone top at 0 10 0 parent root\n"
                "  mesh ball bone root\n  sphere red at 0 5 0 radius 5 segments 12 8 as b\n"
                "  target 0 up\n    move b by 0 3 0\n  target 2\n    scale * by 2 1 1 about 0 5 0\n"
                "  mesh stick bone root\n  capsule red from 0 0 0 to 0 10 0 radius 1 blend top 0 0 0 0 10 0\n"
                "scene cube\n  material m\n  mesh\n  box m at 0 1 0 size 2 2 2 round 0.5\n");
  ToolRun run = RunTool("shapegen -o '" + tmp.path + "' '" + tmp.At("m.txt") + "'");
  ASSERT_EQ(run.code, 0) << run.out;
  ASSERT_TRUE(tmp.Exists("ball.txt"));
  ASSERT_TRUE(tmp.Exists("cube.txt"));
  run = RunTool("scenec -o '" + tmp.At("ball.r") + "' '" + tmp.At("ball.txt") + "'");
  ASSERT_EQ(run.code, 0) << run.out;
  RScene scene;
  ASSERT_TRUE(scene.LoadFile(("host:" + tmp.At("ball.r")).c_str()));
  ASSERT_EQ(scene.meshCount, 2);
  EXPECT_EQ(scene.nodeCount, 2);
  const RMesh& ball = scene.meshes[0];
  EXPECT_EQ(ball.skin, nullptr);
  EXPECT_EQ(ball.GetTargetCount(), 3);  // 0, 1 (the rest itself) and 2
  ASSERT_NE(ball.GetTarget(0), nullptr);
  ASSERT_NE(ball.GetTarget(1), nullptr);
  EXPECT_NEAR(LargestMove(*ball.GetRest(), *ball.GetTarget(0)), 3.0f, 0.05f);
  EXPECT_NEAR(LargestMove(*ball.GetRest(), *ball.GetTarget(1)), 0.0f, 1e-4f);
  EXPECT_NEAR(LargestMove(*ball.GetRest(), *ball.GetTarget(2)), 5.0f, 0.1f);
  EXPECT_NE(scene.meshes[1].skin, nullptr);
  // The box holds the sphere and what its targets reach (3 up).
  EXPECT_NEAR(ball.box[1], 0.0f, 0.05f);
  EXPECT_NEAR(ball.box[4], 13.0f, 0.05f);

  run = RunTool("shapegen --list '" + tmp.At("m.txt") + "'");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "ball\ncube\n");
}

// A bad description: exit 1, "file:line N: reason", and nothing written
// (not even the scenes before the bad line); a bad command line: 2.
TEST(Shapegen, BadDescriptionsNameTheLineAndWriteNothing) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"scene a\nmaterial m\nmesh\nsphere m at 0 0 0 radius\n", "line 8:"},
      {"scene a\nmaterial m\nmesh\nsphere n at 0 0 0 radius 1\n", "line 8:"},
      {"scene a\nmaterial m\nmesh\ntarget 64\n", "line 8:"},
      {"scene a\nmove b by 1 1 1\n", "line 6:"},
      {"template t\nuse t\nend\nscene a\nuse t\n", "templates used 8 deep"},
      {"scene a\nlet x 1/0\n", "line 6:"},
      {"scene a\nmaterial m\nmesh\nsphere m at 0 0 0 radius 1e9\n", "line 8: radius 1e9 must be above 0 and at most 1000000"},
      {"template t\nscene a\n", "no end"},
      // Found by fuzzing: an option without its value said nothing.
      {"scene a\nmaterial m\nmesh\nbox m at 0 0 0 size 1 1 1 colour\n", "line 8: colour expected"},
      {"scene a\nmaterial m\nmesh priority\n", "line 7: priority expected"},
      {"scene a\nmaterial m\nbone b\nbone c parent b\nmesh bone b\n"
       "capsule m from 0 0 0 to 0 1 0 radius 1 bone c\ntarget 0\nmove * by 1 0 0\n", "takes no targets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir tmp;
    tmp.WriteText("in.txt", std::string("scene early\nmaterial m\nmesh\nsphere m at 0 0 0 radius 1\n") + c.text);
    ToolRun run = RunTool("shapegen '" + tmp.At("in.txt") + "'");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("in.txt:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.want), std::string::npos) << run.out;
    EXPECT_FALSE(tmp.Exists("early.txt"));
  }
  TempDir tmp;
  tmp.WriteText("in.txt", "scene a\nmaterial m\nmesh\nsphere m at 0 0 0 radius 1\n");
  EXPECT_EQ(RunTool("shapegen '" + tmp.At("in.txt") + "' nosuch").code, 1);
  EXPECT_EQ(RunTool("shapegen -q '" + tmp.At("in.txt") + "'").code, 2);
  EXPECT_EQ(RunTool("shapegen").code, 2);
  EXPECT_EQ(RunTool("shapegen '" + tmp.At("missing.txt") + "'").code, 1);
  EXPECT_FALSE(tmp.Exists("a.txt"));
  // A NUL byte would end the text early: the file is refused.
  tmp.WriteText("nul.txt", std::string("scene a\nmaterial m\0\nmesh\n", 25));
  const ToolRun nul = RunTool("shapegen '" + tmp.At("nul.txt") + "'");
  EXPECT_EQ(nul.code, 1);
  EXPECT_NE(nul.out.find("NUL byte at offset 18"), std::string::npos) << nul.out;
}

// A description whose templates multiply their lines is refused before it
// takes the machine's memory.
TEST(ShapeText, TemplatesUsedInsideEachOtherAreBounded) {
  std::string text = "template t\n";
  for (int i = 0; i < 40; ++i) text += "use t\n";
  text += "end\nscene a\nuse t\n";
  std::vector<ShapeScene> scenes;
  std::string error;
  EXPECT_FALSE(ParseShapeText(text.c_str(), scenes, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
