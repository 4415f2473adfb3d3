#pragma once
// Growable array of elements held by value.
//
// The block comes from malloc and grows by a fixed step of N slots (never by
// doubling): a new block is allocated, the old slots are copied bytewise and
// the old block is freed. Element types must therefore tolerate being moved
// bytewise. Elements are constructed in place when added and destroyed when
// removed or reset.
//
// A block can be borrowed (capacity 0 with a data pointer): it belongs to
// someone else, is read only for the array, never grows and is never freed
// by it.
//
// Misuse is reported through the assertion path; no operation then touches
// memory outside the block.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "engine/core/Assert.h"
#include "engine/core/Types.h"

template <class T, int N = 4>
class Array {
 public:
  Array() = default;
  explicit Array(s32 n) {
    if (n > 0) Realloc(n);
  }
  ~Array() { Reset(); }

  Array(const Array& other) { CopyFrom(other); }
  Array& operator=(const Array& other) {
    if (this != &other) {
      Reset();
      CopyFrom(other);
    }
    return *this;
  }
  Array(Array&& other) noexcept : data(other.data), capacity(other.capacity), count(other.count) {
    other.data = nullptr;
    other.capacity = other.count = 0;
  }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      Reset();
      std::swap(data, other.data);
      std::swap(capacity, other.capacity);
      std::swap(count, other.count);
    }
    return *this;
  }

  // Makes the array read the n elements at block, which it does not own.
  void Borrow(T* block, s32 n) {
    Reset();
    data = block;
    count = block && n > 0 ? n : 0;
  }
  bool IsBorrowed() const { return data != nullptr && capacity == 0; }

  // Drops the elements and the block, then makes room for n elements:
  // capacity n, count 0. False for a borrowed block or a failed allocation
  // (the array is empty then).
  bool Init(s32 n) {
    if (!Writable()) return false;
    Reset();
    return n <= 0 || Realloc(n);
  }

  // Changes the capacity. Shrinking destroys the elements beyond the new
  // capacity. Returns false (array unchanged) for a borrowed block, a
  // negative capacity or a failed allocation.
  bool Realloc(s32 newCapacity) {
    if (!Writable() || newCapacity < 0) return false;
    if (newCapacity == 0) {
      Reset();
      return true;
    }
    T* block = static_cast<T*>(std::malloc(static_cast<size_t>(newCapacity) * sizeof(T)));
    if (data) {
      // A failed allocation shows up here as a report; the old block stays.
      MEMCOPY(block, data, 0);
      if (!block) return false;
      for (s32 i = newCapacity; i < count; ++i) data[i].~T();
      if (count > newCapacity) count = newCapacity;
      const s32 keep = capacity < newCapacity ? capacity : newCapacity;
      std::memcpy(static_cast<void*>(block), static_cast<const void*>(data), static_cast<size_t>(keep) * sizeof(T));
      std::free(data);
    } else {
      if (!block) return false;
      count = 0;
    }
    data = block;
    capacity = newCapacity;
    return true;
  }

  bool Add(const T& value) {
    if (!Writable()) return false;
    if (count == capacity) {
      // The value may live in this array: copy it before the block moves.
      T copy(value);
      if (!Grow(N)) return false;
      new (static_cast<void*>(data + count)) T(std::move(copy));
    } else {
      new (static_cast<void*>(data + count)) T(value);
    }
    ++count;
    return true;
  }

  T* AddNew() {
    if (!Writable()) return nullptr;
    if (count + 1 > capacity && !Grow(N)) return nullptr;
    T* slot = new (static_cast<void*>(data + count)) T();
    ++count;
    return slot;
  }

  // Adds n default elements and returns the first of them (the end position
  // when n is below 1).
  T* AddN(s32 n) {
    if (n < 1) return data + count;
    if (!Writable()) return nullptr;
    if (n > 0x7FFFFFFF - capacity - N) {
      R_ASSERT_MSG(n <= 0x7FFFFFFF - capacity - N, "Array::AddN too many elements: %d", n);
      return nullptr;
    }
    if (count + n > capacity && !Grow(n + N)) return nullptr;
    T* first = data + count;
    for (s32 i = 0; i < n; ++i) new (static_cast<void*>(first + i)) T();
    count += n;
    return first;
  }

  // Opens a default element at index (0..count) and returns it for the
  // caller to fill; null for an index out of range.
  T* InsertAt(s32 index) {
    T* slot = Open(index);
    if (slot) new (static_cast<void*>(slot)) T();
    return slot;
  }
  // Inserts value before (or after) the element at position.
  T* InsertBefore(const T* position, const T& value) { return InsertValue(position ? position - data : -1, value); }
  T* InsertAfter(const T* position, const T& value) {
    if (!position || position < data || position >= data + count) return InsertValue(-1, value);
    return InsertValue(position - data + 1, value);
  }

  T& operator[](s32 idx) {
    const s32 cnt = count;
    R_GUARD_V_MSG(idx>=0 && idx<cnt, OutOfBounds(), "Array::[] index out of bounds!");
    return data[idx];
  }
  const T& operator[](s32 idx) const { return const_cast<Array*>(this)->operator[](idx); }

  // Removes the element; returns the same address (now holding the element
  // that followed), or null when it was the last one, or for null, an empty
  // array or a pointer outside the elements.
  T* Remove(T* element) {
    if (!element || count == 0) return nullptr;
    const ptrdiff_t offs = element - data;
    const s32 cnt = count;
    R_GUARD_V(offs>=0 && offs<cnt, nullptr);
    if (!Writable()) return nullptr;
    // Addressed through the array's own pointer: the element is known to lie
    // inside it now.
    T* const at = data + offs;
    at->~T();
    const s32 after = cnt - static_cast<s32>(offs) - 1;
    if (after > 0)
      std::memmove(static_cast<void*>(at), static_cast<const void*>(at + 1), static_cast<size_t>(after) * sizeof(T));
    --count;
    return after > 0 ? at : nullptr;
  }
  T* RemoveAt(s32 index) {
    if (index < 0 || index >= count) return nullptr;
    return Remove(data + index);
  }

  s32 Count() const { return count; }
  s32 Capacity() const { return capacity; }
  T* Data() { return data; }
  const T* Data() const { return data; }
  T* begin() { return data; }
  T* end() { return data + count; }
  const T* begin() const { return data; }
  const T* end() const { return data + count; }

  s32 IndexOf(const T& value) const {
    for (s32 i = 0; i < count; ++i)
      if (data[i] == value) return i;
    return -1;
  }
  T* At(s32 index) { return index >= 0 && index < count ? data + index : nullptr; }
  const T* At(s32 index) const { return index >= 0 && index < count ? data + index : nullptr; }

  // Destroys the elements and frees an owned block; a borrowed block is only
  // let go. The array is empty afterwards.
  void Reset() {
    if (capacity != 0) {
      for (s32 i = 0; i < count; ++i) data[i].~T();
      std::free(data);
    }
    data = nullptr;
    capacity = 0;
    count = 0;
  }
  void Clear() { Reset(); }

 private:
  bool Writable() const {
    R_ASSERT_MSG(!IsBorrowed(), "Array: the block is borrowed and read only");
    return !IsBorrowed();
  }
  bool Grow(s32 step) { return Realloc(capacity + step); }

  // Moves the elements from index up by one and returns the freed slot (raw).
  T* Open(s32 index) {
    const s32 cnt = count;
    R_GUARD_V_MSG(index >= 0 && index <= cnt, nullptr, "Array: insert position %d outside [0, %d]", index, cnt);
    if (!Writable()) return nullptr;
    if (count == capacity && !Grow(N)) return nullptr;
    if (index < count)
      std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index),
                   static_cast<size_t>(count - index) * sizeof(T));
    ++count;
    return data + index;
  }
  T* InsertValue(ptrdiff_t index, const T& value) {
    // The value may live in this array: copy it before the elements move.
    T copy(value);
    T* slot = Open(index < 0 || index > count ? -1 : static_cast<s32>(index));
    if (slot) new (static_cast<void*>(slot)) T(std::move(copy));
    return slot;
  }
  void CopyFrom(const Array& other) {
    if (other.count == 0 || !Realloc(other.count)) return;
    for (s32 i = 0; i < other.count; ++i) new (static_cast<void*>(data + i)) T(other.data[i]);
    count = other.count;
  }
  // What a bad index yields: a default element outside every block.
  static T& OutOfBounds() {
    static T dummy;
    dummy.~T();
    new (static_cast<void*>(&dummy)) T();
    return dummy;
  }

  T* data = nullptr;
  s32 capacity = 0;  // 0 with data set: a borrowed block
  s32 count = 0;
};
