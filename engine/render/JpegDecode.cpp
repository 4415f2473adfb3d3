#include "engine/render/JpegDecode.h"
#include "engine/render/ColorConvert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "pixel words are written as bytes R, G, B, A on a little-endian machine"
#endif

namespace {

// zigzag index -> natural (row-major) position
constexpr u8 kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// AAN scale factors in 14-bit fixed point: 16384 x A(row) x A(column),
// A(0) = 1, A(k) = sqrt(2) x cos(k x pi / 16).
struct AanScales {
  u16 v[64];
  AanScales() {
    double a[8];
    a[0] = 1.0;
    for (int k = 1; k < 8; ++k) a[k] = std::sqrt(2.0) * std::cos(k * M_PI / 16.0);
    for (int p = 0; p < 64; ++p) v[p] = (u16)std::lround(16384.0 * a[p >> 3] * a[p & 7]);
  }
};
const AanScales& Aan() {
  static const AanScales s;
  return s;
}

constexpr int kFastBits = 9;

}  // namespace

// The per-call state of the decoder.
struct JpegDecoder {
  struct HuffTable {
    bool defined;
    u16 fast[1 << kFastBits];  // (length << 8) | symbol; 0: longer code or none
    // Code and value bits decoded at once when both fit in the look-ahead;
    // 0: not there. AC tables: (value << 16) | (run << 8) | bits, where
    // sixteen zeros are a run of 15 before a 0 and the end of the block a run
    // of 63 (past the block's end from any position). DC tables:
    // (difference << 16) | bits.
    s32 fastCoef[1 << kFastBits];
    s32 maxcode[17];           // last code of each length, -1 when none
    s32 valoffset[17];         // symbol index of a code = valoffset[length] + code
    u16 total;
    u8 symbols[256];
  };

  struct Component {
    u8 id, h, v, tq, td, ta;
    s16 pred;
  };

  const u8* p;
  const u8* end;
  u64 buf;           // unread bits, left-aligned
  s32 nbits;         // how many of them are valid
  s32 padBytes;      // zero bytes fed in past a marker or the end of the data
  bool atMarker;     // the entropy data stopped at a marker (or the data ended)

  u16 width, height;
  u8 ncomp;
  bool haveFrame;
  Component comp[3];
  u16 quant[4][64];
  bool quantDefined[4];
  HuffTable dc[4], ac[4];
  u16 restartInterval;

  const u32* palette;
  u16 paletteCount;
  u8* cache;  // 32768 nearest-colour answers (255 = not searched yet)
};

void JpegDecoderDeleter::operator()(JpegDecoder* d) const {
  if (!d) return;
  std::free(d->cache);
  std::free(d);
}

namespace {

using Decoder = JpegDecoder;
using HuffTable = JpegDecoder::HuffTable;
using Component = JpegDecoder::Component;

inline u16 BE16(const u8* q) { return (u16)((q[0] << 8) | q[1]); }

inline s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ---------------------------------------------------------------------------
// Entropy-coded bits

void Fill(Decoder& d) {
  // Fast path: the next eight bytes hold no 0xFF, so no stuffing and no marker.
  if (!d.atMarker && d.end - d.p >= 8) {
    u64 w;
    std::memcpy(&w, d.p, 8);
    const u64 inv = ~w;
    if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) == 0) {
      const s32 take = (63 - d.nbits) >> 3;  // whole bytes that fit
      if (take > 0) {
        w = __builtin_bswap64(w);
        w = take == 8 ? w : (w >> (64 - 8 * take)) << (64 - 8 * take);
        d.buf |= w >> d.nbits;
        d.nbits += 8 * take;
        d.p += take;
      }
      return;
    }
  }
  while (d.nbits <= 56) {
    u32 b = 0;
    if (d.atMarker || d.p >= d.end) {
      d.atMarker = true;
      ++d.padBytes;
    } else {
      b = *d.p;
      if (b == 0xFF) {
        if (d.p + 1 >= d.end) {
          d.atMarker = true;
          ++d.padBytes;
          b = 0;
        } else {
          const u8 next = d.p[1];
          if (next == 0x00) {
            d.p += 2;  // stuffed byte
          } else if (next == 0xFF) {
            ++d.p;  // fill byte before a marker
            continue;
          } else {
            d.atMarker = true;  // a marker: stop here, feed zeros
            ++d.padBytes;
            b = 0;
          }
        }
      } else {
        ++d.p;
      }
    }
    d.buf |= (u64)b << (56 - d.nbits);
    d.nbits += 8;
  }
}

inline u32 GetBits(Decoder& d, u32 n) {  // 1..16 bits, MSB first
  if (d.nbits < (s32)n) Fill(d);
  const u32 v = (u32)(d.buf >> (64 - n));
  d.buf <<= n;
  d.nbits -= (s32)n;
  return v;
}

inline s32 Extend(u32 v, u32 n) {
  return v < (1u << (n - 1)) ? (s32)v - (s32)(1u << n) + 1 : (s32)v;
}

inline s32 ReceiveExtend(Decoder& d, u32 n) {
  if (n == 0) return 0;
  if (n > 16) n = 16;
  return Extend(GetBits(d, n), n);
}

// Symbol or -1 when the next 16 bits match no code.
inline s32 DecodeHuffman(Decoder& d, const HuffTable& t) {
  if (d.nbits < 16) Fill(d);
  const u16 e = t.fast[d.buf >> (64 - kFastBits)];
  if (e) {
    const u32 len = e >> 8;
    d.buf <<= len;
    d.nbits -= (s32)len;
    return e & 255;
  }
  const u32 code16 = (u32)(d.buf >> 48);
  for (u32 l = kFastBits + 1; l <= 16; ++l) {
    const s32 code = (s32)(code16 >> (16 - l));
    if (code <= t.maxcode[l]) {
      const s32 index = t.valoffset[l] + code;
      d.buf <<= l;
      d.nbits -= (s32)l;
      if (index < 0 || index >= t.total) return -1;
      return t.symbols[index];
    }
  }
  d.buf <<= 16;
  d.nbits -= 16;
  return -1;
}

// Bits taken from the zero padding after the data: the stream ran dry.
inline bool RanDry(const Decoder& d) { return d.padBytes * 8 - d.nbits > 64; }

