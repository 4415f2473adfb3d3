/*
 * Checks the engine's list containers against their own links and counts. DLIST tests build lists
 * of characters so that a walk reads as a string and each case compares one string. The RList
 * tests exercise capacity limits and the null slot that ends the entries. The ActorList tests take
 * nodes from a pool that every ActorList shares, so each test returns every block it took, and
 * later tests still find the pool full.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ActorList.h"
#include "engine/core/DLIST.h"
#include "engine/core/RList.h"
#include "tests/support/Recorders.h"

namespace {
template <class L>
std::string Walk(const L& list) {
  // A forward walk by next and a backward walk by prev must spell the same text, and its length
  // must equal nElem, so one broken link or a wrong count fails here.
  std::string forward, backward;
  for (auto* n = list.first; n; n = n->next) forward += n->data;
  // Inserting at the front rebuilds the backward walk in forward order, so "abc" walked from last
  // gives "abc", not "cba".
  for (auto* n = list.last; n; n = n->prev) backward.insert(backward.begin(), n->data);
  EXPECT_EQ(forward, backward) << "links disagree";
  EXPECT_EQ(static_cast<s32>(forward.size()), list.nElem);
  return forward;
}

void Fill(DLIST<char>& list, const char* text) {
  // Each character becomes one node at the end, so "abcd" makes a four-node list with 'a' first.
  for (const char* p = text; *p; ++p) list.AddNew()->data = *p;
}
}  // namespace

TEST(DLIST, AddNewAppendsZeroedNodes) {
  DLIST<std::string> list;
  // The node's data is default-constructed, which the empty string and null links below check.
  NODE<std::string>* a = list.AddNew();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->data.empty());
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->prev, nullptr);
  a->data = "a long enough text to need the heap, freed with its node";
  NODE<std::string>* b = list.AddNew();
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(list.last, b);
  EXPECT_EQ(list.nElem, 2);
}

TEST(DLIST, RemoveAtFixesEndsAndIgnoresIndexesOutside) {
  struct Case {
    s32 index;
    const char* after;
  };
  // Indexes 4 and -1 are outside a four-node list, so the text stays "abcd" and no node is
  // removed.
  const Case cases[] = {{0, "bcd"}, {1, "acd"}, {3, "abc"}, {4, "abcd"}, {-1, "abcd"}};
  for (const Case& c : cases) {
    DLIST<char> list;
    Fill(list, "abcd");
    list.RemoveAt(c.index);
    EXPECT_EQ(Walk(list), c.after) << c.index;
  }
}

TEST(DLIST, RemoveReturnsTheFollowingNode) {
  DLIST<char> list;
  Fill(list, "xyz");
  NODE<char>* y = list[1];
  // Removing the middle node 'y' returns 'z', the node after it; removing the last node returns
  // null because nothing follows.
  EXPECT_EQ(list.Remove(y)->data, 'z');
  EXPECT_EQ(list.Remove(list.last), nullptr);
  EXPECT_EQ(Walk(list), "x");
  EXPECT_EQ(list.Remove(list.first), nullptr);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.nElem, 0);
}

TEST(DLIST, IndexOutsideIsReportedWithTheTag) {
  AssertRecorder rec;
  DLIST<char> list;
  Fill(list, "ab");
  EXPECT_EQ(list[1]->data, 'b');
  EXPECT_TRUE(rec.empty());
  // Both 2 and -1 lie outside a two-node list, so each returns null and makes one report, giving
  // the count of 2.
  EXPECT_EQ(list[2], nullptr);
  EXPECT_EQ(list[-1], nullptr);
  ASSERT_EQ(rec.count(), 2u);
  EXPECT_EQ(rec.last().cond, "i>=0 && i<nElem && \"DLIST::[]: trying to acces out of list bounds\"");
}

TEST(DLIST, AddTakesAnExistingNodeAndClearEmpties) {
  DLIST<char> source, target;
  Fill(source, "pq");
  NODE<char>* q = source.last;
  // Unlink q from source by hand, as a caller moving a node would.
  source.last = q->prev;
  source.last->next = nullptr;
  --source.nElem;
  Fill(target, "a");
  // Add links a node that already exists onto the end, so target reads "aq" and its count rises to
  // 2.
  target.Add(q);
  EXPECT_EQ(Walk(target), "aq");
  EXPECT_EQ(Walk(source), "p");
  target.Clear();
  EXPECT_EQ(target.first, nullptr);
  EXPECT_EQ(target.nElem, 0);
}

TEST(RList, InitBoundsAndTerminatingNull) {
  AssertRecorder rec;
  RList<int*> list;
  // 65536 is one above the largest capacity of 65535, so Init refuses it, reports once and leaves
  // the list empty.
  EXPECT_FALSE(list.Init(65536));
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "_n<=(65535)");
  EXPECT_EQ(list.Count(), 0);

  ASSERT_TRUE(list.Init(2));
  EXPECT_EQ(list.Capacity(), 2);
  EXPECT_EQ(*list.begin(), nullptr);
  int a = 1, b = 2, c = 3;
  EXPECT_TRUE(list.Add(&a));
  EXPECT_TRUE(list.Add(&b));
  // The list holds two entries at capacity 2, so a third Add fails.
  EXPECT_FALSE(list.Add(&c));
  EXPECT_EQ(*list.end(), nullptr) << "the slot after the last entry holds null";
  EXPECT_TRUE(list.Remove(&a));
  EXPECT_FALSE(list.Remove(&c));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], &b);
  // Removing a moves b down to index 0, and the freed slot reads null.
  EXPECT_EQ(list[1], nullptr);
  EXPECT_TRUE(list.Init(65535));
  EXPECT_EQ(list.Capacity(), 65535);
}

TEST(ActorList, NodesComeFromThePoolAndGoBack) {
  MemBlockResource& pool = ActorList::NodePool();
  ASSERT_TRUE(pool.IsCreated());
  EXPECT_EQ(pool.Count(), ActorList::POOL_BLOCKS);
  const s32 freeBefore = pool.CountFree();
  // These are made-up addresses that the test only stores and compares.
  Actor* actors[3] = {reinterpret_cast<Actor*>(0x10), reinterpret_cast<Actor*>(0x20), reinterpret_cast<Actor*>(0x30)};
  {
    ActorList list;
    for (Actor* a : actors) ASSERT_TRUE(list.Add(a));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(pool.CountFree(), freeBefore - 3);
    EXPECT_EQ(list.First()->actor, actors[0]);
    EXPECT_EQ(list.Last()->actor, actors[2]);
    EXPECT_TRUE(list.Remove(actors[1]));
    EXPECT_FALSE(list.Remove(actors[1]));
    EXPECT_FALSE(list.Contains(actors[1]));
    EXPECT_EQ(list.First()->next, list.Last());
    EXPECT_EQ(list.Last()->prev, list.First());
    EXPECT_EQ(pool.CountFree(), freeBefore - 2);
  }
  // The list's destructor at the end of the block returns its two remaining nodes, so the free
  // count is back where it started.
  EXPECT_EQ(pool.CountFree(), freeBefore);
}

TEST(ActorList, AddFailsWhenThePoolIsExhausted) {
  MemBlockResource& pool = ActorList::NodePool();
  std::vector<void*> taken;
  while (void* block = pool.Alloc()) taken.push_back(block);
  ActorList list;
  EXPECT_FALSE(list.Add(reinterpret_cast<Actor*>(0x10)));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(), nullptr);
  // With one block back in the pool, one Add can succeed again.
  pool.Free(taken.back());
  taken.pop_back();
  EXPECT_TRUE(list.Add(reinterpret_cast<Actor*>(0x10)));
  list.Clear();
  // Every block goes back so that the shared pool ends full.
  for (void* block : taken) pool.Free(block);
  EXPECT_EQ(pool.CountFree(), ActorList::POOL_BLOCKS);
}
