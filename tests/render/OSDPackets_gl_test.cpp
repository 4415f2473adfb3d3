// The on-screen table under a display: a text box printed with a font made
// by fontc and a rotated sprite added through a sprite table are drawn by
// the frame end; the read-back shows the glyphs' pixels and the sprite's
// quadrants where the rotation puts them, and the background elsewhere.
// Overlapping sprites show the drawing order their priorities give.
#include "tests/render/GlWindow.h"
#include "tests/support/DataRootScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/Projection.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "engine/render/ScreenMapping.h"

namespace {

const int kWidth = 160;
const int kHeight = 120;
const u32 kBackground = 0x00302010;  // R 0x10, G 0x20, B 0x30

class OSDGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartScreenFrame(window, kWidth, kHeight, kBackground));
    BlueRoses::ComputeProjection();  // the 2D depth: one unit covers one pixel there
    dataRoot.emplace(DataRootScope::Fixture("root"));
    saved = GetTextState();
  }
  void TearDown() override {
    GetTextState() = saved;
    dataRoot.reset();
    StopRenderer();
  }

  // The pixel at centred coordinates (y up) of the frame just drawn.
  const u8* At(int x, int y) const {
    return &pixels[(static_cast<size_t>(kHeight / 2 + y) * kWidth + (kWidth / 2 + x)) * 4];
  }
  static bool IsBackground(const u8* p) { return p[0] == 0x10 && p[1] == 0x20 && p[2] == 0x30; }

  void ReadBack() {
    pixels.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }

  GlWindow window{kWidth, kHeight};
  std::vector<u8> pixels;
  TextState saved;
  std::optional<DataRootScope> dataRoot;
};

TEST_F(OSDGlTest, TextBoxAndRotatedSpriteReadBack) {
  // The text: "Fg" (neither letter reads the same upside down) in the box's top-left corner, in white.
  FontPrint* font = GetFontList().Get(Hash("f_Test"));
  ASSERT_NE(font, nullptr);
  TextState& st = GetTextState();
  st.colour = 0xFFFFFFFFu;
  st.align = ALIGN_LEFT;
  st.shadowFlags = 0;
  st.lineSpacing = 0;
  st.matrix = nullptr;
  const s16 x0 = -70, y0 = 50;
  TextRect::Set(st.box, x0, y0, 10, 0);
  EXPECT_FALSE(font->PrintInBox("Fg", 100));

  // The sprite: 32 x 16 in four coloured quadrants, turned a quarter turn,
  // centred at (40, -20).
  RTexture sprite(32, 16, 32);
  sprite.SetUVScale(1.0f / 1024, 1.0f / 1024);
  std::vector<u32> texels(32 * 16);
  const u32 kQuadrant[2][2] = {{0xFF0000FFu, 0xFF00FF00u},   // bottom row: red, green
                               {0xFFFF0000u, 0xFFFFFFFFu}};  // top row: blue, white
  for (int ty = 0; ty < 16; ++ty)
    for (int tx = 0; tx < 32; ++tx) texels[ty * 32 + tx] = kQuadrant[ty / 8][tx / 16];
  sprite.SetPixels(texels.data());
  RMatrix m;
  m.Identity();
  m.SetRotZ(1.5707964f);
  m.SetTranslation(40.0f, -20.0f, 0.0f);
  OAM_Class oam;
  SpritePacket* packet = oam.Add(&sprite, &m, 0, 2, 1);
  ASSERT_NE(packet, nullptr);
  ASSERT_EQ(packet->matrix, 0);

  BlueRoses::EndFrame(0);
  ReadBack();

  // Glyph pixels: the atlas rows of each glyph, bottom row first, land on the
  // screen from the line's bottom (y0 - line height) upward.
  FontOAM* oamFont = static_cast<FontOAM*>(font);
  RImage* atlas = oamFont->texture->GetImage();
  ASSERT_NE(atlas, nullptr);
  ASSERT_EQ(atlas->bpp, 32);
  const u32 aw = atlas->width;
  const u32 bits = 32 - static_cast<u32>(__builtin_clz(aw - 1));
  const s32 lh = font->GetLineHeight();
  int lit = 0, clear = 0;
  s32 penX = x0;
  for (char c : {'F', 'g'}) {
    const FontGlyph& g = font->data->glyphs[FontPrint::GlyphIndex(static_cast<u8>(c))];
    const u32 u = g.position & ((1u << bits) - 1), v = g.position >> bits;
    for (s32 row = 0; row < lh; ++row)
      for (s32 col = 0; col < g.width; ++col) {
        const u8 alpha = atlas->frames[0].pixels[((v + row) * aw + u + col) * 4 + 3];
        const u8* p = At(penX + col, y0 - lh + row);
        if (alpha >= 128) {
          // White blended over the background by the glyph's coverage.
          const int expected = alpha + 0x10 * (255 - alpha) / 255;
          EXPECT_NEAR(p[0], expected, 3) << c << " " << col << "," << row;
          ++lit;
        } else if (alpha == 0) {
          EXPECT_TRUE(IsBackground(p)) << c << " " << col << "," << row;
          ++clear;
        }
      }
    penX += font->GetCharWidth(static_cast<u8>(c));
  }
  EXPECT_GT(lit, 12);
  EXPECT_GT(clear, 20);
  // Below the line and right of the text nothing was drawn.
  EXPECT_TRUE(IsBackground(At(x0 + 2, y0 - lh - 3)));
  EXPECT_TRUE(IsBackground(At(penX + 4, y0 - lh / 2)));

  // Each quadrant's middle, turned about the sprite's centre (16, 8).
  struct Probe {
    f32 tx, ty;
    u32 colour;
  } probes[] = {{8, 4, 0xFF0000FFu}, {24, 4, 0xFF00FF00u}, {8, 12, 0xFFFF0000u}, {24, 12, 0xFFFFFFFFu}};
  for (const Probe& probe : probes) {
    RVector local;
    local.Set(probe.tx - 16.0f, probe.ty - 8.0f, 0.0f);
    RVector turned;
    MulVectorRotmatrix(&turned, &local, &m);
    const int sx = static_cast<int>(std::floor(40.0f + turned.x));
    const int sy = static_cast<int>(std::floor(-20.0f + turned.y));
    const u8* p = At(sx, sy);
    EXPECT_EQ(p[0], probe.colour & 0xFF) << probe.tx << "," << probe.ty << " at " << sx << "," << sy;
    EXPECT_EQ(p[1], (probe.colour >> 8) & 0xFF) << probe.tx << "," << probe.ty;
    EXPECT_EQ(p[2], (probe.colour >> 16) & 0xFF) << probe.tx << "," << probe.ty;
  }
  // Turned, the sprite is 16 wide and 32 tall: the unturned quad's ends
  // stay empty, the turned one's reach up and down.
  EXPECT_TRUE(IsBackground(At(40 + 12, -20)));
  EXPECT_TRUE(IsBackground(At(40 - 12, -20)));
  EXPECT_FALSE(IsBackground(At(40, -20 + 14)));
  EXPECT_FALSE(IsBackground(At(40, -20 - 14)));
  EXPECT_TRUE(IsBackground(At(40, -20 + 18)));
  EXPECT_TRUE(IsBackground(At(-40, -40)));

  EXPECT_EQ(GetFontList().Release(font), 1);
}

