// The node pool: loading actors from a level store, linking them, the update
// walk and deleting actors.
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/NodePool.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tools/lib/SceneWriter.h"

namespace {

// What the test behaviours do to the pool, by actor id.
struct Script {
  std::map<u32, int> updates;             // Update calls seen by the behaviour
  std::map<u32, std::vector<u32>> kills;  // actor id -> ids it deletes in its first step
};
Script* g_script = nullptr;

struct Worker : BehaviorData {
  void Count(void* owner) { ++g_script->updates[static_cast<Actor*>(owner)->GetId()]; }
  void Quit(void* owner) {
    Count(owner);
    static_cast<Actor*>(owner)->Deactivate();
  }
  void Kill(void* owner) {
    Actor* self = static_cast<Actor*>(owner);
    Count(owner);
    for (u32 id : g_script->kills[self->GetId()]) self->GetPool()->Delete(self->GetPool()->FindById(id));
    g_script->kills[self->GetId()].clear();
  }
};

const BehaviorTransition kStay[] = {{nullptr, -1.0f, -1}};
template <void (Worker::*H)(void*)>
CBehavior* Make() {
  static const BehaviorState states[1] = {{AsHandler(H), kStay, 1, "WORKER"}};
  return new CBehavior(states, 1, new Worker);
}

class NodePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = &script_;
    for (u32 c : {CLASS_GENERIC, CLASS_ENTITY}) {
      RegisterAI(Make<&Worker::Count>, Hash("AI_Count"), c);
      RegisterAI(Make<&Worker::Quit>, Hash("AI_Quit"), c);
      RegisterAI(Make<&Worker::Kill>, Hash("AI_Kill"), c);
    }
  }
  void TearDown() override { g_script = nullptr; }

  // Loads the level text into the current pool.
  bool Load(const std::string& text, s32 revision = 20) {
    RDb store;
    if (!scenetest::LoadStore(store, text, revision, "lvl")) return false;
    return current_.pool.Load(store, "lvl");
  }
  NodePool& pool() { return current_.pool; }
  std::vector<Actor*> UpdateOrder() {
    std::vector<Actor*> out;
    for (ActorListNode* n = pool().GetUpdateList().First(); n; n = n->next) out.push_back(n->actor);
    return out;
  }
  Actor* ById(u32 id) { return pool().FindById(id); }

  scenetest::CleanRegistry registry_;
  scenetest::FrameTime dt_{0.1f};
  Script script_;
  scenetest::CurrentPool current_;
};

struct RevisionCase {
  const char* what;
  s32 revision;  // of the store, -1: none
  const char* level;
  std::vector<std::pair<u32, u32>> actors;  // (id, class) in creation order
};

TEST_F(NodePoolTest, RevisionsChooseTheClassNames) {
  const RevisionCase cases[] = {
      {"19 reads the old names", 19,
       "[LEVEL]\nint N_Enemy = 2\nint N_Entity = 1\nint N_Door = 1\n"
       "[Enemy_0]\nid _id = 1\n[Enemy_1]\nid _id = 2\n[Entity_0]\nid _id = 3\n[Door_0]\nid _id = 4\n",
       {{1, CLASS_ENTITY}, {2, CLASS_ENTITY}, {4, CLASS_SWITCH}}},
      {"20 reads the new names", 20,
       "[LEVEL]\nint N_Enemy = 2\nint N_Entity = 1\nint N_Switch = 1\n"
       "[Enemy_0]\nid _id = 1\n[Enemy_1]\nid _id = 2\n[Entity_0]\nid _id = 3\n[Switch_0]\nid _id = 5\n",
       {{3, CLASS_ENTITY}, {5, CLASS_SWITCH}}},
      {"no store revision: the level's own", -1,
       "[LEVEL]\ns32 NodePool_Revision = 20\nint N_Entity = 1\nint N_Enemy = 1\n"
       "[Entity_0]\nid _id = 3\n[Enemy_0]\nid _id = 1\n",
       {{3, CLASS_ENTITY}}},
      {"no revision at all: old names", -1,
       "[LEVEL]\nint N_Entity = 1\nint N_Enemy = 1\n[Entity_0]\nid _id = 3\n[Enemy_0]\nid _id = 1\n",
       {{1, CLASS_ENTITY}}},
      {"old name without class: the inline eventID", 19,
       "[LEVEL]\nint N_Monster = 1\n[Monster_0]\nid _id = 7\nu8 eventID = 3\n", {{7, CLASS_GENERIC}}},
  };
  for (const RevisionCase& c : cases) {
    SCOPED_TRACE(c.what);
    pool().Clear();
    ASSERT_TRUE(Load(c.level, c.revision));
    std::vector<std::pair<u32, u32>> got;
    for (Actor* a = pool().GetFirstActor(); a; a = NodePool::GetNextActor(a))
      got.push_back({a->GetId(), a->GetClassId()});
    EXPECT_EQ(got, c.actors);
  }
}

