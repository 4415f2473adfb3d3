// What the game codes against in the scene runtime, group by group: actors
// and templates, node pools, behaviours and transitions, channels, menus,
// message boxes, screens and fades, levels, timelines and the save base.
// Each test holds the promises of one group; the runtime's own tests cover
// the machinery behind them.
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/render/RImage.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/REventTable.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tools/lib/SceneWriter.h"

namespace {

// A quad placed by node 0, with material m.
std::string Quad(int material) {
  return "mesh node 0 box -1 -1 0 2 2 0\n  prim 1 material " + std::to_string(material) +
         "\n    v -1 -1 0 uv 0 0 n 0 0 -1\n    v 1 -1 0 uv 1 0 n 0 0 -1\n"
         "    v -1 1 0 uv 0 1 n 0 0 -1\n    v 1 1 0 uv 1 1 n 0 0 -1\n";
}

// "bones": four nodes in a chain and three materials; "flat": one node and
// one material.
const std::string kBones = "version 14\n"
                           "material\n  diffuse 0xFF808080\n  ambient 0xFF808080\n"
                           "material\n  diffuse 0xFF808080\n  ambient 0xFF808080\n"
                           "material\n  diffuse 0xFF808080\n  ambient 0xFF808080\n"
                           "node name n0\nnode name n1 parent 0\nnode name n2 parent 1\n"
                           "node name n3 parent 2 pos 5 0 0\n" +
                           Quad(0) + Quad(1) + Quad(2);
const std::string kFlat = "version 14\nmaterial\n  diffuse 0xFF808080\nnode name n0\n" + Quad(0);

class GameContract : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"/objects", "/menu", "/template"}) ::mkdir((dir_.path + d).c_str(), 0755);
    WriteScene(kBones, "/objects/bones.r");
    WriteScene(kFlat, "/objects/flat.r");
    // A picture made by our tools for the vehicle fixtures.
    Copy(DataRootScope::Fixture("vehicles") + "/vehicles/ambient_default.tga", "/objects/skin.tga");
    Copy(DataRootScope::Fixture("menuroot") + "/menu/b_btn.bmp", "/menu/b_btn.bmp");
    root_.emplace(dir_.path);
    RFile::ChangeDir("/objects", false);
  }
  void TearDown() override {
    pool().Clear();
    root_.reset();
  }
  // Pictures come from the fixtures our tools made.
  void Copy(const std::string& from, const char* to) {
    std::ifstream in(from, std::ios::binary);
    ASSERT_TRUE(in.good()) << from;
    std::ofstream out(dir_.path + to, std::ios::binary);
    out << in.rdbuf();
  }
  void WriteScene(const std::string& text, const char* name) {
    SceneDesc scene;
    std::string error;
    ASSERT_TRUE(ParseSceneText(text.c_str(), scene, error)) << error;
    ASSERT_TRUE(WriteSceneFile(scene, (dir_.path + name).c_str(), &error)) << error;
  }
  bool Load(const std::string& text) {
    RDb store;
    if (!scenetest::LoadStore(store, text, 20, "contract")) return false;
    const bool loaded = pool().Load(store, "contract");
    RFile::ChangeDir("/objects", false);
    return loaded;
  }
  NodePool& pool() { return current_.pool; }
  Actor* ById(u32 id) { return pool().FindById(id); }
  // A menu of an inline template made of the keys.
  Menu* InlineMenu(const std::string& keys) {
    RDb store;
    EXPECT_TRUE(scenetest::LoadStore(store, "[M]\n" + keys, 20, "inline"));
    NodeEvent* t = NodeEvent::Create(CLASS_MENU);
    NodeEvent::Read(t, store, "M", CLASS_MENU, "inline");
    t->refCount = 1;
    Actor* a = pool().CreateActor(t);
    RFile::ChangeDir("/objects", false);
    return Menu_Cast(a);
  }

  TempDir dir_;
  std::optional<DataRootScope> root_;
  scenetest::CleanRegistry registry_;
  scenetest::FrameTime dt_{0.1f};
  scenetest::CurrentPool current_;
};

