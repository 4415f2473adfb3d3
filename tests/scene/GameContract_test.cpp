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

#include "engine/core/GameString.h"
#include "engine/core/Platform.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RMatrix.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/render/RImage.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Entity.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/REventTable.h"
#include "tests/scene/GameInfoTestKit.h"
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
    Copy(DataRootScope::Fixture("menuroot") + "/menu/k_b_btn.bmp", "/menu/k_b_btn.bmp");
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

// Small queries the game asks of any actor: the class tests, the box, the
// hit test (entities and menus answer through their class, the others 0).
TEST_F(GameContract, ActorQueriesByClass) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Entity = 1\nint N_Switch = 3\nint N_Generic = 1\n"
                   "[Entity_0]\nid _id = 1\n"
                   "[Switch_0]\nid _id = 2\nname bhv = DOOR_START_TEMP\n"
                   "[Switch_1]\nid _id = 3\nname bhv = DOOR_START\n"
                   "[Switch_2]\nid _id = 4\n"
                   "[Generic_0]\nid _id = 5\nname bhv = DOOR_START_TEMP\n"
                   "vec3 bbox.pos = 1 2 3\nvec3 bbox.dim = 4 5 6\n"));
  const struct {
    u32 id;
    bool entity, startDoorTemp;
  } cases[] = {{1, true, false}, {2, false, true}, {3, false, false}, {4, false, false}, {5, false, false}};
  for (const auto& c : cases) {
    const Actor* a = ById(c.id);
    ASSERT_NE(a, nullptr) << c.id;
    EXPECT_EQ(a->IsEntity(), c.entity) << c.id;
    EXPECT_EQ(a->IsStartDoorTemp(), c.startDoorTemp) << c.id;
  }
  Actor* generic = ById(5);
  const f32* box = generic->GetBox();
  EXPECT_EQ(box[0], 1.0f);
  EXPECT_EQ(box[5], 6.0f);
  const f32 fitted[6] = {-1, -2, -3, 2, 4, 6};
  generic->SetBox(fitted);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(generic->GetBox()[i], fitted[i]) << i;

  // A 2D menu with a hit mask: the actor's answer is the menu's own.
  Menu* menu = InlineMenu("bool bImage = 1\nname MeshName = b_btn\n");
  ASSERT_NE(menu->GetMask(), nullptr);
  menu->GetTransform().flags = 0;
  menu->GetTransform().UpdateWorld();
  const Actor* asActor = menu;
  s32 hits = 0;
  for (s32 y = -40; y <= 40; y += 2) {
    for (s32 x = -40; x <= 40; x += 2) {
      const s32 p[2] = {x, y};
      const s32 own = menu->HitTest(p, nullptr);
      hits += own;
      ASSERT_EQ(asActor->HitTest(p, nullptr), own) << x << "," << y;
      ASSERT_EQ(generic->HitTest(p, nullptr), 0);
    }
  }
  EXPECT_GT(hits, 0);
}

// PlaceAtNode puts the actor where a node is in the world, through its own
// parent when it has one, and makes that its rest placement.
TEST_F(GameContract, ActorPlaceAtNode) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 3\n"
                   "[Generic_0]\nid _id = 1\nvec3 Pos = 100 0 0\nraw:31 Rot = 00000000 00000000 f304353f f304353f\n"
                   "[Generic_1]\nid _id = 2\nvec3 Pos = 5 6 7\n"
                   "[Generic_2]\nid _id = 3\nvec3 Pos = -40 10 0\nvec3 Scale = 2 2 2\n"));
  Actor* target = ById(1);
  Actor* loose = ById(2);
  Actor* child = ById(3);
  RPivot& node = target->GetTransform();
  node.UpdateWorld();
  const f32 local[3] = {0, 0, 30};  // a point 30 along the target's z
  RVector along;
  along.Set(local[0], local[1], local[2]);
  child->LinkToNode(&ById(2)->GetTransform());  // the child hangs on the loose actor first
  for (Actor* a : {loose, child}) {
    SCOPED_TRACE(a->GetId());
    a->PlaceAtNode(&node);
    a->GetTransform().UpdateWorld();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a->GetTransform().world.t[i], node.world.t[i], 1e-3f) << i;
    RVector mine, theirs;
    MulVectorMatrix(&mine, &along, &a->GetTransform().world);
    MulVectorMatrix(&theirs, &along, &node.world);
    EXPECT_NEAR(mine.x, theirs.x, 1e-3f);
    EXPECT_NEAR(mine.z, theirs.z, 1e-3f);
    const RTransform& rest = a->GetRest();
    EXPECT_EQ(rest.position.x, a->GetTransform().transform.position.x);
    EXPECT_EQ(rest.rotation.w, a->GetTransform().transform.rotation.w);
  }
  EXPECT_NE(child->GetTransform().transform.position.x, loose->GetTransform().transform.position.x);
  loose->PlaceAtNode(nullptr);  // nothing
}

