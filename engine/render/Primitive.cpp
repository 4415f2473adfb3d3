#include "engine/render/Primitive.h"
#include "engine/core/ByteOrder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/core/Assert.h"
#include "engine/core/Geometry.h"
#include "engine/core/Log.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RVector.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RImage.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RTexture.h"

namespace {

s32 RoundHalfAway(f32 v) { return static_cast<s32>(v < 0.0f ? v - 0.5f : v + 0.5f); }

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

u32 PackThree(s32 x, s32 y, s32 z) {
  return static_cast<u32>(static_cast<u8>(x)) | (static_cast<u32>(static_cast<u8>(y)) << 8) |
         (static_cast<u32>(static_cast<u8>(z)) << 16);
}

s32 RoundClamped(f32 v, s32 lo, s32 hi) {
  // Values far outside the range clamp before conversion.
  if (!(v > static_cast<f32>(lo) - 1.0f)) return lo;
  if (!(v < static_cast<f32>(hi) + 1.0f)) return hi;
  return Clamp(RoundHalfAway(v), lo, hi);
}

enum : u32 { SKINNED_RECORD_SIZE = 28 };  // T, normal, 4 bone bytes, 4 weights, position

// Triangles of the vertex blocks (lists or strips, not indexed) with two
// corners at the same position (components of type T compared as values:
// 0 and -0 are the same place, a NaN is no place). Loading runs this over
// every vertex of a scene, so each block is one tight loop over the
// positions: a strip carries its last two corners along in registers and
// compares each new corner with both, counting without branches.
template <class T>
struct Corner {
  T x, y, z;
  static Corner At(const u8* v) {
    Corner c;
    std::memcpy(&c.x, v, sizeof(T));
    std::memcpy(&c.y, v + sizeof(T), sizeof(T));
    std::memcpy(&c.z, v + 2 * sizeof(T), sizeof(T));
    return c;
  }
  // 1 when at the same place, 0 otherwise (bits, so the caller can combine
  // them without branches).
  u32 Same(const Corner& o) const {
    return static_cast<u32>(x == o.x) & static_cast<u32>(y == o.y) & static_cast<u32>(z == o.z);
  }
};

#if defined(__SSE2__)
// Float corners in one SSE register (x, y, z, 0): one comparison of all
// three components, with the float rules of ==. Exactly the 12 bytes of the
// position are read.
template <>
struct Corner<f32> {
  __m128 v;
  static Corner At(const u8* at) {
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
    f32 z;
    std::memcpy(&z, at + 8, 4);
    return Corner{_mm_movelh_ps(xy, _mm_set_ss(z))};
  }
  // The mask has all four bits set (15) only when every lane is equal:
  // adding 1 carries into bit 4.
  u32 Same(const Corner& o) const { return (static_cast<u32>(_mm_movemask_ps(_mm_cmpeq_ps(v, o.v))) + 1) >> 4; }
};
#endif

// The first component of a corner as a 32-bit key that is equal for equal
// values: a float's bits without the sign (0 and -0 meet; a NaN may meet
// itself, which only sends its block to the full comparison), a short
// sign-extended.
inline u32 FirstKey(const u8* v, f32*) {
  u32 bits;
  std::memcpy(&bits, v, 4);
  return bits << 1;
}
inline u32 FirstKey(const u8* v, s16*) {
  s16 x;
  std::memcpy(&x, v, 2);
  return static_cast<u32>(static_cast<s32>(x));
}

// Whether any triangle of a block may have two corners at one place. Such
// a triangle has two corners at most two places apart with equal first
// components (in a strip and in a list alike), so a block where no corner's
// key equals the next one's or the one after's has none. Most blocks have
// none: the keys are gathered into a small buffer and compared four at a
// time, a fraction of the full comparison.
template <class T>
bool MayHaveNullTriangles(const u8* v, u32 n, u32 stride) {
  constexpr u32 kChunk = 256;
  u32 keys[kChunk + 2];
  u32 equal = 0;
  for (u32 first = 0; first + 2 < n && !equal; first += kChunk) {
    // Keys first .. first + count + 1: each chunk also sees the two corners
    // after it.
    const u32 count = n - first - 2 < kChunk ? n - first - 2 : kChunk;
    const u8* at = v + static_cast<size_t>(first) * stride;
    for (u32 i = 0; i < count + 2; ++i, at += stride) keys[i] = FirstKey(at, static_cast<T*>(nullptr));
    u32 i = 0;
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
      const __m128i k0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i));
      const __m128i k1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i + 1));
      const __m128i k2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + i + 2));
      any = _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi32(k0, k1), _mm_cmpeq_epi32(k0, k2)));
    }
    equal |= static_cast<u32>(_mm_movemask_epi8(any));
