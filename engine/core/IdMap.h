#pragma once
// Flat maps from 32-bit ids to pointers.
//
// One array of (id, pointer) slots, probed linearly from a multiplicative
// hash of the id: a lookup reads one or two neighbouring slots and no entry
// has an allocation of its own. The array doubles before more than half of
// it is used; a removal moves the entries that follow it back into the gap,
// so no slot is ever marked "deleted" and lookups stay short however often
// ids come and go. Id 0 is no id: it is never stored and finds nothing.
//
// The map owns nothing it points to. It belongs to one thread at a time.
#include <cstddef>
#include <vector>

#include "engine/core/Types.h"

class IdMapBase {
 public:
  void* Find(u32 id) const {
    if (!id || m_slots.empty()) return nullptr;
    for (u32 at = Home(id);; at = (at + 1) & m_mask) {
      const Slot& s = m_slots[at];
      if (s.id == id) return s.value;
      if (!s.id) return nullptr;
    }
  }
  // Stores value under id unless id is there already (the first one stays);
  // true when stored. Id 0 and a null value store nothing.
  bool Insert(u32 id, void* value);
  // Stores value under id, replacing what id had.
  void Set(u32 id, void* value);
  // Removes id when it holds value (or anything, for a null value); true
  // when removed.
  bool Remove(u32 id, const void* value);
  // No entries; the array stays for the next ones.
  void Clear();
  // Room for n entries without growing.
  void Reserve(size_t n);
  size_t Count() const { return m_count; }
  // Asks for the line where id's probe starts (a bulk filler a few entries
  // ahead of its inserts); does nothing on an empty map.
  void Prefetch(u32 id) const {
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[Home(id)], 1);
  }

 private:
  struct Slot {
    u32 id;
    void* value;
  };
  u32 Home(u32 id) const { return (id * 0x9E3779B1u) >> m_shift; }
  // The slot holding id, or the free slot where it would go.
  u32 SlotOf(u32 id) const;
  void Grow(size_t slots);

  std::vector<Slot> m_slots;
  u32 m_mask = 0;
  u32 m_shift = 32;
  size_t m_count = 0;
};

template <class T>
class IdMap {
 public:
  T* Find(u32 id) const { return static_cast<T*>(m_base.Find(id)); }
  bool Insert(u32 id, T* value) { return m_base.Insert(id, value); }
  void Set(u32 id, T* value) { m_base.Set(id, value); }
  bool Remove(u32 id, const T* value) { return m_base.Remove(id, value); }
  void Clear() { m_base.Clear(); }
  void Reserve(size_t n) { m_base.Reserve(n); }
  size_t Count() const { return m_base.Count(); }
  void Prefetch(u32 id) const { m_base.Prefetch(id); }

 private:
  IdMapBase m_base;
};