// The timeline helpers: a track back to its loop start, and the two
// questions on the timeline state (an entity answers the same through its
// animations).
TEST_F(GameContract, ActorTimelineHelpers) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 1\nint N_Entity = 1\n[Generic_0]\nid _id = 1\n[Entity_0]\nid _id = 2\n"));
  Actor* a = ById(1);
  std::unique_ptr<REventTable> timeline(new REventTable(a));
  REvent* pos = timeline->SetEvent(EvtPos, a, true);
  ASSERT_NE(pos, nullptr);
  const f32 keys[3][3] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  for (s16 k = 0; k < 3; ++k) pos->AddKey(keys[k], sizeof keys[k], static_cast<s16>(k * 10), true);
  pos->loopStart = 10;
  pos->loopStop = 20;
  a->SetTimeline(timeline.get());
  REvent::SetFrame(pos, 18.0f, true);
  a->RewindEvent(EvtPos);
  EXPECT_EQ(pos->time, 10.0f);
  EXPECT_NEAR(a->GetTransform().transform.position.x, a->GetRest().position.x + 10.0f, 1e-4f);
  pos->loopStart = -1;  // no loop: back to the first frame
  a->RewindEvent(EvtPos);
  EXPECT_EQ(pos->time, 0.0f);
  a->RewindEvent(EvtRot);  // no such track: nothing
  a->SetTimeline(nullptr);

  const struct {
    u8 state;
    bool idle, ended;
  } cases[] = {{0x00, true, false}, {0x01, false, false}, {0x02, true, false}, {0x04, true, true},
               {0x05, false, false}, {0x14, true, true},  {0x11, false, false}, {0x06, true, false}};
  for (Actor* actor : {ById(1), ById(2)}) {
    for (const auto& c : cases) {
      actor->SetTimelineState(c.state);
      EXPECT_EQ(actor->IsTimelineIdle(), c.idle) << actor->GetId() << " state " << int(c.state);
      EXPECT_EQ(actor->IsTimelineEnded(), c.ended) << actor->GetId() << " state " << int(c.state);
    }
  }
  Entity* e = static_cast<Entity*>(ById(2));
  e->SetTimelineState(0x01);
  EXPECT_EQ(e->IsTimelineIdle(), e->IsAnimOver() != 0);
}

