#include "engine/physics/RTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define DVK_TERRAIN_AVX 1
#endif

#include "engine/core/ByteOrder.h"
#include "engine/core/Geometry.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/render/ColorConvert.h"
#include "engine/render/ImmediateDraw.h"

namespace {

// The process-wide part: the current terrain and the gathering lists. The
// lists grow by 4 entries when full and keep their capacity over clears.
struct TerrainState {
  RTerrain* current = nullptr;
  std::vector<const RPolyColl*> collision;
  std::vector<const s16*> visited;
  TerrainState() {
    collision.reserve(256);
    visited.reserve(16);
  }
};

TerrainState& State() {
  static TerrainState state;
  return state;
}

template <class T>
void AppendGrowingBy4(std::vector<T>& list, T value) {
  if (list.size() == list.capacity()) list.reserve(list.capacity() + 4);
  list.push_back(value);
}

// Truncation toward zero to 32 bits; values outside the range (and NaN)
// give the lowest integer, as the processor's own conversion does.
inline s32 TruncToInt(f32 v) {
  if (v > -2147483648.0f && v < 2147483648.0f) return static_cast<s32>(v);
  return INT32_MIN;
}

// The triangle's derived values, written once over a number type: f32 for
// one triangle, F4 for four side by side. Both do the same IEEE operations
// in the same order, so a triangle prepared in a group of four is bit for
// bit the one prepared alone.
template <class T>
struct Vec3T {
  T x, y, z;
};

inline f32 Sqrt(f32 v) { return std::sqrt(v); }

template <class T>
inline Vec3T<T> Sub(const Vec3T<T>& a, const Vec3T<T>& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <class T>
inline Vec3T<T> Cross(const Vec3T<T>& a, const Vec3T<T>& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <class T>
inline T Dot(const Vec3T<T>& a, const Vec3T<T>& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// v / |v| as v * (1 / sqrt(v . v)).
template <class T>
inline Vec3T<T> Normalised(const Vec3T<T>& v, T one) {
  const T inv = one / Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x * inv, v.y * inv, v.z * inv};
}

template <class T>
struct PreparedT {
  Vec3T<T> normal;
  T planeDist;
  Vec3T<T> edge[3];
  Vec3T<T> edgeNormal[3];
};

template <class T>
inline void PrepareMath(const Vec3T<T>& a, const Vec3T<T>& b, const Vec3T<T>& c, T one, PreparedT<T>& out) {
  out.edge[0] = Normalised(Sub(a, b), one);
  out.edge[1] = Normalised(Sub(c, a), one);
  out.edge[2] = Normalised(Sub(b, c), one);
  const Vec3T<T> back = {-out.edge[0].x, -out.edge[0].y, -out.edge[0].z};
  out.normal = Normalised(Cross(back, out.edge[1]), one);
  out.planeDist = Dot(out.normal, a);
  for (int k = 0; k < 3; ++k) out.edgeNormal[k] = Cross(out.normal, out.edge[k]);
}

inline Vec3T<f32> ToVec(const RVector& v) { return {v.x, v.y, v.z}; }
inline void FromVec(RVector& out, const Vec3T<f32>& v) { out.Set(v.x, v.y, v.z); }

#if defined(__SSE2__)
struct F4 {
  __m128 v;
};
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline F4 operator-(F4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
inline F4 Sqrt(F4 a) { return {_mm_sqrt_ps(a.v)}; }

// Two groups of four, computed side by side.
struct F8 {
  __m128 lo, hi;
};
inline F8 operator+(F8 a, F8 b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
inline F8 operator-(F8 a, F8 b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
inline F8 operator*(F8 a, F8 b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
inline F8 operator/(F8 a, F8 b) { return {_mm_div_ps(a.lo, b.lo), _mm_div_ps(a.hi, b.hi)}; }
inline F8 operator-(F8 a) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  return {_mm_xor_ps(a.lo, sign), _mm_xor_ps(a.hi, sign)};
}
inline F8 Sqrt(F8 a) { return {_mm_sqrt_ps(a.lo), _mm_sqrt_ps(a.hi)}; }
#endif

// Asks for the cell's triangles all at once: a query then waits for memory
// once rather than once per triangle.
inline void PrefetchCell(const RPolyColl* tris, const s16* list, u32 n) {
  for (u32 i = 0; i < n; ++i) __builtin_prefetch(&tris[list[i]]);
}

inline f32 ReadF32(const u8* p) {
  const u32 bits = ReadLE32(p);
  f32 v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Half the luminance (0..127) in the top byte of the adjusted colour.
u32 AdjustTerrainColour(u32 colour, int brightness, int contrast, int saturation) {
  const u32 c1 = AdjustHueSat(colour, saturation);
  const u32 c2 = AdjustBrightContrast(c1, brightness, contrast);
  const u32 r = c2 & 0xFF, g = (c2 >> 8) & 0xFF, b = (c2 >> 16) & 0xFF;
  const u32 half = (r * 1229 + g * 2417 + b * 451 + 2048) >> 13;
  return (c2 & 0x00FFFFFFu) | (half << 24);
}

// Terrains repeat few colours: a small table of the colours already adjusted
// spares the colour conversions of most triangles.
class ColourMemo {
 public:
  ColourMemo(int brightness, int contrast, int saturation)
      : m_brightness(brightness), m_contrast(contrast), m_saturation(saturation) {}
  u32 Get(u32 colour) {
    // Neighbouring triangles mostly share their colour.
    if (colour == m_lastKey && m_haveLast) return m_lastValue;
    m_lastKey = colour;
    m_haveLast = true;
    m_lastValue = Find(colour);
    return m_lastValue;
  }

 private:
  u32 Find(u32 colour) {
    const u32 slot = (colour * 2654435761u) >> (32 - kBits);
    if (!m_used[slot] || m_key[slot] != colour) {
      m_key[slot] = colour;
      m_value[slot] = AdjustTerrainColour(colour, m_brightness, m_contrast, m_saturation);
      m_used[slot] = true;
    }
    return m_value[slot];
  }

  static constexpr u32 kBits = 6;
  u32 m_lastKey = 0, m_lastValue = 0;
  bool m_haveLast = false;
  u32 m_key[1u << kBits] = {};
  u32 m_value[1u << kBits] = {};
  bool m_used[1u << kBits] = {};
  int m_brightness, m_contrast, m_saturation;
};

// Bounds-checked reading of the file's bytes.
class TerrainBytes {
 public:
  TerrainBytes(const u8* data, u32 size) : m_data(data), m_size(size) {}
  u32 Remaining() const { return m_size - m_pos; }
  u32 Pos() const { return m_pos; }
  const u8* At(u32 pos) const { return m_data + pos; }
  // The next n bytes, or null when the file ends first.
  const u8* Take(u64 n) {
    if (n > Remaining()) return nullptr;
    const u8* p = m_data + m_pos;
    m_pos += static_cast<u32>(n);
    return p;
  }

 private:
  const u8* m_data;
  u32 m_size;
  u32 m_pos = 0;
};

// The reason a file is refused, for the one error line of the load.
class LoadError {
 public:
  void Set(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_text, sizeof m_text, format, args);
    va_end(args);
  }
  const char* Text() const { return m_text; }

 private:
  char m_text[192] = {};
};

// True when one of the n indices at p lies outside 0 .. last.
inline bool AnyIndexOutside(const s16* p, u32 n, s32 last) {
  u32 i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<s16>(last));
  const __m128i zero = _mm_setzero_si128();
  __m128i outside = zero;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi16(v, high), _mm_cmplt_epi16(v, zero)));
  }
  if (_mm_movemask_epi8(outside)) return true;
#endif
  for (; i < n; ++i)
    if (p[i] < 0 || p[i] > last) return true;
  return false;
}

// The group reader stores whole rows of floats into the records.
static_assert(sizeof(RVector) == 12, "three floats");
static_assert(offsetof(RPolyColl, normal) == 0 && offsetof(RPolyColl, planeDist) == 12 &&
                  offsetof(RPolyColl, A) == 16 && offsetof(RPolyColl, edge) == 52 &&
                  offsetof(RPolyColl, edgeNormal) == 88 && offsetof(RPolyColl, material) == 124,
              "RPolyColl holds its 31 floats first, then the material word");

// The triangle records of a file and how to read them.
struct RecordBlock {
  const u8* records;
  u32 recordSize;
  bool old;  // versions 0 and 1: byte materials
  int brightness, contrast, saturation;
};

#if defined(__SSE2__)
// The vertices of records t .. t + 3 (little-endian floats, as the
// processor reads them), one lane per record.
inline void LoadGroup(const RecordBlock& block, u32 t, Vec3T<F4>& a, Vec3T<F4>& b, Vec3T<F4>& c) {
  const u8* rec[4];
  for (int k = 0; k < 4; ++k) rec[k] = block.records + static_cast<size_t>(t + k) * block.recordSize;
  __m128 q0[4], q1[4];
  for (int k = 0; k < 4; ++k) {
    q0[k] = _mm_loadu_ps(reinterpret_cast<const float*>(rec[k]));
    q1[k] = _mm_loadu_ps(reinterpret_cast<const float*>(rec[k] + 16));
  }
  _MM_TRANSPOSE4_PS(q0[0], q0[1], q0[2], q0[3]);
  _MM_TRANSPOSE4_PS(q1[0], q1[1], q1[2], q1[3]);
  a = {{q0[0]}, {q0[1]}, {q0[2]}};
  b = {{q0[3]}, {q1[0]}, {q1[1]}};
  c = {{q1[2]}, {q1[3]}, {_mm_setr_ps(ReadF32(rec[0] + 32), ReadF32(rec[1] + 32), ReadF32(rec[2] + 32), ReadF32(rec[3] + 32))}};
}

// The 31 floats of four records in their order, lane k for record k,
// stored four fields at a time; the last store reaches into the material
// word, which the caller writes after it.
inline void StoreGroup(const PreparedT<F4>& p, const Vec3T<F4>& a, const Vec3T<F4>& b, const Vec3T<F4>& c,
                       RPolyColl* out) {
  __m128 f[32] = {p.normal.x.v, p.normal.y.v, p.normal.z.v, p.planeDist.v, a.x.v, a.y.v, a.z.v, b.x.v,
                  b.y.v,        b.z.v,        c.x.v,        c.y.v,         c.z.v};
  for (int e = 0; e < 3; ++e) {
    f[13 + 3 * e] = p.edge[e].x.v;
    f[14 + 3 * e] = p.edge[e].y.v;
    f[15 + 3 * e] = p.edge[e].z.v;
    f[22 + 3 * e] = p.edgeNormal[e].x.v;
    f[23 + 3 * e] = p.edgeNormal[e].y.v;
    f[24 + 3 * e] = p.edgeNormal[e].z.v;
  }
  f[31] = _mm_setzero_ps();
  for (int g = 0; g < 8; ++g) {
    __m128 r0 = f[4 * g], r1 = f[4 * g + 1], r2 = f[4 * g + 2], r3 = f[4 * g + 3];
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(reinterpret_cast<float*>(out) + 4 * g, r0);
    _mm_storeu_ps(reinterpret_cast<float*>(out + 1) + 4 * g, r1);
    _mm_storeu_ps(reinterpret_cast<float*>(out + 2) + 4 * g, r2);
    _mm_storeu_ps(reinterpret_cast<float*>(out + 3) + 4 * g, r3);
  }
}

inline Vec3T<F8> Join(const Vec3T<F4>& lo, const Vec3T<F4>& hi) {
  return {{lo.x.v, hi.x.v}, {lo.y.v, hi.y.v}, {lo.z.v, hi.z.v}};
}
inline Vec3T<F4> HalfOf(const Vec3T<F8>& v, int h) {
  return h ? Vec3T<F4>{{v.x.hi}, {v.y.hi}, {v.z.hi}} : Vec3T<F4>{{v.x.lo}, {v.y.lo}, {v.z.lo}};
}
inline PreparedT<F4> Half(const PreparedT<F8>& p, int h) {
  PreparedT<F4> out;
  out.normal = HalfOf(p.normal, h);
  out.planeDist = {h ? p.planeDist.hi : p.planeDist.lo};
  for (int e = 0; e < 3; ++e) {
    out.edge[e] = HalfOf(p.edge[e], h);
    out.edgeNormal[e] = HalfOf(p.edgeNormal[e], h);
  }
  return out;
}
#endif

#if defined(DVK_TERRAIN_AVX)
// Eight records side by side in the lanes of AVX registers, on processors
// that have them (asked once). The operations are PrepareMath's in the same
// order (no fused multiply-add), so each triangle comes out bit for bit as
// RPolyColl::Prepare makes it.
#define DVK_AVX __attribute__((target("avx")))
struct V8 {
  __m256 x, y, z;
};
DVK_AVX inline V8 Sub8(const V8& a, const V8& b) {
  return {_mm256_sub_ps(a.x, b.x), _mm256_sub_ps(a.y, b.y), _mm256_sub_ps(a.z, b.z)};
}
DVK_AVX inline V8 Cross8(const V8& a, const V8& b) {
  return {_mm256_sub_ps(_mm256_mul_ps(a.y, b.z), _mm256_mul_ps(a.z, b.y)),
          _mm256_sub_ps(_mm256_mul_ps(a.z, b.x), _mm256_mul_ps(a.x, b.z)),
          _mm256_sub_ps(_mm256_mul_ps(a.x, b.y), _mm256_mul_ps(a.y, b.x))};
}
DVK_AVX inline __m256 Dot8(const V8& a, const V8& b) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a.x, b.x), _mm256_mul_ps(a.y, b.y)), _mm256_mul_ps(a.z, b.z));
}
DVK_AVX inline V8 Normalised8(const V8& v) {
  const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_sqrt_ps(Dot8(v, v)));
  return {_mm256_mul_ps(v.x, inv), _mm256_mul_ps(v.y, inv), _mm256_mul_ps(v.z, inv)};
}
// 4 x 4 transposes within both halves of four registers.
DVK_AVX inline void Transpose8(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
  const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
  r0 = _mm256_shuffle_ps(t0, t1, 0x44);
  r1 = _mm256_shuffle_ps(t0, t1, 0xEE);
  r2 = _mm256_shuffle_ps(t2, t3, 0x44);
  r3 = _mm256_shuffle_ps(t2, t3, 0xEE);
}
// Stores four fields of records k and k + 4 from each of four registers
// after the transpose (record k in the low half, k + 4 in the high half).
DVK_AVX inline void StoreFields8(__m256 r0, __m256 r1, __m256 r2, __m256 r3, RPolyColl* out, int at) {
  Transpose8(r0, r1, r2, r3);
  const __m256 r[4] = {r0, r1, r2, r3};
  for (int k = 0; k < 4; ++k) {
    _mm_storeu_ps(reinterpret_cast<float*>(out + k) + at, _mm256_castps256_ps128(r[k]));
    _mm_storeu_ps(reinterpret_cast<float*>(out + k + 4) + at, _mm256_extractf128_ps(r[k], 1));
  }
}

