// Scenes shared through the scene list, their copies and scene-wide settings.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RFile.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/SceneWriter.h"
#include "tests/support/Recorders.h"

namespace {

class SceneListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRoot = RFile::GetRootDir();
    RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/scenes").c_str());
  }
  void TearDown() override { RFile::SetRootDir(savedRoot.c_str()); }
  std::string savedRoot;
};

TEST_F(SceneListTest, SharingCopiesAndReleases) {
  RSceneList& list = GetSceneList();
  const Hash name("versions_v14");
  RScene* a = GetScene(name);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetScene(name), a);
  EXPECT_EQ(a->refCount, 2);

  // A copy with shared materials and nodes of its own; parents stay inside it.
  RScene* copy = GetScene(name, SCENE_SHARED_MATERIALS);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, a);
  EXPECT_EQ(copy->materials, a->materials);
  EXPECT_NE(copy->nodes, a->nodes);
  EXPECT_EQ(copy->nodes[1].parent, &copy->nodes[0]);
  EXPECT_EQ(copy->meshes[1].GetNode(), &copy->nodes[1]);
  EXPECT_EQ(copy->meshes[1].primitives[0].material, &a->materials[1]);
  EXPECT_EQ(copy->name.hash, name.hash);

  // A full copy has materials of its own and its primitives point there.
  RScene* full = GetScene(name, 1);
  ASSERT_NE(full, nullptr);
  EXPECT_NE(full->materials, a->materials);
  EXPECT_EQ(full->meshes[1].primitives[0].material, &full->materials[1]);
  EXPECT_EQ(list.Release(full), RSceneList::RELEASE_DELETED);

  // Releasing by name drops the loaded scene, never the copy that shares the name.
  EXPECT_EQ(ReleaseSceneByName(name), RSceneList::RELEASE_KEPT);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(copy->refCount, 1);
  EXPECT_EQ(list.Release(copy), RSceneList::RELEASE_DELETED);
  EXPECT_FLOAT_EQ(a->materials[0].diffuse[1], 1.0f);  // still held by the loaded scene
  EXPECT_EQ(ReleaseSceneByName(name), RSceneList::RELEASE_DELETED);
  EXPECT_EQ(FindScene(name), nullptr);
  EXPECT_EQ(ReleaseSceneByName(name), RSceneList::RELEASE_UNKNOWN);
  RScene unlisted;
  EXPECT_EQ(list.Release(&unlisted), RSceneList::RELEASE_UNKNOWN);
}

TEST_F(SceneListTest, NamesThatLoadNothing) {
  LogRecorder log;
  EXPECT_EQ(GetScene(Hash("hlp_versions_v14")), nullptr);
  EXPECT_FALSE(log.Contains("versions_v14"));
  EXPECT_EQ(GetScene(Hash("no_such_scene")), nullptr);
  EXPECT_TRUE(log.Contains("no_such_scene.r: Scene resource not found!", 'E'));
  EXPECT_EQ(GetScene(Hash()), nullptr);
  RScene* placeholder = RScene::CreatePlaceholder(Hash("no_such_scene"));
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->meshCount, 1);
  EXPECT_FLOAT_EQ(placeholder->meshes[0].box[0], -256.0f);
  EXPECT_FLOAT_EQ(placeholder->meshes[0].box[5], 512.0f);
  delete placeholder;
}

TEST(RScene, BoxReflectionAndMaterialFlags) {
  SceneDesc d;
  std::string error;
  ASSERT_TRUE(ParseSceneText("material\nmaterial\nnode pos 10 0 0\nmesh node 0 box 0 0 0 1 1 1\n", d, error));
  std::vector<u8> bytes = WriteScene(d);
  RScene scene;
  ASSERT_TRUE(scene.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "box.r"));
  f32 box[6];
  scene.GetBox(box);
  const f32 want[6] = {10, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(box[i], want[i]) << i;

  scene.SetReflectionAmount(101);
  EXPECT_EQ(scene.materials[1].reflection, 1);
  scene.SetReflectionAmount(50);
  EXPECT_EQ(scene.materials[0].reflection, 127);
  scene.SetMaterialFlag(0x4000);
  scene.ClearMaterialFlag(0x10);
  EXPECT_EQ(scene.materials[1].flags & 0x4010, 0x4000u);
  EXPECT_FALSE(scene.HasSkin());
  EXPECT_EQ(scene.NextMesh(&scene.meshes[0]), nullptr);
  EXPECT_EQ(scene.NextMeshWrap(&scene.meshes[0]), &scene.meshes[0]);
}

}  // namespace
