// Sprite and text batching under a display: sprites that share a texture go
// to GL in one draw, whatever their colours and across priorities, and the
// picture is the one the packets drawn one by one give; a texture change or
// another packet between them splits the batch and keeps the drawing order.
// GL calls are counted by the recording layer of tests/support.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/OTable.h"
#include "engine/render/Primitive.h"
#include "engine/render/Projection.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"
#include "tests/support/GlCallCounter.h"
#include "tests/support/QuadPrimitive.h"

namespace {

const int kWidth = 160;
const int kHeight = 120;
const u32 kBackground = 0x00302010;  // R 0x10, G 0x20, B 0x30

// A 16 x 16 picture of one colour, in 1024ths of its size, uploaded (so
// that the frames counted bind it only to draw).
struct SolidSprite {
  RTexture texture{16, 16, 32};
  explicit SolidSprite(u32 colour) {
    texture.SetUVScale(1.0f / 1024, 1.0f / 1024);
    std::vector<u32> texels(16 * 16, colour);
    texture.SetPixels(texels.data());
    BlueRoses::UploadTexture(&texture);
  }
};

class OSDBatchGlTest : public RendererWindowTest {
 protected:
  OSDBatchGlTest() : RendererWindowTest(kWidth, kHeight, kBackground) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    BlueRoses::ComputeProjection();  // the 2D depth: one unit covers one pixel there
  }

  // Adds a sprite centred at (x, y) in pixels from the screen centre.
  SpritePacket* Add(SolidSprite& sprite, f32 x, f32 y, s16 priority, u32 colour = 0xFFFFFFFFu) {
    RMatrix m;
    m.Identity();
    m.SetTranslation(x, y, 0.0f);
    SpritePacket* packet = oam.Add(&sprite.texture, &m, 0, priority, 1);
    if (packet) packet->color = colour;
    return packet;
  }

  // The frame end, counted; then the picture read back.
  GlCallCounts EndFrame() {
    const GlCallCounts before = GetGlCallCounts();
    BlueRoses::EndFrame(0);
    const GlCallCounts calls = GetGlCallCounts() - before;
    pixels = ReadBack();
    return calls;
  }

  const u8* At(int x, int y) const {
    return &pixels[(static_cast<size_t>(kHeight / 2 + y) * kWidth + (kWidth / 2 + x)) * 4];
  }
  void ExpectColour(int x, int y, u32 colour) const {
    const u8* p = At(x, y);
    EXPECT_EQ(p[0], colour & 0xFF) << x << "," << y;
    EXPECT_EQ(p[1], (colour >> 8) & 0xFF) << x << "," << y;
    EXPECT_EQ(p[2], (colour >> 16) & 0xFF) << x << "," << y;
  }

  OAM_Class oam;
  std::vector<u8> pixels;
};

TEST_F(OSDBatchGlTest, SpritesSharingATextureAreOneDraw) {
  // All at one priority, spread over six priorities (six lists of the
  // table), and each with a colour of its own: one draw, one bind, one load
  // of the default matrix every time.
  struct Case {
    const char* name;
    int count;
    int priorities;
    bool colours;
  } cases[] = {{"one priority", 200, 1, false}, {"six priorities", 120, 6, false}, {"own colours", 60, 1, true}};
  SolidSprite white(0xFFFFFFFFu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) {
      oam.Clear();
      BlueRoses::BeginFrame();
    }
    static const u32 kColours[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    for (int i = 0; i < c.count; ++i) {
      // Later sprites of a lower priority cover earlier ones, so every
      // sprite's top-left pixel shows its own colour only when the order holds.
      const f32 x = static_cast<f32>((i % 10) * 14 - 63), y = static_cast<f32>(50 - (i / 10 % 14) * 8);
      const u32 colour = c.colours ? kColours[i % 3] : 0xFFFFFFFFu;
      ASSERT_NE(Add(white, x, y, static_cast<s16>(c.priorities - 1 - i * c.priorities / c.count), colour), nullptr);
    }
    const GlCallCounts calls = EndFrame();
    EXPECT_EQ(calls.draws, 1u);
    EXPECT_EQ(calls.binds, 1u);
    EXPECT_EQ(calls.matrixLoads, 1u);
    if (c.colours)
      for (int i = 0; i < c.count; i += 7) {
        const int x = (i % 10) * 14 - 63 - 8, y = 50 - (i / 10 % 14) * 8 + 7;
        ExpectColour(x, y, kColours[i % 3]);
      }
    EXPECT_TRUE(At(75, -55)[0] == 0x10 && At(75, -55)[2] == 0x30);
  }
}

TEST_F(OSDBatchGlTest, AChangeInBetweenSplitsTheBatchAndKeepsTheOrder) {
  SolidSprite red(0xFF0000FFu), green(0xFF00FF00u);
  // Red, green, red, each covering the one before by half: the texture
  // changes twice, so three draws, and each overlap shows the later sprite.
  ASSERT_NE(Add(red, -40, 20, 2), nullptr);
  ASSERT_NE(Add(green, -32, 20, 2), nullptr);
  ASSERT_NE(Add(red, -24, 20, 2), nullptr);
  ASSERT_NE(Add(red, -16, 20, 2), nullptr);  // the same texture again: joins the batch before
  GlCallCounts calls = EndFrame();
  EXPECT_EQ(calls.draws, 3u);
  EXPECT_EQ(calls.binds, 3u);
  ExpectColour(-46, 20, 0xFF0000FFu);  // the first red alone
  ExpectColour(-38, 20, 0xFF00FF00u);  // green over it
  ExpectColour(-30, 20, 0xFF0000FFu);  // red over green
  ExpectColour(-10, 20, 0xFF0000FFu);

  // A primitive queued between two sprites of one texture (its list lies
  // between theirs): the sprites are drawn apart, the quad over the first
  // and under the second.
  oam.Clear();
  BlueRoses::BeginFrame();
  RMaterial blue;
  blue.SetDefaults();
  const f32 colour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  std::memcpy(blue.diffuse, colour, sizeof colour);
  blue.flags = RS_UNLIT | RS_NO_CULL | RS_BLEND;
  Primitive quad;
  MakeQuad(quad, &blue, -6, -6, 6, 6);
  f32 place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  place[14] = -BlueRoses::GetProjectionScale();
  ASSERT_NE(Add(red, -8, 0, 5), nullptr);
  BlueRoses::GetTableOSD().AddPrimitive(&quad, place, 4);
  ASSERT_NE(Add(red, 8, 0, 3), nullptr);
  calls = EndFrame();
  EXPECT_EQ(calls.draws, 3u);
  ExpectColour(-12, 0, 0xFF0000FFu);  // the first sprite alone
  ExpectColour(-3, 0, 0xFFFF0000u);   // the quad over it
  ExpectColour(3, 0, 0xFF0000FFu);    // the second sprite over the quad
}

}  // namespace
