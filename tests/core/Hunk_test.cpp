#include "engine/core/Hunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

int g_destroyed = 0;

struct Held : HunkObject {
  explicit Held(int v) : value(v) {}
  ~Held() { ++g_destroyed; }
  int value;
};

struct Scoped : HunkScopedObject {
  char bytes[40] = {};
};

bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % Hunk::ALIGN == 0; }

}  // namespace

// A reserved total takes one block; what does not fit starts another, and
// every allocation stays aligned and apart from the others.
TEST(Hunk, ReserveMakesOneBlockAndOverflowStartsAnother) {
  Hunk hunk;
  hunk.Reserve(100 * 1024);
  EXPECT_EQ(hunk.GetBlockCount(), 1u);
  std::vector<u8*> got;
  for (int i = 0; i < 100; ++i) {
    u8* p = static_cast<u8*>(hunk.Alloc(1000));
    ASSERT_TRUE(Aligned(p));
    for (int k = 0; k < 1000; ++k) p[k] = static_cast<u8>(i);
    got.push_back(p);
  }
  EXPECT_EQ(hunk.GetBlockCount(), 1u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[static_cast<size_t>(i)][999], static_cast<u8>(i));
  // Larger than any block: a block of its own size.
  void* big = hunk.Alloc(1 << 20);
  EXPECT_TRUE(Aligned(big));
  EXPECT_TRUE(hunk.Contains(big));
  EXPECT_TRUE(hunk.Contains(static_cast<u8*>(big) + (1 << 20) - 1));
  EXPECT_EQ(hunk.GetBlockCount(), 2u);
  int outside = 0;
  EXPECT_FALSE(hunk.Contains(&outside));
  hunk.Free();
  EXPECT_EQ(hunk.GetBlockCount(), 0u);
  EXPECT_EQ(hunk.GetUsed(), 0u);
  EXPECT_TRUE(Aligned(hunk.Alloc(0)));  // usable again after Free
}

// delete ends an object wherever it lives: the destructor runs for both,
// heap room is freed (ASan would tell otherwise) and hunk room stays until
// the hunk goes.
TEST(Hunk, DeleteServesHunkAndHeapObjects) {
  g_destroyed = 0;
  Hunk hunk;
  Held* inHunk = hunk.New<Held>(7);
  Held* onHeap = new Held(8);
  EXPECT_TRUE(HunkObject::IsInHunk(inHunk));
  EXPECT_FALSE(HunkObject::IsInHunk(onHeap));
  EXPECT_TRUE(hunk.Contains(inHunk));
  EXPECT_TRUE(Aligned(inHunk));
  EXPECT_EQ(inHunk->value, 7);
  const size_t used = hunk.GetUsed();
  delete inHunk;
  delete onHeap;
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(hunk.GetUsed(), used);
  Held* none = nullptr;
  delete none;
}

// Scoped objects join the hunk of the innermost open scope on their thread
// and go to the heap once no scope is open.
TEST(Hunk, ScopedObjectsFollowTheOpenScope) {
  Hunk outer, inner;
  EXPECT_EQ(HunkScope::Current(), nullptr);
  Scoped* heap = new Scoped;
  Scoped* a = nullptr;
  Scoped* b = nullptr;
  Scoped* c = nullptr;
  {
    const HunkScope one(&outer);
    a = new Scoped;
    {
      const HunkScope two(&inner);
      EXPECT_EQ(HunkScope::Current(), &inner);
      b = new Scoped;
    }
    c = new Scoped;
  }
  EXPECT_EQ(HunkScope::Current(), nullptr);
  EXPECT_FALSE(HunkObject::IsInHunk(heap));
  EXPECT_TRUE(outer.Contains(a));
  EXPECT_TRUE(inner.Contains(b));
  EXPECT_TRUE(outer.Contains(c));
  delete a;
  delete b;
  delete c;
  delete heap;
}
