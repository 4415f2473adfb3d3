// Thirty game days of one baby on the game root, frame by frame (1/30 s)
// through the days and skipping the nights, with scripted feeding, bathing,
// play, sleeping and shopping; then a save, a load into a fresh model and a
// second save that must match bit for bit.
#include <gtest/gtest.h>

#include <cstring>

#include "game/model/BabyData.h"
#include "game/model/Minigames.h"
#include "game/model/PhotoBook.h"
#include "game/model/Shops.h"
#include "tests/game/GameModelFixture.h"
#include "tests/support/Recorders.h"

namespace {

const f32 kFrame = 1.0f / 30.0f;

struct Model {
  BabyData baby;
  Inventory inventory;
  PhotoBook book;
};

void Frame(BabyData& baby, f32 seconds) {
  baby.AddTime(seconds);
  for (s32 i = 0; i < BabyStats::kCount; ++i) baby.Stats().ApplyDecay(i, seconds);
}

// Runs frames until the clock shows the hour (and the minute 0).
void RunUntil(BabyData& baby, s32 hour) {
  while (baby.GetTimeOfDay() != hour * 3600) Frame(baby, kFrame);
}

bool SaveAll(const Model& m, BitStream& baby, BitStream& photos) {
  return m.baby.Save(baby) && m.inventory.Save(baby) && m.book.Save(photos);
}

}  // namespace

TEST(BabyScenario, ThirtyDaysOfCareThenSaveAndLoadBitForBit) {
  FixedClock clock(2026, 3, 10);
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  Model m;
  m.baby.Reset();
  ASSERT_TRUE(m.inventory.LoadInit());
  Shops shop;
  s64 cents = 10000;  // the family's money, kept exactly
  s32 jumps = 0;
  s32 phase = m.baby.GetPhase();
  u32 lastAge = m.baby.GetAge();
  // Each phase is left once its end is passed, into the next one's start.
  const u32 kEnds[3] = {8650800, 13834800, 26794800};
  const u32 kStarts[3] = {12992400, 25952400, 33728400};
  auto checkJump = [&]() {
    if (m.baby.GetPhase() == phase) return;
    ASSERT_LT(phase, 3);
    EXPECT_LE(lastAge, kEnds[phase]);
    EXPECT_GE(m.baby.GetAge(), kStarts[phase]);
    EXPECT_LT(m.baby.GetAge(), kStarts[phase] + 86400u);
    ++phase;
    ++jumps;
  };
  const GameObject* milk = Objects::Get(1, 0);

  for (s32 day = 0; day < 30; ++day) {
    lastAge = m.baby.GetAge();
    RunUntil(m.baby, 12);
    checkJump();
    // Lunch: milk from the inventory, bought when none is left.
    if (m.inventory.GetQuantityOfObject(milk) == 0) {
      ASSERT_TRUE(shop.FillCategory(1, m.baby.GetMonth(), m.baby.Body().GetTraits().gender + 1, m.inventory));
      shop.SelectPage(0, m.baby, m.inventory);
      ASSERT_EQ(milk, shop.GetSelectedObject());
      shop.SetQuantity(3, m.baby, m.inventory);
      ASSERT_TRUE(shop.CanAfford(m.baby, m.inventory));
      shop.Buy(m.baby, m.inventory);
      cents -= 3 * 250;
    }
    m.inventory.UseObj(m.inventory.FindEntry(milk));
    m.baby.Stats().Change(BabyStats::kNourishment, 4, 10);
    m.baby.Stats().Change(BabyStats::kLove, 2, 0);
    RunUntil(m.baby, 17);
    m.baby.Stats().Change(BabyStats::kCleanliness, 6, 0);  // the bath
    m.baby.Stats().Change(BabyStats::kHappiness, 3, 8);     // play
    if (day % 5 == 0) {
      m.book.CurrentBaby().name = m.baby.GetName();
      m.book.CurrentBaby().traits = m.baby.Body().GetTraits();
      m.book.WorkPhoto().date = m.baby.GetClock();
      m.book.WorkPhoto().month = static_cast<u8>(m.baby.GetMonth());
      ASSERT_TRUE(m.book.AddWorkPhoto());
    }
    lastAge = m.baby.GetAge();
    RunUntil(m.baby, 20);
    checkJump();
    lastAge = m.baby.GetAge();
    // The night: the activity row 12 and its time, then the night's money.
    const u32 before = m.baby.GetAge();
    const MiniGame* night = Minigames::Get(12);
    ASSERT_NE(nullptr, night);
    Minigames::ApplySuccess(12, m.baby.Stats());
    m.baby.AddSeconds(static_cast<u32>(night->successTime));
    for (s32 i = 0; i < BabyStats::kCount; ++i) m.baby.Stats().ApplyDecay(i, static_cast<f32>(night->successTime));
    checkJump();
    m.baby.AddNightMoney();
    cents += 2500;
    (void)before;
    for (s32 i = 0; i < BabyStats::kCount; ++i) {
      EXPECT_GE(m.baby.Stats().Get(i), 1);
      EXPECT_LE(m.baby.Stats().Get(i), 10);
    }
    const f32 table = BabyData::GetTableWeight(m.baby.Body().GetTraits().gender, m.baby.GetMonth());
    EXPECT_NEAR(table, m.baby.GetWeight(), 1.0f + 1e-4f);
    s32 whole, c;
    BabyData::SplitMoney(m.baby.GetMoney(), &whole, &c);
    ASSERT_EQ(cents, static_cast<s64>(whole) * 100 + c) << "day " << day;
  }
  // Ten days a phase: three jumps in thirty days.
  EXPECT_EQ(3, jumps);
  EXPECT_EQ(3, m.baby.GetPhase());

  BabyStream baby1, baby2;
  PhotoStream photos1, photos2;
  ASSERT_TRUE(SaveAll(m, baby1.s, photos1.s));
  Model fresh;
  ASSERT_TRUE(fresh.baby.Load(baby1.s));
  ASSERT_TRUE(fresh.inventory.Load(baby1.s));
  ASSERT_TRUE(fresh.book.Load(photos1.s));
  ASSERT_TRUE(SaveAll(fresh, baby2.s, photos2.s));
  EXPECT_EQ(0, std::memcmp(baby1.s.WriteChecksum(), baby2.s.WriteChecksum(), baby1.s.Size()));
  EXPECT_EQ(0, std::memcmp(photos1.s.WriteChecksum(), photos2.s.WriteChecksum(), photos1.s.Size()));
  EXPECT_EQ(6, fresh.book.GetPhotoCount());

  // A foreign id (a toy row the table lacks) is refused; nothing changes.
  baby1.s.Set(kFieldInventory, 200);
  baby1.s.Set(kFieldInventory + 1, 0);
  LogRecorder log;
  EXPECT_FALSE(fresh.inventory.Load(baby1.s));
  BabyStream baby3;
  ASSERT_TRUE(SaveAll(fresh, baby3.s, photos2.s));
  EXPECT_EQ(0, std::memcmp(baby2.s.WriteChecksum(), baby3.s.WriteChecksum(), baby2.s.Size()));
}
