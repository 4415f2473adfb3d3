/*
 * Loads, edits and draws spline paths: NodeSpline reads its vertex array from a store section
 * through the local key helpers, or builds it point by point with InsertPoint, and each Spline
 * actor binds one RBezier per three vertices of that shared array. Vertex infos own their
 * statistics block, so copies, assignments and swaps duplicate it and Clear frees it. Any change
 * to the array must be followed by BuildSegments on each spline of the template. The debug overlay
 * switch is the one piece of state shared by all splines.
 */
#include "engine/scene/Spline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/FastMath.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/render/ColorConvert.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/QueuedDraw.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

// The module's state: the debug overlay switch.
struct SplineState {
  bool debugDrawing = false;
};
// Created on first use; the switch starts off.
SplineState& State() {
  static SplineState state;
  return state;
}

// Actor flag: drawn this frame.
constexpr u32 kActorOnScreen = 0x2;
constexpr u32 kOverlayColour = 0xFF00FFFFu;

// "Vtx <i> <name>".
struct VertexKey {
  char text[64];
  // Names longer than the buffer are truncated by snprintf rather than overrun.
  VertexKey(s32 i, const char* name) { std::snprintf(text, sizeof text, "Vtx %d %s", i, name); }
  operator const char*() const { return text; }
};

template <class T>
T ReadKey(const RDb::Record* record, const char* key, T def) {
  // A missing record or key gives the default; otherwise exactly sizeof(T) bytes are read.
  if (!record) return def;
  const RDb::KeyRef k = record->FindKey(key);
  if (!k) return def;
  T v;
  RDb::ReadValue(k, &v, sizeof v);
  return v;
}

void ReadVector(const RDb::Record* record, const char* key, RVector& out) {
  // Zeroed first, so a missing key leaves the vector at the origin.
  out.Set(0.0f, 0.0f, 0.0f);
  if (!record) return;
  const RDb::KeyRef k = record->FindKey(key);
  if (k) RDb::ReadValue(k, &out.x, 3 * sizeof(f32));
}

void LoadInfo(sVertexInfo& info, const RDb::Record* record, s32 i) {
  // Clearing first frees any block an earlier load left, so a reload does not leak it and an
  // unknown type leaves no info.
  info.Clear();
  // The key is read as u16 and cast, so a stored 65535 becomes -1 (VTX_NONE) and falls to the
  // default case.
  const s16 type = static_cast<s16>(ReadKey<u16>(record, VertexKey(i, "Info Type"), 0));
  switch (type) {
    case VTX_SPEED: info.value.f = ReadKey<f32>(record, VertexKey(i, "Info Speed"), 0.0f); break;
    case VTX_MAX_SPEED: info.value.f = ReadKey<f32>(record, VertexKey(i, "Info Max Speed"), 0.0f); break;
    case VTX_ACE: info.value.i = ReadKey<s32>(record, VertexKey(i, "Info Ace"), 0); break;
    case VTX_COMMAND: info.value.i = ReadKey<s32>(record, VertexKey(i, "Info Command"), 0); break;
    case VTX_PLAY_EFFECT: info.value.u = ReadKey<u16>(record, VertexKey(i, "Info PlayEffect"), 0); break;
    case VTX_STATS: {
      static const char* const kNames[7] = {"FPS",           "percCPU",   "percGPU",  "percPhy",
                                            "percParticles", "statBsp_0", "statBsp_1"};
      sVertexStats* s = new sVertexStats;
      f32* field = &s->FPS;
      // The names follow the field order of sVertexStats, whose seven floats are filled in
      // sequence from FPS.
      for (int k = 0; k < 7; ++k) field[k] = ReadKey<f32>(record, VertexKey(i, kNames[k]), 0.0f);
      info.value.stats = s;
      break;
    }
    default: return;  // no info
  }
  info.type = type;
}

void LoadVertex(sVertex& v, const RDb::Record* record, s32 i) {
  ReadVector(record, VertexKey(i, "Normal"), v.Normal);
  ReadVector(record, VertexKey(i, "Pos"), v.Pos);
  ReadVector(record, VertexKey(i, "Euler"), v.Euler);
  v.Dist = ReadKey<f32>(record, VertexKey(i, "Dist"), 0.0f);
  // Any non-zero byte is stored as 1.
  v.isWeight = ReadKey<u8>(record, VertexKey(i, "isWeight"), 0) ? 1 : 0;
  LoadInfo(v.info, record, i);
}

}  // namespace

// --- sVertexInfo ------------------------------------------------------------

sVertexInfo::~sVertexInfo() { Clear(); }

