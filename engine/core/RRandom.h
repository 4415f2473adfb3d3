#pragma once
// RRandom: the engine's xorshift generator over one 31-bit state word.
//
// Each draw does x ^= x >> 13, x ^= x << 18, x &= 0x7FFFFFFF, keeps x as the
// new state and returns it masked. A state of 0 would stay 0, so Seed (0)
// seeds 64250. The engine draws all its chances from the one global instance
// GetRandom() (GUI thread only, unguarded), which the game seeds from the
// millisecond clock at start-up.
#include "engine/core/Types.h"

class RRandom {
 public:
  enum : u32 { kZeroSeed = 64250 };

  RRandom() : state_(kZeroSeed) {}
  explicit RRandom(u32 seed) { Seed(seed); }

  void Seed(u32 seed) { state_ = seed ? seed : static_cast<u32>(kZeroSeed); }
  // Steps the generator and returns the new state AND mask.
  u32 Get(u32 mask);
  // Get (65535) / 65535: a float in [0, 1].
  f32 GetUnit();
  // min + unit * (max - min).
  f32 GetRange(f32 min, f32 max);
  // unit * range.
  f32 GetScaled(f32 range);
  // range * 0.5 - unit * range: between -range/2 and +range/2.
  f32 GetCentered(f32 range);

  u32 State() const { return state_; }

 private:
  u32 state_;
};

RRandom& GetRandom();
