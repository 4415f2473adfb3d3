// Room objects read from actor templates that rdbc compiled into the game
// test root (tests/data/game/gameroot/template): the object, the actor id and
// the baby's reactions a template names, and the search for the actor that
// shows an object among the actors of the current pool.
#include <gtest/gtest.h>

#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/NodePool.h"
#include "game/model/Inventory.h"
#include "game/model/RoomObjectInfo.h"
#include "tests/game/GameModelFixture.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

namespace {

enum : s32 { kToys, kFood, kWellness, kClothes };

Actor* Make(NodePool& pool, const char* name, u32 classId = CLASS_ENTITY) {
  Actor* a = pool.CreateActorFromTemplate(name, classId);
  EXPECT_NE(nullptr, a) << name;
  return a;
}

}  // namespace

TEST(RoomObjectInfo, ReadsTheObjectTheIdAndTheReactionsOfATemplate) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  scenetest::CurrentPool cp;
  // "DB_BabyAnims" row i holds the animation id i (rows 0 to 95).
  struct Case {
    const char* name;
    bool names;
    s32 category, id;
    u32 actorId;
    s32 anims[RoomObjectInfo::kAnimCount];
    const char* log;  // a line the read writes, or null
  } cases[] = {
      {"obj_rattle", true, kToys, 0, 40, {12, 40, 0, 0}, nullptr},
      {"obj_milk", true, kFood, 0, 41, {0, 0, 0, 5}, nullptr},  // an empty "Toys" link is skipped
      {"obj_bear_shelf", true, kToys, 1, 42, {5, 0, 0, 0}, nullptr},
      {"obj_mislinked", true, kClothes, 2, 44, {0, 0, 0, 0}, "\"Clothes\" links to \"Food\" row 2"},
      {"obj_plain", false, -1, -1, 0, {0, 0, 0, 0}, nullptr},
      {"obj_badkeys", false, -1, -1, 0, {0, 0, 0, 0}, "type mismatch"},
  };
  for (const Case& c : cases) {
    Actor* a = Make(cp.pool, c.name);
    ASSERT_NE(nullptr, a);
    LogRecorder log;
    RoomObjectInfo info;
    EXPECT_EQ(c.names, info.Read(a->GetTemplate())) << c.name;
    EXPECT_EQ(c.category, info.shopCategory) << c.name;
    EXPECT_EQ(c.id, info.objectId) << c.name;
    EXPECT_EQ(c.actorId, info.actorId) << c.name;
    for (s32 i = 0; i < RoomObjectInfo::kAnimCount; ++i) EXPECT_EQ(c.anims[i], info.anims[i]) << c.name << " " << i;
    EXPECT_EQ(nullptr, info.actor) << c.name;
    if (c.names) {
      ASSERT_NE(nullptr, info.GetObject()) << c.name;
      EXPECT_TRUE(info.NamesObject(Objects::Get(c.category, c.id))) << c.name;
      EXPECT_FALSE(info.NamesObject(Objects::Get(c.category, c.id + 1))) << c.name;
    } else {
      EXPECT_EQ(nullptr, info.GetObject()) << c.name;
    }
    EXPECT_FALSE(info.NamesObject(nullptr)) << c.name;
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log)) << c.name;
    }
  }
  // No template: an empty record.
  RoomObjectInfo none;
  none.shopCategory = kToys;
  EXPECT_FALSE(none.Read(nullptr));
  EXPECT_EQ(-1, none.shopCategory);
}

// The ids read are registered with the current pool's generator, so the
// actors it makes next never take them.
TEST(RoomObjectInfo, ReadIdsAreRegisteredWithTheCurrentPool) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  scenetest::CurrentPool cp;
  cp.pool.GetIdGen().NewHighID();  // ids of group 1 from here on
  Actor* a = Make(cp.pool, "obj_bear_bed");
  ASSERT_NE(nullptr, a);
  RoomObjectInfo info;
  ASSERT_TRUE(info.Read(a->GetTemplate()));
  EXPECT_EQ(1u << 22 | 43u, info.actorId);
  EXPECT_EQ(1u << 22 | 44u, cp.pool.GetIdGen().NewID());
  // Without a current pool the id is read as written.
  NodePool::SetCurrent(nullptr);
  ASSERT_TRUE(info.Read(a->GetTemplate()));
  EXPECT_EQ(43u, info.actorId);
  NodePool::SetCurrent(&cp.pool);
}

// The search walks the active entities of the current pool in update order:
// another class, an inactive entity and one deactivated this frame (still
// listed) are passed over; the first of two entities showing the object
// wins; an object no actor shows gives an empty record.
TEST(RoomObjectInfo, FindActorOfObjectTakesTheFirstActiveEntityShowingIt) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  scenetest::CurrentPool cp;
  Actor* helper = Make(cp.pool, "obj_rattle", CLASS_GENERIC);
  Actor* asleep = Make(cp.pool, "obj_rattle");
  Actor* rattle = Make(cp.pool, "obj_rattle");
  Actor* shelf = Make(cp.pool, "obj_bear_shelf");
  Actor* bed = Make(cp.pool, "obj_bear_bed");
  Make(cp.pool, "obj_plain");
  ASSERT_TRUE(helper && asleep && rattle && shelf && bed);
  asleep->Deactivate();  // still in the update list until the next update

  struct Case {
    const char* what;
    s32 category, id;
    Actor* actor;
    s32 anim1;
  } cases[] = {
      {"the rattle", kToys, 0, rattle, 12},
      {"the bear: the shelf's comes first", kToys, 1, shelf, 5},
      {"the milk: shown by none", kFood, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    const RoomObjectInfo found = RoomObjectInfo::FindActorOfObject(Objects::Get(c.category, c.id));
    EXPECT_EQ(c.actor, found.actor) << c.what;
    EXPECT_EQ(c.actor ? c.category : -1, found.shopCategory) << c.what;
    EXPECT_EQ(c.actor ? c.id : -1, found.objectId) << c.what;
    EXPECT_EQ(c.anim1, found.anims[0]) << c.what;
  }

  // The shelf's bear leaves: the bed's is found.
  shelf->Deactivate();
  cp.pool.Update();
  EXPECT_EQ(bed, RoomObjectInfo::FindActorOfObject(Objects::Get(kToys, 1)).actor);
  EXPECT_EQ(nullptr, RoomObjectInfo::FindActorOfObject(nullptr).actor);
  NodePool::SetCurrent(nullptr);
  EXPECT_EQ(nullptr, RoomObjectInfo::FindActorOfObject(Objects::Get(kToys, 0)).actor);
  NodePool::SetCurrent(&cp.pool);
}
