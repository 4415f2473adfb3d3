/*
 * Tests font data parsing, the 256-code glyph table, measuring, and the aligned, shadowed,
 * underlined, boxed and typewriter printing built on FontPrint. FontImage builds a synthetic
 * ".fnt" byte image. RecordingFont overrides Print to record position, text and current colour, so
 * the layout code can be checked without drawing. FontTest saves and restores the global
 * TextState, which the tests change freely. FontOAMTest adds the "root" fixture and a 640×480
 * screen for fonts loaded through the font list and for FontOAM's per-frame buffer and
 * display-table packets.
 */
#include "engine/render/FontPrint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/OTable.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "tests/render/DisplayTableScope.h"
#include "tests/render/ScreenSizeScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

// A ".fnt" image: every glyph 6 wide except those given.
std::vector<u8> FontImage(u8 space, u8 lineHeight, u32 glyphs, int spacing = -1) {
  // The header is the space width, the line height and a little-endian 16-bit glyph count; for
  // example, 156 glyphs gives the bytes 156, 0.
  std::vector<u8> out = {space, lineHeight, static_cast<u8>(glyphs), static_cast<u8>(glyphs >> 8)};
  for (u32 i = 0; i < glyphs; ++i) {
    // Each glyph record is 8 bytes: byte 0 is the width, and bytes 4 onward hold the position.
    // Glyph 155 reads back position 155 in SpacingByteIsOptional.
    const u8 g[8] = {6, 0, 0, 0, static_cast<u8>(i), 0, 0, 0};
    out.insert(out.end(), g, g + 8);
  }
  // The default −1 omits the spacing byte, and the parser then uses spacing 1.
  if (spacing >= 0) out.push_back(static_cast<u8>(spacing));
  return out;
}

// Records every print instead of drawing it.
class RecordingFont : public FontPrint {
 public:
  // One recorded call to Print.
  struct Printed {
    s32 x, y;
    std::string text;
    u32 colour;
  };
  std::vector<Printed> prints;

  // A full FONT_GLYPHS table lets every code map to a glyph. The default spacing of 0 makes each
  // glyph advance exactly 6.
  explicit RecordingFont(u8 space = 4, u8 lineHeight = 10, int spacing = 0) {
    std::vector<u8> image = FontImage(space, lineHeight, FONT_GLYPHS, spacing);
    data = FontData::Parse(image.data(), static_cast<u32>(image.size()), "test.fnt");
  }
  // Keeps at most max characters, stopping at the terminator, and records the colour in force at
  // that moment, so a shadow pass shows up separately. It returns the width of those characters,
  // as the callers expect from a real print.
  s32 Print(s32 x, s32 y, const char* text, s32 max) override {
    std::string t;
    for (s32 i = 0; i < max && text[i]; ++i) t += text[i];
    prints.push_back({x, y, t, GetTextState().colour});
    return GetStringWidthN(text, max);
  }
  // Edits the glyph that code c maps to through GlyphIndex, so a test can, for example, make '-'
  // zero wide.
  void SetWidth(char c, u16 w) { data->glyphs[GlyphIndex(static_cast<u8>(c))].width = w; }
};

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override { saved = GetTextState(); }
  void TearDown() override { GetTextState() = saved; }
  TextState saved;
};

// Without the trailing byte, spacing is 1; with a byte of 0, it is 0. The other header fields read
// back unchanged.
TEST(FontData, SpacingByteIsOptional) {
  std::vector<u8> exact = FontImage(3, 9, FONT_GLYPHS);
  FontData* a = FontData::Parse(exact.data(), static_cast<u32>(exact.size()), "a.fnt");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->spacing, 1);
  EXPECT_EQ(a->spaceWidth, 3);
  EXPECT_EQ(a->lineHeight, 9);
  EXPECT_EQ(a->glyphs[155].position, 155u);
  delete a;
  std::vector<u8> zero = FontImage(3, 9, FONT_GLYPHS, 0);
  FontData* b = FontData::Parse(zero.data(), static_cast<u32>(zero.size()), "b.fnt");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->spacing, 0);
  delete b;
}

