#include <gtest/gtest.h>

#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "game/model/BabyBody.h"
#include "game/model/Inventory.h"
#include "tests/game/GameModelFixture.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

namespace {

// A baby in its bare presets, then dressed in a whole outfit (mask 7).
BabyBody Outfitted(s32 mask) {
  BabyBody b;
  b.ApplyPresets(nullptr);
  b.SetCloth(BabyBody::kBody, 84, mask);
  b.SetCloth(BabyBody::kLegs, 85, mask);
  b.SetCloth(BabyBody::kShoes, 86, mask);
  return b;
}

}  // namespace

TEST(BabyBody, GarmentsUndoTheMultiSlotGarmentsTheyBreak) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  s16 base[BabyBody::kSlotCount];
  ASSERT_TRUE(BabyBody::GetPreset(0, base, nullptr));
  struct Case {
    s32 wornMask, slot, part, mask;
    s32 body, legs, shoes;
  } cases[] = {
      // a T-shirt over a whole outfit: nappy on the legs, shoes back to bare
      {7, BabyBody::kBody, 60, 1, 60, 40, base[BabyBody::kShoes]},
      // shoes over a whole outfit: bare body, nappy
      {7, BabyBody::kShoes, 61, 4, base[BabyBody::kBody], 40, 61},
      // trousers over a two-piece: bare body, shoes kept
      {3, BabyBody::kLegs, 62, 2, base[BabyBody::kBody], 62, 86},
      // the same mask again changes only the slot
      {7, BabyBody::kBody, 63, 7, 63, 85, 86},
  };
  for (const Case& c : cases) {
    BabyBody b = Outfitted(c.wornMask);
    b.SetCloth(c.slot, c.part, c.mask);
    EXPECT_EQ(c.body, b.GetSlotPart(BabyBody::kBody)) << c.slot;
    EXPECT_EQ(c.legs, b.GetSlotPart(BabyBody::kLegs)) << c.slot;
    EXPECT_EQ(c.shoes, b.GetSlotPart(BabyBody::kShoes)) << c.slot;
  }
  BabyBody b = Outfitted(7);
  b.SetCloth(BabyBody::kBody, 115, 1);  // above 114: ignored
  EXPECT_EQ(84, b.GetSlotPart(BabyBody::kBody));
}

TEST(BabyBody, PresetsLeaveTheBibEmptyAndLoadShowsTheBarePresets) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyBody b;
  BabyBody::Traits p1, p2;
  p1.ethnicity = 2;
  p1.hair = 3;
  p2.ethnicity = 1;
  b.InheritTraits(p1, p2);
  EXPECT_EQ(-1, b.GetSlotPart(BabyBody::kBib));
  const s32 first = b.GetTraits().gender == 1 ? 81 : 84;
  EXPECT_EQ(first, b.GetStoredPart(BabyBody::kBody));
  EXPECT_EQ(7, b.GetStoredMask(BabyBody::kShoes));
  BabyStream s;
  ASSERT_TRUE(b.Save(s.s));
  BabyBody back;
  ASSERT_TRUE(back.Load(s.s));
  EXPECT_TRUE(back.GetTraits() == b.GetTraits());
  EXPECT_NE(first, back.GetSlotPart(BabyBody::kBody));  // bare until re-dressed
  EXPECT_EQ(first + 2, back.GetStoredPart(BabyBody::kShoes));
}

TEST(BabyBody, TablesReadListsPartsAndPresets) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  const u8* body = BabyBody::GetMaterialList(3);  // "EMat_body", three rows
  ASSERT_NE(nullptr, body);
  EXPECT_EQ(255, body[3]);
  EXPECT_EQ(91, BabyBody::GetPartCount());
  EXPECT_EQ(-1, BabyBody::GetPart(5)->list);  // names no list
  EXPECT_EQ(35, BabyBody::GetPresetCount());
  LogRecorder log;
  BabyBody b;
  b.DressPreset(35);
  EXPECT_TRUE(log.Contains("preset row 35", 'E'));
  BabyBody::Traits t;
  t.ethnicity = 3;
  t.hair = 3;
  t.eyes = 3;
  b.SetTraits(t);
  b.ApplyPresets(nullptr);  // rows 3, 7 and 23: all in the table
  EXPECT_FALSE(log.Contains("preset row 23"));
}

TEST(BabyBody, PartTablesAboveTheirSizeAreCut) {
  LogRecorder log;
  GameRootScope root("gameroot2");
  EXPECT_TRUE(log.Contains("\"Enemy_Parts\" has 130 rows", 'E'));
  EXPECT_EQ(126, BabyBody::GetPartCount());
  EXPECT_TRUE(BabyBody::IsKnownPartId(114));
  EXPECT_FALSE(BabyBody::IsKnownPartId(115));
}

