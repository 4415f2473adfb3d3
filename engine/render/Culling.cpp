/*
 * Tests boxes against the frustum and clips queued primitives on the processor, sharing one
 * file-level state of clip mask and clip planes. CullBoxPlanes writes the mask; ClipPrimitive
 * reads it together with the stored planes, which CopyClipPlanes or SetClipPlanes must fill
 * beforehand. GetClipLayout turns a primitive's format into stride, position offset and
 * interpolator, and ClipPolygon makes one pass of a convex polygon against one plane with a
 * tolerance band. ClipPrimitive runs each queued triangle through the enabled planes, bouncing
 * between two scratch buffers, and writes the surviving polygons into the vertex cache.
 */
#include "engine/render/Culling.h"

#include <cmath>
#include <cstring>

#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Primitive.h"
#include "engine/render/Projection.h"
#include "engine/render/ShadowVolume.h"
#include "engine/render/VertexDraw.h"

namespace {

// The clip planes in use and the mask of those enabled.
struct CullingState {
  // Bit i: clip against plane i; bit 8 + i: the last box crossed plane i.
  u16 clipMask = 0;
  f32 clipPlanes[CLIP_PLANE_COUNT][4] = {};
};

CullingState& Clipping() {
  static CullingState s;
  return s;
}

// One polygon buffer; its capacity in vertices is 256 / stride, e.g. 12 for a 20-byte vertex.
constexpr u32 kScratchBytes = 256;
constexpr u32 kHeaderBytes = 4;
constexpr u32 kLayoutExtraWord = 0x1;  // the 32-bit word after the normal
constexpr u32 kLayoutBlock8 = 0x40000;

// Signed distance of point c from the plane; positive is the side that is kept.
f32 PlaneDistance(const f32 p[4], const f32 c[3]) { return p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3]; }

// The box's half sizes projected onto the plane normal: how far the box reaches from its centre
// towards or away from the plane.
f32 PlaneRadius(const f32 p[4], const f32 h[3]) {
  return std::fabs(h[2] * p[2]) + std::fabs(h[1] * p[1]) + std::fabs(h[0] * p[0]);
}

}  // namespace

namespace BlueRoses {

// box[0..2] is the centre and box[3..5] the half sizes. Example: d = 5, r = 3 puts the box wholly
// inside (no bits); d = 1, r = 3 sets the crossing bit; d = -4, r = 3 rejects the box.
bool CullBoxPlanes(const f32 (*planes)[4], const f32 box[6], u16 planeMask) {
  u16 mask = 0;
  for (u32 i = 0; i < 6; ++i) {
    if (!(planeMask & (1u << i))) continue;
    const f32* p = planes[CLIP_SCREEN + i];
    const f32 d = PlaneDistance(p, box);
    const f32 r = PlaneRadius(p, box + 3);
    // Rejection returns before the store below, so the previous mask stays in place.
    if (d + r < 0.0f) return false;
    if (d - r < 0.0f) {
      mask = static_cast<u16>(mask | (1u << (8 + i)));
      // Near and far always need clipping when crossed; the side planes only when the box also
      // reaches past the matching guard plane.
      bool clip = i == 0 || i == 5;
      if (!clip) {
        const f32* g = planes[CLIP_GUARDBAND + i];
        clip = PlaneDistance(g, box) - PlaneRadius(g, box + 3) < 0.0f;
      }
      if (clip) mask = static_cast<u16>(mask | (1u << i));
    }
  }
  // On success the whole mask is replaced, including the bits of planes not tested.
  Clipping().clipMask = mask;
  return true;
}

}  // namespace BlueRoses

