// Collision meshes written by the scene writer and scenec: the statement of
// the description, the face stream's groups, and OBJ groups named
// "collision_", as the scene reader and the mesh bodies read them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/physics/MassMesh.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tools/lib/SceneWriter.h"

namespace {

// Reads a 16-bit value, low byte first.
u16 U16At(const std::vector<u8>& b, size_t at) { return static_cast<u16>(b[at] | (b[at + 1] << 8)); }

// Returns the first mesh that has a physics primitive, or nullptr if none does.
const RMesh* PhysicsMesh(const RScene& scene) {
  for (u32 i = 0; i < scene.meshCount; ++i)
    if (scene.meshes[i].GetPhysicsPrimitive()) return &scene.meshes[i];
  return nullptr;
}

// In the text, "collision" opens a mesh, "cv" adds a vertex and "cf" a face by vertex indices.
// Written and loaded back, these give one mesh of 4 positions whose node carries PIVOT_PHYSICS.
TEST(SceneCollision, StatementWritesAPhysicsPrimitiveOnAPhysicsNode) {
  SceneDesc desc;
  std::string error;
  ASSERT_TRUE(ParseSceneText("collision name collision_step\n"
                             "cv -10 -1 -10\ncv -10 5 10\ncv 10 0 10\ncv 10 0 -10\n"
                             "cf 0 1 2\ncf 0 2 3\n",
                             desc, error))
      << error;
  const std::vector<u8> bytes = WriteScene(desc);
  RScene scene;
  ASSERT_TRUE(scene.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "step.r"));
  const RMesh* mesh = PhysicsMesh(scene);
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(4, mesh->positionCount);
  const Primitive& prim = *mesh->GetPhysicsPrimitive();
  EXPECT_EQ(17, prim.type);
  EXPECT_EQ(20, prim.stride);
  ASSERT_NE(nullptr, mesh->GetNode());
  EXPECT_TRUE(mesh->GetNode()->flags & PIVOT_PHYSICS);
  // One group of two faces, the zero end.
  std::vector<u8> stream(prim.vertices, prim.vertices + prim.vertexBytes);
  // Each group has a 4-byte header starting with its face count, then 20 bytes per face, and a
  // zero count ends the stream: 4 + 2 * 20 + 4 = 48, with the end at byte 44.
  ASSERT_EQ(4u + 2 * 20 + 4, stream.size());
  EXPECT_EQ(2, U16At(stream, 0));
  EXPECT_EQ(0, U16At(stream, 2));
  EXPECT_EQ(0x3000, U16At(stream, 4 + 6));
  EXPECT_EQ(3, U16At(stream, 4 + 20 + 4));
  EXPECT_EQ(0, U16At(stream, 44));
  MassMesh body;
  ASSERT_EQ(1, body.BuildMeshFrom(mesh, "step.r", nullptr));
  EXPECT_EQ(2, body.GetTriangleCount());
  // The face normal: normalise((B - A) x (C - A)) of face 0.
  f32 n[3];
  // Face 0 is A(-10,-1,-10), B(-10,5,10), C(10,0,10): B - A = (0,6,20), C - A = (20,1,20), and
  // their cross is (100,400,-120). The unit normal stored at face byte 8 must therefore have a
  // positive y.
  std::memcpy(n, &stream[4 + 8], 12);
  EXPECT_GT(n[1], 0.0f);
  EXPECT_NEAR(1.0f, n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1e-5f);
}

// With a limit of 2 faces per group, 5 faces split into groups of 2, 2 and 1. Three headers, 5
// faces and the end give 3*4 + 5*20 + 4 = 116 bytes, with headers at 0, 44 and 88 and the end at
// 112.
TEST(SceneCollision, GroupsOfAtMostTheLimit) {
  std::vector<f32> positions = {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1};
  std::vector<SceneCollisionFace> faces(5, SceneCollisionFace{0, 1, 2});
  std::string error;
  const std::vector<u8> s = SceneCollisionStream(positions, faces, error, 2);
  ASSERT_EQ(3 * 4 + 5 * 20 + 4u, s.size()) << error;
  EXPECT_EQ(2, U16At(s, 0));
  EXPECT_EQ(2, U16At(s, 4 + 40));
  EXPECT_EQ(1, U16At(s, 8 + 80));
  EXPECT_EQ(0, U16At(s, 12 + 100));
}

struct BadCase {
  const char* name;
  const char* text;
  const char* reason;
};

// Each parameter is one bad text; the lambda at the end of the instantiation uses its name as the
// test name.
class BadCollisionText : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCollisionText, RefusedWithTheLine) {
  SceneDesc desc;
  std::string error;
  EXPECT_FALSE(ParseSceneText(GetParam().text, desc, error));
  EXPECT_NE(std::string::npos, error.find(GetParam().reason)) << error;
}

// Errors found only once the mesh is complete (a flat face, no faces) are reported at the
// "collision" line. A fractional index counts as out of range, and under "version 4" the collision
// line itself is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadCollisionText,
    ::testing::Values(BadCase{"vertex_outside", "cv 0 0 0\n", "line 1: cv outside a collision mesh"},
                      BadCase{"face_before_its_vertex", "collision\ncv 0 0 0\ncv 1 0 0\ncf 0 1 2\n",
                              "line 4: face index out of range"},
                      BadCase{"flat_face", "collision\ncv 0 0 0\ncv 1 0 0\ncv 2 0 0\ncf 0 1 2\n",
                              "line 1: face 0 has no area"},
                      BadCase{"no_faces", "collision\ncv 0 0 0\n", "line 1: a collision mesh without faces"},
                      BadCase{"old_version", "version 4\ncollision\ncv 0 0 0\ncv 0 0 1\ncv 1 0 0\ncf 0 1 2\n",
                              "line 2: collision meshes need version 5"},
                      BadCase{"fractional_index", "collision\ncv 0 0 0\ncv 0 0 1\ncv 1 0 0\ncf 0 1.5 2\n",
                              "line 5: face index out of range"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Groups whose names start with "collision_" become the physics mesh, keeping all five OBJ
// vertices. The "drawn" group stays a drawn mesh.
TEST(SceneCollision, ObjGroupsWithThePrefixBecomeCollisionMeshes) {
  TempDir tmp;
  const std::string obj = tmp.path + "/level.obj";
  FILE* f = std::fopen(obj.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fputs("v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv 0 2 0\n"
             "g drawn\nf 1 2 3\n"
             "g collision_roof\nf 1 5 2\nf 2 5 3\nf 3 5 4\nf 4 5 1\nf 1 1 5\n",
             f);
  std::fclose(f);
  const ToolRun r = RunTool("scenec -o " + tmp.path + "/level.r " + obj);
  ASSERT_EQ(0, r.code) << r.out;
  RScene scene;
  ASSERT_TRUE(scene.LoadFile(("host:" + tmp.path + "/level.r").c_str()));
  const RMesh* mesh = PhysicsMesh(scene);
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(5, mesh->positionCount);
  MassMesh body;
  ASSERT_EQ(1, body.BuildMeshFrom(mesh, "level.r", nullptr));
  // The face without area is left out; the roof's faces point up and out.
  ASSERT_EQ(4, body.GetTriangleCount());
  for (int i = 0; i < 4; ++i) EXPECT_GT(body.GetFace(i).normal.y, 0.0f) << i;
  // The drawn group stays a drawn mesh.
  int drawn = 0;
  for (u32 i = 0; i < scene.meshCount; ++i) drawn += scene.meshes[i].GetPhysicsPrimitive() ? 0 : 1;
  EXPECT_EQ(1, drawn);
}

}  // namespace
