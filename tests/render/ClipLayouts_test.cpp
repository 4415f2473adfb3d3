// The clipper of each fixed vertex layout, and the texture constructors by
// name.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/Culling.h"
#include "engine/render/RTexture.h"
#include "engine/render/ShadowVolume.h"

namespace {

// Shape shared by the fixed-layout clippers: n vertices of in are cut against plane, and at most
// outCapacity vertices go to out. The result is the new vertex count, CLIP_KEPT when nothing needs
// cutting, or CLIP_DROPPED when the polygon is gone or would not fit.
typedef s32 (*NamedClipper)(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);

struct Layout {
  const char* name;
  NamedClipper clip;
  u32 stride;
  u32 positionAt;
  bool shortPosition;
};

// Offsets follow from the attribute sizes. For 16T the three s16 at byte 4 end the 10-byte stride,
// and for TCN the three f32 at byte 12 end the 24-byte stride.
const Layout kLayouts[] = {
    {"N", BlueRoses::ClipPolygonN, 16, 4, false},
    {"TN", BlueRoses::ClipPolygonTN, 20, 8, false},
    {"T", BlueRoses::ClipPolygonT, 16, 4, false},
    {"C", BlueRoses::ClipPolygonC, 16, 4, false},
    {"TC", BlueRoses::ClipPolygonTC, 20, 8, false},
    {"CN", BlueRoses::ClipPolygonCN, 20, 8, false},
    {"TCN", BlueRoses::ClipPolygonTCN, 24, 12, false},
    {"CNW", BlueRoses::ClipPolygonCNW, 24, 12, false},
    {"16N", BlueRoses::ClipPolygon16N, 12, 4, true},
    {"16TN", BlueRoses::ClipPolygon16TN, 16, 8, true},
    {"16T", BlueRoses::ClipPolygon16T, 10, 4, true},
    {"16C", BlueRoses::ClipPolygon16C, 12, 4, true},
    {"16TC", BlueRoses::ClipPolygon16TC, 16, 8, true},
    {"16CN", BlueRoses::ClipPolygon16CN, 16, 8, true},
    {"16TCN", BlueRoses::ClipPolygon16TCN, 20, 12, true},
};

// Short layouts truncate the position to s16, so the tests use only whole coordinates well inside
// its range. memcpy places the value in the raw byte buffer without using it as an s16 or f32
// array.
void PutPosition(const Layout& l, u8* vertex, const f32 p[3]) {
  if (l.shortPosition) {
    const s16 s[3] = {static_cast<s16>(p[0]), static_cast<s16>(p[1]), static_cast<s16>(p[2])};
    std::memcpy(vertex + l.positionAt, s, sizeof s);
  } else {
    std::memcpy(vertex + l.positionAt, p, 3 * sizeof(f32));
  }
}

// Short positions come back widened to f32 in whole units, which is why the crossing checks allow
// an error of 1.
void GetPosition(const Layout& l, const u8* vertex, f32 p[3]) {
  if (l.shortPosition) {
    s16 s[3];
    std::memcpy(s, vertex + l.positionAt, sizeof s);
    for (int i = 0; i < 3; ++i) p[i] = s[i];
  } else {
    std::memcpy(p, vertex + l.positionAt, 3 * sizeof(f32));
  }
}

// A triangle of the layout, attributes zero, with the given positions.
std::vector<u8> Triangle(const Layout& l, const f32 (&p)[3][3]) {
  // Zero-filled, so output vertex 0 can be compared byte for byte with the input.
  std::vector<u8> v(3 * l.stride, 0);
  for (int i = 0; i < 3; ++i) PutPosition(l, &v[i * l.stride], p[i]);
  return v;
}

TEST(ClipLayouts, EachNamedClipperReadsItsLayout) {
  const f32 kPlaneX[4] = {1, 0, 0, 0};
  // Vertex 0 is at x = 10 and the others at x = -10, so both edges from vertex 0 cross x = 0 at t
  // = 0.5. (10,0,0) to (-10,20,0) gives (0,10,0), and (-10,0,20) to (10,0,0) gives (0,0,10).
  const f32 cut[3][3] = {{10, 0, 0}, {-10, 20, 0}, {-10, 0, 20}};
  const f32 inside[3][3] = {{10, 0, 0}, {12, 20, 0}, {14, 0, 20}};
  const f32 outside[3][3] = {{-10, 0, 0}, {-12, 20, 0}, {-14, 0, 20}};
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    // Room for eight vertices, filled with 0xEE so that any byte the clipper leaves alone stays
    // recognisable.
    std::vector<u8> out(8 * l.stride, 0xEE);
    const std::vector<u8> in = Triangle(l, cut);
    ASSERT_EQ(l.clip(kPlaneX, out.data(), 8, in.data(), 3), 3);
    // Vertex 0 is copied whole; the two crossings lie on the plane halfway
    // along edges 0-1 and 2-0.
    EXPECT_EQ(std::memcmp(out.data(), in.data(), l.stride), 0);
    const f32 want[2][3] = {{0, 10, 0}, {0, 0, 10}};
    for (int k = 0; k < 2; ++k) {
      f32 p[3];
      GetPosition(l, &out[(k + 1) * l.stride], p);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[a], want[k][a], 1.0f) << "crossing " << k << " axis " << a;
    }
    // Nothing past the three vertices is written.
    EXPECT_EQ(out[3 * l.stride], 0xEE);

    // Every x is positive in inside and negative in outside, so neither needs a cut: one is kept
    // as it is and the other is dropped.
    const std::vector<u8> kept = Triangle(l, inside), dropped = Triangle(l, outside);
    EXPECT_EQ(l.clip(kPlaneX, out.data(), 8, kept.data(), 3), CLIP_KEPT);
    EXPECT_EQ(l.clip(kPlaneX, out.data(), 8, dropped.data(), 3), CLIP_DROPPED);
    // Too small an output drops the polygon.
    EXPECT_EQ(l.clip(kPlaneX, out.data(), 2, in.data(), 3), CLIP_DROPPED);
  }
}

// The empty texture has no flags, scroll, frame, width or image of its own. A sized one keeps the
// size and bit depth asked for, including 4 and 1 bits, with one frame and an image it owns.
TEST(TextureConstructors, EmptyAndSizedByName) {
  std::unique_ptr<RTexture> empty(RTexture::RTextureEmpty());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetFlags(), 0u);
  EXPECT_EQ(empty->GetScroll(), nullptr);
  EXPECT_EQ(empty->GetCurrentFrame(), 0);
  EXPECT_EQ(empty->GetWidth(), 0);
  EXPECT_FALSE(empty->OwnsImage());

  struct Case {
    s32 w, h, bits;
  } cases[] = {{4, 2, 32}, {16, 16, 8}, {7, 3, 4}, {9, 1, 1}};
  for (const Case& c : cases) {
    std::unique_ptr<RTexture> sized(RTexture::RTextureSized(c.w, c.h, c.bits));
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->GetWidth(), c.w);
    EXPECT_EQ(sized->GetHeight(), c.h);
    EXPECT_EQ(sized->GetBitsPerPixel(), c.bits);
    EXPECT_EQ(sized->GetFrameCount(), 1);
    EXPECT_TRUE(sized->OwnsImage());
    EXPECT_EQ(sized->GetFlags(), 0u);
    EXPECT_EQ(sized->GetCurrentFrame(), 0);
  }
}

}  // namespace