void Restart(Decoder& d) {
  d.buf = 0;
  d.nbits = 0;
  d.padBytes = 0;
  if (!d.atMarker) {
    // Damaged interval: look for the next marker.
    while (d.p + 1 < d.end && !(d.p[0] == 0xFF && d.p[1] != 0x00 && d.p[1] != 0xFF)) ++d.p;
  }
  if (d.p + 1 < d.end && d.p[0] == 0xFF && d.p[1] >= 0xD0 && d.p[1] <= 0xD7) {
    d.p += 2;
    d.atMarker = false;
  }
  for (Component& c : d.comp) c.pred = 0;
}

// ---------------------------------------------------------------------------
// Blocks

void IdctBlock(const s16* coef, s8* output, const u16* table, u32 rows, u32 cols);

// Bit r of the low byte: the coefficient at zigzag index k lies in row r; bit
// c of the high byte: in column c.
struct RowColBits {
  u16 v[64];
  constexpr RowColBits() : v() {
    for (int k = 0; k < 64; ++k)
      v[k] = (u16)((1u << (kZigzag[k] >> 3)) | (1u << (8 + (kZigzag[k] & 7))));
  }
};
constexpr RowColBits kRowCol;

inline void ClearCoefficients(s16* coef) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 8
  for (int i = 0; i < 64; i += 8) _mm_store_si128((__m128i*)(coef + i), zero);
#else
  std::memset(coef, 0, 64 * sizeof(s16));
#endif
}

void DecodeBlock(Decoder& d, Component& c, s8* out) {
  alignas(16) s16 coef[64];
  ClearCoefficients(coef);
  const u16* q = d.quant[c.tq];

  // The DC difference: from the look-ahead when it holds code and value.
  if (d.nbits < 16) Fill(d);
  const HuffTable& dct = d.dc[c.td];
  const s32 dcE = dct.fastCoef[d.buf >> (64 - kFastBits)];
  s32 s = 0;
  if (dcE) {
    d.buf <<= dcE & 255;
    d.nbits -= dcE & 255;
    c.pred = (s16)(c.pred + (dcE >> 16));
  } else {
    s = DecodeHuffman(d, dct);
    if (s >= 0) c.pred = (s16)(c.pred + ReceiveExtend(d, (u32)s));
  }
  coef[0] = c.pred;
  // Which coefficient rows (low byte) and columns (high byte) hold values.
  u32 rowCol = kRowCol.v[0];
  if (s >= 0) {
    const HuffTable& act = d.ac[c.ta];
    // The bit buffer lives in registers through the loop; the decoder's copy
    // is brought up to date around the calls that read bits themselves.
    u64 buf = d.buf;
    s32 nbits = d.nbits;
    for (u32 k = 1; k < 64;) {
      if (nbits < 16) {
        d.buf = buf;
        d.nbits = nbits;
        Fill(d);
        buf = d.buf;
        nbits = d.nbits;
      }
      const s32 e = act.fastCoef[buf >> (64 - kFastBits)];
      if (e) {
        const u32 bits = (u32)e & 255;
        buf <<= bits;
        nbits -= (s32)bits;
        k += ((u32)e >> 8) & 63;
        if (k >= 64) break;
        const s16 value = (s16)(e >> 16);
        coef[kZigzag[k]] = value;
        rowCol |= kRowCol.v[k] & (0u - (u32)(value != 0));  // no mark for sixteen zeros
        ++k;
        continue;
      }
      d.buf = buf;
      d.nbits = nbits;
      const s32 rs = DecodeHuffman(d, act);
      const u32 r = (u32)rs >> 4, n = (u32)rs & 15;
      const s32 value = rs > 0 && n ? ReceiveExtend(d, n) : 0;
      buf = d.buf;
      nbits = d.nbits;
      if (rs < 0) break;
      if (n) {
        k += r;
        if (k >= 64) break;
        coef[kZigzag[k]] = (s16)value;
        rowCol |= kRowCol.v[k];
        ++k;
      } else if (r == 15) {
        k += 16;
      } else {
        break;
      }
    }
    d.buf = buf;
    d.nbits = nbits;
  }
  if (rowCol == kRowCol.v[0]) {
    // Only the DC term: the whole inverse transform gives one value.
    s32 v = coef[0] * (s32)q[0];
    v = Clamp(v, -32768, 32767);
    const s8 o = (s8)Clamp((s32)(s16)v >> 5, -128, 127);
    std::memset(out, (u8)o, 64);
    return;
  }
  IdctBlock(coef, out, q, rowCol & 255, rowCol >> 8);
}

// ---------------------------------------------------------------------------
// Pixels

struct ChromaOffsets {
  s32 r, g, b;
};
inline ChromaOffsets Chroma(s32 cb, s32 cr) {
  // (((Y + 128) << 12) + X) >> 12 == (Y + 128) + (X >> 12): offsets per chroma pair.
  return {(5743 * cr) >> 12, (-1416 * cb - 2927 * cr) >> 12, (7254 * cb) >> 12};
}

inline u32 PixelRGB(s32 y, const ChromaOffsets& o) {
  const s32 r = Clamp(y + o.r, 0, 255), g = Clamp(y + o.g, 0, 255), b = Clamp(y + o.b, 0, 255);
  return 0xFF000000u | ((u32)b << 16) | ((u32)g << 8) | (u32)r;
}

u32 PaletteIndex(Decoder& d, s32 y, const ChromaOffsets& o) {
  const s32 r5 = Clamp((y + o.r + 3) >> 3, 0, 31);
  const s32 g5 = Clamp((y + o.g + 3) >> 3, 0, 31);
  const s32 b5 = Clamp((y + o.b + 3) >> 3, 0, 31);
  u8& slot = d.cache[(b5 << 10) + (g5 << 5) + r5];
  if (slot < 255) return slot;
  const u32 index = JpegNearestPaletteIndex(r5 * 8, g5 * 8, b5 * 8, d.palette, d.paletteCount);
  slot = (u8)index;
  return index;
}

// Writes one MCU of w x h pixels (already clipped to the picture). H x V luma
// blocks in raster order; each chroma sample covers H x V pixels.
template <int H, int V, bool kPalette>
void WriteMcu(Decoder* d, const s8 (*yb)[64], const s8* cb, const s8* cr, u32* out, u32 stride,
              u32 w, u32 h) {
  for (u32 py = 0; py < h; ++py) {
    u32* row = out + (size_t)py * stride;
    const s8* crow = cb + (py / V) * 8;
    const s8* rrow = cr + (py / V) * 8;
    const u32 yoff = (py & 7) * 8;
    const s8(*yrow)[64] = yb + (py >> 3) * H;
    for (u32 px = 0; px < w; ++px) {
      const s32 y = yrow[px >> 3][yoff + (px & 7)] + 128;
      const ChromaOffsets o = Chroma(crow[px / H], rrow[px / H]);
      if (kPalette)
        row[px] = d->palette[PaletteIndex(*d, y, o)];
      else
        row[px] = PixelRGB(y, o);
    }
  }
}

