// The way out of a mini-game before its end, on the content's levels run by
// the level process: every mini-game has a Back button (a touch on it, or
// the pad's Select: Backspace), and Escape does the same. Leaving quits the
// activity: the mini-game's process stops, its tools are put back, the
// nanny's advice goes, nothing is booked (no game time, no stats), and the
// screen goes back to the room the game was started from, where the
// activity is none again. A game that has finished is left as its final
// tap leaves it, its result booked. Escape and Backspace outside a mini-game leave
// the screen where it is.
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Behavior.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/model/BabyStats.h"
#include "game/model/GameMenuTables.h"
#include "game/model/Inventory.h"
#include "tests/game/MenuRig.h"
#include "tests/support/Recorders.h"

namespace {

using menurig::MenuRig;

constexpr s32 kKeyEscape = 27;
constexpr s32 kKeyBackspace = 8;
// Where the content puts every mini-game's Back button (centred, y up).
constexpr s32 kBackX = -236;
constexpr s32 kBackY = 212;

enum class Way { BackButton, Backspace, Escape };
const char* Name(Way w) { return w == Way::BackButton ? "Back" : w == Way::Backspace ? "Backspace" : "Escape"; }

struct Game {
  const char* level;
  s32 room;
  s32 phase;
  s32 confirm;  // the room button's confirm callback (takes the tools), -1 none
};

// Every mini-game level of the content, from the room and phase a player
// starts it in.
const Game kGames[] = {
    {"Clean_romper", ROOM_ROMPER, 1, 3},       {"Clean_Kitchen", ROOM_KITCHEN, 1, 3},
    {"Clean_bathroom", ROOM_BATHROOM, 1, 3},   {"Clean_bedroom", ROOM_BEDROOM, 1, 3},
    {"MiniG_ChNappy", ROOM_BATHROOM, 1, 0},    {"MiniG_BathFill", ROOM_BATHROOM, 2, 1},
    {"MiniG_BathFill0", ROOM_BATHROOM, 0, 1},  {"MiniG_Bottle", ROOM_KITCHEN, 1, -1},
    {"MiniG_Bottle0", ROOM_KITCHEN, 0, -1},    {"MiniG_CkBottle", ROOM_KITCHEN, 1, 7},
    {"MiniG_Cook_9_12", ROOM_KITCHEN, 2, 10},  {"MiniG_Dish", ROOM_KITCHEN, 2, 8},
    {"MiniG_Lull", ROOM_BEDROOM, 1, -1},       {"MiniG_Swing", ROOM_GARDEN, 2, -1},
    {"MGCwl_Romper", ROOM_ROMPER, 1, 2},       {"MGCwl_Garden", ROOM_GARDEN, 1, 2},
    {"MGWlk_Romper", ROOM_ROMPER, 3, 4},       {"MGWlk_Garden", ROOM_GARDEN, 3, 4},
    {"MGBal_Romper", ROOM_ROMPER, 2, 5},       {"MGBal_Garden", ROOM_GARDEN, 2, 5},
    {"MgQA_Romper01", ROOM_ROMPER, 1, -1},
};

class MiniGameWayOut : public MenuRig {
 protected:
  // The player in the room with the baby at the phase, holding every
  // object of the shop, the stats where every activity takes them.
  void Ready(const Game& g) {
    G().SetRoom(g.room);
    G().Baby().SetPhase(g.phase);
    for (s32 id = 0; id < Objects::GetCount(2); ++id)
      if (const GameObject* o = Objects::Get(2, id)) G().GetInventory().AddObj(o, 2, 1);
    // A cooked dish (category 36) for the dish (a meal is not cooked while
    // one waits).
    for (s32 id = 0; id < Objects::GetCount(1) && std::string(g.level) == "MiniG_Dish"; ++id)
      if (const GameObject* o = Objects::Get(1, id))
        if (o->category == 36) {
          G().GetInventory().AddObj(o, 1, 1);
          break;
        }
    const s32 stats[BabyStats::kCount] = {0, 10, 10, 10, 0, 10};
    for (s32 i = 0; i < BabyStats::kCount; ++i) G().Baby().Stats().Change(i, stats[i] - G().Baby().Stats().Get(i), 0);
    G().SetRoomDirt(g.room, 1.0f);
  }
  // The level's process runs (not stopped).
  static bool ProcessRuns() {
    const CBehavior* b = Process_GetBehavior(0);
    return b && b->IsRunning() && AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
  }
  void Leave(Way way) {
    switch (way) {
      case Way::BackButton: Tap(kBackX, kBackY); break;
      case Way::Backspace: Press({kKeyBackspace}); break;
      case Way::Escape: Press({kKeyEscape}); break;
    }
  }
};

TEST_F(MiniGameWayOut, EveryMiniGameLeavesForItsRoomBookingNothing) {
  for (const Game& g : kGames) {
    for (Way way : {Way::BackButton, Way::Backspace, Way::Escape}) {
      SCOPED_TRACE(std::string(g.level) + " by " + Name(way));
      Restart();
      Ready(g);
      if (g.confirm >= 0) {
        ASSERT_NE(0, GameMenuConfirmTable()[g.confirm](nullptr)) << G().GetShownAdvice();
      }
      const std::string room = G().GetRoomLevelName();
      Enter(g.level);
      Frames(3);
      ASSERT_TRUE(ProcessRuns());
      G().SetNannyAdvice(8, 0.0f, true);
      const BabyStats before = G().Baby().Stats();
      const f32 dirt = G().GetRoomDirt(g.room);
      LogRecorder log;

      // The button's action runs in the frames after the press (pressed,
      // then queued): a few frames at most.
      Leave(way);
      for (s32 i = 0; i < 4 && ProcessRuns(); ++i) Frame();
      ASSERT_FALSE(ProcessRuns());
      EXPECT_EQ(0u, G().GetPendingTime());
      EXPECT_EQ(0, G().GetToolCount());
      EXPECT_EQ(0, G().GetShownAdvice());
      for (s32 i = 0; i < BabyStats::kCount; ++i) EXPECT_EQ(before.Get(i), G().Baby().Stats().Get(i)) << "stat " << i;
      EXPECT_EQ(dirt, G().GetRoomDirt(g.room));

      for (s32 i = 0; i < 100 && (LevelName() != room || !Process_IsIdle(0)); ++i) Frame();
      EXPECT_EQ(room, LevelName());
      EXPECT_EQ(GameState::kNoActivity, G().GetActivity());
      EXPECT_EQ(g.room, G().GetRoom());
      for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
    }
  }
}

// A finished game (its end waiting for the final tap) is left by the way
// out as by that tap: the result is booked as the tap books it (game time,
// stats, tools used, the room's dirt), not lost. The balance is decided by
// the baby's fall: left while the baby falls, it books what the tap after
// the fall books.
struct Finished {
  Game game;
  const char* end;              // the process's state the game is put in
  const char* tapIn = nullptr;  // the state the final tap waits for (null: the end)
};
const Finished kFinished[] = {
    {{"Clean_romper", ROOM_ROMPER, 1, 3}, "P_AI_CLEANROOM_EXIT"},
    {{"MiniG_ChNappy", ROOM_BATHROOM, 1, 0}, "P_AI_CHANGENAPPY_ENDGAME"},
    {{"MiniG_BathFill", ROOM_BATHROOM, 2, 1}, "P_AI_BATHFILL_DONE"},
    {{"MiniG_Bottle", ROOM_KITCHEN, 1, -1}, "P_AI_BIBERON_EXIT"},
    {{"MiniG_CkBottle", ROOM_KITCHEN, 1, 7}, "P_AI_COOKBOTTLE_STOP"},
    {{"MiniG_Dish", ROOM_KITCHEN, 2, 8}, "P_AI_DISH_EXIT"},
    {{"MGBal_Romper", ROOM_ROMPER, 2, 5}, "P_AI_BALANCE_SUCCESS"},
    {{"MGBal_Garden", ROOM_GARDEN, 2, 5}, "P_AI_BALANCE_EXIT"},
    {{"MGBal_Romper", ROOM_ROMPER, 2, 5}, "P_AI_BALANCE_FALL", "P_AI_BALANCE_EXIT"},
    {{"MGBal_Garden", ROOM_GARDEN, 2, 5}, "P_AI_BALANCE_EXIT_WAIT", "P_AI_BALANCE_EXIT"},
};

struct Booked {
  u32 time = 0;
  s32 stats[BabyStats::kCount] = {};
  s32 tools = 0;
  s32 objects = 0;
  f32 dirt = 0.0f;
  bool operator==(const Booked& o) const {
    return time == o.time && std::equal(stats, stats + BabyStats::kCount, o.stats) && tools == o.tools &&
           objects == o.objects && dirt == o.dirt;
  }
};

TEST_F(MiniGameWayOut, AFinishedGameBooksItsResultAsItsFinalTapDoes) {
  for (const Finished& f : kFinished) {
    const Game& g = f.game;
    // The same game finished and left by the tap, then by each way out.
    auto play = [&](const char* how, const std::function<void()>& leave) {
      SCOPED_TRACE(std::string(g.level) + " in " + f.end + " left by " + how);
      Restart();
      Ready(g);
      if (g.confirm >= 0) {
        EXPECT_NE(0, GameMenuConfirmTable()[g.confirm](nullptr)) << G().GetShownAdvice();
      }
      const std::string room = G().GetRoomLevelName();
      Enter(g.level);
      Frames(3);
      CBehavior* process = Process_GetBehavior(0);
      EXPECT_TRUE(ProcessRuns());
      s32 end = -1;
      for (u32 i = 0; process && i < process->GetStateCount(); ++i) {
        if (std::string(process->GetStateName(i)) == f.end) end = static_cast<s32>(i);
      }
      EXPECT_LE(0, end) << f.end;
      if (process && end >= 0) process->SetState(static_cast<u32>(end));
      Frames(2);
      EXPECT_TRUE(ProcessRuns()) << "the end waits for its tap";
      LogRecorder log;
      leave();
      for (s32 i = 0; i < 4 && ProcessRuns(); ++i) Frame();
      EXPECT_FALSE(ProcessRuns());
      // What the end booked, before the room's arrival spends the time.
      Booked b;
      b.time = G().GetPendingTime();
      for (s32 i = 0; i < BabyStats::kCount; ++i) b.stats[i] = G().Baby().Stats().Get(i);
      b.tools = G().GetToolCount();
      b.objects = G().GetInventory().GetCount();
      b.dirt = G().GetRoomDirt(g.room);
      for (s32 i = 0; i < 100 && (LevelName() != room || !Process_IsIdle(0)); ++i) Frame();
      EXPECT_EQ(room, LevelName());
      EXPECT_EQ(GameState::kNoActivity, G().GetActivity());
      for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
      return b;
    };
    const Booked tapped = play("the final tap", [&] {
      for (s32 i = 0; f.tapIn && i < 600; ++i) {
        const CBehavior* process = Process_GetBehavior(0);
        if (!process || std::string(process->GetStateName(process->GetCurrent())) == f.tapIn) break;
        Frame();
      }
      Tap(0, -120);
    });
    EXPECT_NE(0u, tapped.time) << g.level << " in " << f.end << ": the final tap books the game's time";
    for (Way way : {Way::BackButton, Way::Backspace, Way::Escape}) {
      const Booked left = play(Name(way), [&] { Leave(way); });
      EXPECT_TRUE(left == tapped) << g.level << " by " << Name(way) << ": time " << left.time << " against "
                                  << tapped.time << ", objects " << left.objects << " against " << tapped.objects
                                  << ", tools " << left.tools << " against " << tapped.tools;
    }
  }
}

// The keys belong to the mini-games only: in a room, on the status screen
// and on the title they change nothing.
TEST_F(MiniGameWayOut, EscapeAndBackspaceElsewhereStay) {
  for (const char* level : {"Room_Romper", "Menu_GameStatus", "Menu_Title"}) {
    SCOPED_TRACE(level);
    Enter(level);
    Frames(2);
    for (s32 key : {kKeyEscape, kKeyBackspace}) {
      Press({key});
      Frames(30);
      EXPECT_EQ(level, LevelName());
    }
  }
}

}  // namespace
