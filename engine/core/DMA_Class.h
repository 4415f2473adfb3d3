#pragma once
// A queue of deferred block copies, performed together on request in the
// manner of a console's DMA transfers. One process-wide queue of 256 entries,
// used from the GUI thread only.
#include <cstdint>

#include "engine/core/Types.h"

class DMA_Class {
 public:
  enum { MAX_ENTRIES = 256 };
  // What Queue answers when the queue is full.
  static constexpr uintptr_t QUEUE_FULL = MAX_ENTRIES;

  struct Entry {
    const void* src;
    void* dst;
    u32 size;
  };

  // Queues a copy of size bytes from src to dst; both must be non-null.
  // Returns the address of the stored entry, or QUEUE_FULL (queuing nothing)
  // when 256 copies are already waiting.
  uintptr_t Queue(const void* src, void* dst, u32 size);
  // Performs every queued copy, newest first, then empties the queue.
  void Tranfer();
  // Empties the queue without copying.
  void Reset();

  s32 Count() const { return count_; }

  static DMA_Class& Instance();

 private:
  Entry entries_[MAX_ENTRIES] = {};
  s32 count_ = 0;
  s32 write_ = 0;
};
