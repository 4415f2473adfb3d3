/*
 * Draws vertex buffers of the 60 draw types by looking each type up in kLayouts, a table of
 * attribute offsets, stride, draw kind and flags. GetDrawFunction hands out one template instance
 * per drawable type; each calls DrawLayout, which sends count-only, debug-line and skinned types
 * down their own paths and the rest through SetArrays to one GL draw call followed by AddCounts.
 * Skinned vertices are first bent by the pivots held in the skinning state and written into the
 * vertex cache. The Lerp functions read the same table, so interpolated vertices keep the layout
 * the drawer expects.
 */
#include "engine/render/VertexDraw.h"

#include "engine/render/GlExtensions.h"

#include <cstring>
#include <array>
#include <utility>

#include "engine/render/DebugOverlay.h"
#include "engine/core/Platform.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RPivot.h"
#include "engine/render/RenderState.h"

namespace {

// How DrawLayout treats a type; NONE also gets no draw function from MakeTable.
enum Kind : u8 { NONE, STRIP, TRIANGLES, INDEXED, COUNT_ONLY, LINES, SKINNED };

// NOT_COUNTED skips AddCounts; PER_POLYGON changes only what the counters read count as, the GL
// call still takes count as given; SHORT_POSITIONS switches the position pointer to GL_SHORT.
enum : u8 {
  SHORT_POSITIONS = 0x1,  // 3 s16
  COLOURS_ALWAYS = 0x2,   // colour array on even in wireframe
  NOT_COUNTED = 0x4,
  PER_POLYGON = 0x8,      // count polygons, three vertices each
  HANDHELD_LIGHT = 0x10   // pre-lit emission on the "ds" platform
};

// t, c, n and v are byte offsets inside one vertex and stride is its size: type 6 puts texcoords
// at 0, colour at 4, normal at 8 and position at 12, for 4 + 4 + 4 + 12 = 24 bytes.
struct Layout {
  s8 t, c, n, v;  // attribute offsets, -1 when absent
  u8 stride;
  Kind kind;
  u8 flags;
};

constexpr Layout kNone = {-1, -1, -1, -1, 0, NONE, 0};
constexpr Layout kCounted = {-1, -1, -1, -1, 0, COUNT_ONLY, PER_POLYGON};

// Indexed by draw type; kFormats, kNames and the type numbers in the Lerp wrappers use the same
// numbering, so an entry cannot move alone. In types 42 .. 48 no pointer covers bytes 0 .. 3, and
// type 55's stride of 10 is 4 bytes of texcoords plus 3 s16 of position.
constexpr Layout kLayouts[DRAW_TYPE_COUNT] = {
    {-1, -1, 0, 4, 16, STRIP, 0},           // 0
    {0, -1, 4, 8, 20, STRIP, 0},            // 1
    {0, -1, -1, 4, 16, STRIP, 0},           // 2
    {-1, 0, -1, 4, 16, STRIP, 0},           // 3
    {0, 4, -1, 8, 20, STRIP, 0},            // 4
    {-1, 0, 4, 8, 20, STRIP, 0},            // 5
    {0, 4, 8, 12, 24, STRIP, 0},            // 6
    kNone,                                  // 7
    {-1, -1, -1, 0, 12, LINES, 0},          // 8
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,  // 9 .. 17
    {-1, 0, 4, 12, 24, TRIANGLES, NOT_COUNTED},  // 18
    kNone,                                  // 19
    {-1, -1, 0, 4, 16, TRIANGLES, 0},       // 20
    {0, -1, 4, 8, 20, TRIANGLES, 0},        // 21
    {0, -1, -1, 4, 16, TRIANGLES, 0},       // 22
    {-1, 0, -1, 4, 16, TRIANGLES, 0},       // 23
    {0, 4, -1, 8, 20, TRIANGLES, 0},        // 24
    {-1, 0, 4, 8, 20, TRIANGLES, 0},        // 25
    {0, 4, 8, 12, 24, TRIANGLES, PER_POLYGON | HANDHELD_LIGHT},  // 26
    kCounted, kCounted, kCounted, kCounted,  // 27 .. 30
    {-1, -1, 0, 12, 24, INDEXED, 0},        // 31
    {0, -1, 4, 8, 20, SKINNED, 0},          // 32
    {0, -1, -1, 12, 24, INDEXED, 0},        // 33
    {-1, 0, -1, 12, 24, INDEXED, 0},        // 34
    {0, 4, -1, 16, 28, INDEXED, 0},         // 35
    {-1, 0, 4, 16, 28, INDEXED, 0},         // 36
    {0, 4, 8, 20, 32, INDEXED, PER_POLYGON},  // 37
    kCounted, kCounted, kCounted, kCounted,  // 38 .. 41
    {-1, -1, 4, 8, 16, INDEXED, 0},         // 42
    {4, -1, 8, 12, 20, INDEXED, 0},         // 43
    {4, -1, -1, 8, 16, INDEXED, 0},         // 44
    {-1, 4, -1, 8, 16, INDEXED, 0},         // 45
    {4, 8, -1, 12, 20, INDEXED, 0},         // 46
    {-1, 4, 8, 12, 20, INDEXED, 0},         // 47
    {4, 8, 12, 16, 24, INDEXED, PER_POLYGON},  // 48
    kCounted, kCounted, kCounted, kCounted,  // 49 .. 52
    {-1, -1, 0, 4, 12, STRIP, SHORT_POSITIONS},                  // 53
    {0, -1, 4, 8, 16, STRIP, SHORT_POSITIONS},                   // 54
    {0, -1, -1, 4, 10, STRIP, SHORT_POSITIONS},                  // 55
    {-1, 0, -1, 4, 12, STRIP, SHORT_POSITIONS | COLOURS_ALWAYS},  // 56
    {0, 4, -1, 8, 16, STRIP, SHORT_POSITIONS | COLOURS_ALWAYS},   // 57
    {-1, 0, 4, 8, 16, STRIP, SHORT_POSITIONS | COLOURS_ALWAYS},   // 58
    {0, 4, 8, 12, 20, STRIP, SHORT_POSITIONS | COLOURS_ALWAYS},   // 59
};

// Format word per type, handed out by GetDrawFormat; the draw path in this file never reads it.
constexpr u32 kFormats[DRAW_TYPE_COUNT] = {
    0x10000012, 0x10000112, 0x10000102, 0x10000042, 0x10000142, 0x10000052, 0x10000152, 0,
    0x20000002, 0x01000002, 0, 0, 0, 0, 0, 0,
    0, 0x02000000, 0x53, 0x08000000, 0x12, 0x112, 0x102, 0x42,
    0x142, 0x52, 0x152, 0x32, 0x132, 0x72, 0x172, 0x41012,
    0x41112, 0x41102, 0x41042, 0x41142, 0x41052, 0x41152, 0x41032, 0x41132,
    0x41072, 0x41172, 0x1012, 0x1112, 0x1102, 0x1042, 0x1142, 0x1052,
    0x1152, 0x1032, 0x1132, 0x1072, 0x1172, 0x10002010, 0x10002110, 0x10002100,
    0x10002040, 0x10002140, 0x10002050, 0x10002150};

// 38 names for types 0 .. 37; GetDrawName returns "" for every type past them.
const char* const kNames[DRAW_NAME_COUNT] = {
    "blueroses.DrawStripN", "blueroses.DrawStripTN", "blueroses.DrawStripT",
    "blueroses.DrawStripC", "blueroses.DrawStripTC", "blueroses.DrawStripCN",
    "blueroses.DrawStripTCN", "", "blueroses.DrawLine", "RVF_ISHADOW",
    "blueroses.DrawVertIN", "blueroses.DrawVertITN", "blueroses.DrawVertIT",
    "blueroses.DrawVertIC", "blueroses.DrawVertITC", "blueroses.DrawVertICN",
    "blueroses.DrawVertITCN", "RVF_IPHY", "NULL", "NULL", "blueroses.DrawVertN",
    "blueroses.DrawVertTN", "blueroses.DrawVertT", "blueroses.DrawVertC",
    "blueroses.DrawVertTC", "blueroses.DrawVertCN", "blueroses.DrawVertTCN",
    "blueroses.DrawVertITBN", "blueroses.DrawVertITTBN", "blueroses.DrawVertICTBN",
    "blueroses.DrawVertITCTBN", "blueroses.DrawStrip16N_DS", "blueroses.DrawStrip16TN_DS",
    "blueroses.DrawStrip16T_DS", "blueroses.DrawStrip16C_DS", "blueroses.DrawStrip16TC_DS",
    "blueroses.DrawStrip16CN_DS", "blueroses.DrawStrip16TCN_DS"};

// The pivots a skinned draw bends its vertices by.
struct VertexDrawState {
  // Borrowed: nothing here frees it.
  RPivot* skinPivots = nullptr;
  u32 skinPivotCount = 0;  // bone bytes at or past it name no pivot
};

VertexDrawState& Skinning() {
  static VertexDrawState s;
  return s;
}

// Strips count count - 2 polygons (5 vertices: 3), other triangle lists count / 3 (10 vertices:
// 3), and PER_POLYGON types count count polygons with three times as many vertices.
void AddCounts(const Layout& layout, u32 count) {
  if (layout.flags & NOT_COUNTED) return;
  if (layout.flags & PER_POLYGON)
    BlueRoses::CountFrameDraws(0, count, 3 * count);
  else if (layout.kind == STRIP)
    BlueRoses::CountFrameDraws(0, count >= 2 ? count - 2 : 0, count);
  else
    BlueRoses::CountFrameDraws(0, count / 3, count);
}

void ClientArray(GLenum array, bool on) {
  if (on)
    glEnableClientState(array);
  else
    glDisableClientState(array);
}

void SetArrays(const Layout& layout, const u8* base) {
  // In wireframe the colour array is dropped unless the layout has COLOURS_ALWAYS.
  const bool wire = (BlueRoses::GetFlags() & BR_WIREFRAME) != 0;
  const bool colours = layout.c >= 0 && (!wire || (layout.flags & COLOURS_ALWAYS));
  // Every optional array is switched on or off on each call, so an array left on by the previous
  // layout never feeds this one.
  glEnableClientState(GL_VERTEX_ARRAY);
  ClientArray(GL_TEXTURE_COORD_ARRAY, layout.t >= 0);
  ClientArray(GL_NORMAL_ARRAY, layout.n >= 0);
  ClientArray(GL_COLOR_ARRAY, colours);
  // Texcoords are 2 s16, normals 3 signed bytes and colours 4 unsigned bytes, all stepped by the
  // layout's stride.
  if (layout.t >= 0) glTexCoordPointer(2, GL_SHORT, layout.stride, base + layout.t);
  if (layout.n >= 0) glNormalPointer(GL_BYTE, layout.stride, base + layout.n);
  if (colours) glColorPointer(4, GL_UNSIGNED_BYTE, layout.stride, base + layout.c);
  glVertexPointer(3, (layout.flags & SHORT_POSITIONS) ? GL_SHORT : GL_FLOAT, layout.stride,
                  base + layout.v);
}

void DrawDebugLines(const u8* vertices, u32 count) {
  DebugOverlay* overlay = DebugOverlay::GetInstance();
  // Drawn only while the overlay exists and is visible, and never counted.
  if (!overlay || !overlay->IsVisible()) return;
  BlueRoses::SetRenderState(0x890);
  BlueRoses::BindTexture(nullptr);
  glColor4ub(0, 255, 0, 255);
  glLineWidth(0.7f);
  glPointSize(5.0f);
  // Vertices pair up into lines, 12 bytes (3 floats) apart, with a point on each pair's first end;
  // an odd last vertex is skipped.
  for (u32 i = 0; i + 1 < count; i += 2) {
    f32 a[3], b[3];
    std::memcpy(a, vertices + i * 12, sizeof(a));
    std::memcpy(b, vertices + (i + 1) * 12, sizeof(b));
    glBegin(GL_LINES);
    glVertex3fv(a);
    glVertex3fv(b);
    glEnd();
    glBegin(GL_POINTS);
    glVertex3fv(a);
    glEnd();
  }
}

// Skinned source: u32 vertex count, then runs {u16 count, 2 bytes, records of
// 28 bytes} ended by a count of 0. Writes at most the announced count.
void DrawSkinned(const Layout& layout, const u8* source, const u16* indices, u32 count) {
  if (!source) return;
  u32 total;
  std::memcpy(&total, source, 4);
  // The first bound keeps total * 20 from overflowing u32 and from exceeding a cache half; when
  // either check fails nothing is drawn.
  if (total > VERTEX_CACHE_HALF / 20 || !BlueRoses::CanCacheVertex(total * 20)) return;
  u8* out = static_cast<u8*>(BlueRoses::GetCacheVertex(total * 20));
  if (!out) return;
  const RPivot* pivots = BlueRoses::GetSkinPivots();
  const u32 pivotCount = BlueRoses::GetSkinPivotCount();
  const u8* run = source + 4;
  u32 written = 0;
  // Runs are walked until a zero count or until total vertices are written, whichever comes first.
  for (;;) {
    u16 n;
    std::memcpy(&n, run, 2);
    if (n == 0) break;
    const u8* record = run + 4;
    for (u16 i = 0; i < n && written < total; ++i, record += 28, ++written) {
      u8* v = out + written * 20;
      // Output vertex (layout 32, 20 bytes): record bytes 0 .. 3 as texcoords, a zeroed normal at
      // 4, the bent position at 8.
      std::memcpy(v, record, 4);
      std::memset(v + 4, 0, 4);
      RVector position, sum;
      // Record bytes 8 .. 11 are bone numbers, 12 .. 15 their weights and 16 .. 27 the rest
      // position.
      std::memcpy(&position, record + 16, 12);
      sum.Set(0.0f, 0.0f, 0.0f);
      for (int k = 0; k < 4; ++k) {
        const u8 weight = record[12 + k];
        // An influence adds nothing when its weight is 0, when there are no pivots or when its
        // bone is at or past the count; the others are summed as weight / 255 without
        // renormalising, so weights 255 and 128 give factors 1.0 and about 0.50.
        if (!weight || !pivots || record[8 + k] >= pivotCount) continue;
        RVector moved;
        MulVectorMatrix(&moved, &position, &pivots[record[8 + k]].world);
        RVector::MulAdd(sum, sum, moved, static_cast<f32>(weight) / 255.0f);
      }
      std::memcpy(v + 8, &sum, 12);
    }
    if (written >= total) break;
    // Next run: 4 header bytes plus n records of 28 bytes.
    run += 4 + static_cast<size_t>(n) * 28;
  }
  // The arrays point at the cache copy, and the indices are drawn as triangles against it.
  SetArrays(layout, out);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, indices);
  AddCounts(layout, count);
}

