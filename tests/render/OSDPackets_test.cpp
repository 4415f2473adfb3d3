// Sprite and text packets of the on-screen ordering table: where they are
// placed, the glyph quads a text becomes, the quad a sprite becomes, and the
// packets that must not be drawn. Building them needs no GL.
#include "engine/render/OSDPackets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/OTable.h"
#include "engine/render/RTexture.h"
#include "tests/support/Recorders.h"

namespace {

// Packets in the order the table draws the lists sprites and texts reach:
// lists P .. 1, then list 0.
std::vector<const OTPacket*> OSDDrawOrder(const OTable& t) {
  std::vector<const OTPacket*> order;
  for (s32 i = t.OpaqueList(); i >= 0; --i)
    for (const OTPacket* p = t.GetList(i); p; p = p->next) order.push_back(p);
  return order;
}

TEST(OSDPlacement, PriorityListsAndDrawOrder) {
  OTable t;
  ASSERT_TRUE(t.Init(1024, 64));
  SpritePacket* a5 = t.AddSpritePacket(nullptr, 5);
  SpritePacket* b5 = t.AddSpritePacket(nullptr, 5);
  SpritePacket* last = t.AddSpritePacket(nullptr, -1);
  TextPacket* c6 = t.AddTextPacket(nullptr, 6);
  SpritePacket* p0 = t.AddSpritePacket(nullptr, 0);
  SpritePacket* high = t.AddSpritePacket(nullptr, 500);
  ASSERT_TRUE(a5 && b5 && last && c6 && p0 && high);

  // The 2D depth lies far below the depth term's first step: priority p
  // lands in list min(p, 63) + 1.
  EXPECT_EQ(t.GetList(6), a5);
  EXPECT_EQ(a5->next, b5);
  EXPECT_EQ(t.GetList(7), c6);
  EXPECT_EQ(t.GetList(0), last);
  EXPECT_EQ(t.GetList(1), p0);
  EXPECT_EQ(t.GetList(64), high);

  const std::vector<const OTPacket*> expected = {high, c6, a5, b5, p0, last};
  EXPECT_EQ(OSDDrawOrder(t), expected);

  // Header, zero word and the stored pointer of each kind.
  EXPECT_EQ(a5->draw, &OTable::DrawSpritePacket);
  EXPECT_EQ(c6->draw, &OTable::DrawTextPacket);
  EXPECT_EQ(a5->zero, 0u);
  EXPECT_EQ(c6->zero, 0u);
  static f32 slots[9];
  EXPECT_EQ(t.AddSpritePacket(slots, 1)->matrices, slots);
}

TEST(OSDPlacement, FullPoolOrTableWithoutListsGivesNull) {
  OTable t;
  EXPECT_EQ(t.AddSpritePacket(nullptr, 0), nullptr);  // never set up
  EXPECT_EQ(t.AddTextPacket(nullptr, 0), nullptr);
  ASSERT_TRUE(t.Init(2, 64));
  EXPECT_NE(t.AddSpritePacket(nullptr, 0), nullptr);
  EXPECT_NE(t.AddTextPacket(nullptr, 0), nullptr);
  EXPECT_EQ(t.AddSpritePacket(nullptr, 0), nullptr);
  EXPECT_EQ(t.AddTextPacket(nullptr, 0), nullptr);
}

// A font whose glyphs are 6 wide, 'A' 5 and 'B' 7; space 4, line height 10,
// glyph spacing 1.
struct TestFont {
  FontOAM font;
  TestFont() {
    std::vector<u8> image = {4, 10, FONT_GLYPHS & 0xFF, FONT_GLYPHS >> 8};
    for (u32 i = 0; i < FONT_GLYPHS; ++i) {
      const u8 g[8] = {6, 0, 0, 0, static_cast<u8>(i), 0, 0, 0};
      image.insert(image.end(), g, g + 8);
    }
    image.push_back(1);
    font.data = FontData::Parse(image.data(), static_cast<u32>(image.size()), "test.fnt");
    Glyph('A').width = 5;
    Glyph('B').width = 7;
  }
  FontGlyph& Glyph(char c) { return font.data->glyphs[FontPrint::GlyphIndex(static_cast<u8>(c))]; }
};

TextPacket MakeText(FontOAM* font, const char* text, s16 x = 10, s16 y = 20, s8 spacing = -2) {
  TextPacket p = {};
  p.font = font;
  p.text = text;
  p.x = x;
  p.y = y;
  p.lineSpacing = spacing;
  return p;
}

std::vector<OSDVertex> TextVertices(const TextPacket& p, bool blinkOn, u32 bits = 7) {
  std::vector<OSDVertex> v(BuildTextVertices(&p, bits, blinkOn, nullptr));
  EXPECT_EQ(BuildTextVertices(&p, bits, blinkOn, v.data()), v.size());
  return v;
}

TEST(TextPacket, GlyphQuadsAndTheirAtlasCoordinates) {
  TestFont f;
  f.Glyph('A').position = 3 * 128 + 20;  // x 20, y 3 of a 128-wide picture
  const TextPacket p = MakeText(&f.font, "A");
  const std::vector<OSDVertex> v = TextVertices(p, false);
  ASSERT_EQ(v.size(), 6u);
  // Corners 0 1 2, 0 2 3: the line's top at y, the quad hanging below it.
  struct Corner {
    s16 u, v;
    f32 x, y;
  } expected[6] = {{20, 13, 10, 20}, {25, 13, 15, 20}, {25, 3, 15, 10},
                   {20, 13, 10, 20}, {25, 3, 15, 10},  {20, 3, 10, 10}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].u, expected[i].u) << i;
    EXPECT_EQ(v[i].v, expected[i].v) << i;
    EXPECT_EQ(v[i].x, expected[i].x) << i;
    EXPECT_EQ(v[i].y, expected[i].y) << i;
    EXPECT_EQ(v[i].z, 0.0f) << i;
  }
}

