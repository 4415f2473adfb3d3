// Sprite tables: culling at the screen edges, the affine-matrix slots and
// their limit per platform, and the packets the sprites become; the path
// from BlueRoses::AddOAM to the current screen's table.
#include "engine/render/OAM_Class.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Platform.h"
#include "engine/core/RMatrix.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RTexture.h"
#include "tests/render/DisplayTableScope.h"
#include "tests/render/ScreenSizeScope.h"
#include "tests/support/Recorders.h"

namespace {

constexpr u16 kW = 640, kH = 480;

class OAMTest : public ::testing::Test {
 protected:
  void SetUp() override { savedMode = GetPlatformMode(); }
  void TearDown() override { SetPlatformMode(savedMode); }

  static RMatrix At(f32 x, f32 y) {
    RMatrix m;
    m.Identity();
    m.SetTranslation(x, y, 0.0f);
    return m;
  }
  static RMatrix Rotated(f32 angle, f32 x, f32 y) {
    RMatrix m = At(x, y);
    m.SetRotZ(angle);
    return m;
  }

  u32 savedMode = 0;
  ScreenSizeScope screen{kW, kH};
  DisplayTableScope display;
  RTexture sprite32{32, 32, 32};
  OAM_Class oam;
};

TEST_F(OAMTest, ScreenSpritesAreCulledOnlyWhenWhollyOffScreen) {
  struct Case {
    f32 x, y;
    u32 offset;  // s16 x low, s16 y high
    bool added;
  } cases[] = {
      {kW / 2 + 16, 0, 0, true},  // the left edge touches the screen's right edge
      {kW / 2 + 17, 0, 0, false},
      {-(kW / 2 + 16), 0, 0, true},
      {-(kW / 2 + 17), 0, 0, false},
      {0, kH / 2 + 16, 0, true},
      {0, kH / 2 + 17, 0, false},
      {0, -(kH / 2 + 17), 0, false},
      {kW / 2 + 16, 0, 0xFFFFu, false},         // offset x -1 moves it one pixel right
      {kW / 2 + 20, 0, 4, true},                // offset x 4 moves it back
      {0, kH / 2 + 20, 4u << 16, true},         // offset y 4
      {0, kH / 2 + 16, 0xFFFFu << 16, false},   // offset y -1
  };
  for (const Case& c : cases) {
    oam.Clear();
    const RMatrix m = At(c.x, c.y);
    SpritePacket* p = oam.Add(&sprite32, &m, c.offset, 0, 1);
    EXPECT_EQ(p != nullptr, c.added) << c.x << ", " << c.y << " offset " << c.offset;
    EXPECT_EQ(oam.spriteCount, c.added ? 1 : 0);
  }
  // World mode culls nothing: offsets count 256 units a pixel.
  const RMatrix far = At(1.0e6f, -1.0e6f);
  SpritePacket* p = oam.Add(&sprite32, &far, 2, 0, 0x100);  // only the mode's low byte counts
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->screenSpace, 0);
  EXPECT_EQ(p->x, 1.0e6f - 2 * 256 - 16 * 256);
  EXPECT_EQ(p->y, -1.0e6f - 16 * 256);
}

TEST_F(OAMTest, UnrotatedSpritesArePlacedByTheirCentre) {
  RTexture odd(15, 10, 32);
  const RMatrix m = At(10.75f, -3.25f);
  SpritePacket* p = oam.Add(&odd, &m, 0, 3, 7);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->x, 10.0f - 7.5f);  // the position is floored, then half the size taken off
  EXPECT_EQ(p->y, -4.0f - 5.0f);
  EXPECT_EQ(p->matrix, -1);
  EXPECT_EQ(p->reserved, 0);
  EXPECT_EQ(p->screenSpace, 7);
  EXPECT_EQ(p->texture, &odd);
  EXPECT_EQ(p->color, 0xFFFFFFFFu);
  EXPECT_EQ(p->matrices, oam.matrices[0]);
  EXPECT_EQ(p->draw, &OTable::DrawSpritePacket);
  EXPECT_EQ(display.table().GetList(4), p);  // priority 3
  EXPECT_EQ(oam.matrixCount, 0);
}

TEST_F(OAMTest, RotatedSpriteFillsASlotAndKeepsItsCentre) {
  const f32 angle = 0.6f;
  const RMatrix m = Rotated(angle, 100.5f, 50.0f);
  SpritePacket* p = oam.Add(&sprite32, &m, 0, 0, 1);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->matrix, 0);
  const f32* slot = oam.matrices[0];
  const f32 expected[9] = {m.m[0], m.m[1], 0, m.m[3], m.m[4], 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(slot[i], expected[i]) << i;
  // The corner is the half-size offset turned by the matrix, so the quad
  // (0, 0)-(32, 32) under the slot is centred on the floored position.
  RVector centre;
  centre.Set(16.0f, 16.0f, 0.0f);
  MulVectorRotmatrix(&centre, &centre, &m);
  EXPECT_NEAR(p->x + centre.x, 100.0f, 1e-4);
  EXPECT_NEAR(p->y + centre.y, 50.0f, 1e-4);
  EXPECT_EQ(oam.matrixCount, 1);
  EXPECT_EQ(oam.nextMatrix, &oam.matrices[1]);
}

