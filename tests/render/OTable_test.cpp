// Ordering tables: depth buckets, material groups and their draw order, the
// fixed packet pool. Queueing needs no GL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/RenderState.h"
#include "engine/render/Culling.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Lights.h"
#include "engine/render/OTable.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "tests/support/Recorders.h"

namespace {

// Materials are only compared by address while packets are queued.
RMaterial* FakeMaterial(int n) {
  static char storage[8];
  return reinterpret_cast<RMaterial*>(&storage[n]);
}

// Packets of a list in the order the table draws them: every group's first
// packet, then its members along the group links.
std::vector<const PrimitivePacket*> DrawOrder(const OTable& table, s32 list) {
  std::vector<const PrimitivePacket*> order;
  for (const OTPacket* p = table.GetList(list); p; p = p->next)
    for (const PrimitivePacket* m = static_cast<const PrimitivePacket*>(p); m; m = m->groupLink)
      order.push_back(m);
  return order;
}

TEST(OTable, DepthBucketsOfTheDefaultRange) {
  OTable t;
  ASSERT_TRUE(t.Init(4096, 1024));
  EXPECT_EQ(t.GetNear(), 332.8f);
  EXPECT_EQ(t.GetFar(), 256000.0f);
  struct Case {
    f32 depth;
    s32 bias;
    s32 list;
  } cases[] = {
      {332.8f, 0, 1},        // the near end is the nearest list
      {0.0f, 0, 1},          // nearer than near
      {-5000.0f, 0, 1},      //
      {256000.0f, 0, 1024},  // the far end shares the opaque list's index
      {1.0e9f, 0, 1024},     // beyond far
      {128166.4f, 0, 512},   // halfway: bucket 511
      {128166.4f, -100, 412},
      {128166.4f, -600, 1},  // a bias below the bucket clamps to the first list
      {128166.4f, 600, 1024},
      {512000.0f, -100, 1024},  // far beyond the range a small bias stays in the last list
      {332.8f, 5, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.DepthToPriority(c.depth, c.bias), c.list) << c.depth << " bias " << c.bias;
}

TEST(OTable, NearFarFollowsTheCamera) {
  OTable t;
  ASSERT_TRUE(t.Init(16, 64));
  EXPECT_EQ(t.SetNearFar(100.0f, 730.0f), 63);
  EXPECT_EQ(t.DepthToPriority(100.0f, 0), 1);
  EXPECT_EQ(t.DepthToPriority(110.0f, 0), 2);
  EXPECT_EQ(t.DepthToPriority(729.0f, 0), 63);
  EXPECT_EQ(t.DepthToPriority(730.0f, 0), 64);
}

TEST(OTable, MembersDrawAfterTheFirstNewestFirst) {
  OTable t;
  ASSERT_TRUE(t.Init(64, 16));
  const s32 list = t.OpaqueList();
  PrimitivePacket* a = t.AddToMaterialGroup(FakeMaterial(1), list);
  PrimitivePacket* b = t.AddToMaterialGroup(FakeMaterial(1), list);
  PrimitivePacket* c = t.AddToMaterialGroup(FakeMaterial(1), list);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(t.CountOpaque(), 1);  // one group packet in the list
  EXPECT_EQ(DrawOrder(t, list), (std::vector<const PrimitivePacket*>{a, c, b}));
  EXPECT_EQ(a->draw, &OTable::DrawMaterialGroup);
}

TEST(OTable, LaterGroupsDrawFirst) {
  OTable t;
  ASSERT_TRUE(t.Init(64, 16));
  const s32 list = 5;
  PrimitivePacket* m1 = t.AddToMaterialGroup(FakeMaterial(1), list);
  PrimitivePacket* m2 = t.AddToMaterialGroup(FakeMaterial(2), list);
  PrimitivePacket* m1b = t.AddToMaterialGroup(FakeMaterial(1), list);
  // Another list keeps groups of its own.
  PrimitivePacket* other = t.AddToMaterialGroup(FakeMaterial(1), list + 1);
  EXPECT_EQ(DrawOrder(t, list), (std::vector<const PrimitivePacket*>{m2, m1, m1b}));
  EXPECT_EQ(DrawOrder(t, list + 1), (std::vector<const PrimitivePacket*>{other}));
  EXPECT_EQ(t.CountTranslucent(), 3);

  // AddMaterialGroup always makes a group of its own, at the list's end.
  PrimitivePacket* tail = t.AddMaterialGroup(FakeMaterial(2), list);
  EXPECT_EQ(DrawOrder(t, list), (std::vector<const PrimitivePacket*>{m2, m1, m1b, tail}));
}

TEST(OTable, PushFrontPushBackAndCount) {
  OTable t;
  ASSERT_TRUE(t.Init(8, 4));
  OTPacket* p[3];
  for (OTPacket*& q : p) q = t.AllocPacket();
  t.PushBack(p[0], 0);
  t.PushBack(p[1], 0);
  t.PushFront(p[2], 0);
  EXPECT_EQ(t.GetList(0), p[2]);
  EXPECT_EQ(p[2]->next, p[0]);
  EXPECT_EQ(p[0]->next, p[1]);
  EXPECT_EQ(p[1]->next, nullptr);
  EXPECT_EQ(OTable::CountList(t.GetList(0)), 3);
  // Lists 0 and P + 1 count neither as opaque nor as translucent.
  EXPECT_EQ(t.CountOpaque() + t.CountTranslucent(), 0);
}

TEST(OTable, FullPoolDropsSilentlyUntilCleared) {
  AssertRecorder asserts;
  OTable t;
  ASSERT_TRUE(t.Init(4096, 1024));
  for (int i = 0; i < 4096; ++i) ASSERT_NE(t.AddToMaterialGroup(FakeMaterial(i & 3), t.OpaqueList()), nullptr);
  EXPECT_EQ(t.AddToMaterialGroup(FakeMaterial(0), t.OpaqueList()), nullptr);  // the 4097th
  EXPECT_EQ(t.AddToMaterialGroup(FakeMaterial(5), 3), nullptr);
  EXPECT_EQ(t.AllocPacket(), nullptr);
  EXPECT_EQ(t.GetPacketCount(), 4096);
  EXPECT_EQ(t.GetList(3), nullptr);  // nothing half-made was linked
  EXPECT_TRUE(asserts.empty());

  t.Clear();
  EXPECT_EQ(t.GetPacketCount(), 0);
  EXPECT_EQ(t.GetList(t.OpaqueList()), nullptr);
  EXPECT_NE(t.AllocPacket(), nullptr);
}

TEST(OTable, ClearWithoutListsIsReportedAndSkipped) {
  AssertRecorder asserts;
  OTable t;
  t.Clear();
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_EQ(t.AllocPacket(), nullptr);
  EXPECT_EQ(t.GetList(0), nullptr);
  // Bad sizes are refused with a log line.
  LogRecorder log;
  EXPECT_FALSE(t.Init(0, 16));
  EXPECT_FALSE(t.Init(16, 0));
  EXPECT_EQ(t.GetCapacity(), 0);
}

// One strip of float N vertices at the given x, y (z 0), draw type 0.
void MakeStrip(Primitive& p, RMaterial* material, const std::vector<std::pair<f32, f32>>& xy) {
  const u32 n = static_cast<u32>(xy.size());
  p.format = 0x10000012;
  p.type = 0;
  p.stride = 16;
  p.vertexBytes = 4 + n * 16 + 4;
  p.vertices = static_cast<u8*>(std::calloc(p.vertexBytes, 1));
  p.vertices[0] = static_cast<u8>(n);
  for (u32 i = 0; i < n; ++i) {
    u8* v = p.vertices + 4 + i * 16;
    v[0] = static_cast<u8>(10 * (i + 1));  // normal x tells the vertices apart
    const f32 pos[3] = {xy[i].first, xy[i].second, 0.0f};
    std::memcpy(v + 4, pos, sizeof(pos));
  }
  p.vertexCount = static_cast<u16>(n);
  p.material = material;
  p.centre[0] = p.centre[1] = p.centre[2] = 0.0f;
}

// A modelview that puts the origin at view depth d.
struct DepthMatrix {
  f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  explicit DepthMatrix(f32 d) { m[14] = -d; }
};

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFlags_ = BlueRoses::GetFlags();
    savedTint_ = BlueRoses::GetTint();
    savedCache_ = BlueRoses::GetVertexCache();
    savedCursor_ = BlueRoses::GetVertexCursor();
    savedHalf_ = BlueRoses::GetVertexHalf();
    savedMask_ = BlueRoses::GetClipMask();
    block_ = static_cast<u8*>(std::malloc(VERTEX_CACHE_SIZE));
    BlueRoses::SetVertexCache(block_);
    BlueRoses::SetVertexHalf(0);
    BlueRoses::SetVertexCursor(block_);
    BlueRoses::SetFlagBits((BR_GUARDBAND | BR_DEPTH_256), false);
    ASSERT_TRUE(table.Init(64, 1024));
    for (RMaterial* m : {&opaque, &blended, &first}) m->SetDefaults();
    blended.flags = MATERIAL_ALPHA;
    first.flags = 0x10000000;
  }
  void TearDown() override {
    BlueRoses::SetFlags(savedFlags_);
    BlueRoses::SetTint(savedTint_);
    BlueRoses::SetVertexCache(savedCache_);
    BlueRoses::SetVertexCursor(savedCursor_);
    BlueRoses::SetVertexHalf(savedHalf_);
    BlueRoses::SetClipMask(savedMask_);
    std::free(block_);
  }

