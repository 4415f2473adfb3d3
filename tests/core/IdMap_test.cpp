#include "engine/core/IdMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>


namespace {
struct Item {
  int n;
};
}  // namespace

// Id 0 and null values are never stored; Insert keeps the first value and
// Set replaces it; Remove with a value removes only that value.
TEST(IdMap, InsertSetRemoveRules) {
  IdMap<Item> map;
  Item a{1}, b{2};
  EXPECT_EQ(map.Find(5), nullptr);  // empty map
  EXPECT_FALSE(map.Insert(0, &a));
  EXPECT_FALSE(map.Insert(5, nullptr));
  EXPECT_EQ(map.Find(0), nullptr);
  EXPECT_TRUE(map.Insert(5, &a));
  EXPECT_FALSE(map.Insert(5, &b));
  EXPECT_EQ(map.Find(5), &a);
  EXPECT_FALSE(map.Remove(5, &b));
  EXPECT_EQ(map.Find(5), &a);
  map.Set(5, &b);
  EXPECT_EQ(map.Find(5), &b);
  EXPECT_EQ(map.Count(), 1u);
  EXPECT_TRUE(map.Remove(5, nullptr));
  EXPECT_EQ(map.Find(5), nullptr);
  EXPECT_EQ(map.Count(), 0u);
  map.Set(9, &a);
  map.Set(9, nullptr);  // a null value removes
  EXPECT_EQ(map.Find(9), nullptr);
  map.Insert(3, &a);
  map.Clear();
  EXPECT_EQ(map.Find(3), nullptr);
  EXPECT_EQ(map.Count(), 0u);
}

// Against std::map through many insertions and removals, the table kept
// about half full so that probe runs cross each other: a removal never loses
// an entry that probed past the removed one.
TEST(IdMap, AgreesWithAMapThroughChurn) {
  IdMap<Item> map;
  std::map<u32, Item*> ref;
  std::vector<Item> items(64);
  std::mt19937 rnd(12345);
  for (int step = 0; step < 20000; ++step) {
    const u32 pick = static_cast<u32>(rnd() % 300u);
    const u32 id = (step & 1) ? (pick + 1u) << 20 : pick + 1u;
    Item* v = &items[pick % items.size()];
    if (rnd() % 3u == 0u) {
      EXPECT_EQ(map.Remove(id, nullptr), ref.erase(id) == 1u);
    } else {
      map.Set(id, v);
      ref[id] = v;
    }
    if (step % 97 == 0) {
      for (const auto& kv : ref) ASSERT_EQ(map.Find(kv.first), kv.second) << step;
    }
  }
  EXPECT_EQ(map.Count(), ref.size());
  for (const auto& kv : ref) EXPECT_EQ(map.Find(kv.first), kv.second);
}