void DrawLayout(u32 type, const u8* vertices, const u16* indices, u32 count) {
  // kLayouts is indexed without a check, so type must be below DRAW_TYPE_COUNT.
  const Layout& layout = kLayouts[type];
  switch (layout.kind) {
    case NONE:
      return;
    case COUNT_ONLY:
      AddCounts(layout, count);
      return;
    case LINES:
      DrawDebugLines(vertices, count);
      return;
    case SKINNED:
      DrawSkinned(layout, vertices, indices, count);
      return;
    default:
      break;
  }
  // Only for layouts with HANDHELD_LIGHT on the "ds" platform: lights 0 .. 7 are switched off and
  // vertex colours feed the emission instead of the diffuse colour.
  const bool handheld = (layout.flags & HANDHELD_LIGHT) && GetPlatform() == PLATFORM_DS;
  if (handheld) {
    glPushAttrib(GL_LIGHTING_BIT);
    for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    glColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
  }
  SetArrays(layout, vertices);
  // Strips and plain triangles read count vertices from the start; INDEXED reads count u16
  // indices.
  if (layout.kind == STRIP)
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
  else if (layout.kind == TRIANGLES)
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
  else
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, indices);
  if (handheld) {
    glPopAttrib();
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  }
  AddCounts(layout, count);
}

