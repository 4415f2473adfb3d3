#include <gtest/gtest.h>

#include <string>

#include "engine/core/Hash.h"
#include "tests/support/Recorders.h"

namespace {
const char kLongName[] = "a_name_of_forty_characters_0123456789abc";  // 40 characters
}

TEST(Hash, ComputeFoldsCapitalsAndBackslashesOnly) {
  struct Case {
    const char* a;
    const char* b;
  };
  const Case same[] = {
      {"ABC", "abc"},
      {"\\", "/"},
      {"Data\\Levels\\Room.BIN", "data/levels/room.bin"},
  };
  for (const Case& c : same) EXPECT_EQ(Hash::Compute(c.a), Hash::Compute(c.b)) << c.a;
  // Only 'A' to 'Z' fold: accented capitals and '[' stay apart.
  EXPECT_NE(Hash::Compute("\xC9"), Hash::Compute("\xE9"));
  EXPECT_NE(Hash::Compute("["), Hash::Compute("{"));
}

TEST(Hash, ComputeValues) {
  struct Case {
    const char* text;
    u32 hash;
  };
  const Case cases[] = {
      {nullptr, 0},
      {"", 0},
      {"a", 97},
      {"ab", 97u * 131u + 98u},
      {"\xE9", 0xFFFFFFE9u},                 // a signed byte added to 0
      {"a\xE9", 97u * 131u + 0xFFFFFFE9u},   // wraps at 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(Hash::Compute(c.text), c.hash) << (c.text ? c.text : "(null)");
  // Long texts wrap without trouble and stay deterministic.
  EXPECT_EQ(Hash::Compute(kLongName), Hash::Compute(kLongName));
}

namespace {
// The hash written out one character at a time, to hold the engine's
// (four at a time, through a table) to: every byte value, in every place
// of a step of four and of the tail.
u32 HashOneByOne(const std::string& text) {
  u32 h = 0;
  for (char ch : text) {
    const u8 u = static_cast<u8>(ch);
    s32 v = static_cast<s8>(ch);
    if (u >= 'A' && u <= 'Z') v += 32;
    if (u == '\\') v = '/';
    h = h * 131u + static_cast<u32>(v);
  }
  return h;
}
}  // namespace

TEST(Hash, ComputeMatchesTheCharacterByCharacterHashForEveryByteAndPlace) {
  // The edges of the folded ranges, with and without the top bit.
  const std::string edges = std::string("@AZ[`az{\\/") + "\xC0\xC1\xDA\xDB\xDC\xFF\x01\x7F\x80";
  for (size_t length = 0; length <= 27; ++length) {
    for (size_t shift = 0; shift < edges.size(); ++shift) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += edges[(i + shift) % edges.size()];
      EXPECT_EQ(Hash::Compute(text.c_str()), HashOneByOne(text)) << "length " << length << " shift " << shift;
    }
  }
  // Every byte value 1..255 at each of eight places, after a start off the
  // word boundary.
  for (int b = 1; b < 256; ++b) {
    for (int place = 0; place < 8; ++place) {
      std::string text = "xq" + std::string(static_cast<size_t>(place), 'm') + static_cast<char>(b) + "TAIL_of_it";
      EXPECT_EQ(Hash::Compute(text.c_str()), HashOneByOne(text)) << "byte " << b << " place " << place;
      Hash assigned;
      assigned = text.c_str();
      EXPECT_EQ(assigned.hash, HashOneByOne(text));
    }
  }
}

TEST(Hash, ComputeWideUsesTheLowByteWithoutFolding) {
  struct Case {
    const char16_t* text;
    u32 hash;
  };
  const Case cases[] = {
      {nullptr, 0},
      {u"", 0},
      {u"ab", 97u * 131u + 98u},
      {u"A", 65},                   // no case folding
      {u"\\", 92},                  // no slash mapping
      {u"\u01E9", 0xFFFFFFE9u},     // low byte E9 as a signed value
      {u"a\u0100b", 97},            // stops at a unit whose low byte is 0
  };
  for (const Case& c : cases) EXPECT_EQ(Hash::ComputeWide(c.text), c.hash);
}

TEST(Hash, ConstructionAssignmentAndCopy) {
  Hash a("Room");
  EXPECT_STREQ(a.GetName(), "Room");
  EXPECT_EQ(a.hash, Hash::Compute("room"));
  Hash byValue(0x1234u);
  EXPECT_TRUE(byValue.name.IsEmpty());
  EXPECT_EQ(byValue.hash, 0x1234u);

  Hash b;
  b = "Kitchen";
  EXPECT_EQ(b.hash, Hash::Compute("Kitchen"));
  // Assignment from a Hash computes again from the name; Copy keeps the hash.
  Hash c;
  c = byValue;
  EXPECT_EQ(c.hash, 0u);
  c.Copy(byValue);
  EXPECT_EQ(c.hash, 0x1234u);
  Hash d(a);
  EXPECT_EQ(d.hash, a.hash);
  EXPECT_STREQ(d.GetName(), "Room");
}

TEST(Hash, TooLongNameIsRefusedButKeepsTheWholeHash) {
  AssertRecorder rec;
  Hash key(kLongName);
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_TRUE(key.name.IsEmpty());
  EXPECT_EQ(key.hash, Hash::Compute(kLongName));

  Hash named("old");
  rec.clear();
  named = kLongName;
  EXPECT_EQ(rec.count(), 1u);
  EXPECT_STREQ(named.GetName(), "old") << "the previous name stays";
  EXPECT_EQ(named.hash, Hash::Compute(kLongName));

  Hash copy;
  copy.Copy(key);
  EXPECT_EQ(copy.hash, key.hash);
}

TEST(Hash, CopyPartIsBoundedToTheSourceAndTheName) {
  struct Case {
    const char* text;
    int position, count;
    const char* name;
    bool reported;
  };
  const Case cases[] = {
      {"hello", 1, 3, "ell", false},
      {"hello", 0, 5, "hello", false},
      {"hello", 3, 10, "lo", true},      // past the end of the source
      {"hello", 9, 2, "", true},         // starts past the end
      {"hello", 0, 0, "", false},
      {"", 0, 3, "", false},
      {kLongName, 0, 40, "a_name_of_forty_characters_0123", true},  // cut to 31
  };
  for (const Case& c : cases) {
    AssertRecorder rec;
    Hash h("previous");
    h.CopyPart(c.text, c.position, c.count);
    EXPECT_STREQ(h.GetName(), c.name) << c.text << " " << c.position << " " << c.count;
    EXPECT_EQ(h.hash, Hash::Compute(c.name));
    EXPECT_EQ(!rec.empty(), c.reported) << c.text << " " << c.position << " " << c.count;
  }
}