// The count check runs before the table-length check: a 4-byte header claiming 155 glyphs, and a
// complete 155-glyph file, both report the count. The cut image has no spacing byte, so pop_back
// removes a glyph byte. A claimed 0xFFFF glyphs with 3 bytes of table passes the count check but
// not the length check. Every message starts with the file name.
TEST(FontData, ShortOrIncompleteFilesAreRefusedWithTheirName) {
  std::vector<u8> cut = FontImage(4, 10, 156);
  cut.pop_back();
  struct Case {
    std::vector<u8> bytes;
    const char* message;
  } cases[] = {
      {{}, "bad.fnt: file too short"},
      {{4, 10, 155, 0}, "bad.fnt: 155 glyphs, 156 needed"},
      {FontImage(4, 10, 155, 1), "bad.fnt: 155 glyphs, 156 needed"},
      {cut, "bad.fnt: glyph table cut short"},
      {{4, 10, 0xFF, 0xFF, 1, 2, 3}, "bad.fnt: glyph table cut short"},
  };
  for (const Case& c : cases) {
    LogRecorder log;
    EXPECT_EQ(FontData::Parse(c.bytes.data(), static_cast<u32>(c.bytes.size()), "bad.fnt"), nullptr);
    EXPECT_TRUE(log.Contains(c.message)) << c.message;
  }
}

// '!' maps to 0 and 'z' to 89, so printable ASCII runs in order from '!'. Codes without a glyph of
// their own, such as 0, ' ', '{', 195 and 255, share glyph 10, the one '+' uses.
TEST(FontPrint, CharacterTable) {
  struct Case {
    u8 code, glyph;
  } cases[] = {{'!', 0},   {'+', 10}, {'z', 89},  {1, 149},   {7, 155},   {140, 90},  {161, 92},  {191, 93},
               {200, 99},  {195, 10}, {'{', 10},  {0, 10},    {8, 10},    {' ', 10},  {216, 145}, {248, 148},
               {252, 138}, {253, 10}, {255, 10},  {223, 116}, {153, 139}, {176, 142}, {246, 134}, {209, 107}};
  for (const Case& c : cases) EXPECT_EQ(FontPrint::GlyphIndex(c.code), c.glyph) << int(c.code);
  // Every glyph of the font is drawn by some code.
  std::vector<bool> used(FONT_GLYPHS, false);
  // Every code must land inside the table, and the 256 codes together must reach all FONT_GLYPHS
  // glyphs.
  for (int c = 0; c < 256; ++c) {
    ASSERT_LT(FontPrint::GlyphIndex(static_cast<u8>(c)), FONT_GLYPHS);
    used[FontPrint::GlyphIndex(static_cast<u8>(c))] = true;
  }
  for (u32 g = 0; g < FONT_GLYPHS; ++g) EXPECT_TRUE(used[g]) << g;
}

// A character's width is its glyph width plus spacing, 6 + 1 = 7. A space uses the header's space
// width of 4 without spacing, and a tab measures 8. A null string measures 0. MeasureWord returns
// how many characters it consumed and writes the width. For "ab cd" it stops before the separator
// (2, 14), and a run of spaces counts fully (3, 12). GetWordWidth must agree with the width
// MeasureWord gives.
TEST_F(FontTest, MeasuringCharactersStringsAndWords) {
  RecordingFont font(4, 10, 1);  // glyphs 6 + spacing 1
  EXPECT_EQ(font.GetCharWidth('a'), 7);
  EXPECT_EQ(font.GetCharWidth(' '), 4);
  EXPECT_EQ(font.GetStringWidth("a\tb"), 7 + 8 + 7);
  EXPECT_EQ(font.GetStringWidthN("abc", 2), 14);
  EXPECT_EQ(font.GetStringWidth(nullptr), 0);
  struct Case {
    const char* text;
    s32 count, width;
  } cases[] = {
      {"  ab   cd", 6, 4 * 4 + 14},
      {"ab cd", 2, 14},
      {"ab\tcd", 2, 14},
      {"ab\ncd", 2, 14},
      {"   ", 3, 12},
      {"", 0, 0},
      {"abc", 3, 21},
  };
  for (const Case& c : cases) {
    s32 w = -1;
    EXPECT_EQ(font.MeasureWord(c.text, &w), c.count) << c.text;
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(font.GetWordWidth(c.text), c.width) << c.text;
  }
}