TEST_F(NodePoolTest, BadCountsAndClasslessNamedTemplatesAreLogged) {
  LogRecorder log;
  ASSERT_TRUE(Load("[LEVEL]\nint N_Entity = -3\nint N_Generic = 99999\nint N_Switch = 1\n[Switch_0]\nid _id = 1\n"));
  EXPECT_EQ(pool().GetActorCount(), 1);
  EXPECT_TRUE(log.Contains("lvl: [LEVEL] N_Generic: 99999", 'E'));
  EXPECT_FALSE(log.Contains("N_Entity"));
  log.clear();
  pool().Clear();
  ASSERT_TRUE(Load("[LEVEL]\nint N_Monster = 1\n[Monster_0]\nname Template = Ogre\n", 19));
  EXPECT_EQ(pool().GetActorCount(), 0);
  EXPECT_TRUE(log.Contains("lvl: [Monster_0] Template: Ogre refused", 'E'));
}

// Inline templates are each the actor's own; flag0 0 leaves the actor out of
// the update list until it is activated through the list, once.
TEST_F(NodePoolTest, InlineTemplatesAndStartFlags) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 3\n"
                   "[Generic_0]\nid _id = 1\nname bhv = AI_Count\n"
                   "[Generic_1]\nid _id = 2\nname bhv = AI_Count\n"
                   "[Generic_2]\nid _id = 3\nu16 flag0 = 0\nname bhv = AI_Count\n"));
  Actor* a = ById(1);
  Actor* b = ById(2);
  Actor* idle = ById(3);
  ASSERT_TRUE(a && b && idle);
  EXPECT_NE(a->GetTemplate(), b->GetTemplate());
  EXPECT_EQ(a->GetTemplate()->refCount, 1);
  EXPECT_FALSE(idle->IsActive());
  EXPECT_EQ(UpdateOrder().size(), 2u);
  pool().Update();
  EXPECT_EQ(script_.updates[3], 0);

  EXPECT_TRUE(pool().AddActivate(idle));
  EXPECT_TRUE(pool().AddActivate(idle));
  EXPECT_TRUE(pool().AddActivate(a));
  EXPECT_EQ(UpdateOrder().size(), 3u);
  pool().Update();
  EXPECT_EQ(script_.updates[1], 2);
  EXPECT_EQ(script_.updates[3], 1);
}

