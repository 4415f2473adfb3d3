#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/DMA_Class.h"
#include "engine/core/MemBlockResource.h"
#include "tests/support/Recorders.h"

namespace {
u8* Block(void* payload) { return static_cast<u8*>(payload) - MemBlockResource::LINK_SIZE; }
}  // namespace

TEST(MemBlockResource, ElementSizeIsLinkWordPlusPayloadRoundedTo16) {
  struct Case {
    s32 payload;
    u16 element;
  };
  const Case cases[] = {{0, 16}, {1, 16}, {12, 16}, {13, 32}, {28, 32}, {29, 48}, {68, 80}, {96, 112}};
  for (const Case& c : cases) {
    MemBlockResource pool;
    ASSERT_TRUE(pool.Create(2, c.payload, 4));
    EXPECT_EQ(pool.GetElementSize(), c.element) << c.payload;
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_EQ(static_cast<u8*>(b) - static_cast<u8*>(a), c.element);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u) << "payloads are 16-byte aligned";
  }
}

TEST(MemBlockResource, HandsOutBlocksInAddressOrderThenNull) {
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(3, 12, 0));
  EXPECT_EQ(pool.CountFree(), 3);
  EXPECT_EQ(pool.CountBeforeFree(), 0);
  void* a = pool.Alloc();
  void* b = pool.Alloc();
  void* c = pool.Alloc();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(static_cast<u8*>(b) - static_cast<u8*>(a), 16);
  EXPECT_EQ(static_cast<u8*>(c) - static_cast<u8*>(b), 16);
  EXPECT_EQ(pool.Alloc(), nullptr);
  EXPECT_EQ(pool.CountFree(), 0);
  EXPECT_EQ(pool.CountBeforeFree(), 3);

  pool.Free(b);
  EXPECT_EQ(pool.CountBeforeFree(), 1);
  EXPECT_EQ(pool.Alloc(), b);
  // Payloads are the caller's: writing all of them must not disturb the pool.
  std::memset(a, 0xAB, 12);
  std::memset(b, 0xCD, 12);
  std::memset(c, 0xEF, 12);
  pool.Free(a);
  pool.Free(c);
  pool.Free(b);
  EXPECT_EQ(pool.CountFree(), 3);
}

TEST(MemBlockResource, LinkWordOfAHandedOutBlockIsZero) {
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(4, 12));
  void* a = pool.Alloc();
  u32 link = 0xFFFFFFFFu;
  std::memcpy(&link, Block(a), sizeof link);
  EXPECT_EQ(link, 0u);
}

TEST(MemBlockResource, ChainsAreTakenAndReturnedWhole) {
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(4, 12));
  void* chain = pool.Alloc(3);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(pool.CountFree(), 1);
  EXPECT_EQ(pool.CountBeforeFree(), 3);
  // Freeing the first block of the chain frees all three, the first at the head.
  pool.Free(chain);
  EXPECT_EQ(pool.CountFree(), 4);
  EXPECT_EQ(pool.CountBeforeFree(), 0);
  EXPECT_EQ(pool.Alloc(), chain);
}

TEST(MemBlockResource, ChainLongerThanTheFreeListTakesNothing) {
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(2, 12));
  void* first = pool.Alloc();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pool.Alloc(2), nullptr);
  EXPECT_EQ(pool.CountFree(), 1);
  void* second = pool.Alloc(1);
  EXPECT_EQ(static_cast<u8*>(second) - static_cast<u8*>(first), 16);
}

TEST(MemBlockResource, BadArgumentsAreReportedAndChangeNothing) {
  AssertRecorder rec;
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(2, 12));
  EXPECT_EQ(pool.Alloc(0), nullptr);
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "num>0");
  EXPECT_EQ(pool.CountFree(), 2);

  pool.Free(nullptr);  // nothing, no report
  EXPECT_EQ(rec.count(), 1u);
  int outside = 0;
  void* a = pool.Alloc();
  pool.Free(&outside);
  pool.Free(static_cast<u8*>(a) + 1);
  EXPECT_EQ(rec.count(), 3u);
  EXPECT_EQ(pool.CountFree(), 1);
}

