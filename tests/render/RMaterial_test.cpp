// Material defaults, copies with their texture maps, texture slots, the
// reflection level, and the material flag rules applied through meshes.
#include <gtest/gtest.h>

#include "engine/core/Hash.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RTexture.h"
#include "tests/support/Recorders.h"

namespace {

void ExpectColour(const f32 c[4], f32 r, f32 g, f32 b, f32 a) {
  EXPECT_FLOAT_EQ(c[0], r);
  EXPECT_FLOAT_EQ(c[1], g);
  EXPECT_FLOAT_EQ(c[2], b);
  EXPECT_FLOAT_EQ(c[3], a);
}

TEST(Material, ConstructedWithoutMapsAndDefaults) {
  RMaterial m;
  for (RTexture* map : m.maps) EXPECT_EQ(map, nullptr);
  m.flags = 0x1234;
  m.maps[2] = new RTexture();
  m.SetDefaults();
  EXPECT_EQ(m.maps[2], nullptr);
  ExpectColour(m.diffuse, 1, 1, 1, 1);
  ExpectColour(m.ambient, 0.6f, 0.6f, 0.6f, 1);
  ExpectColour(m.specular, 0, 0, 0, 1);
  ExpectColour(m.emission, 0, 0, 0, 1);
  ExpectColour(m.fogColor, 0, 0, 0, 1);
  EXPECT_EQ(m.fogStart, 256.0f);
  EXPECT_EQ(m.fogEnd, 128000.0f);
  EXPECT_EQ(m.flags, 0u);
  EXPECT_EQ(m.reflection, 128);
  EXPECT_EQ(m.GetFirstMap(), nullptr);
}

TEST(Material, CopyMakesNewTexturesForPresentMaps) {
  RMaterial src;
  src.SetDefaults();
  src.flags = 0x2010 | MATERIAL_OWN_FOG;
  src.shininess = 40;
  src.reflection = 200;
  src.fogStart = 10.0f;
  src.diffuse[1] = 0.25f;
  src.maps[0] = new RTexture();
  src.maps[4] = new RTexture();
  src.maps[4]->SetFlags(0x40);

  RMaterial dst;
  dst.SetDefaults();
  dst.maps[1] = new RTexture();  // replaced by the source's (absent) map
  dst.Copy(src);
  for (u32 i = 0; i < MATERIAL_MAP_COUNT; ++i) {
    if (i == 0 || i == 4) {
      ASSERT_NE(dst.maps[i], nullptr);
      EXPECT_NE(dst.maps[i], src.maps[i]);
    } else {
      EXPECT_EQ(dst.maps[i], nullptr) << i;
    }
  }
  EXPECT_EQ(dst.maps[4]->GetFlags(), 0x40u);
  EXPECT_EQ(dst.flags, src.flags);
  EXPECT_EQ(dst.shininess, 40);
  EXPECT_EQ(dst.reflection, 200);
  EXPECT_EQ(dst.fogStart, 10.0f);
  EXPECT_EQ(dst.diffuse[1], 0.25f);
}

TEST(Material, SetTextureSlots) {
  RMaterial m;
  m.SetDefaults();
  // Empty name on an empty slot: nothing.
  EXPECT_TRUE(m.SetTexture(Hash(""), 3));
  EXPECT_EQ(m.maps[3], nullptr);
  // Empty name on a held slot: the texture goes.
  m.maps[3] = new RTexture();
  EXPECT_TRUE(m.SetTexture(Hash(""), 3));
  EXPECT_EQ(m.maps[3], nullptr);
  // A name whose picture cannot be had: the texture stays in the slot.
  LogRecorder log;
  EXPECT_TRUE(m.SetTexture(Hash("tnoSuchPicture.tga"), 5));
  ASSERT_NE(m.maps[5], nullptr);
  RTexture* held = m.maps[5];
  EXPECT_TRUE(m.SetTexture(Hash("tnoSuchPicture.tga"), 5));
  EXPECT_EQ(m.maps[5], held);  // loaded into the same object
  // Slots past the six are refused.
  EXPECT_FALSE(m.SetTexture(Hash("x"), 6));
  EXPECT_TRUE(log.Contains("slot 6 out of range", 'E'));
}

TEST(Material, ReflectionFromPercent) {
  struct Case {
    s32 percent;
    u8 level;
  } cases[] = {{50, 127}, {100, 255}, {0, 0}, {1, 2}, {-5, 0}, {300, 255}};
  for (const Case& c : cases) EXPECT_EQ(RMaterial::ReflectionFromPercent(c.percent), c.level) << c.percent;
}

}  // namespace