// Triangles t .. t + 7 but for their material and colour words (the
// material's four bytes are zeroed, to be written after).
DVK_AVX void PrepareEight(const RecordBlock& block, u32 t, RPolyColl* out) {
  __m256 q0[4], q1[4];
  alignas(32) f32 cz[8];
  for (int k = 0; k < 4; ++k) {
    const u8* lo = block.records + static_cast<size_t>(t + k) * block.recordSize;
    const u8* hi = lo + 4u * block.recordSize;
    q0[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(reinterpret_cast<const float*>(lo))),
                                 _mm_loadu_ps(reinterpret_cast<const float*>(hi)), 1);
    q1[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(reinterpret_cast<const float*>(lo + 16))),
                                 _mm_loadu_ps(reinterpret_cast<const float*>(hi + 16)), 1);
    cz[k] = ReadF32(lo + 32);
    cz[k + 4] = ReadF32(hi + 32);
  }
  Transpose8(q0[0], q0[1], q0[2], q0[3]);
  Transpose8(q1[0], q1[1], q1[2], q1[3]);
  const V8 a = {q0[0], q0[1], q0[2]}, b = {q0[3], q1[0], q1[1]}, c = {q1[2], q1[3], _mm256_load_ps(cz)};
  const V8 e0 = Normalised8(Sub8(a, b)), e1 = Normalised8(Sub8(c, a)), e2 = Normalised8(Sub8(b, c));
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const V8 back = {_mm256_xor_ps(e0.x, sign), _mm256_xor_ps(e0.y, sign), _mm256_xor_ps(e0.z, sign)};
  const V8 n = Normalised8(Cross8(back, e1));
  const __m256 d = Dot8(n, a);
  const V8 n0 = Cross8(n, e0), n1 = Cross8(n, e1), n2 = Cross8(n, e2);
  // The 31 floats of RPolyColl in their order, then the zeroed material.
  StoreFields8(n.x, n.y, n.z, d, out, 0);
  StoreFields8(a.x, a.y, a.z, b.x, out, 4);
  StoreFields8(b.y, b.z, c.x, c.y, out, 8);
  StoreFields8(c.z, e0.x, e0.y, e0.z, out, 12);
  StoreFields8(e1.x, e1.y, e1.z, e2.x, out, 16);
  StoreFields8(e2.y, e2.z, n0.x, n0.y, out, 20);
  StoreFields8(n0.z, n1.x, n1.y, n1.z, out, 24);
  StoreFields8(n2.x, n2.y, n2.z, _mm256_setzero_ps(), out, 28);
}
#undef DVK_AVX

