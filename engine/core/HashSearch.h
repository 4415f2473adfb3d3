#pragma once
// Bisection over runs sorted by 32-bit name hash (unsigned, ascending).
//
// Every sorted-by-hash table of the engine is searched here: the store's
// records and keys (RDb, in memory and in place in a loaded image), the
// archive directory (PakDAT) and the resource lists (RResourceList). The
// caller gives the count and a function reading the hash at an index, so the
// table keeps its own layout (structs, 12-byte file entries, a dense array).
//
// The search is branch-free: steps that each halve the range with a
// conditional move down to a run of at most 16 entries, which are then
// counted (independent reads) instead of halved further.
#include "engine/core/Types.h"

// The first index whose hash is not below hash (count when none).
template <class HashAt>
inline s32 LowerBoundHash(s32 count, u32 hash, HashAt hashAt) {
  if (count <= 0) return 0;
  s32 base = 0, n = count;
  while (n > 16) {
    const s32 half = n / 2;
    base = hashAt(base + half) < hash ? base + half : base;
    n -= half;
  }
  // Sixteen reads whatever n: the entries past the run are on the far side
  // of hash and those before it on the near side, so moving the window
  // keeps the count right and the loop has no data-dependent exit.
  if (count >= 16) {
    base = base < count - 16 ? base : count - 16;
    n = 16;
  }
  s32 below = 0;
  for (s32 i = 0; i < n; ++i) below += hashAt(base + i) < hash ? 1 : 0;
  return base + below;
}

// The first index whose hash is above hash (count when none): where an entry
// of that hash goes after those already there.
template <class HashAt>
inline s32 UpperBoundHash(s32 count, u32 hash, HashAt hashAt) {
  if (count <= 0) return 0;
  s32 base = 0, n = count;
  while (n > 16) {
    const s32 half = n / 2;
    base = hashAt(base + half) <= hash ? base + half : base;
    n -= half;
  }
  // Sixteen reads whatever n: the entries past the run are on the far side
  // of hash and those before it on the near side, so moving the window
  // keeps the count right and the loop has no data-dependent exit.
  if (count >= 16) {
    base = base < count - 16 ? base : count - 16;
    n = 16;
  }
  s32 notAbove = 0;
  for (s32 i = 0; i < n; ++i) notAbove += hashAt(base + i) <= hash ? 1 : 0;
  return base + notAbove;
}

// The index of the first entry of hash, or -1.
template <class HashAt>
inline s32 FindHashIndex(s32 count, u32 hash, HashAt hashAt) {
  const s32 at = LowerBoundHash(count, hash, hashAt);
  return at < count && hashAt(at) == hash ? at : -1;
}