TEST(TextPacket, TabsSpacesAndNewlinesMoveThePen) {
  TestFont f;
  struct Case {
    const char* text;
    f32 bx, by;  // where B's quad starts
  } cases[] = {
      {"A\tB", 10 + 5 + 1 + 8, 20},  // a tab is two space widths
      {"A B", 10 + 5 + 1 + 4, 20},
      {"A\nB", 10, 20 - (10 - 2)},  // one line height plus the extra spacing, down the screen
      {"A\n\nB", 10, 20 - 2 * (10 - 2)},
      {"AB", 10 + 5 + 1, 20},
  };
  for (const Case& c : cases) {
    const std::vector<OSDVertex> v = TextVertices(MakeText(&f.font, c.text), false);
    ASSERT_EQ(v.size(), 12u) << c.text;
    EXPECT_EQ(v[0].x, 10.0f) << c.text;
    EXPECT_EQ(v[0].y, 20.0f) << c.text;
    EXPECT_EQ(v[6].x, c.bx) << c.text;
    EXPECT_EQ(v[6].y, c.by) << c.text;
    EXPECT_EQ(v[7].x - v[6].x, 7.0f) << c.text;
  }
  // The packet's own spacing is what moves the line.
  const std::vector<OSDVertex> wide = TextVertices(MakeText(&f.font, "A\nB", 0, 0, 5), false);
  EXPECT_EQ(wide[6].y, -15.0f);
}

TEST(TextPacket, BlankTextsAddNoVertices) {
  TestFont f;
  for (const char* text : {"", "   ", " \n \n\t", "\n"}) {
    const TextPacket p = MakeText(&f.font, text);
    EXPECT_EQ(BuildTextVertices(&p, 7, true, nullptr), 0u) << '"' << text << '"';
  }
  // A packet without font data or text draws nothing.
  FontOAM empty;
  const TextPacket noData = MakeText(&empty, "AB");
  EXPECT_EQ(BuildTextVertices(&noData, 7, true, nullptr), 0u);
  const TextPacket noText = MakeText(&f.font, nullptr);
  EXPECT_EQ(BuildTextVertices(&noText, 7, true, nullptr), 0u);
}