TEST(BabyBody, ActorlessOperationsOnlyWarn) {
  LogRecorder log;
  BabyBody b;
  b.SetNappy(nullptr);
  b.ApplyToMesh(nullptr, 0);
  b.SetDirtsOnGenitals(nullptr, "dirt");
  EXPECT_TRUE(log.Contains("SetNappy() Undefined baby pointer", 'W'));
  EXPECT_TRUE(log.Contains("ApplyToMesh() Undefined baby pointer", 'W'));
  EXPECT_EQ(-1, b.GetSlotPart(BabyBody::kLegs));
}

// The operations on the baby actor refuse a missing actor and an actor
// without a scene, with the line naming the operation, and change neither
// the body nor the actor.
TEST(BabyBody, ActorOperationsNeedAnActorWithAScene) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  scenetest::CurrentPool cp;
  Actor* bare = cp.pool.CreateDefaultActor(CLASS_ENTITY);
  ASSERT_NE(nullptr, bare);
  ASSERT_EQ(nullptr, bare->GetScene());
  struct Case {
    const char* what;
    Actor* actor;
    void (*op)(BabyBody&, Actor*);
    const char* line;
    char severity;
    bool keepsSlots;  // ApplyPresets sets the presets before it needs the actor
  } cases[] = {
      {"InitBabyBody without actor", nullptr, [](BabyBody& b, Actor* a) { b.InitBabyBody(a, true); },
       "BabyBody::SetCloth() Undefined baby pointer!!!", 'W', true},
      {"InitBabyBody without scene", bare, [](BabyBody& b, Actor* a) { b.InitBabyBody(a, true); },
       "BabyBody::InitBabyBody() Invalid RScene in baby actor!", 'E', true},
      {"ApplyToMesh without scene", bare, [](BabyBody& b, Actor* a) { b.ApplyToMesh(a, BabyBody::kHead); },
       "BabyBody::ApplyToMesh() Invalid RScene in baby actor!", 'E', true},
      {"ApplyPresets without scene", bare, [](BabyBody& b, Actor* a) { b.ApplyPresets(a); },
       "BabyBody::InitBabyBody() Invalid RScene in baby actor!", 'E', false},
  };
  for (const Case& c : cases) {
    BabyBody b = Outfitted(7);
    b.StoreDress();
    b.SetCloth(BabyBody::kBody, 60, 1);  // shown differs from stored: a re-dress would change it
    LogRecorder log;
    c.op(b, c.actor);
    EXPECT_TRUE(log.Contains(c.line, c.severity)) << c.what;
    EXPECT_EQ(c.keepsSlots ? 60 : b.GetNakedPart(BabyBody::kBody), b.GetSlotPart(BabyBody::kBody)) << c.what;
    EXPECT_TRUE(b.IsSlotChanged(BabyBody::kBody)) << c.what;  // nothing was applied
    EXPECT_EQ(0, bare->GetPartCount()) << c.what;
  }
  cp.pool.Delete(bare);
}

// Every garment of the clothes' table dresses the baby: its "Baby Wear" row
// covers the body, the legs, the feet or the bib slot with parts that have a
// texture and a material list, and leaves the head, eyes and hair as they
// were.
TEST(BabyBody, EachGarmentOfTheClothesDressesTheBody) {
  const s32 kClothes = 3;  // the shop category of "Clothes"
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  s32 dressing = 0;
  for (s32 id = 0; id < Objects::GetCount(kClothes); ++id) {
    const GameObject* o = Objects::Get(kClothes, id);
    ASSERT_NE(nullptr, o);
    if (o->babyWear < 0) continue;  // a worn object, no dress
    SCOPED_TRACE(id);
    ++dressing;
    BabyBody b;
    b.ApplyPresets(nullptr);
    s16 before[BabyBody::kSlotCount];
    for (s32 slot = 0; slot < BabyBody::kSlotCount; ++slot) before[slot] = static_cast<s16>(b.GetSlotPart(slot));
    b.DressPreset(o->babyWear);
    s32 covered = 0;
    for (s32 slot : {BabyBody::kBody, BabyBody::kLegs, BabyBody::kShoes, BabyBody::kBib}) {
      if (b.GetSlotPart(slot) == before[slot]) continue;
      ++covered;
      const auto* part = BabyBody::GetPart(b.GetSlotPart(slot));
      ASSERT_NE(nullptr, part);
      EXPECT_GE(part->list, 0) << "slot " << slot;
      EXPECT_FALSE(part->map.IsEmpty()) << "slot " << slot;
    }
    EXPECT_GT(covered, 0);
    for (s32 slot : {BabyBody::kHead, BabyBody::kEyeLeft, BabyBody::kEyeRight, BabyBody::kHair})
      EXPECT_EQ(before[slot], b.GetSlotPart(slot)) << "slot " << slot;
  }
  EXPECT_GT(dressing, 0);
}
