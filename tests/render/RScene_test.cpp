// Scenes shared through the scene list, their copies and scene-wide settings,
// scaling and transforming whole scenes, ray tests and screen picking over
// every mesh, mesh replacement, the material dump and mesh groups.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "tools/lib/SceneWriter.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "tests/render/MeshBuilder.h"
#include "tests/render/TextureFiles.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

class SceneListTest : public ::testing::Test {
 protected:
  DataRootScope dataRoot{DataRootScope::Fixture("scenes")};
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

// A scene from a description text, read as a file of the given name.
void LoadText(RScene& scene, const char* text, const char* name = "test.r") {
  SceneDesc d;
  std::string error;
  ASSERT_TRUE(ParseSceneText(text, d, error)) << error;
  std::vector<u8> bytes = WriteScene(d);
  ASSERT_TRUE(scene.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), name));
}

void ExpectVertex(const Primitive& p, u32 k, f32 x, f32 y, f32 z) {
  f32 q[3];
  meshtest::PositionOf(p, k, q);
  EXPECT_NEAR(q[0], x, 1e-4) << "vertex " << k;
  EXPECT_NEAR(q[1], y, 1e-4) << "vertex " << k;
  EXPECT_NEAR(q[2], z, 1e-4) << "vertex " << k;
}

void ExpectPoint(const f32* p, f32 x, f32 y, f32 z, const char* what) {
  EXPECT_NEAR(p[0], x, 1e-4) << what;
  EXPECT_NEAR(p[1], y, 1e-4) << what;
  EXPECT_NEAR(p[2], z, 1e-4) << what;
}

// Two nodes (the second a child), a skinned mesh on the child and a rigid
// morphing triangle on the root.
const char* kScaleScene = R"(
material
  flags 0x110
  fog 0xFF000000 100 1000
node name root pos 1 2 3
node name child pos 0 5 0 parent 0
mesh node 1 buffer 1 box -1 -1 -1 2 2 2
  bone 1
    sv 1 2 3 0 0 127 1 0
  prim 3 material 0
    v 1 0 0
    v 0 1 0
    v 0 0 1
    index 0 0 0
mesh node 0 box 0 0 0 1 1 1
  prim 3 material 0
    v 1 0 0
    v 0 1 0
    v 0 0 1
    centre 0.5 0.5 0.5
morph
  prim 3 material 0
    v 1 0 0
    v 0 1 0
    v 0 0 1
morph weight 0.5
  prim 3 material 0
    v 2 0 0
    v 0 2 0
    v 0 0 2
)";

TEST(RSceneGeometry, ScaleMultipliesNodesFogPositionsSkinAndChains) {
  RScene scene;
  LoadText(scene, kScaleScene);
  ASSERT_EQ(scene.meshCount, 2);
  scene.UpdateNodes();
  scene.nodes[1].flags |= PIVOT_HIDDEN;
  scene.meshes[0].flags &= static_cast<u16>(~MESH_SKIN_DIRTY);

  scene.Scale(2.0f);
  EXPECT_FLOAT_EQ(scene.materials[0].fogStart, 200.0f);
  EXPECT_FLOAT_EQ(scene.materials[0].fogEnd, 2000.0f);
  EXPECT_FALSE(scene.nodes[1].flags & PIVOT_HIDDEN);  // every node's flags were cleared
  ExpectPoint(scene.nodes[0].world.t, 2, 4, 6, "root");
  ExpectPoint(scene.nodes[1].world.t, 2, 14, 6, "child");
  EXPECT_TRUE(scene.meshes[0].flags & MESH_SKIN_DIRTY);  // its bone node was recomputed
  ExpectPoint(scene.meshes[0].skin->bones[0].vertices[0].position, 2, 4, 6, "skin vertex");
  ExpectVertex(scene.meshes[0].primitives[0], 0, 2, 0, 0);

  const RMesh& morphing = scene.meshes[1];
  ExpectPoint(morphing.box, 0, 0, 0, "box corner");
  ExpectPoint(morphing.box + 3, 2, 2, 2, "box size");
  ExpectPoint(morphing.primitives[0].centre, 1, 1, 1, "centre");
  ExpectVertex(morphing.primitives[0], 1, 0, 2, 0);
  ASSERT_NE(morphing.GetRest(), nullptr);
  ExpectVertex(morphing.GetRest()->primitives[0], 0, 2, 0, 0);
  ASSERT_NE(morphing.GetTarget(0), nullptr);
  ExpectVertex(morphing.GetTarget(0)->primitives[0], 2, 0, 0, 4);
}

