// The level loader's lookups: name hashes built piece by piece, the record
// index of a store, a section's keys gathered in one walk.
#include "engine/scene/LevelFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Hash.h"
#include "tests/scene/SceneTestKit.h"

namespace {

TEST(LevelLookups, PieceByPieceHashesMatchTheWholeName) {
  struct Case {
    NameHasher built;
    const char* text;
  };
  const Case cases[] = {
      {NameHasher().Text("MassCenter_").Hex(0x1f).Text("_").Dec(0), "MassCenter_1f_0"},
      {NameHasher(KeyHash("Timeline_")).Hex(0xABCDEF).Text("_").Dec(12), "timeline_abcdef_12"},
      {NameHasher(KeyHash("evt_")).Hex(0).Text("_").Dec(-7).Text("_").Dec(2147483647), "evt_0_-7_2147483647"},
      {NameHasher().Text("Dir\\Sub").Text("/X"), "dir/sub/x"},
      {NameHasher().Text("AI_DATA_").Hex(0xFFFFFFFFu), "AI_DATA_ffffffff"},
      {NameHasher(), ""},
      // A piece hashed once and appended to several starts.
      {NameHasher(KeyHash("AI_DATA_")).Then(NameHasher::HexPiece(0x7d0)), "ai_data_7d0"},
      {NameHasher(KeyHash("MassCenter_")).Then(NameHasher::HexPiece(0)).Text("_").Dec(3), "MassCenter_0_3"},
      {NameHasher().Then(NameHasher::HexPiece(0xFFFFFFFFu)).Then(NameHasher::HexPiece(0x10)), "ffffffff10"},
      {NameHasher(KeyHash("evt_")).Then(NameHasher::HexPiece(0xABCDEF)).Text("_"), "evt_abcdef_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.built.Get(), Hash::Compute(c.text));
  }
  static_assert(KeyHash("Generic_12") == KeyHash("GENERIC_12"), "names fold case");
  // A section name copied from a class's start and then extended.
  SectionName start;
  start.Text("Generic").Text("_");
  for (int i : {0, 9, 1999, -4}) {
    SectionName name;
    name.Text("something longer than the start");
    name.From(start).Dec(i);
    EXPECT_EQ(std::string(name.c_str()), "Generic_" + std::to_string(i));
  }
  EXPECT_EQ(std::string(start.c_str()), "Generic_");
  // One name reused: its start kept and its number written again, shorter
  // and longer numbers alike; a kept length past the end changes nothing.
  SectionName reused;
  reused.Text("Generic_");
  const int kept = reused.Length();
  for (int i : {1999, 3, 70000, -4, 0}) {
    reused.Keep(kept).Dec(i);
    EXPECT_EQ(std::string(reused.c_str()), "Generic_" + std::to_string(i));
    EXPECT_EQ(reused.Length(), static_cast<int>(std::strlen(reused.c_str())));
  }
  EXPECT_EQ(std::string(reused.Keep(kept + 40).c_str()), "Generic_0");
  EXPECT_EQ(std::string(reused.Keep(0).Text("Menu_").Dec(5).c_str()), "Menu_5");
}

// The counter writes what the formatter writes for every number it passes,
// across each carry to a new digit.
TEST(LevelLookups, DecimalCounterWritesEachNumberInTurn) {
  DecimalCounter number;
  for (int i = 0; i <= 1000000; ++i, number.Next()) {
    if (i > 1100 && i % 9973 != 0 && i != 999999 && i != 1000000) continue;
    ASSERT_EQ(std::string(number.c_str()), std::to_string(i));
    ASSERT_EQ(NameHasher().Text("Generic_").Text(number.c_str()).Get(), NameHasher().Text("Generic_").Dec(i).Get());
  }
}

// Every record of the store is found through the index as the store finds it,
// names it lacks are not, for stores large enough to be indexed and small ones.
TEST(LevelLookups, RecordIndexFindsWhatTheStoreFinds) {
  for (int records : {3, 40, 700}) {
    SCOPED_TRACE(records);
    std::string text;
    for (int i = 0; i < records; ++i)
      text += "[Sect_" + std::to_string(i) + "]\nint k = " + std::to_string(i) + "\n";
    RDb store;
    ASSERT_TRUE(scenetest::LoadStore(store, text));
    const RecordIndex index(store, true);
    const RecordIndex unbuilt(store, false);
    for (int i = 0; i < records; ++i) {
      const u32 hash = Hash::Compute(("Sect_" + std::to_string(i)).c_str());
      const RDb::Record* expected = store.FindRecordByHash(hash);
      ASSERT_NE(expected, nullptr);
      EXPECT_EQ(index.Find(hash), expected);
      EXPECT_EQ(unbuilt.Find(hash), expected);
    }
    for (const char* missing : {"Sect_-1", "Sect", "FILE_INF", "Other_3"}) {
      EXPECT_EQ(index.Find(Hash::Compute(missing)), nullptr) << missing;
      EXPECT_EQ(unbuilt.Find(Hash::Compute(missing)), nullptr) << missing;
    }
  }
}

// A reader learns that the store holds no section besides those it found
// only once it has found every record (each counted once) and sealed the
// index; an index too small to be built never tells.
TEST(LevelLookups, SealedIndexTellsWhetherOtherSectionsRemain) {
  struct Case {
    const char* what;
    int records;
    std::vector<int> found;  // the sections found, in order
    bool seal;
    bool mayHoldOthers;
  };
  auto all = [](int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
  };
  std::vector<int> allButOne = all(39);
  std::vector<int> oneTwice = all(39);
  oneTwice.push_back(7);
  const Case cases[] = {
      {"every record found and sealed", 40, all(40), true, false},
      {"every record found, not sealed", 40, all(40), false, true},
      {"one record never found", 40, allButOne, true, true},
      {"one found twice, one never", 40, oneTwice, true, true},
      {"a missing name found too", 40, [&] { auto v = all(40); v.push_back(99); return v; }(), true, false},
      {"a store too small to be indexed", 3, all(3), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (int i = 0; i < c.records; ++i) text += "[Sect_" + std::to_string(i) + "]\nint k = " + std::to_string(i) + "\n";
    RDb store;
    ASSERT_TRUE(scenetest::LoadStore(store, text));
    RecordIndex index(store, true);
    index.FindKnown(KeyHash("FILE_INFO"));  // the store's revision
    for (int i : c.found) {
      const u32 hash = Hash::Compute(("Sect_" + std::to_string(i)).c_str());
      EXPECT_EQ(index.FindKnown(hash), store.FindRecordByHash(hash)) << i;
    }
    if (c.seal) index.Seal();
    EXPECT_EQ(index.MayHoldOthers(), c.mayHoldOthers);
  }
}

// One walk over a section gives each wanted key what a lookup by hash gives,
// in the caller's order, for a loaded record and a copy built in memory, and
// a missing record has no keys. The key table finds every wanted key in its
// slot and no other name.
TEST(LevelLookups, SectionValuesMatchLookupsByHash) {
  RDb store;
  ASSERT_TRUE(scenetest::LoadStore(store,
                                   "[S]\nint a = 1\nfloat Pos = 2.5\nname Name = Thing\nu16 flag = 7\n"
                                   "int zz = 9\nint b = -3\n"));
  RDb built;
  ASSERT_NE(built.AddRecord(store.FindRecord("S"), "S"), nullptr);
  built.SortRecords();

  constexpr u32 kWanted[] = {KeyHash("zz"),   KeyHash("missing"), KeyHash("Name"), KeyHash("a"),
                             KeyHash("flag"), KeyHash("Pos"),     KeyHash("c"),    KeyHash("b"),
                             KeyHash("other")};
  constexpr size_t kCount = sizeof kWanted / sizeof kWanted[0];
  constexpr KeyTable<kCount> kSet(kWanted);
  for (size_t i = 0; i < kCount; ++i) EXPECT_EQ(kSet.IndexOf(kWanted[i]), static_cast<int>(i));
  char name[16];
  for (int k = 0; k < 5000; ++k) {
    std::snprintf(name, sizeof name, "k%d", k);
    const u32 h = Hash::Compute(name);
    bool wanted = false;
    for (u32 w : kWanted) wanted = wanted || w == h;
    if (!wanted) {
      EXPECT_EQ(kSet.IndexOf(h), -1) << name;
    }
  }

  for (const RDb* db : {&store, &built}) {
    SCOPED_TRACE(db == &store ? "loaded" : "built");
    const RDb::Record* record = db->FindRecord("S");
    ASSERT_NE(record, nullptr);
    const SectionValues<kCount> values(record, kSet);
    for (size_t i = 0; i < kCount; ++i) {
      SCOPED_TRACE(i);
      const RDb::KeyRef expected = record->FindKeyByHash(kWanted[i]);
      const RDb::KeyRef got = values.Find(static_cast<u32>(i));
      ASSERT_EQ(static_cast<bool>(got), static_cast<bool>(expected));
      if (!expected) continue;
      EXPECT_EQ(got.hash, expected.hash);
      EXPECT_EQ(got.size, expected.size);
      EXPECT_EQ(got.type, expected.type);
      EXPECT_EQ(got.value, expected.value);
    }
    EXPECT_EQ(values.Get<s32>(0, 0), 9);
    EXPECT_EQ(values.Get<s32>(7, 0), -3);
    EXPECT_EQ(values.Get<u16>(4, 0), 7);
    EXPECT_STREQ(values.GetString(2, "?"), "Thing");
    EXPECT_STREQ(values.GetString(1, "?"), "?");
  }
  const SectionValues<kCount> none(nullptr, kSet);
  for (size_t i = 0; i < kCount; ++i) EXPECT_FALSE(none.Find(static_cast<u32>(i)));
}

}  // namespace