// One instance per type, so a plain function pointer can carry the type number.
template <u32 Type>
void DrawType(const u8* vertices, const u16* indices, u32 count) {
  DrawLayout(Type, vertices, indices, count);
}

template <u32... Types>
constexpr std::array<DrawFunction, sizeof...(Types)> MakeTable(std::integer_sequence<u32, Types...>) {
  // Expands over 0 .. 59 at compile time; types whose kind is NONE get null.
  return {{(kLayouts[Types].kind == NONE ? nullptr : &DrawType<Types>)...}};
}

}  // namespace

u32 GetDrawFormat(u32 type) { return type < DRAW_TYPE_COUNT ? kFormats[type] : 0; }

const char* GetDrawName(u32 type) { return type < DRAW_NAME_COUNT ? kNames[type] : ""; }

DrawFunction GetDrawFunction(u32 type) {
  // Built once, on the first call.
  static const std::array<DrawFunction, DRAW_TYPE_COUNT> kTable =
      MakeTable(std::make_integer_sequence<u32, DRAW_TYPE_COUNT>());
  return type < DRAW_TYPE_COUNT ? kTable[type] : nullptr;
}

namespace BlueRoses {
RPivot* GetSkinPivots() { return Skinning().skinPivots; }
// 0 while no pivots are set, whatever count was given before.
u32 GetSkinPivotCount() { return Skinning().skinPivots ? Skinning().skinPivotCount : 0; }
void SetSkinPivots(RPivot* pivots, u32 count) {
  Skinning().skinPivots = pivots;
  Skinning().skinPivotCount = pivots ? count : 0;
}
// Leaves the count as it is; a count zeroed by an earlier call with null pivots stays 0, and then
// every influence is skipped and every skinned position comes out at the origin.
void SetSkinPivots(RPivot* pivots) { Skinning().skinPivots = pivots; }
}  // namespace BlueRoses