// The linked actor is the actor the level's coordinate link hung this one
// on: kept after the links resolve, gone when that actor is deleted.
TEST_F(GameContract, LinkedActorFollowsTheCoordinateLink) {
  LogRecorder log;
  ASSERT_TRUE(Load("[LEVEL]\nint N_Entity = 1\nint N_Generic = 5\n"
                   "[Entity_0]\nid _id = 1\n"  // no scene: a bone offset fails
                   "[Generic_0]\nid _id = 2\n"
                   "[Generic_1]\nid _id = 3\nid Coord_Super_id = 2\nu16 Coord_Super_offset = 255\n"
                   "[Generic_2]\nid _id = 4\nid Coord_Super_id = 1\nu16 Coord_Super_offset = 3\n"
                   "[Generic_3]\nid _id = 5\nid Coord_Super_id = 9\nu16 Coord_Super_offset = 255\n"
                   "[Generic_4]\nid _id = 6\nid Coord_Super_id = 2\nu16 Coord_Super_offset = 255\n"));
  const struct {
    u32 id;
    u32 linked;  // 0 none
  } cases[] = {{2, 0}, {3, 2}, {4, 0}, {5, 0}, {6, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(ById(c.id)->GetLinkedActor(), c.linked ? ById(c.linked) : nullptr) << c.id;
  EXPECT_EQ(ById(3)->GetTransform().parent, &ById(2)->GetTransform());

  ById(6)->SetLinkedActor(ById(1));  // the game may point it elsewhere
  pool().Delete(ById(2));
  EXPECT_EQ(ById(3)->GetLinkedActor(), nullptr);
  EXPECT_EQ(ById(3)->GetTransform().parent, nullptr);
  EXPECT_EQ(ById(6)->GetLinkedActor(), ById(1));
  pool().Delete(ById(1));
  EXPECT_EQ(ById(6)->GetLinkedActor(), nullptr);
}

// ---------------------------------------------------------------------------
// Node pools

// Walks by class over all actors and over the active ones, ForEach that
// stops on 0, the class folders, and the two ways into the update list: an
// actor is listed once whatever it was, so it updates once a frame.
TEST_F(GameContract, NodePoolWalksAndActivation) {
  static const BehaviorTransition stay[] = {{nullptr, -1.0f, -1}};
  struct Count : BehaviorData {
    void Step(void* owner) { ++static_cast<Actor*>(owner)->userTime; }
  };
  static const BehaviorState states[] = {{AsHandler(&Count::Step), stay, 1, "COUNT"}};
  RegisterAI([]() -> CBehavior* { return new CBehavior(states, 1, new Count); }, Hash("AI_Count"), CLASS_GENERIC);
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 4\nint N_Switch = 1\n"
                   "[Generic_0]\nid _id = 1\nu16 flag0 = 1\nname bhv = AI_Count\n"
                   "[Generic_1]\nid _id = 2\nu16 flag0 = 0\nname bhv = AI_Count\n"
                   "[Generic_2]\nid _id = 3\nu16 flag0 = 1\nname bhv = AI_Count\n"
                   "[Generic_3]\nid _id = 4\nu16 flag0 = 0\nname bhv = AI_Count\n"
                   "[Switch_0]\nid _id = 5\nu16 flag0 = 1\n"));
  std::vector<u32> all, active;
  for (Actor* a = pool().FindFirstByClass(CLASS_GENERIC); a; a = pool().FindNextByClass(CLASS_GENERIC))
    all.push_back(a->GetId());
  for (Actor* a = pool().FindFirstActiveByClass(CLASS_GENERIC); a; a = pool().FindNextActiveByClass(CLASS_GENERIC))
    active.push_back(a->GetId());
  EXPECT_EQ(all, (std::vector<u32>{1, 2, 3, 4}));
  EXPECT_EQ(active, (std::vector<u32>{1, 3}));
  EXPECT_EQ(pool().FindFirstActiveByClass(CLASS_CAMERA), nullptr);
  EXPECT_EQ(pool().FindNextActiveByClass(CLASS_CAMERA), nullptr);

  struct Visit {
    std::vector<u32> seen;
    u32 stopAt;
  } visit{{}, 3};
  auto f = [](Actor* a, void* arg) -> s32 {
    Visit* v = static_cast<Visit*>(arg);
    v->seen.push_back(a->GetId());
    return a->GetId() == v->stopAt ? 0 : 1;
  };
  EXPECT_EQ(pool().ForEach(f, &visit, false), 0);  // creation order: the switch class comes first
  EXPECT_EQ(visit.seen, (std::vector<u32>{5, 1, 2, 3}));
  visit = {{}, 99};
  EXPECT_EQ(pool().ForEach(f, &visit, true), 1);
  EXPECT_EQ(visit.seen, (std::vector<u32>{5, 1, 3}));

  const struct {
    u32 classId;
    const char* folder;
  } folders[] = {{CLASS_ENTITY, "/objects"}, {CLASS_SWITCH, "/objects"}, {CLASS_EFFECT, "/atom"},
                 {CLASS_MENU, "/menu"},      {CLASS_SOUND, "/objects"},  {CLASS_VEHICLE, "/objects"}};
  for (const auto& c : folders) EXPECT_STREQ(NodePool::GetDirData(c.classId), c.folder) << c.classId;

  ById(2)->Activate();  // active, not listed
  ById(1)->Deactivate();
  EXPECT_TRUE(pool().PushActivate(ById(1)));  // listed, inactive
  EXPECT_TRUE(pool().PushActivate(ById(2)));
  EXPECT_TRUE(pool().PushActivate(ById(3)));  // listed and active already
  EXPECT_TRUE(pool().AddActivate(ById(4)));
  EXPECT_TRUE(pool().PushActivate(ById(4)));
  EXPECT_FALSE(pool().PushActivate(nullptr));
  for (u32 id = 1; id <= 4; ++id) ById(id)->userTime = 0.0f;
  pool().Update();
  for (u32 id = 1; id <= 4; ++id) {
    EXPECT_TRUE(ById(id)->IsActive()) << id;
    EXPECT_EQ(ById(id)->userTime, 1.0f) << id;
  }
  EXPECT_EQ(pool().GetUpdateList().Count(), 5);
}

