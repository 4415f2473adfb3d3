// The scenec program and the description text it reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "engine/render/SceneWriter.h"
#include "tests/core/FilesTemp.h"

namespace {

int RunScenec(const TempDir& tmp, const std::string& args, std::string& err) {
  const std::string errFile = tmp.At("stderr.txt");
  const std::string cmd = std::string(DVK_TOOLS_DIR) + "/scenec " + args + " 2>'" + errFile + "'";
  const int status = std::system(cmd.c_str());
  const std::vector<u8> e = tmp.Read("stderr.txt");
  err.assign(e.begin(), e.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

u32 U32At(const std::vector<u8>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

TEST(Scenec, WritesTheRequestedVersionAndReportsBadLines) {
  TempDir tmp;
  tmp.WriteText("ok.txt", "version 14\nmaterial\n  diffuse 0xFF0000FF\nnode name a\nmesh node 0\n  prim 3\n"
                      "    v 0 0 0\n    v 1 0 0\n    v 0 1 0\n");
  std::string err;
  ASSERT_EQ(RunScenec(tmp, "--version 9 -o '" + tmp.At("ok9.r") + "' '" + tmp.At("ok.txt") + "'", err), 0)
      << err;
  std::vector<u8> bytes = tmp.Read("ok9.r");
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), "Vtsk", 4));
  EXPECT_EQ(U32At(bytes, 4), 9u);
  // Version 9 has no content flag: counts follow the version at once.
  EXPECT_EQ(bytes[8] | (bytes[9] << 8), 1);    // meshes
  EXPECT_EQ(bytes[10] | (bytes[11] << 8), 1);  // nodes
  EXPECT_EQ(bytes[14] | (bytes[15] << 8), 1);  // materials

  ASSERT_EQ(RunScenec(tmp, "'" + tmp.At("ok.txt") + "'", err), 0) << err;
  EXPECT_FALSE(tmp.Read("ok.r").empty());

  tmp.WriteText("bad.txt", "version 14\nnode\nmesh node 0 frobnicate 3\n");
  EXPECT_EQ(RunScenec(tmp, "'" + tmp.At("bad.txt") + "'", err), 1);
  EXPECT_NE(err.find("line 3"), std::string::npos) << err;
  EXPECT_EQ(RunScenec(tmp, "--version 300 '" + tmp.At("ok.txt") + "'", err), 2);
}

TEST(SceneText, VertexLayoutFollowsTheDrawType) {
  SceneDesc scene;
  std::string error;
  // Type 6: strip with texture coordinates, colour and normal (stride 24).
  ASSERT_TRUE(ParseSceneText("mesh\n prim 6\n  v 1 2 3 uv 0.5 1 c 0x11223344 n 0 1 0\n", scene, error)) << error;
  ASSERT_EQ(scene.meshes.size(), 1u);
  const ScenePrimitiveDesc& p = scene.meshes[0].primitives[0];
  EXPECT_EQ(p.stride, 24);
  EXPECT_EQ(p.vertexCount, 1);
  ASSERT_EQ(p.vertexBytes.size(), 4u + 24u + 4u);
  const u8* v = p.vertexBytes.data() + 4;
  EXPECT_EQ(v[0] | (v[1] << 8), 512);   // u
  EXPECT_EQ(v[2] | (v[3] << 8), 1024);  // v
  EXPECT_EQ(v[4], 0x44);                // colour, R first
  EXPECT_EQ(static_cast<s8>(v[9]), 127);
  f32 x;
  std::memcpy(&x, v + 12, 4);
  EXPECT_EQ(x, 1.0f);
  // The chain of a morph, and a bad statement.
  ASSERT_TRUE(ParseSceneText("mesh\nmorph\nmorph weight 2\n", scene, error));
  ASSERT_EQ(scene.meshes[0].chain.size(), 2u);
  EXPECT_EQ(scene.meshes[0].chain[1].weight, 2.0f);
  EXPECT_FALSE(ParseSceneText("morph\n", scene, error));
  EXPECT_EQ(error, "line 1: morph without a mesh");
}

}  // namespace