sVertexInfo::sVertexInfo(const sVertexInfo& other) : type(VTX_NONE) {
  // Starts as an empty info so that the Clear inside the assignment has nothing to free.
  value.raw = 0;
  *this = other;
}

sVertexInfo& sVertexInfo::operator=(const sVertexInfo& other) {
  if (this == &other) return *this;
  Clear();
  if (other.type == VTX_STATS) {
    CopyInfo(*this, other);
  } else {
    // Non-stats types copy all 8 bytes of the union, not just the typed part.
    value = other.value;
    type = other.type;
  }
  return *this;
}

void sVertexInfo::Clear() {
  if (type == VTX_STATS) delete value.stats;
  value.raw = 0;
  type = VTX_NONE;
}

u32 sVertexInfo::GetSize(s32 type) {
  switch (type) {
    case VTX_SPEED:
    case VTX_MAX_SPEED:
    case VTX_ACE:
    case VTX_COMMAND: return 4;
    case VTX_PLAY_EFFECT: return 2;
    case VTX_STATS: return sizeof(sVertexStats);
    default: return 0;
  }
}

void sVertexInfo::Load(RDb& store, const char* section, s32 i) { LoadInfo(*this, store.FindRecord(section), i); }

void sVertexInfo::CopyInfo(sVertexInfo& dst, const sVertexInfo& src) {
  if (&dst == &src) return;
  if (dst.type == VTX_STATS) dst.Clear();
  dst.type = src.type;
  switch (src.type) {
    case VTX_SPEED:
    case VTX_MAX_SPEED:
    case VTX_ACE:
    case VTX_COMMAND: dst.value.i = src.value.i; break;
    case VTX_PLAY_EFFECT: dst.value.u = src.value.u; break;
    case VTX_STATS:
      if (src.value.stats) {
        dst.value.stats = new sVertexStats(*src.value.stats);
      } else {
        dst.value.raw = 0;
        // A stats info without a block copies as no info.
        dst.type = VTX_NONE;
      }
      break;
    // An unknown type is copied, but the value keeps what dst held.
    default: break;
  }
}

// --- sVertex ----------------------------------------------------------------

sVertex::sVertex() : Dist(0.0f), isWeight(0) {
  Pos.Set(0.0f, 0.0f, 0.0f);
  Euler.Set(0.0f, 0.0f, 0.0f);
  Normal.Set(0.0f, 0.0f, 0.0f);
}

void sVertex::Load(RDb& store, const char* section, s32 i) { LoadVertex(*this, store.FindRecord(section), i); }

// --- NodeSpline -------------------------------------------------------------

NodeSpline::NodeSpline() { eventID = static_cast<u8>(CLASS_SPLINE); }

NodeSpline::~NodeSpline() { vertices.Reset(); }

void NodeSpline::ReadClass(RDb& store, const char* section) {
  // Emptied before the lookup, so a missing section leaves a template without vertices.
  vertices.Reset();
  const RDb::Record* record = section ? store.FindRecord(section) : nullptr;
  if (!record) return;
  s32 n = ReadKey<s32>(record, "Vtx Num", 0);
  if (n < 0) n = 0;
  const s32 keys = record->KeyCount();
  if (n > keys) {
    LogError(LOG_LEVELS, "Spline [%s]: \"Vtx Num\" %d is more than the section's %d keys", section, n, keys);
    return;
  }
  const s32 revision = store.GetRevision();
  // Only |revision| below 8 takes the old points-only layout.
  const bool points = revision > -8 && revision < 8;
  if (!points) {
    vertices.Realloc(n);
    for (s32 i = 0; i < n; ++i) {
      sVertex* v = vertices.AddNew();
      if (!v) return;
      LoadVertex(*v, record, i);
    }
    return;
  }
  // Old stores hold points only: each becomes a point with its controls.
  vertices.Realloc(n * 4);
  for (s32 i = 0; i < n; ++i) {
    sVertex* v = vertices.AddNew();
    if (!v) return;
    LoadVertex(*v, record, i);
    const RVector p = v->Pos;
    InsertPoint(p, false, -1);
  }
}

sVertex* NodeSpline::AddVertex(const RVector& position) {
  sVertex* v = vertices.AddNew();
  if (v) v->Pos = position;
  return v;
}

sVertex* NodeSpline::InsertVertex(const RVector& position, s32 index) {
  sVertex* v = vertices.InsertAt(index);
  if (v) v->Pos = position;
  return v;
}