bool HasAvx() {
  static const bool has = __builtin_cpu_supports("avx") != 0;
  return has;
}
#endif

// Reads and prepares the triangles first to end - 1 into out.
void ReadTriangles(const RecordBlock& block, u32 first, u32 end, RPolyColl* out) {
  ColourMemo colours(block.brightness, block.contrast, block.saturation);
  auto finish = [&](RPolyColl& poly, const u8* rec) {
    const u32 colour = ReadLE32(rec + 36);
    u16 material;
    if (block.old) {
      material = rec[40];
      if (material == 0) material = POLY_MATERIAL_OLD_ZERO;
    } else {
      material = ReadLE16(rec + 40);
    }
    poly.material = material;
    poly.colour = material == POLY_MATERIAL_KEEP_COLOUR ? colour : colours.Get(colour);
  };
  u32 t = first;
#if defined(DVK_TERRAIN_AVX)
  if (HasAvx()) {
    for (; t + 8 <= end; t += 8) {
      PrepareEight(block, t, out + t);
      const u8* rec = block.records + static_cast<size_t>(t) * block.recordSize;
      for (u32 k = 0; k < 8; ++k, rec += block.recordSize) finish(out[t + k], rec);
    }
  }
#endif
#if defined(__SSE2__)
  // Eight triangles at a time, then four, side by side in the lanes: the
  // two halves of eight are independent chains the processor overlaps.
  const F4 one = {_mm_set1_ps(1.0f)};
  for (; t + 8 <= end; t += 8) {
    Vec3T<F4> a0, b0, c0, a1, b1, c1;
    LoadGroup(block, t, a0, b0, c0);
    LoadGroup(block, t + 4, a1, b1, c1);
    const Vec3T<F8> a = Join(a0, a1), b = Join(b0, b1), c = Join(c0, c1);
    PreparedT<F8> p;
    PrepareMath(a, b, c, F8{one.v, one.v}, p);
    StoreGroup(Half(p, 0), a0, b0, c0, out + t);
    StoreGroup(Half(p, 1), a1, b1, c1, out + t + 4);
    for (u32 k = 0; k < 8; ++k) finish(out[t + k], block.records + static_cast<size_t>(t + k) * block.recordSize);
  }
  for (; t + 4 <= end; t += 4) {
    Vec3T<F4> a, b, c;
    LoadGroup(block, t, a, b, c);
    PreparedT<F4> p;
    PrepareMath(a, b, c, one, p);
    StoreGroup(p, a, b, c, out + t);
    for (u32 k = 0; k < 4; ++k) finish(out[t + k], block.records + static_cast<size_t>(t + k) * block.recordSize);
  }
#endif
  for (; t < end; ++t) {
    const u8* rec = block.records + static_cast<size_t>(t) * block.recordSize;
    RPolyColl& poly = out[t];
    poly.A.Set(ReadF32(rec), ReadF32(rec + 4), ReadF32(rec + 8));
    poly.B.Set(ReadF32(rec + 12), ReadF32(rec + 16), ReadF32(rec + 20));
    poly.C.Set(ReadF32(rec + 24), ReadF32(rec + 28), ReadF32(rec + 32));
    poly.Prepare();
    finish(poly, rec);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// One triangle.

void RPolyColl::Prepare() {
  PreparedT<f32> p;
  PrepareMath(ToVec(A), ToVec(B), ToVec(C), 1.0f, p);
  FromVec(normal, p.normal);
  planeDist = p.planeDist;
  for (int k = 0; k < 3; ++k) {
    FromVec(edge[k], p.edge[k]);
    FromVec(edgeNormal[k], p.edgeNormal[k]);
  }
}

void RPolyColl::PrepareEdges() {
  const Vec3T<f32> n = ToVec(normal);
  const Vec3T<f32> e[3] = {Normalised(Sub(ToVec(A), ToVec(B)), 1.0f), Normalised(Sub(ToVec(C), ToVec(A)), 1.0f),
                           Normalised(Sub(ToVec(B), ToVec(C)), 1.0f)};
  for (int k = 0; k < 3; ++k) {
    FromVec(edge[k], e[k]);
    FromVec(edgeNormal[k], Cross(n, e[k]));
  }
}

void RPolyColl::ComputePlane() {
  const Vec3T<f32> a = ToVec(A);
  const Vec3T<f32> n = Normalised(Cross(Sub(ToVec(B), a), Sub(ToVec(C), a)), 1.0f);
  FromVec(normal, n);
  planeDist = Dot(n, a);
}

bool RPolyColl::RayTest(const RVector& origin, const RVector& direction, f32* t) const {
  return RayTriangleIntersect(&A.x, &B.x, &C.x, &origin.x, &direction.x, t, false);
}

void RPolyColl::Draw(u32 drawColour) const { BlueRoses::DrawTriangle3(&A.x, &B.x, &C.x, drawColour); }

// ---------------------------------------------------------------------------
// Loading.

void RTerrain::FreeWords::operator()(s16* words) const { std::free(words); }

RTerrain::~RTerrain() {
  ClearCurrentTerrainIf(this);
  Unload();
}

void RTerrain::Unload() {
  m_cells.reset();
  m_cellPrepared.reset();
  m_rows.reset();
  m_words.reset();
  m_rowCopy.reset();
  m_cellBase = nullptr;
  m_records = nullptr;
  m_recordSize = 0;
  m_brightness = m_contrast = m_saturation = 0;
  m_triangles.reset();
  m_groupState.reset();
  m_allPrepared.store(false, std::memory_order_relaxed);
  m_count = m_cellsX = m_cellsZ = m_shift = 0;
  m_offsetX = m_offsetZ = 0.0f;
}

// ---------------------------------------------------------------------------
// Preparing the triangles when first asked for.

namespace {
enum : u8 { kGroupRaw = 0, kGroupBusy = 1, kGroupReady = 2 };
}

void RTerrain::PrepareGroup(u32 g) const {
  std::atomic<u8>& state = m_groupState[g];
  u8 expected = kGroupRaw;
  if (state.compare_exchange_strong(expected, kGroupBusy, std::memory_order_acquire)) {
    const RecordBlock block = {m_records, m_recordSize, m_recordSize == TERRAIN_RECORD_SIZE_OLD,
                               m_brightness, m_contrast, m_saturation};
    const u32 first = g * 8u;
    ReadTriangles(block, first, first + 8u < m_count ? first + 8u : m_count, m_triangles.get());
    state.store(kGroupReady, std::memory_order_release);
    return;
  }
  // Another thread has it (a group takes well under a microsecond).
  while (state.load(std::memory_order_acquire) != kGroupReady) std::this_thread::yield();
}

__attribute__((noinline)) void RTerrain::PrepareListed(const s16* list, u32 n) const {
  if (m_allPrepared.load(std::memory_order_acquire)) return;
  for (u32 i = 0; i < n; ++i) {
    const u32 g = static_cast<u32>(list[i]) >> 3;
    if (m_groupState[g].load(std::memory_order_acquire) != kGroupReady) PrepareGroup(g);
  }
}

void RTerrain::PrepareAll() const {
  if (m_allPrepared.load(std::memory_order_acquire) || !m_groupState) return;
  const u32 groups = (m_count + 7u) / 8u;
  const RecordBlock block = {m_records, m_recordSize, m_recordSize == TERRAIN_RECORD_SIZE_OLD,
                             m_brightness, m_contrast, m_saturation};
  // Runs of groups claimed together are prepared in one pass.
  for (u32 g = 0; g < groups;) {
    u32 end = g;
    for (u8 expected = kGroupRaw; end < groups; ++end, expected = kGroupRaw)
      if (!m_groupState[end].compare_exchange_strong(expected, kGroupBusy, std::memory_order_acquire)) break;
    if (end > g) {
      ReadTriangles(block, g * 8u, end * 8u < m_count ? end * 8u : m_count, m_triangles.get());
      for (u32 k = g; k < end; ++k) m_groupState[k].store(kGroupReady, std::memory_order_release);
      g = end;
    } else {
      PrepareGroup(g);  // ready, or being prepared elsewhere: wait for it
      ++g;
    }
  }
  m_allPrepared.store(true, std::memory_order_release);
}

const RPolyColl* RTerrain::GetTriangles() const {
  PrepareAll();
  return m_triangles.get();
}

// Checks one row's runs against the row's cells and the triangle count,
// and sets every cell of the row in the cell table (when there is one): the
// word offset of its count word from the rows' block (rowStart is the row's),
// or 0 for an empty cell. A refused row may leave cells unset: the table
// then goes with the refused file.
static bool CheckRow(const s16* row, u32 n, u32 z, u32 cellsX, u32 count, u32 rowStart, u32* cellRow,
                     LoadError& why) {
  const s32 lastIndex = static_cast<s32>(count < 32768u ? count : 32768u) - 1;
  // A row whose every word could name a triangle (no empty runs, counts no
  // larger than the last index: the usual full row) has its indices checked
  // at once; the walk then checks only the runs.
  const bool allIndicesValid = !AnyIndexOutside(row, n, lastIndex);
  u32 x = 0;
  for (u32 i = 0; i < n;) {
    const s32 w = row[i];
    if (w == 0) break;
    if (x >= cellsX) {
      why.Set("row %u: word %u lies past the row's %u cells", z, i, cellsX);
      return false;
    }
    if (w < 0) {
      if (x + static_cast<u32>(-w) > cellsX) {
        why.Set("row %u: a run of %d empty cells from column %u passes the row's %u cells", z, -w, x, cellsX);
        return false;
      }
      if (cellRow) std::fill(cellRow + x, cellRow + x + static_cast<u32>(-w), 0u);
      x += static_cast<u32>(-w);
      ++i;
      continue;
    }
    if (i + 1u + static_cast<u32>(w) > n) {
      why.Set("row %u, column %u: %d indices run past the row's %u words", z, x, w, n);
      return false;
    }
    if (!allIndicesValid && AnyIndexOutside(row + i + 1, static_cast<u32>(w), lastIndex)) {
      for (s32 k = 1; k <= w; ++k) {
        const s32 index = row[i + k];
        if (index < 0 || index > lastIndex) {
          why.Set("row %u, column %u names triangle %d of %u", z, x, index, count);
          break;
        }
      }
      return false;
    }
    if (cellRow) cellRow[x] = rowStart + i;
    i += 1u + static_cast<u32>(w);
    ++x;
  }
  if (cellRow && x < cellsX) std::fill(cellRow + x, cellRow + cellsX, 0u);
  return true;
}

namespace {

// What a row walk gives for rows that CheckRow has to judge: above any last index.
constexpr s32 kRowSuspect = 32768;

// The lowest and highest of n words, folded into lo and hi.
inline void FoldWordRange(const s16* p, u32 n, s32& lo, s32& hi) {
  for (u32 i = 0; i < n; ++i) {
    lo = std::min<s32>(lo, p[i]);
    hi = std::max<s32>(hi, p[i]);
  }
}

#if defined(DVK_TERRAIN_AVX)
__attribute__((target("avx2"))) u32 HighestWordAvx2(const s16* p, u32 n) {
  u32 i = 0;
  __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
  for (; i + 64 <= n; i += 64) {
    a = _mm256_max_epu16(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    b = _mm256_max_epu16(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 16)));
    c = _mm256_max_epu16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
    d = _mm256_max_epu16(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 48)));
  }
  for (; i + 16 <= n; i += 16) a = _mm256_max_epu16(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
  a = _mm256_max_epu16(_mm256_max_epu16(a, b), _mm256_max_epu16(c, d));
  // The highest of eight as the lowest of their complements.
  const __m128i m = _mm_max_epu16(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
  u32 hi = static_cast<u16>(~_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(m, _mm_set1_epi16(-1)))));
  for (; i < n; ++i) hi = std::max<u32>(hi, static_cast<u16>(p[i]));
  return hi;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

// The highest of n words read as unsigned: a negative word counts as 32768
// or more.
u32 HighestWord(const s16* p, u32 n) {
#if defined(DVK_TERRAIN_AVX)
  if (HasAvx2()) return HighestWordAvx2(p, n);
#endif
  u32 i = 0, hi = 0;
#if defined(__SSE2__)
  // Unsigned order through the signed compare: the sign bit flipped.
  const __m128i flip = _mm_set1_epi16(static_cast<s16>(0x8000));
  __m128i a = _mm_set1_epi16(-32768), b = a;
  for (; i + 16 <= n; i += 16) {
    a = _mm_max_epi16(a, _mm_xor_si128(flip, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
    b = _mm_max_epi16(b, _mm_xor_si128(flip, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8))));
  }
  alignas(16) u16 lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_xor_si128(flip, _mm_max_epi16(a, b)));
  for (u16 v : lanes) hi = std::max<u32>(hi, v);
#endif
  for (; i < n; ++i) hi = std::max<u32>(hi, static_cast<u16>(p[i]));
  return hi;
}