#endif
    for (; i < count; ++i) equal |= static_cast<u32>(keys[i] == keys[i + 1]) | static_cast<u32>(keys[i] == keys[i + 2]);
    equal |= static_cast<u32>(keys[count] == keys[count + 1]);  // the last pair
  }
  return equal != 0;
}

#if defined(__x86_64__)
// The same test with the keys gathered eight at a time, each group compared
// with the next one and the one after as a window moved by one and by two
// corners; the last corners that do not fill two groups are compared one by
// one. Only the 4 bytes at each corner's first component are read (a short
// corner's x and y).
inline __attribute__((target("avx2"))) __m256i GatherKeys(const u8* at, __m256i offsets, f32*) {
  return _mm256_slli_epi32(_mm256_i32gather_epi32(reinterpret_cast<const int*>(at), offsets, 1), 1);
}
inline __attribute__((target("avx2"))) __m256i GatherKeys(const u8* at, __m256i offsets, s16*) {
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(at), offsets, 1);
  return _mm256_srai_epi32(_mm256_slli_epi32(words, 16), 16);
}

template <class T>
__attribute__((target("avx2"))) bool MayHaveNullTrianglesAvx2(const u8* v, u32 n, u32 stride) {
  if (n < 3) return false;
  const __m256i offsets =
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(static_cast<int>(stride)));
  const __m256i byOne = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0), byTwo = _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 0, 1);
  __m256i any = _mm256_setzero_si256();
  u32 i = 0;
  if (n >= 16) {
    __m256i group = GatherKeys(v, offsets, static_cast<T*>(nullptr));
    for (; i + 16 <= n; i += 8) {
      const __m256i next = GatherKeys(v + static_cast<size_t>(i + 8) * stride, offsets, static_cast<T*>(nullptr));
      // Keys i + 1 .. i + 8 and i + 2 .. i + 9.
      const __m256i one = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(group, byOne),
                                             _mm256_permutevar8x32_epi32(next, byOne), 0x80);
      const __m256i two = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(group, byTwo),
                                             _mm256_permutevar8x32_epi32(next, byTwo), 0xC0);
      any = _mm256_or_si256(any, _mm256_or_si256(_mm256_cmpeq_epi32(group, one), _mm256_cmpeq_epi32(group, two)));
      group = next;
    }
  }
  u32 equal = _mm256_testz_si256(any, any) ? 0u : 1u;
  // Corners i .. n - 1 with the pairs that start there.
  const u8* at = v + static_cast<size_t>(i) * stride;
  u32 a = FirstKey(at, static_cast<T*>(nullptr)), b = FirstKey(at + stride, static_cast<T*>(nullptr));
  equal |= static_cast<u32>(a == b);
  for (at += 2 * static_cast<size_t>(stride), i += 2; i < n; ++i, at += stride) {
    const u32 c = FirstKey(at, static_cast<T*>(nullptr));
    equal |= static_cast<u32>(c == a) | static_cast<u32>(c == b);
    a = b;
    b = c;
  }
  return equal != 0;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