// "abc" is 18 wide, so right alignment at x 100 starts it at 82; y stays 50. With these shadow
// flags and offset 2, the shadow is printed first at (84, 48) in the shadow colour, then the text
// in its own colour. The colour in the state is the text colour again afterwards.
TEST_F(FontTest, AlignedAndCentredPrintsWithShadow) {
  RecordingFont font;  // glyphs 6 wide, no spacing
  TextState& st = GetTextState();
  st.colour = 0xFF00DCDC;
  st.shadowColour = 0xFF000000;
  st.shadowOffset = 2;
  st.shadowFlags = 1 | 8;
  st.align = ALIGN_RIGHT | ALIGN_MIDDLE;
  font.PrintAligned(100, 50, "abc");
  ASSERT_EQ(font.prints.size(), 2u);
  EXPECT_EQ(font.prints[0].x, 84);
  EXPECT_EQ(font.prints[0].y, 48);
  EXPECT_EQ(font.prints[0].colour, 0xFF000000u);
  EXPECT_EQ(font.prints[1].x, 82);
  EXPECT_EQ(font.prints[1].y, 50);
  EXPECT_EQ(font.prints[1].colour, 0xFF00DCDCu);
  EXPECT_EQ(st.colour, 0xFF00DCDCu);

  // Centred at 0 starts at −9, half of 18. Left starts at 5. Justified prints nothing and returns
  // 0. PrintCentered at 10 for "ab", 12 wide, starts at 4.
  st.shadowFlags = 0;
  font.prints.clear();
  st.align = ALIGN_CENTRED;
  font.PrintAligned(0, 0, "abc");
  st.align = ALIGN_LEFT;
  font.PrintAligned(5, 0, "abc");
  st.align = ALIGN_JUSTIFIED;
  EXPECT_EQ(font.PrintAligned(5, 0, "abc"), 0);
  font.PrintCentered(10, 0, "ab");
  ASSERT_EQ(font.prints.size(), 3u);
  EXPECT_EQ(font.prints[0].x, -9);
  EXPECT_EQ(font.prints[1].x, 5);
  EXPECT_EQ(font.prints[2].x, 4);
}

// The underline is a second print of dashes at y + lineHeight (20 + 10 = 30), one 6-wide dash per
// 6 pixels of "abcd". The strike line sits at y + 1 = 21. For 200 characters, 1200 pixels, the
// aligned strike stops at 63 dashes, while the centred underline prints 175. A zero-width dash
// prints no line at all.
TEST_F(FontTest, UnderlinedFormsPrintDashesAndSkipWidthlessDashes) {
  RecordingFont font;
  GetTextState().align = ALIGN_LEFT;
  font.PrintAlignedUnderlined(0, 20, "abcd");
  ASSERT_EQ(font.prints.size(), 2u);
  EXPECT_EQ(font.prints[1].text, "----");
  EXPECT_EQ(font.prints[1].y, 30);
  font.prints.clear();
  font.PrintAlignedStruck(0, 20, std::string(200, 'a').c_str());
  ASSERT_EQ(font.prints.size(), 2u);
  EXPECT_EQ(font.prints[1].text, std::string(63, '-'));
  EXPECT_EQ(font.prints[1].y, 21);
  font.prints.clear();
  font.PrintCenteredUnderlined(0, 0, std::string(200, 'a').c_str());
  ASSERT_EQ(font.prints.size(), 2u);
  EXPECT_EQ(font.prints[1].text.size(), 175u);
  font.prints.clear();
  font.SetWidth('-', 0);
  font.PrintAlignedUnderlined(0, 20, "abcd");
  EXPECT_EQ(font.prints.size(), 1u);
}

