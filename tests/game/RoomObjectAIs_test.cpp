// The room objects' behaviours on the content's rooms: objects shown while
// the inventory places them (placed, unplaced, unowned, worn, in a photo),
// the hair bow, the held toy and its camera, the food shown on signals,
// the effect dummy, and the placed helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/Hash.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Channel.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/RoomObjectAIs.h"
#include "game/model/Inventory.h"
#include "tests/game/BabyTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

namespace {

enum { kToys = 0, kFood = 1, kClothes = 3 };

class RoomObjectsTest : public babytest::BabyRoom {
 protected:
  static Actor* ByTemplate(const char* name) {
    NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    for (Actor* a = pool ? pool->GetFirstActor() : nullptr; a; a = NodePool::GetNextActor(a)) {
      const NodeEvent* t = a->GetTemplate();
      if (t && t->HasName() && t->name.name == name) return a;
    }
    return nullptr;
  }
  // One step of an object's behaviour.
  static void Run(Actor* a) { a->GetBehavior()->ElaborateTransitions(a); }
  static bool Gone(const Actor* a) { return !a->IsActive() && (a->GetFlags() & ACTOR_HIDDEN); }
  static bool Stopped(const Actor* a) { return !a->GetBehavior()->IsRunning(); }
  // Runs the actor's behaviour once; whether it logged the error text.
  static bool RunLogsError(Actor* a, const char* text) {
    LogRecorder log;
    Run(a);
    return log.Contains(text, 'E');
  }
  // Holds one unit of an object, placed in the room or not; its entry.
  s32 Hold(s32 shop, s32 row, bool placed) {
    Inventory& inv = G().GetInventory();
    const GameObject* o = Objects::Get(shop, row);
    EXPECT_NE(nullptr, o);
    inv.AddObj(o, shop, 1);
    const s32 e = inv.FindEntry(o);
    if (placed) inv.SetInvObjInRoom(e);
    return e;
  }
};

}  // namespace

