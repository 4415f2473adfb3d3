#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "engine/core/BitStream.h"
#include "tests/support/Recorders.h"

namespace {
const BitStreamField kThree[] = {{0, 1}, {0, 255}, {-10, 10}};

std::vector<u8> Bytes(const BitStreamBase& s) {
  return std::vector<u8>(s.Data(), s.Data() + s.Size());
}
}  // namespace

TEST(BitStream, PacksFieldsIntoHandComputedBytes) {
  BitStream s;
  s.Init(kThree, 3);
  ASSERT_EQ(s.Size(), 6u);  // widths 1, 8, 5: 14 bits, 2 bytes
  EXPECT_TRUE(s.Set(0, 1));
  EXPECT_TRUE(s.Set(1, 0xAB));
  EXPECT_TRUE(s.Set(2, 3));
  u8* out = s.WriteChecksum();
  EXPECT_EQ(out, s.Data());
  // byte 0: bit 0 = 1, bits 1-7 = low 7 bits of 0xAB          -> 0x57
  // byte 1: bit 0 = top bit of 0xAB, bits 1-5 = 3 - (-10) = 13 -> 0x1B
  // byte 2: padding; byte 3: 0xFF ^ 0x57 ^ 0x1B ^ 0x00 = 0xB3; count 3
  const std::vector<u8> expected = {0x57, 0x1B, 0x00, 0xB3, 0x03, 0x00};
  EXPECT_EQ(Bytes(s), expected);
  EXPECT_TRUE(s.VerifyChecksum());

  // Read back from the stored bytes through a fresh stream.
  BitStream r;
  r.Init(kThree, 3);
  std::memcpy(r.Data(), expected.data(), expected.size());
  EXPECT_TRUE(r.VerifyChecksum());
  EXPECT_EQ(r.Get(0), 1);
  EXPECT_EQ(r.Get(1), 0xAB);
  EXPECT_EQ(r.Get(2), 3);
  EXPECT_EQ(r.error, 0);
  s.Destroy();
  r.Destroy();
}

TEST(BitStream, VerifyRejectsDamageAndForeignTables) {
  BitStream s;
  s.Init(kThree, 3);
  s.Set(1, 0x42);
  s.WriteChecksum();
  ASSERT_TRUE(s.VerifyChecksum());
  s.Data()[0] ^= 0x10;
  EXPECT_FALSE(s.VerifyChecksum());
  s.Data()[0] ^= 0x10;
  // Another field count with a correct XOR byte still fails.
  s.Data()[4] = 4;
  EXPECT_EQ(s.Data()[3], s.ComputeChecksum());
  EXPECT_FALSE(s.VerifyChecksum());
  s.Destroy();
}

TEST(BitStream, SingleValueFieldTakesNoBitsAndNeverDivides) {
  AssertRecorder rec;
  const BitStreamField table[] = {{0, 0}, {0, 255}};
  BitStream s;
  s.Init(table, 2);
  ASSERT_EQ(rec.count(), 1u);  // min not below max
  EXPECT_EQ(rec.last().cond, "cursRom->min<(s32)cursRom->max");
  ASSERT_EQ(s.Size(), 4u);     // 8 bits: B = 1, (1 + 4) rounded down to even
  EXPECT_TRUE(s.Set(0, 5));    // clamped to the one value
  EXPECT_TRUE(s.Set(1, 0x7F));
  EXPECT_EQ(s.Get(0), 0);
  EXPECT_EQ(s.error, 0);
  EXPECT_EQ(s.Get(1), 0x7F);
  s.WriteChecksum();
  const std::vector<u8> expected = {0x7F, 0xFF ^ 0x7F, 0x02, 0x00};  // checksum at byte 1
  EXPECT_EQ(Bytes(s), expected);
  s.Destroy();
}

TEST(BitStream, SetClampsIntoTheFieldRange) {
  struct Case {
    BitStreamField field;
    u32 value;
    s32 read;
  };
  const Case cases[] = {
      {{0, 255}, 300, 255},
      {{0, 255}, (u32)-5, 0},
      {{-10, 10}, (u32)-20, -10},
      {{-10, 10}, 20, 10},
      {{-10, 10}, (u32)-1, -1},
      // A negative max makes the range unsigned: 0 lies below 0xFFFFFFF6.
      {{-10, -5}, 0, -10},
      {{-10, -5}, (u32)-1, -5},
      {{-10, -5}, (u32)-7, -7},
      {{5, 7}, 8, 7},
      {{5, 7}, 2, 5},
      {{0, (s32)0xFFFFFFF0u}, 0xFFFFFFFFu, (s32)0xFFFFFFF0u},  // unsigned range
      {{0, (s32)0xFFFFFFF0u}, 0x90000000u, (s32)0x90000000u},  // high bit is in range
      {{16, (s32)0x80000000u}, 3, 16},
  };
  for (const Case& c : cases) {
    BitStream s;
    s.Init(&c.field, 1);
    EXPECT_TRUE(s.Set(0, c.value));
    EXPECT_EQ(s.Get(0), c.read) << c.field.min << ".." << c.field.max << " set " << c.value;
    EXPECT_EQ(s.error, 0);
    s.Destroy();
  }
}