// Line pitch is lineHeight + lineSpacing = 12. Three lines take 36, which fits in the 40-pixel
// box; four would take 48. Of five lines only the last three are printed, at y 20, 8 and −4.
// PrintInBox returns false here because the whole text was consumed.
TEST_F(FontTest, BoxKeepsTheLastLinesOfALongText) {
  RecordingFont font;  // space 4, glyphs 6, line height 10
  TextState& st = GetTextState();
  st.lineSpacing = 2;
  st.align = ALIGN_LEFT;
  TextRect::Set(st.box, 0, 20, 200, -20);  // 40 high: 3 lines of 12
  EXPECT_FALSE(font.PrintInBox("one\ntwo\nthree\nfour\nfive", 2048));
  ASSERT_EQ(font.prints.size(), 3u);
  const char* want[] = {"three", "four", "five"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(font.prints[i].text, want[i]);
    EXPECT_EQ(font.prints[i].x, 0);
    EXPECT_EQ(font.prints[i].y, 20 - 12 * i);
  }
  s32 r[4];
  // Bounds: the left and top of the box, a right edge at the widest kept line ("three", 5 × 6 =
  // 30), and a bottom three pitches down, 20 − 36. Empty text gives all zeros.
  font.GetTextBounds(r, "one\ntwo\nthree\nfour\nfive", 2048);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 20);
  EXPECT_EQ(r[2], 30);  // "three"
  EXPECT_EQ(r[3], 20 - 36);
  font.GetTextBounds(r, "", 2048);
  EXPECT_EQ(r[0] | r[1] | r[2] | r[3], 0);
}

TEST_F(FontTest, WordsWrapAtTheBoxEdge) {
  RecordingFont font;
  TextState& st = GetTextState();
  st.align = ALIGN_LEFT;
  TextRect::Set(st.box, 0, 0, 40, -100);
  // "aaa" is 18 wide: two words and a space fit in 40, a third does not.
  font.PrintInBox("aaa bbb ccc ddd", 2048);
  ASSERT_EQ(font.prints.size(), 4u);
  EXPECT_EQ(font.prints[0].text, "aaa");
  EXPECT_EQ(font.prints[1].text, "bbb");
  EXPECT_EQ(font.prints[1].x, 22);
  EXPECT_EQ(font.prints[1].y, 0);
  EXPECT_EQ(font.prints[2].text, "ccc");
  EXPECT_EQ(font.prints[2].x, 0);
  EXPECT_EQ(font.prints[2].y, -10);

  // The character limit leaves text over.
  font.prints.clear();
  // A limit of 5 characters stops after "aaa b", so only "b" of the second word is printed. It
  // returns true because text is left over.
  EXPECT_TRUE(font.PrintInBox("aaa bbb ccc ddd", 5));
  ASSERT_EQ(font.prints.size(), 2u);
  EXPECT_EQ(font.prints[1].text, "b");
}

// Even in a 30000-wide box, a laid-out line takes at most 32 words, so 40 words split into 32 and
// 8.
TEST_F(FontTest, ThirtyThirdWordStartsANewLine) {
  RecordingFont font;
  TextState& st = GetTextState();
  st.align = ALIGN_LEFT;
  TextRect::Set(st.box, 0, 0, 30000, -100);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "w ";
  TextLayout layout;
  font.Layout(layout, text.c_str(), 2048);
  ASSERT_EQ(layout.held, 2);
  EXPECT_EQ(layout.Held(0).wordCount, 32);
  EXPECT_EQ(layout.Held(1).wordCount, 8);
}

