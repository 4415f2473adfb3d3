// Ordering tables: depth buckets, material groups and their draw order, the
// fixed packet pool. Queueing needs no GL.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/OTable.h"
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

}  // namespace