TEST(BitStream, RoundTripOfEveryWidthAndSign) {
  std::vector<BitStreamField> table;
  for (u32 w = 1; w <= 31; ++w) {
    table.push_back({0, (s32)((1u << w) - 1)});
    table.push_back({-(s32)(1u << (w - 1)), (s32)((1u << (w - 1)) - 1)});
  }
  table.push_back({INT_MIN, INT_MAX});          // all 2^32 values: 32 bits
  table.push_back({0, (s32)0xFFFFFFFFu});
  table.push_back({1000, 1003});
  std::vector<u32> values;
  for (size_t i = 0; i < table.size(); ++i) {
    u32 span = (u32)table[i].max - (u32)table[i].min;
    u32 pick = (u32)(i * 2654435761u) % (span == 0xFFFFFFFFu ? span : span + 1);
    values.push_back((u32)table[i].min + pick);
  }
  for (int pass = 0; pass < 3; ++pass) {
    BitStream w;
    w.Init(table.data(), (u16)table.size());
    for (size_t i = 0; i < table.size(); ++i) {
      u32 v = pass == 0 ? values[i] : pass == 1 ? (u32)table[i].min : (u32)table[i].max;
      ASSERT_TRUE(w.Set((u32)i, v));
    }
    std::vector<u8> saved(w.WriteChecksum(), w.WriteChecksum() + w.Size());
    BitStream r;
    r.Init(table.data(), (u16)table.size());
    ASSERT_EQ(r.Size(), saved.size());
    std::memcpy(r.Data(), saved.data(), saved.size());
    ASSERT_TRUE(r.VerifyChecksum());
    for (size_t i = 0; i < table.size(); ++i) {
      u32 v = pass == 0 ? values[i] : pass == 1 ? (u32)table[i].min : (u32)table[i].max;
      EXPECT_EQ(r.Get((u32)i), (s32)v) << "field " << i << " pass " << pass;
      EXPECT_EQ(r.error, 0);
    }
    w.Destroy();
    r.Destroy();
  }
}

TEST(BitStream, OutOfRangeBitsBadIdsAndEmptyStreams) {
  const BitStreamField five[] = {{0, 5}};
  BitStream s;
  s.Init(five, 1);
  for (u32 bit = 0; bit < 3; ++bit) s.SetBit(bit, true);  // stored 7 > 5
  EXPECT_EQ(s.GetBit(2), 1u);
  EXPECT_EQ(s.Get(0), -1);
  EXPECT_EQ(s.error, 1);
  s.SetBit(2, false);
  EXPECT_EQ(s.Get(0), 3);
  EXPECT_EQ(s.error, 0);
  EXPECT_FALSE(s.Set(1, 0));
  EXPECT_EQ(s.Get(1), -1);
  EXPECT_EQ(s.error, 1);
  s.SetBit(10000, true);  // outside the buffer: ignored
  EXPECT_EQ(s.GetBit(10000), 0u);
  s.Destroy();
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_FALSE(s.Set(0, 1));
  EXPECT_EQ(s.Get(0), -1);
  EXPECT_FALSE(s.VerifyChecksum());
  EXPECT_EQ(s.WriteChecksum(), nullptr);

  BitStream empty;
  empty.Init(five, 0);
  ASSERT_EQ(empty.Size(), 4u);
  EXPECT_EQ(empty.ComputeChecksum(), 0xFF);
  empty.WriteChecksum();
  EXPECT_TRUE(empty.VerifyChecksum());
  empty.Destroy();
}

TEST(BitStream, InitWithoutTableOrWithoutDestroy) {
  LogRecorder log;
  AssertRecorder rec;
  BitStream s;
  s.Init(nullptr, 3);
  EXPECT_TRUE(log.Contains("BitStream::Init: FieldsTable is NULL!!!", 'E'));
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_TRUE(rec.empty());

  s.Init(kThree, 3);
  s.Set(1, 9);
  s.Init(kThree, 2);  // reported; the old buffers are released, not leaked
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "(nBitsTable==(0))&&(data==(0))");
  EXPECT_EQ(rec.last().msg, "Destroy not called before a new Init\n");
  EXPECT_EQ(s.FieldCount(), 2);
  EXPECT_EQ(s.Get(1), 0);  // a fresh zeroed buffer
  s.Destroy();
}