// ---------------------------------------------------------------------------
// Behaviours

struct Probe : BehaviorData {};
const BehaviorTransition kStay[] = {{nullptr, -1.0f, -1}};
const BehaviorTransition kBadJump[] = {{nullptr, 0.0f, 3}};
const BehaviorState kProbeStates[] = {{nullptr, kBadJump, 1, "PROBE_JUMP"}, {nullptr, kStay, 1, "PROBE_STAY"}};
CBehavior* MakeProbe() { return new CBehavior(kProbeStates, 2, new Probe); }
CBehavior* MakeOther() { return new CBehavior(kProbeStates + 1, 1, new Probe); }
void RegisterGameProbe() { RegisterAI(MakeOther, Hash("Game Probe"), CLASS_GENERIC); }

struct Made {
  std::string name;
  u32 classId;
  CBehavior* behavior;
};
std::vector<Made>* g_made = nullptr;
void Observe(const Hash& name, u32 classId, CBehavior* behavior) {
  if (g_made) g_made->push_back({name.GetName(), classId, behavior});
}

// The game registers its behaviours beside the engine's; an observer hears
// of every behaviour made (never of a miss); a jump to a state outside the
// table stops the behaviour with the system's message and the actor goes
// on without it.
TEST_F(GameContract, BehavioursRegistrationObserverAndWrongJumps) {
  RegisterAI(MakeProbe, Hash("Engine Probe"), CLASS_GENERIC);
  SetGameAiRegistration(nullptr);
  EXPECT_FALSE(RunGameAiRegistration());
  SetGameAiRegistration(RegisterGameProbe);
  EXPECT_TRUE(RunGameAiRegistration());
  EXPECT_EQ(GetAiLists()[CLASS_GENERIC].count, 2u);

  std::vector<Made> made;
  g_made = &made;
  const BehaviorObserver before = SetBehaviorObserver(Observe);
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 3\n"
                   "[Generic_0]\nid _id = 1\nu16 flag0 = 1\nname bhv = Engine Probe\n"
                   "[Generic_1]\nid _id = 2\nu16 flag0 = 1\nname bhv = Game Probe\n"
                   "[Generic_2]\nid _id = 3\nu16 flag0 = 1\nname bhv = Nobody\n"));
  EXPECT_EQ(SetBehaviorObserver(before), Observe);
  g_made = nullptr;
  SetGameAiRegistration(nullptr);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].name, "Engine Probe");
  EXPECT_EQ(made[0].classId, CLASS_GENERIC);
  EXPECT_EQ(made[0].behavior, ById(1)->GetBehavior());
  EXPECT_EQ(made[1].name, "Game Probe");
  EXPECT_EQ(made[1].behavior, ById(2)->GetBehavior());
  EXPECT_EQ(ById(3)->GetBehavior(), nullptr);

  LogRecorder log;
  Actor* jumper = ById(1);
  ASSERT_TRUE(jumper->GetBehavior()->IsRunning());
  pool().Update();
  EXPECT_FALSE(jumper->GetBehavior()->IsRunning());
  EXPECT_EQ(jumper->GetBehavior()->GetCurrent(), 0);
  EXPECT_TRUE(log.Contains("Wrong state jump! AI disabled to prevent crashes", 'E'));
  EXPECT_TRUE(log.Contains("PROBE_JUMP", 'E'));
  EXPECT_TRUE(jumper->IsActive());
  jumper->GetTransform().SetPosition(3, 0, 0);
  pool().Update();  // the actor still updates without its behaviour
  EXPECT_EQ(jumper->GetTransform().world.t[0], 3.0f);
}