namespace {

void ReadPosition(const ClipLayout& layout, const u8* v, f32 out[3]) {
  if (layout.shortPosition) {
    s16 s[3];
    // memcpy reads positions that need not be aligned; short positions are converted without any
    // scaling.
    std::memcpy(s, v + layout.positionOffset, sizeof(s));
    for (int i = 0; i < 3; ++i) out[i] = static_cast<f32>(s[i]);
  } else {
    std::memcpy(out, v + layout.positionOffset, 3 * sizeof(f32));
  }
}

// Appends the primitive's triangles, in the order the hardware would see
// them, to fn(a, b, c).
template <class F>
void ForEachQueuedTriangle(const Primitive* prim, F fn) {
  const u32 stride = prim->stride;
  ForEachRun(prim->vertices, prim->vertexBytes, stride, [&](const u8* v, u32 n) {
    if (prim->format & PRIM_STRIP) {
      for (u32 k = 0; k + 2 < n; ++k) {
        const u8* a = v + k * stride;
        const u8* b = a + stride;
        const u8* c = b + stride;
        // Odd triangles of a strip are reversed so all of them keep the same winding: k = 1 gives
        // (v3, v2, v1).
        if (k & 1)
          fn(c, b, a);
        else
          fn(a, b, c);
      }
    } else {
      // (n - 1) / 3 + 1 triangles of three consecutive vertices, as long as
      // the run holds them.
      for (u32 k = 0; k < (n - 1) / 3 + 1 && 3 * k + 2 < n; ++k)
        fn(v + 3 * k * stride, v + (3 * k + 1) * stride, v + (3 * k + 2) * stride);
    }
  });
}

}  // namespace

