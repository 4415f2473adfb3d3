// Thirty game days of the game object on the game root, started with
// "-lang en -phase 0" words as the host starts it, in 1/30 s room frames
// driven as the room process drives them (visits, the contest's end, the
// clock, alerts and visits, the nanny balloon each frame), with feeding
// through the inventory, baths and nappies through CheckActivity and the
// activity's result, pending time, nights, a doctor's visit, relatives and a
// beauty contest won while the language changes. The family's money is
// followed to the cent; no error is logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/RRandom.h"
#include "game/model/GameState.h"
#include "game/model/Minigames.h"
#include "tests/game/GameStateFixture.h"
#include "tests/support/Recorders.h"

namespace {

const f32 kFrame = 1.0f / 30.0f;

s64 Cents(f32 money) {
  s32 whole, cents;
  BabyData::SplitMoney(money, &whole, &cents);
  return static_cast<s64>(whole) * 100 + cents;
}

struct RoomRun {
  GameState& g;
  s64 cents;
  s32 visits = 0;
  s32 doctorVisits = 0;
  s32 alert12 = 0;
  s32 visitAtAlert12 = -1;
  s32 won = 0;
  bool languageChanged = false;
  s32 prizeCents = 0;

  explicit RoomRun(GameState& game) : g(game), cents(Cents(game.Baby().GetMoney())) {}

  // One frame of the room process, then the nanny balloon.
  void Frame() {
    if (g.GetActivity() == GameState::kNoActivity) {
      const u8 door = g.Relatives().GetDoorState();
      const bool gift = g.Relatives().GetGift() != nullptr;
      const bool doctor = g.IsVisitorDoctor();
      // What the family's money takes when the door opens: nothing for an
      // object, the doctor's bill (none when a relative pays), or the gift.
      f32 delta = g.Relatives().GetVisitMoney();
      if (doctor) {
        BabyStats probe = g.Baby().Stats();
        delta = g.Relatives().DoesRelativePay() ? 0.0f : g.Relatives().DoctorBill(probe, g.Baby().GetMoney(), true);
      }
      g.UpdateRelativeVisit(kFrame);
      if (door == FiguresDB::kAtDoor && g.Relatives().GetDoorState() == FiguresDB::kMessageShown) {
        ++visits;
        if (doctor) ++doctorVisits;
        if (!gift) cents = std::max<s64>(0, cents + static_cast<s64>(std::lround(delta * 100.0f)));
      }
    }
    if (g.GetRoomMode() == ROOM_MODE_PHOTO || g.GetRoomMode() == ROOM_MODE_NIGHT) return;
    if (g.IsContestOver()) {
      // The result's one draw: this contest is won.
      GetRandom().Seed(7);
      const bool win = g.GetContests().IsWon();
      ASSERT_TRUE(win);
      const ContestRules* rules = Contests::GetRules(g.GetContests().GetSentContest());
      prizeCents = rules->prize * 100;
      g.SetNannyAdvice(105, 5.0f, false);
      return;
    }
    if (!g.IsEventPending()) {
      const u8 last = g.GetLastAlert();
      g.UpdateTime(kFrame);
      g.UpdateAlertsAndVisits();
      if (g.GetLastAlert() == 12 && last != 12) {
        ++alert12;
        if (alert12 == 3 && g.Relatives().GetDoorState() == FiguresDB::kAnnounced) visitAtAlert12 = g.Relatives().GetVisitor();
      }
    }
    Balloon();
  }

  void Balloon() {
    const bool prize = g.GetShownAdvice() == 105;
    const f32 before = g.Baby().GetMoney();
    g.GetAdviceText();
    if (prize) {
      if (!languageChanged) {
        languageChanged = true;
        cents += prizeCents;
        ++won;
        g.SetLanguage(1);
        EXPECT_STREQ("Votre photo a gagne le concours de beaute ! Prix : 100.00", g.GetAdviceText());
        g.SetLanguage(0);
        EXPECT_STREQ("Your photo won the beauty contest! Prize: 100.00", g.GetAdviceText());
      } else {
        EXPECT_EQ(Cents(before), Cents(g.Baby().GetMoney()));
      }
    }
    const char* face = nullptr;
    g.GetNannyFace(&face, GameState::NannySounds());
  }