TEST(MemBlockResource, OnlyPayloadAddressesAreOwned) {
  // 112-byte elements (16 x 7): the check must refuse offsets that are a
  // multiple of 16 but not of 112, and anything outside the blocks.
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(8, 96));
  u8* first = static_cast<u8*>(pool.Alloc());
  ASSERT_NE(first, nullptr);
  struct Case {
    ptrdiff_t offset;
    bool owned;
  };
  const Case cases[] = {{0, true},    {112, true},  {7 * 112, true}, {16, false}, {96, false}, {1, false},
                        {-4, false},  {-112, false}, {8 * 112, false}, {-16, false}};
  for (const Case& c : cases) EXPECT_EQ(pool.Owns(first + c.offset), c.owned) << c.offset;
  // Far addresses whose low 32 bits are those of a good payload (the
  // addresses are only compared, never read).
  const uintptr_t base = reinterpret_cast<uintptr_t>(first);
  const uintptr_t far[] = {base + (uintptr_t{1} << 32), base + 112 * (uintptr_t{1} << 32),
                           base + (uintptr_t{1} << 32) + 112, base - (uintptr_t{7} << 32)};
  for (uintptr_t address : far) EXPECT_FALSE(pool.Owns(reinterpret_cast<const void*>(address))) << address - base;
  MemBlockResource empty;
  EXPECT_FALSE(empty.Owns(first));
}

TEST(MemBlockResource, GivingBackMoreThanThePoolHoldsIsReportedAndIgnored) {
  AssertRecorder rec;
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(2, 12));
  void* a = pool.Alloc();
  pool.Free(a);
  EXPECT_TRUE(rec.empty());
  pool.Free(a);  // every block is already free
  EXPECT_EQ(rec.count(), 1u);
  EXPECT_EQ(pool.CountFree(), 2);
  EXPECT_EQ(pool.Alloc(), a);
  EXPECT_NE(pool.Alloc(), a);
  EXPECT_EQ(pool.Alloc(), nullptr);
}

TEST(MemBlockResource, TheBlockJustGivenBackTwiceIsReportedAndIgnored) {
  AssertRecorder rec;
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(4, 12));
  void* a = pool.Alloc();
  void* b = pool.Alloc();
  pool.Free(a);
  pool.Free(a);
  EXPECT_EQ(rec.count(), 1u);
  EXPECT_EQ(pool.CountFree(), 3);
  EXPECT_EQ(pool.Alloc(), a);
  EXPECT_NE(pool.Alloc(), a) << "a was handed out twice";
  pool.Free(b);
}

// A block that was never handed out, given back while the block given back
// last still waits apart and every other block is free: the stack has no
// room, so it is reported, and no block is handed out twice afterwards.
TEST(MemBlockResource, AFreeBlockGivenBackBehindTheLastOneIsReportedAndIgnored) {
  AssertRecorder rec;
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(3, 12));
  void* a = pool.Alloc();
  void* b = pool.Alloc();
  pool.Free(b);
  void* c = pool.Alloc();
  ASSERT_EQ(c, b);
  pool.Free(c);
  pool.Free(a);
  EXPECT_TRUE(rec.empty());
  pool.Free(b);  // on the stack already, with a waiting apart
  EXPECT_EQ(rec.count(), 1u);
  EXPECT_EQ(pool.CountFree(), 3);
  void* got[3] = {pool.Alloc(), pool.Alloc(), pool.Alloc()};
  EXPECT_EQ(got[0], a);
  EXPECT_EQ(got[1], b);
  EXPECT_NE(got[2], a);
  EXPECT_NE(got[2], b);
  EXPECT_NE(got[2], nullptr);
  EXPECT_EQ(pool.Alloc(), nullptr);
}

