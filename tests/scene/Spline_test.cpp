// Spline templates and actors: reading vertices and infos, old point-only
// stores, segments, lengths, editing, reversing, nearest vertices and the
// debug overlay.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/ColorConvert.h"
#include "engine/render/FrameLists.h"
#include "engine/render/QueuedDraw.h"
#include "engine/render/RPivot.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/Spline.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/SplineTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using splinetest::Line;
using splinetest::MakeSpline;
using splinetest::P3;
using splinetest::Read;
using splinetest::Source;

RVector Vec(f32 x, f32 y, f32 z) {
  RVector v;
  v.Set(x, y, z);
  return v;
}

void ExpectPos(const sVertex* v, P3 p, const char* what) {
  ASSERT_NE(v, nullptr) << what;
  EXPECT_FLOAT_EQ(v->Pos.x, p.x) << what;
  EXPECT_FLOAT_EQ(v->Pos.y, p.y) << what;
  EXPECT_FLOAT_EQ(v->Pos.z, p.z) << what;
}

TEST(SplineTemplate, SegmentCountsByVertexCount) {
  // (n - 1) / 3 truncated toward zero; trailing vertices ignored.
  const struct {
    s32 vertices, segments;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {9, 2}, {10, 3}, {13, 4}};
  for (const auto& c : cases) {
    auto spline = MakeSpline(Source().Vertices(Line(c.vertices, 100.0f)));
    EXPECT_EQ(spline->GetVertexCount(), c.vertices);
    EXPECT_EQ(spline->GetSegmentCount(), c.segments) << c.vertices;
    EXPECT_EQ(spline->GetBuiltSegmentCount(), c.segments) << c.vertices;
    // Segment k starts at vertex 3k; its controls are marked as such.
    for (s32 k = 0; k < c.segments; ++k) {
      EXPECT_EQ(spline->GetSegment(k)->GetVertices(), spline->GetVertex(3 * k));
      EXPECT_TRUE(spline->GetVertex(3 * k + 1)->isWeight);
      EXPECT_TRUE(spline->GetVertex(3 * k + 2)->isWeight);
    }
    EXPECT_NEAR(spline->GetLength(), c.segments ? 300.0f * c.segments : 0.0f, 0.01f) << c.vertices;
  }
}

TEST(SplineTemplate, VertexKeysAreRead) {
  Source src;
  src.Count(2)
      .Pos(0, {1, 2, 3})
      .Normal(0, {0, 0, 1})
      .Key("29", Source::V(0, "Euler"), "0.5 0.25 0.125")
      .Key("distance", Source::V(0, "Dist"), "42.5")
      .Weight(0, true)
      .Pos(1, {4, 5, 6});
  auto t = Read(src);
  ASSERT_EQ(t->GetVertexCount(), 2);
  const sVertex* v = t->GetVertex(0);
  ExpectPos(v, {1, 2, 3}, "pos");
  EXPECT_EQ(v->Normal.z, 1.0f);
  EXPECT_EQ(v->Euler.x, 0.5f);
  EXPECT_EQ(v->Euler.z, 0.125f);
  EXPECT_EQ(v->Dist, 42.5f);
  EXPECT_TRUE(v->isWeight);
  // Missing keys take their defaults.
  const sVertex* w = t->GetVertex(1);
  EXPECT_EQ(w->Normal.x, 0.0f);
  EXPECT_EQ(w->Dist, 0.0f);
  EXPECT_FALSE(w->isWeight);
  EXPECT_EQ(t->GetVertex(2), nullptr);
  EXPECT_EQ(t->GetVertex(-1), nullptr);
}