sVertex* NodeSpline::InsertPoint(const RVector& p, bool tangents, s32 index) {
  const s32 count = vertices.Count();
  // The first vertex of an empty template is the point alone, with no controls.
  if (count == 0) return AddVertex(p);
  const s32 j = index == -1 ? count : index;
  if (j < 1 || j > count) {
    LogWarning(LOG_LEVELS, "Spline: cannot insert a point at %d of %d vertices", index, count);
    return nullptr;
  }
  // The position is copied before the inserts, because the inserts change the array that
  // vertices[j - 1] points into.
  const RVector prev = vertices[j - 1].Pos;
  sVertex* c0 = InsertVertex(prev, j);
  sVertex* c1 = c0 ? InsertVertex(p, j + 1) : nullptr;
  sVertex* pt = c1 ? InsertVertex(p, j + 2) : nullptr;
  // Results are only checked for null; positions are then set by index.
  if (!pt) return nullptr;
  vertices[j].isWeight = 1;
  vertices[j + 1].isWeight = 1;
  // Without tangents the segment is straight. For example, with 4 vertices and index -1, j = 4:
  // vertices 4 and 5 become controls at the previous point and at p, and the point goes to 6.
  if (!tangents) return &vertices[j + 2];

  RVector d;
  // d runs from p back to prev. The new point's incoming control (j + 1) sits a quarter of the way
  // from p toward prev.
  RVector::Sub(d, prev, p);
  vertices[j + 1].Pos.AddScaled(d, 0.25f);
  // A point exists before prev (index j - 4), so prev's tangent follows the chord between that
  // point and p. For example, with (0,0,0), prev (10,0,0) and p (20,0,0): e = (-20,0,0), control
  // j-2 = (5,0,0), k = 0.25 x 10 / 20 = 0.125, and control j = (12.5,0,0).
  if (j - 4 >= 0) {
    RVector e;
    RVector::Sub(e, vertices[j - 4].Pos, p);
    RVector in = prev;
    in.AddScaled(e, 0.25f);
    vertices[j - 2].Pos = in;
    const f32 le = std::sqrt(e.LengthSq());
    // Neighbours at one place leave no direction: the control stays on prev.
    const f32 k = le > 0.0f ? FDIV(0.25f * std::sqrt(d.LengthSq()), le) : 0.0f;
    RVector out = prev;
    out.AddScaled(e, -k);
    vertices[j].Pos = out;
  } else {
    // prev is the first point: its outgoing control sits a quarter of the way toward p.
    RVector out = prev;
    out.AddScaled(d, -0.25f);
    vertices[j].Pos = out;
  }
  return &vertices[j + 2];
}

// --- Spline -----------------------------------------------------------------

Spline::Spline(NodePool* pool, NodeEvent* t) : Actor(pool), m_node(dynamic_cast<NodeSpline*>(t)) {
  Init(t, nullptr, CLASS_SPLINE);
  // Segments are built at construction; a template of another kind leaves m_node null and no
  // segments.
  BuildSegments();
}

Spline::~Spline() { m_segments.Reset(); }

void Spline::Update() { Actor::Update(); }

void Spline::SetDebugDrawing(bool on) { State().debugDrawing = on; }
bool Spline::IsDebugDrawing() { return State().debugDrawing; }

void Spline::BuildSegments() {
  m_segments.Reset();
  if (!m_node) return;
  // Integer division truncates, so 0 vertices give (-1)/3 = 0 and 6 vertices give 1.
  const s32 s = (m_node->GetVertexCount() - 1) / 3;
  if (s < 1) return;
  m_segments.Realloc(s);
  for (s32 k = 0; k < s; ++k) {
    RBezier* seg = m_segments.AddNew();
    if (!seg) return;
    seg->SetSegment(m_node->GetVertex(3 * k));
    // The inner two vertices of every segment are marked as controls, whatever the store held.
    m_node->GetVertex(3 * k + 1)->isWeight = 1;
    m_node->GetVertex(3 * k + 2)->isWeight = 1;
  }
}

void Spline::Reverse() {
  if (!m_node) return;
  Array<sVertex, 4>& v = m_node->GetVertices();
  const s32 n = v.Count();
  if (n == 1) return;
  // std::swap goes through sVertexInfo's copy constructor and assignment, so each stats block is
  // duplicated and freed rather than shared during the swap.
  for (s32 i = 0; i < n / 2; ++i) std::swap(v[i], v[n - 1 - i]);
  BuildSegments();
}

