#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/model/BabyBehavioral.h"
#include "tests/game/GameModelFixture.h"
#include "tests/game/GameStateFixture.h"
#include "tests/support/Recorders.h"

// Content rows: phase 2 lists first word 0 (3/5), word 1 (4/0), word 4 (2/70).
TEST(BabyWords, LearningAttemptsFollowTheThresholds) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  struct Case {
    s32 word;
    std::vector<s32> results;
    s32 learned;
  } cases[] = {
      {0, {0, 0, 1, 1, 2, 2, 2}, 1},
      {1, {0, 0, 0, 2, 2, 2}, 1},
  };
  for (const Case& c : cases) {
    BabyBehavioral b;
    for (size_t i = 0; i < c.results.size(); ++i) EXPECT_EQ(c.results[i], b.SayWord(2, c.word, true)) << c.word << " #" << i;
    EXPECT_EQ(c.learned, b.GetLearnedWords());
  }
  // A correct threshold of 0 never counts on load; 70 is never reached.
  BabyBehavioral b;
  for (s32 i = 0; i < 5; ++i) b.SayWord(2, 1, true);
  for (s32 i = 0; i < 80; ++i) EXPECT_LE(b.SayWord(2, 4, true), 1);
  EXPECT_EQ(60, b.GetWordCounter(4));
  EXPECT_EQ(0, b.CountLearned(2));
  EXPECT_STREQ("no_wrong", BabyWords::GetSound().GetName());
}

TEST(BabyWords, PhasesWithoutAListSayNothing) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyBehavioral b;
  LogRecorder log;
  EXPECT_EQ(-1, b.SayWord(1, 0, true));
  EXPECT_TRUE(log.Contains("don't support baby phase 1", 'E'));
  EXPECT_TRUE(log.Contains("can't say/learn word '0'", 'W'));
  EXPECT_EQ(-1, b.SayWord(4, 0, true));
  EXPECT_EQ(0, b.GetWordCounter(0));
}

// Phase 255 stands for the game's baby's phase: the rows found are those of
// that phase's list (not the other's); below phase 2 nothing is found.
TEST(BabyWords, FindWordOfTheCurrentPhase) {
  gamestate_test::GameScope game;
  for (s32 phase : {2, 3}) {
    SCOPED_TRACE(phase);
    game->Baby().SetPhase(phase);
    ASSERT_EQ(phase, game->Baby().GetPhase());
    s32 found = 0;
    for (s32 w = 0; w < 20; ++w) {
      const BabyWords::WordLearn* row = BabyWords::FindWord(w, BabyWords::kCurrentPhase);
      EXPECT_EQ(BabyWords::FindWord(w, phase), row) << w;
      if (row) {
        EXPECT_NE(BabyWords::FindWord(w, 5 - phase), row) << w;
      }
      found += row != nullptr;
    }
    EXPECT_GT(found, 0);
  }
  game->Baby().SetPhase(1);
  LogRecorder log;
  EXPECT_EQ(nullptr, BabyWords::FindWord(0, BabyWords::kCurrentPhase));
  EXPECT_TRUE(log.Contains("don't support baby phase 1", 'E'));
  // The hourly word and a learnt word say it in the current phase alike.
  game->Baby().SetPhase(2);
  EXPECT_EQ(game->Baby().Behaviour().SayWord(BabyWords::kCurrentPhase, 0, false),
            game->Baby().Behaviour().SayWord(2, 0, false));
}

TEST(BabyWords, OverlongListsAndForeignWordsAreCut) {
  LogRecorder log;
  GameRootScope root("gameroot2");
  EXPECT_TRUE(log.Contains("Too much words... max 20, requested 25", 'E'));
  EXPECT_TRUE(log.Contains("names word 25", 'E'));
  EXPECT_TRUE(log.Contains("max words number reached (20)", 'E'));
  EXPECT_EQ(20, BabyWords::GetPhaseListCount(2));
}

