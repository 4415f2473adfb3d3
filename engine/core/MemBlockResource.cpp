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
}

u32 MemBlockResource::LinkOf(u32 index) const {
  u32 link;
  std::memcpy(&link, BlockAt(index), sizeof link);
  return link;
}

void MemBlockResource::SetLink(u32 index, u32 link) { std::memcpy(BlockAt(index), &link, sizeof link); }

s32 MemBlockResource::IndexOf(const void* payload) const {
  if (!block_ || !payload) return -1;
  const uintptr_t p = reinterpret_cast<uintptr_t>(payload);
  const uintptr_t first = reinterpret_cast<uintptr_t>(block_) + LINK_SIZE;
  if (p < first) return -1;
  const uintptr_t offset = p - first;
  if (offset % static_cast<uintptr_t>(elementSize_) != 0) return -1;
  const uintptr_t index = offset / static_cast<uintptr_t>(elementSize_);
  if (index >= static_cast<uintptr_t>(count_)) return -1;
  return static_cast<s32>(index);
}

void* MemBlockResource::Alloc() {
  if (freeHead_ == NO_BLOCK) return nullptr;
  const u32 index = freeHead_ - 1;
  freeHead_ = LinkOf(index);
  SetLink(index, NO_BLOCK);
  return BlockAt(index) + LINK_SIZE;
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

void MemBlockResource::Free(void* payload) {
  if (!payload) return;
  const s32 index = IndexOf(payload);
  R_ASSERT_MSG(index >= 0, "MemBlockResource::Free: %p is not a block of this pool", payload);
  if (index < 0) return;
  // Find the last block of the chain; a chain never holds more blocks than
  // the pool, which also stops a corrupted link from looping forever.
  u32 last = static_cast<u32>(index) + 1;
  for (s32 steps = 0; steps < count_; ++steps) {
    const u32 next = LinkOf(last - 1);
    if (next == NO_BLOCK || next > static_cast<u32>(count_)) break;
    last = next;
  }
  SetLink(last - 1, freeHead_);
  freeHead_ = static_cast<u32>(index) + 1;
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
