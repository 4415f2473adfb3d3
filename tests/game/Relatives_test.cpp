#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "game/model/Relatives.h"
#include "tests/game/GameModelFixture.h"
#include "tests/support/Recorders.h"

TEST(FiguresDB, VisitsComeOnTheThirdAlert12AndTheSecondAlert13) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  FiguresDB f;
  EXPECT_EQ(0, f.OnVisitAlert(12));
  EXPECT_EQ(0, f.OnVisitAlert(12));  // the same alert again counts once
  EXPECT_EQ(0, f.OnVisitAlert(3));
  EXPECT_EQ(0, f.OnVisitAlert(12));
  EXPECT_EQ(0, f.OnVisitAlert(13));
  EXPECT_EQ(1, f.OnVisitAlert(12));
  EXPECT_EQ(FiguresDB::kAnnounced, f.GetDoorState());
  EXPECT_EQ(1, f.OnVisitAlert(13));
  EXPECT_EQ(1, f.OnKnockAlert(0));
  EXPECT_EQ(0, f.OnKnockAlert(9));
  EXPECT_EQ(0, f.OnKnockAlert(3));
  EXPECT_EQ(1, f.OnKnockAlert(9));
}

TEST(FiguresDB, RelativesBringMultiplesOfTenOrTheirObjectsOnce) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  std::set<s32> amounts;
  std::set<s32> gifts;
  for (s32 i = 0; i < 200; ++i) {
    FiguresDB f;
    const GameObject* g = f.StartVisit();
    ASSERT_GE(f.GetVisitor(), 1);
    amounts.insert(static_cast<s32>(f.GetVisitMoney()));
    if (g) gifts.insert(g->shopCategory * 100 + g->id);
    f.OpenDoor();
  }
  EXPECT_EQ((std::set<s32>{20, 30, 40, 50}), amounts);
  EXPECT_LE(gifts.size(), 5u);
  // One relative gives each object once, then only money.
  FiguresDB f;
  std::set<s32> given;
  for (s32 i = 0; i < 60; ++i) {
    const GameObject* g = f.StartVisit();
    if (g) {
      EXPECT_TRUE(given.insert(f.GetVisitor() * 1000 + g->shopCategory * 100 + g->id).second);
    }
  }
}

TEST(FiguresDB, DoctorBudgetAndRelativesPaying) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  FiguresDB::GetRow(0)->minMoney = 10.0f;  // a doctor of 10 a point (the content's asks 4)
  FiguresDB f;
  BabyStats s;
  s.Change(BabyStats::kHealth, -3, 0);  // 2
  s.Change(BabyStats::kEnergy, -1, 0);  // 4
  f32 money = 25.0f;
  // The doctor's price comes with PrepareDoctor: it runs first (the operands
  // of one expression would run in either order).
  EXPECT_TRUE(f.PrepareDoctor(s, 25.0f));
  EXPECT_EQ(2, f.HealStat(s, BabyStats::kHealth, &money, true));
  // 25 buys two points at 10: Health 4 is not 5, so a relative pays.
  EXPECT_TRUE(f.DoesRelativePay());
  EXPECT_EQ(1, f.GetHelpCount());
  EXPECT_FLOAT_EQ(-40.0f, f.GetVisitMoney());  // 3 Health + 1 Energy, budget 1000
  EXPECT_TRUE(f.PayDoctorText());
  EXPECT_EQ(1, f.GetVisitor());
  EXPECT_STREQ("A relative pays the doctor for you.", f.GetText());
  BabyStats healed = s;
  f.DoctorBill(healed, 25.0f, false);
  EXPECT_EQ(5, healed.Get(BabyStats::kHealth));
  EXPECT_EQ(5, healed.Get(BabyStats::kEnergy));
  EXPECT_FLOAT_EQ(0.0f, f.GetVisitMoney());  // the family pays nothing

  FiguresDB g;
  EXPECT_TRUE(g.PrepareDoctor(s, 25.0f));
  EXPECT_TRUE(g.PrepareDoctor(s, 25.0f));
  EXPECT_EQ(2, g.GetHelpCount());
  EXPECT_FALSE(g.PrepareDoctor(s, 25.0f));  // the third time nobody pays
  EXPECT_EQ(0, g.GetHelpCount());
  g.CancelDoctor();  // after a refusal nothing is taken back
  EXPECT_EQ(0, g.GetHelpCount());
  LogRecorder log;
  EXPECT_FALSE(g.PayDoctorText());  // no payer: row 0 is the doctor
  EXPECT_TRUE(log.Contains("no relative row 0", 'E'));

  FiguresDB h;
  EXPECT_TRUE(h.PrepareDoctor(s, 25.0f));
  h.CancelDoctor();  // a paying relative's help is taken back
  EXPECT_EQ(0, h.GetHelpCount());
  EXPECT_EQ(FiguresDB::kNoVisit, h.GetDoorState());

  BabyStats fine;
  fine.Change(BabyStats::kLove, 2, 0);  // 7 costs nothing and stays 7
  FiguresDB rich;
  EXPECT_TRUE(rich.PrepareDoctor(fine, 500.0f));
  EXPECT_FALSE(rich.DoesRelativePay());
  EXPECT_FLOAT_EQ(0.0f, rich.GetVisitMoney());
  rich.DoctorBill(fine, 500.0f, false);
  EXPECT_EQ(7, fine.Get(BabyStats::kLove));
}

TEST(FiguresDB, MessagesOfGiftsMoneyAndBills) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  FiguresDB f;
  const GameObject* g = nullptr;
  while (!g) {
    FiguresDB t;
    g = t.StartVisit();
    if (g) f = t;
  }
  f.UpdateDoor(nullptr, nullptr);
  f.UpdateDoor(nullptr, nullptr);
  EXPECT_EQ(1, f.OpenDoor());
  EXPECT_NE(nullptr, std::strchr(f.GetText(), '\n'));
  EXPECT_NE(nullptr, std::strstr(f.GetText(), "Look for"));
  EXPECT_STRNE("", f.TakeVisitorFace());
  EXPECT_STREQ("", f.TakeVisitorFace());

  FiguresDB doctor;
  BabyStats s;
  s.Change(BabyStats::kHealth, -1, 0);
  ASSERT_TRUE(doctor.PrepareDoctor(s, 100.0f));
  doctor.PrepareText();
  EXPECT_STREQ("The doctor came by. The bill: 4.00.", doctor.GetText());
}

TEST(FiguresDB, ATableWithoutRelativesHasNoVisits) {
  LogRecorder log;
  GameRootScope root("gameroot2");
  FiguresDB f;
  EXPECT_EQ(nullptr, f.StartVisit());
  EXPECT_EQ(FiguresDB::kNoVisit, f.GetDoorState());
  EXPECT_TRUE(log.Contains("has 1 rows: no relative to visit", 'E'));
  for (s32 i = 0; i < 3; ++i) f.OnVisitAlert(i % 2 ? 3 : 12);
  EXPECT_EQ(FiguresDB::kNoVisit, f.GetDoorState());
}
