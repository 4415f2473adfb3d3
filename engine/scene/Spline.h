#pragma once
// Splines: actor class 9, a path laid out in a level as a chain of cubic
// Bezier segments.
//
// The template (NodeSpline) holds the vertices: point, control, control,
// point, control, control, point... Segment k uses vertices 3k .. 3k + 3, so
// neighbours share their end point and n vertices give (n - 1) / 3 segments
// (trailing vertices are ignored). Positions are used as stored: the spline
// actor's own transform is not applied to them. Each vertex may carry one
// typed info (sVertexInfo) that path following applies when it reaches the
// vertex. Every Spline actor of a template builds one RBezier per segment
// over the template's array; after any change to the array (the editing
// operations, Reverse, Clear) each spline of the template rebuilds its
// segments (BuildSegments) before using them.
//
// Template keys of the template's section (type codes of the getters):
//   "Vtx Num" s32 (13): vertex count n, default 0. A negative count reads as
//   0; a count above the section's key count is refused with an error (no
//   vertices).
//   Vertex i: "Vtx <i> Normal" (26), "Vtx <i> Pos" (29), "Vtx <i> Euler" (33)
//   three f32 each, "Vtx <i> Dist" f32 (5), "Vtx <i> isWeight" bool (14).
//   Its info: "Vtx <i> Info Type" u16 (12) taken as s16, default 0; then by
//   type "Vtx <i> Info Speed" f32 (5), "Vtx <i> Info Max Speed" f32 (5),
//   "Vtx <i> Info Ace" s32 (9), "Vtx <i> Info Command" s32 (9),
//   "Vtx <i> Info PlayEffect" u16 (8), or for type 5 the seven f32 (2)
//   "Vtx <i> FPS", "percCPU", "percGPU", "percPhy", "percParticles",
//   "statBsp_0", "statBsp_1". A type outside 0..5 gives no info.
//   Stores of revision below 8 hold points only: each point read becomes a
//   point with two control vertices on it (straight segments; the first
//   segment has length 0).
//
// Debug drawing (Spline::Draw) runs only while the spline debug switch is on
// (Spline::SetDebugDrawing). The switch is the spline code's own: the host
// does not set it, so in the game it stays off; a developer's build or a
// test turns it on.
#include "engine/core/Array.h"
#include "engine/core/RVector.h"
#include "engine/core/Types.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/RBezier.h"

class NodePool;
class RDb;

// Vertex info types.
enum : s16 {
  VTX_NONE = -1,
  VTX_SPEED = 0,        // f32 speed
  VTX_MAX_SPEED = 1,    // f32 maximum speed
  VTX_ACE = 2,          // s32 acceleration index
  VTX_COMMAND = 3,      // s32 command
  VTX_PLAY_EFFECT = 4,  // u16 run-time id of an Effect actor
  VTX_STATS = 5         // owned statistics block
};

// Performance figures recorded at a vertex.
struct sVertexStats {
  f32 FPS, percCPU, percGPU, percPhy, percParticles, statBsp_0, statBsp_1;
};
static_assert(sizeof(sVertexStats) == 28, "statistics block is seven floats");

// The typed info of a vertex. The value holds an f32, an s32, a u16 (low
// half) or the pointer to the owned statistics block: 8 bytes.
struct sVertexInfo {
  union Value {
    f32 f;
    s32 i;
    u16 u;
    sVertexStats* stats;
    u64 raw;
  } value;
  s16 type;

  sVertexInfo() : type(VTX_NONE) { value.raw = 0; }
  // Frees the block of a type-5 info.
  ~sVertexInfo();
  // Deep copies: a type-5 info gets its own block.
  sVertexInfo(const sVertexInfo& other);
  sVertexInfo& operator=(const sVertexInfo& other);

  // Size of the value of a type: 4 for 0..3, 2 for 4, 28 for 5, else 0.
  static u32 GetSize(s32 type);
  // Reads the info of vertex i from the section (keys above).
  void Load(RDb& store, const char* section, s32 i);
  // Type copied; value 4 bytes for types 0..3, 2 bytes for type 4 (the
  // other half of dst unchanged), a new block copying src's for type 5. A
  // block dst held is freed first.
  static void CopyInfo(sVertexInfo& dst, const sVertexInfo& src);
  // No info (a held block freed).
  void Clear();
};
static_assert(sizeof(sVertexInfo::Value) == 8, "vertex info value holds a pointer");