// The step is truncated toward zero before it is added: a = 10, b = 0, t = 0.25 gives 10 +
// (s32)(-2.5) = 8.
s8 LerpNormal(s8 a, s8 b, f32 t) {
  return static_cast<s8>(a + static_cast<s32>(static_cast<f32>(b - a) * t));
}

s16 LerpTexCoord(s16 a, s16 b, f32 t) {
  return static_cast<s16>(a + static_cast<s32>(static_cast<f32>(b - a) * t));
}

// Adds a before truncating, unlike LerpNormal: the same a = 10, b = 0, t = 0.25 gives (s32)7.5 =
// 7.
u8 LerpColor(u8 a, u8 b, f32 t) {
  return static_cast<u8>(static_cast<s32>(static_cast<f32>(b - a) * t + static_cast<f32>(a)));
}

s16 LerpPosition16(s16 a, s16 b, f32 t) { return LerpTexCoord(a, b, t); }

namespace {

// Interpolates the attributes present at the given offsets.
void LerpAttributes(u8* out, const u8* a, const u8* b, f32 t, s32 tOff, s32 cOff, s32 nOff,
                    s32 vOff, bool shortPositions) {
  // A negative offset skips its attribute; the position is always written at vOff, and bytes no
  // offset covers keep what out already held.
  if (tOff >= 0) {
    s16 ta[2], tb[2], to[2];
    std::memcpy(ta, a + tOff, 4);
    std::memcpy(tb, b + tOff, 4);
    for (int i = 0; i < 2; ++i) to[i] = LerpTexCoord(ta[i], tb[i], t);
    std::memcpy(out + tOff, to, 4);
  }
  if (cOff >= 0)
    for (int i = 0; i < 4; ++i) out[cOff + i] = LerpColor(a[cOff + i], b[cOff + i], t);
  if (nOff >= 0) {
    for (int i = 0; i < 3; ++i)
      out[nOff + i] = static_cast<u8>(
          LerpNormal(static_cast<s8>(a[nOff + i]), static_cast<s8>(b[nOff + i]), t));
    // The pad byte is copied from a, not interpolated.
    out[nOff + 3] = a[nOff + 3];
  }
  if (shortPositions) {
    s16 pa[3], pb[3], po[3];
    std::memcpy(pa, a + vOff, 6);
    std::memcpy(pb, b + vOff, 6);
    for (int i = 0; i < 3; ++i) po[i] = LerpPosition16(pa[i], pb[i], t);
    std::memcpy(out + vOff, po, 6);
  } else {
    f32 pa[3], pb[3], po[3];
    std::memcpy(pa, a + vOff, 12);
    std::memcpy(pb, b + vOff, 12);
    // Float positions are not truncated.
    for (int i = 0; i < 3; ++i) po[i] = pa[i] + (pb[i] - pa[i]) * t;
    std::memcpy(out + vOff, po, 12);
  }
}

void LerpType(u32 type, u8* out, const u8* a, const u8* b, f32 t) {
  // Reads the draw layout, so the interpolated bytes sit where the drawer later points GL.
  const Layout& l = kLayouts[type];
  LerpAttributes(out, a, b, t, l.t, l.c, l.n, l.v, (l.flags & SHORT_POSITIONS) != 0);
}

}  // namespace

