/*
 * Holds the one generator that every caller of GetRandom shares, built at its first call, and the
 * float draws, each of which scales a 16-bit draw by 1/65535.
 */
#include "engine/core/RRandom.h"

RRandom& GetRandom() {
  static RRandom random;
  return random;
}

namespace {
const f32 kUnitScale = 1.0f / 65535.0f;
}

u32 RRandom::Get(u32 mask) {
  u32 x = state_;
  x ^= x >> 13;
  x ^= x << 18;
  x &= 0x7FFFFFFFu;
  state_ = x;
  return x & mask;
}

f32 RRandom::GetUnit() { return static_cast<f32>(Get(65535)) * kUnitScale; }

f32 RRandom::GetRange(f32 min, f32 max) { return min + GetUnit() * (max - min); }

f32 RRandom::GetScaled(f32 range) { return GetUnit() * range; }

f32 RRandom::GetCentered(f32 range) { return range * 0.5f - GetUnit() * range; }
