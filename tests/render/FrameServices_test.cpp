// Loading icon timing, the vertex cache halves, active buffer, glow bytes,
// packets of the display table, per-type statistics, the box filter, and the draw-type tables with the
// vertex interpolation rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/RMatrix.h"
#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RTexture.h"
#include "engine/render/VertexDraw.h"
#include "tests/render/DisplayTableScope.h"
#include "tests/support/Recorders.h"

namespace {

// Showing sets screen 0's timer to −delay. Showing again while it is visible keeps the running
// timer, here 0.25. Show(0) clears the screen 0 flag. With BR_LOADING_ICON off, Show does nothing.
// The global flags are saved and restored around the test.
TEST(LoadingIcon, ShowTwiceKeepsTheTimer) {
  const u32 saved = BlueRoses::GetFlags();
  BlueRoses::SetFlagBits(BR_LOADING_ICON, true);
  BlueRoses::SetFlagBits((BR_ICON_SCREEN0 | BR_ICON_SCREEN1), false);
  BlueRoses::ShowLoadingIcon(1, 0.5f);
  EXPECT_FLOAT_EQ(BlueRoses::GetLoadingIconTimer(0), -0.5f);
  BlueRoses::SetLoadingIconTimer(0, 0.25f);
  BlueRoses::ShowLoadingIcon(1, 0.5f);
  EXPECT_FLOAT_EQ(BlueRoses::GetLoadingIconTimer(0), 0.25f);
  BlueRoses::ShowLoadingIcon(0, 0.0f);
  EXPECT_FALSE(BlueRoses::GetFlags() & BR_ICON_SCREEN0);
  BlueRoses::SetFlagBits(BR_LOADING_ICON, false);
  BlueRoses::ShowLoadingIcon(1, 0.0f);  // disabled icon: nothing
  EXPECT_FALSE(BlueRoses::GetFlags() & BR_ICON_SCREEN0);
  BlueRoses::SetFlags(saved);
}

// The period π/10 is about 0.314, so its second half starts near 0.157: 0.15 is hidden, 0.16 is
// shown, and 0.32 is in the next period's first half. The delay, a negative timer, is hidden.
TEST(LoadingIcon, BlinksAfterTheDelayAndEndsAfterOneSecond) {
  // Visible in the second half of each pi/10 period.
  EXPECT_FALSE(BlueRoses::IsLoadingIconPhaseVisible(-0.1f));
  EXPECT_FALSE(BlueRoses::IsLoadingIconPhaseVisible(0.15f));
  EXPECT_TRUE(BlueRoses::IsLoadingIconPhaseVisible(0.16f));
  EXPECT_FALSE(BlueRoses::IsLoadingIconPhaseVisible(0.32f));

  const u32 saved = BlueRoses::GetFlags();
  const f32 savedDt = RTimer::frameTime;
  RTexture icon;
  BlueRoses::SetLoadingIcon(&icon);
  BlueRoses::SetFlagBits(BR_LOADING_ICON, true);
  BlueRoses::SetFlagBits(BR_ICON_SCREEN0, false);
  BlueRoses::ShowLoadingIcon(1, 0.0f);
  RTimer::frameTime = 0.01f;
  f32 endedAt = -1.0f;
  // Each DrawLoadingIcon advances the timer by frameTime, 0.01. The loop records the timer read
  // before the draw that cleared the flag, and stops after 200 frames at most.
  for (int frame = 0; frame < 200 && endedAt < 0; ++frame) {
    const f32 t = BlueRoses::GetLoadingIconTimer(0);
    BlueRoses::DrawLoadingIcon();
    if (!(BlueRoses::GetFlags() & BR_ICON_SCREEN0)) endedAt = t;
  }
  EXPECT_GT(endedAt, 1.0f);
  EXPECT_LT(endedAt, 1.1f);
  BlueRoses::SetLoadingIcon(nullptr);
  BlueRoses::SetFlags(saved);
  RTimer::frameTime = savedDt;
}

// Points the renderer's vertex cache, cursor and half at a private block, and restores all three
// afterwards. The cursor starts one byte into the second half, so the first request must round up.
class VertexCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_[0] = BlueRoses::GetVertexCache();
    saved_[1] = BlueRoses::GetVertexCursor();
    savedHalf_ = BlueRoses::GetVertexHalf();
    block_ = static_cast<u8*>(std::malloc(VERTEX_CACHE_SIZE));
    BlueRoses::SetVertexCache(block_);
    BlueRoses::SetVertexHalf(1);
    BlueRoses::SetVertexCursor(block_ + VERTEX_CACHE_HALF + 1);  // unaligned on purpose
  }
  void TearDown() override {
    BlueRoses::SetVertexCache(saved_[0]);
    BlueRoses::SetVertexCursor(saved_[1]);
    BlueRoses::SetVertexHalf(savedHalf_);
    std::free(block_);
  }
  u8* block_ = nullptr;
  u8* saved_[2] = {nullptr, nullptr};
  s8 savedHalf_ = 0;
};