void LerpVertexN(u8* out, const u8* a, const u8* b, f32 t) { LerpType(20, out, a, b, t); }
void LerpVertexTN(u8* out, const u8* a, const u8* b, f32 t) { LerpType(21, out, a, b, t); }
void LerpVertexT(u8* out, const u8* a, const u8* b, f32 t) { LerpType(22, out, a, b, t); }
void LerpVertexC(u8* out, const u8* a, const u8* b, f32 t) { LerpType(23, out, a, b, t); }
void LerpVertexTC(u8* out, const u8* a, const u8* b, f32 t) { LerpType(24, out, a, b, t); }
void LerpVertexCN(u8* out, const u8* a, const u8* b, f32 t) { LerpType(25, out, a, b, t); }
void LerpVertexTCN(u8* out, const u8* a, const u8* b, f32 t) { LerpType(26, out, a, b, t); }
void LerpVertexCNX(u8* out, const u8* a, const u8* b, f32 t) {
  // No offset of type 18 covers bytes 8 .. 11, so they are copied from b after the rest is
  // interpolated.
  LerpType(18, out, a, b, t);
  std::memcpy(out + 8, b + 8, 4);
}
void LerpVertex16N(u8* out, const u8* a, const u8* b, f32 t) { LerpType(53, out, a, b, t); }
void LerpVertex16TN(u8* out, const u8* a, const u8* b, f32 t) { LerpType(54, out, a, b, t); }
void LerpVertex16T(u8* out, const u8* a, const u8* b, f32 t) { LerpType(55, out, a, b, t); }
void LerpVertex16C(u8* out, const u8* a, const u8* b, f32 t) { LerpType(56, out, a, b, t); }
void LerpVertex16TC(u8* out, const u8* a, const u8* b, f32 t) { LerpType(57, out, a, b, t); }
void LerpVertex16CN(u8* out, const u8* a, const u8* b, f32 t) { LerpType(58, out, a, b, t); }
void LerpVertex16TCN(u8* out, const u8* a, const u8* b, f32 t) { LerpType(59, out, a, b, t); }