// One row waiting for its walk: its words (row[n] is 0), the word offset of
// its first word in the rows' block, and its cells in the table (or null).
struct RowToWalk {
  const s16* row;
  u32 n;
  u32 rowStart;
  u32* cellRow;
};

// Walks a row on from word i and cell x to its end, setting its cells as
// CheckRow does; false when its runs break the row's cells or words.
inline bool WalkRowFrom(const RowToWalk& r, u32 cellsX, u32 i, u32 x) {
  // i <= n throughout, so row[i] is always a word or the 0 after them.
  for (;;) {
    const s32 w = r.row[i];
    if (w > 0) {
      if (x >= cellsX || i + 1u + static_cast<u32>(w) > r.n) return false;
      if (r.cellRow) r.cellRow[x] = r.rowStart + i;
      i += 1u + static_cast<u32>(w);
      ++x;
      continue;
    }
    if (w == 0) break;
    if (x + static_cast<u32>(-w) > cellsX) return false;
    if (r.cellRow) std::fill(r.cellRow + x, r.cellRow + x + static_cast<u32>(-w), 0u);
    x += static_cast<u32>(-w);
    ++i;
  }
  if (r.cellRow && x < cellsX) std::fill(r.cellRow + x, r.cellRow + cellsX, 0u);
  return true;
}

