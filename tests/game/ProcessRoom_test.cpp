// The room process on the content's rooms: night at 22:00 while no fade
// covers the screen, the garden at 18:00, the end of the night (the phase
// that changes, eighteen months), the nanny taking the baby away, game time
// and visits, the random activities and the category-5 object that takes
// their place, and level changes that the screen refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/scene/Behavior.h"
#include "engine/scene/Fader.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/ProcessRoom.h"
#include "game/model/GameState.h"
#include "game/model/Minigames.h"
#include "tests/game/BabyTestKit.h"
#include "tests/support/Recorders.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/TempDir.h"

namespace {

using gameai::SeedForUnit;
using gameai::Seeded;

class ProcessRoomTest : public babytest::BabyRoom {
 protected:
  // Enters a room at a phase and an hour; the room process.
  ProcessRoom* Enter(const char* level, s32 phase, s32 hour, s32 minute = 0) {
    if (!Load(level, phase)) return nullptr;
    SetClock(hour, minute);
    return Room();
  }
  void SetClock(s32 hour, s32 minute = 0) {
    const s32 want = hour * 3600 + minute * 60;
    const s32 now = G().Baby().GetTimeOfDay();
    G().Baby().AddSeconds(static_cast<u32>((want - now + 86400) % 86400));
  }
  static ProcessRoom* Room() {
    return static_cast<ProcessRoom*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_ROOM));
  }
  static CBehavior* Level() { return Process_GetBehavior(PROCESS_SELECT_CURRENT); }
  static void StepRoom() { Level()->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT)); }
  // The level the current screen was asked for, or "" while none.
  static std::string Requested() {
    if (Process_IsIdle(PROCESS_SELECT_CURRENT)) return "";
    const uintptr_t p = Process_GetSlot(PROCESS_SELECT_CURRENT)->GetNextParam();
    return p == PROCESS_NO_PARAM ? "" : reinterpret_cast<const char*>(p);
  }
};

// The content's game root without some levels: requests for them are
// refused by the screen.
class RefusingRoomTest : public ProcessRoomTest {
 protected:
  RefusingRoomTest() {
    namespace fs = std::filesystem;
    fs::copy(DataRootScope::Fixture("gameroot"), copy.path, fs::copy_options::recursive);
    for (const char* level : {"Room_Night", "Room_Bedroom", "Tutorial"})
      fs::remove(copy.path + "/levels/" + level + ".bin");
    root = copy.path;
  }
  TempDir copy;
};

}  // namespace

// At 22:00 in a free room: advice 99 queued, the night started, "Room_Night"
// asked for, the loop left. The screen's fader after start-up runs no fade
// (its current fade is not "FadeNoneProcess"): the night falls all the
// same; under a running fade it waits.
TEST_F(ProcessRoomTest, NightFallsAtTenWhileNoFadeCoversTheScreen) {
  ASSERT_NE(nullptr, Enter("Room_Romper", 0, 22));
  const Fader* fader = Process_GetFader(PROCESS_SELECT_CURRENT);
  EXPECT_NE(&FadeNoneProcess, fader->GetCurrent());
  Process_GetFader(PROCESS_SELECT_CURRENT)->Start(&FadeInBlackProcess, 1.0f);
  Process_UpdateFaders(0.1f);
  StepRoom();
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  EXPECT_EQ("", Requested());
  Process_UpdateFaders(1.0f);
  Process_GetFader(PROCESS_SELECT_CURRENT)->SetAlpha(0);
  const f32 money = G().Baby().GetMoney();
  StepRoom();
  EXPECT_EQ(99, G().GetQueuedAdvice());
  EXPECT_EQ(ROOM_MODE_NIGHT, G().GetRoomMode());
  EXPECT_FLOAT_EQ(money + 25.0f, G().Baby().GetMoney());
  EXPECT_EQ("Room_Night", Requested());
  EXPECT_EQ(2, Level()->GetCurrent());
}

// In the garden at 18:00 the baby is taken back (advice 101, the romper
// room) before any night test.
TEST_F(ProcessRoomTest, GardenAtSixGoesBackToTheRomper) {
  ASSERT_NE(nullptr, Enter("Room_Garden", 1, 18));
  EXPECT_EQ(ROOM_GARDEN, G().GetRawRoom());
  StepRoom();
  EXPECT_EQ(101, G().GetQueuedAdvice());
  EXPECT_EQ("Room_Romper", Requested());
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  // While the change runs the advice is queued again, nothing else.
  G().QueueNannyAdvice(0, 0.0f, true);
  StepRoom();
  EXPECT_EQ(101, G().GetQueuedAdvice());
}