// The box runs from x −50 to 50. A single 18-wide word sits at −50 when left-aligned, 32 when
// right-aligned, at the left edge when justified, and at −9 when centred.
TEST_F(FontTest, OneWordLinesUnderEachAlignment) {
  RecordingFont font;
  TextState& st = GetTextState();
  TextRect::Set(st.box, -50, 0, 50, -10);
  struct Case {
    u8 align;
    s32 x;
  } cases[] = {{ALIGN_LEFT, -50}, {ALIGN_RIGHT, 50 - 18}, {ALIGN_JUSTIFIED, -50}, {ALIGN_CENTRED, -9}};
  for (const Case& c : cases) {
    font.prints.clear();
    st.align = c.align;
    font.PrintInBox("abc", 2048);
    ASSERT_EQ(font.prints.size(), 1u);
    EXPECT_EQ(font.prints[0].x, c.x) << int(c.align);
  }
  // Justified: the words spread to both edges.
  font.prints.clear();
  st.align = ALIGN_JUSTIFIED;
  font.PrintInBox("abc def", 2048);
  ASSERT_EQ(font.prints.size(), 2u);
  EXPECT_EQ(font.prints[1].x + 18, 50);
  // Vertical centring of one line in a 10-pixel box leaves it at the top.
  font.prints.clear();
  st.align = ALIGN_LEFT | ALIGN_MIDDLE;
  TextRect::Set(st.box, -50, 20, 50, -20);
  font.PrintInBox("abc", 2048);
  EXPECT_EQ(font.prints[0].y, 20 + ((-40 + 10) >> 1));
}

// Each Update advances shown by step × speed, 0.05 × 30 = 1.5 characters, and prints floor(shown)
// characters. A tick is requested only when the count of shown characters grows while the sound is
// not already playing. RSound::Handler turns a request into a voice, and the offline output lets
// Mixer_Render pull samples directly.
TEST_F(FontTest, TypewriterAdvancesAndTicksOncePerStep) {
  // The tick is the sfxc fixture, played by the sound engine through the
  // offline output.
  DataRootScope sounds(DataRootScope::Fixture("sound"));
  const f32 savedFrameTime = RTimer::frameTime;
  RTimer::frameTime = 1.0f / 60.0f;
  Mixer_Reset();
  Output_Select(AudioOutputKind::Offline);
  RSound::Init(1);
  Sfx* sound = RSound::GetSfx("tick");
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(sound->IsLoaded());
  // The output is stereo s16, so each frame is 2 samples, or 4 bytes as Mixer_Render is given. The
  // lambda returns the peak absolute sample.
  auto render = [](u32 frames) {
    std::vector<s16> out(frames * 2);
    Mixer_Render(out.data(), frames * 4);
    s32 peak = 0;
    for (s16 v : out) peak = std::max<s32>(peak, std::abs(v));
    return peak;
  };
  RecordingFont font;
  TextState& st = GetTextState();
  TextRect::Set(st.box, 0, 0, 1000, -100);
  TypewriterText tw;
  tw.text = "abcd";
  EXPECT_TRUE(tw.Update(&font, 0.05f, 30, sound));  // 1.5 shown
  EXPECT_FLOAT_EQ(tw.shown, 1.5f);
  EXPECT_TRUE(sound->IsPlaying());
  EXPECT_EQ(font.prints.back().text, "a");
  RSound::Handler();
  const u32 voice = sound->GetVoice(0);
  EXPECT_TRUE(Voice_IsPlaying(voice));
  EXPECT_GT(render(64), 1000);  // the tick sounds
  // Still playing: the next step does not start it again.
  EXPECT_TRUE(tw.Update(&font, 0.05f, 30, sound));  // 3.0
  EXPECT_EQ(sound->GetRequests() & Sfx::REQ_PLAY, 0);
  RSound::Handler();
  EXPECT_EQ(sound->GetVoice(0), voice);
  // Once it has ended (300 samples at 16000 Hz), the next step ticks again.
  render(1000);
  RSound::Handler();
  EXPECT_FALSE(sound->IsPlaying());
  // 3.0 + 1.5 is cut to the text's length of 4. Update returns false once everything is shown, but
  // the newly shown character still ticks, on a new voice.
  EXPECT_FALSE(tw.Update(&font, 0.05f, 30, sound));  // 4 (cut to the length)
  EXPECT_FLOAT_EQ(tw.shown, 4.0f);
  EXPECT_TRUE(sound->IsPlaying());
  RSound::Handler();
  EXPECT_NE(sound->GetVoice(0), voice);
  render(1000);
  RSound::Handler();
  // No step, no tick.
  EXPECT_FALSE(tw.Update(&font, 0.05f, 30, sound));
  EXPECT_FALSE(sound->IsPlaying());
  // Empty text returns true and plays nothing.
  TypewriterText empty;
  EXPECT_TRUE(empty.Update(&font, 0.05f, 30, sound));
  EXPECT_FALSE(sound->IsPlaying());
  // Sounds are released before the engine shuts down, then the mixer and the frame time are
  // restored.
  RSound::ReleaseAll();
  RSound::Shutdown();
  Mixer_Reset();
  RTimer::frameTime = savedFrameTime;
}