// Full 8 x 8 luma blocks of 1x1 or 2x2 MCUs without a palette: one chroma
// conversion per chroma sample.
#ifndef __SSE2__
template <int S>
void WriteMcuFast(const s8 (*yb)[64], const s8* cb, const s8* cr, u32* out, u32 stride) {
  for (u32 cy = 0; cy < 8; ++cy) {
    for (u32 cx = 0; cx < 8; ++cx) {
      const ChromaOffsets o = Chroma(cb[cy * 8 + cx], cr[cy * 8 + cx]);
      for (u32 sy = 0; sy < (u32)S; ++sy) {
        const u32 py = cy * S + sy;
        const s8* ys = yb[(py >> 3) * S] + (py & 7) * 8;
        u32* row = out + (size_t)py * stride;
        for (u32 sx = 0; sx < (u32)S; ++sx) {
          const u32 px = cx * S + sx;
          row[px] = PixelRGB(ys[((px >> 3) * 64) + (px & 7)] + 128, o);
        }
      }
    }
  }
}
#endif

#ifdef __SSE2__
// Whole MCUs without a palette, 8 or 16 pixels a row at a time. Adding the
// chroma offset to Y + 128 and saturating to 0..255 is the clamped
// conversion above.
template <int H, int V>
void WriteMcuSse2(const s8 (*yb)[64], const s8* cb, const s8* cr, u32* out, u32 stride) {
  // The chroma offsets of Chroma(), eight at a time: each is a sum of
  // products of (Cb, Cr) pairs shifted right by 12, exact in 32-bit lanes.
  alignas(16) s16 ro[64], go[64], bo[64];
  const __m128i kR = _mm_set_epi16(5743, 0, 5743, 0, 5743, 0, 5743, 0);
  const __m128i kG = _mm_set_epi16(-2927, -1416, -2927, -1416, -2927, -1416, -2927, -1416);
  const __m128i kB = _mm_set_epi16(0, 7254, 0, 7254, 0, 7254, 0, 7254);
#pragma GCC unroll 8
  for (int i = 0; i < 64; i += 8) {
    const __m128i b8 = _mm_loadl_epi64((const __m128i*)(cb + i));
    const __m128i r8 = _mm_loadl_epi64((const __m128i*)(cr + i));
    const __m128i b16 = _mm_srai_epi16(_mm_unpacklo_epi8(b8, b8), 8);
    const __m128i r16 = _mm_srai_epi16(_mm_unpacklo_epi8(r8, r8), 8);
    const __m128i lo = _mm_unpacklo_epi16(b16, r16), hi = _mm_unpackhi_epi16(b16, r16);
    _mm_store_si128((__m128i*)(ro + i), _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(lo, kR), 12),
                                                         _mm_srai_epi32(_mm_madd_epi16(hi, kR), 12)));
    _mm_store_si128((__m128i*)(go + i), _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(lo, kG), 12),
                                                         _mm_srai_epi32(_mm_madd_epi16(hi, kG), 12)));
    _mm_store_si128((__m128i*)(bo + i), _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(lo, kB), 12),
                                                         _mm_srai_epi32(_mm_madd_epi16(hi, kB), 12)));
  }
  const __m128i k128 = _mm_set1_epi16(128);
  const __m128i alpha = _mm_set1_epi8((char)0xFF);
  for (int py = 0; py < 8 * V; ++py) {
    const int crow = (py / V) * 8;
    const __m128i r8 = _mm_load_si128((const __m128i*)(ro + crow));
    const __m128i g8 = _mm_load_si128((const __m128i*)(go + crow));
    const __m128i b8 = _mm_load_si128((const __m128i*)(bo + crow));
    u32* row = out + (size_t)py * stride;
    for (int bx = 0; bx < H; ++bx) {
      const __m128i y8 = _mm_loadl_epi64((const __m128i*)(yb[(py >> 3) * H + bx] + (py & 7) * 8));
      const __m128i y = _mm_add_epi16(_mm_srai_epi16(_mm_unpacklo_epi8(y8, y8), 8), k128);
      __m128i rr = r8, gg = g8, bb = b8;
      if (H == 2) {
        rr = bx ? _mm_unpackhi_epi16(r8, r8) : _mm_unpacklo_epi16(r8, r8);
        gg = bx ? _mm_unpackhi_epi16(g8, g8) : _mm_unpacklo_epi16(g8, g8);
        bb = bx ? _mm_unpackhi_epi16(b8, b8) : _mm_unpacklo_epi16(b8, b8);
      }
      const __m128i r = _mm_packus_epi16(_mm_add_epi16(y, rr), _mm_setzero_si128());
      const __m128i g = _mm_packus_epi16(_mm_add_epi16(y, gg), _mm_setzero_si128());
      const __m128i b = _mm_packus_epi16(_mm_add_epi16(y, bb), _mm_setzero_si128());
      const __m128i rg = _mm_unpacklo_epi8(r, g);
      const __m128i ba = _mm_unpacklo_epi8(b, alpha);
      _mm_storeu_si128((__m128i*)(row + bx * 8), _mm_unpacklo_epi16(rg, ba));
      _mm_storeu_si128((__m128i*)(row + bx * 8 + 4), _mm_unpackhi_epi16(rg, ba));
    }
  }
}
#endif

template <bool kPalette>
void WriteGrey(Decoder& d, const s8* yb, u32* out, u32 stride, u32 w, u32 h) {
  const ChromaOffsets o = {0, 0, 0};
  for (u32 py = 0; py < h; ++py) {
    u32* row = out + (size_t)py * stride;
    for (u32 px = 0; px < w; ++px) {
      const s32 y = yb[py * 8 + px] + 128;
      row[px] = kPalette ? d.palette[PaletteIndex(d, y, o)] : PixelRGB(y, o);
    }
  }
}