// ---------------------------------------------------------------------------
// Menus: the behaviour steps as the game's own menu behaviours use them

f32 HalfOfTheCount(f32, f32 count) { return count / 2.0f + 0.9f; }  // truncated by the step
s32 g_confirm = 1;
s32 Confirm(Menu*) { return g_confirm; }

TEST_F(GameContract, MenuStepsOnAGameMenu) {
  static const MenuValueCallback values[] = {HalfOfTheCount};
  static const MenuConfirmCallback confirms[] = {Confirm};
  static const MenuActionCallback actions[] = {[](Menu*, const char*) {}};
  MenuCallbackTables tables;
  tables.value = values;
  tables.valueCount = 1;
  tables.confirm = confirms;
  tables.confirmCount = 1;
  tables.action = actions;
  tables.actionCount = 1;
  ASSERT_TRUE(Menu_SetCallbackTables(&tables));
  Process_SetCurrentScreen(0);
  MenuProps* props = MenuProps::Get(PROCESS_SELECT_CURRENT);
  ASSERT_NE(props, nullptr);
  props->Reset();

  Menu* voice = InlineMenu("s8 MenuID = 0\nu8 OptNum = 4\ns8 OnValue = 0\ns8 OnAction = 0\ns8 OnConfirmAction = 0\n");
  Menu* locked = InlineMenu("s8 MenuID = 1\nbool Disabled = 1\n");
  Menu* plain = InlineMenu("s8 OnAction = -1\n");
  voice->userTime = 5.0f;
  MenuAI_InitVoice(voice);
  MenuAI_InitVoice(locked);
  MenuAI_Init(plain);
  EXPECT_EQ(voice->GetPhase(), MENU_PHASE_ENTERING);
  EXPECT_EQ(voice->userTime, 0.0f);
  EXPECT_EQ(voice->GetOption(), 2);  // 4 / 2 + 0.9, truncated
  EXPECT_EQ(props->GetEnteredCount(), 2);
  EXPECT_EQ(props->GetVoiceCount(), 2);
  EXPECT_TRUE(props->IsLocked(1));
  EXPECT_FALSE(props->IsLocked(0));
  EXPECT_EQ(plain->GetPhase(), MENU_PHASE_ENTERING);

  EXPECT_EQ(MenuAI_CheckEntered(voice), 0);
  MenuAI_EnterAnim(voice);  // no timeline: entered at once
  MenuAI_EnterAnim(locked);
  EXPECT_EQ(MenuAI_CheckEntered(voice), 1);
  props->SetCurrentVoice(0);
  props->Update(true);  // publishes voice 0 as the confirmed one

  const struct {
    const char* what;
    Menu* menu;
    s32 (*check)(Menu*);
    s32 answer;
    s8 look;  // after, -1 unchanged
  } checks[] = {
      {"selected", voice, MenuAI_CheckSelected, 1, MENU_LOOK_SELECTED},
      {"not selected", voice, MenuAI_CheckNotSelected, 0, -1},
      {"deselected", voice, MenuAI_CheckDeselected, 0, -1},
      {"disabled", locked, MenuAI_CheckDisabled, 1, MENU_LOOK_DISABLED},
      {"other not selected", locked, MenuAI_CheckNotSelected, 1, -1},
      {"other deselected", locked, MenuAI_CheckDeselected, 1, MENU_LOOK_NORMAL},
      {"no exit yet", voice, MenuAI_CheckExit, 0, -1},
      {"no exit phase yet", voice, MenuAI_CheckExitPhase, 0, -1},
      {"no press", voice, MenuAI_CheckAction, 0, -1},
      {"null", nullptr, MenuAI_CheckSelected, 0, -1},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.what);
    const s8 before = c.menu ? c.menu->GetImageState() : 0;
    EXPECT_EQ(c.check(c.menu), c.answer);
    if (c.menu) {
      EXPECT_EQ(c.menu->GetImageState(), c.look < 0 ? before : c.look);
    }
  }

  // A touch that starts on the menu: pressed look, then the action test.
  const struct {
    const char* what;
    Menu* menu;
    s32 confirm;
    s32 action;
    s8 look;
  } presses[] = {{"fires", voice, 1, 1, MENU_LOOK_SELECTED},
                 {"confirm refuses", voice, 0, 0, MENU_LOOK_SELECTED},
                 {"no action", plain, 1, 0, MENU_LOOK_SELECTED},
                 {"not enabled", locked, 1, 0, MENU_LOOK_DISABLED}};
  for (const auto& c : presses) {
    SCOPED_TRACE(c.what);
    g_confirm = c.confirm;
    c.menu->SetImageState(MENU_LOOK_NORMAL);
    c.menu->SetPointerBits(MENU_PTR_OFF | MENU_PTR_OVER | MENU_PTR_TOUCH_DOWN);
    MenuAI_TrackPress(c.menu);
    EXPECT_EQ(c.menu->GetImageState(), c.look);
    EXPECT_EQ(MenuAI_CheckAction(c.menu), c.action);
    c.menu->SetPointerBits(MENU_PTR_OFF);
  }
  g_confirm = 1;

  props->SetExitRequest(true);
  props->Update(true);
  voice->SetImageState(MENU_LOOK_SELECTED);
  EXPECT_EQ(MenuAI_CheckExit(voice), 1);
  EXPECT_EQ(voice->GetImageState(), MENU_LOOK_NORMAL);
  EXPECT_EQ(MenuAI_CheckExitPhase(locked), 1);
  EXPECT_EQ(locked->GetPhase(), MENU_PHASE_LEAVING);
  props->Reset();
  Menu_SetCallbackTables(nullptr);
}