  OTable table;
  RMaterial opaque, blended, first;
  u8* block_ = nullptr;
  u32 savedFlags_ = 0, savedTint_ = 0;
  u8* savedCache_ = nullptr;
  u8* savedCursor_ = nullptr;
  s8 savedHalf_ = 0;
  u16 savedMask_ = 0;
};

TEST_F(QueueTest, PrimitivesGoToTheListOfTheirMaterial) {
  Primitive a, b, c, shadow, physics;
  MakeStrip(a, &opaque, {{0, 0}, {1, 0}, {0, 1}});
  MakeStrip(b, &blended, {{0, 0}, {1, 0}, {0, 1}});
  MakeStrip(c, &first, {{0, 0}, {1, 0}, {0, 1}});
  MakeStrip(shadow, &opaque, {{0, 0}, {1, 0}, {0, 1}});
  shadow.format |= PRIM_SHADOW;
  MakeStrip(physics, &opaque, {{0, 0}, {1, 0}, {0, 1}});
  physics.format = PRIM_PHYSICS;
  BlueRoses::SetTint(0x80FFFFFF);

  const DepthMatrix near(1000.0f);
  table.AddPrimitive(&a, near.m, 0);
  table.AddPrimitive(&b, near.m, 0);
  table.AddPrimitive(&c, near.m, 0);
  table.AddPrimitive(&shadow, near.m, 0);
  table.AddPrimitive(&physics, near.m, 0);
  EXPECT_EQ(table.GetPacketCount(), 3);

  const auto* pa = static_cast<const PrimitivePacket*>(table.GetList(table.OpaqueList()));
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(pa->primitive, &a);
  EXPECT_EQ(pa->material, &opaque);
  EXPECT_EQ(pa->matrix, near.m);
  EXPECT_FLOAT_EQ(pa->depth, 1000.0f);
  EXPECT_EQ(pa->tint, 0x80FFFFFFu);
  EXPECT_EQ(pa->format, a.format);
  EXPECT_EQ(pa->clipped, nullptr);

  const s32 bucket = table.DepthToPriority(1000.0f, 0);
  const auto* pb = static_cast<const PrimitivePacket*>(table.GetList(bucket));
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(pb->primitive, &b);
  // A bias moves it nearer.
  table.AddPrimitive(&b, DepthMatrix(200000.0f).m, -1000);
  EXPECT_NE(table.GetList(1), nullptr);

  const auto* pc = static_cast<const PrimitivePacket*>(table.GetList(table.FirstList()));
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->primitive, &c);
  EXPECT_EQ(pc->depth, 0.0f);
}

