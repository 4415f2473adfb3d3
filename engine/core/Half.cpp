/*
 * Converts between 16-bit half floats and 32-bit floats with look-up tables built at compile time.
 * ToFloat uses the half's top six bits (sign and exponent) to pick an exponent word and, through
 * offset, either the zero/denormal part or the normal part of the mantissa table. FromFloat uses
 * the float's top nine bits to pick a base half and a shift for the 23-bit mantissa.
 */
#include "engine/core/Half.h"

#include "engine/core/FastMath.h"

namespace {
struct HalfTables {
  u32 mantissa[2048];
  u32 exponent[64];
  u16 offset[64];
  u16 base[512];
  u8 shift[512];
};

// Normalises a nonzero denormal mantissa: it shifts up until the 0x800000 bit is set, lowering the
// exponent once per shift, then drops that bit.
constexpr u32 DenormalMantissa(u32 i) {
  u32 m = i << 13;
  u32 e = 0;
  while (!(m & 0x800000u)) {
    m <<= 1;
    e -= 0x800000u;
  }
  return (m & ~0x800000u) | (e + 0x38800000u);
}

constexpr HalfTables BuildTables() {
  HalfTables t{};
  t.mantissa[0] = 0;
  for (u32 i = 1; i < 1024; ++i) t.mantissa[i] = DenormalMantissa(i);
  for (u32 i = 1024; i < 2048; ++i) t.mantissa[i] = 0x38000000u + ((i - 1024) << 13);

  t.exponent[0] = 0;
  for (u32 i = 1; i <= 30; ++i) t.exponent[i] = i << 23;
  t.exponent[31] = 0x47800000u;
  t.exponent[32] = 0x80000000u;
  for (u32 i = 33; i <= 62; ++i) t.exponent[i] = 0x80000000u + ((i - 32) << 23);
  t.exponent[63] = 0xC7800000u;

  for (u32 i = 0; i < 64; ++i) t.offset[i] = (i == 0 || i == 32) ? 0 : 1024;

  for (s32 i = 0; i < 256; ++i) {
    s32 e = i - 127;
    u16 base = 0;
    u8 shift = 24;
    if (e < -24) {
      base = 0x0000;
      shift = 24;
    } else if (e < -14) {
      base = (u16)(0x0400 >> (-e - 14));
      shift = (u8)(-e - 1);
    } else if (e <= 15) {
      base = (u16)((e + 15) << 10);
      shift = 13;
    } else if (e < 128) {
      base = 0x7C00;
      shift = 24;
    } else {
      base = 0x7C00;
      shift = 13;
    }
    t.base[i] = base;
    t.base[i | 0x100] = (u16)(base | 0x8000);
    t.shift[i] = shift;
    t.shift[i | 0x100] = shift;
  }
  return t;
}

constexpr HalfTables kTables = BuildTables();
}  // namespace

f32 RHalf::ToFloat() const {
  u32 top = bits >> 10;
  // Example: 0x3C00 gives top 15 and offset 1024, so mantissa[1024] 0x38000000 plus exponent[15]
  // 0x07800000 makes 0x3F800000, which is 1.0f.
  return BitsToFloat(kTables.mantissa[kTables.offset[top] + (bits & 0x3FFu)] + kTables.exponent[top]);
}

void RHalf::FromFloat(f32 f) {
  u32 b = FloatBits(f);
  u32 top = b >> 23;
  bits = (u16)(kTables.base[top] + ((b & 0x7FFFFFu) >> kTables.shift[top]));
}