struct sVertex {
  sVertexInfo info;
  f32 Dist;
  RVector Pos;
  RVector Euler;
  RVector Normal;  // x and z give path following its start heading
  u8 isWeight;     // a control vertex

  sVertex();
  // Reads vertex i (position keys, then its info).
  void Load(RDb& store, const char* section, s32 i);
};

class NodeSpline : public NodeEvent {
 public:
  NodeSpline();
  ~NodeSpline() override;

  // NodeSpline::Load: the vertices from the template's section.
  void ReadClass(RDb& store, const char* section) override;

  s32 GetVertexCount() const { return vertices.Count(); }
  // Null outside 0 .. count - 1.
  sVertex* GetVertex(s32 index) { return vertices.At(index); }
  const sVertex* GetVertex(s32 index) const { return vertices.At(index); }
  // A new vertex at the position (Euler 0), appended or inserted before
  // index (0 .. count; null outside).
  sVertex* AddVertex(const RVector& position);
  sVertex* InsertVertex(const RVector& position, s32 index);
  // Adds a point with its two control vertices before index (-1: at the
  // end); with tangents on, the controls around the previous point are
  // set so that its tangent runs along the neighbours. The first vertex of
  // an empty template is the point alone. Null for an index outside 1 ..
  // count (logged).
  sVertex* InsertPoint(const RVector& position, bool tangents, s32 index);
  // Frees every vertex with its info.
  void ClearVertices() { vertices.Reset(); }
  Array<sVertex, 4>& GetVertices() { return vertices; }

 private:
  Array<sVertex, 4> vertices;
};

class Spline : public Actor {
 public:
  // A template of another kind gives a spline without vertices.
  Spline(NodePool* pool, NodeEvent* t);
  ~Spline() override;

  void Update() override;
  void Draw() override;

  // One segment per three vertices, bound to the template's array.
  void BuildSegments();
  // Vertex order reversed (whole records), then BuildSegments.
  void Reverse();
  // Index of the vertex nearest the node's world position (with frontOnly,
  // only vertices ahead along its forward axis), or -1. Distances are the
  // approximate distance compared as integers: an earlier vertex replaces a
  // later one only when nearer than the truncated best distance.
  s32 FindNearestVertex(const RPivot& node, bool frontOnly) const;

  f32 GetLength() const;
  // Sum of the lengths of the segments before the first whose P0 is the
  // vertex; all of them when none starts there; 0 without segments.
  f32 GetLengthTo(const sVertex* vertex) const;
  // (template vertex count - 1) / 3, truncated toward zero.
  s32 GetSegmentCount() const;
  // Built segments (what path following walks).
  s32 GetBuiltSegmentCount() const { return m_segments.Count(); }
  const RBezier* GetSegment(s32 k) const { return m_segments.At(k); }

  s32 GetVertexCount() const { return m_node ? m_node->GetVertexCount() : 0; }
  sVertex* GetVertex(s32 index) const { return m_node ? m_node->GetVertex(index) : nullptr; }
  sVertex* GetFirstVertex() const;
  sVertex* GetLastVertex() const;
  // The vertex before it; null for the first vertex or a pointer outside
  // the array.
  sVertex* GetPrevVertex(const sVertex* vertex) const;
  // Index of a vertex of the template, or -1.
  s32 IndexOf(const sVertex* vertex) const;
  NodeSpline* GetSplineTemplate() const { return m_node; }

  // Colour of the statistics gauge: hue (fps - 15) x 6.6666665 degrees,
  // clamped to 0..100, at full saturation and value.
  static u32 GetStatColor(f32 fps);
  // Frees the template's vertices and the segments.
  void Clear();

  // The switch of the debug overlay.
  static void SetDebugDrawing(bool on);
  static bool IsDebugDrawing();

 private:
  NodeSpline* m_node;
  Array<RBezier, 4> m_segments;
};