// The cursor at half + 1 aligns to half + 4. Size 0 returns that address without moving the
// cursor. Each size-1 request is aligned first, so they come 4 apart, and the cursor ends at half
// + 9, giving a used count of 9.
TEST_F(VertexCacheTest, AlignsCommitsAndRefusesPastTheHalf) {
  u8* half = block_ + VERTEX_CACHE_HALF;
  EXPECT_EQ(BlueRoses::GetCacheVertex(0), half + 4);
  EXPECT_EQ(BlueRoses::GetCacheVertex(0), half + 4);  // size 0 takes nothing
  u8* a = static_cast<u8*>(BlueRoses::GetCacheVertex(1));
  u8* b = static_cast<u8*>(BlueRoses::GetCacheVertex(1));
  EXPECT_EQ(b - a, 4);
  EXPECT_EQ(BlueRoses::GetCacheVertexUsed(), 9u);

  AssertRecorder recorder;
  // At an aligned offset of 12, a request of HALF − 12 would end exactly at the half's end and is
  // refused; one byte less fits. A refused GetCacheVertex raises one assertion naming itself and
  // hands out nothing.
  const u32 left = VERTEX_CACHE_HALF - 12;
  EXPECT_FALSE(BlueRoses::CanCacheVertex(left));
  EXPECT_TRUE(BlueRoses::CanCacheVertex(left - 1));
  EXPECT_EQ(BlueRoses::GetCacheVertex(left), nullptr);
  ASSERT_EQ(recorder.count(), 1u);
  EXPECT_EQ(recorder.last().func, "BlueRoses::GetCacheVertex");
  EXPECT_EQ(BlueRoses::GetCacheVertexUsed(), 9u);  // nothing handed out
  EXPECT_NE(BlueRoses::GetCacheVertex(left - 1), nullptr);
}

TEST(FrameServices, ActiveBufferAndGlow) {
  AssertRecorder recorder;
  BlueRoses::SetActiveBuffer(1);
  EXPECT_EQ(BlueRoses::GetActiveBuffer(), 1);
  BlueRoses::SetActiveBuffer(2);
  EXPECT_EQ(recorder.count(), 1u);
  EXPECT_EQ(recorder.last().cond, "id<=BBUFFER_OSD");
  EXPECT_EQ(BlueRoses::GetActiveBuffer(), 1);
  BlueRoses::SetActiveBuffer(0);
  EXPECT_EQ(BlueRoses::GetActiveBuffer(), 0);

  BlueRoses::SetGlowIntensity(2.0f);
  EXPECT_EQ(BlueRoses::GetGlowStrength(), 255);
  BlueRoses::SetGlowIntensity(0.5f);
  EXPECT_EQ(BlueRoses::GetGlowStrength(), 127);
  BlueRoses::SetGlowExtraIntensity(0.1f);
  EXPECT_EQ(BlueRoses::GetGlowExtra(), 25);
}