template <class T>
bool AnyNullTriangle(const u8* v, u32 n, u32 stride) {
#if defined(__x86_64__)
  if (HasAvx2()) return MayHaveNullTrianglesAvx2<T>(v, n, stride);
#endif
  return MayHaveNullTriangles<T>(v, n, stride);
}

template <class T>
u32 CountNullTriangles(const Primitive& p) {
  if (!p.vertices || !p.stride) return 0;
  const u32 stride = p.stride;
  const s32 off = p.PositionOffset();
  const bool strip = p.IsStrip();
  u32 nulls = 0;
  Primitive::WalkBlocks(p.vertices, p.vertexBytes, 0, stride, [&](const u8* b, u32 n) {
    const u8* v = b + off;
    if (!AnyNullTriangle<T>(v, n, stride)) return true;
    u32 count = 0;
    if (strip) {
      if (n < 3) return true;
      Corner<T> a = Corner<T>::At(v), c = Corner<T>::At(v + stride);
      u32 ab = a.Same(c);  // corners k and k + 1
      Corner<T> m = c;
      for (u32 k = 2; k < n; ++k) {
        const Corner<T> e = Corner<T>::At(v + k * stride);
        const u32 me = m.Same(e);
        count += ab | me | a.Same(e);
        ab = me;
        a = m;
        m = e;
      }
    } else {
      for (u32 k = 0; k + 3 <= n; k += 3) {
        const Corner<T> a = Corner<T>::At(v + k * stride), m = Corner<T>::At(v + (k + 1) * stride),
                        e = Corner<T>::At(v + (k + 2) * stride);
        count += a.Same(m) | m.Same(e) | a.Same(e);
      }
    }
    nulls += count;
    return true;
  });
  return nulls;
}

void ReadPosition(const Primitive& p, const u8* v, f32 out[3]) {
  const s32 off = p.PositionOffset();
  if (p.IsShort()) {
    s16 s[3];
    std::memcpy(s, v + off, 6);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<f32>(s[i]);
  } else {
    std::memcpy(out, v + off, 12);
  }
}

f32 TriangleArea(const f32 a[3], const f32 b[3], const f32 c[3]) {
  RVector u, w, n;
  u.Set(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
  w.Set(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
  RVector::Cross(n, u, w);
  return 0.5f * std::sqrt(RVector::LengthSq(n));
}

// The plane n.p + d = 0 carried along with the points it holds: p' = p x m.
void MovePlane(f32 out[4], const f32 plane[4], const RMatrix& m, const Rotmatrix& normalMatrix) {
  RVector n, q, movedN, movedQ;
  n.Set(plane[0], plane[1], plane[2]);
  const f32 lengthSq = RVector::LengthSq(n);
  if (!(lengthSq > 0.0f)) {
    for (int i = 0; i < 4; ++i) out[i] = plane[i];
    return;
  }
  RVector::Scale(q, n, -plane[3] / lengthSq);  // the point of the plane nearest the origin
  MulVectorMatrix(&movedQ, &q, &m);
  MulVectorRotmatrix(&movedN, &n, &normalMatrix);
  const f32 movedSq = RVector::LengthSq(movedN);
  if (movedSq > 0.0f) RVector::Scale(movedN, movedN, std::sqrt(lengthSq / movedSq));
  out[0] = movedN.x;
  out[1] = movedN.y;
  out[2] = movedN.z;
  out[3] = -(movedN.x * movedQ.x + movedN.y * movedQ.y + movedN.z * movedQ.z);
}

}  // namespace

u32 GetFormatStride(u32 format) {
  if (format & PRIM_SHORT) {
    switch (format) {
      case 0x10002010: return 12;
      case 0x10002040: return 12;
      case 0x10002050: return 16;
      case 0x10002100: return 10;
      case 0x10002110: return 16;
      case 0x10002140: return 16;
      case 0x10002150: return 20;
      default: break;
    }
  } else {
    const u32 rest = format & ~(PRIM_FLOAT | PRIM_INDEXED | PRIM_STRIP);
    switch (rest) {
      case 0x10: case 0x40: case 0x50: case 0x100: case 0x110: case 0x140: case 0x150: {
        u32 stride = 12;
        if (rest & PRIM_TEXCOORD) stride += 4;
        if (rest & PRIM_COLOUR) stride += 4;
        if (rest & PRIM_NORMAL) stride += 4;
        return stride;
      }
      default: break;
    }
  }
  LogError(LOG_ENGINE, "Unknown primitive 0x%x", format);
  return 0;
}

u32 PackNormal(const f32 v[3]) {
  return PackThree(RoundClamped(v[0] * 127.0f, -127, 127), RoundClamped(v[1] * 127.0f, -127, 127),
                   RoundClamped(v[2] * 127.0f, -127, 127));
}

void PackNormalBytes(s8 out[3], const f32 v[3]) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<s8>(RoundClamped(v[i] * 127.0f, -127, 127));
}

