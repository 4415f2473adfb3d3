#include "engine/core/DMA_Class.h"

#include "engine/core/Assert.h"

uintptr_t DMA_Class::Queue(const void* src, void* dst, u32 size) {
  R_ASSERT(dst!=(0) && "DMA_Class::Queue");
  R_ASSERT(src!=(0) && "DMA_Class::Queue");
  if (count_ >= MAX_ENTRIES) return QUEUE_FULL;
  Entry* e = &entries_[write_];
  e->src = src;
  e->dst = dst;
  e->size = size;
  write_ = (write_ + 1) % MAX_ENTRIES;
  ++count_;
  return reinterpret_cast<uintptr_t>(e);
}

void DMA_Class::Tranfer() {
  // The newest entry sits just before the write position.
  for (s32 i = 0; i < count_; ++i) {
    const Entry& e = entries_[(write_ - 1 - i + MAX_ENTRIES) % MAX_ENTRIES];
    MEMCOPY(e.dst, e.src, e.size);  // a null pointer is reported and skipped
  }
  Reset();
}

void DMA_Class::Reset() {
  count_ = 0;
  write_ = 0;
}

DMA_Class& DMA_Class::Instance() {
  static DMA_Class queue;
  return queue;
}