TEST(SplineTemplate, InfoTypes) {
  Source src;
  src.Count(10).Speed(0, 1234.5f).MaxSpeed(1, 777.0f).Ace(2, 5).Command(3, -9).Effect(4, 0xBEEF);
  src.Type(5, VTX_STATS);
  const char* stats[7] = {"FPS", "percCPU", "percGPU", "percPhy", "percParticles", "statBsp_0", "statBsp_1"};
  for (int k = 0; k < 7; ++k) src.Key("float", Source::V(5, stats[k]), std::to_string(10 * (k + 1)));
  src.Type(6, 7);                                                  // unknown type: none
  src.Key("distance", Source::V(7, "Info Speed"), "55");           // no type key: a speed
  src.Type(8, 65535);                                              // -1 as s16: none
  src.Type(9, VTX_SPEED);                                          // speed without value: 0
  auto t = Read(src);
  ASSERT_EQ(t->GetVertexCount(), 10);
  auto info = [&](s32 i) -> const sVertexInfo& { return t->GetVertex(i)->info; };
  EXPECT_EQ(info(0).type, VTX_SPEED);
  EXPECT_EQ(info(0).value.f, 1234.5f);
  EXPECT_EQ(info(1).type, VTX_MAX_SPEED);
  EXPECT_EQ(info(1).value.f, 777.0f);
  EXPECT_EQ(info(2).type, VTX_ACE);
  EXPECT_EQ(info(2).value.i, 5);
  EXPECT_EQ(info(3).type, VTX_COMMAND);
  EXPECT_EQ(info(3).value.i, -9);
  EXPECT_EQ(info(4).type, VTX_PLAY_EFFECT);
  EXPECT_EQ(info(4).value.u, 0xBEEF);
  ASSERT_EQ(info(5).type, VTX_STATS);
  ASSERT_NE(info(5).value.stats, nullptr);
  const f32* s = &info(5).value.stats->FPS;
  for (int k = 0; k < 7; ++k) EXPECT_EQ(s[k], 10.0f * (k + 1)) << stats[k];
  EXPECT_EQ(info(6).type, VTX_NONE);
  EXPECT_EQ(info(6).value.raw, 0u);
  EXPECT_EQ(info(7).type, VTX_SPEED);
  EXPECT_EQ(info(7).value.f, 55.0f);
  EXPECT_EQ(info(8).type, VTX_NONE);
  EXPECT_EQ(info(9).type, VTX_SPEED);
  EXPECT_EQ(info(9).value.f, 0.0f);
}

TEST(SplineTemplate, VertexCountOutOfRange) {
  struct Case {
    const char* what;
    std::string count;  // "" for no key
    s32 vertices;
    bool error;
  } cases[] = {{"missing", "", 0, false},
               {"zero", "0", 0, false},
               {"negative", "-5", 0, false},
               {"most negative", "-2147483648", 0, false},
               {"above the keys", "40", 0, true},
               {"huge", "2147483647", 0, true},
               {"fits", "3", 3, false}};
  for (const Case& c : cases) {
    Source src;
    for (s32 i = 0; i < 3; ++i) src.Pos(i, {static_cast<f32>(i), 0, 0}).Command(i, 1);
    if (!c.count.empty()) src.Key("s32", "Vtx Num", c.count);
    LogRecorder log;
    auto t = Read(src);
    EXPECT_EQ(t->GetVertexCount(), c.vertices) << c.what;
    EXPECT_EQ(log.Contains("Vtx Num", 'E'), c.error) << c.what;
    if (c.error) {
      EXPECT_TRUE(log.Contains("[spl]", 'E')) << c.what;
    }
  }
}

TEST(SplineTemplate, OldStoresHoldPointsOnly) {
  // Revision 7 (also -7): two points give eight vertices and two segments,
  // the first of length 0, the second straight from point to point.
  for (s32 revision : {7, -7, 1}) {
    Source src;
    src.Count(2).Pos(0, {100, 0, 0}).Speed(0, 300.0f).Pos(1, {100, 0, 400});
    auto spline = MakeSpline(src, revision);
    ASSERT_EQ(spline->GetVertexCount(), 8) << revision;
    for (s32 i = 0; i < 4; ++i) ExpectPos(spline->GetVertex(i), {100, 0, 0}, "first point");
    for (s32 i = 4; i < 8; ++i) ExpectPos(spline->GetVertex(i), {100, 0, 400}, "second point");
    // The second point read sits where segment 1 takes its first control.
    const bool weights[8] = {false, true, true, false, true, true, true, false};
    for (s32 i = 0; i < 8; ++i) EXPECT_EQ(spline->GetVertex(i)->isWeight != 0, weights[i]) << i;
    // The read vertex keeps its info; the added ones have none.
    EXPECT_EQ(spline->GetVertex(0)->info.type, VTX_SPEED);
    EXPECT_EQ(spline->GetVertex(1)->info.type, VTX_NONE);
    EXPECT_EQ(spline->GetVertex(3)->info.type, VTX_NONE);
    ASSERT_EQ(spline->GetBuiltSegmentCount(), 2);
    EXPECT_EQ(spline->GetSegment(0)->GetLength(), 0.0f);
    EXPECT_NEAR(spline->GetSegment(1)->GetLength(), 400.0f, 0.01f);
    RVector mid;
    spline->GetSegment(1)->GetPoint(0.5f, mid);
    EXPECT_EQ(mid.x, 100.0f);
    EXPECT_GT(mid.z, 0.0f);
    EXPECT_LT(mid.z, 400.0f);
  }
  // From revision 8 on the vertices are taken as stored.
  auto spline = MakeSpline(Source().Count(2).Pos(0, {100, 0, 0}).Pos(1, {100, 0, 400}), 8);
  EXPECT_EQ(spline->GetVertexCount(), 2);
}