// The objects' behaviours run as the room enters: an object stays while
// its entry is placed (and enters the photo being taken), goes (the room's
// load removes it) when its entry is not placed and when the inventory does
// not hold it; a worn object (category 16) stays only during an activity
// that shows clothes (not 0, 1 or 12).
TEST_F(RoomObjectsTest, ObjectInRoomFollowsTheInventory) {
  struct Case {
    const char* what;
    const char* actor;
    s32 shop, row;
    bool held, placed, stays;
  } const cases[] = {{"placed toy", "room_rattle", kToys, 0, true, true, true},
                     {"unplaced toy", "room_rattle", kToys, 0, true, false, false},
                     {"unowned toy", "room_rattle", kToys, 0, false, false, false},
                     {"worn cap", "room_cap", kClothes, 7, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    G().GetInventory().Clear();
    if (c.held) Hold(c.shop, c.row, c.placed);
    LogRecorder log;
    ASSERT_NE(nullptr, Load("Room_Romper", 1));
    Actor* a = ByTemplate(c.actor);
    EXPECT_EQ(c.stays, a != nullptr);
    if (a) {
      EXPECT_TRUE(Stopped(a));
      EXPECT_FALSE(Gone(a));
      if (c.shop == kClothes)
        EXPECT_EQ(c.row, G().Photos().WorkPhoto().wornObject);
      else
        EXPECT_EQ(c.row, G().Photos().WorkPhoto().roomObjects[0]);
    }
    for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
  }
  // The worn cap during activities that show no clothes.
  for (s32 activity : {0, 1, 12, 11}) {
    Actor* cap = ByTemplate("room_cap");
    ASSERT_NE(nullptr, cap);
    G().SetActivity(activity);
    cap->GetBehavior()->SetRunning(true);
    Run(cap);
    EXPECT_EQ(activity == 11, !Gone(cap)) << activity;
    cap->Show(true, true);
    cap->Activate();
  }
}

// Entering a room whose inventory places no category-26 object places the
// best one for the baby's month and gender.
TEST_F(RoomObjectsTest, BestCategory26ObjectIsPlaced) {
  const s32 e = Hold(kClothes, 2, false);  // the booties
  ASSERT_EQ(0, G().GetInventory().GetEntry(e)->inRoom);
  ASSERT_NE(nullptr, Load("Room_Romper", 1));
  EXPECT_EQ(1, G().GetInventory().GetEntry(e)->inRoom);
  Actor* shoes = ByTemplate("room_shoes");
  ASSERT_NE(nullptr, shoes);
  EXPECT_FALSE(Gone(shoes));
}

// In photo view an object stays only when the viewed photo holds it: a room
// object among its three, a worn object as its worn one.
TEST_F(RoomObjectsTest, PhotoViewShowsThePhotosObjects) {
  PhotoBook& book = G().Photos();
  book.CurrentBaby().name = "BABY";
  book.WorkPhoto().month = 6;
  book.WorkPhoto().roomObjects[1] = 0;  // the rattle
  book.WorkPhoto().wornObject = 7;      // the cap
  ASSERT_TRUE(book.AddWorkPhoto());
  book.SetMode(false);
  book.OpenCurrentBabyGroup();
  G().SetPhotoView(1);
  ASSERT_NE(nullptr, Load("Room_Romper", 1));
  ASSERT_EQ(ROOM_MODE_PHOTO, G().GetRoomMode());
  EXPECT_NE(nullptr, ByTemplate("room_rattle"));
  EXPECT_NE(nullptr, ByTemplate("room_cap"));
  EXPECT_EQ(nullptr, ByTemplate("room_bear"));
}

// The hair bow: placed, during a clothes activity, it takes the hair
// texture of the baby's ethnicity and colour and the baby's growth as its
// scale; below a growth of 0.2 (a baby under five months) it goes, and so
// during an activity that shows no clothes.
TEST_F(RoomObjectsTest, HairBowTakesHairAndGrowth) {
  Hold(kClothes, 6, true);
  ASSERT_NE(nullptr, Load("Room_Romper", 0));
  EXPECT_EQ(0.0f, G().GetBabyGrowth());
  EXPECT_EQ(nullptr, ByTemplate("room_bow"));
  ASSERT_NE(nullptr, Load("Room_Romper", 1));
  Actor* bow = ByTemplate("room_bow");
  ASSERT_NE(nullptr, bow);
  EXPECT_TRUE(Stopped(bow));
  EXPECT_GE(G().GetBabyGrowth(), 0.2f);
  EXPECT_NEAR(G().GetBabyGrowth(), bow->GetTransform().transform.scale.x, 1e-5f);
  EXPECT_EQ(6, G().Photos().WorkPhoto().wornObject);
  RScene* scene = bow->GetScene();
  ASSERT_NE(nullptr, scene);
  ASSERT_NE(nullptr, scene->materials[0].maps[0]);
  const RImage* image = scene->materials[0].maps[0]->GetImage();
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(Hash(GameState::GetHairTexture(G().GetBabyEthnicity(), G().GetBabyHairColour())).GetHash(),
            image->name.GetHash());
  EXPECT_TRUE(scene->materials[0].flags & 128);
  G().SetActivity(1);
  bow->GetBehavior()->SetRunning(true);
  Run(bow);
  EXPECT_FALSE(bow->IsActive());
}

// The held toy shows while the toy is given: its camera (its parent) is the
// camera meanwhile; once the giving is over and no fade covers the screen
// the camera before comes back, the camera's behaviour starts over and the
// held toy goes. Outside a giving it goes at once; a parent that is no
// camera is an error.
TEST_F(RoomObjectsTest, HeldToyAndItsCamera) {
  Hold(kToys, 0, false);
  G().SetRoomMode(ROOM_MODE_GIVING);
  ASSERT_NE(nullptr, Load("Room_Romper", 1));
  Actor* held = ByTemplate("held_rattle");
  ASSERT_NE(nullptr, held);
  Actor* close = held->GetParent();
  ASSERT_NE(nullptr, close);
  ASSERT_EQ(CLASS_CAMERA, close->GetClassId());
  G().UpdateCamera();  // the room's default camera
  camera.Reset();
  Actor* before = G().GetCamera();
  ASSERT_NE(nullptr, before);
  ASSERT_NE(close, before);
  EXPECT_EQ(1, held->GetBehavior()->GetCurrent());
  EXPECT_EQ(0, G().Photos().WorkPhoto().heldToy);
  Run(held);  // its first frame after the load takes the camera
  G().UpdateCamera();
  camera.Reset();
  EXPECT_EQ(close, G().GetCamera());
  Run(held);
  EXPECT_EQ(1, held->GetBehavior()->GetCurrent());
  G().SetRoomMode(ROOM_MODE_FREE);
  Run(held);
  EXPECT_EQ(2, held->GetBehavior()->GetCurrent());
  Process_GetFader(PROCESS_SELECT_CURRENT)->Start(&FadeInBlackProcess, 1.0f);
  Process_UpdateFaders(0.1f);
  Run(held);
  EXPECT_EQ(2, held->GetBehavior()->GetCurrent());  // covered: waits
  Process_UpdateFaders(1.0f);
  Process_GetFader(PROCESS_SELECT_CURRENT)->SetAlpha(0);
  Run(held);
  EXPECT_EQ(3, held->GetBehavior()->GetCurrent());
  G().UpdateCamera();
  camera.Reset();
  EXPECT_EQ(before, G().GetCamera());
  Run(held);
  EXPECT_FALSE(held->IsActive());

  // Not given: it goes with the room's load; under a parent that is no
  // camera: an error.
  G().SetRoomMode(ROOM_MODE_FREE);
  ASSERT_NE(nullptr, Load("Room_Romper", 1));
  EXPECT_EQ(nullptr, ByTemplate("held_rattle"));
  G().SetRoomMode(ROOM_MODE_GIVING);
  ASSERT_NE(nullptr, Load("Room_Romper", 1));
  held = ByTemplate("held_rattle");
  ASSERT_NE(nullptr, held);
  held->SetParent(ByTemplate("lamp"));
  held->GetBehavior()->SetState(0);
  EXPECT_TRUE(RunLogsError(held, "is not a camera"));
  EXPECT_FALSE(held->IsActive());
}

// The kitchen's food on "food": 0x2FF shows it at alpha 255, 0x4400 hides it
// with the meat's scene, 0x100 ends the behaviour and keeps the scene. An
// actor on no channel logs the error and stops.
TEST_F(RoomObjectsTest, VisibilityOnSignalWords) {
  ASSERT_NE(nullptr, Load("Room_Kitchen", 2));
  Actor* food = ByTemplate("food_show");
  ASSERT_NE(nullptr, food);
  Run(food);
  ASSERT_EQ(1, food->GetBehavior()->GetCurrent());
  Channel* c = food->GetChannel();
  ASSERT_NE(nullptr, c);
  EXPECT_TRUE(c->FindMember(food) & CHANNEL_RECEIVE);
  Actor* sender = Process_GetPool(PROCESS_SELECT_CURRENT)->CreateDefaultActor(CLASS_GENERIC);
  Channel::Join(sender, c->GetName(), CHANNEL_SEND);
  const auto send = [&](u32 word) {
    ASSERT_TRUE(c->SendSignal(sender, food, &word, sizeof word));
    Run(food);
  };
  food->Hide(false);
  send(0x2FF);
  EXPECT_FALSE(food->GetFlags() & ACTOR_HIDDEN);
  EXPECT_NEAR(1.0f, food->GetScene()->materials[0].diffuse[3], 1e-3f);
  send(0x4400);
  EXPECT_TRUE(food->GetFlags() & ACTOR_HIDDEN);
  EXPECT_STREQ("elem_meat", food->GetScene()->name.GetName());
  EXPECT_NEAR(0.0f, food->GetScene()->materials[0].diffuse[3], 1e-3f);
  send(0x100);
  EXPECT_STREQ("elem_meat", food->GetScene()->name.GetName());
  EXPECT_EQ(2, food->GetBehavior()->GetCurrent());
  Run(food);
  EXPECT_TRUE(Stopped(food));

  Actor* lone = Process_GetPool(PROCESS_SELECT_CURRENT)->CreateDefaultActor(CLASS_ENTITY);
  lone->SetBehavior(Hash("VisibilityOnSignal"));
  EXPECT_TRUE(RunLogsError(lone, "VisibilitiOnSignal AI needs a Channel"));
  EXPECT_TRUE(Stopped(lone));
}

// The effect dummy hides itself while a process runs; once the process is
// done its effect shoots once and the dummy goes. A dummy on no effect is an
// error and goes at once.
TEST_F(RoomObjectsTest, EffectDummyShootsItsEffectWhenTheProcessIsDone) {
  ASSERT_NE(nullptr, Load("Room_Romper", 1));
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  const auto makeDummy = [pool](Actor* parent) {
    Actor* a = pool->CreateDefaultActor(CLASS_ENTITY);
    pool->AddActivate(a);
    a->SetParent(parent);
    a->SetBehavior(Hash("Generic-Effect Dummy"));
    return a;
  };
  Actor* effect = pool->CreateDefaultActor(CLASS_EFFECT);
  effect->Deactivate();
  Actor* dummy = makeDummy(effect);
  Run(dummy);
  EXPECT_EQ(1, dummy->GetBehavior()->GetCurrent());
  EXPECT_TRUE(dummy->GetFlags() & ACTOR_HIDDEN);
  Run(dummy);
  EXPECT_TRUE(dummy->IsActive());
  AI_Process::OfScreen(PROCESS_SELECT_CURRENT)->SetDone();
  Run(dummy);
  EXPECT_TRUE(effect->IsActive());
  EXPECT_FALSE(dummy->IsActive());

  Actor* stray = makeDummy(ByTemplate("lamp"));
  EXPECT_TRUE(RunLogsError(stray, "not an effect"));
  EXPECT_FALSE(stray->IsActive());
}

// The helpers: a lamp set down on the floor (its box's bottom on y = -44),
// the shelf on the floor and a lamp on the toy box,
// the designer's marker hidden, the blocks' first animation, the mobile
// turning 0.3 pi radians a second; each one-shot behaviour stops itself.
TEST_F(RoomObjectsTest, PlacedHelpersAndTheMobile) {
  ASSERT_NE(nullptr, Load("Room_Romper", 1));
  Actor* lamp = ByTemplate("lamp");
  ASSERT_NE(nullptr, lamp);
  Run(lamp);
  EXPECT_NEAR(-38.0f, lamp->GetTransform().transform.position.y, 1e-3f);
  EXPECT_TRUE(Stopped(lamp));
  // A piece of furniture given above the floor is set down on it (its
  // scene's bottom at y = 0), and the lamp given over the toy box is set down
  // on the box's lid (y 26.5 of the box), not through it onto the floor.
  Actor* shelf = ByTemplate("room_shelf");
  ASSERT_NE(nullptr, shelf);
  Run(shelf);
  EXPECT_NEAR(-44.0f, shelf->GetTransform().transform.position.y, 0.05f);
  EXPECT_TRUE(Stopped(shelf));
  Actor* onToy = ByTemplate("lamp_on_toy");
  ASSERT_NE(nullptr, onToy);
  Run(onToy);
  EXPECT_NEAR(-44.0f + 26.5f + 6.0f, onToy->GetTransform().transform.position.y, 0.05f);
  Actor* marker = ByTemplate("marker");
  Run(marker);
  EXPECT_TRUE(marker->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(Stopped(marker));
  Actor* blocks = ByTemplate("blocks");
  Run(blocks);
  EXPECT_TRUE(Stopped(blocks));
  Actor* still = ByTemplate("still_blocks");
  Run(still);
  EXPECT_FALSE(Stopped(still));

  ASSERT_NE(nullptr, Load("Room_Bedroom", 1));
  Actor* mobile = ByTemplate("mobile");
  ASSERT_NE(nullptr, mobile);
  scenetest::FrameTime frame(0.5f);
  RVector before, after;
  mobile->GetTransform().transform.rotation.ToEuler(before);
  Run(mobile);
  mobile->GetTransform().transform.rotation.ToEuler(after);
  EXPECT_NEAR(0.5f * 0.9424778f, after.y - before.y, 1e-4f);
  EXPECT_FALSE(Stopped(mobile));
}
