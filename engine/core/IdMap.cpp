/*
 * Implements IdMapBase's open-addressed table: SlotOf walks forward from an id's home to the id or
 * the first empty slot, and Insert and Set reserve first so at least half the slots stay empty and
 * every walk ends. Remove pulls later entries back into its gap.
 */
#include "engine/core/IdMap.h"

u32 IdMapBase::SlotOf(u32 id) const {
  u32 at = Home(id);
  while (m_slots[at].id && m_slots[at].id != id) at = (at + 1) & m_mask;
  return at;
}

void IdMapBase::Grow(size_t slots) {
  // Never fewer than 16 slots; e.g. Reserve(9) on 16 slots asks for 18, giving bits 5, 32 slots
  // and shift 27, so Home takes the top 5 hash bits.
  u32 bits = 4;
  while ((size_t{1} << bits) < slots) ++bits;
  std::vector<Slot> old;
  old.swap(m_slots);
  m_slots.assign(size_t{1} << bits, Slot{0u, nullptr});
  m_mask = (1u << bits) - 1u;
  m_shift = 32u - bits;
  // Each entry goes back through SlotOf because its home depends on the new shift.
  for (const Slot& s : old)
    if (s.id) m_slots[SlotOf(s.id)] = s;
}

void IdMapBase::Reserve(size_t n) {
  if (2 * n > m_slots.size()) Grow(2 * n);
}

bool IdMapBase::Insert(u32 id, void* value) {
  if (!id || !value) return false;
  Reserve(m_count + 1);
  Slot& s = m_slots[SlotOf(id)];
  if (s.id) return false;
  s = Slot{id, value};
  ++m_count;
  return true;
}

void IdMapBase::Set(u32 id, void* value) {
  if (!id) return;
  if (!value) {
    Remove(id, nullptr);
    return;
  }
  Reserve(m_count + 1);
  Slot& s = m_slots[SlotOf(id)];
  if (!s.id) ++m_count;
  s = Slot{id, value};
}

bool IdMapBase::Remove(u32 id, const void* value) {
  if (!id || m_slots.empty()) return false;
  u32 gap = SlotOf(id);
  if (!m_slots[gap].id || (value && m_slots[gap].value != value)) return false;
  // Entries after the gap whose home lies at or before it move back into it.
  for (u32 at = (gap + 1) & m_mask; m_slots[at].id; at = (at + 1) & m_mask) {
    const u32 home = Home(m_slots[at].id);
    // Distance from home to at against distance from the gap to at, along
    // the probe direction.
    if (((at - home) & m_mask) >= ((at - gap) & m_mask)) {
      m_slots[gap] = m_slots[at];
      gap = at;
    }
  }
  m_slots[gap] = Slot{0u, nullptr};
  --m_count;
  return true;
}

void IdMapBase::Clear() {
  for (Slot& s : m_slots) s = Slot{0u, nullptr};
  m_count = 0;
}