// Rows are walked four at a time: the steps from cell to cell of one row
// wait on each other's loads, those of different rows do not.
constexpr u32 kWalkGroup = 4;

// Side by side while every row is at a cell that passes; the first run,
// end or fault stops them all. Gives the cell they reached; i gets each
// row's word. The rows lie in one block, whose word offsets stand for their
// words and are the cells' own values; they are consecutive rows of the
// grid, so their cells follow each other in the table. (So few values live
// through the loop that they all stay in registers.)
template <bool kTable>
u32 WalkSideBySide(const s16* block, const RowToWalk* rows, u32 cellsX, u32* iOut) {
  u32 at[kWalkGroup], end[kWalkGroup];
  for (u32 k = 0; k < kWalkGroup; ++k) {
    at[k] = rows[k].rowStart;
    end[k] = rows[k].rowStart + rows[k].n;
  }
  u32* const cells = rows[0].cellRow;
  u32 x = 0;
  for (; x < cellsX; ++x) {
    u32 next[kWalkGroup];
    bool stop = false;
    for (u32 k = 0; k < kWalkGroup; ++k) {
      const s32 w = block[at[k]];
      next[k] = at[k] + 1u + static_cast<u32>(w);
      stop |= (w <= 0) | (next[k] > end[k]);
    }
    if (stop) break;
    for (u32 k = 0; k < kWalkGroup; ++k) {
      if (kTable) cells[k * cellsX + x] = at[k];
      at[k] = next[k];
    }
  }
  for (u32 k = 0; k < kWalkGroup; ++k) iOut[k] = at[k] - rows[k].rowStart;
  return x;
}

// The rows walked before the triangle count (which follows the rows) is
// known: sets their cells as CheckRow does and gives the highest index word
// among them (at most 32767), or kRowSuspect when a row's runs break its
// cells or words or an index is negative: CheckRow then judges the rows and
// says why. The rows are consecutive rows of the grid in the block.
s32 WalkRows(const s16* block, const RowToWalk* rows, u32 count, u32 cellsX) {
  u32 i[kWalkGroup] = {}, x[kWalkGroup] = {};
  if (count == kWalkGroup) {
    const u32 reached = rows[0].cellRow ? WalkSideBySide<true>(block, rows, cellsX, i)
                                        : WalkSideBySide<false>(block, rows, cellsX, i);
    for (u32 k = 0; k < kWalkGroup; ++k) x[k] = reached;
  }
  s32 highest = -32768;
  for (u32 k = 0; k < count; ++k) {
    const RowToWalk& r = rows[k];
    if (!WalkRowFrom(r, cellsX, i[k], x[k])) return kRowSuspect;
    const u32 top = HighestWord(r.row, r.n);
    if (top <= 32767u) {  // every word, the counts with the indices
      highest = std::max(highest, static_cast<s32>(top));
      continue;
    }
    // Negative words: empty runs, or negative indices. The indices alone.
    s32 lo = 32767, hi = -32768;
    for (u32 at = 0; r.row[at] != 0;) {
      const s32 w = r.row[at];
      if (w < 0) {
        ++at;
        continue;
      }
      FoldWordRange(r.row + at + 1, static_cast<u32>(w), lo, hi);
      at += 1u + static_cast<u32>(w);
    }
    if (lo < 0) return kRowSuspect;
    highest = std::max(highest, hi);
  }
  return highest;
}