// An inline template copies its own sections (named after its id) from a
// level large enough to be read through an index, wherever they lie and
// whichever actor shares the id; a level of actors alone gives none.
TEST_F(NodePoolTest, InlineTemplatesFindTheirOwnSectionsInLargeLevels) {
  struct Case {
    const char* what;
    const char* extra;                             // sections besides the actors'
    std::vector<std::pair<u32, bool>> aiData;      // (actor id, has AI data)
    std::vector<std::pair<u32, s32>> copies;       // (actor id, sections copied)
  };
  const Case cases[] = {
      {"actors alone", "", {{4, false}, {18, false}}, {{4, 0}, {18, 0}, {20, 0}}},
      {"a section of the level's own, none of a template", "[Extra]\nint k = 1\n", {{4, false}}, {{4, 0}}},
      {"sections of two ids, one id shared by two actors",
       "[AI_DATA_4]\nint speed = 3\n[AI_DATA_12]\nint speed = 7\n[Timeline_12]\nint k = 1\n"
       "[MassCenter_12_0]\nint k = 1\n[evt_12_0]\nint k = 1\n",
       {{4, true}, {18, true}, {20, true}, {5, false}},
       {{4, 0}, {18, 3}, {20, 3}, {5, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pool().Clear();
    // Twenty actors, ids 1 to 20; the last one takes id 18 (hex 12) again
    // through its own key, so that two templates name the same sections.
    std::string text = "[LEVEL]\nint N_Generic = 20\n";
    for (int i = 0; i < 20; ++i)
      text += "[Generic_" + std::to_string(i) + "]\nid _id = " + std::to_string(i == 19 ? 18 : i + 1) + "\n";
    text += c.extra;
    ASSERT_TRUE(Load(text));
    std::vector<Actor*> withId18;
    for (Actor* a = pool().GetFirstActor(); a; a = NodePool::GetNextActor(a))
      if (a->GetTemplate() && a->GetTemplate()->_id == 18) withId18.push_back(a);
    ASSERT_EQ(withId18.size(), 2u);
    auto templateOf = [&](u32 id) -> const NodeEvent* {
      // Id 20 stands for the second actor of id 18.
      if (id == 20) return withId18[1]->GetTemplate();
      if (id == 18) return withId18[0]->GetTemplate();
      const Actor* a = ById(id);
      return a ? a->GetTemplate() : nullptr;
    };
    for (const auto& [id, has] : c.aiData) {
      const NodeEvent* t = templateOf(id);
      ASSERT_NE(t, nullptr) << id;
      EXPECT_EQ(t->aiData != nullptr, has) << id;
    }
    for (const auto& [id, count] : c.copies) {
      const NodeEvent* t = templateOf(id);
      ASSERT_NE(t, nullptr) << id;
      EXPECT_EQ(t->sections ? t->sections->GetRecordCount() : 0, count) << id;
    }
  }
}

// An actor that deactivates itself leaves the update list in the same pass;
// it survives with flag 0x400 and is deleted without it. Deleting the actor
// being updated does the same as deactivating it without 0x400.
TEST_F(NodePoolTest, SelfDeactivationAndSelfDeletion) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 4\n"
                   "[Generic_0]\nid _id = 1\nname bhv = AI_Quit\n"
                   "[Generic_1]\nid _id = 2\nname bhv = AI_Quit\n"
                   "[Generic_2]\nid _id = 3\nname bhv = AI_Kill\n"
                   "[Generic_3]\nid _id = 4\nname bhv = AI_Count\n"));
  ById(2)->SetFlags(ById(2)->GetFlags() & ~static_cast<u32>(ACTOR_KEEP));
  script_.kills[3] = {3};
  LogRecorder log;
  pool().Update();
  Actor* kept = ById(1);
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->IsActive());
  EXPECT_EQ(ById(2), nullptr);
  EXPECT_EQ(ById(3), nullptr);
  EXPECT_TRUE(log.Contains("deleted inside its own update", 'W'));
  EXPECT_EQ(UpdateOrder(), std::vector<Actor*>{ById(4)});
  EXPECT_EQ(script_.updates[4], 1);

  EXPECT_TRUE(pool().AddActivate(kept));  // kept for later activation
  pool().Update();
  EXPECT_EQ(script_.updates[1], 2);
}

// A behaviour may delete any other actor: the one after it, one already
// updated, one further on; the walk goes on with what remains.
TEST_F(NodePoolTest, UpdateWalkSurvivesDeletingOtherActors) {
  std::string level = "[LEVEL]\nint N_Generic = 6\n";
  for (int i = 0; i < 6; ++i)
    level += "[Generic_" + std::to_string(i) + "]\nid _id = " + std::to_string(i + 1) + "\nname bhv = " +
             (i == 1 ? "AI_Kill" : "AI_Count") + "\n";
  ASSERT_TRUE(Load(level));
  script_.kills[2] = {3, 1, 5, 6};
  pool().Update();
  EXPECT_EQ(pool().GetActorCount(), 2);
  EXPECT_EQ(script_.updates, (std::map<u32, int>{{1, 1}, {2, 1}, {4, 1}}));
  EXPECT_EQ(UpdateOrder(), (std::vector<Actor*>{ById(2), ById(4)}));
  pool().Update();
  EXPECT_EQ(script_.updates[4], 2);
}

