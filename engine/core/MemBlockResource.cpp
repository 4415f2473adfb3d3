#include "engine/core/MemBlockResource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

static_assert(MemBlockResource::ElementSizeFor(12) == 16, "list-node element");
static_assert(MemBlockResource::ElementSizeFor(68) == 80, "message-box element");
static_assert(MemBlockResource::ElementSizeFor(96) == 112, "particle element");

MemBlockResource::~MemBlockResource() { Destroy(); }

bool MemBlockResource::Create(s32 count, s32 size, s32 alignment) {
  (void)alignment;
  Destroy();
  if (count <= 0 || size < 0 || size > 0x7FFF0000) {
    LogError(LOG_ENGINE, "MemBlockResource::Create: bad pool of %d blocks of %d bytes", count, size);
    return false;
  }
  const s32 element = ElementSizeFor(size);
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(element);
  void* area = std::malloc(bytes + ELEMENT_ALIGN);
  if (!area) {
    LogError(LOG_ENGINE, "MemBlockResource::Create: out of memory for %d blocks of %d bytes", count, element);
    return false;
  }
  // Place the area so that the payload after each link word is 16-byte aligned.
  const uintptr_t firstPayload =
      (reinterpret_cast<uintptr_t>(area) + LINK_SIZE + ELEMENT_ALIGN - 1) & ~static_cast<uintptr_t>(ELEMENT_ALIGN - 1);
  area_ = area;
  block_ = reinterpret_cast<u8*>(firstPayload - LINK_SIZE);
  count_ = count;
  elementSize_ = element;
  u32 shift = 0;
  u64 odd = static_cast<u64>(element);
  while ((odd & 1) == 0) {
    odd >>= 1;
    ++shift;
  }
  u64 inverse = odd;  // right to 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
  shift_ = shift;
  lowMask_ = (u64(1) << shift) - 1;
  inverse_ = inverse;
  for (s32 i = 0; i < count; ++i) SetLink(static_cast<u32>(i), i + 1 < count ? static_cast<u32>(i + 2) : NO_BLOCK);
  freeHead_ = 1;
  return true;
}

void MemBlockResource::Destroy() {
  std::free(area_);
  area_ = nullptr;
  block_ = nullptr;
  count_ = 0;
  elementSize_ = 0;
  freeHead_ = NO_BLOCK;
  lowMask_ = inverse_ = 0;
  shift_ = 0;
}

void* MemBlockResource::Alloc(s32 num) {
  R_ASSERT(num>0);
  if (num <= 0) return nullptr;
  if (freeHead_ == NO_BLOCK) return nullptr;
  // Walk to the num-th free block; fewer than num free takes nothing.
  u32 last = freeHead_;
  for (s32 i = 1; i < num; ++i) {
    last = LinkOf(last - 1);
    if (last == NO_BLOCK) return nullptr;
  }
  const u32 first = freeHead_;
  freeHead_ = LinkOf(last - 1);
  SetLink(last - 1, NO_BLOCK);
  return BlockAt(first - 1) + LINK_SIZE;
}

u32 MemBlockResource::LastOfChain(u32 first) const {
  // A chain never holds more blocks than the pool, which also stops a
  // corrupted link from looping forever.
  u32 last = first;
  for (s32 steps = 0; steps < count_; ++steps) {
    const u32 next = LinkOf(last - 1);
    if (next == NO_BLOCK || next > static_cast<u32>(count_)) break;
    last = next;
  }
  return last;
}

void MemBlockResource::ReportForeign(const void* payload) const {
  R_ASSERT_MSG(payload == nullptr, "MemBlockResource::Free: %p is not a block of this pool", payload);
}

s32 MemBlockResource::CountFree() const {
  s32 n = 0;
  for (u32 at = freeHead_; at != NO_BLOCK && n < count_; at = LinkOf(at - 1)) ++n;
  return n;
}

s32 MemBlockResource::CountBeforeFree() const {
  if (!block_ || freeHead_ == NO_BLOCK) return count_;
  return static_cast<s32>(freeHead_ - 1);
}

u32 GetMemoryUsed() { return 0; }

void MemOnProcessChange() {}