namespace BlueRoses {

u16 GetClipMask() { return Clipping().clipMask; }
void SetClipMask(u16 mask) { Clipping().clipMask = mask; }

bool CullBox(const f32 box[6]) { return CullBoxPlanes(GetWorldClipPlanes(), box, 0x3F); }
bool CullBoxMasked(const f32 box[6], u16 planeMask) { return CullBoxPlanes(GetWorldClipPlanes(), box, planeMask); }

void CopyClipPlanes() { SetClipPlanes(GetWorldClipPlanes()); }

void SetClipPlanes(const f32 planes[CLIP_PLANE_COUNT][4]) { std::memcpy(Clipping().clipPlanes, planes, sizeof(Clipping().clipPlanes)); }

const f32 (*GetClipPlaneCopy())[4] { return Clipping().clipPlanes; }

bool GetClipLayout(const Primitive* primitive, ClipLayout* out) {
  // Null arguments and a zero stride give false before the format is read.
  if (!primitive || !out || primitive->stride == 0) return false;
  const u32 f = primitive->format;
  // These format bits have no clipper here.
  if (f & (PRIM_TBN | kLayoutBlock8 | PRIM_INDEXED | PRIM_SHADOW | PRIM_PHYSICS | PRIM_LINES)) return false;
  const bool t = (f & PRIM_TEXCOORD) != 0, c = (f & PRIM_COLOUR) != 0, n = (f & PRIM_NORMAL) != 0;
  const bool s = (f & PRIM_SHORT) != 0;
  typedef void (*Lerp)(u8*, const u8*, const u8*, f32);
  // Index: T * 4 + C * 2 + N; position-only layouts have no clipper here.
  static const Lerp kFloat[8] = {nullptr,      LerpVertexN,  LerpVertexC,  LerpVertexCN,
                                 LerpVertexT,  LerpVertexTN, LerpVertexTC, LerpVertexTCN};
  static const Lerp kShort[8] = {nullptr,        LerpVertex16N,  LerpVertex16C,  LerpVertex16CN,
                                 LerpVertex16T,  LerpVertex16TN, LerpVertex16TC, LerpVertex16TCN};
  // Example: texcoord and normal without colour gives 4 + 0 + 1 = 5, LerpVertexTN (float) or
  // LerpVertex16TN (short).
  Lerp lerp = (s ? kShort : kFloat)[(t ? 4 : 0) + (c ? 2 : 0) + (n ? 1 : 0)];
  // The extra word is read only for float vertices with colour and normal and no texcoord; any
  // other combination gets no clipper.
  if (f & kLayoutExtraWord) lerp = (!s && c && n && !t) ? LerpVertexCNX : nullptr;
  if (!lerp) return false;
  out->stride = primitive->stride;
  out->shortPosition = s;
  // The position ends the vertex; a 16-bit one is padded by 2 bytes when the
  // vertex has a colour or a normal.
  const u32 tail = s ? ((c || n) ? 8u : 6u) : 12u;
  // Keeps the offset below from wrapping around for a stride too small to hold the position.
  if (out->stride < tail) return false;
  // Example: a 16-byte float vertex has its position at offset 4; a 12-byte short vertex with a
  // normal also at 4 (12 - 8).
  out->positionOffset = out->stride - tail;
  out->lerp = lerp;
  return true;
}

s32 ClipPolygon(const ClipLayout& layout, const f32 plane[4], u8* out, u32 outCapacity, const u8* in,
                u32 n) {
  constexpr u32 kMaxIn = kScratchBytes / 8;
  // More than 32 vertices would overrun the distance array, so such a polygon is dropped along
  // with the empty one.
  if (n == 0 || n > kMaxIn) return CLIP_DROPPED;
  f32 e[kMaxIn];
  bool anyIn = false, anyOut = false;
  for (u32 i = 0; i < n; ++i) {
    f32 p[3];
    ReadPosition(layout, in + i * layout.stride, p);
    e[i] = plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
    // A vertex within the band counts as neither inside nor outside.
    if (e[i] > kClipBand) anyIn = true;
    if (e[i] < -kClipBand) anyOut = true;
  }
  // With no vertex clearly inside, even a polygon lying wholly within the band is dropped.
  if (!anyIn) return CLIP_DROPPED;
  if (!anyOut || !out) return CLIP_KEPT;
  u32 written = 0;
  // Vertices not clearly outside are copied; an edge running from clearly inside to clearly
  // outside, or back, also gets a new vertex on the plane. The last edge wraps to vertex 0.
  for (u32 i = 0; i < n; ++i) {
    const u32 j = i + 1 < n ? i + 1 : 0;
    const u8* a = in + i * layout.stride;
    const u8* b = in + j * layout.stride;
    if (e[i] >= -kClipBand) {
      if (written >= outCapacity) return CLIP_DROPPED;
      std::memcpy(out + written++ * layout.stride, a, layout.stride);
    }
    const bool crosses = (e[i] < -kClipBand && e[j] > kClipBand) || (e[i] > kClipBand && e[j] < -kClipBand);
    if (crosses) {
      if (written >= outCapacity) return CLIP_DROPPED;
      // t is where the distance reaches zero: e[i] = 2, e[j] = -2 gives t = 0.5, the midpoint of a
      // and b.
      layout.lerp(out + written++ * layout.stride, a, b, e[i] / (e[i] - e[j]));
    }
  }
  return static_cast<s32>(written);
}

const u8* ClipPrimitive(const Primitive* prim, bool osdTable) {
  // Only planes 0 .. 4 are clipped here; the far plane's bit is ignored.
  u32 planeBits = Clipping().clipMask & 0x1F;
  bool forcedNear = false;
  // In the 256 depth mode outside the on-screen table the near plane is always clipped and the
  // guard tests below are skipped.
  if ((GetFlags() & BR_DEPTH_256) && !osdTable) {
    planeBits |= 1;
    forcedNear = true;
  } else if (planeBits == 0 || !(GetFlags() & BR_GUARDBAND)) {
    return nullptr;
  }
  ClipLayout layout;
  if (!prim || !prim->vertices || !GetClipLayout(prim, &layout)) return nullptr;
  const u32 stride = layout.stride;
  const u32 capacity = kScratchBytes / stride;
  // The cache must at least hold the closing header.
  if (capacity < 3 || !CanCacheVertex(kHeaderBytes)) return nullptr;
  // Polygons are written from here onward.
  u8* start = static_cast<u8*>(GetCacheVertex(0));
  if (!start) return nullptr;
  u32 used = 0;
  bool full = false;
  // Two buffers so each pass reads one and writes the other, never the same memory.
  alignas(8) u8 scratch[2][kScratchBytes];
  alignas(8) u8 triangle[kScratchBytes];

  ForEachQueuedTriangle(prim, [&](const u8* a, const u8* b, const u8* c) {
    if (full) return;
    // The three vertices are copied together so a pass can read them as one contiguous polygon.
    std::memcpy(triangle, a, stride);
    std::memcpy(triangle + stride, b, stride);
    std::memcpy(triangle + 2 * stride, c, stride);
    const u8* poly = triangle;
    u32 count = 3;
    s32 next = 0;
    for (u32 i = 0; i < 5; ++i) {
      if (!(planeBits & (1u << i))) continue;
      const s32 r = ClipPolygon(layout, Clipping().clipPlanes[i], scratch[next], capacity, poly, count);
      if (r == CLIP_DROPPED) return;
      // For side planes the unclipped polygon is also classified against the guard plane 6 + i;
      // wholly outside it, the triangle is dropped.
      if (!forcedNear && i != 0 &&
          ClipPolygon(layout, Clipping().clipPlanes[6 + i], nullptr, 0, poly, count) == CLIP_DROPPED)
        return;
      // CLIP_KEPT is negative, so an unchanged polygon stays in its current buffer.
      if (r > 0) {
        poly = scratch[next];
        count = static_cast<u32>(r);
        next ^= 1;
      }
    }
    // Clipping that leaves fewer than three vertices draws nothing.
    if (count < 3) return;
    const u32 bytes = kHeaderBytes + count * stride;
    // Room for this polygon and the closing header, or the rest is left out.
    if (!CanCacheVertex(used + bytes + kHeaderBytes)) {
      // Once one polygon does not fit, every later triangle is skipped as well.
      full = true;
      return;
    }
    u8* h = start + used;
    // Only byte 2 of the header is written here.
    h[2] = static_cast<u8>(count);
    std::memcpy(h + kHeaderBytes, poly, count * stride);
    used += bytes;
  });
  // The closing header, count 0, ends the list even when no polygon was written.
  start[used + 2] = 0;
  used += kHeaderBytes;
  // The total includes every header and the closing one.
  GetCacheVertex(used);
  return start;
}

namespace {
// Uses the same position rule as GetClipLayout, with padded choosing 8 over 6 bytes for short
// positions.
ClipLayout FixedLayout(u32 stride, bool shortPosition, bool padded,
                       void (*lerp)(u8* out, const u8* a, const u8* b, f32 t)) {
  ClipLayout layout;
  layout.stride = stride;
  layout.shortPosition = shortPosition;
  layout.positionOffset = stride - (shortPosition ? (padded ? 8u : 6u) : 12u);
  layout.lerp = lerp;
  return layout;
}
}  // namespace

s32 ClipPolygonN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  // Each wrapper builds its layout once, on its first call.
  static const ClipLayout kLayout = FixedLayout(16, false, true, LerpVertexN);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygonTN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(20, false, true, LerpVertexTN);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygonT(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(16, false, true, LerpVertexT);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygonC(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(16, false, true, LerpVertexC);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygonTC(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(20, false, true, LerpVertexTC);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygonCN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(20, false, true, LerpVertexCN);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygonTCN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(24, false, true, LerpVertexTCN);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygonCNW(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(24, false, true, LerpVertexCNX);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygon16N(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(12, true, true, LerpVertex16N);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygon16TN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(16, true, true, LerpVertex16TN);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygon16T(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  // The only unpadded layout: stride 10 puts the position at 10 - 6 = 4.
  static const ClipLayout kLayout = FixedLayout(10, true, false, LerpVertex16T);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygon16C(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(12, true, true, LerpVertex16C);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygon16TC(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(16, true, true, LerpVertex16TC);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygon16CN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(16, true, true, LerpVertex16CN);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}
s32 ClipPolygon16TCN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n) {
  static const ClipLayout kLayout = FixedLayout(20, true, true, LerpVertex16TCN);
  return ClipPolygon(kLayout, plane, out, outCapacity, in, n);
}

}  // namespace BlueRoses