TEST(RSceneGeometry, TransformMovesPrimitivesAndKeepsTheNodeHierarchy) {
  RScene scene;
  LoadText(scene, kScaleScene);
  scene.UpdateNodes();
  RMatrix oldWorld[2] = {scene.nodes[0].world, scene.nodes[1].world};

  // A quarter turn about z, then up by 7.
  RMatrix m;
  m.Identity();
  m.m[0] = 0.0f; m.m[1] = 1.0f;   // x -> y
  m.m[3] = -1.0f; m.m[4] = 0.0f;  // y -> -x
  m.SetTranslation(0.0f, 0.0f, 7.0f);
  scene.Transform(m);

  // The morphing mesh's own primitives move; its chain does not.
  const RMesh& morphing = scene.meshes[1];
  ExpectVertex(morphing.primitives[0], 0, 0, 1, 7);
  ExpectVertex(morphing.primitives[0], 1, -1, 0, 7);
  ExpectPoint(morphing.primitives[0].centre, -0.5f, 0.5f, 7.5f, "centre");
  ExpectVertex(morphing.GetRest()->primitives[0], 0, 1, 0, 0);

  // Each node's world placement is its old one followed by m.
  auto expectMoved = [&](const char* when) {
    for (int i = 0; i < 2; ++i) {
      RMatrix want;
      MulMatrix(&want, &oldWorld[i], &m);
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(scene.nodes[i].world.m[k], want.m[k], 1e-4) << when << i << k;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(scene.nodes[i].world.t[k], want.t[k], 1e-4) << when << i << k;
    }
  };
  expectMoved("transformed ");
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(scene.nodes[i].flags & (PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID)) << i;
  // Updating the nodes again keeps the child where the transform put it:
  // its local placement is relative to its parent's new placement.
  scene.UpdateNodes();
  expectMoved("updated ");
  ExpectPoint(&scene.nodes[0].transform.position.x, -2, 1, 10, "root local position");
}

// Two square panels (two-sided, two triangles each) facing z, placed by
// nodes at z = 10 and z = 20.
std::string Panels() {
  std::string text = "material\n  flags 0x11\nnode pos 0 0 10\nnode pos 0 0 20\n";
  for (int node = 0; node < 2; ++node) {
    text += "mesh node " + std::to_string(node) + " box -1 -1 0 2 2 0\n  prim 3 material 0\n";
    for (const char* corner : {"-1 -1", "1 -1", "1 1", "-1 -1", "1 1", "-1 1"})
      text += std::string("    v ") + corner + " 0\n";
  }
  return text;
}
const std::string kPanels = Panels();

TEST(RSceneRay, NearestHitOverEveryMesh) {
  RScene scene;
  LoadText(scene, kPanels.c_str());
  scene.UpdateNodes();
  struct Case {
    const char* what;
    f32 origin[3];
    f32 direction[3];
    f32 distance;  // in
    bool hideFirst;
    bool hit;
    f32 expected;  // distance out
  } cases[] = {
      {"both in the way: the nearer", {0, 0, 0}, {0, 0, 1}, 1000, false, true, 10},
      {"direction not normalised", {0, 0, 0}, {0, 0, 3}, 1000, false, true, 10},
      {"the nearer hidden", {0, 0, 0}, {0, 0, 1}, 1000, true, true, 20},
      {"starting between them", {0.5f, 0.5f, 15}, {0, 0, 1}, 1000, false, true, 5},
      {"from behind, two-sided", {0, 0, 30}, {0, 0, -1}, 1000, false, true, 10},
      {"away from both", {0, 0, 0}, {0, 0, -1}, 1000, false, false, 1000},
      {"beside both", {3, 0, 0}, {0, 0, 1}, 1000, false, false, 1000},
      {"not nearer than the given distance", {0, 0, 0}, {0, 0, 1}, 9, false, false, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene.meshes[0].SetHidden(c.hideFirst);
    f32 distance = c.distance;
    f32 normal[3] = {0, 0, 0};
    EXPECT_EQ(scene.RayIntersect(c.origin, c.direction, &distance, normal), c.hit);
    EXPECT_NEAR(distance, c.expected, 1e-4);
    if (c.hit) {
      EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-5);
    }
    f32 again = c.distance;
    EXPECT_EQ(scene.RayIntersect(c.origin, c.direction, &again, nullptr), c.hit);  // no normal wanted
  }
}