// Hiding and behaviour switches with children reach the listed actors below
// the actor's node, at any depth, and no others.
TEST_F(NodePoolTest, ChildrenAreTheListedActorsBelow) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 5\n"
                   "[Generic_0]\nid _id = 1\nname bhv = AI_Count\n"
                   "[Generic_1]\nid _id = 2\nname bhv = AI_Count\nid Coord_Super_id = 1\nu16 Coord_Super_offset = 255\n"
                   "[Generic_2]\nid _id = 3\nname bhv = AI_Count\nid Coord_Super_id = 2\nu16 Coord_Super_offset = 255\n"
                   "[Generic_3]\nid _id = 4\nname bhv = AI_Count\nu16 flag0 = 0\n"
                   "id Coord_Super_id = 1\nu16 Coord_Super_offset = 255\n"
                   "[Generic_4]\nid _id = 5\nname bhv = AI_Count\n"));
  auto hidden = [&](u32 id) { return (ById(id)->GetFlags() & ACTOR_HIDDEN) != 0; };
  auto running = [&](u32 id) { return ById(id)->GetBehavior()->IsRunning(); };
  ById(1)->Hide(true);
  EXPECT_TRUE(hidden(1) && hidden(2) && hidden(3));
  EXPECT_FALSE(hidden(4));  // below, but not listed
  EXPECT_FALSE(hidden(5));
  ById(1)->EnableBehavior(false, true);
  EXPECT_FALSE(running(1) || running(2) || running(3));
  EXPECT_TRUE(running(4) && running(5));
  ById(2)->Show(true, true);
  EXPECT_TRUE(hidden(1));
  EXPECT_FALSE(hidden(2) || hidden(3));
  ById(1)->EnableBehavior(true, false);
  EXPECT_TRUE(running(1));
  EXPECT_FALSE(running(2));
  pool().Update();
  EXPECT_EQ(script_.updates, (std::map<u32, int>{{1, 1}, {5, 1}}));
}

TEST_F(NodePoolTest, DoorsAndTimelineSwitches) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Switch = 5\nint N_Generic = 1\n"
                   "[Switch_0]\nid _id = 1\nname bhv = DOOR_END\n"
                   "[Switch_1]\nid _id = 2\nname bhv = DOOR_START\n"
                   "[Switch_2]\nid _id = 3\nname bhv = DOOR_START_TEMP\n"
                   "[Switch_3]\nid _id = 4\nname bhv = DOOR_END\n"
                   "[Switch_4]\nid _id = 5\nname bhv = DOOR_END\nu16 flag0 = 0\n"
                   "[Generic_0]\nid _id = 6\nname bhv = DOOR_END\n"));
  EXPECT_EQ(pool().FindStartDoor(), ById(3));  // the temporary start first
  EXPECT_EQ(pool().CountEndDoors(), 2);        // listed Switches only
  pool().Delete(ById(3));
  EXPECT_EQ(pool().FindStartDoor(), ById(2));
  pool().Delete(ById(2));
  EXPECT_EQ(pool().FindStartDoor(), nullptr);

  auto running = [&](u32 id) { return (ById(id)->GetTimelineState() & TIMELINE_RUNNING) != 0; };
  pool().ResumeTimelines(11);
  EXPECT_TRUE(running(1) && running(6));
  EXPECT_FALSE(running(5));  // not listed
  pool().PauseTimelines(CLASS_SWITCH);
  EXPECT_FALSE(running(1) || running(4));
  EXPECT_TRUE(running(6));
  pool().PauseTimelines(11);
  EXPECT_FALSE(running(6));
}

TEST_F(NodePoolTest, CreatedActorsAreListedActiveAndLinked) {
  LogRecorder log;
  Actor* a = pool().CreateActorFromTemplate("", CLASS_GENERIC);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsActive());
  EXPECT_NE(a->GetId(), 0u);
  EXPECT_EQ(UpdateOrder(), std::vector<Actor*>{a});
  EXPECT_EQ(pool().CreateActorFromTemplate("bad/name", CLASS_GENERIC), nullptr);
  EXPECT_TRUE(log.Contains("bad/name : Error loading template", 'E'));
  Actor* d = pool().CreateDefaultActor(CLASS_LIGHT);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->GetId(), a->GetId());
  EXPECT_EQ(pool().CreateDefaultActor(11), nullptr);
  EXPECT_EQ(pool().FindFirstByClass(CLASS_LIGHT), d);
  EXPECT_EQ(pool().FindNextByClass(CLASS_LIGHT), nullptr);
  EXPECT_EQ(pool().FindFirstByClass(CLASS_SOUND), nullptr);
  EXPECT_EQ(pool().FindNextByClass(CLASS_SOUND), nullptr);
}

