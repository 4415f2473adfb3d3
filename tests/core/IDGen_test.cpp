#include <gtest/gtest.h>

#include <ctime>

#include "engine/core/IDGen.h"
#include "engine/core/RDate.h"
#include "tests/support/Recorders.h"

namespace {
const u32 G2 = 2u << 22;

IDGen* GroupTwo(s16 capacity) {
  IDGen* g = new IDGen(capacity);
  g->NewHighID();
  g->NewHighID();
  return g;
}
}  // namespace

TEST(IDGen, ReusedIdsKeepTheirGroupBits) {
  IDGen* g = GroupTwo(16);
  EXPECT_EQ(g->NewID(), G2 | 1);
  EXPECT_EQ(g->NewID(), G2 | 2);
  g->FreeID(G2 | 1);
  EXPECT_EQ(g->NewID(), G2 | 1);  // the whole id comes back, group included
  EXPECT_EQ(g->NewID(), G2 | 3);

  // Last in, first out; an id of another group comes back as it was given.
  g->FreeID(G2 | 2);
  g->FreeID((5u << 22) | 9);
  EXPECT_EQ(g->NewID(), (5u << 22) | 9);
  EXPECT_EQ(g->NewID(), G2 | 2);
  EXPECT_EQ(g->NewID(), G2 | 4);
  delete g;
}

TEST(IDGen, UseIdRaisesTheCounter) {
  IDGen* g = GroupTwo(16);
  g->NewID();
  g->NewID();
  g->NewID();
  EXPECT_EQ(g->LastLowID(), 3);
  EXPECT_EQ(g->UseID(G2 | 5), G2 | 5);
  EXPECT_EQ(g->NewID(), G2 | 6);
  EXPECT_EQ(g->UseID(G2 | 2), G2 | 2);  // lower: the counter stays
  EXPECT_EQ(g->NewID(), G2 | 7);
  EXPECT_EQ(g->UseID(4), G2 | 4);       // a bare id gets the group
  EXPECT_EQ(g->UseID(G2), 0u);          // low part 0: none
  EXPECT_EQ(g->UseID(0x10000), 0u);
  delete g;
}

TEST(IDGen, FreeStackBoundsAndNoneIds) {
  IDGen g(2);
  u32 a = g.NewID(), b = g.NewID(), c = g.NewID();
  g.FreeID(a);
  g.FreeID(b);
  g.FreeID(c);  // the stack holds two: dropped
  EXPECT_EQ(g.FreeCount(), 2);
  g.FreeID(0x30000);  // low part 0: dropped
  EXPECT_EQ(g.FreeCount(), 2);
  EXPECT_EQ(g.NewID(), b);
  EXPECT_EQ(g.NewID(), a);
  EXPECT_EQ(g.NewID(), 4u);

  IDGen none(0);
  none.FreeID(1);  // no stack: dropped
  EXPECT_EQ(none.FreeCount(), 0);
  EXPECT_EQ(none.NewID(), 1u);
}

TEST(IDGen, NoIdIsNeverHandedOutTakenBackOrRegistered) {
  IDGen g(8);
  g.NewHighID();
  const u32 G1 = 1u << 22;
  struct Case {
    u32 id;
    const char* what;
  } refused[] = {{IDGen::NO_ID, "bare no id"}, {G1 | IDGen::NO_ID, "no id of this group"},
                 {(7u << 22) | IDGen::NO_ID, "no id of another group"}, {0, "none"}, {G1, "none of this group"}};
  for (const Case& c : refused) {
    g.FreeID(c.id);
    EXPECT_EQ(g.FreeCount(), 0) << c.what;
    EXPECT_EQ(g.UseID(c.id), 0u) << c.what;
    EXPECT_EQ(g.LastLowID(), 0) << c.what;  // the counter is not raised
  }
  EXPECT_EQ(g.NewID(), G1 | 1);

  // The counter skips the no id (and 0) when it wraps.
  EXPECT_EQ(g.UseID(0xFFFE), G1 | 0xFFFE);
  EXPECT_EQ(g.NewID(), G1 | 1);
  EXPECT_EQ(g.NewID(), G1 | 2);
  for (u32 i = 0; i < 0x20000; ++i) ASSERT_FALSE(IDGen::IsNone(g.NewID())) << i;
}

TEST(IDGen, AnIdGivenBackTwiceIsReusedOnce) {
  IDGen g(8);
  const u32 a = g.NewID(), b = g.NewID();
  g.FreeID(a);
  g.FreeID(b);
  g.FreeID(a);  // already waiting: dropped
  EXPECT_EQ(g.FreeCount(), 2);
  EXPECT_EQ(g.NewID(), b);
  EXPECT_EQ(g.NewID(), a);
  EXPECT_EQ(g.NewID(), 3u);  // a is not handed out a second time
  // The same low id of another group is another id.
  g.FreeID(a);
  g.FreeID((1u << 22) | a);
  EXPECT_EQ(g.FreeCount(), 2);
}

TEST(IDGen, InitKeepsCounterAndGroupDestroyClearsThem) {
  IDGen g(4);
  g.NewHighID();
  g.NewID();
  g.FreeID((1u << 22) | 1);
  g.Init(8);
  EXPECT_EQ(g.Capacity(), 8);
  EXPECT_EQ(g.FreeCount(), 0);
  EXPECT_EQ(g.NewID(), (1u << 22) | 2);
  g.Destroy();
  EXPECT_EQ(g.Group(), 0u);
  EXPECT_EQ(g.LastLowID(), 0);
  EXPECT_EQ(g.NewID(), 1u);
  g.FreeID(1);  // no stack after Destroy
  EXPECT_EQ(g.FreeCount(), 0);
}

TEST(IDGen, GroupOverflowIsReportedAndStillCounts) {
  AssertRecorder rec;
  IDGen g(1);
  for (int i = 0; i < 64; ++i) g.NewHighID();
  EXPECT_TRUE(rec.empty());
  EXPECT_EQ(g.Group(), 64u);
  g.NewHighID();
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "high<64");
  EXPECT_EQ(rec.last().msg, "overflow");
  EXPECT_EQ(g.Group(), 65u);
}

TEST(RDate, ResetSetFromAndCopy) {
  RDate d;
  EXPECT_EQ(d.year, 0);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.hour + d.minute + d.second, 0);

  struct Case {
    int year;
    u8 stored;
  };
  const Case cases[] = {{2010, 10}, {2000, 0}, {2255, 255}, {2256, 0}, {1999, 255}};
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = 11;
    t.tm_mday = 24;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    d.SetFrom(t);
    EXPECT_EQ(d.year, c.stored) << c.year;
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 24);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 59);
    EXPECT_EQ(d.second, 58);
  }
  RDate copy;
  copy = d;
  EXPECT_EQ(copy.second, 58);
  EXPECT_EQ(copy.year, d.year);

  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  d.SetNow();
  EXPECT_EQ(d.year, (u8)(local.tm_year - 100));
  EXPECT_EQ(d.month, local.tm_mon + 1);
}