TEST(RSceneRay, PickScreenThroughTheRendererCamera) {
  RScene scene;
  LoadText(scene, kPanels.c_str());
  scene.UpdateNodes();
  const View savedCamera = BlueRoses::GetCamera();
  BlueRoses::SetScreenWidth(640);
  BlueRoses::SetScreenHeight(480);
  BlueRoses::SetFov(0.7853982f);
  BlueRoses::ComputeProjection(0.75f);
  // The eye 100 units before the panels, looking along +z; then the same
  // eye turned round to look along -z from the other side.
  RMatrix placement;
  placement.Identity();
  placement.SetTranslation(0, 0, -100);
  BlueRoses::GetCamera().Init(&placement);
  struct Case {
    s32 pixel[2];
    bool hit;
    f32 distance;
  } cases[] = {
      {{0, 0}, true, 110},
      {{1000, 0}, false, 5000},
      {{0, -1000}, false, 5000},
  };
  for (const Case& c : cases) {
    f32 distance = 5000;
    f32 normal[3];
    EXPECT_EQ(scene.PickScreen(c.pixel, &distance, normal), c.hit) << c.pixel[0] << " " << c.pixel[1];
    EXPECT_NEAR(distance, c.distance, 1e-3);
  }
  placement.m[0] = -1.0f;  // half a turn about y
  placement.m[8] = -1.0f;
  placement.SetTranslation(0, 0, 100);
  BlueRoses::GetCamera().Init(&placement);
  f32 distance = 5000;
  const s32 centre[2] = {0, 0};
  EXPECT_TRUE(scene.PickScreen(centre, &distance, nullptr));
  EXPECT_NEAR(distance, 80.0f, 1e-3);
  BlueRoses::GetCamera() = savedCamera;
}

TEST(RSceneMeshes, ReplaceMeshExchangesContentsAndKeepsThePlacement) {
  RScene scene;
  LoadText(scene, kPanels.c_str());
  RMesh* fresh = new RMesh;
  fresh->flags = 0x0042 | MESH_OWN_POSITION;
  fresh->placement = std::malloc(sizeof(RVector));
  static_cast<RVector*>(fresh->placement)->Set(9, 9, 9);
  fresh->primitives = new Primitive[1];
  fresh->primitiveCount = 1;
  meshtest::Fill(fresh->primitives[0], 0x10, {{meshtest::V(1, 2, 3)}});
  fresh->box[4] = 77.0f;
  Primitive* freshPrimitives = fresh->primitives;
  Primitive* oldPrimitives = scene.meshes[1].primitives;

  EXPECT_TRUE(scene.ReplaceMesh(1, fresh));
  const RMesh& placed = scene.meshes[1];
  EXPECT_EQ(placed.primitives, freshPrimitives);
  EXPECT_EQ(placed.GetPriority(), 0x42u);
  EXPECT_FLOAT_EQ(placed.box[4], 77.0f);
  EXPECT_EQ(placed.GetNode(), &scene.nodes[1]);  // the placement that was there
  EXPECT_EQ(placed.GetOwnPosition(), nullptr);
  // The given mesh now owns the replaced contents and its own position.
  EXPECT_EQ(fresh->primitives, oldPrimitives);
  ASSERT_NE(fresh->GetOwnPosition(), nullptr);
  EXPECT_FLOAT_EQ(fresh->GetOwnPosition()->x, 9.0f);
  delete fresh;  // frees the old contents once (the scene keeps the new ones)

  LogRecorder log;
  RMesh spare;
  EXPECT_FALSE(scene.ReplaceMesh(2, &spare));
  EXPECT_FALSE(scene.ReplaceMesh(-1, &spare));
  EXPECT_FALSE(scene.ReplaceMesh(0, nullptr));
  EXPECT_TRUE(log.Contains("RScene::ReplaceMesh", 'E'));
  EXPECT_EQ(scene.meshes[0].primitiveCount, 1);
}

TEST(RSceneMeshes, AMeshThatChangesHandsOwnsItsBlocksAfterItsSceneIsGone) {
  // A loaded scene's blocks lie in its file bytes: a mesh given away takes
  // copies of its own, equal to them, that outlive the scene.
  std::unique_ptr<RScene> scene(new RScene);
  LoadText(*scene, kPanels.c_str());
  ASSERT_NE(scene->fileBytes, nullptr);
  const Primitive& loaded = scene->meshes[1].primitives[0];
  ASSERT_TRUE(loaded.borrowed & PRIM_BORROWS_VERTICES);
  const std::vector<u8> expected(loaded.vertices, loaded.vertices + loaded.vertexBytes);
  RMesh taken;
  ASSERT_TRUE(scene->ReplaceMesh(1, &taken));
  scene.reset();
  ASSERT_EQ(taken.primitiveCount, 1);
  const Primitive& own = taken.primitives[0];
  EXPECT_EQ(own.borrowed, 0);
  ASSERT_EQ(own.vertexBytes, expected.size());
  EXPECT_EQ(std::vector<u8>(own.vertices, own.vertices + own.vertexBytes), expected);
}