// Brings the file's bytes into the terrain's block piece by piece as the
// load comes to them, so that each row is walked while its words are still
// in the nearer caches; the triangle records come in one read at the end.
class PieceReader {
 public:
  PieceReader(RFileMEM& file, u8* block, u32 size) : m_file(file), m_held(file.GetData()), m_block(block), m_size(size) {}
  // Bytes 0 .. end - 1 (or to the file's end) in the block; false on a read error.
  bool Reach(u64 end) {
    if (end <= m_filled) return true;
    if (m_failed) return false;
    u64 to = end > m_filled + kPiece ? end : m_filled + kPiece;
    if (to > m_size) to = m_size;
    if (to <= m_filled) return true;
    const u32 n = static_cast<u32>(to - m_filled);
    if (m_held) {
      std::memcpy(m_block + m_filled, m_held + m_filled, n);
    } else if (m_file.ReadAt(m_filled, m_block + m_filled, n) != static_cast<s32>(n)) {
      m_failed = true;
      return false;
    }
    m_filled = static_cast<u32>(to);
    return true;
  }

 private:
  static constexpr u32 kPiece = 64u << 10;
  RFileMEM& m_file;
  const u8* m_held;
  u8* m_block;
  u32 m_size;
  u32 m_filled = 0;
  bool m_failed = false;
};

}  // namespace