// Two actors of one id: the one made first is the one found, within a load
// and across loads into one pool, and the other once the first is gone.
TEST_F(NodePoolTest, DuplicateIdsFindTheActorMadeFirst) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 3\n[Generic_0]\nid _id = 5\nu16 Priority = 1\n"
                   "[Generic_1]\nid _id = 6\nu16 Priority = 2\n[Generic_2]\nid _id = 5\nu16 Priority = 3\n"));
  ASSERT_TRUE(Load("[LEVEL]\nint N_Generic = 2\n[Generic_0]\nid _id = 6\nu16 Priority = 4\n"
                   "[Generic_1]\nid _id = 7\nu16 Priority = 5\n"));
  auto priority = [&](u32 id) {
    const Actor* a = ById(id);
    return a && a->GetTemplate() ? static_cast<int>(a->GetTemplate()->Priority) : -1;
  };
  EXPECT_EQ(priority(5), 1);
  EXPECT_EQ(priority(6), 2);
  EXPECT_EQ(priority(7), 5);
  pool().Delete(ById(5));
  pool().Delete(ById(6));
  EXPECT_EQ(priority(5), 3);
  EXPECT_EQ(priority(6), 4);
}

// Every update-list node comes from the shared 4096-node pool: the actors
// beyond it stay inactive, with one warning per load.
TEST_F(NodePoolTest, MoreActiveActorsThanNodesWarnOncePerLoad) {
  const int n = ActorList::POOL_BLOCKS + 3;
  std::string level = "[LEVEL]\nint N_Generic = " + std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) level += "[Generic_" + std::to_string(i) + "]\nid _id = " + std::to_string(i + 1) + "\n";
  LogRecorder log;
  ASSERT_TRUE(Load(level));
  auto warnings = [&] {
    int count = 0;
    for (const LogRecord& r : log.records()) count += r.text.find("active actors") != std::string::npos;
    return count;
  };
  EXPECT_EQ(warnings(), 1);
  EXPECT_EQ(pool().GetUpdateList().Count(), ActorList::POOL_BLOCKS);
  EXPECT_EQ(pool().GetActorCount(), n);
  EXPECT_FALSE(ById(static_cast<u32>(n))->IsActive());
  pool().Clear();
  ASSERT_TRUE(Load(level));
  EXPECT_EQ(warnings(), 2);
}

class NodePoolFiles : public NodePoolTest {
 protected:
  void SetUp() override {
    NodePoolTest::SetUp();
    ::mkdir((dir_.path + "/objects").c_str(), 0755);
    ::mkdir((dir_.path + "/template").c_str(), 0755);
    ::mkdir((dir_.path + "/template/Entity").c_str(), 0755);
    SceneDesc scene;
    std::string error;
    ASSERT_TRUE(ParseSceneText(kBones, scene, error)) << error;
    ASSERT_TRUE(WriteSceneFile(scene, (dir_.path + "/objects/bones.r").c_str(), &error)) << error;
    scenetest::WriteFile(dir_.path + "/template/Entity/Boned.bin",
                         scenetest::Compile("[Boned]\nname id = bones\n", 20));
    scenetest::WriteFile(dir_.path + "/template/Entity/Late.bin",
                         scenetest::Compile("[Late]\nname id = bones\nu16 flag0 = 0x21\nid _id = 2\n", 20));
    root_.emplace(dir_.path);
  }
  void TearDown() override {
    pool().Clear();
    root_.reset();
    NodePoolTest::TearDown();
  }
  static constexpr const char* kBones =
      "version 14\nmaterial\n  diffuse 0xFF808080\n"
      "node name n0\nnode name n1 parent 0\nnode name n2 parent 1\nnode name n3 parent 2 pos 5 0 0\n"
      "mesh node 0 box -1 -1 0 2 2 0\n  prim 1 material 0\n"
      "    v -1 -1 0 uv 0 0 n 0 0 -1\n    v 1 -1 0 uv 1 0 n 0 0 -1\n"
      "    v -1 1 0 uv 0 1 n 0 0 -1\n    v 1 1 0 uv 1 1 n 0 0 -1\n";
  TempDir dir_;
  std::optional<DataRootScope> root_;
};