TEST(TextPacket, PictureGlyphsOneToEightBlink) {
  TestFont f;
  for (int code = 1; code <= 8; ++code) {
    const char text[] = {static_cast<char>(code), 'A', 0};
    const TextPacket p = MakeText(&f.font, text);
    const std::vector<OSDVertex> off = TextVertices(p, false);
    const std::vector<OSDVertex> on = TextVertices(p, true);
    ASSERT_EQ(off.size(), 6u) << code;
    ASSERT_EQ(on.size(), 12u) << code;
    // The hidden glyph still takes its room.
    EXPECT_EQ(off[0].x, on[6].x) << code;
    EXPECT_EQ(off[0].x, 10.0f + 6 + 1) << code;
  }
  // Glyphs past the tab never blink.
  const char text[] = {11, 'A', 0};
  EXPECT_EQ(TextVertices(MakeText(&f.font, text), false).size(), 12u);
}

TEST(TextPacket, TextThatCannotFitTheVertexCacheIsDroppedWithAReport) {
  TestFont f;
  f.font.texture = new RTexture(128, 16, 32);
  u8* savedCache = BlueRoses::GetVertexCache();
  u8* savedCursor = BlueRoses::GetVertexCursor();
  BlueRoses::SetVertexCache(nullptr);  // no room at all
  BlueRoses::SetVertexCursor(nullptr);
  LogRecorder log;
  TextPacket p = MakeText(&f.font, "AB");
  OTable::DrawTextPacket(&p);  // reported before any GL call
  EXPECT_TRUE(log.Contains("vertex cache", 'E'));
  BlueRoses::SetVertexCache(savedCache);
  BlueRoses::SetVertexCursor(savedCursor);
}

TEST(TextPacket, FontWithoutAPictureIsSkipped) {
  TestFont f;
  LogRecorder log;
  TextPacket p = MakeText(&f.font, "AB");
  OTable::DrawTextPacket(&p);  // no texture
  f.font.texture = new RTexture();
  OTable::DrawTextPacket(&p);  // a texture without a picture
  TextPacket none = MakeText(nullptr, "AB");
  OTable::DrawTextPacket(&none);
  EXPECT_TRUE(log.records().empty());
}

// A sprite packet for a w x h picture at (x, y).
struct SpriteFixture {
  RTexture texture;
  f32 slots[2][9] = {};
  SpritePacket packet = {};
  SpriteFixture(s32 w, s32 h, f32 x, f32 y) : texture(w, h, 32) {
    packet.texture = &texture;
    packet.matrices = slots[0];
    packet.matrix = -1;
    packet.x = x;
    packet.y = y;
    packet.screenSpace = 1;
    packet.color = 0xFFFFFFFFu;
  }
};

TEST(SpritePacket, ScreenAndWorldQuads) {
  SpriteFixture f(32, 16, -7.0f, 9.0f);
  SpriteGeometry g;
  ASSERT_TRUE(BuildSpriteGeometry(&f.packet, 320.0f, PLATFORM_PC, &g));
  const f32 pos[4][2] = {{0, 0}, {32, 0}, {32, 16}, {0, 16}};
  const s16 uv[4][2] = {{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.corners[i].x, pos[i][0]);
    EXPECT_EQ(g.corners[i].y, pos[i][1]);
    EXPECT_EQ(g.corners[i].u, uv[i][0]);
    EXPECT_EQ(g.corners[i].v, uv[i][1]);
  }
  EXPECT_TRUE(g.screenSpace);
  EXPECT_TRUE(g.placement.IsIdentity());
  EXPECT_EQ(g.placement.t[0], -7.0f);
  EXPECT_EQ(g.placement.t[1], 9.0f);
  EXPECT_EQ(g.placement.t[2], 320.0f);  // at the 2D depth

  f.packet.screenSpace = 0;  // world units: 256 per pixel, at the modelview's origin
  ASSERT_TRUE(BuildSpriteGeometry(&f.packet, 320.0f, PLATFORM_PC, &g));
  EXPECT_EQ(g.corners[2].x, 32.0f * 256);
  EXPECT_EQ(g.corners[2].y, 16.0f * 256);
  EXPECT_EQ(g.placement.t[2], 0.0f);
  EXPECT_FALSE(g.screenSpace);
}

TEST(SpritePacket, AffineSlotIsThePlacement) {
  SpriteFixture f(16, 16, 1.0f, 2.0f);
  Rotmatrix r;
  r.SetRotZ(0.5f);
  std::memcpy(f.slots[1], r.m, sizeof r.m);
  f.packet.matrix = 1;
  SpriteGeometry g;
  ASSERT_TRUE(BuildSpriteGeometry(&f.packet, 320.0f, PLATFORM_PC, &g));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g.placement.m[i], r.m[i]) << i;
  EXPECT_EQ(g.corners[3].u, 0);
  EXPECT_EQ(g.corners[3].v, 1024);
}