TEST(SplineInfo, Sizes) {
  const struct {
    s32 type;
    u32 size;
  } cases[] = {{VTX_SPEED, 4}, {VTX_MAX_SPEED, 4}, {VTX_ACE, 4}, {VTX_COMMAND, 4}, {VTX_PLAY_EFFECT, 2},
               {VTX_STATS, 28}, {VTX_NONE, 0},    {6, 0},       {-7, 0}};
  for (const auto& c : cases) EXPECT_EQ(sVertexInfo::GetSize(c.type), c.size) << c.type;
}

TEST(SplineInfo, CopyInfo) {
  sVertexInfo src, dst;
  // Type 4 copies two bytes: the other half of the destination stays.
  dst.type = VTX_COMMAND;
  dst.value.i = static_cast<s32>(0x12345678);
  src.type = VTX_PLAY_EFFECT;
  src.value.u = 0xABCD;
  sVertexInfo::CopyInfo(dst, src);
  EXPECT_EQ(dst.type, VTX_PLAY_EFFECT);
  EXPECT_EQ(static_cast<u32>(dst.value.i), 0x1234ABCDu);
  // Types 0..3: four bytes.
  src.type = VTX_SPEED;
  src.value.f = 3.5f;
  sVertexInfo::CopyInfo(dst, src);
  EXPECT_EQ(dst.type, VTX_SPEED);
  EXPECT_EQ(dst.value.f, 3.5f);
  // Type 5: a block of the destination's own, freed with it.
  sVertexInfo stats;
  stats.type = VTX_STATS;
  stats.value.stats = new sVertexStats{60, 1, 2, 3, 4, 5, 6};
  sVertexInfo::CopyInfo(dst, stats);
  ASSERT_EQ(dst.type, VTX_STATS);
  ASSERT_NE(dst.value.stats, stats.value.stats);
  EXPECT_EQ(dst.value.stats->FPS, 60.0f);
  EXPECT_EQ(dst.value.stats->statBsp_1, 6.0f);
  // Copying over a block frees it (the sanitizer build sees a leak else).
  sVertexInfo::CopyInfo(dst, stats);
  sVertexInfo::CopyInfo(dst, src);
  EXPECT_EQ(dst.type, VTX_SPEED);
  // No info: only the type.
  sVertexInfo none;
  sVertexInfo::CopyInfo(dst, none);
  EXPECT_EQ(dst.type, VTX_NONE);
  // Copies of vertices hold blocks of their own.
  sVertex a;
  sVertexInfo::CopyInfo(a.info, stats);
  sVertex b = a;
  EXPECT_NE(b.info.value.stats, a.info.value.stats);
  EXPECT_EQ(b.info.value.stats->FPS, 60.0f);
}

