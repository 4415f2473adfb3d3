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
// A block taken from the slot and given back before any other comes back
// (the usual way of a particle or a list node) is known to be out and a
// plain block: it goes back into the slot with no check at all.
//
// The stack never holds every block: while all are free, the top one waits
// in the slot. A block given back with the slot empty therefore always has
// room, and that path checks only that the block is one of this pool's and
// no chain.
//
// Every free block has link word 0 (see below), so taking a block writes
// nothing into it: a burst of blocks taken stores only the free count, which
// the compiler keeps in a register across a loop of inline calls. The rare
// ways of Free are calls that hand back the count and the slot they left,
// and the inline code stores them again: after any call the compiler knows
// both, so a loop of Free calls keeps them in registers too.
//
// The link word chains blocks taken together (Alloc(num)): it holds the byte
// offset of the next block of the chain plus one, and 0 ends a chain, so it
// stays 4 bytes wide with 64-bit pointers. A block handed out on its own has
// link 0, and so has every free block. The blocks of one pool therefore span
// less than 4 GB.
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
  bool IsCreated() const { return first_ != nullptr; }

  // Takes the block on top of the free stack: its payload, or null when
  // none is free.
  void* Alloc() {
    if (u8* const hot = hot_) {  // the block given back last
      hot_ = nullptr;
      lastOut_ = hot;
      return hot;
    }
    const size_t top = freeTop_;
    if (top == 0) return nullptr;
    freeTop_ = top - 1;
    return first_ + stack_[top];  // its link word is 0 already
  }
  // Takes the first num free blocks as one chain (linked to each other, the
  // last one ending the chain) and returns the first payload; null, taking
  // nothing, when fewer than num are free. num must be at least 1.
  void* Alloc(s32 num);
  // Returns a block, or the whole chain that starts at it, to the free stack
  // (the first block of the chain on top). Null does nothing; a pointer that
  // is not a payload of this pool is reported and ignored, and so is a block
  // given back twice in a row or while every block is already free.
  void Free(void* payload) {
    // Read before any branch, so that every way through knows both.
    u8* const held = hot_;
    const size_t top = freeTop_ + 1;
    u8* const block = static_cast<u8*>(payload);
    // The block the slot handed out last, given back with the slot empty:
    // nothing came back since it went out, so it is one of this pool's
    // plain blocks and out, and it needs no check.
    if ((block == lastOut_) & (held == nullptr)) {
      hot_ = block;
      return;
    }
    const uintptr_t at = OffsetOf(payload);
    if (!IsBlockOffset(at)) {
      Keep(FreeForeign(payload));  // null, far outside any pool, is no report
      return;
    }
    // A plain block goes into the slot, and the block held there (if any)
    // onto the stack. A chain, the block held already, or a block given
    // back while every block is free go the slow way.
    if (LinkAt(block) == NO_BLOCK) {
      if (!held) {
        hot_ = block;
        return;
      }
      if ((block != held) & (top < limit_)) {
        stack_[top] = static_cast<u32>(held - first_);
        freeTop_ = top;
        hot_ = block;
        return;
      }
    }
    Keep(FreeSlow(static_cast<u32>(at)));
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

  // The link word sits just before the payload. It is only ever read and
  // written as a u32, so its stores cannot be taken for stores to the
  // pool's own size_t and pointer fields.
  static u32 LinkAt(const u8* payload) { return *reinterpret_cast<const u32*>(payload - LINK_SIZE); }
  static void SetLinkAt(u8* payload, u32 link) { *reinterpret_cast<u32*>(payload - LINK_SIZE) = link; }

  // Distance from the first payload: a block's byte offset when payload is
  // one of this pool's payloads.
  uintptr_t OffsetOf(const void* payload) const {
    return reinterpret_cast<uintptr_t>(payload) - reinterpret_cast<uintptr_t>(first_);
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

  // What the rare ways of Free leave: the free count and the slot.
  struct FreeState {
    size_t top;
    u8* hot;
  };
  // Stores what a rare way of Free left (it stored the same itself): the
  // values are then known after the call, and a loop of Free calls keeps
  // them in registers instead of reading back what the last call stored.
  void Keep(FreeState state) {
    freeTop_ = state.top;
    hot_ = state.hot;
  }
  // Reports a pointer that is not a payload of this pool (null is none).
  FreeState FreeForeign(const void* payload) const;
  FreeState FreeSlow(u32 offset);
  void FreeChain(u32 offset);
  // Puts the block held apart onto the stack.
  void SpillHot();

  u8* first_ = nullptr;     // first payload, inside area_
  u8* hot_ = nullptr;       // payload of the block given back last, or null
  // The block the slot handed out last while the slot stayed empty since
  // (a block given back fills it, and it empties again only by handing out,
  // which sets this, or by moving its block onto the stack, which clears
  // this), or null.
  u8* lastOut_ = nullptr;
  // The free stack: offsets of the free blocks in stack_[1..freeTop_]
  // (stack_[0] is a spare), fewer than count_ of them.
  u32* stack_ = nullptr;    // inside area_
  size_t freeTop_ = 0;      // number of entries on the stack
  uintptr_t bytes_ = 0;     // count_ x elementSize_
  void* area_ = nullptr;    // what malloc returned
  s32 count_ = 0;
  s32 elementSize_ = 0;
  // What Free reads, kept in 64-bit fields: the stores of link words and
  // stack entries (u32) then cannot be taken for stores to them.
  size_t limit_ = 0;        // count_
  u64 inverse_ = 0;         // inverse of the odd factor modulo 2^64
  size_t shift_ = 0;
};

// Memory hooks of the platform layer.
// Bytes in use as the host shows them: not tracked on this platform.
u32 GetMemoryUsed();
// Called by the process manager when a screen changes its process.
void MemOnProcessChange();
