// The baby's animation ids: the maps of each phase with the seated maps and
// the expression locks, phase 4, ids outside 0..95, PlayBabyActivityAnim,
// GetBabyAnimInfo and the held poses, on the content's room and babies.
#include <gtest/gtest.h>

#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Entity.h"
#include "game/behaviours/BabyAnims.h"
#include "tests/game/BabyTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using babytest::BabyRoom;

}  // namespace

// Each phase's map and seated map, phase 4 on phase 3's, and every index
// inside its phase's list (26, 66, 75, 82 animations).
TEST(BabyAnimMaps, PhasesSeatedMapsAndPhaseFour) {
  struct Case {
    s32 phase;
    bool seated;
    s32 id, index;
  } const cases[] = {
      {0, false, 0, 0},   {0, false, 3, 16},  {0, false, 71, 14}, {0, false, 92, 25}, {0, false, 95, 0},
      {0, true, 0, 13},   {0, true, 17, 13},  {0, true, 18, 0},   {1, false, 8, 48},  {1, false, 92, 65},
      {1, true, 12, 0},   {1, true, 13, 61},  {2, false, 0, 21},  {2, false, 40, 74}, {2, false, 95, 0},
      {2, true, 12, 21},  {3, false, 46, 79}, {3, false, 94, 81}, {3, true, 0, 54},   {3, true, 17, 70},
      {4, false, 46, 79}, {4, true, 0, 54},   {4, false, 71, 38}, {0, false, 96, -1}, {3, false, -1, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(c.index, MapBabyAnimOfPhase(c.phase, c.seated, c.id))
        << "phase " << c.phase << (c.seated ? " seated" : "") << " id " << c.id;
  const s32 counts[4] = {26, 66, 75, 82};
  for (s32 phase = 0; phase < 4; ++phase)
    for (s32 id = 0; id < kBabyAnimIds; ++id)
      for (bool seated : {false, true}) {
        const s32 index = MapBabyAnimOfPhase(phase, seated, id);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, counts[phase]) << phase << " " << id;
      }
}

// The lock of each phase's list: spot values and how many animations carry
// their own expression.
TEST(BabyAnimMaps, ExpressionLocksPerPhase) {
  struct Case {
    s32 phase, index;
    u8 lock;
  } const cases[] = {{0, 0, 1},  {0, 25, 1}, {0, 26, 0}, {1, 0, 0},  {1, 1, 1},  {1, 7, 0},  {1, 47, 0},
                     {1, 61, 1}, {1, 62, 0}, {2, 16, 1}, {2, 17, 0}, {2, 45, 0}, {2, 74, 1}, {3, 0, 1},
                     {3, 1, 0},  {3, 71, 0}, {3, 79, 0}, {3, 81, 1}, {4, 81, 1}, {4, 1, 0},  {3, 82, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.lock, GetBabyAnimLock(c.phase, c.index)) << c.phase << " " << c.index;
  const s32 locked[4] = {26, 44, 64, 59};
  for (s32 phase = 0; phase < 4; ++phase) {
    s32 n = 0;
    for (s32 i = 0; i < 90; ++i) n += GetBabyAnimLock(phase, i);
    EXPECT_EQ(locked[phase], n) << phase;
  }
}

// The room chooses the seated map: the Bedroom in phase 0, the Kitchen from
// phase 1 (phase 4 too); the lock noted is that of the index found.
TEST_F(BabyRoom, MapFollowsPhaseAndRoomAndNotesTheLock) {
  struct Case {
    s32 phase, room, id, index;
    u8 lock;
  } const cases[] = {{0, ROOM_BEDROOM, 2, 11, 1}, {0, ROOM_KITCHEN, 2, 2, 1},  {1, ROOM_BEDROOM, 0, 0, 0},
                     {1, ROOM_KITCHEN, 0, 50, 1}, {2, ROOM_KITCHEN, 12, 21, 0}, {3, ROOM_ROMPER, 1, 10, 0},
                     {3, ROOM_ROMPER, 24, 0, 1},   {4, ROOM_KITCHEN, 1, 55, 0}, {4, ROOM_ROMPER, 46, 79, 0}};
  for (const Case& c : cases) {
    G().SetRoom(c.room);
    if (c.phase < 4) {
      G().Baby().SetPhase(c.phase);
    } else {
      G().Baby().AddSeconds(48000000u);  // past eighteen months
    }
    ASSERT_EQ(c.phase, G().Baby().GetPhase());
    EXPECT_EQ(c.index, MapBabyAnim(c.id)) << c.phase << " " << c.room << " " << c.id;
    EXPECT_EQ(c.lock, GetLastBabyAnimLock()) << c.phase << " " << c.id;
  }
}

// An id outside 0..95 names nothing: nothing is played, the lock is kept,
// and it is logged once for each id and source.
TEST_F(BabyRoom, IdsPastTheMapsPlayNothingKeepTheLockAndLogOnce) {
  Entity* baby = Load("Room_Romper");
  ASSERT_NE(nullptr, baby);
  G().SetRoom(ROOM_BEDROOM);
  EXPECT_EQ(13, MapBabyAnim(0));  // seated: lock 1
  G().SetExpressionLock(0);
  const s32 before = Playing(baby);
  LogRecorder log;
  for (s32 id : {96, 255, 32767, -5, 96}) {
    EXPECT_EQ(kNoBabyAnim, MapBabyAnim(id, "Test process"));
    PlayBabyAnim(baby, id, 0.4f);
    EXPECT_EQ(id, PlayBabyActivityAnim(baby, id, 0.4f));
  }
  EXPECT_EQ(before, Playing(baby));
  EXPECT_EQ(1, GetLastBabyAnimLock());
  EXPECT_EQ(0, G().GetExpressionLock());
  s32 lines = 0;
  for (const LogRecord& r : log.records()) lines += r.severity == 'E' && r.text.find("baby animation id") != std::string::npos;
  EXPECT_EQ(8, lines);  // four ids from the test's source, four from the baby's
  EXPECT_TRUE(log.Contains("id 32767 from Test process", 'E'));
  EXPECT_TRUE(log.Contains("id 255 from baby_0", 'E'));
}

// No baby: -1 and the sleeping flag cleared; id -1: nothing; id 0: the
// activity's default with blend 0.0 (id 0 for activities without one); id
// 71 sets the sleeping flag, any other id clears it.
TEST_F(BabyRoom, ActivityAnimationsBlendAndSleep) {
  G().SetSleeping(1);
  EXPECT_EQ(-1, PlayBabyActivityAnim(nullptr, 3, 0.4f));
  EXPECT_EQ(0, G().GetSleeping());
  Entity* baby = Load("Room_Romper", 1);
  ASSERT_NE(nullptr, baby);
  G().SetRoom(ROOM_ROMPER);
  const s32 before = Playing(baby);
  EXPECT_EQ(-1, PlayBabyActivityAnim(baby, -1, 0.4f));
  EXPECT_EQ(before, Playing(baby));
  struct Case {
    s32 activity, id, played;
    f32 blend;
  } const cases[] = {{0, 0, 55, 0.0f}, {1, 0, 59, 0.0f}, {3, 0, 84, 0.0f}, {11, 0, 42, 0.0f}, {6, 0, 0, 0.0f},
                     {7, 0, 0, 0.0f},  {10, 0, 0, 0.0f}, {12, 0, 0, 0.0f},  {17, 0, 0, 0.0f},  {17, 12, 12, 0.3f},
                     {17, 71, 71, 0.25f}};
  for (const Case& c : cases) {
    G().SetActivity(c.activity);
    PlayBabyActivityAnim(baby, 3, 0.0f);  // from another animation
    EXPECT_EQ(c.played, PlayBabyActivityAnim(baby, c.id, 0.5f + c.blend)) << c.activity;
    EXPECT_EQ(IndexOf(c.played), Playing(baby)) << c.activity;
    // Blend 0.0 starts the animation at once; another blends over it (in frames).
    const REventTable* t = baby->GetTimeline();
    EXPECT_EQ(c.id != 0, t->blendFrom != nullptr) << c.activity;
    if (c.id != 0) {
      EXPECT_NEAR(60.0f * (0.5f + c.blend), t->blendTime, 1e-4f) << c.activity;
    }
    EXPECT_EQ(c.played == 71 ? 1 : 0, G().GetSleeping()) << c.activity;
  }
}

// The animation record of an id on the game's baby: the mapped entry of its
// template's list; none without a baby or past a shorter list.
TEST_F(BabyRoom, AnimationInfoOfAnIdOrNone) {
  EXPECT_EQ(nullptr, GetBabyAnimInfo(3));
  Entity* baby = Load("Room_Romper", 2);
  ASSERT_NE(nullptr, baby);
  G().SetRoom(ROOM_ROMPER);
  const EntityAnimInfo* info = GetBabyAnimInfo(40);
  ASSERT_NE(nullptr, info);
  EXPECT_STREQ("b2_anim74", info->name.GetName());
  G().SetActivity(2);
  info = GetBabyAnimInfo(0);  // activity 2: id 49
  ASSERT_NE(nullptr, info);
  EXPECT_STREQ("b2_anim21", info->name.GetName());
  EXPECT_EQ(nullptr, GetBabyAnimInfo(96));
  // A baby whose list is shorter than the phase's maps.
  NodeEntity* t = baby->GetEntityTemplate();
  const std::vector<EntityAnimInfo> kept = t->anims;
  t->anims.resize(10);
  EXPECT_EQ(nullptr, GetBabyAnimInfo(40));
  EXPECT_NE(nullptr, GetBabyAnimInfo(14));  // index 1
  t->anims = kept;
}

// The held pose by phase and room; nothing at eighteen months.
TEST_F(BabyRoom, HeldPoseByPhaseAndRoom) {
  struct Case {
    s32 phase, room, id;
  } const cases[] = {{0, ROOM_BEDROOM, 2}, {0, ROOM_ROMPER, 1}, {1, ROOM_KITCHEN, 63},
                     {1, ROOM_GARDEN, 1},  {2, ROOM_KITCHEN, 0}, {3, ROOM_ROMPER, 0}};
  Entity* baby = nullptr;
  for (const Case& c : cases) {
    baby = Load("Room_Romper", c.phase);
    ASSERT_NE(nullptr, baby);
    G().SetRoom(c.room);
    PlayBabyAnim(baby, 95, 0.0f);
    PlayBabyHeldAnim(baby);
    EXPECT_EQ(IndexOf(c.id), Playing(baby)) << c.phase << " " << c.room;
  }
  G().Baby().AddSeconds(48000000u);
  ASSERT_EQ(4, G().Baby().GetPhase());
  PlayBabyAnim(baby, 95, 0.0f);
  const s32 before = Playing(baby);
  PlayBabyHeldAnim(baby);
  EXPECT_EQ(before, Playing(baby));
}