// The player ended the night: advice 100, the night's row (12) booked, the
// bedroom when the phase stays; a new phase starts its contest, its
// tutorial (with the pending count 1) and goes to its level; reaching
// eighteen months finishes the game with tutorial 0.
TEST_F(ProcessRoomTest, NightEndByPhase) {
  struct Case {
    const char* what;
    s32 phase;
    u32 days;  // age before the night's time
    s32 tutorial;
    const char* level;
    bool finished;
  } const cases[] = {{"phase kept", 1, 152, -1, "Room_Bedroom", false},
                     {"phase 0 to 1", 0, 100, 1 * 5 + 2 + ROOM_BEDROOM, "Tutorial", false},
                     {"phase 3 to 4", 3, 400, 0, "Tutorial", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(nullptr, Load("Room_Night", c.phase));
    // 02:55 on the last day of the phase's window: the night's ten hours
    // (600 minutes) pass it.
    G().Baby().AddSeconds(c.days * 86400u - G().Baby().GetAge() + 2 * 3600 + 55 * 60);
    const s32 phase = G().Baby().GetPhase();
    SetStat(G(), BabyStats::kEnergy, 3);
    G().SetRoomMode(ROOM_MODE_NIGHT_ENDED);
    Process_GetSlot(PROCESS_SELECT_CURRENT)->Update();  // nothing pending: stays idle
    StepRoom();
    EXPECT_EQ(100, G().GetQueuedAdvice());
    EXPECT_EQ(8, G().Baby().Stats().Get(BabyStats::kEnergy));  // row 12: +5
    EXPECT_EQ(c.level, Requested());
    EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
    EXPECT_EQ(2, Level()->GetCurrent());
    EXPECT_EQ(c.finished, G().IsGameFinished() != 0);
    if (c.tutorial >= 0) {
      EXPECT_NE(phase, G().Baby().GetPhase());
      EXPECT_EQ(c.tutorial, G().GetNanny().GetTutorialId());
    }
    if (c.tutorial > 0) {
      EXPECT_EQ(1, G().GetNanny().GetCountdown());
    }
    G().SetGameFinished(0);
    G().UnloadLevel();
    Process_GetSlot(PROCESS_SELECT_CURRENT)->Init(0);  // the next room enters at once
  }
}

// The screen refuses a level it has no file of: the night does not fall
// (no advice, no night, no money) and the loop stays to ask again; the end
// of the night books its row and time once and then only asks again.
TEST_F(RefusingRoomTest, RefusedChangesLeaveTheModelAndTheLoop) {
  ASSERT_NE(nullptr, Enter("Room_Romper", 1, 22));
  const f32 money = G().Baby().GetMoney();
  for (s32 i = 0; i < 3; ++i) StepRoom();
  EXPECT_EQ(0, G().GetQueuedAdvice());
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  EXPECT_FLOAT_EQ(money, G().Baby().GetMoney());
  EXPECT_EQ(1, Level()->GetCurrent());
  EXPECT_TRUE(Process_IsIdle(PROCESS_SELECT_CURRENT));

  SetStat(G(), BabyStats::kEnergy, 2);
  G().SetRoomMode(ROOM_MODE_NIGHT_ENDED);
  const u32 age = G().Baby().GetAge();
  StepRoom();
  EXPECT_EQ(7, G().Baby().Stats().Get(BabyStats::kEnergy));
  const u32 booked = G().Baby().GetAge();
  EXPECT_GE(booked, age + 600u * 60u - 600u);  // the night's ten hours
  EXPECT_EQ(100, G().GetQueuedAdvice());
  G().QueueNannyAdvice(0, 0.0f, true);
  for (s32 i = 0; i < 3; ++i) StepRoom();
  EXPECT_EQ(7, G().Baby().Stats().Get(BabyStats::kEnergy));  // booked once
  EXPECT_EQ(booked, G().Baby().GetAge());
  EXPECT_EQ(0, G().GetQueuedAdvice());
  EXPECT_EQ(ROOM_MODE_NIGHT_ENDED, G().GetRoomMode());
  EXPECT_EQ(1, Level()->GetCurrent());
}

// The nanny took the baby away: her tutorial 1 and its level.
TEST_F(ProcessRoomTest, NannyAwayShowsHerTutorial) {
  ASSERT_NE(nullptr, Enter("Room_Romper", 1, 11));
  G().GetNanny().TakeBabyAway();
  StepRoom();
  EXPECT_EQ("Tutorial", Requested());
  EXPECT_EQ(1, G().GetNanny().GetTutorialId());
  EXPECT_EQ(2, Level()->GetCurrent());
}

// Game time passes in the room only while no visit is pending.
TEST_F(ProcessRoomTest, ClockWaitsForAPendingVisit) {
  ASSERT_NE(nullptr, Enter("Room_Romper", 1, 11));
  scenetest::FrameTime frame(1.0f / 30.0f);
  const u32 age = G().Baby().GetAge();
  ASSERT_NE(nullptr, G().Relatives().StartVisit());  // a relative knocks
  for (s32 i = 0; i < 30; ++i) {
    ASSERT_TRUE(G().IsEventPending());
    StepRoom();
  }
  EXPECT_EQ(age, G().Baby().GetAge());
  G().Relatives().EndVisit();
  ASSERT_FALSE(G().IsEventPending());
  for (s32 i = 0; i < 30; ++i) StepRoom();
  EXPECT_GT(G().Baby().GetAge(), age);
}

// With the clock armed at 10:00 one draw a game hour: chance 0.25 at 11:00,
// 0.5 at 12:00, 0.75 at 13:00, 1.0 at 14:00. An activity asks for its
// level, clears the advice, sets room mode 8 and stops the room; the status
// menu's screen does not exist with one screen.
TEST_F(ProcessRoomTest, RandomActivityDrawsByTheHour) {
  struct Case {
    s32 hour;
    f32 lo, hi;
    bool starts;
  } const cases[] = {{11, 0.2f, 0.24f, true},  {11, 0.26f, 0.3f, false}, {12, 0.45f, 0.49f, true},
                     {12, 0.51f, 0.6f, false}, {13, 0.7f, 0.74f, true},  {13, 0.76f, 0.9f, false},
                     {14, 0.9f, 0.99f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + " " + std::to_string(c.lo));
    ProcessRoom* room = Enter("Room_Romper", 1, c.hour);
    ASSERT_NE(nullptr, room);
    room->ArmClock(10 * 3600);
    {
      Seeded seed(SeedForUnit(c.lo, c.hi));
      StepRoom();
    }
    EXPECT_EQ(static_cast<u32>(c.hour * 3600), room->GetLastCheck());
    EXPECT_EQ(c.starts ? "MgQA_Romper01" : "", Requested());
    EXPECT_EQ(c.starts ? ROOM_MODE_ACTIVITY : ROOM_MODE_FREE, G().GetRoomMode());
    EXPECT_EQ(!c.starts, Level()->IsRunning());
    if (c.starts) {
      EXPECT_EQ(static_cast<u32>(c.hour * 3600), room->GetStartMark());
    }
    // The same hour draws no more.
    const u32 state = GetRandom().State();
    if (!c.starts) {
      StepRoom();
      EXPECT_EQ(state, GetRandom().State());
    }
    G().UnloadLevel();
    Process_GetSlot(PROCESS_SELECT_CURRENT)->Init(0);
  }
}

// Phase 0, no baby or a busy room: the clock is disarmed and nothing draws.
TEST_F(ProcessRoomTest, NoRandomActivityInPhaseZero) {
  ProcessRoom* room = Enter("Room_Romper", 0, 15);
  ASSERT_NE(nullptr, room);
  room->ArmClock(10 * 3600);
  const u32 state = GetRandom().State();
  StepRoom();
  EXPECT_EQ(0, room->GetFlags() & ProcessRoom::FLAG_CLOCK_ARMED);
  EXPECT_EQ("", Requested());
  EXPECT_EQ(state, GetRandom().State());
}

// A placed category-5 object (the teddy bear) takes the activity's place:
// one use is taken from it, advice 29 when it used up a unit, and the
// draws start over from then.
TEST_F(ProcessRoomTest, CategoryFiveObjectAbsorbsTheActivity) {
  ProcessRoom* room = Enter("Room_Romper", 1, 14);
  ASSERT_NE(nullptr, room);
  Inventory& inv = G().GetInventory();
  const GameObject* bear = Objects::Get(0, 1);
  ASSERT_NE(nullptr, bear);
  ASSERT_EQ(5, bear->category);
  inv.AddObj(bear, 0, 1);
  const s32 entry = inv.FindEntry(bear);
  inv.SetInvObjInRoom(entry);
  inv.GetEntry(entry)->uses = static_cast<u8>(bear->wearing + 10);  // one use left
  EXPECT_FALSE(room->StartRandomActivity("MgQA_Romper01"));
  EXPECT_EQ(10, inv.GetEntry(entry)->uses);
  EXPECT_EQ(0, G().GetShownAdvice());
  EXPECT_FALSE(room->StartRandomActivity("MgQA_Romper01"));
  EXPECT_EQ(29, G().GetShownAdvice());
  EXPECT_EQ(static_cast<u32>(14 * 3600), room->GetStartMark());
  EXPECT_EQ("", Requested());
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  // An empty level name starts nothing.
  EXPECT_FALSE(room->StartRandomActivity(""));
  EXPECT_FALSE(room->StartRandomActivity(nullptr));
}

// Entering a room books the time of the activity before it (with decay),
// closes the advice and shows the queued one; without an activity the
// nanny's alert is told again.
TEST_F(ProcessRoomTest, RoomEntryAppliesTimeAndAdvice) {
  G().SetPendingTime(3600);
  G().QueueNannyAdvice(29, 5.0f, true);
  G().Baby().SetPhase(0);
  const u32 age = G().Baby().GetAge();
  ASSERT_TRUE(Load("Room_Romper", 0));
  EXPECT_EQ(0u, G().GetPendingTime());
  EXPECT_EQ(age + 3600u, G().Baby().GetAge());
  EXPECT_EQ(29, G().GetShownAdvice());
  EXPECT_TRUE(G().GetNanny().IsChanged());
  EXPECT_EQ(1, Level()->GetCurrent());
}