template <int H, int V, bool kPalette>
bool DecodeColourScan(Decoder& d, u32* pixels) {
  alignas(16) s8 yb[4][64];
  alignas(16) s8 cb[64], cr[64];
  const u32 mcuW = 8 * H, mcuH = 8 * V;
  const u32 mcusX = (d.width + mcuW - 1) / mcuW, mcusY = (d.height + mcuH - 1) / mcuH;
  u32 count = 0;
  for (u32 my = 0; my < mcusY; ++my) {
    for (u32 mx = 0; mx < mcusX; ++mx, ++count) {
      if (d.restartInterval && count && count % d.restartInterval == 0) Restart(d);
      for (int b = 0; b < H * V; ++b) DecodeBlock(d, d.comp[0], yb[b]);
      DecodeBlock(d, d.comp[1], cb);
      DecodeBlock(d, d.comp[2], cr);
      if (RanDry(d)) return false;
      const u32 x0 = mx * mcuW, y0 = my * mcuH;
      const u32 w = d.width - x0 < mcuW ? d.width - x0 : mcuW;
      const u32 h = d.height - y0 < mcuH ? d.height - y0 : mcuH;
      u32* out = pixels + (size_t)y0 * d.width + x0;
#ifdef __SSE2__
      if (!kPalette && w == mcuW && h == mcuH)
        WriteMcuSse2<H, V>(yb, cb, cr, out, d.width);
      else
#else
      if (!kPalette && H == V && w == mcuW && h == mcuH)
        WriteMcuFast<H>(yb, cb, cr, out, d.width);
      else
#endif
        WriteMcu<H, V, kPalette>(&d, yb, cb, cr, out, d.width, w, h);
    }
  }
  return true;
}

template <bool kPalette>
bool DecodeGreyScan(Decoder& d, u32* pixels) {
  alignas(16) s8 yb[64];
  const u32 bx = (d.width + 7u) / 8u, by = (d.height + 7u) / 8u;
  u32 count = 0;
  for (u32 y = 0; y < by; ++y) {
    for (u32 x = 0; x < bx; ++x, ++count) {
      if (d.restartInterval && count && count % d.restartInterval == 0) Restart(d);
      DecodeBlock(d, d.comp[0], yb);
      if (RanDry(d)) return false;
      const u32 w = d.width - x * 8 < 8 ? d.width - x * 8 : 8;
      const u32 h = d.height - y * 8 < 8 ? d.height - y * 8 : 8;
      WriteGrey<kPalette>(d, yb, pixels + (size_t)y * 8 * d.width + x * 8, d.width, w, h);
    }
  }
  return true;
}

bool DecodeScan(Decoder& d, u32* pixels) {
  const bool pal = d.palette != nullptr;
  if (d.ncomp == 1) return pal ? DecodeGreyScan<true>(d, pixels) : DecodeGreyScan<false>(d, pixels);
  const int h = d.comp[0].h, v = d.comp[0].v;
  if (h == 1 && v == 1) return pal ? DecodeColourScan<1, 1, true>(d, pixels) : DecodeColourScan<1, 1, false>(d, pixels);
  if (h == 2 && v == 1) return pal ? DecodeColourScan<2, 1, true>(d, pixels) : DecodeColourScan<2, 1, false>(d, pixels);
  if (h == 1 && v == 2) return pal ? DecodeColourScan<1, 2, true>(d, pixels) : DecodeColourScan<1, 2, false>(d, pixels);
  return pal ? DecodeColourScan<2, 2, true>(d, pixels) : DecodeColourScan<2, 2, false>(d, pixels);
}

// ---------------------------------------------------------------------------
// Segments. Each reader gets the segment's body (after the length field).

const char* ReadFrameHeader(Decoder& d, const u8* s, u32 n) {
  if (n < 6) return "frame header too short";
  if (s[0] != 8) return "sample precision other than 8 bits";
  d.height = BE16(s + 1);
  d.width = BE16(s + 3);
  d.ncomp = s[5];
  if (d.width == 0 || d.height == 0) return "frame without a size";
  if (d.width > kJpegMaxSide || d.height > kJpegMaxSide) return "frame too large";
  if (d.ncomp != 1 && d.ncomp != 3) return "component count other than 1 or 3";
  if (n < 6u + 3u * d.ncomp) return "frame header too short";
  for (u32 i = 0; i < d.ncomp; ++i) {
    const u8* c = s + 6 + 3 * i;
    Component comp = {c[0], (u8)(c[1] >> 4), (u8)(c[1] & 15), c[2], 0, 0, 0};
    if (comp.tq > 3) return "bad quantisation table id";
    if (comp.h == 0 || comp.v == 0) return "bad sampling factors";
    if (d.ncomp == 1) {
      comp.h = comp.v = 1;  // a lone component is coded block by block
      d.comp[0] = comp;
      continue;
    }
    if (comp.id < 1 || comp.id > 3) return "component id other than 1 to 3";
    d.comp[comp.id - 1] = comp;
  }
  if (d.ncomp == 3) {
    if (d.comp[0].id != 1 || d.comp[1].id != 2 || d.comp[2].id != 3) return "repeated component id";
    if (d.comp[0].h > 2 || d.comp[0].v > 2 || d.comp[1].h != 1 || d.comp[1].v != 1 ||
        d.comp[2].h != 1 || d.comp[2].v != 1)
      return "unsupported sampling factors";
  }
  d.haveFrame = true;
  return nullptr;
}

const char* ReadHuffmanTables(Decoder& d, const u8* s, u32 n) {
  u32 pos = 0;
  while (pos < n) {
    if (n - pos < 17) return "Huffman table truncated";
    const u8 tc = s[pos] >> 4, th = s[pos] & 15;
    if (tc > 1 || th > 3) return "bad Huffman table id";
    const u8* counts = s + pos + 1;
    u32 total = 0;
    for (int i = 0; i < 16; ++i) total += counts[i];
    if (total > 256) return "Huffman table with more than 256 codes";
    if (n - pos - 17 < total) return "Huffman table truncated";
    const u8* syms = s + pos + 17;
    HuffTable& t = tc ? d.ac[th] : d.dc[th];
    std::memset(&t, 0, sizeof t);
    std::memcpy(t.symbols, syms, total);
    t.total = (u16)total;
    u32 code = 0, k = 0;
    t.maxcode[0] = -1;
    for (u32 l = 1; l <= 16; ++l) {
      const u32 cnt = counts[l - 1];
      t.valoffset[l] = (s32)k - (s32)code;
      if (code + cnt > (1u << l)) return "Huffman code lengths overflow";
      for (u32 i = 0; i < cnt; ++i, ++code, ++k) {
        if (l <= (u32)kFastBits) {
          const u32 shift = kFastBits - l;
          const u16 e = (u16)((l << 8) | t.symbols[k]);
          for (u32 j = 0; j < (1u << shift); ++j) t.fast[(code << shift) + j] = e;
        }
      }
      t.maxcode[l] = cnt ? (s32)code - 1 : -1;
      code <<= 1;
    }
    for (u32 look = 0; look < (1u << kFastBits); ++look) {
      const u16 e = t.fast[look];
      if (!e) continue;
      const u32 len = e >> 8, symbol = e & 255;
      const u32 run = tc ? symbol >> 4 : 0, size = tc ? symbol & 15 : symbol;
      if (size == 0) {
        t.fastCoef[look] = (s32)(((tc && run != 15 ? 63u : run) << 8) | len);
        continue;
      }
      if (len + size > (u32)kFastBits) continue;
      const u32 bits = (look >> (kFastBits - len - size)) & ((1u << size) - 1);
      t.fastCoef[look] = (s32)((u32)Extend(bits, size) << 16) | (s32)(run << 8) | (s32)(len + size);
    }
    t.defined = true;
    pos += 17 + total;
  }
  return nullptr;
}