TEST_F(OAMTest, ConsoleSlotsKeepTheCornerUnturned) {
  SetPlatform(PLATFORM_DS);
  RMatrix m = Rotated(0.6f, 0.0f, 0.0f);
  m.m[2] = 0.25f;  // elements outside the 2 x 2 part
  m.m[6] = 0.5f;
  m.m[8] = 2.0f;
  SpritePacket* screen = oam.Add(&sprite32, &m, 0, 0, 1);
  SpritePacket* world = oam.Add(&sprite32, &m, 0, 0, 0);
  ASSERT_TRUE(screen && world);
  EXPECT_EQ(screen->x, -16.0f);
  EXPECT_EQ(screen->y, -16.0f);
  EXPECT_EQ(world->x, -16.0f * 256);
  const f32* s = oam.matrices[0];
  const f32* w = oam.matrices[1];
  EXPECT_EQ(s[2], 0.0f);
  EXPECT_EQ(s[6], 0.0f);
  EXPECT_EQ(s[8], 1.0f);
  EXPECT_EQ(w[2], 0.25f);  // world mode copies the rest of the matrix
  EXPECT_EQ(w[6], 0.5f);
  EXPECT_EQ(w[8], 2.0f);
}

TEST_F(OAMTest, MatrixBufferFullDegradesToUnrotated) {
  struct Case {
    u32 platform;
    u32 limit;
  } cases[] = {{PLATFORM_PC, 128}, {PLATFORM_DS, 32}};
  RTexture wide(16, 8, 32);
  for (const Case& c : cases) {
    SetPlatform(c.platform);
    oam.Clear();
    display.table().Clear();
    LogRecorder log;
    const RMatrix m = Rotated(0.3f, 20.6f, -5.2f);
    for (u32 i = 0; i < c.limit; ++i) {
      SpritePacket* p = oam.Add(&wide, &m, 0, 0, 1);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->matrix, static_cast<s8>(i));
    }
    EXPECT_FALSE(log.Contains("OAM Matrix buffer full!"));
    SpritePacket* over = oam.Add(&wide, &m, 0, 0, 1);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(log.Contains("OAM Matrix buffer full!", 'E')) << c.limit;
    EXPECT_EQ(over->matrix, -1);
    EXPECT_EQ(over->x, 20.0f - 8.0f);  // its centre minus half its size
    EXPECT_EQ(over->y, -6.0f - 4.0f);
    EXPECT_EQ(oam.matrixCount, c.limit);
    EXPECT_EQ(oam.spriteCount, c.limit + 1);
  }
}

TEST_F(OAMTest, IdentityUsesNoSlotAndClearStartsAgain) {
  const RMatrix plain = At(0, 0);
  const RMatrix turned = Rotated(1.0f, 0, 0);
  EXPECT_EQ(oam.Add(&sprite32, &plain, 0, 0, 1)->matrix, -1);
  EXPECT_EQ(oam.Add(&sprite32, &turned, 0, 0, 1)->matrix, 0);
  EXPECT_EQ(oam.Add(&sprite32, &plain, 0, 0, 1)->matrix, -1);
  EXPECT_EQ(oam.Add(&sprite32, &turned, 0, 0, 1)->matrix, 1);
  EXPECT_EQ(oam.spriteCount, 4);
  oam.Clear();
  EXPECT_EQ(oam.spriteCount, 0);
  EXPECT_EQ(oam.matrixCount, 0);
  EXPECT_EQ(oam.Add(&sprite32, &turned, 0, 0, 1)->matrix, 0);
  oam.Init(1);
  EXPECT_EQ(oam.screen, 1);
  EXPECT_EQ(oam.matrixCount, 0);
}

TEST_F(OAMTest, RefusedSprites) {
  AssertRecorder asserts;
  const RMatrix m = At(0, 0);
  // A priority past 35 is reported, and the sprite is added all the same.
  SpritePacket* p = oam.Add(&sprite32, &m, 0, 36, 1);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(asserts.count(), 1u);
  EXPECT_EQ(asserts.last().cond, "i_priority<(8*4)+4");
  EXPECT_EQ(asserts.last().msg, "invalid i_priority: 36");
  EXPECT_EQ(display.table().GetList(37), p);
  asserts.clear();
  EXPECT_NE(oam.Add(&sprite32, &m, 0, 35, 1), nullptr);
  EXPECT_TRUE(asserts.empty());

  // A texture without a picture has no size: nothing is added.
  const s32 used = display.table().GetPacketCount();
  RTexture bare;
  EXPECT_EQ(oam.Add(&bare, &m, 0, 0, 1), nullptr);
  EXPECT_EQ(oam.Add(nullptr, &m, 0, 0, 1), nullptr);
  EXPECT_EQ(display.table().GetPacketCount(), used);

  // A full display table gives null and uses no matrix slot.
  while (display.table().AllocPacket()) {
  }
  const u8 sprites = oam.spriteCount;
  const RMatrix turned = Rotated(1.0f, 0, 0);
  EXPECT_EQ(oam.Add(&sprite32, &turned, 0, 0, 1), nullptr);
  EXPECT_EQ(oam.spriteCount, sprites);
  EXPECT_EQ(oam.matrixCount, 0);
}

}  // namespace
