#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/core/RResourceList.h"
#include "tests/support/Recorders.h"

namespace {
// A resource with a table of virtual operations, as most listed types have.
struct Thing : RResource {
  static int loads, clones, alive;
  static bool failLoads;
  static RResourceList<Thing*>* nestedList;  // looked into by the loader when set
  int payload = 0;
  u16 madeWithFlags = 0;
  Thing() { ++alive; }
  virtual ~Thing() { --alive; }

  static Thing* Load(const Hash& key, u16 flags) {
    ++loads;
    if (failLoads) return nullptr;
    if (nestedList) nestedList->Find(key);  // the lock nests for its owner
    Thing* t = new Thing;
    t->payload = static_cast<int>(key.hash);
    t->madeWithFlags = flags;
    return t;
  }
  static Thing* Clone(Thing* source, u16 flags) {
    ++clones;
    if (flags == 0xFFFF) return nullptr;
    Thing* t = new Thing;
    t->payload = source->payload + 1000;
    t->madeWithFlags = flags;
    return t;
  }
  static void ResetCounters() { loads = clones = 0; failLoads = false; nestedList = nullptr; }
};
int Thing::loads = 0, Thing::clones = 0, Thing::alive = 0;
bool Thing::failLoads = false;
RResourceList<Thing*>* Thing::nestedList = nullptr;

// A type whose loader has another shape, adapted through RResourceOps.
struct Plain {
  Hash name;
  u16 refCount;
  static Plain* Open(const char* fileName) { return fileName ? new Plain : nullptr; }
};
}  // namespace

template <>
struct RResourceOps<Plain> {
  static Plain* Load(const Hash& key, u16) { return Plain::Open(key.GetName()); }
  static Plain* Clone(Plain*, u16) { return nullptr; }
};

namespace {
template <class L>
std::vector<u32> Hashes(L& list) {
  std::vector<u32> out;
  for (s32 i = 0; i < list.Count(); ++i) out.push_back(list.At(i)->name.hash);
  return out;
}

class RResourceListTest : public ::testing::Test {
 protected:
  void SetUp() override { Thing::ResetCounters(); Thing::alive = 0; }
  void TearDown() override {
    for (s32 i = list.Count() - 1; i >= 0; --i) delete list.At(i);
    EXPECT_EQ(Thing::alive, 0);
  }
  RResourceList<Thing*> list{1024};
};
}  // namespace

TEST_F(RResourceListTest, InsertionKeepsHashOrderWithEqualHashesAfterEarlierOnes) {
  struct Case {
    std::vector<u32> inserted;
    std::vector<u32> order;
  };
  const Case cases[] = {
      {{5, 1, 9, 5}, {1, 5, 5, 9}},
      {{9, 7, 5, 3, 1}, {1, 3, 5, 7, 9}},
      {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {{0x80000000u, 1, 0xFFFFFFFFu, 0x7FFFFFFFu}, {1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}},  // unsigned
      {{4, 4, 4, 2, 6, 4}, {2, 4, 4, 4, 4, 6}},
  };
  for (const Case& c : cases) {
    RResourceList<Thing*> l(4);
    std::vector<Thing*> made;
    for (u32 h : c.inserted) {
      // Equal hashes share unless the flags ask for a copy.
      Thing* t = l.Find(Hash(h)) ? l.Get(Hash(h), 1) : l.Get(Hash(h));
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->refCount, 1);
      made.push_back(t);
    }
    EXPECT_EQ(Hashes(l), c.order);
    if (c.inserted == std::vector<u32>{5, 1, 9, 5}) {
      EXPECT_EQ(l.At(1), made[0]) << "the first 5 stays before the second";
      EXPECT_EQ(l.At(2), made[3]);
    }
    for (Thing* t : made) EXPECT_EQ(l.Release(t), 1);
    EXPECT_EQ(l.Count(), 0);
  }
}

// A long list finds through its table of runs what a scan finds, while
// resources come and go between lookups (a table left from before a change
// would miss or name the wrong one): hashes crowded at both ends of the
// range, equal hashes (the first found) and hashes between the listed ones.
TEST_F(RResourceListTest, ALongListFindsEveryHashThroughChangesAndEqualHashesFindTheFirst) {
  std::vector<u32> wanted;
  for (u32 k = 1; k <= 150; ++k) wanted.push_back(k * 7u);                  // the bottom run
  for (u32 k = 0; k < 150; ++k) wanted.push_back(0xFFFFFFFFu - k * 5u);     // the top run
  for (u32 k = 0; k < 300; ++k) wanted.push_back(0x9E3779B1u * (k + 11u));  // spread
  std::vector<Thing*> made;
  for (u32 h : wanted) made.push_back(list.Get(Hash(h)));
  Thing* twin = list.Get(Hash(wanted[200]), 1);  // an equal hash, listed after it
  ASSERT_NE(twin, nullptr);
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (s32 i = 0; i < list.Count(); ++i) {
      const u32 h = list.At(i)->name.hash;
      // The first of equal hashes.
      s32 first = i;
      while (first > 0 && list.At(first - 1)->name.hash == h) --first;
      ASSERT_EQ(list.Find(Hash(h)), list.At(first)) << h;
      if (i + 1 < list.Count() && list.At(i + 1)->name.hash > h + 1) {
        EXPECT_EQ(list.Find(Hash(h + 1)), nullptr) << h;
      }
    }
  };
  check("made");
  EXPECT_EQ(list.Find(Hash(wanted[200])), made[200]);
  // Every third one goes, then others come.
  for (size_t k = 0; k < made.size(); k += 3) {
    const u32 h = made[k]->name.hash;
    EXPECT_EQ(list.Release(made[k]), 1);
    if (h != wanted[200]) {
      EXPECT_EQ(list.Find(Hash(h)), nullptr) << h;
    }
  }
  EXPECT_EQ(list.Find(Hash(wanted[202])), made[202]);
  check("after releases");
  for (u32 k = 0; k < 100; ++k) ASSERT_NE(list.Get(Hash(0x12345u * (k + 3u))), nullptr);
  check("after more");
}