u32 PackRounded(const f32 v[3]) {
  return PackThree(RoundClamped(v[0], -128, 127), RoundClamped(v[1], -128, 127), RoundClamped(v[2], -128, 127));
}

f32 FixedToFloat(s32 value, s32 bits) { return std::ldexp(static_cast<f32>(value), -bits); }

void TexCoordFromShorts(f32 out[2], const s16 uv[2], f32 scale) {
  out[0] = uv[0] * scale;
  out[1] = uv[1] * scale;
}

Primitive::Primitive()
    : format(0),
      texSpeed(0.0f),
      vertices(nullptr),
      stride(0),
      priority(0),
      type(0),
      borrowed(0),
      vertexCount(0),
      indices(nullptr),
      vertexBytes(0),
      material(nullptr),
      centre{0.0f, 0.0f, 0.0f},
      indexBytes(0) {}

Primitive::~Primitive() {
  if (!(borrowed & PRIM_BORROWS_VERTICES)) std::free(vertices);
  if (!(borrowed & PRIM_BORROWS_INDICES)) std::free(indices);
}

s32 Primitive::TexOffset() const { return (format & PRIM_TEXCOORD) ? 0 : -1; }

s32 Primitive::ColorOffset() const {
  if (!(format & PRIM_COLOUR)) return -1;
  return (format & PRIM_TEXCOORD) ? 4 : 0;
}

s32 Primitive::NormalOffset() const {
  if (!(format & PRIM_NORMAL)) return -1;
  return ((format & PRIM_TEXCOORD) ? 4 : 0) + ((format & PRIM_COLOUR) ? 4 : 0);
}


namespace {
// The first vertex, when one whole vertex lies inside the data.
u8* FirstVertex(const Primitive& p) {
  if (!p.vertices || p.stride == 0 || (p.format & PRIM_SHADOW)) return nullptr;
  if (p.vertexBytes < VERTEX_BLOCK_HEADER + static_cast<u32>(p.stride)) return nullptr;
  if (p.PositionOffset() < 0) return nullptr;
  return p.vertices + VERTEX_BLOCK_HEADER;
}
}  // namespace

f32* Primitive::GetPositions() const {
  u8* v = FirstVertex(*this);
  return (v && !IsShort()) ? reinterpret_cast<f32*>(v + PositionOffset()) : nullptr;
}

s16* Primitive::GetPositions16() const {
  u8* v = FirstVertex(*this);
  return (v && IsShort()) ? reinterpret_cast<s16*>(v + PositionOffset()) : nullptr;
}

s16* Primitive::GetTexCoords() const {
  u8* v = FirstVertex(*this);
  return (v && TexOffset() >= 0) ? reinterpret_cast<s16*>(v + TexOffset()) : nullptr;
}