// A square picture of one colour, in 1024ths of its size.
struct SolidSprite {
  RTexture texture{16, 16, 32};
  explicit SolidSprite(u32 colour) {
    texture.SetUVScale(1.0f / 1024, 1.0f / 1024);
    std::vector<u32> texels(16 * 16, colour);
    texture.SetPixels(texels.data());
  }
};

TEST_F(OSDGlTest, PriorityDecidesWhichSpriteCovers) {
  // Four overlapping squares in a row; each pair's overlap shows the one
  // drawn later. Blue (6) is added last but drawn first; white follows red
  // of the same priority; green (-1) is drawn after everything.
  SolidSprite green(0xFF00FF00u), red(0xFF0000FFu), white(0xFFFFFFFFu), blue(0xFFFF0000u);
  struct Add {
    SolidSprite* sprite;
    f32 x;
    s16 priority;
  } adds[] = {{&green, -58, -1}, {&red, -42, 5}, {&white, -34, 5}, {&blue, -50, 6}};
  OAM_Class oam;
  for (const Add& a : adds) {
    RMatrix m;
    m.Identity();
    m.SetTranslation(a.x, 0.0f, 0.0f);
    ASSERT_NE(oam.Add(&a.sprite->texture, &m, 0, a.priority, 1), nullptr);
  }
  BlueRoses::EndFrame(0);
  ReadBack();
  struct Probe {
    int x;
    u32 colour;
  } probes[] = {{-62, 0xFF00FF00u},   // green alone
                {-54, 0xFF00FF00u},   // green over blue
                {-46, 0xFF0000FFu},   // red over blue
                {-38, 0xFFFFFFFFu},   // white over red
                {-30, 0xFFFFFFFFu}};  // white alone
  for (const Probe& probe : probes) {
    const u8* p = At(probe.x, 0);
    EXPECT_EQ(p[0], probe.colour & 0xFF) << probe.x;
    EXPECT_EQ(p[1], (probe.colour >> 8) & 0xFF) << probe.x;
    EXPECT_EQ(p[2], (probe.colour >> 16) & 0xFF) << probe.x;
  }
  EXPECT_TRUE(IsBackground(At(-20, 0)));
}

}  // namespace