// Lookups in the runs past the last hash, before the first and between
// neighbours one apart find nothing; the last hash of the list is found
// (its run ends the list).
TEST_F(RResourceListTest, ALongListFindsNothingOutsideItsHashes) {
  std::vector<Thing*> made;
  for (u32 k = 0; k < 200; ++k) made.push_back(list.Get(Hash(0x100u + k * 0x00400001u)));
  for (int round = 0; round < 2; ++round) {  // the first lookups bisect, the later ones use the runs
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(list.Find(Hash(0xFFFFFFFFu)), nullptr);
      EXPECT_EQ(list.Find(Hash(0x80000000u)), nullptr);
      EXPECT_EQ(list.Find(Hash(0xFFu)), nullptr);
    }
    for (Thing* t : made) {
      ASSERT_EQ(list.Find(Hash(t->name.hash)), t);
      EXPECT_EQ(list.Find(Hash(t->name.hash + 1)), nullptr);
      EXPECT_EQ(list.Find(Hash(t->name.hash - 1)), nullptr);
    }
  }
}

TEST_F(RResourceListTest, GetSharesAndReleaseCountsDown) {
  Thing* a = list.Get(Hash("kitchen"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(list.Get(Hash("KITCHEN")), a) << "names are looked up by hash";
  EXPECT_EQ(a->refCount, 2);
  EXPECT_EQ(Thing::loads, 1);
  EXPECT_STREQ(a->name.GetName(), "kitchen");
  EXPECT_EQ(list.Find("Kitchen"), a);
  EXPECT_EQ(list.Find(""), nullptr);
  EXPECT_EQ(list.Find(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_TRUE(list.Contains(a));
  EXPECT_EQ(list.Release(a), 0);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(list.Release(a), 1);
  EXPECT_EQ(Thing::alive, 0);
  EXPECT_EQ(list.Count(), 0);

  Thing stranger;
  EXPECT_EQ(list.Release(&stranger), 2);
  EXPECT_EQ(list.Release(nullptr), 2);
  EXPECT_FALSE(list.Contains(&stranger));
}

TEST_F(RResourceListTest, TooLongNameKeepsItsHashSoLookupsHit) {
  AssertRecorder rec;  // the refused name is reported
  const char* longName = "sounds/a_sample_name_beyond_the_name_field.wav";
  Hash key(longName);
  ASSERT_TRUE(key.name.IsEmpty());
  Hash other("zzz");
  Thing* z = list.Get(other);
  Thing* t = list.Get(key);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name.hash, Hash::Compute(longName));
  EXPECT_EQ(list.Find(key), t);
  EXPECT_EQ(list.Get(key), t);
  EXPECT_EQ(t->refCount, 2);
  EXPECT_EQ(Thing::loads, 2);
  std::vector<u32> hashes = Hashes(list);
  EXPECT_TRUE(hashes[0] < hashes[1]) << "the list stays sorted";
  EXPECT_EQ(list.ReleaseByName(key), 0);
  EXPECT_EQ(list.ReleaseByName(key), 1);
  EXPECT_EQ(list.ReleaseByName(key), 2);
  EXPECT_EQ(list.Release(z), 1);
}

TEST_F(RResourceListTest, EmptyNameNeverFindsAndLoadsEachTime) {
  Hash none("");
  Thing* a = list.Get(none);
  Thing* b = list.Get(none);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(list.Find(none), nullptr);
  EXPECT_EQ(Thing::loads, 2);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(RResourceListTest, FlagsCloneAndFailuresChangeNothing) {
  Thing* a = list.Get(Hash("a"));
  Thing* copy = list.Get(Hash("a"), 3);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, a);
  EXPECT_EQ(copy->payload, a->payload + 1000);
  EXPECT_EQ(copy->madeWithFlags, 3);
  EXPECT_EQ(copy->refCount, 1);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(list.Count(), 2);

  EXPECT_EQ(list.Get(Hash("a"), 0xFFFF), nullptr);  // clone refused
  Thing::failLoads = true;
  EXPECT_EQ(list.Get(Hash("b")), nullptr);
  Thing::failLoads = false;
  EXPECT_EQ(list.Get(Hash("c"), 0, false), nullptr) << "no create flag: nothing is made";
  EXPECT_EQ(Thing::loads, 2);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(list.Get(Hash("a"), 0, false), a);
  EXPECT_EQ(a->refCount, 2);
}

TEST_F(RResourceListTest, LoaderMayUseTheListUnderItsLock) {
  Thing::nestedList = &list;
  Thing* a = list.Get(Hash("nested"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(list.Find(Hash("nested")), a);
}

TEST_F(RResourceListTest, ConcurrentGetsLoadEachNameOnce) {
  struct Shared {
    RResourceList<Thing*>* list;
  } shared{&list};
  auto worker = [](uintptr_t arg) -> u32 {
    RResourceList<Thing*>* l = reinterpret_cast<Shared*>(arg)->list;
    for (int round = 0; round < 20; ++round)
      for (u32 k = 1; k <= 50; ++k) l->Get(Hash(k * 2654435761u));
    return 0;
  };
  RThread a, b;
  ASSERT_TRUE(a.Create(worker, 40, 0, reinterpret_cast<uintptr_t>(&shared)));
  ASSERT_TRUE(b.Create(worker, 40, 0, reinterpret_cast<uintptr_t>(&shared)));
  a.Resume();
  b.Resume();
  ASSERT_TRUE(a.Join());
  ASSERT_TRUE(b.Join());
  EXPECT_EQ(Thing::loads, 50);
  ASSERT_EQ(list.Count(), 50);
  for (s32 i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.At(i)->refCount, 40);
    if (i) {
      EXPECT_LT(list.At(i - 1)->name.hash, list.At(i)->name.hash);
    }
  }
}

// Lookups take no lock: while one thread loads and releases names (the
// block outgrows itself several times, the arrays shift and the runs are
// made again), lookups in two others always find the names that stay, each
// its own resource whole, find nothing for names never listed, and never
// take a name that comes and goes for a neighbour that stays.
TEST_F(RResourceListTest, LookupsWithoutTheLockSeeWholeListsWhileAnotherThreadChangesIt) {
  RResourceList<Thing*> small(16);
  struct Shared {
    RResourceList<Thing*>* list;
    std::vector<Thing*> stay;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<long> lookups{0};
  } shared;
  shared.list = &small;
  for (u32 k = 1; k <= 40; ++k) shared.stay.push_back(small.Get(Hash(k * 0x9E3779B1u)));
  auto reader = [](uintptr_t arg) -> u32 {
    Shared* s = reinterpret_cast<Shared*>(arg);
    long n = 0;
    while (!s->done.load()) {
      for (Thing* t : s->stay) {
        Thing* found = s->list->FindHash(t->name.hash);
        if (found != t || found->payload != static_cast<int>(t->name.hash)) ++s->wrong;
      }
      for (u32 k = 0; k < 40; ++k) {
        if (s->list->FindHash(0x7FFFFFFFu - k * 0x01000193u)) ++s->wrong;  // never listed
        const u32 churn = (k + 1) * 0x2545F491u;
        // Not read through: its last release may delete it at any time.
        Thing* c = s->list->FindHash(churn);
        if (c && std::find(s->stay.begin(), s->stay.end(), c) != s->stay.end()) ++s->wrong;
      }
      n += 120;
    }
    s->lookups += n;
    return 0;
  };
  auto writer = [](uintptr_t arg) -> u32 {
    Shared* s = reinterpret_cast<Shared*>(arg);
    for (int round = 0; round < 40; ++round) {
      std::vector<Thing*> made;
      for (u32 k = 1; k <= 300; ++k) made.push_back(s->list->Get(Hash(k * 0x2545F491u)));
      for (Thing* t : made) s->list->Release(t);
    }
    s->done = true;
    return 0;
  };
  RThread a, b, w;
  ASSERT_TRUE(a.Create(reader, 40, 0, reinterpret_cast<uintptr_t>(&shared)));
  ASSERT_TRUE(b.Create(reader, 40, 0, reinterpret_cast<uintptr_t>(&shared)));
  ASSERT_TRUE(w.Create(writer, 40, 0, reinterpret_cast<uintptr_t>(&shared)));
  a.Resume();
  b.Resume();
  w.Resume();
  ASSERT_TRUE(w.Join());
  ASSERT_TRUE(a.Join());
  ASSERT_TRUE(b.Join());
  EXPECT_EQ(shared.wrong.load(), 0);
  EXPECT_GT(shared.lookups.load(), 0);
  EXPECT_EQ(small.Count(), 40);
  for (Thing* t : shared.stay) EXPECT_EQ(small.Release(t), 1);
}

TEST(RResourceList, TypesWithOtherLoadersUseTheirOwnOps) {
  RResourceList<Plain> plain(16);
  Plain* p = plain.Get(Hash("file"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->refCount, 1);
  EXPECT_EQ(plain.Get(Hash("file"), 1), nullptr) << "clone refused";
  EXPECT_EQ(plain.Release(p), 1);
}
