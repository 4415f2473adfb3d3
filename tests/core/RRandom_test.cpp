/*
 * Pins the RRandom generator to exact outputs: fixed first draws from seed 12345, seed 0 replaced
 * by 64250, raw values nonzero within 31 bits, float draws built from the low 16 bits scaled by
 * 1/65535, and a reproducible global instance.
 */
#include <gtest/gtest.h>

#include "engine/core/RRandom.h"

TEST(RRandom, SequenceFollowsTheXorshiftSteps) {
  RRandom r(12345);
  const u32 expected[] = {1088434232u, 470169401u, 1076287240u, 417125950u};
  // With an all-ones mask, Get returns the raw state, and State then equals the last draw.
  for (u32 e : expected) EXPECT_EQ(r.Get(0xFFFFFFFFu), e);
  EXPECT_EQ(r.State(), 417125950u);
  r.Seed(12345);
  // Reseeding restarts the sequence, and a mask of 65535 keeps only the low 16 bits.
  EXPECT_EQ(r.Get(65535), 1088434232u & 65535u);
}

TEST(RRandom, SeedZeroActsAsSeed64250) {
  RRandom zero, fixed;
  zero.Seed(0);
  fixed.Seed(64250);
  EXPECT_EQ(zero.Get(0xFFFFFFFFu), 1811217149u);
  EXPECT_EQ(fixed.Get(0xFFFFFFFFu), 1811217149u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(zero.Get(0xFFFFFFFFu), fixed.Get(0xFFFFFFFFu));
}

TEST(RRandom, StateStaysWithin31BitsAndFloatsInRange) {
  RRandom r(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i) {
    u32 v = r.Get(0xFFFFFFFFu);
    ASSERT_LE(v, 0x7FFFFFFFu);
    ASSERT_NE(v, 0u);
    f32 unit = r.GetUnit();
    ASSERT_GE(unit, 0.0f);
    ASSERT_LE(unit, 1.0f);
    f32 c = r.GetCentered(10.0f);
    ASSERT_GE(c, -5.0f);
    ASSERT_LE(c, 5.0f);
    f32 g = r.GetRange(2.0f, 4.0f);
    ASSERT_GE(g, 2.0f);
    ASSERT_LE(g, 4.0f);
  }
}

TEST(RRandom, FloatDrawsUseTheSixteenLowBits) {
  RRandom a(64250), b(64250);
  EXPECT_FLOAT_EQ(a.GetUnit(), 64253.0f * (1.0f / 65535.0f));
  // A draw made before Seed leaves no trace on the sequence that follows.
  b.Get(1);
  b.Seed(64250);
  EXPECT_FLOAT_EQ(b.GetScaled(2.0f), 64253.0f * (1.0f / 65535.0f) * 2.0f);
  RRandom c(64250);
  EXPECT_FLOAT_EQ(c.GetRange(1.0f, 3.0f), 1.0f + 64253.0f * (1.0f / 65535.0f) * 2.0f);
  RRandom d(64250);
  // The centred draw is half the range minus unit * range, so it spans -2 to 2 for a range of 4.
  EXPECT_FLOAT_EQ(d.GetCentered(4.0f), 2.0f - 64253.0f * (1.0f / 65535.0f) * 4.0f);
}

TEST(RRandom, GlobalInstanceIsReproducibleFromASeed) {
  GetRandom().Seed(777);
  u32 first = GetRandom().Get(0xFFFFFFFFu);
  GetRandom().Seed(777);
  EXPECT_EQ(GetRandom().Get(0xFFFFFFFFu), first);
}