const char* ReadQuantTables(Decoder& d, const u8* s, u32 n) {
  u32 pos = 0;
  while (pos < n) {
    const u8 pq = s[pos] >> 4, tq = s[pos] & 15;
    if (pq != 0) return nullptr;  // 16-bit tables are not read; a scan using one is refused
    if (tq > 3) return "bad quantisation table id";
    if (n - pos < 65) return "quantisation table truncated";
    for (u32 i = 0; i < 64; ++i) {
      const u32 p = kZigzag[i];
      d.quant[tq][p] = JpegScaleQuant(p, s[pos + 1 + i]);
    }
    d.quantDefined[tq] = true;
    pos += 65;
  }
  return nullptr;
}

// Reads the scan header; on success the entropy data starts right after it.
const char* ReadScanHeader(Decoder& d, const u8* s, u32 n) {
  if (!d.haveFrame) return "scan before a frame header";
  if (n < 1) return "scan header too short";
  const u32 ns = s[0];
  if (ns != d.ncomp) return "scan does not hold every component";
  if (n < 1 + 2 * ns + 3) return "scan header too short";
  for (u32 i = 0; i < ns; ++i) {
    const u8 id = s[1 + 2 * i], tables = s[2 + 2 * i];
    Component* c = nullptr;
    if (d.ncomp == 1) {
      c = &d.comp[0];
    } else if (id >= 1 && id <= 3) {
      c = &d.comp[id - 1];
    } else {
      return "scan component id other than 1 to 3";
    }
    c->td = tables >> 4;
    c->ta = tables & 15;
    if (c->td > 3 || c->ta > 3) return "bad Huffman table id";
    if (!d.dc[c->td].defined || !d.ac[c->ta].defined) return "missing Huffman table";
    if (!d.quantDefined[c->tq]) return "missing quantisation table";
  }
  const u8* sel = s + 1 + 2 * ns;
  if (sel[0] != 0 || sel[1] != 63 || sel[2] != 0) return "not a sequential scan";
  return nullptr;
}