u32* Primitive::GetColors() const {
  u8* v = FirstVertex(*this);
  return (v && ColorOffset() >= 0) ? reinterpret_cast<u32*>(v + ColorOffset()) : nullptr;
}

s8* Primitive::GetNormals() const {
  u8* v = FirstVertex(*this);
  return (v && NormalOffset() >= 0 && !IsShort()) ? reinterpret_cast<s8*>(v + NormalOffset()) : nullptr;
}

f32* Primitive::GetNormalPositions() const {
  u8* v = FirstVertex(*this);
  return (v && NormalOffset() >= 0 && !IsShort()) ? reinterpret_cast<f32*>(v + PositionOffset()) : nullptr;
}

u32 Primitive::GetVertexCount() const {
  return ForEachVertex([](const u8*) {});
}

void Primitive::CountNullStats() const {
  if (!(format & (PRIM_LINES | PRIM_PHYSICS | PRIM_SHADOW | PRIM_INDEXED)) && PositionOffset() >= 0) {
    const u32 nulls = IsShort() ? CountNullTriangles<s16>(*this) : CountNullTriangles<f32>(*this);
    if (nulls) BlueRoses::AddLoadStats(nulls, 0);
  }
}

void Primitive::Prepare(u8 prio, s32 /*version*/, bool countNulls) {
  priority = prio;
  if (!(format & (PRIM_LINES | PRIM_PHYSICS | PRIM_SHADOW | PRIM_INDEXED)) && PositionOffset() >= 0) {
    if (IsShort() && IsStrip() && (format & PRIM_TEXCOORD) && material) {
      const RTexture* texture = material->GetDrawnTexture();
      const s32 w = texture ? texture->GetWidth() : 0;
      const s32 h = texture ? texture->GetHeight() : 0;
      if (w > 0 && h > 0) {
        ForEachVertex([&](const u8* cv) {
          u8* v = const_cast<u8*>(cv);
          s16 uv[2];
          std::memcpy(uv, v, 4);
          uv[0] = static_cast<s16>((static_cast<s32>(uv[0]) * 1024) / (16 * w));
          uv[1] = static_cast<s16>(1024 - (static_cast<s32>(uv[1]) * 1024) / (16 * h));
          std::memcpy(v, uv, 4);
        });
      }
    }
  }
  if (countNulls) CountNullStats();
  BlueRoses::CountDraw(type);
}

bool Primitive::OwnBlocks() {
  struct Block {
    u8*& data;
    u32 size;
    u8 bit;
  } blocks[] = {{vertices, vertexBytes, PRIM_BORROWS_VERTICES}, {indices, indexBytes, PRIM_BORROWS_INDICES}};
  for (Block& b : blocks) {
    if (!(borrowed & b.bit)) continue;
    if (b.data && b.size) {
      u8* own = static_cast<u8*>(std::malloc(b.size));
      if (!own) return false;
      std::memcpy(own, b.data, b.size);
      b.data = own;
    } else {
      b.data = nullptr;
    }
    borrowed &= static_cast<u8>(~b.bit);
  }
  return true;
}

bool Primitive::Clone(const Primitive& source, ptrdiff_t materialOffset) {
  if (&source == this) return true;
  if (!(borrowed & PRIM_BORROWS_VERTICES)) std::free(vertices);
  if (!(borrowed & PRIM_BORROWS_INDICES)) std::free(indices);
  borrowed = 0;  // the copies below are its own
  vertices = nullptr;
  indices = nullptr;
  format = source.format;
  texSpeed = source.texSpeed;
  stride = source.stride;
  priority = source.priority;
  type = source.type;
  vertexCount = source.vertexCount;
  vertexBytes = 0;
  indexBytes = 0;
  // The offset usually leads from one material array to another: moved as an
  // address, not by pointer arithmetic, which may not leave its array.
  material = source.material ? reinterpret_cast<RMaterial*>(reinterpret_cast<uintptr_t>(source.material) +
                                                            static_cast<uintptr_t>(materialOffset) * sizeof(RMaterial))
                             : nullptr;
  for (int i = 0; i < 3; ++i) centre[i] = source.centre[i];
  if (source.indices && source.indexBytes) {
    indices = static_cast<u8*>(std::malloc(source.indexBytes));
    if (!indices) return false;
    MEMCOPY(indices, source.indices, source.indexBytes);
    indexBytes = source.indexBytes;
  }
  if (source.vertices && source.vertexBytes) {
    vertices = static_cast<u8*>(std::malloc(source.vertexBytes));
    if (!vertices) return false;
    MEMCOPY(vertices, source.vertices, source.vertexBytes);
    vertexBytes = source.vertexBytes;
  }
  return true;
}

