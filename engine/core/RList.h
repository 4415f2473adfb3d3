#pragma once
// Bounded list of pointers. The block holds capacity + 1 slots and the slot
// after the last entry always holds null, so the list can be walked up to
// the first null.
#include <new>

#include "engine/core/Assert.h"
#include "engine/core/Types.h"

template <class P>
class RList {
 public:
  RList() = default;
  ~RList() { Destroy(); }
  RList(const RList&) = delete;
  RList& operator=(const RList&) = delete;

  // Allocates room for n entries (at most 65535). Returns false, with the
  // list left empty, when n is too large or memory fails.
  bool Init(u32 _n) {
    R_GUARD_V(_n<=(65535), false);
    Destroy();
    data = new (std::nothrow) P[_n + 1];
    R_GUARD_V(data!=(0) && "Memory Full", false);
    capacity = static_cast<u16>(_n);
    cursor = data;
    last = data + _n;
    data[0] = nullptr;
    return true;
  }

  void Destroy() {
    delete[] data;
    data = cursor = last = nullptr;
    capacity = 0;
  }

  // Appends p; false when the list is full or not initialised.
  bool Add(P p) {
    if (!data || cursor >= last) return false;
    *cursor++ = p;
    *cursor = nullptr;
    return true;
  }

  // Removes the first entry equal to p, keeping the order of the others.
  bool Remove(P p) {
    for (P* at = data; at && at < cursor; ++at) {
      if (*at != p) continue;
      for (; at + 1 <= cursor; ++at) *at = at[1];
      --cursor;
      return true;
    }
    return false;
  }

  void Clear() {
    if (!data) return;
    cursor = data;
    data[0] = nullptr;
  }

  s32 Count() const { return data ? static_cast<s32>(cursor - data) : 0; }
  u16 Capacity() const { return capacity; }
  P operator[](s32 i) const { return i >= 0 && i < Count() ? data[i] : nullptr; }
  P* begin() const { return data; }
  P* end() const { return cursor; }

 private:
  P* data = nullptr;
  P* cursor = nullptr;  // next free slot, always holding null
  P* last = nullptr;    // the last slot, kept for the terminating null
  u16 capacity = 0;
};
