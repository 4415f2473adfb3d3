// Faders without a display: fades of duration 0 (started at once or after a
// delay), a fade cut by the next start without its End, the partner rule and
// what each update reports.
#include "engine/scene/Fader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/Recorders.h"

namespace {

constexpr f32 kDt = 1.0f / 64.0f;

// Runs updates until the fader is idle (at most limit); the number run.
int RunOut(Fader& fader, int limit = 1000) {
  int n = 0;
  while (!fader.IsIdle() && n < limit) {
    fader.Update(kDt);
    ++n;
  }
  return n;
}

TEST(Fader, DurationZeroBeginsAndEndsInOneUpdate) {
  struct Case {
    const char* how;
    const FadeProcess* fade;
    f32 delay;  // < 0: Start, else StartDelayed
    u16 alpha;  // after the fade
  };
  const Case cases[] = {
      {"start", &FadeOutBlackProcess, -1.0f, 255},
      {"start", &FadeInWhiteProcess, -1.0f, 0},
      {"delayed", &FadeOutWhiteProcess, 0.25f, 255},
      {"delayed", &FadeInBlackProcess, 0.25f, 0},
      {"delayed without delay", &FadeOutBlackProcess, 0.0f, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + c.fade->name);
    AssertRecorder asserts;  // the fade's rate must not divide by zero
    Fader fader;
    fader.Init(0);
    fader.SetAlpha(c.alpha == 255 ? 0 : 255);  // the opposite cover before
    if (c.delay < 0.0f)
      fader.Start(c.fade, 0.0f);
    else
      fader.StartDelayed(c.delay, c.fade, 0.0f);
    EXPECT_FLOAT_EQ(fader.GetPendingTime(), FADE_SHORTEST_TIME);
    // The delay passes without cover, then one update runs the whole fade.
    const int delayUpdates = c.delay > 0.0f ? static_cast<int>(c.delay / kDt) : 0;
    for (int i = 0; i < delayUpdates; ++i) {
      fader.Update(kDt);
      EXPECT_EQ(fader.GetCurrent(), c.delay < 0.0f ? &FadeOutWhiteProcess : &FadeNoneProcess);
    }
    EXPECT_FALSE(fader.Update(kDt));
    EXPECT_EQ(fader.GetCurrent(), c.fade);
    EXPECT_EQ(fader.GetAlpha(), c.alpha);
    EXPECT_TRUE(fader.IsIdle());
    EXPECT_TRUE(asserts.empty()) << asserts.last().cond;
  }
}

TEST(Fader, UpdatesReportMovementAndTheEndingUpdateDoesNot) {
  Fader fader;
  fader.Init(1);
  EXPECT_EQ(fader.GetScreen(), 1);
  EXPECT_FALSE(fader.Update(kDt));  // nothing runs
  fader.Start(&FadeOutBlackProcess, 0.125f);  // 8 updates
  EXPECT_FALSE(fader.IsIdle());
  for (int i = 1; i < 8; ++i) {
    EXPECT_TRUE(fader.Update(kDt)) << i;
    EXPECT_NEAR(fader.GetLevel(), 255.0f * i / 8, 0.01f);
    EXPECT_EQ(fader.GetAlpha(), static_cast<u16>(255 * i / 8));
  }
  EXPECT_FALSE(fader.Update(kDt));
  EXPECT_EQ(fader.GetAlpha(), 255);
  EXPECT_TRUE(fader.IsIdle());
  // The ended fade stays current and keeps its cover.
  EXPECT_EQ(fader.GetCurrent(), &FadeOutBlackProcess);
  EXPECT_FALSE(fader.Update(kDt));
  EXPECT_EQ(fader.GetAlpha(), 255);
}

TEST(Fader, StartCutsTheRunningFadeWithoutItsEnd) {
  Fader fader;
  fader.Init(0);
  fader.Start(&FadeOutWhiteProcess, 1.0f);
  for (int i = 0; i < 16; ++i) fader.Update(kDt);
  const u16 midway = fader.GetAlpha();
  ASSERT_GT(midway, 0);
  ASSERT_LT(midway, 255);

  fader.Start(&FadeInWhiteProcess, 0.5f);
  // Cut: no End (which would cover fully); the alpha stays until the new
  // fade's Start sets its own.
  EXPECT_EQ(fader.GetAlpha(), midway);
  EXPECT_EQ(fader.GetRemaining(), 0.0f);
  EXPECT_EQ(fader.GetCurrent(), &FadeOutWhiteProcess);
  EXPECT_TRUE(fader.Update(kDt));
  EXPECT_EQ(fader.GetCurrent(), &FadeInWhiteProcess);
  EXPECT_EQ(fader.GetAlpha(), static_cast<u16>(255.0f - 255.0f / 0.5f * kDt));
  EXPECT_EQ(RunOut(fader), 31);
  EXPECT_EQ(fader.GetAlpha(), 0);
}

TEST(Fader, StartWithoutAFadeTakesThePartnerOfTheCurrentOne) {
  struct Case {
    const FadeProcess* before;  // null: only initialised
    const FadeProcess* partner;
  };
  const Case cases[] = {
      {nullptr, &FadeInWhiteProcess},
      {&FadeOutBlackProcess, &FadeInBlackProcess},
      {&FadeOutWhiteProcess, &FadeInWhiteProcess},
      {&FadeInBlackProcess, &FadeNoneProcess},
      {&FadeInWhiteProcess, &FadeNoneProcess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? c.before->name : "initialised");
    Fader fader;
    fader.Init(0);
    if (c.before) {
      fader.Start(c.before, 0.0f);
      fader.Update(kDt);
    } else {
      EXPECT_EQ(fader.GetAlpha(), 0);  // initialised: nothing drawn
    }
    fader.Start(nullptr, 0.25f);
    EXPECT_EQ(fader.GetPending(), c.partner);
    RunOut(fader);
    // "FadeNoneProcess" pending is nothing pending: the fade-in stays current.
    EXPECT_EQ(fader.GetCurrent(), c.partner == &FadeNoneProcess ? c.before : c.partner);
  }
}

TEST(Fader, DelayedStartDrawsNothingWhileItWaits) {
  Fader fader;
  fader.Init(0);
  fader.Start(&FadeOutBlackProcess, 0.0f);
  fader.Update(kDt);
  ASSERT_EQ(fader.GetAlpha(), 255);
  fader.StartDelayed(0.125f, nullptr, 0.25f);
  // The partner of the covering fade-out, after the delay.
  EXPECT_EQ(fader.GetPending(), &FadeInBlackProcess);
  EXPECT_EQ(fader.GetCurrent(), &FadeNoneProcess);
  EXPECT_FALSE(fader.IsIdle());
  EXPECT_EQ(RunOut(fader), 8 + 16);
  EXPECT_EQ(fader.GetCurrent(), &FadeInBlackProcess);
  EXPECT_EQ(fader.GetAlpha(), 0);
}

// A change as the process slots run it: the screen stands at its turning
// point from the end of the fade-out until the fade-in has uncovered it.
TEST(Fader, TheTurningPointLastsFromTheFadeOutsEndToTheUncoveredScreen) {
  Fader fader;
  fader.Init(0);
  fader.SetAlpha(0);
  EXPECT_FALSE(fader.IsAtTurningPoint());  // at start nothing waits
  fader.Start(&FadeOutBlackProcess, 0.25f);
  int updates = 0;
  while (!fader.IsIdle()) {
    fader.Update(kDt);
    ++updates;
    EXPECT_FALSE(fader.IsAtTurningPoint()) << "fading out, update " << updates;
  }
  EXPECT_EQ(fader.GetAlpha(), 255);
  fader.Start(nullptr, 0.25f);  // the slot switched: the partner waits
  EXPECT_EQ(fader.GetPending(), &FadeInBlackProcess);
  EXPECT_TRUE(fader.IsAtTurningPoint());
  updates = 0;
  while (!fader.IsIdle()) {
    fader.Update(kDt);
    ++updates;
    EXPECT_EQ(fader.IsAtTurningPoint(), fader.GetAlpha() != 0) << "fading in, update " << updates;
  }
  EXPECT_GT(updates, 2);
  EXPECT_EQ(fader.GetAlpha(), 0);
  EXPECT_FALSE(fader.IsAtTurningPoint());
  // A fade-out asked while the screen is clear: its partner does not wait.
  fader.Start(&FadeOutWhiteProcess, 0.25f);
  EXPECT_FALSE(fader.IsAtTurningPoint());
}

}  // namespace
