#pragma once
// Fixed-size block pools.
//
// One allocation is carved into equal blocks that are handed out and taken
// back, so that objects created and destroyed often cost no allocation each.
// Every block starts with a 4-byte link word followed by the caller's
// payload; the element size is the payload plus the link word rounded up to
// a multiple of 16 bytes.
//
// The free blocks are kept on a stack of their byte offsets (held in the same
// allocation, after the blocks): the block on top is handed out first, and a
// block given back goes on top. Taking a block is one load from the stack,
// whose address does not depend on any earlier load.
//
// The block given back last is held apart, as the top of the stack, until
// another block comes back or a block is taken: a block taken and given back
// in turn (one particle, one list node) then passes through that one slot,
// and neither call reads a count the other has just written. A block given
// back while the slot is taken moves the slot's block onto the stack in the
// same inline call, so a burst of blocks given back costs one count update
// each and no call.
//
// The link word chains blocks taken together (Alloc(num)): it holds the byte
// offset of the next block of the chain plus one, and 0 ends a chain, so it
// stays 4 bytes wide with 64-bit pointers. A block handed out on its own has
// link 0. The blocks of one pool therefore span less than 4 GB.
//
// Free checks that the pointer is a payload of this pool. The check feeds
// only branches that are always taken the same way for a good pointer, so it
// stays off the path that hands blocks out and back.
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

  // Takes the block on top of the free stack: its payload, or null when
  // none is free.
  void* Alloc() {
    if (u8* hot = hot_) {  // the block given back last (its link word is 0)
      hot_ = nullptr;
      return hot;
    }
    size_t top = freeTop_;
    if (top == 0) return nullptr;
    u8* b = block_ + topOffset_;
    --top;
    freeTop_ = top;
    topOffset_ = stack_[top];  // the next one down (entry 0 is a spare)
    SetLinkAt(b, NO_BLOCK);
    return b + LINK_SIZE;
  }
  // Takes the first num free blocks as one chain (linked to each other, the
  // last one ending the chain) and returns the first payload; null, taking
  // nothing, when fewer than num are free. num must be at least 1.
  void* Alloc(s32 num);
  // Returns a block, or the whole chain that starts at it, to the free stack
  // (the first block of the chain on top). Null does nothing; a pointer that
  // is not a payload of this pool is reported and ignored, and so is a block
  // given back while the stack already holds every block.
  void Free(void* payload) {
    const uintptr_t at = OffsetOf(payload);
    if (!IsBlockOffset(at)) {
      if (payload) ReportForeign(payload);  // null, far outside any pool, does nothing
      return;
    }
    const u32 offset = static_cast<u32>(at);
    u8* const block = static_cast<u8*>(payload);
    // A plain block goes into the slot, and the block held there (if any)
    // onto the stack. A chain, the block held already, or a block given
    // back while none can be out go the slow way.
    if ((LinkAt(block_ + offset) == NO_BLOCK) & (freeTop_ < limit_)) {
      if (u8* const held = hot_) {
        const size_t top = freeTop_ + 1;
        if ((held == block) | (top >= limit_)) {
          FreeSlow(offset);
          return;
        }
        const u32 heldOffset = static_cast<u32>(held - block_ - LINK_SIZE);
        stack_[top] = heldOffset;
        topOffset_ = heldOffset;
        freeTop_ = top;
      }
      hot_ = block;
      return;
    }
    FreeSlow(offset);
  }

  s32 CountFree() const;
  u16 GetElementSize() const { return static_cast<u16>(elementSize_); }
  // Number of element steps from the start of the area to the block on top
  // of the free stack: count when there is no area or no free block, 0 when
  // the first block is next to be handed out.
  s32 CountBeforeFree() const;
  s32 Count() const { return count_; }
  // True when payload is the payload address of one of this pool's blocks.
  bool Owns(const void* payload) const { return IsBlockOffset(OffsetOf(payload)); }

 private:
  static const u32 NO_BLOCK = 0;            // link value that ends a chain

  // The link word is only ever read and written as a u32, so its stores
  // cannot be taken for stores to the pool's own size_t and pointer fields.
  static u32 LinkAt(const u8* b) { return *reinterpret_cast<const u32*>(b); }
  static void SetLinkAt(u8* b, u32 link) { *reinterpret_cast<u32*>(b) = link; }

  // Distance from the first payload: a block's byte offset when payload is
  // one of this pool's payloads.
  uintptr_t OffsetOf(const void* payload) const {
    return reinterpret_cast<uintptr_t>(payload) - reinterpret_cast<uintptr_t>(block_) - LINK_SIZE;
  }
  // True when offset is a block's offset. The element size is 2^shift x an
  // odd factor, so "offset / element is a whole number below count" is one
  // rotation and one multiplication by the factor's inverse modulo 2^64: low
  // bits an offset should not have are rotated to the top, and a value that
  // is no exact multiple of the odd factor gives a product of count or more
  // (a product q below count means the value is q x the factor, exactly).
  // That covers below the first block, beyond the area and no pool at all.
  bool IsBlockOffset(uintptr_t offset) const {
    const u64 o = offset;
    const u32 shift = static_cast<u32>(shift_);
    const u64 rotated = (o >> shift) | (o << ((64 - shift) & 63));
    return rotated * inverse_ < limit_;
  }
  void FreeSlow(u32 offset);
  void FreeChain(u32 offset);
  // Puts the block held apart onto the stack.
  void SpillHot();
  void ReportForeign(const void* payload) const;

  u8* block_ = nullptr;     // first block, inside area_
  u8* hot_ = nullptr;       // payload of the block given back last, or null
  // The free stack: offsets of the free blocks in stack_[1..freeTop_]
  // (stack_[0] is a spare that keeps Alloc free of a test), the top one
  // also in topOffset_, so that handing out a block does not wait for the
  // stack entry written when it was given back.
  u32* stack_ = nullptr;    // inside area_
  size_t freeTop_ = 0;      // number of entries on the stack
  size_t topOffset_ = 0;    // stack_[freeTop_] (not a u32: link stores cannot alias it)
  uintptr_t bytes_ = 0;     // count_ x elementSize_
  void* area_ = nullptr;    // what malloc returned
  s32 count_ = 0;
  s32 elementSize_ = 0;
  // What Free reads, kept in 64-bit fields: the stores of link words and
  // stack entries (u32) then cannot be taken for stores to them, so a loop
  // of Free calls loads them once.
  size_t limit_ = 0;        // count_
  u64 inverse_ = 0;         // inverse of the odd factor modulo 2^64
  size_t shift_ = 0;
};

// Memory hooks of the platform layer.
// Bytes in use as the host shows them: not tracked on this platform.
u32 GetMemoryUsed();
// Called by the process manager when a screen changes its process.
void MemOnProcessChange();
