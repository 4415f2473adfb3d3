/*
 * Clips polygons against planes, classifies points and boxes against planes, and draws shadow
 * volumes. For each shadow entry, BuildShadowVolume copies its mesh's strip positions into the
 * vertex cache as runs of a count followed by positions, ending in a zero count, and pushes each
 * vertex whose normal faces along the light direction by kShadowPush. DrawShadowStrips walks those
 * runs under the entry's own modelview. DrawShadows does both for each entry, empties the list and
 * then resets GL's face, colour-mask, render and stencil state.
 */
#include "engine/render/ShadowVolume.h"

#include <GL/gl.h>

#include <cstring>

#include "engine/core/Geometry.h"
#include "engine/core/Log.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Lights.h"
#include "engine/render/OTable.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMesh.h"
#include "engine/render/RenderState.h"

namespace {

// Signed distance of p from the plane: positive in front, negative behind, for a unit normal.
f32 PlaneValue(const f32 plane[4], const f32* p) {
  return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

// The interpolation parameter is ea / (ea - eb): with ea = 2 and eb = -2 it is 0.5, the midpoint;
// callers pass ends of opposite sign, so the divisor is never 0.
void Crossing(f32* out, const f32* a, const f32* b, f32 ea, f32 eb) {
  const f32 t = ea / (ea - eb);
  for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

}  // namespace

// Points within kClipBand of the plane count as on it. With no point clearly in front the polygon
// is dropped, and with none clearly behind it is kept without writing out. Otherwise each edge
// keeps its start unless that start lies clearly behind, and adds a crossing when the edge passes
// from one clear side to the other, so out needs room for 2n points.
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
  // Bit 1 is cleared by a point clearly behind and bit 2 by one clearly in front: 3 means all on
  // the plane, 1 all in front or on it, 2 all behind or on it, 0 both sides; the loop stops once
  // it reaches 0.
  u32 bits = 3;
  for (u32 i = 0; i < n && bits; ++i) {
    f32 p[3];
    // Copied with memcpy so points at any byte stride can be read without alignment.
    std::memcpy(p, points + i * stride, sizeof(p));
    const f32 e = PlaneValue(plane, p);
    if (e < -kClipBand) bits &= ~1u;
    if (e > kClipBand) bits &= ~2u;
  }
  return bits;
}

}  // namespace BlueRoses

namespace {

constexpr f32 kShadowPush = 64000.0f;
constexpr u32 kNormalBytes = 4;
// Each vertex ends in a 4-byte normal, three s8 of which are used, followed by a 12-byte position;
// strides shorter than these 16 bytes are skipped.
constexpr u32 kPositionBytes = 12;

// Calls fn(strip vertices, n) for every strip of every primitive of the mesh
// that lies inside the primitive's vertex data.
template <class F>
void ForEachCasterStrip(const RMesh* mesh, F fn) {
  if (!mesh || !mesh->primitives) return;
  for (u16 i = 0; i < mesh->primitiveCount; ++i) {
    const Primitive& p = mesh->primitives[i];
    const u32 stride = p.stride;
    if (stride < kNormalBytes + kPositionBytes) continue;
    ForEachRun(p.vertices, p.vertexBytes, stride, [&](const u8* v, u32 n) { fn(v, n, stride); });
  }
}

}  // namespace

namespace BlueRoses {

bool BuildShadowVolume(ShadowList* list, const ShadowPrimitive* s) {
  list->volume = nullptr;
  const RMesh* mesh = s->owner;
  // Four bytes for the closing zero count, then 4 plus 12 per vertex for each strip; the second
  // walk must meet the same strips for the cache block to fit.
  u32 bytes = 4;
  ForEachCasterStrip(mesh, [&](const u8*, u32 n, u32) { bytes += 4 + n * kPositionBytes; });
  if (!CanCacheVertex(bytes)) {
    LogWarning(LOG_ENGINE, "BlueRoses::BuildShadowVolume: no room for %u bytes in the vertex cache",
               static_cast<unsigned>(bytes));
    return false;
  }
  u8* start = static_cast<u8*>(GetCacheVertex(bytes));
  if (!start) return false;
  const f32* light = s->direction;
  const f32 push[3] = {light[0] * kShadowPush, light[1] * kShadowPush, light[2] * kShadowPush};
  u8* w = start;
  ForEachCasterStrip(mesh, [&](const u8* v, u32 n, u32 stride) {
    std::memcpy(w, &n, 4);
    w += 4;
    for (u32 k = 0; k < n; ++k, v += stride) {
      const s8* normal = reinterpret_cast<const s8*>(v + stride - kPositionBytes - kNormalBytes);
      f32 p[3];
      std::memcpy(p, v + stride - kPositionBytes, sizeof(p));
      // Each s8 over 128 gives a component of about -1 to 1; a positive dot product with the light
      // direction moves the vertex 64000 units along it.
      const f32 dot = normal[0] / 128.0f * light[0] + normal[1] / 128.0f * light[1] +
                      normal[2] / 128.0f * light[2];
      if (dot > 0.0f)
        for (int j = 0; j < 3; ++j) p[j] += push[j];
      std::memcpy(w, p, sizeof(p));
      w += sizeof(p);
    }
  });
  const u32 end = 0;
  std::memcpy(w, &end, 4);
  list->volume = start;
  return true;
}

void DrawShadowStrips(const ShadowList* list, const ShadowPrimitive* s) {
  if (!list->volume) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The entry's modelview is loaded as raw GL values inside a push and pop, so the caller's
  // modelview is kept.
  glLoadMatrixf(s->modelview);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  const u8* run = list->volume;
  // Reads each run's count, stops at the zero count, and steps over 4 plus 12 bytes per vertex.
  for (u32 n = 0; std::memcpy(&n, run, 4), n != 0; run += 4 + n * kPositionBytes) {
    glVertexPointer(3, GL_FLOAT, 0, run + 4);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
  }
  glPopMatrix();
}

void DrawShadows() {
  ShadowList& list = BlueRoses::GetShadowList();
  if (list.Count() == 0) return;
  BindTexture(nullptr);
  // Shadows are drawn untextured, unlit and blended, without depth writes.
  SetRenderState(RS_UNLIT | RS_BLEND | RS_NO_ZWRITE);
  for (s32 i = 0; i < list.Count(); ++i) {
    const ShadowPrimitive* s = &list.entries[i];
    // A caster given by id has no geometry of its own.
    if (!s->owner || !BuildShadowVolume(&list, s)) continue;
    SetColorWord(s->colour);
    ApplyColorWord();
    DrawShadowStrips(&list, s);
  }
  while (list.entries.Count() > 0) list.entries.RemoveAt(list.entries.Count() - 1);
  glFrontFace(GL_CW);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  SetRenderState(0x893);
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
}

// The plane's four floats are copied byte for byte into an RPlane; the box's first three and last
// three floats are passed separately.
bool IsBoxBehindPlane(const f32* plane, const f32 box[6]) {
  RPlane p;
  std::memcpy(&p, plane, sizeof(p));
  return p.BoxBehind(box, box + 3);
}

// A box counts as occluded only when it is behind every plane: a null occluder gives false, and
// one with no planes gives true.
bool IsBoxOccluded(const Occluder* o, const f32 box[6]) {
  if (!o) return false;
  for (u16 i = 0; i < o->planeCount; ++i)
    if (!IsBoxBehindPlane(o->planes[i], box)) return false;
  return true;
}

}  // namespace BlueRoses
