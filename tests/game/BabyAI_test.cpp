// The baby's behaviours by age on the content's romper room: the idle
// choice, the object reactions, the gestures (double taps, stroke, rub),
// the voice, the stats animation and the hourly word, the night, the photo,
// the toy or food given, and the states each age runs through.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/RRandom.h"
#include "engine/device/Speech.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Entity.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/BabyAI.h"
#include "game/behaviours/BabyAnims.h"
#include "game/model/BabyBehavioral.h"
#include "tests/game/BabyTestKit.h"
#include "game/behaviours/PropMechanics.h"
#include "game/model/GameMenus.h"
#include "tests/support/Recorders.h"

namespace {

using babytest::BabyRoom;
using gameai::SeedForUnit;
using gameai::Seeded;

class BabyAITest : public BabyRoom {
 protected:
  Entity* Room(s32 phase = 0) {
    Entity* b = Load("Room_Romper", phase);
    EXPECT_NE(nullptr, b);
    if (!b) return nullptr;
    BabyPoint(b, onBaby);
    Step(b);  // the first frame: INIT
    return b;
  }
  // The baby's torso is hit here; this point misses the baby.
  s32 onBaby[2] = {0, 0};
  const s32 beside[2] = {300, 200};
};

}  // namespace

// A fresh choice plays id 0 (the third entry) and keeps it for two ends of
// the animation; a choice skips the current entry, and from entry 2 a draw
// above 0.6 finds nothing (the animation goes on).
TEST_F(BabyAITest, IdleChoice) {
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  BabyAIData d;
  d.PickIdleAnim(baby, 0.4f);
  EXPECT_EQ(2, d.GetIdleSlot());
  EXPECT_EQ(IndexOf(0), Playing(baby));
  PlayBabyAnim(baby, 92, 0.0f);  // mark: the next play shows
  d.PickIdleAnim(baby, 0.4f);     // first end: id 0 goes on
  EXPECT_EQ(IndexOf(92), Playing(baby));
  struct Case {
    const char* what;
    u8 slot;
    f32 lo, hi;
    s32 slotAfter, id;  // id -1: nothing new plays
  } const cases[] = {{"slot 2, r 0.2: entry 0", 2, 0.19f, 0.21f, 0, 1},
                     {"slot 2, r 0.5: entry 1", 2, 0.49f, 0.51f, 1, 2},
                     {"slot 2, r 0.8: none", 2, 0.79f, 0.81f, 2, -1},
                     {"slot 0, r 0.25: entry 1", 0, 0.24f, 0.26f, 1, 2},
                     {"slot 1, r 0.1: entry 0", 1, 0.09f, 0.11f, 0, 1},
                     {"slot 1, r 0.45: entry 2", 1, 0.44f, 0.46f, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BabyAIData fresh;
    fresh.PickIdleAnim(baby, 0.4f);  // entry 2, no draw
    if (c.slot == 2)
      fresh.PickIdleAnim(baby, 0.4f);  // its first end only counts
    else
      fresh.SetIdleSlot(c.slot);
    PlayBabyAnim(baby, 92, 0.0f);
    Seeded seed(SeedForUnit(c.lo, c.hi));
    fresh.PickIdleAnim(baby, 0.4f);
    EXPECT_EQ(c.slotAfter, fresh.GetIdleSlot());
    EXPECT_EQ(IndexOf(c.id < 0 ? 92 : c.id), Playing(baby));
  }
  // The held baby keeps its held pose.
  G().SetBabyHeld(1);
  d.PickIdleAnim(baby, 0.4f);
  EXPECT_EQ(IndexOf(1), Playing(baby));
}

// Random reactions: the four bytes with the first and the last half as
// likely; the fourth byte ("Anim4") plays too.
TEST_F(BabyAITest, RandomObjectReactionWeights) {
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  const u8 bytes[4] = {1, 2, 3, 4};  // indexes 1, 2, 16, 4 in phase 0
  G().SetObjectReactionAnims(bytes);
  G().SetRoomMode(ROOM_MODE_GIVING);
  SetBabyReactionMode(REACTION_RANDOM);
  s32 counts[4] = {0, 0, 0, 0};
  Seeded seed(77);
  for (s32 i = 0; i < 6000; ++i) {
    PlayBabyAnim(baby, 95, 0.0f);
    const s32 p = Playing(baby);
    for (s32 k = 0; k < 4; ++k) counts[k] += p == IndexOf(bytes[k]);
  }
  EXPECT_NEAR(1000, counts[0], 150);
  EXPECT_NEAR(2000, counts[1], 200);
  EXPECT_NEAR(2000, counts[2], 200);
  EXPECT_NEAR(1000, counts[3], 150);
}

// Sequence: byte 0 ('-', id 45) while the draws stay at or below 0.7, then
// bytes 1 and 2 at blend 0.5 (no draws), then byte 0 again at the caller's
// blend; the room's INIT picks the sequence from the first byte.
TEST_F(BabyAITest, SequenceReactionsPlayInTurn) {
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  const u8 bytes[4] = {kBabyAnimSequence, 3, 4, 1};
  G().SetObjectReactionAnims(bytes);
  G().SetRoomMode(ROOM_MODE_GIVING);
  SetBabyReactionMode(REACTION_RANDOM);
  // INIT in room mode 2 looks for the given object's actor, which gives the
  // reaction bytes: set them again after it.
  BabyAIData d;
  G().SetObjectReactionAnims(bytes);
  SetBabyReactionMode(bytes[0] == kBabyAnimSequence ? REACTION_SEQUENCE : REACTION_RANDOM);
  ASSERT_EQ(REACTION_SEQUENCE, GetBabyReactionMode());
  struct Step {
    f32 lo, hi;  // the draw at step 0 (ignored elsewhere)
    s32 id;
    f32 blend;
    u8 step;
  } const steps[] = {{0.49f, 0.51f, 45, 0.2f, 0}, {0.69f, 0.70f, 45, 0.2f, 0}, {0.8f, 0.9f, 3, 0.5f, 1},
                     {0.0f, 1.0f, 4, 0.5f, 2},    {0.0f, 1.0f, 45, 0.2f, 0},  {0.71f, 0.99f, 3, 0.5f, 1}};
  for (const Step& s : steps) {
    PlayBabyActivityAnim(baby, 92, 0.0f);  // from another animation, no reaction
    const u8 stepBefore = GetBabyReactionStep();
    const u32 seed = SeedForUnit(s.lo, s.hi);
    Seeded seeded(seed);
    PlayBabyAnim(baby, 0, 0.2f);
    EXPECT_EQ(s.step, GetBabyReactionStep());
    EXPECT_EQ(IndexOf(s.id), Playing(baby)) << s.id;
    EXPECT_NEAR(60.0f * s.blend, baby->GetTimeline()->blendTime, 1e-4f) << s.id;
    RRandom expect(seed);
    if (stepBefore == 0) expect.GetUnit();  // a draw at step 0 only
    EXPECT_EQ(expect.State(), GetRandom().State()) << s.id;
  }
}

// A stroke counts from 300 pixels a second when the movement passes over the
// baby at one of its samples (every 8 pixels): a baby far away that lies
// between two samples is missed.
TEST_F(BabyAITest, StrokeSpeedAndSamples) {
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  SetStat(G(), BabyStats::kLove, 10);
  // Row 1 has frequency 50: draws of 0.5 or less pass it.
  struct Case {
    const char* what;
    s32 dx, dy;
    f32 dt;
    bool stroke;
  } const cases[] = {{"75 px in 0.25 s", 75, 0, 0.25f, true},
                     {"45, 60 (75 px) in 0.25 s", -45, -60, 0.25f, true},
                     {"74 px in 0.25 s", 74, 0, 0.25f, false},
                     {"a frame time of 0", 75, 0, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    touch.Frame(onBaby[0] - c.dx, onBaby[1] - c.dy, true, 0.25f);
    touch.Frame(onBaby[0], onBaby[1], true, c.dt);
    Seeded seed(SeedForUnit(0.1f, 0.4f));
    EXPECT_EQ(c.stroke, IsBabyStroked(baby));
    touch.Up();
  }
  // A quick movement that cuts a corner of the baby by less than the
  // samples' spacing: every point of it checked finds the baby, the samples
  // every 8 pixels do not. Searched near the lower left corner of the legs.
  s32 corner[2];
  const f32* t = baby->GetTransform().world.t;
  gameai::CameraScope::Project(t[0] - 44.0f, t[1] - 32.0f, t[2], corner);
  bool found = false;
  for (s32 dy = -12; dy <= 12 && !found; ++dy)
    for (s32 dx = -12; dx <= 12 && !found; ++dx) {
      const s32 cur[2] = {corner[0] + dx, corner[1] + dy}, prev[2] = {cur[0] - 53, cur[1] + 53};
      if (!GameTouch::HitsAlongMovement(baby, prev, cur, 74, 1) || GameTouch::HitsAlongMovement(baby, prev, cur, 74, 8))
        continue;
      found = true;
      touch.Frame(prev[0], prev[1], true, 0.2f);
      touch.Frame(cur[0], cur[1], true, 0.2f);
      Seeded seed(SeedForUnit(0.1f, 0.4f));
      EXPECT_FALSE(IsBabyStroked(baby)) << dx << " " << dy;
      touch.Up();
    }
  EXPECT_TRUE(found);
}

// Rubbing: strokes of 45 pixels or more one way then the other at 250
// pixels a second; 100 pixels one way marks it too long until the
// direction changes; half a second slower resets it.
TEST_F(BabyAITest, RubStrokesLengthsAndPause) {
  Entity* baby = Room(2);
  ASSERT_NE(nullptr, baby);
  struct Move {
    s32 dx;  // pixels this frame (dt 0.05 s: 15 pixels are 300 a second)
    bool rubbed;
  };
  struct Case {
    const char* what;
    std::vector<Move> moves;
  } const cases[] = {
      {"45 right, 45 left", {{15, false}, {15, false}, {15, false}, {-15, false}, {-15, false}, {-15, true}}},
      {"44 right, 45 left", {{22, false}, {22, false}, {-25, false}, {-25, false}, {-25, false}}},
      {"100 right is too long", {{25, false}, {25, false}, {25, false}, {25, false}, {-25, false}, {-25, false}}},
      {"too long, then back and forth",
       {{50, false}, {50, false}, {-25, false}, {-25, false}, {25, false}, {25, true}}},
      {"a pause of 0.5 s resets", {{25, false}, {25, false}, {2, false}, {2, false}, {2, false}, {2, false},
                                    {2, false}, {2, false}, {2, false}, {2, false}, {2, false}, {2, false},
                                    {-25, false}, {-25, false}}},
      {"a pause of 0.45 s does not", {{25, false}, {25, false}, {2, false}, {2, false}, {2, false}, {2, false},
                                       {2, false}, {2, false}, {2, false}, {2, false}, {2, false}, {-25, false},
                                       {-25, true}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BabyAIData d;
    s32 x = -200;
    touch.Frame(x, 0, true, 0.05f);
    d.IsRubbed(baby);
    for (const Move& m : c.moves) {
      x += m.dx;
      touch.Frame(x, 0, true, 0.05f);
      EXPECT_EQ(m.rubbed, d.IsRubbed(baby)) << "at " << x;
    }
    touch.Up(0.05f);
    d.IsRubbed(baby);
    EXPECT_EQ(0, d.GetStep() & (BabyAIData::RUB_LEFT | BabyAIData::RUB_RIGHT));  // released: direction forgotten
  }
}

// The voice: results 8 and 16 only clear the utterance flag; below phase 2
// a spoken word plays 13 and reaches no word; from phase 2 the word tried
// decides: refused (-1) 13 then 16, babbled (0) 13 then 14, said (1, 2) 17
// then 14; yell and blow have their own rows and ids.
TEST_F(BabyAITest, VoiceReactions) {
  babytest::ScriptedVoice voice;
  struct Case {
    const char* what;
    s32 phase;
    u8 result, match;
    u16 level;
    s32 counter;       // word 0's counter before
    s32 id;            // played, -1 nothing
    u8 mode;           // room mode after
    s32 then;          // SPEAKING's id at the animation's end, -1 none
  } const cases[] = {
      {"error", 2, 8, 0, 0, 0, -1, 0, -1},
      {"aborted", 2, 16, 0, 0, 0, -1, 0, -1},
      {"phase 0, a word", 0, 4, 0, 0, 0, 13, 1, -1},
      {"phase 1, unclear", 1, 32, 0, 0, 0, 13, 1, -1},
      {"phase 2, refused", 2, 4, 20, 0, 0, 13, 6, 16},  // no phase list holds a word 20
      {"phase 2, babbled", 2, 4, 0, 0, 0, 13, 6, 14},
      {"phase 2, said wrongly", 2, 4, 0, 0, 2, 17, 6, 14},
      {"phase 2, said right", 2, 4, 0, 0, 4, 17, 6, 14},
      {"phase 2, unclear", 2, 32, 0, 0, 4, 13, 6, 16},
      {"yell", 2, 4, 0, 3000, 0, 9, 1, -1},
      {"blow", 3, 32, 0, 9000, 0, 6, 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entity* baby = Room(c.phase);
    ASSERT_NE(nullptr, baby);
    BabyAIData& d = Data(baby);
    G().Baby().Behaviour().AddCount(0, c.counter);
    const u8 before = G().Baby().Behaviour().GetWordCounter(0);
    voice.result = c.result;
    voice.match = c.match;
    voice.level = c.level;
    PlayBabyAnim(baby, 95, 0.0f);
    const s32 shown = Playing(baby);
    d.ReactToVoice(baby);  // no utterance: nothing
    EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
    d.SetFlags(BabyAIData::FLAG_UTTERANCE);
    d.ReactToVoice(baby);
    EXPECT_EQ(0, d.GetFlags() & BabyAIData::FLAG_UTTERANCE);
    EXPECT_EQ(c.id < 0 ? shown : IndexOf(c.id), Playing(baby));
    EXPECT_EQ(c.mode, G().GetRoomMode());
    if (c.phase < 2) {
      EXPECT_EQ(before, G().Baby().Behaviour().GetWordCounter(0));
    }
    if (c.then >= 0) {
      EndAnimation(baby);
      d.Speaking(baby);
      EXPECT_EQ(IndexOf(c.then), Playing(baby));
      EXPECT_EQ(ROOM_MODE_INTERACTION, G().GetRoomMode());
    }
  }
}

// At most every 16 game minutes, and at once after midnight.
TEST_F(BabyAITest, StatsAnimationAndHourlyWordByTheClock) {
  Entity* baby = Room(2);
  ASSERT_NE(nullptr, baby);
  SetStat(G(), BabyStats::kHappiness, 2);  // "AnimOnStats" row 0: id 12
  BabyAIData d;
  const u32 now = static_cast<u32>(G().Baby().GetTimeOfDay());
  struct Case {
    u32 stamp;
    bool fires;
  } const cases[] = {{now, false}, {now - 15 * 60, false}, {now - 16 * 60, true}, {now + 60, true}};
  for (const Case& c : cases) {
    d.SetStatsStamp(c.stamp);
    PlayBabyAnim(baby, 95, 0.0f);
    EXPECT_EQ(c.fires, d.PlayStatsAnim(baby)) << c.stamp - now;
    EXPECT_EQ(c.fires ? IndexOf(12) : IndexOf(95), Playing(baby));
    EXPECT_EQ(c.fires ? now : c.stamp, d.GetStatsStamp());
  }
  // The word: once an hour (the stamp later than now is a clock past
  // midnight); "WordsOnStats" row 0 (Love above 6) gives word 0.
  SetStat(G(), BabyStats::kLove, 8);
  G().Baby().Behaviour().AddCount(0, 5);
  const struct {
    u32 stamp;
    bool says;
  } words[] = {{now - 3599, false}, {now - 3600, true}, {now + 10, true}};
  for (const auto& w : words) {
    d.SetWordStamp(w.stamp);
    Seeded seed(SeedForUnit(0.0f, 0.5f));
    EXPECT_EQ(w.says, d.SayHourlyWord()) << w.stamp - now;
  }
}

// Far view: a double tap on the baby picks it up (row 0): held pose, held
// flag, busy; not while a visit is pending. At nine months a double tap
// beside it is a far double tap (row 5, id 10).
TEST_F(BabyAITest, FarDoubleTaps) {
  SetStat(G(), BabyStats::kLove, 10);
  SetStat(G(), BabyStats::kHealth, 10);
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  ASSERT_EQ(4, State(baby));  // FAR_IDLE
  G().SetEventFlag(true);     // a visit is told
  touch.DoubleTap(onBaby[0], onBaby[1]);
  Step(baby);
  EXPECT_EQ(0, G().GetBabyHeld());
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  G().SetEventFlag(false);
  touch.Up();
  touch.DoubleTap(onBaby[0], onBaby[1]);
  Step(baby);
  EXPECT_EQ(1, G().GetBabyHeld());
  EXPECT_EQ(ROOM_MODE_INTERACTION, G().GetRoomMode());
  EXPECT_EQ(IndexOf(1), Playing(baby));
  EXPECT_EQ(6, State(baby));  // FAR_INTERACTION
  // The animation ends: free again, a new idle choice (the held pose).
  touch.Up();
  EndAnimation(baby);
  Step(baby);
  Step(baby);
  EXPECT_EQ(4, State(baby));
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  EXPECT_EQ(IndexOf(1), Playing(baby));

  G().SetBabyHeld(0);
  baby = Room(2);
  ASSERT_NE(nullptr, baby);
  touch.DoubleTap(beside[0], beside[1]);
  Step(baby);
  EXPECT_EQ(IndexOf(10), Playing(baby));
  EXPECT_EQ(ROOM_MODE_INTERACTION, G().GetRoomMode());
  EXPECT_EQ(0, G().GetBabyHeld());
}

// Near view: a double tap on the baby plays 4 (row 2), a stroke 3 (row 1);
// the far view comes back with the zoom.
TEST_F(BabyAITest, NearViewGestures) {
  SetStat(G(), BabyStats::kEnergy, 10);
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  NearView(true);
  Step(baby);
  EXPECT_EQ(5, State(baby));  // NEAR_IDLE
  Seeded seed(SeedForUnit(0.0f, 0.4f));
  touch.DoubleTap(onBaby[0], onBaby[1]);
  Step(baby);
  EXPECT_EQ(IndexOf(4), Playing(baby));
  EXPECT_EQ(7, State(baby));  // NEAR_INTERACTION
  touch.Up();
  EndAnimation(baby);
  Step(baby);
  Step(baby);
  EXPECT_EQ(5, State(baby));
  touch.Frame(onBaby[0] - 80, onBaby[1], true, 0.25f);
  touch.Frame(onBaby[0], onBaby[1], true, 0.25f);
  Seeded stroke(SeedForUnit(0.0f, 0.4f, 1));
  StillPlaying(baby);
  Step(baby);
  EXPECT_EQ(IndexOf(3), Playing(baby));
  EXPECT_EQ(ROOM_MODE_INTERACTION, G().GetRoomMode());
  touch.Up();
  NearView(false);
  G().SetRoomMode(ROOM_MODE_FREE);
  Step(baby);
  Step(baby);
  EXPECT_EQ(4, State(baby));
}

// The night: INIT plays 71 (asleep) and stays in NIGHT; a new touch press
// tells the room process that the player ended the night (mode 10).
// Random activities (mode 8) are free again for the baby.
TEST_F(BabyAITest, NightAndActivityModesAtInit) {
  G().SetRoomMode(ROOM_MODE_NIGHT);
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  EXPECT_EQ(3, State(baby));
  EXPECT_EQ(IndexOf(kBabyAnimAsleep), Playing(baby));
  touch.Frame(beside[0], beside[1], true);
  touch.Frame(beside[0], beside[1], true);
  Step(baby);  // held, not a new press
  EXPECT_EQ(ROOM_MODE_NIGHT, G().GetRoomMode());
  touch.Up();
  touch.Frame(beside[0], beside[1], true);
  Step(baby);
  EXPECT_EQ(ROOM_MODE_NIGHT_ENDED, G().GetRoomMode());

  G().SetRoomMode(ROOM_MODE_ACTIVITY);
  baby = Room();
  ASSERT_NE(nullptr, baby);
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  EXPECT_EQ(4, State(baby));
}

// A toy given: its reactions play until a double tap, which books the
// object, frees the room and asks for the room again; food ends by itself
// with chance 0.7 at each reaction's end.
TEST_F(BabyAITest, ToyAndFoodGiven) {
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  G().SetRoomMode(ROOM_MODE_GIVING);
  baby->GetBehavior()->SetState(0);
  Step(baby);
  EXPECT_EQ(2, State(baby));  // TOY_AND_FOOD
  // A toy: no end of itself.
  Inventory& inv = G().GetInventory();
  inv.AddObj(Objects::Get(0, 0), 0, 1);
  inv.Select(inv.FindEntry(Objects::Get(0, 0)));
  for (s32 i = 0; i < 20; ++i) {
    FinishAnimation(baby);
    Step(baby);
  }
  EXPECT_EQ(2, State(baby));
  EXPECT_FALSE(IsBabyObjectDone());
  // Food: the draw above 0.3 ends it (the object-done flag), at most 0.3 not.
  inv.AddObj(Objects::Get(1, 0), 1, 2);
  inv.Select(inv.FindEntry(Objects::Get(1, 0)));
  {
    Seeded seed(SeedForUnit(0.1f, 0.29f));
    FinishAnimation(baby);
    BabyAIData::Of(baby)->ToyAndFood(baby);
    EXPECT_FALSE(IsBabyObjectDone());
  }
  {
    Seeded seed(SeedForUnit(0.31f, 0.9f));
    FinishAnimation(baby);
    BabyAIData::Of(baby)->ToyAndFood(baby);
    EXPECT_TRUE(IsBabyObjectDone());
  }
  StillPlaying(baby);  // the next reaction plays on
  // The object is over: the room is asked for, the model books it.
  Step(baby);
  EXPECT_EQ(4, State(baby));
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  EXPECT_FALSE(Process_IsIdle(PROCESS_SELECT_CURRENT));
}

// Photo view: the baby takes the photo's pose at its time, then its
// behaviour stops and photo view ends.
TEST_F(BabyAITest, PhotoPoseStopsTheBehaviour) {
  PhotoBook& book = G().Photos();
  book.CurrentBaby().name = "BABY";
  book.WorkPhoto().month = 2;
  book.WorkPhoto().animation = 3;
  book.WorkPhoto().expression = 0;
  ASSERT_TRUE(book.AddWorkPhoto());
  book.SetMode(false);
  book.OpenCurrentBabyGroup();
  G().SetPhotoView(1);
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  EXPECT_EQ(1, State(baby));
  EXPECT_EQ(3, Playing(baby));
  EXPECT_EQ(1, G().GetExpressionLock());  // expression 0: the animation's own
  EXPECT_EQ(1, G().GetPhotoView());
  Step(baby);
  EXPECT_FALSE(baby->GetBehavior()->IsRunning());
  EXPECT_EQ(0, G().GetPhotoView());
  EXPECT_EQ(0, baby->GetTimelineState() & TIMELINE_RUNNING);
}

// Crawling and standing up have no writer of their modes in the game: set
// directly, the crawl without a path logs and ends; standing up plays 22
// then 23.
TEST_F(BabyAITest, CrawlWithoutPathAndStandingUp) {
  Entity* baby = Room(3);
  ASSERT_NE(nullptr, baby);
  G().SetRoomMode(ROOM_MODE_CRAWLING);
  Step(baby);
  EXPECT_EQ(10, State(baby));
  LogRecorder log;
  EndAnimation(baby);
  Step(baby);
  EXPECT_TRUE(log.Contains("baby need path for crawling!", 'E'));
  EXPECT_EQ(2, Data(baby).GetStep());
  Step(baby);
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  Step(baby);
  EXPECT_EQ(4, State(baby));

  G().SetRoomMode(ROOM_MODE_STANDING);
  Step(baby);
  EXPECT_EQ(11, State(baby));
  for (s32 id : {22, 23}) {
    EndAnimation(baby);
    Step(baby);
    EXPECT_EQ(IndexOf(id), Playing(baby));
  }
  EndAnimation(baby);
  Step(baby);
  Step(baby);
  EXPECT_EQ(4, State(baby));
}

// The menus read the baby's flags through the game's hooks.
TEST_F(BabyAITest, MenusReadTheBabysFlags) {
  Entity* baby = Room();
  ASSERT_NE(nullptr, baby);
  ASSERT_NE(nullptr, GetGameMenuHooks().babyFlags);
  EXPECT_EQ(0u, GetGameMenuHooks().babyFlags(baby));
  Data(baby).SetFlags(BabyAIData::FLAG_UTTERANCE | BabyAIData::FLAG_PEEKABOO);
  EXPECT_EQ(18u, GetGameMenuHooks().babyFlags(baby));
  EXPECT_EQ(0u, GetGameMenuHooks().babyFlags(nullptr));
}

// Each age's behaviour makes the data of its own kind, which the game finds
// as the baby's behaviour data all the same.
TEST(BabyAIKinds, EachAgeMakesItsOwnDataKind) {
  struct Case {
    const char* name;
    CBehavior* (*make)();
    bool (*is)(const AI_Base*);
  } const cases[] = {
      {"Baby 0-4 mo", &MakeBaby0to4, [](const AI_Base* d) { return dynamic_cast<const BabyAI0to4Data*>(d) != nullptr; }},
      {"Baby 4-9 mo", &MakeBaby4to9, [](const AI_Base* d) { return dynamic_cast<const BabyAI4to9Data*>(d) != nullptr; }},
      {"Baby 9-12 mo", &MakeBaby9to12, [](const AI_Base* d) { return dynamic_cast<const BabyAI9to12Data*>(d) != nullptr; }},
      {"Baby 12+ mo", &MakeBaby12Plus, [](const AI_Base* d) { return dynamic_cast<const BabyAI12PlusData*>(d) != nullptr; }},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].name);
    std::unique_ptr<CBehavior> b(cases[i].make());
    ASSERT_NE(nullptr, b);
    const AI_Base* data = dynamic_cast<const AI_Base*>(b->GetData());
    ASSERT_NE(nullptr, data);
    EXPECT_NE(nullptr, dynamic_cast<const BabyAIData*>(data));
    for (size_t j = 0; j < 4; ++j) EXPECT_EQ(i == j, cases[j].is(data)) << cases[j].name;
    EXPECT_EQ(0, static_cast<const BabyAIData*>(data)->GetFlags());
    EXPECT_EQ(BabyAIData::kNoIdleSlot, static_cast<const BabyAIData*>(data)->GetIdleSlot());
  }
}
