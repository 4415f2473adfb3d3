// Box tests with their clip mask and the per-layout polygon clipper.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/BlueRoses.h"
#include "engine/render/Culling.h"
#include "engine/render/ShadowVolume.h"
#include "engine/render/VertexDraw.h"

namespace {

// Frustum set at 0 .. 5, guard set at 6 .. 11. Every plane is far away
// except left (x >= 0) and its guard (x >= -100), and near (z >= 0).
struct Planes {
  f32 p[12][4];
  Planes() {
    for (auto& q : p) {
      q[0] = q[1] = q[2] = 0.0f;
      q[3] = 1.0e6f;
    }
    Set(1, 1, 0, 0, 0);
    Set(7, 1, 0, 0, 100);
    Set(0, 0, 0, 1, 0);
  }
  void Set(int i, f32 a, f32 b, f32 c, f32 d) {
    p[i][0] = a;
    p[i][1] = b;
    p[i][2] = c;
    p[i][3] = d;
  }
};

TEST(CullBox, ClipMaskOfEachPlaneAndTheGuardBand) {
  const Planes planes;
  struct Case {
    f32 box[6];
    u16 planeMask;
    bool visible;
    u16 clipMask;
  } cases[] = {
      {{0, 0, 50, 0, 0, 0}, 0x3F, true, 0},            // centre on the left plane, no size: crosses nothing
      {{50, 0, 50, 10, 10, 10}, 0x3F, true, 0},        // inside
      {{5, 0, 50, 10, 10, 10}, 0x3F, true, 0x200},     // crosses left, inside its guard
      {{0, 0, 500, 200, 1, 1}, 0x3F, true, 0x202},     // crosses left and its guard: clip
      {{50, 0, 0, 1, 1, 5}, 0x3F, true, 0x101},        // near is clipped without a guard test
      {{5, 0, 50, 10, 10, 10}, 0x3D, true, 0},         // left not tested
      {{-50, 0, 50, 10, 10, 10}, 0x3F, false, 0xABC},  // outside: the mask keeps its value
  };
  for (const Case& c : cases) {
    BlueRoses::SetClipMask(0xABC);
    EXPECT_EQ(BlueRoses::CullBoxPlanes(planes.p, c.box, c.planeMask), c.visible) << c.box[0];
    EXPECT_EQ(BlueRoses::GetClipMask(), c.clipMask) << c.box[0] << " " << c.box[2];
  }
}

// A vertex of the N layout: normal (3 s8 and a pad byte), then 3 f32.
struct VertexN {
  s8 normal[4];
  f32 position[3];
};
static_assert(sizeof(VertexN) == 16, "layout N is 16 bytes");

const ClipLayout kLayoutN = {16, 4, false, LerpVertexN};
const f32 kPlaneX[4] = {1, 0, 0, 0};

s32 Clip(const f32 x[3], VertexN* out, u32 capacity = 8) {
  VertexN in[3];
  for (int i = 0; i < 3; ++i) {
    in[i] = VertexN{{static_cast<s8>(40 * i), 0, 0, 0}, {x[i], static_cast<f32>(i), 0}};
  }
  return BlueRoses::ClipPolygon(kLayoutN, kPlaneX, reinterpret_cast<u8*>(out), capacity,
                                reinterpret_cast<const u8*>(in), 3);
}

TEST(ClipPolygon, BandRulesOfTheLayoutClipper) {
  VertexN out[8];
  const f32 inBand[3] = {0.1f, 0.1f, 0.1f};
  EXPECT_EQ(Clip(inBand, out), CLIP_DROPPED);
  const f32 slightlyOut[3] = {1.0f, -0.1f, -0.1f};
  EXPECT_EQ(Clip(slightlyOut, out), CLIP_KEPT);
  const f32 allOut[3] = {-1.0f, -2.0f, -0.1f};
  EXPECT_EQ(Clip(allOut, out), CLIP_DROPPED);
}

TEST(ClipPolygon, CutsAndInterpolatesEveryAttribute) {
  VertexN out[8];
  const f32 x[3] = {1.0f, -1.0f, -1.0f};
  ASSERT_EQ(Clip(x, out), 3);
  // Vertex 0, the crossing on edge 0-1 at t = 0.5, the crossing on edge 2-0.
  EXPECT_EQ(out[0].position[1], 0.0f);
  EXPECT_EQ(out[0].normal[0], 0);
  EXPECT_FLOAT_EQ(out[1].position[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1].position[1], 0.5f);
  EXPECT_EQ(out[1].normal[0], 20);
  EXPECT_FLOAT_EQ(out[2].position[0], 0.0f);
  EXPECT_FLOAT_EQ(out[2].position[1], 1.0f);
  EXPECT_EQ(out[2].normal[0], 40);

  const f32 x4[3] = {1.0f, 1.0f, -1.0f};
  EXPECT_EQ(Clip(x4, out), 4);
  // A result that would not fit the output is dropped, never written past it.
  EXPECT_EQ(Clip(x4, out, 3), CLIP_DROPPED);
  // Without an output a polygon to be cut is only classified, and kept.
  VertexN in[3];
  for (int i = 0; i < 3; ++i) in[i] = VertexN{{0, 0, 0, 0}, {x[i], 0, 0}};
  EXPECT_EQ(BlueRoses::ClipPolygon(kLayoutN, kPlaneX, nullptr, 0, reinterpret_cast<const u8*>(in), 3),
            CLIP_KEPT);
}

TEST(ClipPolygon, SixteenBitPositions) {
  // 16T layout: texcoord (2 s16), then 3 s16 positions.
  struct Vertex16T {
    s16 uv[2];
    s16 p[3];
  };
  static_assert(sizeof(Vertex16T) == 10, "layout 16T is 10 bytes");
  const ClipLayout layout = {10, 4, true, LerpVertex16T};
  const Vertex16T in[3] = {{{0, 0}, {10, 0, 0}}, {{100, 0}, {-10, 0, 0}}, {{0, 100}, {-10, 10, 0}}};
  Vertex16T out[8];
  ASSERT_EQ(BlueRoses::ClipPolygon(layout, kPlaneX, reinterpret_cast<u8*>(out), 8,
                                   reinterpret_cast<const u8*>(in), 3),
            3);
  EXPECT_EQ(out[1].p[0], 0);
  EXPECT_EQ(out[1].uv[0], 50);
}

TEST(GuardBand, NothingIsClippedWithTheCheckOff) {
  const u32 saved = BlueRoses::GetFlags();
  BlueRoses::SetFlagBits((BR_GUARDBAND | BR_DEPTH_256), false);
  BlueRoses::SetClipMask(0x1F1F);
  EXPECT_EQ(BlueRoses::ClipPrimitive(nullptr, false), nullptr);
  BlueRoses::SetFlags(saved);
}

}  // namespace
