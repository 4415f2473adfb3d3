#pragma once
// Fixed-size block pools.
//
// One allocation is carved into equal blocks that are handed out and taken
// back through an intrusive free list, so that objects created and destroyed
// often cost no allocation each. Every block starts with a 4-byte link word
// followed by the caller's payload; the element size is the payload plus the
// link word rounded up to a multiple of 16 bytes.
//
// The link word holds the number of the next block plus one (0 ends a list),
// so it stays 4 bytes wide with 64-bit pointers. The area is placed so that
// every payload starts on a 16-byte boundary.
//
// Pools belong to the thread that uses them (the GUI thread); they take no
// lock.
#include <cstdint>
#include <cstring>

#include "engine/core/Types.h"

class MemBlockResource {
 public:
  enum { LINK_SIZE = 4, ELEMENT_ALIGN = 16 };

  MemBlockResource() = default;
  ~MemBlockResource();
  MemBlockResource(const MemBlockResource&) = delete;
  MemBlockResource& operator=(const MemBlockResource&) = delete;

  // Element size of a pool whose payload is size bytes.
  static constexpr s32 ElementSizeFor(s32 size) { return (size + LINK_SIZE + ELEMENT_ALIGN - 1) & ~(ELEMENT_ALIGN - 1); }

  // Allocates count blocks for a payload of size bytes and links them all
  // into the free list in address order. A pool made before is freed first.
  // The alignment is not used (payloads are always 16-byte aligned). Returns
  // false, with the reason in the log, for a bad count or size or when the
  // memory cannot be had; the pool is then empty.
  bool Create(s32 count, s32 size, s32 alignment = ELEMENT_ALIGN);
  // Returns the area to the system; every block handed out becomes invalid.
  void Destroy();
  bool IsCreated() const { return block_ != nullptr; }

  // Takes one block off the free list: its payload, or null when none is free.
  void* Alloc() {
    if (freeHead_ == NO_BLOCK) return nullptr;
    u8* b = BlockAt(freeHead_ - 1);
    freeHead_ = LinkAt(b);
    SetLinkAt(b, NO_BLOCK);
    return b + LINK_SIZE;
  }
  // Takes the first num free blocks as one chain (linked to each other, the
  // last one ending the chain) and returns the first payload; null, taking
  // nothing, when fewer than num are free. num must be at least 1.
  void* Alloc(s32 num);
  // Returns a block, or the whole chain that starts at it, to the free list.
  // Null does nothing; a pointer that is not a payload of this pool is
  // reported and ignored.
  void Free(void* payload) {
    if (!payload) return;
    const s32 index = IndexOf(payload);
    if (index < 0) {
      ReportForeign(payload);
      return;
    }
    u8* b = BlockAt(static_cast<u32>(index));
    const u32 last = LinkAt(b) == NO_BLOCK ? static_cast<u32>(index) + 1 : LastOfChain(static_cast<u32>(index) + 1);
    SetLinkAt(BlockAt(last - 1), freeHead_);
    freeHead_ = static_cast<u32>(index) + 1;
  }

  s32 CountFree() const;
  u16 GetElementSize() const { return static_cast<u16>(elementSize_); }
  // Number of element steps from the start of the area to the free head:
  // count when there is no area or no free block, 0 when the first block
  // heads the free list.
  s32 CountBeforeFree() const;
  s32 Count() const { return count_; }
  // True when payload is the payload address of one of this pool's blocks.
  bool Owns(const void* payload) const { return IndexOf(payload) >= 0; }

 private:
  static const u32 NO_BLOCK = 0;  // link value that ends a list

  u8* BlockAt(u32 index) const { return block_ + static_cast<size_t>(index) * static_cast<size_t>(elementSize_); }
  static u32 LinkAt(const u8* b) {
    u32 link;
    std::memcpy(&link, b, sizeof link);
    return link;
  }
  static void SetLinkAt(u8* b, u32 link) { std::memcpy(b, &link, sizeof link); }
  u32 LinkOf(u32 index) const { return LinkAt(BlockAt(index)); }
  void SetLink(u32 index, u32 link) { SetLinkAt(BlockAt(index), link); }

  // Number of the block whose payload this is, or -1. The element size is
  // 2^shift x an odd factor, so the division is a shift and a multiplication
  // by the factor's inverse: an offset that is no exact multiple gives a
  // quotient beyond the block count.
  s32 IndexOf(const void* payload) const {
    const uintptr_t p = reinterpret_cast<uintptr_t>(payload);
    const uintptr_t first = reinterpret_cast<uintptr_t>(block_) + LINK_SIZE;
    if (!block_ || p < first) return -1;
    const u64 offset = static_cast<u64>(p - first);
    if (offset & lowMask_) return -1;
    const u64 index = (offset >> shift_) * inverse_;
    return index < static_cast<u64>(count_) ? static_cast<s32>(index) : -1;
  }
  u32 LastOfChain(u32 first) const;
  void ReportForeign(const void* payload) const;

  u8* block_ = nullptr;       // first block, inside area_
  void* area_ = nullptr;      // what malloc returned
  s32 count_ = 0;
  s32 elementSize_ = 0;
  u32 freeHead_ = NO_BLOCK;   // block number + 1 of the first free block
  u64 lowMask_ = 0;           // 2^shift - 1
  u64 inverse_ = 0;           // inverse of the odd factor modulo 2^64
  u32 shift_ = 0;
};

// Memory hooks of the platform layer.
// Bytes in use as the host shows them: not tracked on this platform.
u32 GetMemoryUsed();
// Called by the process manager when a screen changes its process.
void MemOnProcessChange();