// Random takes, chains and gives back against a plain stack of offsets:
// the pool hands out the same blocks in the same order, and its counts
// agree, however calls of one kind follow each other.
TEST(MemBlockResource, BehavesAsOneStackOfFreeBlocks) {
  const s32 kCount = 24;
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(kCount, 28));
  u8* first = static_cast<u8*>(pool.Alloc());
  pool.Free(first);
  const ptrdiff_t element = pool.GetElementSize();
  std::vector<ptrdiff_t> model;  // free offsets, top last
  for (s32 i = kCount - 1; i >= 0; --i) model.push_back(i * element);
  std::vector<std::vector<ptrdiff_t>> held;  // chains handed out, first block first
  u32 seed = 12345;
  auto next = [&seed](u32 n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 4000; ++step) {
    const u32 op = next(10);
    if (op < 4 || held.empty()) {
      const s32 num = op == 0 ? static_cast<s32>(1 + next(3)) : 1;
      void* got = num == 1 ? pool.Alloc() : pool.Alloc(num);
      if (static_cast<size_t>(num) > model.size()) {
        EXPECT_EQ(got, nullptr) << step;
        continue;
      }
      ASSERT_NE(got, nullptr) << step;
      std::vector<ptrdiff_t> chain(model.rbegin(), model.rbegin() + num);
      model.resize(model.size() - static_cast<size_t>(num));
      ASSERT_EQ(static_cast<u8*>(got) - first, chain[0]) << step;
      held.push_back(chain);
    } else {
      const size_t pick = next(static_cast<u32>(held.size()));
      const std::vector<ptrdiff_t> chain = held[pick];
      held.erase(held.begin() + static_cast<ptrdiff_t>(pick));
      pool.Free(first + chain[0]);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) model.push_back(*it);
    }
    ASSERT_EQ(pool.CountFree(), static_cast<s32>(model.size())) << step;
    const s32 before = model.empty() ? kCount : static_cast<s32>(model.back() / element);
    ASSERT_EQ(pool.CountBeforeFree(), before) << step;
  }
}

