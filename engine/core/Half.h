#pragma once
// 16-bit half float (IEEE 754 half layout: 1 sign, 5 exponent bits with
// bias 15, 10 mantissa bits), converted by the table method. Float to half
// truncates the mantissa. The tables are compile-time constants, so the
// conversions work from the first instruction of the library.
#include "engine/core/Types.h"

struct RHalf {
  u16 bits;

  f32 ToFloat() const;
  void FromFloat(f32 f);
};
static_assert(sizeof(RHalf) == 2, "half float is 2 bytes");