TEST_F(QueueTest, GuardBandClipsIntoTheVertexCache) {
  f32 planes[CLIP_PLANE_COUNT][4] = {};
  for (auto& p : planes) p[3] = 1.0e6f;
  planes[1][0] = 1.0f;  // left: x >= 0
  planes[1][3] = 0.0f;
  planes[7][0] = 1.0f;  // its guard: x >= -1000
  planes[7][3] = 1000.0f;
  BlueRoses::SetClipPlanes(planes);
  BlueRoses::SetClipMask(0x0202);

  Primitive strip;
  MakeStrip(strip, &opaque, {{1, 0}, {-1, 0}, {1, 1}, {-1, 1}});
  const DepthMatrix m(1000.0f);

  // Check off: the mask alone clips nothing.
  table.AddPrimitive(&strip, m.m, 0);
  EXPECT_EQ(static_cast<const PrimitivePacket*>(table.GetList(table.OpaqueList()))->clipped, nullptr);

  BlueRoses::SetFlagBits(BR_GUARDBAND, true);
  table.Clear();
  table.AddPrimitive(&strip, m.m, 0);
  const auto* p = static_cast<const PrimitivePacket*>(table.GetList(table.OpaqueList()));
  ASSERT_NE(p->clipped, nullptr);
  EXPECT_EQ(p->format, 0x12u);  // strip bit gone
  // Triangle (0, 1, 2) is cut to 4 vertices; the second, (3, 2, 1) in
  // reverse order, to 3; then the closing header.
  const u8* d = p->clipped;
  ASSERT_EQ(d[2], 4);
  EXPECT_EQ(d[4], 10);  // vertex 0 first
  d += 4 + 4 * 16;
  ASSERT_EQ(d[2], 3);
  d += 4 + 3 * 16;
  EXPECT_EQ(d[2], 0);
  EXPECT_EQ(BlueRoses::GetCacheVertexUsed(), 4u + 64u + 4u + 48u + 4u);
}