// The fixture root is set after FontTest::SetUp and dropped before its TearDown. The screen-size
// member applies for the whole fixture's lifetime, including before SetUp.
class FontOAMTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    dataRoot.emplace(DataRootScope::Fixture("root"));
  }
  void TearDown() override {
    dataRoot.reset();
    FontTest::TearDown();
  }
  std::optional<DataRootScope> dataRoot;
  ScreenSizeScope screen{640, 480};
};

// The first Get loads "f_Test" with one reference, and the font becomes the first font. The
// upper-case name reaches the same entry and adds a second reference. Release returns 0 while
// references remain and 1 when the last one goes, which leaves the list empty.
TEST_F(FontOAMTest, LoadsAFontMadeByFontcThroughTheList) {
  FontPrint* font = GetFontList().Get(Hash("f_Test"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->refCount, 1);
  EXPECT_EQ(FontPrint::GetFirst(), font);
  EXPECT_EQ(GetFontList().Get(Hash("F_TEST")), font);
  EXPECT_EQ(font->refCount, 2);
  ASSERT_NE(font->data, nullptr);
  EXPECT_EQ(font->data->glyphCount, FONT_GLYPHS);
  EXPECT_GT(font->GetLineHeight(), 10);
  EXPECT_GT(font->GetCharWidth('W'), font->GetCharWidth('i'));

  // The glyphs stand upright in the picture: 'g' reaches into the rows
  // below the baseline, 'a' does not.
  FontOAM* oam = static_cast<FontOAM*>(font);
  ASSERT_NE(oam->texture, nullptr);
  RImage* image = oam->texture->GetImage();
  ASSERT_NE(image, nullptr);
  ASSERT_GT(image->frames.Count(), 0);
  ASSERT_EQ(image->bpp, 32);
  const u32 w = image->width;
  // The number of bits needed for x below the image width; a width of 256 gives 8. A glyph's
  // position keeps u in those low bits and v above them.
  const u32 bits = 32 - static_cast<u32>(__builtin_clz(w - 1));
  // Sums the alpha byte, byte 3 of each 32-bit pixel, over rows rowFrom to rowTo of the glyph's
  // cell, from its u, v corner and across its width.
  auto coverage = [&](char c, u32 rowFrom, u32 rowTo) {
    const FontGlyph& g = font->data->glyphs[FontPrint::GlyphIndex(static_cast<u8>(c))];
    const u32 u = g.position & ((1u << bits) - 1), v = g.position >> bits;
    u32 sum = 0;
    for (u32 r = v + rowFrom; r < v + rowTo; ++r)
      for (u32 x = u; x < u + g.width; ++x) sum += image->frames[0].pixels[(r * w + x) * 4 + 3];
    return sum;
  };
  EXPECT_GT(coverage('g', 0, 2), 0u);
  EXPECT_EQ(coverage('a', 0, 2), 0u);
  EXPECT_GT(coverage('a', 2, font->GetLineHeight()), 0u);

  EXPECT_EQ(GetFontList().Release(font), 0);
  EXPECT_EQ(GetFontList().Release(font), 1);
  EXPECT_EQ(GetFontList().Count(), 0);
}

// Priority 9 sends the packet to list 10. Print copies only the first 2 characters, "ab", into the
// font's buffer and returns their width, 12. The packet carries the font, the buffer copy, the
// position, the matrix pointer and the state's colour. Text culled at x 1000 returns 0 and adds no
// packet.
TEST_F(FontOAMTest, PrintQueuesTheBufferedTextWithTheTextState) {
  DisplayTableScope display;
  FontOAM font;
  std::vector<u8> image = FontImage(4, 10, FONT_GLYPHS, 0);
  font.data = FontData::Parse(image.data(), static_cast<u32>(image.size()), "t.fnt");
  TextState& st = GetTextState();
  RMatrix placement;
  placement.Identity();
  st.colour = 0xFF00DCDCu;
  st.priority = 9;
  st.matrix = &placement;
  char text[] = "abc";
  EXPECT_EQ(font.Print(-20, 30, text, 2), 12);
  const TextPacket* p = static_cast<const TextPacket*>(display.table().GetList(10));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->draw, &OTable::DrawTextPacket);
  EXPECT_EQ(p->font, &font);
  EXPECT_EQ(p->text, font.buffer);  // the frame's copy, not the caller's text
  EXPECT_STREQ(p->text, "ab");
  EXPECT_EQ(p->x, -20);
  EXPECT_EQ(p->y, 30);
  EXPECT_EQ(p->matrix, placement.m);
  EXPECT_EQ(p->color, 0xFF00DCDCu);
  // Culled text queues nothing.
  EXPECT_EQ(font.Print(1000, 0, text, 3), 0);
  EXPECT_EQ(display.table().GetPacketCount(), 1);
}