int RTerrain::Load(const char* fileName, int brightness, int contrast, int saturation) {
  Unload();
  const char* name = fileName ? fileName : "(no name)";
  RFileMEM file;
  if (!fileName || file.Open(fileName, RFILE_READ) != 0) {
    LogError(LOG_LEVELS, "%s: cannot open the terrain file", name);
    return 0;
  }
  const u64 start = RTimer::ReadMillis();
  const u32 size = file.Length();
  // The block keeps the rows' words and the triangle records for as long
  // as the terrain lives: a file on disk is read into it, an archive's entry
  // (the archive's memory) copied.
  std::unique_ptr<s16, FreeWords> owned(static_cast<s16*>(std::malloc(size ? size : 1u)));
  if (!owned) {
    LogError(LOG_LEVELS, "%s: no memory to read the terrain file's %u bytes", name, size);
    return 0;
  }
  const u8* data = reinterpret_cast<const u8*>(owned.get());
  PieceReader reader(file, reinterpret_cast<u8*>(owned.get()), size);
  // A read error anywhere in the file is what a load reports, before any
  // fault of the file's contents: a refusal reads the rest first.
  auto readFails = [&](u64 end) {
    if (reader.Reach(end)) return false;
    LogError(LOG_LEVELS, "%s: read error in the terrain file", name);
    return true;
  };
  if (readFails(TERRAIN_HEADER_SIZE)) return 0;

  LoadError why;
  TerrainBytes in(data, size);
  const u8* sig = in.Take(4);
  if (!sig) {
    LogError(LOG_LEVELS, "%s: cut short in the signature (%u bytes)", name, size);
    return 0;
  }
  if (std::memcmp(sig, TERRAIN_SIGNATURE, 4) != 0) {
    if (!readFails(size)) LogError(LOG_LEVELS, "%s: wrong signature, not a terrain file", name);
    return 0;
  }
  static const struct {
    const char* what;
    u32 size;
  } kHeader[] = {{"version", 4}, {"cellsX", 2}, {"cellsZ", 2}, {"shift", 2}, {"offsetX", 4}, {"offsetZ", 4}};
  const u8* field[6];
  for (int i = 0; i < 6; ++i) {
    field[i] = in.Take(kHeader[i].size);
    if (!field[i]) {
      LogError(LOG_LEVELS, "%s: cut short in the header's %s", name, kHeader[i].what);
      return 0;
    }
  }
  const u32 version = ReadLE32(field[0]);
  const u16 cellsX = ReadLE16(field[1]);
  const u16 cellsZ = ReadLE16(field[2]);
  const u16 shift = ReadLE16(field[3]);
  const s32 offsetX = static_cast<s32>(ReadLE32(field[4]));
  const s32 offsetZ = static_cast<s32>(ReadLE32(field[5]));
  const u32 recordSize = version < 2 ? TERRAIN_RECORD_SIZE_OLD : TERRAIN_RECORD_SIZE;

  // Each row holds at least its word count, and the triangle count follows.
  if (static_cast<u64>(cellsZ) * 2 + 2 > in.Remaining()) {
    if (!readFails(size))
      LogError(LOG_LEVELS, "%s: cut short: %u rows need at least %u bytes, %u remain", name, cellsZ,
               cellsZ * 2u + 2u, in.Remaining());
    return 0;
  }

  // The rows stay in the file's own block (little-endian): a row's end, a 0
  // word, takes the place of the next row's count word (the last row's, of
  // the triangle count), written once that word is read. Elsewhere the rows
  // are copied from word 1 of a block of their own (word 0 stays unused, as
  // the signature's place does in the file's block: a cell's offset is never 0).
  bool inPlace = false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  inPlace = true;
#endif
  std::unique_ptr<s16, FreeWords> rowCopy;
  if (!inPlace) rowCopy.reset(static_cast<s16*>(std::malloc(size + 4u)));  // the rows take at most size / 2 words
  std::unique_ptr<const s16*[]> rows(new (std::nothrow) const s16*[cellsZ ? cellsZ : 1u]);
  std::unique_ptr<u32[]> rowWords(new (std::nothrow) u32[cellsZ ? cellsZ : 1u]);
  const u64 cellCount = static_cast<u64>(cellsX) * cellsZ;
  std::unique_ptr<u32[]> cells;
  std::unique_ptr<std::atomic<u8>[]> cellPrepared;
  if (cellCount > 0 && cellCount <= TERRAIN_MAX_CELL_TABLE) {
    // Every cell is set by the row walks; without the table the rows are walked.
    cells.reset(new (std::nothrow) u32[cellCount]);
    if (cells) cellPrepared.reset(new (std::nothrow) std::atomic<u8>[cellCount]());  // else groups are asked
  }
  if ((!inPlace && !rowCopy) || !rows || !rowWords) {
    LogError(LOG_LEVELS, "%s: no memory for the terrain's %u rows", name, cellsZ);
    return 0;
  }
  s16* const base = inPlace ? owned.get() : rowCopy.get();
  s16* out = base + 1;
  s32 highest = -32768;  // of all rows' index words; kRowSuspect for rows CheckRow has to judge
  RowToWalk pending[kWalkGroup];
  u32 pendingCount = 0;
  auto walkPending = [&] {
    if (pendingCount) highest = std::max(highest, WalkRows(base, pending, pendingCount, cellsX));
    pendingCount = 0;
  };
  auto walkRow = [&](u32 z, u32 at) {
    const u32 n = rowWords[z];
    s16* row;
    if (inPlace) {
      row = owned.get() + at / 2u;
    } else {
      row = out;
      out += n + 1;
      for (u32 i = 0; i < n; ++i) row[i] = static_cast<s16>(ReadLE16(data + at + 2 * i));
    }
    row[n] = 0;
    rows[z] = row;
    pending[pendingCount++] = {row, n, static_cast<u32>(row - base),
                               cells ? cells.get() + static_cast<u64>(z) * cellsX : nullptr};
    if (pendingCount == kWalkGroup) walkPending();
  };

  // The rows in file order, each walked (with the three before it) as soon
  // as the word after it is read.
  u32 rowAt = 0;
  for (u32 z = 0; z < cellsZ; ++z) {
    if (readFails(static_cast<u64>(in.Pos()) + 2)) return 0;
    const u8* countWord = in.Take(2);
    if (!countWord) {
      if (!readFails(size)) LogError(LOG_LEVELS, "%s: cut short in row %u's word count", name, z);
      return 0;
    }
    const u32 n = ReadLE16(countWord);
    if (z > 0) walkRow(z - 1, rowAt);
    rowAt = in.Pos();
    rowWords[z] = n;
    if (readFails(static_cast<u64>(in.Pos()) + 2ull * n)) return 0;
    if (!in.Take(2ull * n)) {
      if (!readFails(size))
        LogError(LOG_LEVELS, "%s: cut short in row %u: %u words, %u bytes remain", name, z, n, in.Remaining());
      return 0;
    }
  }
  if (readFails(static_cast<u64>(in.Pos()) + 2)) return 0;
  const u8* countField = in.Take(2);
  if (!countField) {
    if (!readFails(size)) LogError(LOG_LEVELS, "%s: cut short in the triangle count", name);
    return 0;
  }
  const u32 count = ReadLE16(countField);
  if (cellsZ > 0) walkRow(cellsZ - 1u, rowAt);
  walkPending();
  const u32 recordsAt = in.Pos();
  if (readFails(size)) return 0;
  if (static_cast<u64>(count) * recordSize > in.Remaining()) {
    LogError(LOG_LEVELS, "%s: cut short in triangle %u: %u triangles need %u bytes, %u remain", name,
             in.Remaining() / recordSize, count, count * recordSize, in.Remaining());
    return 0;
  }

  // Rows whose indices may reach past the triangles, or whose runs broke
  // the walk, are judged again in order; the first refused one is reported.
  const s32 lastIndex = static_cast<s32>(count < 32768u ? count : 32768u) - 1;
  if (highest > lastIndex) {
    for (u32 z = 0; z < cellsZ; ++z) {
      u32* cellRow = cells ? cells.get() + static_cast<u64>(z) * cellsX : nullptr;
      if (!CheckRow(rows[z], rowWords[z], z, cellsX, count, static_cast<u32>(rows[z] - base), cellRow, why)) {
        LogError(LOG_LEVELS, "%s: %s", name, why.Text());
        return 0;
      }
    }
  }

  // The triangles are prepared when first asked for (see PrepareGroup);
  // until then their memory is only reserved.
  std::unique_ptr<RPolyColl[]> triangles(new (std::nothrow) RPolyColl[count ? count : 1u]);
  const u32 groups = (count + 7u) / 8u;
  std::unique_ptr<std::atomic<u8>[]> groupState(new (std::nothrow) std::atomic<u8>[groups ? groups : 1u]());
  if (!triangles || !groupState) {
    LogError(LOG_LEVELS, "%s: no memory for %u triangles", name, count);
    return 0;
  }

  m_triangles = std::move(triangles);
  m_groupState = std::move(groupState);
  m_allPrepared.store(false, std::memory_order_relaxed);
  m_words = std::move(owned);
  m_rowCopy = std::move(rowCopy);
  m_cellBase = base;
  m_records = data + recordsAt;
  m_recordSize = static_cast<u8>(recordSize);
  m_brightness = brightness;
  m_contrast = contrast;
  m_saturation = saturation;
  m_rows = std::move(rows);
  m_cells = std::move(cells);
  m_cellPrepared = std::move(cellPrepared);
  m_count = static_cast<u16>(count);
  m_cellsX = cellsX;
  m_cellsZ = cellsZ;
  m_shift = shift;
  m_offsetX = static_cast<f32>(offsetX);
  m_offsetZ = static_cast<f32>(offsetZ);

  const f32 seconds = static_cast<f32>(RTimer::ReadMillis() - start) * 0.001f;
  u32 minutes = 0, secs = 0, hundredths = 0;
  RTimer::ToMinSecHundredths(seconds, minutes, secs, hundredths);
  LogInfo(LOG_ENGINE, " ------------------ %s: terrain load time: %02u:%02u.%02u", name, minutes, secs,
          hundredths);
  return 1;
}

// ---------------------------------------------------------------------------
// Cells.

const s16* RTerrain::GetRow(s32 z) const {
  if (!m_rows || z < 0 || z >= m_cellsZ) return nullptr;
  return m_rows[z];
}

s32 RTerrain::CellX(f32 x) const {
  const s32 column = TruncToInt(m_offsetX + x) >> (m_shift & 31);
  return column < 0 || column >= m_cellsX ? -1 : column;
}

s32 RTerrain::CellZ(f32 z) const {
  const s32 row = TruncToInt(m_offsetZ + z) >> (m_shift & 31);
  return row < 0 || row >= m_cellsZ ? -1 : row;
}

// The count word of a cell, or null for an empty one.
const s16* RTerrain::CellList(s32 col, s32 row) const {
  if (m_cells) {
    const u32 at = m_cells[static_cast<u32>(row) * m_cellsX + static_cast<u32>(col)];
    return at ? m_cellBase + at : nullptr;
  }
  const s16* w = m_rows[row];
  s32 x = 0;
  while (x < m_cellsX && *w != 0) {
    if (*w < 0) {
      x -= *w;
      ++w;
      if (x > col) return nullptr;
      continue;
    }
    if (x == col) return w;
    w += 1 + *w;
    ++x;
  }
  return nullptr;
}