bool IsUnsupportedFrame(u8 marker) {
  return marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

u16 JpegScaleQuant(u32 naturalPosition, u32 value) {
  return (u16)((Aan().v[naturalPosition & 63] * value) >> 12);
}

namespace {

// The 8-point butterfly of both passes, in 32-bit arithmetic.
inline void Butterfly8(const s32* d, s32* o) {
  const s32 tmp10 = d[0] + d[4], tmp11 = d[0] - d[4];
  const s32 tmp13 = d[2] + d[6];
  const s32 tmp12 = (((d[2] - d[6]) * 5793) >> 12) - tmp13;
  const s32 z13 = d[5] + d[3], z10 = d[5] - d[3];
  const s32 z11 = d[1] + d[7], z12 = d[1] - d[7];
  const s32 t7 = z11 + z13;
  const s32 z5 = ((z10 + z12) * 7568) >> 12;
  const s32 t6 = ((z10 * -10703) >> 12) + z5 - t7;
  const s32 t5 = (((z11 - z13) * 5793) >> 12) - t6;
  const s32 t4 = ((z12 * 4433) >> 12) - z5 + t5;
  o[0] = (tmp10 + tmp13) + t7;
  o[1] = (tmp11 + tmp12) + t6;
  o[2] = (tmp11 - tmp12) + t5;
  o[3] = (tmp10 - tmp13) - t4;
  o[4] = (tmp10 - tmp13) + t4;
  o[5] = (tmp11 - tmp12) - t5;
  o[6] = (tmp11 + tmp12) - t6;
  o[7] = (tmp10 + tmp13) - t7;
}

// One column c of the first pass into ws (row stride 8), stored in 16 bits.
inline void IdctColumn(const s16* coef, const u16* table, s16* ws, int c) {
  const s16* in = coef + c;
  const u16* q = table + c;
  if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
    const s16 dc = (s16)Clamp(in[0] * (s32)q[0], -32768, 32767);
    for (int r = 0; r < 8; ++r) ws[r * 8 + c] = dc;
    return;
  }
  s32 dv[8], o[8];
  for (int r = 0; r < 8; ++r) dv[r] = Clamp(in[r * 8] * (s32)q[r * 8], -32768, 32767);
  Butterfly8(dv, o);
  for (int r = 0; r < 8; ++r) ws[r * 8 + c] = (s16)o[r];
}

void IdctColumns(const s16* coef, const u16* table, s16* ws) {
  for (int c = 0; c < 8; ++c) IdctColumn(coef, table, ws, c);
}

// One row of the second pass.
inline void IdctRow(const s16* in, s8* out) {
  if ((in[1] | in[2] | in[3] | in[4] | in[5] | in[6] | in[7]) == 0) {
    const s8 v = (s8)Clamp(in[0] >> 5, -128, 127);
    for (int i = 0; i < 8; ++i) out[i] = v;
    return;
  }
  s32 dv[8], o[8];
  for (int i = 0; i < 8; ++i) dv[i] = in[i];
  Butterfly8(dv, o);
  for (int i = 0; i < 8; ++i) out[i] = (s8)Clamp(o[i] >> 5, -128, 127);
}

void IdctRows(const s16* ws, s8* output) {
  for (int r = 0; r < 8; ++r) IdctRow(ws + r * 8, output + r * 8);
}

// Only the first coefficient row holds values: every column's first pass
// gives its dequantised value in all eight places, so all rows are equal.
void IdctFirstRowOnly(const s16* coef, s8* output, const u16* table) {
  s16 w[8];
  for (int c = 0; c < 8; ++c) w[c] = (s16)Clamp(coef[c] * (s32)table[c], -32768, 32767);
  IdctRow(w, output);
  for (int r = 1; r < 8; ++r) std::memcpy(output + r * 8, output, 8);
}

// Only the first coefficient column holds values: the other columns give
// zeros, so every row is its first value throughout.
void IdctFirstColumnOnly(const s16* coef, s8* output, const u16* table) {
  s16 ws[64];
  IdctColumn(coef, table, ws, 0);
  for (int r = 0; r < 8; ++r) std::memset(output + r * 8, (u8)(s8)Clamp(ws[r * 8] >> 5, -128, 127), 8);
}

#ifdef __SSE2__
// The same arithmetic four lanes at a time in 32-bit lanes. A product
// x * c comes from madd on the low 16 bits of each lane, exact while every
// multiplicand fits in 16 bits: inputs 1..7 within +-8191 guarantee that (the
// largest multiplicand is a sum of four of them), and other blocks take the
// scalar path.
constexpr s16 kSimdLimit = 8191;

inline __m128i MulC(__m128i x, __m128i c) { return _mm_srai_epi32(_mm_madd_epi16(x, c), 12); }

inline void Butterfly(const __m128i* d, __m128i* o) {
  const __m128i k5793 = _mm_set1_epi32(5793), k7568 = _mm_set1_epi32(7568);
  const __m128i k4433 = _mm_set1_epi32(4433), kM10703 = _mm_set1_epi32(0xFFFF & -10703);
  const __m128i tmp10 = _mm_add_epi32(d[0], d[4]), tmp11 = _mm_sub_epi32(d[0], d[4]);
  const __m128i tmp13 = _mm_add_epi32(d[2], d[6]);
  const __m128i tmp12 = _mm_sub_epi32(MulC(_mm_sub_epi32(d[2], d[6]), k5793), tmp13);
  const __m128i z13 = _mm_add_epi32(d[5], d[3]), z10 = _mm_sub_epi32(d[5], d[3]);
  const __m128i z11 = _mm_add_epi32(d[1], d[7]), z12 = _mm_sub_epi32(d[1], d[7]);
  const __m128i t7 = _mm_add_epi32(z11, z13);
  const __m128i z5 = MulC(_mm_add_epi32(z10, z12), k7568);
  const __m128i t6 = _mm_sub_epi32(_mm_add_epi32(MulC(z10, kM10703), z5), t7);
  const __m128i t5 = _mm_sub_epi32(MulC(_mm_sub_epi32(z11, z13), k5793), t6);
  const __m128i t4 = _mm_add_epi32(_mm_sub_epi32(MulC(z12, k4433), z5), t5);
  o[0] = _mm_add_epi32(_mm_add_epi32(tmp10, tmp13), t7);
  o[1] = _mm_add_epi32(_mm_add_epi32(tmp11, tmp12), t6);
  o[2] = _mm_add_epi32(_mm_sub_epi32(tmp11, tmp12), t5);
  o[3] = _mm_sub_epi32(_mm_sub_epi32(tmp10, tmp13), t4);
  o[4] = _mm_add_epi32(_mm_sub_epi32(tmp10, tmp13), t4);
  o[5] = _mm_sub_epi32(_mm_sub_epi32(tmp11, tmp12), t5);
  o[6] = _mm_sub_epi32(_mm_add_epi32(tmp11, tmp12), t6);
  o[7] = _mm_sub_epi32(_mm_add_epi32(tmp10, tmp13), t7);
}

inline void Transpose8x8(__m128i* r) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

inline __m128i SignExtendLo(__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }
inline __m128i SignExtendHi(__m128i v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); }
// The butterfly in 16-bit lanes, eight columns (or rows) at once. Sums wrap
// at 16 bits, which leaves any result that fits in 16 bits exact; each
// product x * c >> 12 is a * x + mulhi(x, b) with c x 16 = a x 65536 + b,
// exact for every 16-bit x. So the whole butterfly is exact while its
// multiplicands (sums of up to four inputs 1..7) fit in 16 bits, and its
// outputs too when they are to be used whole.
template <int A>
inline __m128i MulC16(__m128i x, __m128i b) {
  const __m128i h = _mm_mulhi_epi16(x, b);
  if (A == 1) return _mm_add_epi16(x, h);
  if (A == 2) return _mm_add_epi16(_mm_add_epi16(x, x), h);
  return _mm_sub_epi16(h, _mm_add_epi16(_mm_add_epi16(x, x), x));  // A == -3
}

inline void Butterfly16(const __m128i* d, __m128i* o) {
  const __m128i b5793 = _mm_set1_epi16(27152);    // 5793 x 16 = 65536 + 27152
  const __m128i b7568 = _mm_set1_epi16(-9984);    // 7568 x 16 = 2 x 65536 - 9984
  const __m128i b4433 = _mm_set1_epi16(5392);     // 4433 x 16 = 65536 + 5392
  const __m128i bM10703 = _mm_set1_epi16(25360);  // -10703 x 16 = -3 x 65536 + 25360
  const __m128i tmp10 = _mm_add_epi16(d[0], d[4]), tmp11 = _mm_sub_epi16(d[0], d[4]);
  const __m128i tmp13 = _mm_add_epi16(d[2], d[6]);
  const __m128i tmp12 = _mm_sub_epi16(MulC16<1>(_mm_sub_epi16(d[2], d[6]), b5793), tmp13);
  const __m128i z13 = _mm_add_epi16(d[5], d[3]), z10 = _mm_sub_epi16(d[5], d[3]);
  const __m128i z11 = _mm_add_epi16(d[1], d[7]), z12 = _mm_sub_epi16(d[1], d[7]);
  const __m128i t7 = _mm_add_epi16(z11, z13);
  const __m128i z5 = MulC16<2>(_mm_add_epi16(z10, z12), b7568);
  const __m128i t6 = _mm_sub_epi16(_mm_add_epi16(MulC16<-3>(z10, bM10703), z5), t7);
  const __m128i t5 = _mm_sub_epi16(MulC16<1>(_mm_sub_epi16(z11, z13), b5793), t6);
  const __m128i t4 = _mm_add_epi16(_mm_sub_epi16(MulC16<1>(z12, b4433), z5), t5);
  o[0] = _mm_add_epi16(_mm_add_epi16(tmp10, tmp13), t7);
  o[1] = _mm_add_epi16(_mm_add_epi16(tmp11, tmp12), t6);
  o[2] = _mm_add_epi16(_mm_sub_epi16(tmp11, tmp12), t5);
  o[3] = _mm_sub_epi16(_mm_sub_epi16(tmp10, tmp13), t4);
  o[4] = _mm_add_epi16(_mm_sub_epi16(tmp10, tmp13), t4);
  o[5] = _mm_sub_epi16(_mm_sub_epi16(tmp11, tmp12), t5);
  o[6] = _mm_sub_epi16(_mm_add_epi16(tmp11, tmp12), t6);
  o[7] = _mm_sub_epi16(_mm_add_epi16(tmp10, tmp13), t7);
}