// Neither an unknown name nor the empty name yields a font or a list entry. A failed load leaves
// the current directory and the directory level as they were.
TEST_F(FontOAMTest, MissingFontsGiveNoFont) {
  LogRecorder log;
  const std::string dir = RFile::GetCurrentDir();
  EXPECT_EQ(GetFontList().Get(Hash("f_Missing")), nullptr);
  EXPECT_EQ(GetFontList().Get(Hash("")), nullptr);
  EXPECT_EQ(GetFontList().Count(), 0);
  EXPECT_EQ(RFile::GetCurrentDir(), dir);
  EXPECT_EQ(RFile::GetDirLevel(), 0);
}

// Print returns the width, 18, and uses length + 1 bytes of the 2048-byte buffer. On the 640-wide
// screen, x 321 is culled, while a far-left x of −5000 is kept. y −241 and 251 are culled, while y
// 250 is kept.
TEST_F(FontOAMTest, PrintBuffersTheFrameAndCullsOffScreenText) {
  FontOAM font;
  std::vector<u8> image = FontImage(4, 10, FONT_GLYPHS, 0);
  font.data = FontData::Parse(image.data(), static_cast<u32>(image.size()), "t.fnt");
  EXPECT_EQ(font.Print(0, 0, "abc", 2048), 18);
  EXPECT_EQ(font.used, 4);
  EXPECT_STREQ(font.buffer, "abc");
  // Off screen: right of the screen, below it, or above it by more than a line.
  EXPECT_EQ(font.Print(321, 0, "abc", 2048), 0);
  EXPECT_EQ(font.Print(0, -241, "abc", 2048), 0);
  EXPECT_EQ(font.Print(0, 251, "abc", 2048), 0);
  EXPECT_EQ(font.Print(-5000, 250, "abc", 2048), 18);
  EXPECT_EQ(font.used, 8);
  // The text must fit with its terminator.
  std::string big(2048 - 8 - 1, 'x');
  std::string tooBig(2048 - 8, 'x');
  EXPECT_EQ(font.Print(0, 0, tooBig.c_str(), 4096), 0);
  EXPECT_GT(font.Print(0, 0, big.c_str(), 4096), 0);
  EXPECT_EQ(font.used, 2048);
  EXPECT_EQ(font.Print(0, 0, "", 10), 0);
  font.Reset();
  EXPECT_EQ(font.used, 0);
  EXPECT_EQ(font.Print(0, 0, "a", 10), 6);
}

}  // namespace