TEST(BitStreamEx, RepeatedFieldsHandComputedBytes) {
  const BitStreamExField table[] = {{0, 3, 4}, {-1, 1, 2}, {7, 7, 1}, {0, 0, 0}};
  AssertRecorder rec;
  BitStreamEx s;
  s.Init(table);
  EXPECT_EQ(rec.count(), 1u);  // the {7, 7} entry
  // 4 x 2 + 2 x 2 + 1 x 0 = 12 bits: N = 1, size 1 + 2 + 3 = 6.
  ASSERT_EQ(s.Size(), 6u);
  EXPECT_EQ(s.FieldCount(), 7);
  const u32 first[] = {1, 2, 3, 0};
  for (u32 k = 0; k < 4; ++k) EXPECT_TRUE(s.Set(0, k, first[k]));
  EXPECT_TRUE(s.Set(1, 0, (u32)-1));
  EXPECT_TRUE(s.Set(1, 1, 1));
  EXPECT_TRUE(s.Set(2, 0, 99));
  s.WriteChecksum();
  const std::vector<u8> expected = {0x39, 0x08, 0x00, 0xCE, 0x07, 0x00};
  EXPECT_EQ(Bytes(s), expected);
  EXPECT_TRUE(s.VerifyChecksum());
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(s.Get(0, k), (s32)first[k]);
  EXPECT_EQ(s.Get(1, 0), -1);
  EXPECT_EQ(s.Get(1, 1), 1);
  EXPECT_EQ(s.Get(2, 0), 7);  // width 0 gives min

  // A repeat index past the entry is reported and writes nothing.
  rec.clear();
  EXPECT_FALSE(s.Set(1, 2, 1));
  EXPECT_EQ(s.Get(1, 2), -1);
  ASSERT_EQ(rec.count(), 2u);
  EXPECT_EQ(rec.last().cond, "repeatOffset<rom[id].repeat");
  EXPECT_EQ(Bytes(s), expected);
  EXPECT_FALSE(s.Set(3, 0, 1));  // past the table's end
  EXPECT_EQ(s.Get(3, 0), -1);
  s.Destroy();
}

TEST(BitStreamEx, SizeIsEvenForOddAndEvenByteCounts) {
  struct Case {
    u32 repeat;
    u32 size;
  };
  // Fields of 8 bits: N = repeat bytes; size N + 4 when N is even, N + 5 when odd.
  const Case cases[] = {{1, 6}, {2, 6}, {3, 8}, {4, 8}, {0x10005, 10}};
  for (const Case& c : cases) {
    const BitStreamExField table[] = {{0, 255, c.repeat}, {0, 0, 0}};
    BitStreamEx s;
    s.Init(table);
    EXPECT_EQ(s.Size(), c.size) << c.repeat;
    EXPECT_EQ(s.Size() % 2, 0u);
    s.Destroy();
  }
  LogRecorder log;
  BitStreamEx none;
  none.Init(nullptr);
  EXPECT_TRUE(log.Contains("FieldsTable is NULL", 'E'));
  EXPECT_EQ(none.Get(0, 0), -1);
}

TEST(BitStream, StoredBitsBelowMinAreRejectedEvenWhenTheSumWraps) {
  // Width 32 for a range smaller than 2^32: min + n can wrap past 0 and
  // land below min; such bits are damage, not a value.
  const BitStreamField field[] = {{5, (s32)0x90000000u}};
  BitStream s;
  s.Init(field, 1);
  for (u32 bit = 0; bit < 32; ++bit) s.SetBit(bit, true);  // n = 0xFFFFFFFF: 5 + n wraps to 4
  EXPECT_EQ(s.Get(0), -1);
  EXPECT_EQ(s.error, 1);
  s.Set(0, 0x90000000u);
  EXPECT_EQ(s.Get(0), (s32)0x90000000u);
  EXPECT_EQ(s.error, 0);
  s.Destroy();

  const BitStreamExField ex[] = {{5, (s32)0x90000000u, 1}, {0, 0, 0}};
  BitStreamEx e;
  e.Init(ex);
  for (u32 bit = 0; bit < 32; ++bit) e.SetBit(bit, true);
  EXPECT_EQ(e.Get(0, 0), -1);
  e.Destroy();
}
