#include "engine/render/ShadowVolume.h"

#include <cstring>

namespace {

f32 PlaneValue(const f32 plane[4], const f32* p) {
  return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

void Crossing(f32* out, const f32* a, const f32* b, f32 ea, f32 eb) {
  const f32 t = ea / (ea - eb);
  for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

}  // namespace

s32 ClipPolygonToPlane(const f32 plane[4], f32* out, const f32* in, u32 n) {
  bool anyIn = false, anyOut = false;
  for (u32 i = 0; i < n; ++i) {
    const f32 e = PlaneValue(plane, in + 3 * i);
    if (e > kClipBand) anyIn = true;
    if (e < -kClipBand) anyOut = true;
  }
  if (!anyIn) return CLIP_DROPPED;
  if (!anyOut) return CLIP_KEPT;
  s32 written = 0;
  for (u32 i = 0; i < n; ++i) {
    const f32* a = in + 3 * i;
    const f32* b = in + 3 * ((i + 1) % n);
    const f32 ea = PlaneValue(plane, a), eb = PlaneValue(plane, b);
    if (ea >= -kClipBand) {
      std::memcpy(out + 3 * written++, a, 3 * sizeof(f32));
      if (ea > kClipBand && eb < -kClipBand) Crossing(out + 3 * written++, a, b, ea, eb);
    } else if (eb > kClipBand) {
      Crossing(out + 3 * written++, a, b, ea, eb);
    }
  }
  return written;
}

namespace BlueRoses {

u32 ClassifyPoints(const f32 plane[4], const u8* points, u32 n, u32 stride) {
  u32 bits = 3;
  for (u32 i = 0; i < n && bits; ++i) {
    f32 p[3];
    std::memcpy(p, points + i * stride, sizeof(p));
    const f32 e = PlaneValue(plane, p);
    if (e < -kClipBand) bits &= ~1u;
    if (e > kClipBand) bits &= ~2u;
  }
  return bits;
}

}  // namespace BlueRoses