// ---------------------------------------------------------------------------
// Actors and templates

// SetMesh shows a scene of the scene list by name: the same name again
// changes nothing, another name releases the old scene, the empty name
// leaves none; an actor of flag 0x200 gets a private copy hung on its node.
TEST_F(GameContract, ActorSetMeshTakesScenesByName) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 2\n"
                   "[Generic_0]\nid _id = 1\n"
                   "[Generic_1]\nid _id = 2\nu16 flag0 = 0x200\n"));
  Actor* shared = ById(1);
  Actor* own = ById(2);
  ASSERT_TRUE(shared && own);
  ASSERT_EQ(shared->GetScene(), nullptr);  // helpers show no scene of their own

  shared->SetMesh("bones");
  RScene* bones = shared->GetScene();
  ASSERT_NE(bones, nullptr);
  EXPECT_EQ(bones, GetSceneList().Find(Hash("bones")));
  ASSERT_EQ(GetSceneList().Get(Hash("bones")), bones);  // the test's own reference keeps it
  const u16 refs = bones->refCount;
  shared->SetMesh("BONES");  // names fold case: the scene it shows already
  EXPECT_EQ(shared->GetScene(), bones);
  EXPECT_EQ(bones->refCount, refs);

  own->SetMesh("bones");
  RScene* copy = own->GetScene();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, bones);
  EXPECT_EQ(copy->nodes[0].parent, &own->GetTransform());
  EXPECT_EQ(copy->nodes[1].parent, &copy->nodes[0]);
  for (u16 i = 0; i < copy->nodeCount; ++i) EXPECT_EQ(copy->nodes[i].user, own->GetId()) << i;
  EXPECT_EQ(bones->nodes[0].parent, nullptr);  // the shared scene is untouched

  shared->SetMesh("flat");
  EXPECT_EQ(shared->GetScene(), GetSceneList().Find(Hash("flat")));
  EXPECT_EQ(bones->refCount, refs - 1);
  GetSceneList().Release(bones);
  shared->SetMesh(Hash());
  EXPECT_EQ(shared->GetScene(), nullptr);

  LogRecorder log;
  own->SetMesh("nowhere");
  EXPECT_EQ(own->GetScene(), nullptr);
  EXPECT_TRUE(log.Contains("nowhere", 'E'));
}

// What pointed into the old scene follows the actor to the new one: its
// timeline's node tracks and the actors hung on its nodes move to the same
// index, or let go when the new scene has no such node.
TEST_F(GameContract, ActorSetMeshMovesWhatHangsOnTheOldScene) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 3\n"
                   "[Generic_0]\nid _id = 1\nu16 flag0 = 0x200\n"
                   "[Generic_1]\nid _id = 2\n"
                   "[Generic_2]\nid _id = 3\n"));
  Actor* owner = ById(1);
  owner->SetMesh("bones");
  RScene* old = owner->GetScene();
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(old->nodeCount, 4);
  std::unique_ptr<REventTable> timeline(new REventTable(owner));
  REvent* near = timeline->NewEvent(EvtNodePos, 1);
  REvent* far = timeline->NewEvent(EvtNodeRot, 1);
  near->target = &old->nodes[0];
  far->target = &old->nodes[3];
  owner->SetTimeline(timeline.get());
  ById(2)->LinkToNode(&old->nodes[0]);
  ById(3)->LinkToNode(&old->nodes[3]);

  owner->SetMesh("bones2");  // missing: no scene, everything lets go
  EXPECT_EQ(near->target, nullptr);
  EXPECT_EQ(ById(2)->GetTransform().parent, nullptr);
  owner->SetMesh("bones");
  RScene* now = owner->GetScene();
  near->target = &now->nodes[0];
  far->target = &now->nodes[3];
  ById(2)->LinkToNode(&now->nodes[0]);

  owner->SetMesh("flat");
  RScene* flat = owner->GetScene();
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(near->target, &flat->nodes[0]);
  EXPECT_EQ(far->target, nullptr);
  EXPECT_EQ(ById(2)->GetTransform().parent, &flat->nodes[0]);
  EXPECT_EQ(ById(3)->GetTransform().parent, nullptr);
  owner->SetTimeline(nullptr);
}