TEST(RSceneMeshes, DumpMaterialsNamesTexturesAndTheirUsers) {
  TextureFiles files;
  files.WriteBMP("t_wall", 2, 2, 8, {0x000000, 0xFFFFFF}, [](int, int) { return 1; });
  files.WriteBMP("t_glass", 2, 2, 8, {0x000000, 0xFFFFFF}, [](int, int) { return 1; });
  DataRootScope dataRoot(files.Name(""));
  {
    RScene scene;
    LoadText(scene, R"(
material
  map 0 t_wall
  map 3 t_glass
material
  map 0 t_glass
node
mesh node 0
  prim 3 material 0
    v 0 0 0
    v 1 0 0
    v 0 1 0
  prim 3 material 0
    v 0 0 0
    v 1 0 0
    v 0 1 0
)");
    LogRecorder log;
    scene.DumpMaterials();
    EXPECT_TRUE(log.Contains("* t_wall (2)", 'I'));
    EXPECT_TRUE(log.Contains("* t_glass (2)", 'I'));
    EXPECT_TRUE(log.Contains("  t_glass (0)", 'I'));
  }
}

TEST(RSceneMeshes, MeshGroupCounts) {
  RScene scene;
  LoadText(scene, kPanels.c_str());
  // Group 0: meshes 1 and 0; group 1 empty; group 2: mesh 1; group 3 starts
  // past the lists; group 4 announces more meshes than the lists hold.
  const u16 lists[] = {2, 1, 0, 1, 1, 9, 0};
  const s16 starts[] = {0, -1, 3, 40, 5};
  const MeshGroup groups = {&scene, lists, 7, starts, 5};
  LogRecorder log;
  const s32 expected[] = {2, 0, 1, 0, 0, 0};
  for (s32 g = 0; g < 6; ++g) EXPECT_EQ(groups.GetCount(g), expected[g]) << g;
  EXPECT_EQ(groups.GetCount(-1), 0);
  EXPECT_TRUE(log.Contains("MeshGroup: group 3", 'E'));
  EXPECT_TRUE(log.Contains("MeshGroup: group 4", 'E'));
}

// Copies move every pointer into the copy's own arrays: skin node arrays,
// placements and materials along whole morph chains; a placement outside the
// scene's nodes is dropped, shared materials stay the source's.
TEST(RSceneCopies, PointersMoveIntoTheCopysArrays) {
  RScene scene;
  LoadText(scene, kScaleScene);
  RPivot outside;
  outside.Reset();
  RMesh& morphing = scene.meshes[1];
  morphing.GetTarget(0)->placement = &scene.nodes[1];

  struct Case {
    u16 flags;
    bool sharedMaterials;
  } cases[] = {{1, false}, {SCENE_SHARED_MATERIALS, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    scene.meshes[0].placement = &scene.nodes[1];
    RScene* copy = scene.Clone(c.flags);
    ASSERT_NE(copy, nullptr);
    const RMaterial* materials = c.sharedMaterials ? scene.materials : copy->materials;
    EXPECT_EQ(c.sharedMaterials, copy->materials == scene.materials);
    ASSERT_NE(copy->meshes[0].skin, nullptr);
    EXPECT_EQ(copy->meshes[0].skin->nodes, copy->nodes);
    EXPECT_EQ(copy->meshes[0].GetNode(), &copy->nodes[1]);
    EXPECT_EQ(copy->meshes[0].primitives[0].material, &materials[0]);
    const RMesh& chain = copy->meshes[1];
    EXPECT_EQ(chain.GetNode(), &copy->nodes[0]);
    ASSERT_NE(chain.GetTarget(0), nullptr);
    EXPECT_EQ(chain.GetTarget(0)->GetNode(), &copy->nodes[1]);
    EXPECT_EQ(chain.GetTarget(0)->primitives[0].material, &materials[0]);
    delete copy;

    scene.meshes[0].placement = &outside;  // not one of the scene's nodes
    copy = scene.Clone(c.flags);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->meshes[0].GetNode(), nullptr);
    delete copy;
  }
  scene.meshes[0].placement = &scene.nodes[1];
}

}  // namespace
