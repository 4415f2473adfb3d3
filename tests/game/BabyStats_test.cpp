/*
 * Checks the six baby stats: how ApplyDecay turns seconds into one-point steps, how each period
 * depends on the other stats, the rule table of ChangeValue, the ignoring of indexes outside 0 to
 * 5, and the save to fields 31 to 36.
 */
#include <gtest/gtest.h>

#include "game/model/BabyStats.h"
#include "tests/game/GameModelFixture.h"

namespace {

BabyStats With(s8 n, s8 l, s8 ha, s8 he, s8 c, s8 e) {
  BabyStats s;
  const s8 v[6] = {n, l, ha, he, c, e};
  for (s32 i = 0; i < 6; ++i) s.Change(i, v[i] - s.Get(i), 0);
  return s;
}

}  // namespace

// At most one step per call: one day holds 15 periods of 5760 s, the first call steps once, and
// thirteen calls with no time step once each, from 10 down to the clamp at 1; 5760 s is left, not
// more than the period, so no step follows.
TEST(BabyStats, CleanlinessTakesFourteenStepsFromOneDayAddedAtOnce) {
  BabyStats s = With(5, 5, 5, 5, 10, 5);
  EXPECT_EQ(1, s.ApplyDecay(BabyStats::kCleanliness, 86400.0f));
  EXPECT_EQ(9, s.Get(BabyStats::kCleanliness));
  s32 steps = 1;
  for (s32 i = 0; i < 13; ++i) steps += s.ApplyDecay(BabyStats::kCleanliness, 0.0f);
  EXPECT_EQ(14, steps);
  EXPECT_EQ(1, s.Get(BabyStats::kCleanliness));  // clamped at 1 on the last steps
  EXPECT_FLOAT_EQ(5760.0f, s.GetAccumulator(BabyStats::kCleanliness));
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(0, s.ApplyDecay(BabyStats::kCleanliness, 0.0f));
}

TEST(BabyStats, AStepNeedsMoreThanThePeriodAndKeepsTheRest) {
  BabyStats s;
  // Exactly one period of 8640 s does not step; half a second more does and keeps 0.5 s.
  EXPECT_EQ(0, s.ApplyDecay(BabyStats::kLove, 8640.0f));
  EXPECT_EQ(5, s.Get(BabyStats::kLove));
  EXPECT_EQ(1, s.ApplyDecay(BabyStats::kLove, 0.5f));
  EXPECT_EQ(4, s.Get(BabyStats::kLove));
  EXPECT_FLOAT_EQ(0.5f, s.GetAccumulator(BabyStats::kLove));
  EXPECT_EQ(0, s.ApplyDecay(BabyStats::kLove, -100.0f));  // time back: no step
}

TEST(BabyStats, PeriodsFollowTheOtherStats) {
  struct Case {
    BabyStats stats;
    s32 index;
    f32 period;
  } cases[] = {
      {With(5, 5, 5, 5, 5, 5), BabyStats::kHealth, 8640.0f},            // mean exactly 5
      {With(10, 5, 5, 5, 10, 10), BabyStats::kHealth, 2880.0f},         // factor 1/3
      {With(1, 5, 5, 5, 1, 1), BabyStats::kHealth, 8640.0f / 2.6f},     // factor 1/2.6
      {With(5, 5, 5, 10, 5, 5), BabyStats::kEnergy, 10800.0f},
      {With(5, 5, 5, 1, 5, 5), BabyStats::kEnergy, 4320.0f},
      {With(5, 5, 5, 5, 5, 1), BabyStats::kNourishment, 4320.0f * 0.2f},
      {With(5, 1, 5, 5, 5, 1), BabyStats::kHappiness, 4800.0f * 0.99f},
      {With(5, 5, 5, 5, 5, 1), BabyStats::kHappiness, 4800.0f},
      {With(5, 5, 5, 5, 5, 5), BabyStats::kCleanliness, 5760.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.period, c.stats.GetPeriod(c.index), 0.05f) << c.index;
}

TEST(BabyStats, HealthRisesWhenTheMeanIsFiveOrMoreAndFallsBelow) {
  BabyStats good = With(5, 5, 5, 10, 5, 5);
  EXPECT_EQ(1, good.ApplyDecay(BabyStats::kHealth, 9000.0f));
  EXPECT_EQ(10, good.Get(BabyStats::kHealth));  // at 10 it stays
  BabyStats poor = With(1, 5, 5, 5, 1, 1);
  // 9000 s spans more than one period here, yet the call steps once: 5 down to 4.
  EXPECT_EQ(1, poor.ApplyDecay(BabyStats::kHealth, 9000.0f));
  EXPECT_EQ(4, poor.Get(BabyStats::kHealth));
}

TEST(BabyStats, ChangeRuleTable) {
  struct Case {
    s8 from;
    s32 delta, limit;
    s8 to;
  } cases[] = {
      {6, 3, 7, 7},   {8, 3, 7, 8},   {8, -2, 7, 7},  {5, -2, 7, 5},   {9, 5, 12, 10},
      {8, 4, 0, 10},  {5, -9, 0, 1},  {3, 0, 0, 3},   {5, 127, 0, 10}, {5, -128, 0, 1},
      {5, 127, -3, 10}, {2, 200, 0, 10}, {9, -1000, 4, 4},
  };
  for (const Case& c : cases) {
    s8 v = c.from;
    // A limit of 0 or below sets none and the value stays within 1 to 10; a positive limit stops a
    // rise or a fall at it, never pulls a value already past it back, and does not lift the top
    // above 10.
    BabyStats::ChangeValue(v, c.delta, c.limit);
    EXPECT_EQ(c.to, v) << static_cast<int>(c.from) << " + " << c.delta << " limit " << c.limit;
  }
}

TEST(BabyStats, IndexesOutsideTheSixAreIgnored) {
  BabyStats s;
  EXPECT_EQ(0, s.Get(6));
  EXPECT_EQ(0, s.Get(-1));
  s.Change(7, 3, 0);
  EXPECT_EQ(0, s.ApplyDecay(9, 1e9f));
  for (s32 i = 0; i < 6; ++i) EXPECT_EQ(5, s.Get(i));
}

TEST(BabyStats, SaveAndLoadFields31To36) {
  BabyStream b;
  BabyStats s = With(1, 2, 3, 4, 5, 10);
  EXPECT_TRUE(s.Save(b.s));
  EXPECT_EQ(1, b.s.Get(31));
  EXPECT_EQ(10, b.s.Get(36));
  BabyStats back;
  EXPECT_TRUE(back.Load(b.s));
  for (s32 i = 0; i < 6; ++i) EXPECT_EQ(s.Get(i), back.Get(i));
}