const RPolyColl* RTerrain::GetCell(const RVector& p, const s16** list, u32* count) const {
  const s32 col = CellX(p.x), row = CellZ(p.z);
  const s16* cell = col < 0 || row < 0 ? nullptr : CellList(col, row);
  if (!cell) {
    if (list) *list = nullptr;
    if (count) *count = 0;
    return nullptr;
  }
  if (m_cellPrepared) {
    std::atomic<u8>& prepared = m_cellPrepared[static_cast<u32>(row) * m_cellsX + static_cast<u32>(col)];
    if (!prepared.load(std::memory_order_acquire)) {
      PrepareListed(cell + 1, static_cast<u32>(*cell));
      prepared.store(1, std::memory_order_release);
    }
  } else {
    PrepareListed(cell + 1, static_cast<u32>(*cell));
  }
  if (list) *list = cell + 1;
  if (count) *count = static_cast<u32>(*cell);
  return m_triangles.get();
}

const RPolyColl* RTerrain::NextPoly(const s16** index) const {
  const RPolyColl* poly = &m_triangles[**index];
  ++*index;
  return poly;
}

// ---------------------------------------------------------------------------
// Queries.

const RPolyColl* RTerrain::GetHeight(const RVector& p, f32* height) const {
  const s16* list = nullptr;
  u32 n = 0;
  const RPolyColl* tris = GetCell(p, &list, &n);
  PrefetchCell(tris, list, n);
  const RPolyColl* best = nullptr;
  f32 bestHeight = TERRAIN_NO_HIT;
  for (u32 i = 0; i < n; ++i) {
    const RPolyColl& poly = tris[list[i]];
    const bool over = poly.ContainsXZ(p.x, p.z);
    if (!((poly.normal.y != 0.0f) & over)) continue;
    const f32 h = static_cast<f32>(TruncToInt(poly.HeightAt(p.x, p.z)));
    if (!(h - 12800.0f < p.y)) continue;
    if (!best || h > bestHeight) {
      best = &poly;
      bestHeight = h;
    }
  }
  if (height) *height = best ? bestHeight : TERRAIN_NO_HIT;
  return best;
}

const RPolyColl* RTerrain::RayCell(const RVector& origin, const RVector& direction, f32* distance,
                                   u32 filter) const {
  const s16* list = nullptr;
  u32 n = 0;
  const RPolyColl* tris = GetCell(origin, &list, &n);
  const RPolyColl* kept = nullptr;
  f32 best = TERRAIN_NO_HIT;
  for (u32 i = 0; i < n; ++i) {
    const RPolyColl& poly = tris[list[i]];
    f32 t;
    if (!PolyPassesFilter(poly.material, filter) || !poly.RayTest(origin, direction, &t)) continue;
    if (std::fabs(t) < std::fabs(best)) {
      best = t;
      kept = &poly;
    }
  }
  if (distance) *distance = best;
  return kept;
}

const RPolyColl* RTerrain::NearestInCell(const RVector& p, f32* distance, u32 filter) const {
  const s16* list = nullptr;
  u32 n = 0;
  const RPolyColl* tris = GetCell(p, &list, &n);
  const RPolyColl* kept = nullptr;
  f32 best = TERRAIN_NO_HIT;
  for (u32 i = 0; i < n; ++i) {
    const RPolyColl& poly = tris[list[i]];
    f32 d;
    if (!PolyPassesFilter(poly.material, filter) || !poly.IsNear(p, &d)) continue;
    if (std::fabs(d) < std::fabs(best)) {
      best = d;
      kept = &poly;
    }
  }
  if (distance) *distance = best;
  return kept;
}

const RPolyColl* RTerrain::RayAll(const RVector& origin, const RVector& direction, f32* distance,
                                  u32 filter) const {
  PrepareAll();
  const RPolyColl* kept = nullptr;
  f32 best = TERRAIN_NO_HIT;
  for (u32 i = 0; i < m_count; ++i) {
    const RPolyColl& poly = m_triangles[i];
    f32 t;
    if (!PolyPassesFilter(poly.material, filter) || !poly.RayTest(origin, direction, &t)) continue;
    if (t < best) {
      best = t;
      kept = &poly;
    }
  }
  if (distance) *distance = best;
  return kept;
}

// ---------------------------------------------------------------------------
// Gathering.

void RTerrain::AddCell(const RVector& p) const {
  const s16* list = nullptr;
  u32 n = 0;
  const RPolyColl* tris = GetCell(p, &list, &n);
  if (n == 0) return;
  TerrainState& s = State();
  for (const s16* seen : s.visited)
    if (seen == list) return;
  AppendGrowingBy4(s.visited, list);
  for (u32 i = 0; i < n; ++i) CollisionList::Add(&tris[list[i]]);
}

u32 RTerrain::CollectSegment(const RVector& start, const RVector& end) const {
  RVector d;
  RVector::Sub(d, end, start);
  f32 length = std::sqrt(RVector::LengthSq(d));
  if (length > 256.0f) {
    RVector step;
    RVector::Scale(step, d, 256.0f / length);
    RVector p = start;
    do {
      AddCell(p);
      length -= 256.0f;
      p.x += step.x;
      p.y += step.y;
      p.z += step.z;
    } while (length > 256.0f);
  }
  AddCell(end);
  return CollisionList::Count();
}

u32 RTerrain::CollectPoints(const RVector* points, s32 n) const {
  for (s32 i = 0; i < n; ++i) AddCell(points[i]);
  return CollisionList::Count();
}

const RPolyColl* RTerrain::RayHit(const RVector& origin, const RVector& direction, f32* distance) {
  const RPolyColl* kept = nullptr;
  f32 best = TERRAIN_NO_HIT;
  for (const RPolyColl* poly : State().collision) {
    if (RVector::Dot(poly->normal, direction) > 0.0f) continue;
    if ((poly->material & 15) == 0 || poly->material == POLY_MATERIAL_NO_RAY) continue;
    f32 t;
    if (!poly->RayTest(origin, direction, &t)) continue;
    if (std::fabs(t) < std::fabs(best)) {
      best = t;
      kept = poly;
    }
  }
  if (distance) *distance = best;
  return kept;
}

namespace CollisionList {

void Clear() {
  State().collision.clear();
  State().visited.clear();
}

u32 Count() { return static_cast<u32>(State().collision.size()); }
const RPolyColl* const* Data() { return State().collision.data(); }
const RPolyColl* At(u32 index) { return index < Count() ? State().collision[index] : nullptr; }

bool Add(const RPolyColl* poly) {
  std::vector<const RPolyColl*>& list = State().collision;
  for (const RPolyColl* p : list)
    if (p == poly) return false;
  AppendGrowingBy4(list, poly);
  return true;
}

u32 VisitedCount() { return static_cast<u32>(State().visited.size()); }
u32 Capacity() { return static_cast<u32>(State().collision.capacity()); }
u32 VisitedCapacity() { return static_cast<u32>(State().visited.capacity()); }

}  // namespace CollisionList

// ---------------------------------------------------------------------------
// The current terrain.

void SetCurrentTerrain(RTerrain* terrain) { State().current = terrain; }
RTerrain* GetCurrentTerrain() { return State().current; }
void ClearCurrentTerrainIf(const RTerrain* terrain) {
  if (terrain && State().current == terrain) State().current = nullptr;
}
