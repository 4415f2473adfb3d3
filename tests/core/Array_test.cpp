/*
 * Exercises the growable Array container and the untyped ArrayData block beneath it: growth steps,
 * the addresses that removal and insertion give back, out-of-range use reported through
 * AssertRecorder without any change, borrowed blocks, and copy and move. Tracked counts live
 * elements and owns heap memory, and the fixture requires that count to be zero after each test,
 * so a leaked or doubled destruction fails the test. Values renders an array's contents as text
 * for comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/Array.h"
#include "engine/core/ArrayData.h"
#include "tests/support/Recorders.h"

namespace {
// Element that counts how many of its kind are alive and owns heap memory,
// so that a missed or doubled destruction shows up (and under the sanitizer).
struct Tracked {
  // Reset in SetUp and checked in TearDown; each constructor raises it and the destructor lowers
  // it.
  static int alive;
  int* value;
  Tracked() : value(new int(0)) { ++alive; }
  explicit Tracked(int v) : value(new int(v)) { ++alive; }
  Tracked(const Tracked& o) : value(new int(*o.value)) { ++alive; }
  // Copies only the value: no object is created, so alive stays unchanged.
  Tracked& operator=(const Tracked& o) {
    *value = *o.value;
    return *this;
  }
  ~Tracked() {
    delete value;
    --alive;
  }
  bool operator==(const Tracked& o) const { return *value == *o.value; }
};
int Tracked::alive = 0;

template <class A>
std::string Values(const A& a) {
  std::string s;
  // Values joins the elements with commas and no trailing comma, for example "0,1,2".
  for (s32 i = 0; i < a.Count(); ++i) s += std::to_string(*a[i].value) + (i + 1 < a.Count() ? "," : "");
  return s;
}

class ArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { Tracked::alive = 0; }
  void TearDown() override { EXPECT_EQ(Tracked::alive, 0); }
};
}  // namespace

TEST_F(ArrayTest, GrowsByFixedSteps) {
  struct Case {
    s32 startCapacity, startCount, addN;  // addN 0: add one element with Add
    s32 capacity, count;
  };
  // Tracing the third case: 3 of 4 slots are used and AddN(10) needs 13, so the capacity becomes 4
  // + 10 + 4 = 18 and the count becomes 13.
  const Case cases[] = {
      {0, 0, 0, 4, 1},     // first add: 4 slots
      {4, 4, 0, 8, 5},     // fifth element: 8
      {4, 3, 10, 18, 13},  // AddN 10 with room for 1: capacity + 10 + 4
      {8, 2, 6, 8, 8},     // fits: no growth
      {4, 1, 0, 4, 2},
  };
  for (const Case& c : cases) {
    Array<Tracked> a(c.startCapacity);
    for (s32 i = 0; i < c.startCount; ++i) a.Add(Tracked(i));
    // The elements added here fit, so the capacity given to the constructor must still hold.
    ASSERT_EQ(a.Capacity(), c.startCapacity);
    if (c.addN)
      ASSERT_NE(a.AddN(c.addN), nullptr);
    else
      ASSERT_TRUE(a.Add(Tracked(99)));
    EXPECT_EQ(a.Capacity(), c.capacity);
    EXPECT_EQ(a.Count(), c.count);
    EXPECT_EQ(Tracked::alive, c.count);
  }
}

TEST_F(ArrayTest, AddNBelowOneReturnsTheEnd) {
  Array<Tracked> a;
  a.Add(Tracked(1));
  // AddN below one adds nothing and returns the address just past the last element.
  EXPECT_EQ(a.AddN(0), a.Data() + 1);
  EXPECT_EQ(a.Count(), 1);
}

TEST_F(ArrayTest, AddOfAnOwnElementSurvivesGrowth) {
  Array<Tracked> a;
  for (int i = 0; i < 4; ++i) a.Add(Tracked(i));
  // The array is full, so Add must grow the block while its argument still refers to an element of
  // the old block.
  a.Add(a[2]);
  EXPECT_EQ(Values(a), "0,1,2,3,2");
}

TEST_F(ArrayTest, RemoveReturnsTheSameAddressOrNullForTheLast) {
  Array<Tracked> a;
  for (int i = 0; i < 4; ++i) a.Add(Tracked(i));
  Tracked* second = &a[1];
  // The same address now holds the element that followed, shifted down.
  EXPECT_EQ(a.Remove(second), second);
  EXPECT_EQ(*second->value, 2);
  EXPECT_EQ(Values(a), "0,2,3");
  // Removing the last element leaves nothing to point at, so the result is null.
  EXPECT_EQ(a.Remove(&a[2]), nullptr);
  EXPECT_EQ(Values(a), "0,2");
  EXPECT_EQ(a.Remove(nullptr), nullptr);
  EXPECT_EQ(a.RemoveAt(0), a.Data());
  EXPECT_EQ(Values(a), "2");
  EXPECT_EQ(Tracked::alive, 1);
}

TEST_F(ArrayTest, RemoveOutsideTheElementsIsReportedAndRemovesNothing) {
  AssertRecorder rec;
  Array<Tracked> a;
  Tracked outside(7);
  EXPECT_EQ(a.Remove(&outside), nullptr);  // empty: nothing, no report
  EXPECT_TRUE(rec.empty());
  a.Add(Tracked(1));
  a.Add(Tracked(2));
  // One past the end is reported once with the offset condition, while RemoveAt out of range
  // returns null with no report.
  EXPECT_EQ(a.Remove(a.Data() + 2), nullptr);
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "offs>=0 && offs<cnt");
  EXPECT_EQ(a.RemoveAt(2), nullptr);
  EXPECT_EQ(a.RemoveAt(-1), nullptr);
  EXPECT_EQ(rec.count(), 1u) << "RemoveAt out of range removes nothing silently";
  EXPECT_EQ(Values(a), "1,2");
}

TEST(Array, IndexOutOfBoundsIsReportedAndStaysInsideTheBlock) {
  AssertRecorder rec;
  Array<int> a;
  a.Add(5);
  const s32 bad[] = {-1, 1, 1000};
  for (s32 idx : bad) {
    rec.clear();
    // A bad index yields a zeroed slot outside the array's block; writing to it leaves a[0] and
    // the count as they were, and At returns null.
    int& t = a[idx];
    EXPECT_EQ(t, 0);
    t = 3;  // lands outside every block
    ASSERT_EQ(rec.count(), 1u) << idx;
    EXPECT_EQ(rec.last().cond, "idx>=0 && idx<cnt");
    EXPECT_EQ(rec.last().msg, "Array::[] index out of bounds!");
    EXPECT_EQ(a.At(idx), nullptr);
  }
  EXPECT_EQ(a[0], 5);
  EXPECT_EQ(a.Count(), 1);
}

TEST_F(ArrayTest, ShrinkingDestroysExactlyTheElementsBeyond) {
  Array<Tracked> a;
  for (int i = 0; i < 6; ++i) a.Add(Tracked(i));
  // Shrinking from 6 to 3 destroys elements 3, 4 and 5; Realloc(0) frees the block, and a negative
  // size fails.
  ASSERT_TRUE(a.Realloc(3));
  EXPECT_EQ(a.Capacity(), 3);
  EXPECT_EQ(Values(a), "0,1,2");
  EXPECT_EQ(Tracked::alive, 3);
  ASSERT_TRUE(a.Realloc(10));
  EXPECT_EQ(Values(a), "0,1,2");
  EXPECT_EQ(a.Capacity(), 10);
  ASSERT_TRUE(a.Realloc(0));
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_FALSE(a.Realloc(-1));
}

TEST_F(ArrayTest, InsertKeepsOrderAndCopiesOwnValues) {
  Array<Tracked> a;
  for (int i = 0; i < 4; ++i) a.Add(Tracked(i * 10));
  Tracked* slot = a.InsertAt(1);
  ASSERT_NE(slot, nullptr);
  *slot->value = 5;
  EXPECT_EQ(Values(a), "0,5,10,20,30");
  a.InsertBefore(&a[0], a[4]);  // value from this array, block grows
  EXPECT_EQ(Values(a), "30,0,5,10,20,30");
  a.InsertAfter(&a[5], Tracked(40));
  a.InsertBefore(a.end(), Tracked(50));
  EXPECT_EQ(Values(a), "30,0,5,10,20,30,40,50");
  // With a count of 8, index 9 lies beyond the end, so nothing is inserted.
  EXPECT_EQ(a.InsertAt(9), nullptr);
  // IndexOf compares with Tracked's operator==, that is by value.
  EXPECT_EQ(a.IndexOf(Tracked(10)), 3);
  EXPECT_EQ(a.IndexOf(Tracked(11)), -1);
}

TEST_F(ArrayTest, BorrowedBlockIsReadOnlyAndNeverFreed) {
  AssertRecorder rec;
  int block[3] = {7, 8, 9};
  {
    Array<int> a;
    // A borrowed array refuses Add and Remove, each reporting once (two reports in all); Reset and
    // the destructor drop the block without freeing or changing it.
    a.Borrow(block, 3);
    EXPECT_TRUE(a.IsBorrowed());
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a[2], 9);
    EXPECT_FALSE(a.Add(10));
    EXPECT_EQ(a.Remove(&a[0]), nullptr);
    EXPECT_EQ(rec.count(), 2u);
    a.Reset();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Data(), nullptr);
    a.Borrow(block, 3);
  }  // destructor lets the block go
  EXPECT_EQ(block[0], 7);
  EXPECT_EQ(block[2], 9);
}

TEST_F(ArrayTest, CopyAndMoveOwnTheirBlocks) {
  Array<Tracked> a;
  a.Add(Tracked(1));
  a.Add(Tracked(2));
  Array<Tracked> b(a);
  *b[0].value = 9;
  EXPECT_EQ(Values(a), "1,2");
  EXPECT_EQ(Values(b), "9,2");
  Array<Tracked> c(std::move(b));
  // The moved-from array is left empty.
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(Values(c), "9,2");
  a = c;
  EXPECT_EQ(Values(a), "9,2");
}

TEST(ArrayData, RemoveRequiresAnElementInsideTheCount) {
  struct Case {
    int index;
    bool removed;
    const char* after;
  };
  // Elements are 3 bytes and the count is 4. Index 2 removes C, D shifts down and the result is
  // the address of byte 6; index 3 removes the last element and gives null, while 4 and -1 fall
  // outside and are reported.
  const Case cases[] = {{0, true, "BCD"}, {2, true, "ABD"}, {3, true, "ABC"}, {4, false, "ABCD"}, {-1, false, "ABCD"}};
  for (const Case& c : cases) {
    AssertRecorder rec;
    char block[4][3] = {{'A', 0, 0}, {'B', 0, 0}, {'C', 0, 0}, {'D', 0, 0}};
    ArrayData d(block, 3, 4);
    void* result = d.Remove(&block[0][0] + c.index * 3);
    std::string left;
    for (int i = 0; i < d.Count(); ++i) left += static_cast<char*>(d.At(i))[0];
    EXPECT_EQ(left, c.after) << c.index;
    EXPECT_EQ(d.Count(), c.removed ? 3 : 4);
    if (!c.removed) {
      EXPECT_EQ(result, nullptr);
      ASSERT_EQ(rec.count(), 1u);
      EXPECT_EQ(rec.last().cond, "offs>=0 && offs<cnt");
    } else if (c.index == 3) {
      EXPECT_EQ(result, nullptr) << "the last element gives null";
    } else {
      EXPECT_EQ(result, &block[0][0] + c.index * 3);
    }
  }
  ArrayData empty;
  EXPECT_EQ(empty.Remove(nullptr), nullptr);
}
