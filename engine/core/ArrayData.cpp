/*
 * Removes one fixed-size record from a byte array by shifting the later records down over it.
 */
#include "engine/core/ArrayData.h"

#include <cstddef>

#include "engine/core/Assert.h"

void* ArrayData::Remove(void* element) {
  if (!element || count == 0 || atom == 0) return nullptr;
  const ptrdiff_t bytes = static_cast<u8*>(element) - data;
  const ptrdiff_t offs = bytes < 0 ? -1 : bytes / atom;
  const s32 cnt = count;
  R_GUARD_V(offs>=0 && offs<cnt, nullptr);
  --count;
  // Removing the last record needs no move, so null means nothing followed it.
  if (offs == count) return nullptr;
  u8* at = data + offs * atom;
  std::memmove(at, at + atom, static_cast<size_t>(count - offs) * atom);
  return at;
}