// A menu asked through its actor base does what a menu does: its images
// go, the scene comes from "/objects" whatever the current folder, and its
// materials are marked as a menu's (flag 0x4000).
TEST_F(GameContract, MenuSetMeshThroughTheActorBase) {
  Menu* menu = InlineMenu("bool bImage = 1\nname MeshName = b_btn\n");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->HasImageTable());
  ASSERT_NE(menu->GetMainTexture(), nullptr);
  RFile::ChangeDir("/menu", false);
  Actor* actor = menu;
  actor->SetMesh("bones");
  EXPECT_FALSE(menu->HasImageTable());
  EXPECT_EQ(menu->GetMainTexture(), nullptr);
  ASSERT_NE(menu->GetScene(), nullptr);
  EXPECT_EQ(menu->GetScene()->name, Hash("bones"));
  for (u16 i = 0; i < menu->GetScene()->materialCount; ++i)
    EXPECT_TRUE(menu->GetScene()->materials[i].flags & 0x4000) << i;
  EXPECT_STREQ(RFile::GetCurrentDir(), "/menu");
  RScene* shown = menu->GetScene();
  actor->SetMesh("bones");  // shown already: kept
  EXPECT_EQ(menu->GetScene(), shown);
  menu->SetImageOrMesh("b_btn");  // a 2D template goes back to its images
  EXPECT_TRUE(menu->HasImageTable());
  EXPECT_EQ(menu->GetScene(), nullptr);
}

// The material list ends with 255; indexes past the scene's materials are
// skipped. Colour: mask 0x2 the diffuse, 0x4 the emission, the ambient
// (0, 0, 0, 1) always. Texture: the named picture of the current folder in
// the slot.
TEST_F(GameContract, ActorMaterialsTakeColourAndTextureByList) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n"));
  Actor* a = ById(1);
  a->SetMesh("bones");
  RScene* s = a->GetScene();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->materialCount, 3);
  const u8 list[] = {0, 2, 9, 255, 1};  // 9 is past the materials, 1 after the end
  const struct {
    u32 mask;
    bool diffuse, emission;
  } cases[] = {{0x2, true, false}, {0x4, false, true}, {0x6, true, true}, {0x0, false, false}};
  for (const auto& c : cases) {
    a->SetMesh(Hash());
    a->SetMesh("bones");
    s = a->GetScene();
    a->SetMaterialColor(0xFF0000FFu, list, c.mask);  // red
    for (u8 m : {0, 2}) {
      const RMaterial& mat = s->materials[m];
      EXPECT_EQ(mat.diffuse[0] == 1.0f && mat.diffuse[1] == 0.0f, c.diffuse) << c.mask << " material " << int(m);
      EXPECT_EQ(mat.emission[0] == 1.0f && mat.emission[1] == 0.0f, c.emission) << c.mask;
      EXPECT_EQ(mat.ambient[0], 0.0f);
      EXPECT_EQ(mat.ambient[3], 1.0f);
    }
    EXPECT_NE(s->materials[1].ambient[0], 0.0f) << "material 1 stands after the end";
  }
  a->SetMaterialTexture("skin", list, 2);
  for (u8 m : {0, 2}) {
    const RTexture* t = s->materials[m].maps[2];
    ASSERT_NE(t, nullptr) << static_cast<int>(m);
    ASSERT_NE(t->GetImage(), nullptr);
    EXPECT_STREQ(t->GetImage()->name.GetName(), "skin");
  }
  EXPECT_EQ(s->materials[1].maps[2], nullptr);
  a->SetMaterialTexture(Hash(), list, 2);  // the empty name takes it off
  EXPECT_EQ(s->materials[0].maps[2], nullptr);
  // No scene, no list: nothing to do.
  a->SetMesh(Hash());
  a->SetMaterialColor(0, list, 0x6);
  a->SetMaterialTexture("skin", nullptr, 0);
}

}  // namespace
