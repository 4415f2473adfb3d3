// Particle drawing without a display: the quad corners and the sprite scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/render/ParticlesSystem.h"

namespace {

struct Vertex {
  s16 u, v;
  u32 colour;
  f32 p[3];
};

Vertex ReadVertex(const u8* quad, int i) {
  Vertex out;
  std::memcpy(&out.u, quad + i * 20, 2);
  std::memcpy(&out.v, quad + i * 20 + 2, 2);
  std::memcpy(&out.colour, quad + i * 20 + 4, 4);
  std::memcpy(out.p, quad + i * 20 + 8, 12);
  return out;
}

TEST(ParticleQuad, CornersTextureAndColour) {
  struct Case {
    f32 rotation;
    s32 depthAxis;
    f32 corners[4][2];  // in the quad's plane
  };
  const f32 s = 4.0f;
  const Case cases[] = {
      // Rotation 0: (x - s, y - s), (x - s, y + s), (x + s, y - s), (x + s, y + s).
      {0.0f, 2, {{6, 16}, {6, 24}, {14, 16}, {14, 24}}},
      // A quarter turn moves each corner to the next of the square.
      {1.5707964f, 2, {{14, 16}, {6, 16}, {14, 24}, {6, 24}}},
      {0.0f, 1, {{6, 16}, {6, 24}, {14, 16}, {14, 24}}},
  };
  const s16 uv[4][2] = {{0, 0}, {0, 1024}, {1024, 0}, {1024, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " axis " << c.depthAxis);
    u8 quad[PARTICLE_QUAD_BYTES];
    WriteParticleQuad(quad, 10.0f, 20.0f, -7.0f, c.depthAxis, s, c.rotation, 0x80402010u);
    for (int i = 0; i < 4; ++i) {
      const Vertex v = ReadVertex(quad, i);
      EXPECT_EQ(v.u, uv[i][0]);
      EXPECT_EQ(v.v, uv[i][1]);
      EXPECT_EQ(v.colour, 0x80402010u);
      const f32 a = v.p[0];
      const f32 b = c.depthAxis == 1 ? v.p[2] : v.p[1];
      const f32 depth = c.depthAxis == 1 ? v.p[1] : v.p[2];
      EXPECT_NEAR(a, c.corners[i][0], 1e-5f);
      EXPECT_NEAR(b, c.corners[i][1], 1e-5f);
      EXPECT_EQ(depth, -7.0f);
    }
  }
}

TEST(ParticleSprite, ScaleFollowsSizeDepthAndImage) {
  struct Case {
    f32 size, projection, depth;
    s32 width;
    f32 effectScale;
    f32 scale;
  };
  const Case cases[] = {
      {64, 320, 256, 32, 1, 2.5f},  // the screen-sized case
      {64, 320, 512, 32, 1, 1.25f},
      {64, 320, 256, 64, 1, 1.25f},
      {64, 320, 256, 32, 2, 5.0f},
      {0, 320, 256, 32, 1, 0.0f},
  };
  for (const Case& c : cases) {
    ParticleScale = c.effectScale;
    EXPECT_FLOAT_EQ(SpriteParticleScale(c.size, c.projection, c.depth, c.width), c.scale);
  }
  ParticleScale = 1.0f;
}

}  // namespace