// The lane-wise largest and smallest of v[1..7].
struct Range16 {
  __m128i hi, lo;
};
inline Range16 RangeOf1To7(const __m128i* v) {
  Range16 r = {v[1], v[1]};
#pragma GCC unroll 8
  for (int i = 2; i < 8; ++i) {
    r.hi = _mm_max_epi16(r.hi, v[i]);
    r.lo = _mm_min_epi16(r.lo, v[i]);
  }
  return r;
}

// Whether every lane of the range lies within +-limit.
inline bool WithinLimit(const Range16& r, s16 limit) {
  const __m128i bad = _mm_or_si128(_mm_cmpgt_epi16(r.hi, _mm_set1_epi16(limit)),
                                   _mm_cmplt_epi16(r.lo, _mm_set1_epi16((s16)-limit)));
  return _mm_movemask_epi8(bad) == 0;
}

// Limits for the second pass in 16 bits: the outputs are at most
// |input 0| + 10.4 x max |inputs 1..7| plus a little rounding, kept below 32768.
constexpr s16 kRowAcLimit = 1023;
constexpr s16 kRowDcLimit = 21000;

bool IdctSse2(const s16* coef, s8* output, const u16* table) {
  __m128i d16[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    const __m128i c = _mm_loadu_si128((const __m128i*)(coef + r * 8));
    const __m128i q = _mm_loadu_si128((const __m128i*)(table + r * 8));
    const __m128i pl = _mm_mullo_epi16(c, q), ph = _mm_mulhi_epi16(c, q);
    // The dequantised value clamped to 16 bits, as the scalar pass does.
    d16[r] = _mm_packs_epi32(_mm_unpacklo_epi16(pl, ph), _mm_unpackhi_epi16(pl, ph));
  }
  if (!WithinLimit(RangeOf1To7(d16), kSimdLimit)) return false;
  __m128i ws[8];
  Butterfly16(d16, ws);  // 16-bit results, as the workspace stores them
  Transpose8x8(ws);      // ws[k] = column k, lanes = rows
  const Range16 acRange = RangeOf1To7(ws);
  __m128i res[8];
  if (WithinLimit(acRange, kRowAcLimit) && WithinLimit(Range16{ws[0], ws[0]}, kRowDcLimit)) {
    __m128i o[8];
    Butterfly16(ws, o);
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) res[k] = _mm_srai_epi16(o[k], 5);
  } else if (WithinLimit(acRange, kSimdLimit)) {
    __m128i lo32[8], hi32[8], olo[8], ohi[8];
    for (int k = 0; k < 8; ++k) {
      lo32[k] = SignExtendLo(ws[k]);
      hi32[k] = SignExtendHi(ws[k]);
    }
    Butterfly(lo32, olo);
    Butterfly(hi32, ohi);
    for (int k = 0; k < 8; ++k)
      res[k] = _mm_packs_epi32(_mm_srai_epi32(olo[k], 5), _mm_srai_epi32(ohi[k], 5));
  } else {
    Transpose8x8(ws);
    alignas(16) s16 w[64];
    for (int r = 0; r < 8; ++r) _mm_store_si128((__m128i*)(w + r * 8), ws[r]);
    IdctRows(w, output);
    return true;
  }
  Transpose8x8(res);  // res[r] = row r
#pragma GCC unroll 4
  for (int r = 0; r < 8; r += 2)
    _mm_storeu_si128((__m128i*)(output + r * 8), _mm_packs_epi16(res[r], res[r + 1]));
  return true;
}
#endif

}  // namespace

void JpegIDCTScalar(const s16* coef, s8* output, const u16* table) {
  s16 ws[64];
  IdctColumns(coef, table, ws);
  IdctRows(ws, output);
}

namespace {

// rows, cols: bit r (c) set when coefficient row r (column c) may hold a value.
void IdctBlock(const s16* coef, s8* output, const u16* table, u32 rows, u32 cols) {
  if (rows == 1) {
    IdctFirstRowOnly(coef, output, table);
    return;
  }
  if (cols == 1) {
    IdctFirstColumnOnly(coef, output, table);
    return;
  }
#ifdef __SSE2__
  if (IdctSse2(coef, output, table)) return;
#endif
  s16 ws[64];
  IdctColumns(coef, table, ws);
  IdctRows(ws, output);
}

}  // namespace

void JpegIDCT(const s16* coef, s8* output, const u16* table) {
  u32 rows = 1, cols = 1;
  for (u32 p = 0; p < 64; ++p) {
    if (coef[p]) {
      rows |= 1u << (p >> 3);
      cols |= 1u << (p & 7);
    }
  }
  IdctBlock(coef, output, table, rows, cols);
}

u32 JpegYCbCrToRGB(s32 y, s32 cb, s32 cr) { return PixelRGB(y + 128, Chroma(cb, cr)); }

u32 JpegNearestPaletteIndex(s32 r, s32 g, s32 b, const u32* palette, u32 count) {
  const u32 colour = (u32)(r & 255) | ((u32)(g & 255) << 8) | ((u32)(b & 255) << 16);
  return (u32)NearestColor(colour, palette, (s32)count);
}

namespace {

// A zeroed decoder whose entropy reader starts at data[0].
JpegDecoderPtr NewDecoder(const u8* data, u32 size, const u32* palette, u16 paletteCount) {
  JpegDecoderPtr d((JpegDecoder*)std::calloc(1, sizeof(JpegDecoder)));
  if (!d) return d;
  d->p = data;
  d->end = data + size;
  d->palette = palette;
  d->paletteCount = paletteCount;
  return d;
}

bool AllocateCache(Decoder& d) {
  d.cache = (u8*)std::malloc(32768);
  if (!d.cache) return false;
  std::memset(d.cache, 0xFF, 32768);
  return true;
}

}  // namespace