// Coordinate links and parent actors resolve after every actor exists.
TEST_F(NodePoolFiles, LinksResolveAfterLoading) {
  LogRecorder log;
  ASSERT_TRUE(Load("[LEVEL]\nint N_Entity = 2\nint N_Generic = 11\n"
                   "[Entity_0]\nid _id = 1\n"                               // no scene
                   "[Entity_1]\nid _id = 10\nname Template = Boned\n"        // scene of 4 nodes
                   "[Generic_0]\nid _id = 2\nid Coord_Super_id = 1\nu16 Coord_Super_offset = 255\n"
                   "[Generic_1]\nid _id = 3\nid Coord_Super_id = 1\nu16 Coord_Super_offset = 3\n"
                   "[Generic_2]\nid _id = 4\nid Coord_Super_id = 2\nu16 Coord_Super_offset = 3\n"
                   "[Generic_3]\nid _id = 5\nid superID = 5\n"
                   "[Generic_4]\nid _id = 6\nid superID = 7\nid Coord_Super_id = 7\nu16 Coord_Super_offset = 255\n"
                   "[Generic_5]\nid _id = 7\n"
                   "[Generic_6]\nid _id = 8\nid Coord_Super_id = 9\nu16 Coord_Super_offset = 255\n"
                   "[Generic_7]\nid _id = 9\nid Coord_Super_id = 8\nu16 Coord_Super_offset = 255\n"
                   "[Generic_8]\nid _id = 11\nid superID = 99\nid Coord_Super_id = 10\nu16 Coord_Super_offset = 3\n"
                   "[Generic_9]\nid _id = 12\nid superID = 13\n"
                   "[Generic_10]\nid _id = 13\nid superID = 12\n"));
  Actor* boned = pool().FindFirstByClass(CLASS_ENTITY);
  boned = pool().FindNextByClass(CLASS_ENTITY);
  ASSERT_NE(boned, nullptr);
  ASSERT_NE(boned->GetScene(), nullptr);
  EXPECT_EQ(boned->GetId(), 10u);

  struct Expect {
    u32 id;
    const RPivot* parentNode;
    u32 parentActor;  // id, 0 none
  } expects[] = {
      {2, &ById(1)->GetTransform(), 0},   // offset 255: the target's own node
      {3, nullptr, 0},                    // entity without scene
      {4, nullptr, 0},                    // target not an entity
      {5, nullptr, 0},                    // itself: dropped quietly
      {6, &ById(7)->GetTransform(), 7},   // later in the file
      {8, &ById(9)->GetTransform(), 0},   // linked while 9 was still pending
      {9, nullptr, 0},                    // would close a cycle
      {11, &boned->GetScene()->nodes[3], 0},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.id);
    Actor* a = ById(e.id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetTransform().parent, e.parentNode);
    EXPECT_EQ(a->GetTransform().flags & PIVOT_LINK_PENDING, 0);
    EXPECT_EQ(a->GetParent(), e.parentActor ? ById(e.parentActor) : nullptr);
  }
  EXPECT_TRUE(log.Contains("Entity 3: has an invalid coordSuper (3), Entity without scene", 'E') ||
              log.Contains("Generic 3: has an invalid coordSuper (3), Entity without scene", 'E'));
  EXPECT_TRUE(log.Contains("isn't Entity", 'E'));
  EXPECT_TRUE(log.Contains("would close a cycle", 'E'));
  // Logical parents may loop (cameras name each other), unless a menu is in the loop.
  EXPECT_EQ(ById(12)->GetParent(), ById(13));
  EXPECT_EQ(ById(13)->GetParent(), ById(12));
  EXPECT_TRUE(log.Contains("parent not found! (Generic b)->(??? 99)", 'E'));
  EXPECT_FALSE(log.Contains("(Generic 5)"));

  // World placement follows the links, and parents update first.
  const std::vector<Actor*> order = UpdateOrder();
  auto at = [&](u32 id) { return std::find(order.begin(), order.end(), ById(id)) - order.begin(); };
  EXPECT_LT(at(7), at(6));
  EXPECT_LT(at(9), at(8));
  EXPECT_LT(at(1), at(2));

  // A re-link below the actor's own child is refused.
  EXPECT_EQ(ById(9)->LinkToNode(&ById(8)->GetTransform()), 0);
  EXPECT_EQ(ById(7)->LinkToNode(&ById(6)->GetTransform()), 0);
  EXPECT_EQ(ById(7)->LinkToNode(&ById(5)->GetTransform()), 1);
  for (int i = 0; i < 3; ++i) pool().Update();  // the hierarchy stays finite
  EXPECT_EQ(pool().GetDepth(ById(6)), 2);

  // Deleting a parent detaches its children.
  pool().Delete(ById(7));
  EXPECT_EQ(ById(6)->GetTransform().parent, nullptr);
  EXPECT_EQ(ById(6)->GetParent(), nullptr);
}