TEST(SpritePacket, ConsoleAffineForm) {
  struct Case {
    f32 scale;       // of both rows of the slot
    bool screen;
    f32 u1, v1;      // texture coordinate of the corner (512, -512)
    f32 w, x;        // the sprite's width and x afterwards
  } cases[] = {
      {0.5f, true, 1024, -1024, 16, 4},  // rows divided by their squared length 0.25
      {1.0f, true, 1024, -1024, 32, -4}, // longer than the limit: double size, moved back
      {1.0f, false, 512, -512, 16 * 256, 4},  // world mode: never double size
      {2.0f, false, 256, -256, 16 * 256, 4},
  };
  for (const Case& c : cases) {
    SpriteFixture f(16, 16, 4.0f, 4.0f);
    f.slots[0][0] = c.scale;
    f.slots[0][4] = c.scale;
    f.slots[0][8] = 1.0f;
    f.packet.matrix = 0;
    f.packet.screenSpace = c.screen ? 1 : 0;
    SpriteGeometry g;
    ASSERT_TRUE(BuildSpriteGeometry(&f.packet, 320.0f, PLATFORM_DS, &g));
    EXPECT_EQ(g.corners[1].u, c.u1) << c.scale;
    EXPECT_EQ(g.corners[1].v, c.v1) << c.scale;
    EXPECT_EQ(g.corners[1].x, c.w) << c.scale;
    EXPECT_EQ(g.placement.t[0], c.x) << c.scale;
    EXPECT_TRUE(g.placement.IsIdentity()) << c.scale;  // only translated
  }
  // The form is transposed: a shear row ends up in the columns.
  f32 m[9] = {1, 1, 0, 0, 1, 0, 0, 0, 1};
  f32 x = 0, y = 0, w = 8, h = 8;
  ToConsoleAffine(m, false, &x, &y, &w, &h);
  EXPECT_FLOAT_EQ(m[0], 0.5f);
  EXPECT_FLOAT_EQ(m[3], 0.5f);
  EXPECT_FLOAT_EQ(m[1], 0.0f);
  // A zero row stays finite.
  f32 zero[9] = {0, 0, 0, 0, 1, 0, 0, 0, 1};
  ToConsoleAffine(zero, true, &x, &y, &w, &h);
  EXPECT_EQ(zero[0], 0.0f);
}

TEST(SpritePacket, HighlightBlinksOnFlaggedTextures) {
  SpriteFixture f(8, 8, 0, 0);
  const f32 saved = RTimer::gameTime;
  SpriteGeometry g;
  RTimer::gameTime = 0.7f;  // the "on" half of a 0.8 s period
  ASSERT_TRUE(BuildSpriteGeometry(&f.packet, 320.0f, PLATFORM_PC, &g));
  EXPECT_FALSE(g.highlight);
  f.texture.SetFlags(f.texture.GetFlags() | TEXTURE_HIGHLIGHT);
  ASSERT_TRUE(BuildSpriteGeometry(&f.packet, 320.0f, PLATFORM_PC, &g));
  EXPECT_TRUE(g.highlight);
  RTimer::gameTime = 0.1f;
  ASSERT_TRUE(BuildSpriteGeometry(&f.packet, 320.0f, PLATFORM_PC, &g));
  EXPECT_FALSE(g.highlight);
  RTimer::gameTime = saved;
}

TEST(SpritePacket, TextureWithoutAPictureIsSkipped) {
  RTexture bare;
  SpritePacket p = {};
  p.matrix = -1;
  p.texture = &bare;
  SpriteGeometry g;
  EXPECT_FALSE(BuildSpriteGeometry(&p, 320.0f, PLATFORM_PC, &g));
  OTable::DrawSpritePacket(&p);  // returns before any GL call
  p.texture = nullptr;
  EXPECT_FALSE(BuildSpriteGeometry(&p, 320.0f, PLATFORM_PC, &g));
  OTable::DrawSpritePacket(&p);
}

}  // namespace
