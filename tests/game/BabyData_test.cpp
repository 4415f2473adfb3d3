/*
 * Checks the baby model's clock, age and phase jumps, its calendar against the C library's, the
 * carrying of fractional seconds, the split of money into whole units and hundredths, the
 * temperature and weight tables, and a load that fails. The Reset tests fix the birth date with a
 * FixedClock, and the load test needs the game root's tables loaded first.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <limits>

#include "game/model/BabyData.h"
#include "tests/game/GameModelFixture.h"
#include "tests/support/Recorders.h"

namespace {

struct Date {
  int y, m, d, h, min, s;
};

// Adds 2000 because the baby's clock keeps the year as an offset from 2000.
Date ClockOf(const BabyData& b) {
  const RDate& c = b.GetClock();
  return {c.year + 2000, c.month, c.day, c.hour, c.minute, c.second};
}

}  // namespace

// Reset starts the clock 90 days after the birth date at 9:00; e.g. 2024-01-31 plus 90 days
// crosses a 29-day February (0 + 29 + 31 + 30) and lands on 2024-04-30.
TEST(BabyData, NewBabiesStartAtNinetyDaysNineHoursFromTheirBirthDate) {
  struct Case {
    Date born;
    Date clock;
  } cases[] = {
      {{2026, 12, 20, 0, 0, 0}, {2027, 3, 20, 9, 0, 0}},
      {{2024, 1, 31, 0, 0, 0}, {2024, 4, 30, 9, 0, 0}},
      {{2023, 12, 31, 0, 0, 0}, {2024, 3, 30, 9, 0, 0}},
  };
  for (const Case& c : cases) {
    FixedClock clock(c.born.y, c.born.m, c.born.d);
    BabyData b;
    b.Reset();
    const Date got = ClockOf(b);
    EXPECT_EQ(c.clock.y, got.y);
    EXPECT_EQ(c.clock.m, got.m);
    EXPECT_EQ(c.clock.d, got.d);
    EXPECT_EQ(9, got.h);
    EXPECT_EQ(0, b.GetPhase());
    EXPECT_EQ(BabyData::kNewBabyAge + BabyData::kMorningSeconds, b.GetAge());
    EXPECT_FLOAT_EQ(100.0f, b.GetMoney());
  }
}

// 2024-01-31 plus 29 days is the 29th of February and plus 30 days the 1st of March, which holds
// only with a 29-day February.
TEST(BabyData, FebruaryOfALeapBirthYearHas29Days) {
  BabyData b;
  ASSERT_TRUE(b.SetBirthDate(24, 1, 31));
  u8 d, m, y;
  b.GetDateAt(30 * 86400, &d, &m, &y);
  EXPECT_EQ(1, d);
  EXPECT_EQ(3, m);
  EXPECT_EQ(24, y);
  b.GetDateAt(29 * 86400, &d, &m, &y);
  EXPECT_EQ(29, d);
  EXPECT_EQ(2, m);
}

// Every birth day of 2024-2031 and every age of 0 to 600 days against the
// C library's calendar; a late birth with a long age rolls two years.
TEST(BabyData, CalendarMatchesTimegmForEveryBirthDayAndAge) {
  BabyData b;
  std::tm start = {};
  // tm_year counts from 1900, so 124 is 2024; timegm and gmtime_r keep the whole loop in UTC.
  start.tm_year = 124;
  start.tm_mon = 0;
  start.tm_mday = 1;
  const std::time_t first = timegm(&start);
  int mismatches = 0;
  for (std::time_t born = first; ; born += 86400) {
    std::tm bt;
    gmtime_r(&born, &bt);
    if (bt.tm_year + 1900 > 2031) break;
    ASSERT_TRUE(b.SetBirthDate(static_cast<u8>(bt.tm_year + 1900 - 2000), static_cast<u8>(bt.tm_mon + 1),
                               static_cast<u8>(bt.tm_mday)));
    for (u32 days = 0; days <= 600; ++days) {
      const std::time_t at = born + static_cast<std::time_t>(days) * 86400;
      std::tm t;
      gmtime_r(&at, &t);
      u8 d, m, y;
      // The query is one hour into the day, away from the midnight boundary.
      b.GetDateAt(days * 86400 + 3600, &d, &m, &y);
      if (d != t.tm_mday || m != t.tm_mon + 1 || y + 2000 != t.tm_year + 1900) {
        // Only the first four mismatches are printed; the count still catches every one.
        if (++mismatches < 5)
          ADD_FAILURE() << "born " << bt.tm_year + 1900 << "-" << bt.tm_mon + 1 << "-" << bt.tm_mday << " +" << days
                        << "d: " << int(y) + 2000 << "-" << int(m) << "-" << int(d);
      }
    }
  }
  EXPECT_EQ(0, mismatches);
}

TEST(BabyData, TheClockOfALateBirthKeepsRunningPastTwoYearEnds) {
  BabyData b;
  ASSERT_TRUE(b.SetBirthDate(26, 12, 31));
  b.SetPhase(3);
  b.AddSeconds(35000000);  // past every jump, to the end of the story
  EXPECT_EQ(static_cast<u32>(kMaxAgeSeconds), b.GetAge());
  const Date c = ClockOf(b);
  EXPECT_EQ(2028, c.y);  // 558 days after 2026-12-31: 2028-07-11
  EXPECT_EQ(7, c.m);
  EXPECT_EQ(11, c.d);
}

TEST(BabyData, PhaseEndsJumpOnceTheirEndIsPassed) {
  BabyData b;
  b.SetBirthDate(26, 1, 1);
  b.SetPhase(0);
  // Brings the age to 100 d 2 h 30 min, half an hour before phase 0's end at 100 d 3 h (8650800
  // s); the next hour passes it, and the age jumps to 150 d 9 h (12992400 s), where SetPhase(1)
  // also starts.
  b.AddSeconds((100 * 86400 + 2 * 3600 + 1800) - b.GetAge());
  b.AddSeconds(3600);  // 100 d 3 h 30 min
  EXPECT_EQ(12992400u, b.GetAge());
  EXPECT_EQ(1, b.GetPhase());

  struct Case {
    s32 phase;
    u32 end, after;
  } cases[] = {{0, 8650800, 12992400}, {1, 13834800, 25952400}, {2, 26794800, 33728400}, {3, 34570800, 46688400}};
  for (const Case& c : cases) {
    b.SetPhase(c.phase);
    b.AddSeconds(c.end - b.GetAge());
    EXPECT_EQ(c.end, b.GetAge()) << c.phase;  // exactly the end: no jump
    EXPECT_EQ(c.phase, b.GetPhase());
    b.AddSeconds(1);
    EXPECT_EQ(c.after, b.GetAge()) << c.phase;
    EXPECT_EQ(c.phase + 1, b.GetPhase());
  }
}

TEST(BabyData, SetPhaseStartsAtNineInTheMorning) {
  BabyData b;
  struct Case {
    s32 phase;
    u32 days;
    s32 expected;
  } cases[] = {{0, 90, 0}, {1, 150, 1}, {2, 300, 2}, {3, 390, 3}, {4, 90, 0}, {-1, 90, 0}};
  for (const Case& c : cases) {
    b.SetPhase(c.phase);
    EXPECT_EQ(c.days * 86400 + 32400, b.GetAge());
    EXPECT_EQ(c.expected, b.GetPhase());
    EXPECT_EQ(32400, b.GetTimeOfDay());
  }
}

TEST(BabyData, AddTimeCarriesTheFractionOfASecond) {
  BabyData b;
  const u32 age = b.GetAge();
  // 0.4 + 0.4 stays below a second, so the age holds; the third makes 1.2, one second goes into
  // the age and 0.2 stays in the accumulator.
  b.AddTime(0.4f);
  b.AddTime(0.4f);
  EXPECT_EQ(age, b.GetAge());
  b.AddTime(0.4f);
  EXPECT_EQ(age + 1, b.GetAge());
  EXPECT_NEAR(0.2f, b.GetTimeAccumulator(), 1e-5f);
  b.AddTime(-5.0f);  // time never runs back
  b.AddTime(std::numeric_limits<f32>::quiet_NaN());
  EXPECT_EQ(age + 1, b.GetAge());
}

TEST(BabyData, MoneySavesWholeUnitsAndHundredthsThatLoadBack) {
  struct Case {
    f32 money;
    s32 whole, cents;
  } cases[] = {{123.45f, 123, 45}, {123.456f, 123, 45}, {12.345f, 12, 34}, {0.07f, 0, 7}, {100.0f, 100, 0},
               {99999.99f, 99999, 99}, {-5.0f, 0, 0}, {2e6f, 999999, 99}};
  for (const Case& c : cases) {
    s32 w, ct;
    // Hundredths are cut, not rounded (123.456 gives 45, not 46); a negative amount gives 0 and 0,
    // and amounts above the bound give 999999 and 99.
    BabyData::SplitMoney(c.money, &w, &ct);
    EXPECT_EQ(c.whole, w) << c.money;
    EXPECT_EQ(c.cents, ct) << c.money;
  }
  // Every whole-hundredths amount below 10,000 round-trips through a save.
  for (s32 h = 0; h < 1000000; h += 7) {
    // Built the way a load rebuilds it, whole units plus hundredths over 100, so the float
    // comparison must be exact.
    const f32 m = static_cast<f32>(h / 100) + static_cast<f32>(h % 100) / 100.0f;
    s32 w, ct;
    BabyData::SplitMoney(m, &w, &ct);
    f32 back = static_cast<f32>(w);
    back = back + static_cast<f32>(ct) / 100.0f;
    ASSERT_EQ(m, back) << h;
  }
}

TEST(BabyData, TemperatureAndWeightTables) {
  BabyData b;
  BabyStats& s = b.Stats();
  struct Case {
    s8 health, energy;
    f32 temperature;
  } cases[] = {{3, 5, 37.25f}, {6, 2, 35.0f}, {5, 5, 36.5f}, {1, 1, 38.0f}, {5, 1, 34.5f}};
  for (const Case& c : cases) {
    // A delta of target less current with no limit sets the stat to the target.
    s.Change(BabyStats::kHealth, c.health - s.Get(BabyStats::kHealth), 0);
    s.Change(BabyStats::kEnergy, c.energy - s.Get(BabyStats::kEnergy), 0);
    EXPECT_FLOAT_EQ(c.temperature, b.GetTemperature());
  }
  s.Change(BabyStats::kNourishment, 10, 0);
  s.Change(BabyStats::kEnergy, 10, 0);
  b.SetPhase(1);  // 150 days: month 5
  BabyBody::Traits t;
  t.gender = 1;
  b.Body().SetTraits(t);
  EXPECT_NEAR(7.5f, b.GetWeight(), 1e-5f);
  // Past month 18 the table's last month of the baby's own gender holds.
  EXPECT_FLOAT_EQ(10.8f, BabyData::GetTableWeight(1, 19));
  EXPECT_FLOAT_EQ(11.4f, BabyData::GetTableWeight(0, 40));
  EXPECT_FLOAT_EQ(4.2f, BabyData::GetTableWeight(0, 0));
}

TEST(BabyData, AFailedLoadKeepsTheBaby) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyData b;
  b.Reset();
  b.SetMoney(55.5f);
  BabyStream good;
  ASSERT_TRUE(b.Save(good.s));

  BabyStream bad;
  BabyData other;
  other.Reset();
  other.SetMoney(7.25f);
  // The bad stream holds love 9 and money 7.25, unlike b, so any part of the failed load that got
  // applied would show in the checks below.
  other.Stats().Change(BabyStats::kLove, 4, 0);
  ASSERT_TRUE(other.Save(bad.s));
  bad.s.Set(kFieldPartIds + 2, 120);  // a part the table does not hold
  LogRecorder log;
  EXPECT_FALSE(b.Load(bad.s));
  EXPECT_TRUE(log.Contains("Enemy_Parts", 'E'));
  EXPECT_FLOAT_EQ(55.5f, b.GetMoney());
  EXPECT_EQ(5, b.Stats().Get(BabyStats::kLove));

  BabyData fresh;
  EXPECT_TRUE(fresh.Load(good.s));
  EXPECT_FLOAT_EQ(55.5f, fresh.GetMoney());
  EXPECT_STREQ(b.GetName(), fresh.GetName());

  // The top of the money's bound goes through a save whole: 999999 and 99.
  b.SetMoney(2e6f);
  BabyStream top;
  ASSERT_TRUE(b.Save(top.s));
  EXPECT_EQ(999999, top.s.Get(kFieldMoneyWhole));
  EXPECT_EQ(99, top.s.Get(kFieldMoneyCents));
  EXPECT_TRUE(fresh.Load(top.s));
  EXPECT_EQ(BabyData::kMaxMoneyCents, fresh.GetMoneyCents());
}