// A packet goes to list priority + 1, so text at priority 4 lands in list 5 and the sprite in list
// 3. x is passed as a u16 but read back as −12, so it is kept as signed 16-bit. A null matrix
// stays null. The table holds 3 packets, so a fourth sprite or text returns null.
TEST(FrameServices, DisplayTablePacketsFromTextAndSprites) {
  DisplayTableScope display(3);
  RMatrix placement;
  placement.Identity();
  placement.SetTranslation(1, 2, 3);
  FontOAM oam;
  FontOAM* font = &oam;
  const char* text = "hi";
  TextPacket* t = BlueRoses::AddText(static_cast<u16>(-12), 34, &placement, text, 0x11223344u, font, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(display.table().GetList(5), t);
  EXPECT_EQ(t->font, font);
  EXPECT_EQ(t->text, text);
  EXPECT_EQ(t->x, -12);
  EXPECT_EQ(t->y, 34);
  EXPECT_EQ(t->matrix, placement.m);
  EXPECT_EQ(t->color, 0x11223344u);
  EXPECT_EQ(t->lineSpacing, -2);
  EXPECT_EQ(t->lineSpacing, BlueRoses::GetTextLineSpacing());
  EXPECT_EQ(BlueRoses::AddText(0, 0, nullptr, text, 0, font, -1)->matrix, nullptr);

  static f32 slots[9];
  SpritePacket* p = BlueRoses::AddSpritePacket(slots, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->matrices, slots);
  EXPECT_EQ(display.table().GetList(3), p);
  // The table is full: nothing is made.
  EXPECT_EQ(BlueRoses::AddSpritePacket(slots, 2), nullptr);
  EXPECT_EQ(BlueRoses::AddText(0, 0, nullptr, text, 0, font, 0), nullptr);
}

// CountDraw returns its argument for every type from −3 to 63 but counts only types 0 to 36. Types
// 37 and 59 stay at 0. PrintStats logs at least one line per counter, and ClearDrawStats zeroes
// them.
TEST(FrameServices, CountDrawStaysInsideItsCounters) {
  BlueRoses::ResetStats();
  for (s32 type = -3; type < 64; ++type) EXPECT_EQ(BlueRoses::CountDraw(type), type);
  for (s32 type = 0; type < 37; ++type) EXPECT_EQ(BlueRoses::GetDrawCount(type), 1) << type;
  EXPECT_EQ(BlueRoses::GetDrawCount(37), 0);
  EXPECT_EQ(BlueRoses::GetDrawCount(59), 0);

  LogRecorder log;
  BlueRoses::PrintStats();
  ASSERT_GE(log.records().size(), 37u);
  EXPECT_NE(log.records()[0].text.find("blueroses.DrawStripN: 1"), std::string::npos);
  BlueRoses::ClearDrawStats();
  EXPECT_EQ(BlueRoses::GetDrawCount(5), 0);
}

// With both load counters at zero, ReportLoadStats logs nothing. Otherwise it logs one warning per
// counter.
TEST(FrameServices, LoadStatsAndOverlayLines) {
  LogRecorder log;
  BlueRoses::ResetLoadStats();
  BlueRoses::ReportLoadStats("room");
  EXPECT_TRUE(log.records().empty());
  BlueRoses::AddLoadStats(3, 2);
  BlueRoses::ReportLoadStats("room");
  ASSERT_EQ(log.records().size(), 2u);
  EXPECT_EQ(log.records()[0].severity, 'W');
  EXPECT_NE(log.records()[0].text.find("room: <3> null Triangles"), std::string::npos);
  EXPECT_NE(log.records()[1].text.find("room: <2> null Normals"), std::string::npos);

  const f32 savedDt = RTimer::frameTime;
  BlueRoses::SetPolygonStats(100, 300);
  RTimer::frameTime = 0.0f;
  // DrawStats returns the number of lines drawn. The per-second maxima are 100 / 0.5 = 200
  // polygons and 300 / 0.5 = 600 vertices. A later frame with fewer polygons leaves the maximum
  // unchanged.
  EXPECT_EQ(BlueRoses::DrawStats(0, 0, 8), 4);  // no frame time: four lines
  RTimer::frameTime = 0.5f;
  BlueRoses::ClearDrawStats();
  EXPECT_EQ(BlueRoses::DrawStats(0, 0, 8), 7);
  EXPECT_EQ(BlueRoses::GetMaxPolygonsPerSecond(), 200u);
  EXPECT_FLOAT_EQ(BlueRoses::GetMaxVerticesPerSecond(), 600.0f);
  BlueRoses::SetPolygonStats(10, BlueRoses::GetFrameStats().vertices);
  BlueRoses::DrawStats(0, 0, 8);
  EXPECT_EQ(BlueRoses::GetMaxPolygonsPerSecond(), 200u);  // the maximum stays
  BlueRoses::SetPolygonStats(0, 0);
  RTimer::frameTime = savedDt;
}

// With radius 1, each output is the sum of a 3-pixel horizontal window times 1365, shifted right
// by 12; the alpha is forced to 0xFF. The result is transposed, so x of row y goes to dst[x × 2 +
// y]. The edge sum 60 gives 81900 >> 12 = 19, and a sum of 90 gives 29.
TEST(BoxFilterTransposed, AveragesAndTransposes) {
  // Two rows of four pixels; red channel only.
  const u32 src[8] = {30, 30, 30, 30, 0, 90, 0, 0};
  u32 dst[8];
  BoxFilterTransposed(dst, src, 4, 2, 1);
  // weight 4096 / 3 = 1365; the edges see a zero beyond the row.
  EXPECT_EQ(dst[0], 0xFF000000u | ((60 * 1365) >> 12));  // x 0 of row 0
  EXPECT_EQ(dst[2], 0xFF000000u | ((90 * 1365) >> 12));  // x 1 of row 0 at column 0 of row 1
  EXPECT_EQ(dst[3], 0xFF000000u | ((90 * 1365) >> 12));  // x 1 of row 1
  EXPECT_EQ(dst[7], 0xFF000000u);                         // x 3 of row 1
}

// Type 60 is out of range: its format is 0 and it has no function. Names stop after 37, and 38 is
// empty. Some types in range also have no draw function.
TEST(DrawTypes, FormatsNamesAndFunctions) {
  EXPECT_EQ(GetDrawFormat(0), 0x10000012u);
  EXPECT_EQ(GetDrawFormat(26), 0x152u);
  EXPECT_EQ(GetDrawFormat(59), 0x10002150u);
  EXPECT_EQ(GetDrawFormat(60), 0u);
  EXPECT_STREQ(GetDrawName(8), "blueroses.DrawLine");
  EXPECT_STREQ(GetDrawName(37), "blueroses.DrawStrip16TCN_DS");
  EXPECT_STREQ(GetDrawName(38), "");
  for (u32 type : {7u, 9u, 10u, 16u, 17u, 19u, 60u}) EXPECT_EQ(GetDrawFunction(type), nullptr) << type;
  for (u32 type : {0u, 8u, 18u, 26u, 27u, 32u, 42u, 59u}) EXPECT_NE(GetDrawFunction(type), nullptr) << type;
}

TEST(DrawTypes, InterpolationRules) {
  // Channel blends give 127.5 → 127, −0.5 → −1, −512, and 15.5 → 15.
  EXPECT_EQ(LerpColor(0, 255, 0.5f), 127);
  EXPECT_EQ(LerpNormal(-128, 127, 0.5f), -1);
  EXPECT_EQ(LerpTexCoord(-1024, 1024, 0.25f), -512);
  EXPECT_EQ(LerpPosition16(10, 20, 0.55f), 15);

  // Type 24 layout: T at 0, C at 4, V at 8.
  u8 a[20], b[20], out[20];
  std::memset(a, 0, sizeof(a));
  std::memset(b, 0, sizeof(b));
  const s16 ta[2] = {0, 100}, tb[2] = {100, 0};
  std::memcpy(a, ta, 4);
  std::memcpy(b, tb, 4);
  a[4] = 0;
  b[4] = 200;
  const f32 pa[3] = {0, 0, 0}, pb[3] = {2, 4, 8};
  std::memcpy(a + 8, pa, 12);
  std::memcpy(b + 8, pb, 12);
  // Halfway between the two vertices, the texcoords become 50, 50, the colour byte 100, and z 4.
  LerpVertexTC(out, a, b, 0.5f);
  s16 t[2];
  f32 p[3];
  std::memcpy(t, out, 4);
  std::memcpy(p, out + 8, 12);
  EXPECT_EQ(t[0], 50);
  EXPECT_EQ(t[1], 50);
  EXPECT_EQ(out[4], 100);
  EXPECT_FLOAT_EQ(p[2], 4.0f);

  // Type 18: the four bytes at offset 8 come from b.
  u8 c[24], d[24], e[24];
  std::memset(c, 1, sizeof(c));
  std::memset(d, 9, sizeof(d));
  const f32 zero[3] = {0, 0, 0};
  std::memcpy(c + 12, zero, 12);
  std::memcpy(d + 12, zero, 12);
  // Even at t = 0, LerpVertexCNX takes the bytes at offset 8 from b (9), while offset 0 follows a
  // (1).
  LerpVertexCNX(e, c, d, 0.0f);
  EXPECT_EQ(e[8], 9);
  EXPECT_EQ(e[0], 1);
}

}  // namespace