// Every way to have all blocks free again: a block given back then is
// reported and ignored, and no block is handed out twice afterwards (a
// block given back with the slot empty is not checked against the count).
TEST(MemBlockResource, AnyBlockGivenBackWhileAllAreFreeIsReportedAndIgnored) {
  const s32 kCount = 3;
  struct Case {
    const char* name;
    void (*freeAll)(MemBlockResource& pool);
  };
  const Case cases[] = {
      {"one block taken and given back", [](MemBlockResource&) {}},
      {"one chain of all", [](MemBlockResource& pool) { pool.Free(pool.Alloc(kCount)); }},
      {"a chain after a block", [](MemBlockResource& pool) {
         void* a = pool.Alloc();
         void* chain = pool.Alloc(kCount - 1);
         pool.Free(a);
         pool.Free(chain);
       }},
      {"one by one", [](MemBlockResource& pool) {
         void* got[kCount];
         for (void*& p : got) p = pool.Alloc();
         for (void* p : got) pool.Free(p);
       }},
      {"a chain too long asked for", [](MemBlockResource& pool) {
         void* a = pool.Alloc();
         EXPECT_EQ(pool.Alloc(kCount), nullptr);
         pool.Free(a);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssertRecorder rec;
    MemBlockResource pool;
    ASSERT_TRUE(pool.Create(kCount, 12));
    u8* const first = static_cast<u8*>(pool.Alloc());
    pool.Free(first);
    c.freeAll(pool);
    ASSERT_TRUE(rec.empty());
    ASSERT_EQ(pool.CountFree(), kCount);
    const s32 element = pool.GetElementSize();
    for (s32 i = 0; i < kCount; ++i) pool.Free(first + i * element);
    EXPECT_EQ(rec.count(), static_cast<size_t>(kCount));
    EXPECT_EQ(pool.CountFree(), kCount);
    void* got[kCount];
    for (void*& p : got) p = pool.Alloc();
    EXPECT_EQ(pool.Alloc(), nullptr);
    for (s32 i = 0; i < kCount; ++i) {
      ASSERT_NE(got[i], nullptr);
      for (s32 j = 0; j < i; ++j) EXPECT_NE(got[i], got[j]) << "handed out twice";
    }
  }
}

// A block handed out by the slot goes back with no check while nothing
// else came back. Once it has come back, or gone onto the stack and out
// again in a chain, giving it back takes the checked way.
TEST(MemBlockResource, TheBlockTheSlotHandedOutGoesBackUncheckedOnlyWhileItIsOut) {
  struct Case {
    const char* name;
    // Moves the block the slot handed out; sets how many reports giving it
    // back then makes and how many blocks that frees.
    void (*move)(MemBlockResource& pool, void* p, s32& reports, s32& freed);
  };
  const Case cases[] = {
      {"still out", [](MemBlockResource&, void*, s32& reports, s32& freed) {
         reports = 0;
         freed = 1;
       }},
      {"taken again in a chain", [](MemBlockResource& pool, void* p, s32& reports, s32& freed) {
         pool.Free(p);
         ASSERT_EQ(pool.Alloc(3), p);
         reports = 0;
         freed = 3;
       }},
      {"given back already", [](MemBlockResource& pool, void* p, s32& reports, s32& freed) {
         pool.Free(p);
         reports = 1;
         freed = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssertRecorder rec;
    MemBlockResource pool;
    ASSERT_TRUE(pool.Create(4, 12));
    void* p = pool.Alloc();  // from the slot
    s32 reports = 0, freed = 0;
    c.move(pool, p, reports, freed);
    const s32 freeBefore = pool.CountFree();
    pool.Free(p);
    EXPECT_EQ(rec.count(), static_cast<size_t>(reports));
    EXPECT_EQ(pool.CountFree(), freeBefore + freed);
  }
}

// Free blocks keep link word 0, so a block handed out on its own has link 0
// whether it last came back alone, in a chain, or never left.
TEST(MemBlockResource, BlocksTakenAloneAfterAChainCameBackHaveLinkZero) {
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(6, 28));
  void* single = pool.Alloc();
  void* chain = pool.Alloc(4);
  ASSERT_NE(chain, nullptr);
  pool.Free(chain);
  pool.Free(single);
  for (s32 i = 0; i < 6; ++i) {
    void* p = pool.Alloc();
    ASSERT_NE(p, nullptr) << i;
    u32 link = 0xFFFFFFFFu;
    std::memcpy(&link, Block(p), sizeof link);
    EXPECT_EQ(link, 0u) << i;
  }
}

// A burst of blocks given back in one loop, with the rare ways (null, a
// pointer of no pool, the block just given back again, a chain) among them:
// those change nothing but what they should, and the blocks come out again
// in the order they went back, last first.
TEST(MemBlockResource, RareWaysAmongABurstGivenBackKeepTheStack) {
  const s32 kCount = 40;
  AssertRecorder rec;
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(kCount, 96));
  std::vector<void*> singles;
  for (int i = 0; i < 30; ++i) singles.push_back(pool.Alloc());
  void* chain = pool.Alloc(3);
  ASSERT_NE(chain, nullptr);
  const s32 freeBefore = pool.CountFree();
  int outside = 0;
  std::vector<void*> order;  // what went back, in order (a chain's first block last)
  size_t reports = 0;
  for (size_t i = 0; i < singles.size(); ++i) {
    pool.Free(singles[i]);
    order.push_back(singles[i]);
    switch (i % 5) {
      case 1:
        pool.Free(nullptr);
        break;
      case 2:
        pool.Free(&outside);
        ++reports;
        break;
      case 3:
        pool.Free(singles[i]);  // twice in a row
        ++reports;
        break;
      default:
        break;
    }
    if (i == 17) {
      pool.Free(chain);
      u8* const c = static_cast<u8*>(chain);
      const ptrdiff_t element = pool.GetElementSize();
      order.push_back(c + 2 * element);
      order.push_back(c + element);
      order.push_back(c);
    }
  }
  EXPECT_EQ(rec.count(), reports);
  EXPECT_EQ(pool.CountFree(), freeBefore + static_cast<s32>(order.size()));
  for (auto it = order.rbegin(); it != order.rend(); ++it) ASSERT_EQ(pool.Alloc(), *it);
}

TEST(MemBlockResource, CreateFailuresAndEmptyPool) {
  LogRecorder log;
  MemBlockResource pool;
  EXPECT_EQ(pool.CountBeforeFree(), 0);
  EXPECT_EQ(pool.Alloc(), nullptr);
  EXPECT_FALSE(pool.Create(0, 12));
  EXPECT_FALSE(pool.Create(4, -1));
  EXPECT_TRUE(log.Contains("MemBlockResource::Create", 'E'));
  EXPECT_FALSE(pool.IsCreated());
  // A second Create replaces the first pool.
  ASSERT_TRUE(pool.Create(2, 12));
  ASSERT_TRUE(pool.Create(5, 96));
  EXPECT_EQ(pool.CountFree(), 5);
  EXPECT_EQ(pool.GetElementSize(), 112);
}

TEST(MemBlockResource, ExhaustionAndRecoveryOfALargePool) {
  MemBlockResource pool;
  ASSERT_TRUE(pool.Create(5000, 96));
  static void* blocks[5000];
  for (int i = 0; i < 5000; ++i) {
    blocks[i] = pool.Alloc();
    ASSERT_NE(blocks[i], nullptr) << i;
  }
  EXPECT_EQ(pool.Alloc(), nullptr);
  for (int i = 0; i < 5000; i += 2) pool.Free(blocks[i]);
  EXPECT_EQ(pool.CountFree(), 2500);
  for (int i = 1; i < 5000; i += 2) pool.Free(blocks[i]);
  EXPECT_EQ(pool.CountFree(), 5000);
}

TEST(MemoryHooks, UsedIsZero) {
  EXPECT_EQ(GetMemoryUsed(), 0u);
  MemOnProcessChange();
}

TEST(DMA_Class, QueueFullAnswersWithTheEntryCountAndTransferRunsNewestFirst) {
  DMA_Class dma;
  static u8 target[4];
  static u8 sources[257][4];
  for (int i = 0; i < 257; ++i) std::memset(sources[i], i & 0xFF, sizeof sources[i]);
  for (int i = 0; i < 256; ++i) {
    const uintptr_t entry = dma.Queue(sources[i], target, 4);
    EXPECT_NE(entry, DMA_Class::QUEUE_FULL);
    EXPECT_EQ(reinterpret_cast<const DMA_Class::Entry*>(entry)->src, sources[i]);
  }
  EXPECT_EQ(dma.Queue(sources[256], target, 4), 256u);
  EXPECT_EQ(dma.Count(), 256);
  // Newest first: the oldest copy lands last and wins.
  dma.Tranfer();
  EXPECT_EQ(target[0], 0);
  EXPECT_EQ(dma.Count(), 0);
}

TEST(DMA_Class, NewestFirstIsObservableWithTwoCopies) {
  DMA_Class dma;
  u8 a = 1, b = 2, dst = 0, log[2] = {0, 0};
  dma.Queue(&a, &dst, 1);
  dma.Queue(&dst, &log[0], 1);  // runs first: sees dst before the first copy
  dma.Tranfer();
  EXPECT_EQ(log[0], 0);
  EXPECT_EQ(dst, 1);
  dma.Queue(&b, &dst, 1);
  dma.Reset();
  dma.Tranfer();
  EXPECT_EQ(dst, 1) << "Reset drops the queue without copying";
}

TEST(DMA_Class, NullPointersAreReportedWithTheTag) {
  AssertRecorder rec;
  DMA_Class dma;
  u8 byte = 0;
  dma.Queue(nullptr, &byte, 1);
  dma.Queue(&byte, nullptr, 1);
  ASSERT_GE(rec.count(), 2u);
  EXPECT_EQ(rec.records()[0].cond, "src!=(0) && \"DMA_Class::Queue\"");
  EXPECT_EQ(rec.records()[1].cond, "dst!=(0) && \"DMA_Class::Queue\"");
  rec.clear();
  dma.Tranfer();  // the copies through null are reported and skipped
  EXPECT_EQ(rec.count(), 2u);
}