TEST(SplineTemplate, InsertPoint) {
  NodeSpline t;
  // The first point stands alone.
  sVertex* first = t.InsertPoint(Vec(0, 0, 0), true, -1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(t.GetVertexCount(), 1);
  EXPECT_FALSE(first->isWeight);
  // The second: controls at a quarter of the way toward each other.
  sVertex* second = t.InsertPoint(Vec(400, 0, 0), true, -1);
  ASSERT_EQ(t.GetVertexCount(), 4);
  EXPECT_EQ(second, t.GetVertex(3));
  ExpectPos(t.GetVertex(1), {100, 0, 0}, "outgoing control of the first point");
  ExpectPos(t.GetVertex(2), {300, 0, 0}, "incoming control of the second");
  ExpectPos(t.GetVertex(3), {400, 0, 0}, "second point");
  EXPECT_TRUE(t.GetVertex(1)->isWeight);
  EXPECT_TRUE(t.GetVertex(2)->isWeight);
  EXPECT_FALSE(t.GetVertex(3)->isWeight);
  // The third: the second point's tangent runs along third - first.
  t.InsertPoint(Vec(400, 0, 800), true, -1);
  ASSERT_EQ(t.GetVertexCount(), 7);
  // e = first - third = (-400, 0, -800), |e| = 894.43; d = second - third = (0, 0, -800).
  ExpectPos(t.GetVertex(2), {300, 0, -200}, "incoming control: prev + e / 4");
  const f32 k = 0.25f * 800.0f / std::sqrt(400.0f * 400.0f + 800.0f * 800.0f);
  ExpectPos(t.GetVertex(4), {400 + 400 * k, 0, 800 * k}, "outgoing control: prev - (|d| / 4 |e|) e");
  ExpectPos(t.GetVertex(5), {400, 0, 600}, "incoming control of the third point");
  ExpectPos(t.GetVertex(6), {400, 0, 800}, "third point");
  // Without tangents the controls sit on the points.
  t.InsertPoint(Vec(0, 0, 800), false, -1);
  ExpectPos(t.GetVertex(7), {400, 0, 800}, "control on prev");
  ExpectPos(t.GetVertex(8), {0, 0, 800}, "control on the point");
  // Before an inner index: later vertices move up.
  sVertex* inner = t.InsertPoint(Vec(1, 2, 3), false, 4);
  EXPECT_EQ(inner, t.GetVertex(6));
  EXPECT_EQ(t.GetVertexCount(), 13);
  ExpectPos(t.GetVertex(12), {0, 0, 800}, "last point moved up");
}

TEST(SplineTemplate, InsertPointOutsideTheArrayGivesNull) {
  NodeSpline t;
  t.InsertPoint(Vec(0, 0, 0), false, -1);
  t.InsertPoint(Vec(10, 0, 0), false, -1);
  for (s32 index : {0, -2, 5, 6, 1000, -1000}) {
    LogRecorder log;
    EXPECT_EQ(t.InsertPoint(Vec(5, 5, 5), true, index), nullptr) << index;
    EXPECT_EQ(t.GetVertexCount(), 4) << index;
    EXPECT_TRUE(log.Contains("insert", 'W')) << index;
  }
  EXPECT_NE(t.InsertPoint(Vec(5, 5, 5), true, 4), nullptr);
  EXPECT_NE(t.InsertPoint(Vec(5, 5, 5), true, 1), nullptr);
  EXPECT_EQ(t.InsertVertex(Vec(0, 0, 0), 11), nullptr);
  EXPECT_EQ(t.InsertVertex(Vec(0, 0, 0), -1), nullptr);
  EXPECT_NE(t.InsertVertex(Vec(0, 0, 0), 10), nullptr);
}

TEST(SplineActor, LengthsToVertices) {
  // Three straight segments of 300, 600 and 900.
  Source src;
  const std::vector<P3> pts = {{0, 0, 0},    {100, 0, 0},  {200, 0, 0},  {300, 0, 0},  {500, 0, 0},
                               {700, 0, 0},  {900, 0, 0},  {1200, 0, 0}, {1500, 0, 0}, {1800, 0, 0}};
  auto spline = MakeSpline(src.Vertices(pts));
  ASSERT_EQ(spline->GetBuiltSegmentCount(), 3);
  EXPECT_NEAR(spline->GetLength(), 1800.0f, 0.05f);
  const struct {
    s32 vertex;
    f32 length;
  } cases[] = {{0, 0}, {3, 300}, {6, 900}, {9, 1800}, {1, 1800}, {4, 1800}, {-1, 1800}};
  for (const auto& c : cases)
    EXPECT_NEAR(spline->GetLengthTo(spline->GetVertex(c.vertex)), c.length, 0.05f) << c.vertex;
  // Without segments everything is 0.
  auto empty = MakeSpline(Source().Vertices(Line(3, 10.0f)));
  EXPECT_EQ(empty->GetLength(), 0.0f);
  EXPECT_EQ(empty->GetLengthTo(empty->GetVertex(0)), 0.0f);
}

TEST(SplineActor, VertexNeighbours) {
  auto spline = MakeSpline(Source().Vertices(Line(4, 10.0f)));
  EXPECT_EQ(spline->GetFirstVertex(), spline->GetVertex(0));
  EXPECT_EQ(spline->GetLastVertex(), spline->GetVertex(3));
  EXPECT_EQ(spline->GetPrevVertex(spline->GetVertex(2)), spline->GetVertex(1));
  EXPECT_EQ(spline->GetPrevVertex(spline->GetVertex(0)), nullptr);
  EXPECT_EQ(spline->GetPrevVertex(nullptr), nullptr);
  sVertex outside;
  EXPECT_EQ(spline->GetPrevVertex(&outside), nullptr);
  EXPECT_EQ(spline->GetPrevVertex(spline->GetVertex(3) + 1), nullptr);
  auto empty = MakeSpline(Source());
  EXPECT_EQ(empty->GetFirstVertex(), nullptr);
  EXPECT_EQ(empty->GetLastVertex(), nullptr);
  EXPECT_EQ(empty->GetVertex(0), nullptr);
}

TEST(SplineActor, Reverse) {
  Source src;
  src.Vertices({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {9, 9, 9}}).Speed(6, 42.0f);
  auto spline = MakeSpline(src);
  spline->Reverse();
  // The first segment starts at the former last vertex, info and all.
  ASSERT_EQ(spline->GetBuiltSegmentCount(), 2);
  ExpectPos(spline->GetSegment(0)->GetVertices(), {9, 9, 9}, "former last");
  EXPECT_EQ(spline->GetVertex(0)->info.type, VTX_SPEED);
  EXPECT_EQ(spline->GetVertex(0)->info.value.f, 42.0f);
  ExpectPos(spline->GetVertex(6), {0, 0, 0}, "former first");
  EXPECT_EQ(spline->GetSegment(1)->GetEnd().x, 0.0f);
  // One vertex: nothing to do.
  auto one = MakeSpline(Source().Vertices({{7, 7, 7}}));
  one->Reverse();
  ExpectPos(one->GetVertex(0), {7, 7, 7}, "single");
}

TEST(SplineActor, NearestVertex) {
  auto spline = MakeSpline(Source().Vertices({{0, 0, 100}, {0, 0, 300}, {0, 0, -500}, {0, 0, 100.5f}}));
  RPivot node;
  node.Reset();  // at the origin facing +z
  // The vertices are visited from the last; the best distance is kept
  // truncated, so vertex 0 at 100 does not replace vertex 3 at 100.5.
  const struct {
    f32 z;
    s32 nearest;
  } cases[] = {{0, 3}, {10, 3}, {5, 3}, {50.2f, 0}, {-400, 2}, {250, 1}};
  for (const auto& c : cases) {
    node.world.t[2] = c.z;
    EXPECT_EQ(spline->FindNearestVertex(node, false), c.nearest) << c.z;
  }
  // Front only: vertex 2 is behind the node at the origin.
  node.world.t[2] = -400.0f;
  EXPECT_EQ(spline->FindNearestVertex(node, true), 3);
  // Every vertex behind or exactly beside: none.
  node.world.t[2] = 300.0f;
  EXPECT_EQ(spline->FindNearestVertex(node, true), -1);
  node.world.m[6] = 1.0f;  // forward along +x: every vertex beside
  node.world.m[8] = 0.0f;
  EXPECT_EQ(spline->FindNearestVertex(node, true), -1);
  auto empty = MakeSpline(Source());
  EXPECT_EQ(empty->FindNearestVertex(node, false), -1);
}

TEST(SplineActor, StatColours) {
  const struct {
    f32 fps;
    f32 hue;
  } cases[] = {{0, 0}, {10, 0}, {15, 0}, {22.5f, 50}, {30, 100}, {60, 100}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(Spline::GetStatColor(c.fps), HSVToColor(c.hue, 100, 100)) << c.fps;
  EXPECT_EQ(Spline::GetStatColor(15) & 0xFFFFFFu, 0x0000FFu);  // red in the low byte
}

class SplineDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    BlueRoses::GetQueuedLines().Reset();
    BlueRoses::GetQueuedPoints().Reset();
  }
  void TearDown() override {
    Spline::SetDebugDrawing(false);
    BlueRoses::GetQueuedLines().Reset();
    BlueRoses::GetQueuedPoints().Reset();
  }
};