// Deferred assets are each actor's own business: the template stays as read.
TEST_F(NodePoolFiles, DeferredAssetsArePendingPerActor) {
  ASSERT_TRUE(Load("[LEVEL]\nint N_Entity = 2\n[Entity_0]\nid _id = 1\nname Template = Late\n"
                   "[Entity_1]\nid _id = 2\nname Template = Late\n"));
  Actor* a = pool().FindFirstByClass(CLASS_ENTITY);
  Actor* b = pool().FindNextByClass(CLASS_ENTITY);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->GetTemplate(), b->GetTemplate());
  EXPECT_EQ(a->GetTemplate()->refCount, 2);
  EXPECT_EQ(a->GetId(), (2u << 16) | 1u);  // a named template's actors carry its _id
  EXPECT_TRUE(a->AreAssetsPending());
  EXPECT_EQ(a->GetScene(), nullptr);
  EXPECT_TRUE(a->LoadAssets());
  EXPECT_NE(a->GetScene(), nullptr);
  EXPECT_FALSE(a->LoadAssets());
  EXPECT_TRUE(b->AreAssetsPending());
  EXPECT_EQ(b->GetTemplate()->flag0 & TEMPLATE_DEFERRED_ASSETS, TEMPLATE_DEFERRED_ASSETS);
  EXPECT_TRUE(b->LoadAssets());
  EXPECT_NE(b->GetScene(), nullptr);
}

TEST(ActorPlacement, RestPoseAndDeltas) {
  RDb store;
  ASSERT_TRUE(scenetest::LoadStore(store,
                                   "[A]\nid _id = 4\n29 Pos = 1 2 3\n31 Rot = 0 0 0.70710677 0.70710677\n"
                                   "vec3 Scale = 2 2 2\ndistance maxRay = 9\n28 bbox.pos = -1 -2 -3\n"
                                   "28 bbox.dim = 2 4 6\nu16 flag = 0x40\n[B]\nid _id = 5\n"));
  scenetest::CurrentPool current;
  Actor a(&current.pool);
  a.ReadPlacement(store, "A");
  EXPECT_EQ(a.GetId(), 4u);
  EXPECT_EQ(a.GetRest().position.y, 2.0f);
  EXPECT_EQ(a.GetTransform().transform.rotation.z, a.GetRest().rotation.z);
  EXPECT_EQ(a.GetMaxRay(), 9.0f);
  EXPECT_EQ(a.GetBox()[5], 6.0f);
  EXPECT_EQ(a.GetTransform().flags, 0x40);
  EXPECT_EQ(a.GetTransform().parent, nullptr);
  a.GetTransform().transform.position.Set(4, 2, 3);
  a.GetTransform().transform.scale.Set(3, 2, 2);
  f32 d[3];
  a.GetPosDelta(d);
  EXPECT_EQ(d[0], 3.0f);
  EXPECT_EQ(d[1], 0.0f);
  a.GetScaleDelta(d);
  EXPECT_EQ(d[0], 1.0f);
  RQuat r;
  a.GetRotDelta(r);
  EXPECT_NEAR(r.w, 1.0f, 1e-6f);
  EXPECT_NEAR(r.z, 0.0f, 1e-6f);

  // Defaults: identity pose, no box.
  Actor b(&current.pool);
  b.ReadPlacement(store, "B");
  EXPECT_EQ(b.GetRest().rotation.w, 1.0f);
  EXPECT_EQ(b.GetRest().scale.z, 1.0f);
  EXPECT_EQ(b.GetMaxRay(), 0.0f);
  b.InitTransform();
  EXPECT_EQ(b.GetTransform().user, 0u);
}

}  // namespace
