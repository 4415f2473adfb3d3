/*
 * Exercises the Nanny model: its table of alert changes, the fifteen-second repeat of low alerts,
 * the parsing of advice sound texts, and the tables loaded with a game root. The later tests need
 * a GameRootScope so that alert, advice and tutorial rows exist. The last test loads a root whose
 * tutorial table is short, and checks that the count still reports its 23 ids.
 */
#include <gtest/gtest.h>

#include "game/model/Nanny.h"
#include "tests/game/GameModelFixture.h"
#include "tests/support/Recorders.h"

TEST(Nanny, SetAlertRules) {
  struct Case {
    // result is what the second SetAlert returns and after is the alert it leaves; the 5 to 15 row
    // shows that a return of 0 can still change the alert.
    s32 current, next, result, after;
  } cases[] = {{14, 0, 0, 14}, {14, 9, 0, 14}, {14, 3, 1, 3},  {5, 5, 0, 5},
               {5, 16, 0, 5},  {5, -1, 0, 5},  {5, 15, 0, 15}, {15, 0, 1, 0}};
  for (const Case& c : cases) {
    Nanny n;
    n.SetAlert(c.current);
    EXPECT_EQ(c.result, n.SetAlert(c.next)) << c.current << " -> " << c.next;
    EXPECT_EQ(c.after, n.GetAlert());
  }
}

TEST(Nanny, OnlyLowAlertsRepeatEveryFifteenSeconds) {
  Nanny two, five;
  two.SetAlert(2);
  five.SetAlert(5);
  two.HideAlert();
  five.HideAlert();
  // At 30 frames a second, 449 frames come to about 14.97 seconds, just short of the repeat; three
  // more frames reach about 15.07 seconds and show alert 2 again, while alert 5 stays hidden
  // through 1449 frames.
  for (s32 i = 0; i < 449; ++i) {
    two.RepeatAlert(1.0f / 30.0f);
    five.RepeatAlert(1.0f / 30.0f);
  }
  EXPECT_FALSE(two.IsShowing());
  for (s32 i = 0; i < 3; ++i) two.RepeatAlert(1.0f / 30.0f);
  EXPECT_TRUE(two.IsShowing());
  EXPECT_EQ(1, two.GetRepeatCount());
  for (s32 i = 0; i < 1000; ++i) five.RepeatAlert(1.0f / 30.0f);
  EXPECT_FALSE(five.IsShowing());
}

TEST(Nanny, SfxTextsChooseEffectOrMusic) {
  struct Case {
    const char* text;
    const char* name;
    u8 music;
  } cases[] = {{"0:ding", "ding", 0}, {"1:lullaby", "lullaby", 1}, {"bell", "bell", 0},
               {"2:a:b:last", "last", 1}, {"", "", 0}};
  for (const Case& c : cases) {
    NannyAdvices a;
    a.SetSfx(c.text);
    EXPECT_STREQ(c.name, a.sound.GetName()) << c.text;
    EXPECT_EQ(c.music, a.isMusic) << c.text;
  }
}

namespace {
int g_hookCalls = 0;
void CountHook(void* user) {
  ++g_hookCalls;
  static_cast<Nanny*>(user)->SetAlert(20);  // refused: a step that changes nothing
}
}  // namespace

TEST(Nanny, TablesAdviceFacesAndTheAlertHook) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  EXPECT_EQ(15, Nanny::GetAlertCount());
  EXPECT_EQ(110, Nanny::GetAdviceCount());
  EXPECT_EQ(23, Nanny::GetTutorialRowCount());
  Nanny n;
  EXPECT_STREQ("", n.GetAdviceFace(0));
  EXPECT_STREQ("", n.GetAdviceFace(110));
  EXPECT_STREQ("", n.GetAdviceFace(5));  // a row without a face
  EXPECT_STREQ("nanny_feed", n.GetAdviceFace(1));
  n.SetTutorial(22);
  EXPECT_STREQ("Welcome! Your baby has arrived.", n.GetTutorialText());
  EXPECT_STREQ("Tutorial", n.GetTutorialLevel());

  g_hookCalls = 0;
  // The hook runs for the step SetAlert(0) takes; a count of 1 shows that the nested SetAlert(20)
  // inside CountHook adds no second step.
  Nanny::SetAlertStepHook(&CountHook, &n);
  n.SetAlert(0);
  const NannyAlerts* row = n.GetAlertRow();
  Nanny::SetAlertStepHook(nullptr, nullptr);
  EXPECT_EQ(1, g_hookCalls);
  ASSERT_NE(nullptr, row);
  EXPECT_STREQ("nanny_sick", row->face.GetName());
  EXPECT_STREQ("nanny_sick", n.GetAlertFace(nullptr, nullptr));
  EXPECT_FALSE(n.IsSoundDue());
  EXPECT_EQ(1, n.IsAlertChanged("NANNY_SICK"));  // the change once
  EXPECT_EQ(0, n.IsAlertChanged("NANNY_SICK"));
  EXPECT_EQ(1, n.IsAlertChanged("nanny_other"));
}

TEST(Nanny, TutorialRowsPastTheTwentyThreeIdsAreSkipped) {
  LogRecorder log;
  GameRootScope root("gameroot2");
  EXPECT_TRUE(log.Contains("\"NannyTutorials\": 1 rows", 'E'));
  EXPECT_EQ(23, Nanny::GetTutorialRowCount());
  Nanny n;
  n.SetTutorial(23);
  EXPECT_TRUE(log.Contains("tutorial 23 is not one of 0..22", 'E'));
  EXPECT_EQ(0, n.GetTutorialId());
}