TEST_F(SplineDraw, OverlayOnlyWithTheDebugSwitch) {
  // Two segments: one of 300 (51.2 / 300 per line: 6 lines), one of length
  // 0 (a single line).
  auto spline = MakeSpline(Source().Vertices({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {300, 0, 0},
                                              {300, 0, 0}, {300, 0, 0}}));
  spline->Draw();
  EXPECT_TRUE(spline->GetFlags() & 0x2);
  EXPECT_EQ(BlueRoses::GetQueuedLines().Count(), 0);
  EXPECT_EQ(BlueRoses::GetQueuedPoints().Count(), 0);

  Spline::SetDebugDrawing(true);
  spline->Draw();
  ASSERT_EQ(BlueRoses::GetQueuedPoints().Count(), 1);
  EXPECT_EQ(BlueRoses::GetQueuedPoints()[0].colour, 0xFF00FFFFu);
  EXPECT_EQ(BlueRoses::GetQueuedPoints()[0].size, 3);
  EXPECT_EQ(BlueRoses::GetQueuedLines().Count(), 6 + 1);

  // A long segment draws at most 15 lines.
  BlueRoses::GetQueuedLines().Reset();
  auto longer = MakeSpline(Source().Vertices(Line(4, 100000.0f)));
  longer->Draw();
  EXPECT_EQ(BlueRoses::GetQueuedLines().Count(), 15);

  // Without segments only the flag.
  BlueRoses::GetQueuedLines().Reset();
  BlueRoses::GetQueuedPoints().Reset();
  auto empty = MakeSpline(Source().Vertices(Line(2, 10.0f)));
  empty->Draw();
  EXPECT_TRUE(empty->GetFlags() & 0x2);
  EXPECT_EQ(BlueRoses::GetQueuedLines().Count(), 0);
  EXPECT_EQ(BlueRoses::GetQueuedPoints().Count(), 0);
}