// The game's content: both phases list the twenty words, and in phase 3
// each can be taught until it is said right with its own sound, so the
// learned words reach the 20 the status screen counts against.
TEST(BabyWords, EveryWordOfTheLastPhaseCanBeTaughtToTheEnd) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  EXPECT_EQ(20, BabyWords::GetPhaseListCount(2));
  ASSERT_EQ(20, BabyWords::GetPhaseListCount(3));
  BabyBehavioral b;
  for (s32 word = 0; word < 20; ++word) {
    SCOPED_TRACE(word);
    s32 result = -1;
    for (s32 i = 0; i < 61 && result != 2; ++i) result = b.SayWord(3, word, true);
    ASSERT_EQ(2, result);
    const std::string sound = BabyWords::GetSound().GetName();
    EXPECT_FALSE(sound.empty());
    EXPECT_NE("babble", sound);
    EXPECT_EQ(std::string::npos, sound.find("_wrong")) << sound;
  }
  EXPECT_EQ(20, b.GetLearnedWords());
  EXPECT_EQ(20, b.CountLearned(3));
}

TEST(BabyBehavioral, SaveAndLoadCountTheLearnedWordsOfThePhase) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyBehavioral b;
  for (s32 i = 0; i < 5; ++i) b.SayWord(2, 0, true);
  b.RollBirthValue();
  BabyStream s;
  ASSERT_TRUE(b.Save(s.s));
  BabyBehavioral back;
  ASSERT_TRUE(back.Load(s.s, 2));
  EXPECT_EQ(1, back.GetLearnedWords());
  EXPECT_EQ(b.GetBirthRoll(), back.GetBirthRoll());
  BabyBehavioral other;
  ASSERT_TRUE(other.Load(s.s, 3));  // word 0 is 1/3 in phase 3: counter 5 is not 3
  EXPECT_EQ(0, other.GetLearnedWords());
}

TEST(StatsOnAction, ChecksAndAppliesRows) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyBehavioral b;
  BabyStats& s = b.Stats();
  // Row 0 flags Love and Health, frequency 100: at 10 and 10 it always succeeds.
  s.Change(BabyStats::kLove, 10, 0);
  s.Change(BabyStats::kHealth, 10, 0);
  for (s32 i = 0; i < 50; ++i) EXPECT_TRUE(StatsOnAction::Check(s, 0));
  s.Change(BabyStats::kLove, -10, 0);
  s.Change(BabyStats::kHealth, -10, 0);
  s32 wins = 0;
  for (s32 i = 0; i < 1000; ++i) wins += StatsOnAction::Check(s, 0);
  EXPECT_GT(wins, 50);
  EXPECT_LT(wins, 160);  // only draws of at most 0.1
  EXPECT_FALSE(StatsOnAction::Check(s, 13));  // past the thirteen rows
  s.Change(BabyStats::kLove, 4, 0);
  StatsOnAction::Apply(s, 0, true);  // "Var Love" 2, reversed
  EXPECT_EQ(3, s.Get(BabyStats::kLove));
  StatsOnAction::Apply(s, 0, true);
  StatsOnAction::Apply(s, 0, true);
  EXPECT_EQ(1, s.Get(BabyStats::kLove));
}

TEST(AnimOnStats, PicksFromThePassingRows) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyStats s;  // Happiness 5 (row 0 wants < 4), Energy 5 (row 1 wants > 7)
  const u32 before = GetRandom().State();
  EXPECT_EQ(-1, AnimOnStats::PickAnim(s));
  RRandom once(before);
  once.Get(65535);
  EXPECT_EQ(once.State(), GetRandom().State());  // one draw only
  s.Change(BabyStats::kHappiness, -3, 0);
  EXPECT_EQ(12, AnimOnStats::PickAnim(s));
  EXPECT_EQ(95, AnimOnStats::GetBabyAnim(95));
  EXPECT_EQ(-1, AnimOnStats::GetBabyAnim(96));  // past the 96 rows
}

TEST(BabyBehavioral, CheckAlertRows) {
  BabyBehavioral b;
  EXPECT_TRUE(b.CheckAlert(0, 5, 3));
  EXPECT_EQ(3, b.GetAlert());
  EXPECT_FALSE(b.CheckAlert(0, 4, 7));
  EXPECT_FALSE(b.CheckAlert(-1, 8, 11));
  for (s32 i : {BabyStats::kLove, BabyStats::kHappiness, BabyStats::kHealth}) b.Stats().Change(i, 3, 0);
  EXPECT_TRUE(b.CheckAlert(-1, 8, 11));
  EXPECT_EQ(11, b.GetAlert());
}
