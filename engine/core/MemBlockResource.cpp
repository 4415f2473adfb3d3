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
  const u64 bytes = static_cast<u64>(count) * static_cast<u64>(element);
  // Offsets and their link words (offset + 1) are 32 bits wide.
  if (bytes >= 0xFFFFFFFFull) {
    LogError(LOG_ENGINE, "MemBlockResource::Create: %d blocks of %d bytes pass 4 GB", count, element);
    return false;
  }
  const size_t stackBytes = (static_cast<size_t>(count) + 1) * sizeof(u32);
  void* area = std::malloc(static_cast<size_t>(bytes) + ELEMENT_ALIGN + stackBytes);
  if (!area) {
    LogError(LOG_ENGINE, "MemBlockResource::Create: out of memory for %d blocks of %d bytes", count, element);
    return false;
  }
  // Place the area so that the payload after each link word is 16-byte aligned.
  const uintptr_t firstPayload =
      (reinterpret_cast<uintptr_t>(area) + LINK_SIZE + ELEMENT_ALIGN - 1) & ~static_cast<uintptr_t>(ELEMENT_ALIGN - 1);
  area_ = area;
  first_ = reinterpret_cast<u8*>(firstPayload);
  stack_ = reinterpret_cast<u32*>(first_ - LINK_SIZE + bytes);  // 4-byte aligned: blocks and elements are
  count_ = count;
  elementSize_ = element;
  bytes_ = static_cast<uintptr_t>(bytes);
  u32 shift = 0;
  u32 odd = static_cast<u32>(element);
  while ((odd & 1) == 0) {
    odd >>= 1;
    ++shift;
  }
  u64 inverse = odd;  // right to 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
  shift_ = shift;
  limit_ = static_cast<size_t>(count);
  inverse_ = inverse;
  // Blocks are handed out in address order: the first one waits in the slot
  // (the stack never holds every block), the second is on top of the stack.
  stack_[0] = 0;
  for (s32 i = 0; i < count; ++i) {
    const u32 offset = static_cast<u32>(count - 1 - i) * static_cast<u32>(element);
    stack_[i + 1] = offset;
    SetLinkAt(first_ + offset, NO_BLOCK);
  }
  freeTop_ = static_cast<size_t>(count) - 1;
  hot_ = first_;
  return true;
}

void MemBlockResource::Destroy() {
  std::free(area_);
  area_ = nullptr;
  first_ = nullptr;
  hot_ = nullptr;
  lastOut_ = nullptr;
  stack_ = nullptr;
  freeTop_ = 0;
  bytes_ = 0;
  count_ = 0;
  elementSize_ = 0;
  inverse_ = 0;
  shift_ = 0;
  limit_ = 0;
}

void* MemBlockResource::Alloc(s32 num) {
  R_GUARD_V(num>0, nullptr);
  // Fewer than num free takes nothing.
  if (static_cast<size_t>(CountFree()) < static_cast<size_t>(num)) return nullptr;
  SpillHot();
  const size_t first = freeTop_;
  const size_t last = freeTop_ + 1 - static_cast<size_t>(num);
  for (size_t at = first; at > last; --at) SetLinkAt(first_ + stack_[at], stack_[at - 1] + 1);
  SetLinkAt(first_ + stack_[last], NO_BLOCK);
  freeTop_ = last - 1;
  return first_ + stack_[first];
}

void MemBlockResource::SpillHot() {
  lastOut_ = nullptr;  // a block may come back before the slot hands one out
  if (!hot_) return;
  stack_[++freeTop_] = static_cast<u32>(hot_ - first_);
  hot_ = nullptr;
}

MemBlockResource::FreeState MemBlockResource::FreeSlow(u32 offset) {
  u8* const payload = first_ + offset;
  if (hot_ == payload) {
    R_ASSERT_MSG(hot_ != payload, "MemBlockResource::Free: block %u given back twice",
                 offset / static_cast<u32>(elementSize_));
    return {freeTop_, hot_};
  }
  // A chain, or a block with every block already free: FreeChain checks
  // the room for the whole chain and reports when there is none.
  SpillHot();
  FreeChain(offset);
  // The stack never holds every block: the top one waits in the slot.
  if (freeTop_ == limit_) {
    hot_ = first_ + stack_[freeTop_];
    --freeTop_;
  }
  return {freeTop_, hot_};
}

void MemBlockResource::FreeChain(u32 offset) {
  // Count the chain first: it never holds more blocks than the pool, which
  // also stops a corrupted link from looping forever, and it must fit on the
  // stack whole.
  size_t length = 1;
  for (u32 at = offset; length <= static_cast<size_t>(count_);) {
    const u32 next = LinkAt(first_ + at);
    if (next == NO_BLOCK || next > bytes_ || (next - 1) % static_cast<u32>(elementSize_) != 0) break;
    at = next - 1;
    ++length;
  }
  if (length > static_cast<size_t>(count_) - freeTop_) {
    R_ASSERT_MSG(length <= static_cast<size_t>(count_) - freeTop_,
                 "MemBlockResource::Free: %u blocks given back with %u already free of %u",
                 static_cast<u32>(length), static_cast<u32>(freeTop_), static_cast<u32>(count_));
    return;
  }
  // The first block of the chain ends on top; every free block has link 0.
  size_t slot = freeTop_ + length + 1;
  u32 at = offset;
  for (size_t k = 0; k < length; ++k) {
    stack_[--slot] = at;
    const u32 next = LinkAt(first_ + at);
    SetLinkAt(first_ + at, NO_BLOCK);
    at = next - 1;
  }
  freeTop_ += length;
}

MemBlockResource::FreeState MemBlockResource::FreeForeign(const void* payload) const {
  if (payload) {
    const u64 address = reinterpret_cast<uintptr_t>(payload);
    R_ASSERT_MSG(payload == nullptr, "MemBlockResource::Free: %x%08x is not a block of this pool",
                 static_cast<u32>(address >> 32), static_cast<u32>(address));
  }
  return {freeTop_, hot_};
}

s32 MemBlockResource::CountFree() const { return static_cast<s32>(freeTop_ + (hot_ != nullptr)); }

s32 MemBlockResource::CountBeforeFree() const {
  if (hot_) return static_cast<s32>((hot_ - first_) / elementSize_);
  if (!first_ || freeTop_ == 0) return count_;
  return static_cast<s32>(stack_[freeTop_] / static_cast<u32>(elementSize_));
}

u32 GetMemoryUsed() { return 0; }

void MemOnProcessChange() {}