TEST_F(QueueTest, ClippingNeverWritesPastTheVertexCache) {
  f32 planes[CLIP_PLANE_COUNT][4] = {};
  for (auto& p : planes) p[3] = 1.0e6f;
  planes[1][0] = 1.0f;
  planes[1][3] = 0.0f;
  BlueRoses::SetClipPlanes(planes);
  BlueRoses::SetClipMask(0x0202);
  BlueRoses::SetFlagBits(BR_GUARDBAND, true);

  // 80 bytes left: room for the first polygon (68) and the end (4) only.
  u8* end = block_ + VERTEX_CACHE_HALF;
  BlueRoses::SetVertexCursor(end - 80);
  std::memset(end - 80, 0xCD, 80);
  Primitive strip;
  MakeStrip(strip, &opaque, {{1, 0}, {-1, 0}, {1, 1}, {-1, 1}});
  AssertRecorder asserts;
  table.AddPrimitive(&strip, DepthMatrix(1000.0f).m, 0);
  const auto* p = static_cast<const PrimitivePacket*>(table.GetList(table.OpaqueList()));
  ASSERT_EQ(p->clipped, end - 80);
  EXPECT_EQ(p->clipped[2], 4);
  EXPECT_EQ(p->clipped[4 + 64 + 2], 0);
  for (const u8* q = end - 80 + 72; q < end; ++q) EXPECT_EQ(*q, 0xCD);
  EXPECT_EQ(BlueRoses::GetVertexCursor(), end - 80 + 72);
  EXPECT_TRUE(asserts.empty());

  // No room at all: the primitive is queued unclipped.
  BlueRoses::SetVertexCursor(end - 4);
  table.Clear();
  table.AddPrimitive(&strip, DepthMatrix(1000.0f).m, 0);
  p = static_cast<const PrimitivePacket*>(table.GetList(table.OpaqueList()));
  EXPECT_EQ(p->clipped, nullptr);
  EXPECT_EQ(p->format, strip.format);
}

TEST(Lights, MaskSkipsShadowLightsAndStopsAtTheFixedLight) {
  const u32 savedMask = BlueRoses::GetEnabledLights();
  Array<LightData*>& list = BlueRoses::GetLightList();
  while (list.Count() > 0) list.RemoveAt(list.Count() - 1);
  BlueRoses::SetEnabledLights(0);
  LightData lights[10] = {};
  lights[0].shadowLight = 1;
  LogRecorder log;
  BlueRoses::AddLight(&lights[0]);
  BlueRoses::AddLight(&lights[1]);
  EXPECT_EQ(BlueRoses::GetEnabledLights(), 0x2u);
  for (int i = 2; i < 10; ++i) BlueRoses::AddLight(&lights[i]);
  EXPECT_EQ(BlueRoses::GetLightList().Count(), 10);
  EXPECT_EQ(BlueRoses::GetEnabledLights(), 0x7Eu);  // lights 7 and on have no GL light of their own
  EXPECT_TRUE(log.Contains("more than 7 lights", 'W'));
  while (list.Count() > 0) list.RemoveAt(list.Count() - 1);
  BlueRoses::SetEnabledLights(savedMask);
}

}  // namespace
