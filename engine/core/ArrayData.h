#pragma once
// Array of elements whose size is chosen at run time (the key tracks of
// actor timelines). The element at index i starts at data + i x atom size.
// The array does not own its block: its users allocate and free it.
#include <cstring>

#include "engine/core/Types.h"

class ArrayData {
 public:
  ArrayData() = default;
  ArrayData(void* block, u16 atomSize, u16 n) : data(static_cast<u8*>(block)), atom(atomSize), count(n) {}

  void Set(void* block, u16 atomSize, u16 n) {
    data = static_cast<u8*>(block);
    atom = atomSize;
    count = n;
  }

  // Removes the element at element: count - 1 and the later elements move
  // down by one. Returns element (now the one that followed), or null when
  // the removed element was the last one, for null, for an empty array and
  // for a pointer outside the elements (reported).
  void* Remove(void* element);

  void* At(s32 index) const {
    return index >= 0 && index < count ? data + static_cast<size_t>(index) * atom : nullptr;
  }
  u16 Count() const { return count; }
  u16 AtomSize() const { return atom; }
  u8* Data() const { return data; }

  // Open to the users, whose own operations (adding, iterating) work on them.
  u8* data = nullptr;
  u16 atom = 0;
  u16 reserved = 0;  // kept for the users' layout; not used by the array
  u16 count = 0;
};
