/*
 * Checks the contest and minigame tables read from a loaded game root. Contest tests cover the row
 * chosen by phase, the closing time from birth date and phase, the announcement text, the kept win
 * draw and an empty table. A GameText test checks that a format is only filled when it matches its
 * arguments. The minigame test covers row times and stat changes.
 */
#include <gtest/gtest.h>

#include "game/model/BabyData.h"
#include "game/model/Contests.h"
#include "game/model/GameText.h"
#include "game/model/Minigames.h"
#include "tests/game/GameModelFixture.h"
#include "tests/support/Recorders.h"

TEST(Contests, PhaseRowsClosingAgeAndAnnouncement) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  Contests c;
  c.InitContest(4);
  EXPECT_EQ(3, c.GetCurrent());  // phase 4 takes the last phase's row
  c.InitContest(1);
  BabyData baby;
  baby.SetBirthDate(26, 1, 1);
  baby.SetPhase(1);
  // 158 days of 86400 seconds plus 43200 for noon gives 13694400.
  EXPECT_EQ(13694400u, c.GetEndTime(baby));  // day 150 + 8, noon
  // Ages the baby to one second before the end, so open and closed are checked on each side of
  // that boundary.
  baby.AddSeconds(13694399 - baby.GetAge());
  EXPECT_TRUE(c.IsOpen(baby));
  baby.AddSeconds(1);
  EXPECT_TRUE(c.IsClosed(baby));
  c.UpdateMessage(baby);
  // 2026-01-01 + 158 days = 2026-06-08; English shows the month first.
  EXPECT_STREQ("Beauty contest! Entry fee 15.00, prize 150.00. Send a photo before 6-8-2026.", c.GetMessage());
  EXPECT_STREQ("Send this photo to the contest?", c.GetSendText());
}

TEST(Contests, TheDrawStaysUntilCleared) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  Contests c;
  c.SetSentPhotoFlags(1);
  const bool first = c.IsWon();
  const u8 draw = c.GetResultDraw();
  EXPECT_GE(draw, 1);
  EXPECT_LE(draw, 100);
  // The draw is kept, so asking again gives the same answer until ClearResult.
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(first, c.IsWon());
  EXPECT_EQ(first, draw < 81);
  s32 wins = 0;
  for (s32 i = 0; i < 1000; ++i) {
    c.ClearResult();
    c.SetSentPhotoFlags(1);
    wins += c.IsWon();
  }
  // A draw below 81 wins about 80 times in 100, so 1000 fresh draws land near 800, with 60 allowed
  // either way.
  EXPECT_GT(wins, 740);
  EXPECT_LT(wins, 860);
}

TEST(Contests, AnEmptyTableMeansNoContest) {
  GameRootScope root("gameroot2");
  Contests c;
  c.InitContest(2);
  BabyData baby;
  baby.SetPhase(2);
  EXPECT_FALSE(c.HasContest());
  EXPECT_FALSE(c.IsOpen(baby));
  EXPECT_FALSE(c.IsClosed(baby));
  EXPECT_EQ(0u, c.GetEndTime(baby));
  c.UpdateMessage(baby);
  EXPECT_STREQ("", c.GetMessage());
}

TEST(GameText, TextsThatReadOtherArgumentsAreShownUnformatted) {
  GameRootScope root("gameroot", "xx");
  ASSERT_TRUE(root.Loaded());
  struct Case {
    const char* format;
    const char* kinds;
    bool fits;
  } cases[] = {{"%s and %s", "ss", true}, {"%s", "sss", true}, {"none", "s", true}, {"%d", "s", false},
               {"%s %s %s %s %s", "sss", false}, {"%s %d", "si", true}, {"%q", "s", false}, {"100%%", "", true}};
  // A format fits when it reads no more arguments than the kinds list gives and each conversion
  // matches its kind; extra kinds are allowed.
  for (const Case& c : cases) EXPECT_EQ(c.fits, GameText::FitsArguments(c.format, c.kinds)) << c.format;
  LogRecorder log;
  Contests contest;
  contest.InitContest(0);
  BabyData baby;
  baby.SetPhase(0);
  contest.UpdateMessage(baby);
  EXPECT_STREQ("Fee %d, prize %s, until %s.", contest.GetMessage());
  // A misfit text is shown raw and logged as an error naming its key.
  EXPECT_TRUE(log.Contains("CONTEST_MSG_0", 'E'));
  contest.InitContest(1);
  baby.SetPhase(1);
  contest.UpdateMessage(baby);
  EXPECT_STREQ("%s %s %s %s %s", contest.GetMessage());
}

TEST(Minigames, RowsGiveTimesAndLimitedChanges) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  ASSERT_EQ(17, Minigames::GetCount());
  const MiniGame* m = Minigames::Get(2);  // "Var Happines" 2, limit 10
  EXPECT_EQ(60 * 60, m->successTime);
  EXPECT_EQ(15 * 60, m->failedTime);
  EXPECT_EQ(10, m->enter[0]);  // a full baby is not refused by it
  EXPECT_EQ(5, m->var[0]);  // a column the row lacks keeps 5
  BabyStats s;
  Minigames::ApplySuccess(2, s);
  EXPECT_EQ(7, s.Get(BabyStats::kHappiness));
  // Index 17 is past the 17 rows, so no row comes back.
  EXPECT_EQ(nullptr, Minigames::Get(17));
}