s32 Spline::FindNearestVertex(const RPivot& node, bool frontOnly) const {
  const s32 n = GetVertexCount();
  RVector w, a;
  w.Set(node.world.t[0], node.world.t[1], node.world.t[2]);
  // The third matrix row serves as the forward axis for frontOnly.
  a.Set(node.world.m[6], node.world.m[7], node.world.m[8]);
  s32 best = 0x7FFFFFFF;
  s32 found = -1;
  // The loop runs from the last vertex down. A tie keeps the later vertex, because replacing needs
  // the distance to be below the truncated best.
  for (s32 i = n - 1; i >= 0; --i) {
    const RVector& p = m_node->GetVertex(i)->Pos;
    if (frontOnly) {
      RVector d;
      RVector::Sub(d, p, w);
      // The negated test also skips vertices exactly on the plane and NaN dot products.
      if (!(RVector::Dot(d, a) > 0.0f)) continue;
    }
    const f32 dist = RVector::ApproxDistance(p, w);
    if (static_cast<f32>(best) > dist) {
      best = static_cast<s32>(dist);
      found = i;
    }
  }
  return found;
}

f32 Spline::GetLength() const {
  f32 sum = 0.0f;
  for (const RBezier& seg : m_segments) sum += seg.GetLength();
  return sum;
}

f32 Spline::GetLengthTo(const sVertex* vertex) const {
  f32 sum = 0.0f;
  for (const RBezier& seg : m_segments) {
    // The match is by pointer identity against each segment's first vertex.
    if (seg.GetVertices() == vertex) break;
    sum += seg.GetLength();
  }
  return sum;
}

s32 Spline::GetSegmentCount() const { return (GetVertexCount() - 1) / 3; }

sVertex* Spline::GetFirstVertex() const { return GetVertex(0); }

sVertex* Spline::GetLastVertex() const { return GetVertex(GetVertexCount() - 1); }

s32 Spline::IndexOf(const sVertex* vertex) const {
  if (!m_node || !vertex) return -1;
  const sVertex* first = m_node->GetVertex(0);
  const s32 n = m_node->GetVertexCount();
  // The pointer range check rejects vertices of other arrays as well as null.
  if (!first || vertex < first || vertex >= first + n) return -1;
  return static_cast<s32>(vertex - first);
}

sVertex* Spline::GetPrevVertex(const sVertex* vertex) const {
  const s32 i = IndexOf(vertex);
  return i >= 1 ? GetVertex(i - 1) : nullptr;
}

u32 Spline::GetStatColor(f32 fps) {
  f32 hue = (fps - 15.0f) * 6.6666665f;
  // The negated test also maps a NaN hue to 0. For example, fps 15 or less gives hue 0, and fps 30
  // gives (30 - 15) x 6.6666665, about 100.
  if (!(hue > 0.0f)) hue = 0.0f;
  if (hue > 100.0f) hue = 100.0f;
  return HSVToColor(hue, 100.0f, 100.0f);
}

void Spline::Clear() {
  // The vertices belong to the template, so other splines of it must rebuild their segments too.
  if (m_node) m_node->ClearVertices();
  m_segments.Reset();
}

void Spline::Draw() {
  // The on-screen flag is set every frame, even when the overlay is off.
  SetFlags(GetFlags() | kActorOnScreen);
  if (!State().debugDrawing || m_segments.Count() == 0) return;
  BlueRoses::AddPoint(&m_segments[0].GetStart().x, kOverlayColour, 3, 2);
  for (const RBezier& seg : m_segments) {
    const sVertex* p0 = seg.GetVertices();
    if (p0 && p0->info.type == VTX_STATS && p0->info.value.stats) {
      const f32 fps = p0->info.value.stats->FPS;
      const u32 colour = GetStatColor(fps);
      BlueRoses::BindTexture(nullptr);
      BlueRoses::SetRenderState(0x40000080u);
      f32 saved[12];
      // The matrix is saved and then restored after the cone and box, so later drawing does not
      // inherit the translation to the vertex.
      BlueRoses::GetMatrix43(saved);
      BlueRoses::Translate(&p0->Pos.x);
      BlueRoses::DrawCone(2560.0f, 5120.0f, colour);
      // The box height is 512 per frame per second, with at least 1 used for fps.
      const f32 box[6] = {-1280.0f, 0.0f, -1280.0f, 1280.0f, 512.0f * (fps > 1.0f ? fps : 1.0f), 1280.0f};
      BlueRoses::AddBox(box, colour, 0x80);
      BlueRoses::LoadMatrix43(saved);
    }
    // The second argument is 51.2 divided by the segment's length.
    seg.DrawDebug(kOverlayColour, 51.2f * seg.GetInvLength());
  }
}
