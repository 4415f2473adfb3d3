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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The same three over a dense array of hashes (the resource lists): the run
// of sixteen left by the halving is counted four hashes per compare.
inline s32 LowerBoundHashDense(const u32* h, s32 count, u32 hash) {
#if defined(__SSE2__)
  if (count < 16) return LowerBoundHash(count, hash, [h](s32 i) { return h[i]; });
  s32 base = 0, n = count;
  while (n > 16) {
    const s32 half = n / 2;
    base = h[base + half] < hash ? base + half : base;
    n -= half;
  }
  base = base < count - 16 ? base : count - 16;
  // Unsigned order through the signed compare: both sides with the top bit
  // flipped.
  const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i x = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(hash)), bias);
  const __m128i* run = reinterpret_cast<const __m128i*>(h + base);
  const __m128i b0 = _mm_cmpgt_epi32(x, _mm_xor_si128(_mm_loadu_si128(run), bias));
  const __m128i b1 = _mm_cmpgt_epi32(x, _mm_xor_si128(_mm_loadu_si128(run + 1), bias));
  const __m128i b2 = _mm_cmpgt_epi32(x, _mm_xor_si128(_mm_loadu_si128(run + 2), bias));
  const __m128i b3 = _mm_cmpgt_epi32(x, _mm_xor_si128(_mm_loadu_si128(run + 3), bias));
  // Each lane below hash is -1: the sum of the four, negated per lane.
  const __m128i sum = _mm_add_epi32(_mm_add_epi32(b0, b1), _mm_add_epi32(b2, b3));
  const __m128i pairs = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m128i all = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
  return base - _mm_cvtsi128_si32(all);
#else
  return LowerBoundHash(count, hash, [h](s32 i) { return h[i]; });
#endif
}

inline s32 UpperBoundHashDense(const u32* h, s32 count, u32 hash) {
  return UpperBoundHash(count, hash, [h](s32 i) { return h[i]; });
}

inline s32 FindHashIndexDense(const u32* h, s32 count, u32 hash) {
  const s32 at = LowerBoundHashDense(h, count, hash);
  return at < count && h[at] == hash ? at : -1;
}