JpegDecoderPtr JpegNewDecoder(const u8* data, u32 size, const u32* palette, u16 paletteCount) {
  if (!data) size = 0;
  if (palette && (paletteCount < 1 || paletteCount > 255)) return nullptr;
  if (!palette) paletteCount = 0;
  JpegDecoderPtr d = NewDecoder(data, size, palette, paletteCount);
  if (d && palette && !AllocateCache(*d)) d.reset();
  return d;
}

JpegFrameInfo JpegGetFrame(const JpegDecoder& d) {
  JpegFrameInfo f;
  f.width = d.width;
  f.height = d.height;
  f.components = d.ncomp;
  f.lumaH = d.comp[0].h;
  f.lumaV = d.comp[0].v;
  f.restartInterval = d.restartInterval;
  return f;
}

const u16* JpegGetQuantTable(const JpegDecoder& d, u32 id) {
  return id < 4 && d.quantDefined[id] ? d.quant[id] : nullptr;
}

const char* JpegReadFrameHeader(JpegDecoder& d, const u8* body, u32 size) {
  return ReadFrameHeader(d, body, size);
}

const char* JpegReadScanHeader(JpegDecoder& d, const u8* body, u32 size) {
  return ReadScanHeader(d, body, size);
}

const char* JpegReadHuffmanTables(JpegDecoder& d, const u8* body, u32 size) {
  return ReadHuffmanTables(d, body, size);
}

const char* JpegReadQuantTables(JpegDecoder& d, const u8* body, u32 size) {
  return ReadQuantTables(d, body, size);
}

u32 JpegGetBit(JpegDecoder& d) { return GetBits(d, 1); }

s32 JpegDecodeHuffman(JpegDecoder& d, bool ac, u32 id) {
  if (id > 3) return -1;
  return DecodeHuffman(d, ac ? d.ac[id] : d.dc[id]);
}

s32 JpegReceiveExtend(JpegDecoder& d, u32 n) { return ReceiveExtend(d, n); }

bool JpegDecodeBlock(JpegDecoder& d, u32 component, s8* block) {
  if (!d.haveFrame || component >= d.ncomp) return false;
  DecodeBlock(d, d.comp[component], block);
  return true;
}

u32 JpegPaletteIndex(JpegDecoder& d, s32 y, s32 cb, s32 cr) {
  if (!d.cache) return 0;
  return PaletteIndex(d, y + 128, Chroma(cb, cr));
}

void JpegWriteBlockRGB(const s8* luma, const s8* cb, const s8* cr, u32* out, u32 stride) {
  WriteMcu<2, 2, false>(nullptr, (const s8(*)[64])luma, cb, cr, out, stride, 8, 8);
}

void JpegWriteBlockPalette(JpegDecoder& d, const s8* luma, const s8* cb, const s8* cr, u32* out,
                           u32 stride) {
  if (!d.cache) return;
  WriteMcu<2, 2, true>(&d, (const s8(*)[64])luma, cb, cr, out, stride, 8, 8);
}

int JpegDecode(const u8* data, u32 size, u32** pixels, u16* width, u16* height,
               const u32* palette, u16 paletteCount, const char** reason) {
  const char* why = nullptr;
  auto fail = [&](const char* text) {
    if (reason) *reason = text;
    return 0;
  };
  if (reason) *reason = nullptr;
  if (!data || !pixels || !width || !height) return fail("no data");
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return fail("no start-of-image marker");
  if (palette && (paletteCount < 1 || paletteCount > 255)) return fail("palette of other than 1 to 255 colours");
  if (!palette) paletteCount = 0;

  JpegDecoderPtr dp = NewDecoder(data, size, palette, paletteCount);
  if (!dp) return fail("out of memory");
  Decoder& d = *dp;

  const u8* p = data + 2;
  bool scanReady = false;
  while (!why && !scanReady) {
    while (p < d.end && *p != 0xFF) ++p;  // garbage between segments
    while (p < d.end && *p == 0xFF) ++p;  // fill bytes
    if (p >= d.end) {
      why = d.haveFrame ? "no scan in the data" : "no frame header in the data";
      break;
    }
    const u8 marker = *p++;
    if (marker == 0xD9) {
      why = d.haveFrame ? "no scan in the data" : "no frame header in the data";
      break;
    }
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (d.end - p < 2) {
      why = "segment truncated";
      break;
    }
    const u32 len = BE16(p);
    if (len < 2 || len > (u32)(d.end - p)) {
      why = "segment truncated";
      break;
    }
    const u8* body = p + 2;
    const u32 n = len - 2;
    p += len;
    if (marker == 0xC0 || marker == 0xC1) {
      if (d.haveFrame) why = "second frame header";
      else why = ReadFrameHeader(d, body, n);
    } else if (IsUnsupportedFrame(marker)) {
      why = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE
                ? "progressive JPEG is not supported"
                : (marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF)
                      ? "lossless JPEG is not supported"
                      : "arithmetic-coded JPEG is not supported";
    } else if (marker == 0xC4) {
      why = ReadHuffmanTables(d, body, n);
    } else if (marker == 0xDB) {
      why = ReadQuantTables(d, body, n);
    } else if (marker == 0xDD) {
      if (n < 2) why = "restart interval truncated";
      else d.restartInterval = BE16(body);
    } else if (marker == 0xDA) {
      why = ReadScanHeader(d, body, n);
      scanReady = !why;
    }
  }

  int result = 0;
  if (!why) {
    const bool ownBlock = *pixels == nullptr;
    if (ownBlock) {
      const size_t bytes = (size_t)((d.height + 15u) & ~15u) * ((d.width + 15u) & ~15u) * 4u;
      *pixels = (u32*)std::malloc(bytes);
      if (!*pixels) why = "out of memory";
    }
    if (!why && palette && !AllocateCache(d)) why = "out of memory";
    if (!why) {
      d.p = p;
      if (DecodeScan(d, *pixels)) {
        *width = d.width;
        *height = d.height;
        result = 1;
      } else {
        why = "entropy-coded data ends early";
      }
    }
    if (!result && ownBlock) {
      std::free(*pixels);
      *pixels = nullptr;
    }
  }
  if (!result) return fail(why);
  return 1;
}