  void Until(s32 hour) {
    // A day of frames at most: a visit that never ends stops the game clock.
    for (s32 frames = 0; g.Baby().GetClock().hour != hour || g.Baby().GetClock().minute != 0; ++frames) {
      ASSERT_LT(frames, 86400 * 30) << "the clock stopped at " << static_cast<s32>(g.Baby().GetClock().hour)
                                    << ":" << static_cast<s32>(g.Baby().GetClock().minute) << " door "
                                    << static_cast<s32>(g.Relatives().GetDoorState()) << " event "
                                    << g.IsEventFlag() << " visitor " << g.Relatives().GetVisitor();
      Frame();
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

  // The room's entry after an activity: the time it took passes now.
  void EnterRoom() {
    g.ApplyPendingTime(1);
    g.CloseNannyAdvice();
    g.ShowQueuedNannyAdvice();
  }

  void Night() {
    g.StartNight();
    cents += 2500;
    ASSERT_EQ(ROOM_MODE_NIGHT, g.GetRoomMode());
    // The player ends the night; the room process applies row 12.
    g.SetRoomMode(ROOM_MODE_NIGHT_ENDED);
    g.UpdateBabyStatusAfterMinigame(12, 1);
    g.ApplyPendingTime(0);
    g.SetRoomMode(ROOM_MODE_FREE);
    g.ResetNannyAlert();
    EnterRoom();
  }
};

void Give(GameState& g, s32 shop, s32 id, s32 n) { g.GetInventory().AddObj(Objects::Get(shop, id), shop, n); }

}  // namespace

TEST(GameStateScenario, ThirtyDaysInTheRooms) {
  LogRecorder log;
  gamestate_test::GameScope game({"-lang", "en", "-phase", "0"});
  GameState& g = *game;
  RoomRun run(g);
  // The nappy change's tools and two toys, plenty of them.
  for (s32 id = 5; id <= 10; ++id) Give(g, 2, id, 9);
  Give(g, 0, 0, 9);  // rattle: happiness
  Give(g, 0, 1, 9);  // teddy bear: love
  const GameObject* milk = Objects::Get(1, 0);

  // Buys n units of an object at its price.
  auto buy = [&](s32 shop, s32 id, s32 n) {
    const GameObject* o = Objects::Get(shop, id);
    Give(g, shop, id, n);
    g.Baby().AddMoney(-o->price * static_cast<f32>(n));
    run.cents = std::max<s64>(0, run.cents - std::lround(o->price * 100.0f) * n);
  };
  // An object given to the baby (bought again when used up): its reaction,
  // then what the object does.
  auto giveObject = [&](const GameObject* object) {
    if (g.GetInventory().FindEntry(object) < 0) buy(object->shopCategory, object->id, object == milk ? 3 : 1);
    g.GetInventory().Select(g.GetInventory().FindEntry(object));
    if (g.UseInventoryObj() == object->category && g.GetRoomMode() == ROOM_MODE_GIVING) {
      g.UseSelectedObj(false);
      g.SetRoomMode(ROOM_MODE_FREE);
    }
    // The baby's reaction ends the giving (its behaviour's work).
    g.SetActivity(GameState::kNoActivity);
  };
  // An activity: its tools (the nappy change's bought again when the nanny
  // names a missing one), then its result and the time it took.
  auto activity = [&](s32 id) {
    bool ok = g.CheckActivity(id, nullptr) != 0;
    if (!ok && g.GetShownAdvice() == 81 && id == 1) {
      for (s32 tool = 5; tool <= 10; ++tool)
        if (g.GetInventory().FindEntry(Objects::Get(2, tool)) < 0) buy(2, tool, 9);
      g.CloseNannyAdvice();
      ok = g.CheckActivity(id, nullptr) != 0;
    }
    if (!ok) return;
    g.UpdateBabyStatusAfterMinigame(id, 1);
    g.SetActivity(GameState::kNoActivity);
    run.EnterRoom();
  };
  enum Care { kFeed, kRattle, kBear, kNappy, kBath, kLull };
  struct Step {
    s32 hour;
    Care care;
  } const schedule[] = {{9, kFeed},  {10, kRattle}, {11, kNappy}, {12, kFeed}, {13, kBear},
                   {14, kLull}, {15, kFeed},   {16, kNappy}, {17, kBath}, {18, kFeed}, {19, kRattle}};

  for (s32 day = 0; day < 30 && !::testing::Test::HasFatalFailure(); ++day) {
    // The day's care as a player gives it: meals through the inventory
    // (milk bought when none is left), toys, nappies, the bath and a nap;
    // on day 5 the baby goes without its meals.
    for (const Step& step : schedule) {
      run.Until(step.hour);
      switch (step.care) {
        case kFeed:
          if (day != 5) giveObject(milk);
          break;
        case kRattle:
          giveObject(Objects::Get(0, 0));
          break;
        case kBear:
          giveObject(Objects::Get(0, 1));
          break;
        case kNappy:
          activity(1);
          break;
        case kBath:
          activity(10);
          break;
        case kLull:
          activity(5);
          break;
      }
    }
    // Day 1: a photo for the contest, entered at once.
    if (day == 1) {
      g.BeginPhotoRecord();
      g.StampPhotoRoom();
      gamestate_test::SetStats(g, 9);
      g.DoPostShotPhoto();
      g.Photos().WorkPhoto().flags = 1;
      ASSERT_TRUE(g.Photos().AddWorkPhoto());
      g.Photos().OpenCurrentBabyGroup();
      ASSERT_TRUE(g.CanEnterContest());
      ASSERT_TRUE(g.CanPayContestFee());
      g.EnterContest();
      run.cents -= 1000;
    }
    // Days 10 to 16: cuddles and play bring the family.
    if (day >= 10 && day <= 16) {
      gamestate_test::SetStats(g, 7);
      g.PickNannyAlert();
      run.Until(20);
      gamestate_test::SetStats(g, 5);
      g.PickNannyAlert();
    }
    run.Until(22);
    run.Night();
    for (s32 i = 0; i < BabyStats::kCount; ++i) {
      EXPECT_GE(g.Baby().Stats().Get(i), 1) << day;
      EXPECT_LE(g.Baby().Stats().Get(i), 10) << day;
    }
    ASSERT_EQ(run.cents, Cents(g.Baby().GetMoney())) << "day " << day;
  }
  EXPECT_EQ(1, run.won);
  EXPECT_GE(run.doctorVisits, 1);
  EXPECT_GE(run.alert12, 2);
  EXPECT_GE(run.visits, 2);
  EXPECT_GE(g.Baby().GetPhase(), 1);
  // Speech finds its models but no microphone here: its start is the one
  // error logged.
  for (const LogRecord& r : log.records()) {
    if (r.text.find("RSpeech") == std::string::npos && r.text.find("Microphone") == std::string::npos) {
      EXPECT_NE('E', r.severity) << r.text;
    }
  }
}

// A relative comes on the third time alert 12 is raised (another alert in
// between each time), not before; the doctor is not the visitor.
TEST(GameStateScenario, RelativeComesOnTheThirdAlertTwelve) {
  gamestate_test::GameScope game;
  GameState& g = *game;
  for (s32 time = 1; time <= 3; ++time) {
    gamestate_test::SetStats(g, 7);
    g.PickNannyAlert();
    ASSERT_EQ(12, g.Baby().Behaviour().GetAlert());
    g.UpdateAlertsAndVisits();
    EXPECT_EQ(12, g.GetLastAlert());
    if (time < 3) {
      EXPECT_EQ(FiguresDB::kNoVisit, g.Relatives().GetDoorState()) << time;
      gamestate_test::SetStats(g, 5);
      g.PickNannyAlert();
      ASSERT_EQ(15, g.Baby().Behaviour().GetAlert());
      g.UpdateAlertsAndVisits();
    }
  }
  EXPECT_EQ(FiguresDB::kAnnounced, g.Relatives().GetDoorState());
  EXPECT_GE(g.Relatives().GetVisitor(), 1);
  EXPECT_TRUE(g.IsEventPending());
  EXPECT_FLOAT_EQ(3.0f, g.GetVisitTimer());
}