TEST(SplineActor, PoolMakesSplinesOfClass9) {
  scenetest::CurrentPool current;
  auto t = Read(Source().Vertices(Line(7, 50.0f)));
  t->refCount = 1;
  Actor* a = current.pool.CreateActor(t.release());
  Spline* spline = dynamic_cast<Spline*>(a);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->GetClassId(), CLASS_SPLINE);
  EXPECT_EQ(spline->GetScene(), nullptr);
  EXPECT_EQ(spline->GetBuiltSegmentCount(), 2);
  EXPECT_TRUE(Actor::IsHelper(spline));
  // The default spline has no vertices.
  Spline* bare = dynamic_cast<Spline*>(current.pool.CreateDefaultActor(CLASS_SPLINE));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetVertexCount(), 0);
  EXPECT_EQ(bare->GetLength(), 0.0f);
  // A template of another class leaves a spline without vertices.
  NodeEvent* other = NodeEvent::Create(CLASS_GENERIC);
  other->refCount = 1;
  Spline odd(nullptr, other);
  EXPECT_EQ(odd.GetVertexCount(), 0);
  EXPECT_EQ(odd.GetSplineTemplate(), nullptr);
}

TEST(SplineActor, ClearEmptiesTemplateAndSegments) {
  Source src;
  src.Vertices(Line(7, 50.0f)).Type(3, VTX_STATS);
  auto spline = MakeSpline(src);
  spline->Clear();
  EXPECT_EQ(spline->GetVertexCount(), 0);
  EXPECT_EQ(spline->GetBuiltSegmentCount(), 0);
  EXPECT_EQ(spline->GetLength(), 0.0f);
}

}  // namespace

namespace {

TEST(SplineActor, LevelSectionsHoldTheirVertices) {
  // A level written as an rdbc source: the spline's keys stand in its own
  // section (inline template), names with blanks quoted.
  const std::string level =
      "[LEVEL]\n"
      "int N_Spline = 1\n"
      "[Spline_0]\n"
      "id _id = 5\n"
      "s32 \"Vtx Num\" = 4\n"
      "vec3 \"Vtx 0 Pos\" = 0 0 0\n"
      "vec3 \"Vtx 1 Pos\" = 0 0 100\n"
      "vec3 \"Vtx 2 Pos\" = 0 0 200\n"
      "vec3 \"Vtx 3 Pos\" = 0 0 300\n"
      "u16b \"Vtx 3 Info Type\" = 4\n"
      "u16 \"Vtx 3 Info PlayEffect\" = 12\n";
  scenetest::CurrentPool current;
  RDb store;
  ASSERT_TRUE(scenetest::LoadStore(store, level, 20, "lvl"));
  ASSERT_TRUE(current.pool.Load(store, "lvl"));
  Spline* spline = dynamic_cast<Spline*>(current.pool.FindFirstByClass(CLASS_SPLINE));
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->GetId() & 0xFFFFu, 5u);
  ASSERT_EQ(spline->GetBuiltSegmentCount(), 1);
  EXPECT_NEAR(spline->GetLength(), 300.0f, 0.01f);
  EXPECT_EQ(spline->GetVertex(3)->info.type, VTX_PLAY_EFFECT);
  EXPECT_EQ(spline->GetVertex(3)->info.value.u, 12);
  // Vertex 0 has no type key: a speed of 0.
  EXPECT_EQ(spline->GetVertex(0)->info.type, VTX_SPEED);
}

}  // namespace