void Primitive::Transform(const RMatrix& m) {
  if (!vertices || (format & PRIM_PHYSICS)) return;
  if (format & PRIM_SHADOW) {
    if (vertexBytes < 4) return;
    const u32 n = ReadLE32(vertices);
    if (static_cast<u64>(n) * SHADOW_RECORD_SIZE > vertexBytes - 4) return;
    // Planes move with their corners: normals by the inverse transpose.
    Rotmatrix normalMatrix;
    normalMatrix.SetInverse(m);
    normalMatrix.Transpose();
    for (u32 i = 0; i < n; ++i) {
      u8* record = vertices + 4 + i * SHADOW_RECORD_SIZE;
      for (int k = 0; k < 3; ++k) {
        RVector p, q;
        std::memcpy(&p, record + k * 12, 12);
        MulVectorMatrix(&q, &p, &m);
        std::memcpy(record + k * 12, &q, 12);
      }
      f32 plane[4], out[4];
      std::memcpy(plane, record + 36, 16);
      MovePlane(out, plane, m, normalMatrix);
      std::memcpy(record + 36, out, 16);
    }
    return;
  }
  if (IsShort() || PositionOffset() < 0) return;
  const s32 pos = PositionOffset();
  const s32 nrm = NormalOffset();
  ForEachVertex([&](const u8* cv) {
    u8* v = const_cast<u8*>(cv);
    RVector p, q;
    std::memcpy(&p, v + pos, 12);
    MulVectorMatrix(&q, &p, &m);
    std::memcpy(v + pos, &q, 12);
    if (nrm >= 0) {
      const s8* b = reinterpret_cast<const s8*>(v + nrm);
      if (b[0] == 0 && b[1] == 0 && b[2] == 0) return;
      RVector n, r;
      n.Set(b[0], b[1], b[2]);
      MulVectorRotmatrix(&r, &n, &m);
      if (RVector::LengthSq(r) == 0.0f) return;
      r.NormalizeInPlace();
      const u32 packed = PackNormal(&r.x);
      std::memcpy(v + nrm, &packed, 4);
    }
  });
}

void Primitive::ComputeCentre() {
  centre[0] = centre[1] = centre[2] = 0.0f;
  if (IsSpecial() || PositionOffset() < 0) return;
  const f32 start = IsShort() ? 32767.0f : 520093696.0f;
  f32 lo[3] = {start, start, start};
  f32 hi[3] = {IsShort() ? -32768.0f : -start, IsShort() ? -32768.0f : -start, IsShort() ? -32768.0f : -start};
  const u32 n = ForEachVertex([&](const u8* v) {
    f32 p[3];
    ReadPosition(*this, v, p);
    for (int i = 0; i < 3; ++i) {
      if (p[i] < lo[i]) lo[i] = p[i];
      if (p[i] > hi[i]) hi[i] = p[i];
    }
  });
  if (n == 0) return;
  for (int i = 0; i < 3; ++i) centre[i] = (lo[i] + hi[i]) * 0.5f;
}