// ---------------------------------------------------------------------------
// Game object

// A language change reaches the menus of both screens: each shows its text
// in the new language.
TEST(GameContractLanguage, SetLanguageRefreshesTheMenusOfBothScreens) {
  scenetest::CleanRegistry registry;
  TempDir dir;
  dir.MakeDir("languages");
  dir.Write("LangSets.bin", scenetest::Compile("[Languages]\ns32 Num = 2\n"
                                               "[Lang_0]\nstring Name = English\nstring File = English\n"
                                               "string Folder = eng\nstring Prefix = en\n"
                                               "[Lang_1]\nstring Name = Italiano\nstring File = Italiano\n"
                                               "string Folder = ita\nstring Prefix = it\n"));
  dir.Write("languages/English.bin", scenetest::Compile("[Texts]\nstring OPT_A = Alpha\n"));
  // Of another size, so that its store never lands where the other was.
  dir.Write("languages/Italiano.bin",
            scenetest::Compile("[Texts]\nstring OPT_A = Alfa\nstring OPT_B = " + std::string(200, 'b') + "\n"));
  DataRootScope root(dir.path);
  gametest::Screens screens;
  SetDualScreen(true);
  GameString::Init();
  ASSERT_TRUE(GameString::LoadLanguages("LangSets"));
  GameString::InitTexts();
  GameString::SelectLanguage(0, true, true);
  GameInfo game;  // its end unloads both screens' pools
  RDb store;
  ASSERT_TRUE(scenetest::LoadStore(store, "[M]\nu8 OptNum = 1\nstring OptionList = OPT_A\n", 20, "inline"));
  Menu* menus[PROCESS_SCREEN_COUNT] = {};
  for (s32 screen = 0; screen < PROCESS_SCREEN_COUNT; ++screen) {
    NodePool* pool = new NodePool;
    Process_SetPool(pool, screen);
    NodeEvent* t = NodeEvent::Create(CLASS_MENU);
    NodeEvent::Read(t, store, "M", CLASS_MENU, "inline");
    t->refCount = 1;
    menus[screen] = Menu_Cast(pool->CreateActor(t));
    ASSERT_NE(menus[screen], nullptr);
    EXPECT_STREQ(menus[screen]->GetText(), "Alpha") << screen;
  }
  game.SetLanguage(1);
  for (s32 screen = 0; screen < PROCESS_SCREEN_COUNT; ++screen)
    EXPECT_STREQ(menus[screen]->GetText(), "Alfa") << screen;
  game.SetLanguage(0);
  for (s32 screen = 0; screen < PROCESS_SCREEN_COUNT; ++screen)
    EXPECT_STREQ(menus[screen]->GetText(), "Alpha") << screen;
}

}  // namespace