void Primitive::ComputeTexelDensity() {
  if (!(format & PRIM_TEXCOORD) || IsSpecial() || PositionOffset() < 0) return;
  texSpeed = 0.0f;
  const RTexture* map = material ? material->GetFirstMap() : nullptr;
  if (!map || !map->GetImage()) return;
  const f32 texels = static_cast<f32>(map->GetWidth()) * static_cast<f32>(map->GetHeight());
  const f32 minArea = IsShort() ? 0.00001f : 0.0f;
  f32 smallest = 3.4028235e38f;
  ForEachTriangle(
      [&](const u8* a, const u8* b, const u8* c) {
        f32 pa[3], pb[3], pc[3];
        ReadPosition(*this, a, pa);
        ReadPosition(*this, b, pb);
        ReadPosition(*this, c, pc);
        const f32 area = TriangleArea(pa, pb, pc);
        if (!(area > minArea)) return;
        s16 ta[2], tb[2], tc[2];
        std::memcpy(ta, a, 4);
        std::memcpy(tb, b, 4);
        std::memcpy(tc, c, 4);
        const f32 ux = (tb[0] - ta[0]) / 1024.0f, uy = (tb[1] - ta[1]) / 1024.0f;
        const f32 vx = (tc[0] - ta[0]) / 1024.0f, vy = (tc[1] - ta[1]) / 1024.0f;
        const f32 texArea = 0.5f * std::fabs(ux * vy - uy * vx) * texels;
        const f32 ratio = texArea / area;
        if (ratio < smallest) smallest = ratio;
      },
      false);
  if (smallest < 3.4028235e38f) texSpeed = std::sqrt(smallest) * 0.5f;
}

bool Primitive::CheckBlocks(const u8* data) const {
  if (format & PRIM_SHADOW) {
    if (!data || vertexBytes < 8) return false;
    const u32 n = ReadLE32(data);
    const u64 need = 4 + static_cast<u64>(n) * SHADOW_RECORD_SIZE + 4;
    return need <= vertexBytes && ReadLE32(data + need - 4) == 0;
  }
  if (!data || stride == 0) return false;
  if (PositionOffset() < 0 || static_cast<u32>(PositionOffset()) + (IsShort() ? 6u : 12u) > stride) return false;
  if (!(format & PRIM_INDEXED)) return WalkBlocks(data, vertexBytes, 0, stride, [](const u8*, u32) { return true; });
  // One vertex block, then index blocks naming its vertices.
  u32 count = 0;
  WalkBlocks(data, vertexBytes, 0, stride, [&](const u8*, u32 n) {
    count = n;
    return false;
  });
  if (count == 0) return false;
  return WalkBlocks(indices, indexBytes, 0, 2, [&](const u8* idx, u32 n) {
    for (u32 k = 0; k < n; ++k)
      if (ReadLE16(idx + k * 2) >= count) return false;
    return true;
  });
}

bool Primitive::CheckSkinSlots(u32 bufferSize) const {
  const u32 n = GetVertexCount();
  if (n == 0) return true;
  if (!indices || static_cast<u64>(n) * 2 > indexBytes) return false;
  for (u32 k = 0; k < n; ++k)
    if (ReadLE16(indices + k * 2) >= bufferSize) return false;
  return true;
}

bool Primitive::CheckSkinnedBones(u32 nodeCount) const {
  if (!vertices || vertexBytes < 4) return false;
  const u32 total = ReadLE32(vertices);
  u32 seen = 0;
  return WalkBlocks(vertices, vertexBytes, 4, SKINNED_RECORD_SIZE, [&](const u8* records, u32 n) {
    for (u32 i = 0; i < n; ++i) {
      const u8* record = records + i * SKINNED_RECORD_SIZE;
      for (int k = 0; k < 4; ++k)
        if (record[12 + k] != 0 && record[8 + k] >= nodeCount) return false;
    }
    seen += n;
    return seen <= total;
  });
}
