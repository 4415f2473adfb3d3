#pragma once
// Bitmap fonts and text layout.
//
// A font is a ".fnt" file of glyph metrics in "/fonts" and a texture of the
// same name holding the glyphs. FontPrint measures text and lays it out
// (alignment, text boxes); FontOAM, its one derived class, prints by adding
// text packets to the on-screen ordering table. Fonts are shared by name
// through GetFontList(), whose Get loads a missing font with FontOAM::Load.
//
// ".fnt" layout (little-endian):
//   u8 space width, u8 line height, u16 glyph count n,
//   n x { u16 width, u16 unused, u32 atlas position = y * W + x },
//   optional u8 glyph spacing (1 when absent).
// W is the width of the font picture (a power of two); (x, y) is the
// glyph's first pixel, counted from the picture's bottom row, and the glyph
// covers width x line height pixels upward from there.
//
// Text is 8-bit (the engine's code page); every code maps to one of the
// FONT_GLYPHS glyphs through a fixed table (GlyphIndex). One process-wide
// text state (colour, shadow, alignment, spacing, box, priority) governs
// every print.
#include "engine/core/Hash.h"
#include "engine/core/RResourceList.h"
#include "engine/core/Types.h"

class RTexture;
class Sfx;
struct RMatrix;

enum : u32 { FONT_GLYPHS = 156, FONT_TEXT_BUFFER = 2048, FONT_BOX_LINES = 32, FONT_LINE_WORDS = 32 };

// Alignment flags of the text state.
enum : u8 {
  ALIGN_LEFT = 1,
  ALIGN_RIGHT = 2,
  ALIGN_JUSTIFIED = 4,
  ALIGN_CENTRED = 16,
  ALIGN_MIDDLE = 32  // text box: centre the lines vertically
};

struct FontGlyph {
  u16 width;
  u16 unused;
  u32 position;
};
static_assert(sizeof(FontGlyph) == 8, "a glyph record is 8 bytes");

struct FontData {
  FontGlyph* glyphs = nullptr;
  void* second = nullptr;
  u16 glyphCount = 0;
  u8 reserved = 0;
  u8 spaceWidth = 0;
  u8 lineHeight = 0;
  u8 spacing = 1;

  FontData() = default;
  ~FontData();
  FontData(const FontData&) = delete;
  FontData& operator=(const FontData&) = delete;

  // Reads a ".fnt" image; label names it in the log. Null for a file too
  // short for its glyph table or with fewer than FONT_GLYPHS glyphs.
  static FontData* Parse(const u8* bytes, u32 size, const char* label);
};

struct TextState {
  u32 colour = 0xFFFFFFFFu;
  u8 shadowFlags = 0;  // 1 shadow to +x, 2 to -x, 4 to +y, 8 to -y
  u32 shadowColour = 0xFF000000u;
  u8 shadowOffset = 1;
  u8 align = ALIGN_LEFT;
  s8 lineSpacing = 0;
  s16 priority = 0;
  const RMatrix* matrix = nullptr;
  s16 box[4] = {0, 0, 0, 0};  // x0, y0 (top), x1, y1 (bottom); y1 < y0
  f32 printParam = 0.0f;      // set by the debug overlay before it draws
};

// The process-wide text state.
TextState& GetTextState();

// One line of a text-box layout.
struct TextLine {
  struct Word {
    const char* text;
    u16 count;
  };
  Word words[FONT_LINE_WORDS];
  u16 wordCount;
  u16 width;  // sum of the words' widths
};

// A text-box layout: a ring of at most FONT_BOX_LINES lines that keeps the
// last lines of a text longer than the box.
struct TextLayout {
  TextLine lines[FONT_BOX_LINES];
  s32 next = 0;
  s32 capacity = 1;
  s32 held = 0;
  bool leftOver = false;

  const TextLine& Held(s32 i) const { return lines[(next - held + i + 2 * capacity) % capacity]; }
};

class FontPrint {
 public:
  Hash name;
  u16 refCount = 0;
  FontData* data = nullptr;

  FontPrint() = default;
  virtual ~FontPrint();
  FontPrint(const FontPrint&) = delete;
  FontPrint& operator=(const FontPrint&) = delete;

  // Prints with the text state; returns the width printed (the base prints
  // nothing and returns 0).
  virtual s32 Print(s32 x, s32 y, const char* text, s32 max);
  virtual void Reset();
  virtual void Idle();
  virtual void Update(f32 value);

  // The glyph index of a character code (always below FONT_GLYPHS).
  static u8 GlyphIndex(u8 c);

  // Measuring, in pixels; a font without data measures 0.
  s32 GetCharWidth(u8 c) const;
  s32 GetStringWidth(const char* text) const;
  s32 GetStringWidthN(const char* text, s32 n) const;
  s32 GetWordWidth(const char* text) const;
  // Characters of the word at text (its leading spaces, and the spaces after
  // its first following space) and their width.
  s32 MeasureWord(const char* text, s32* width) const;
  s32 GetLineHeight() const { return data ? data->lineHeight : 0; }

  // Printing with the text state.
  // Lays the text out in the text box and prints it; true when text was left
  // over (the character limit ran out before the text's end).
  bool PrintInBox(const char* text, s32 max);
  s32 PrintCentered(s32 x, s32 y, const char* text);
  s32 PrintAligned(s32 x, s32 y, const char* text);
  s32 PrintAlignedF(s32 x, s32 y, const char* format, ...);
  void PrintShadow(s32 x, s32 y, const char* text, s32 max);
  void PrintCenteredUnderlined(s32 x, s32 y, const char* text);
  void PrintAlignedStruck(s32 x, s32 y, const char* text);
  void PrintAlignedUnderlined(s32 x, s32 y, const char* text);

  // The text-box layout of at most max characters (as PrintInBox makes it).
  void Layout(TextLayout& out, const char* text, s32 max) const;
  // The rectangle left, top, right, bottom covered by the box print of the
  // text; zeros for a null or empty text.
  void GetTextBounds(s32 out[4], const char* text, s32 max) const;

  // Every listed font.
  static void ResetAll();
  static void UpdateAll(f32 value);
  static FontPrint* GetFirst();

  // Setters of the process-wide text state.
  static void SetAlignment(u8 flags) { GetTextState().align = flags; }
  static void SetLineSpacing(s8 spacing) { GetTextState().lineSpacing = spacing; }
  static void SetShadow(u8 flags, u32 colour, u8 offset) {
    TextState& state = GetTextState();
    state.shadowFlags = flags;
    state.shadowColour = colour;
    state.shadowOffset = offset;
  }
  static void SetPrintParam(f32 value) { GetTextState().printParam = value; }

  static const Hash* NameOf(const FontPrint* font) { return font ? &font->name : nullptr; }
  static FontPrint* Clone(FontPrint* font, u32 flags);

 private:
  // Line height plus the text state's line spacing.
  s32 LineStep() const;
  // The y of the first line of a box print of the layout.
  s32 BoxTop(const TextLayout& layout) const;
  // Start x and gap of a laid-out line under the alignment flags.
  void LineStart(const TextLine& line, f32* x, f32* gap) const;
  // Text of n dashes (cut to capacity - 1) for the underlined forms; 0 when
  // the dash glyph has no width.
  s32 Dashes(char* out, s32 capacity, const char* text) const;
};

class FontOAM : public FontPrint {
 public:
  u16 used = 0;
  char* buffer = nullptr;
  RTexture* texture = nullptr;

  FontOAM();
  ~FontOAM() override;

  // Loads "/fonts/" + name + ".fnt" and its picture; null when the name is
  // empty, the file is missing or bad.
  static FontOAM* Load(const Hash& name, u32 flags);

  s32 Print(s32 x, s32 y, const char* text, s32 max) override;
  void Reset() override { used = 0; }

  // Hands a buffered text to the on-screen ordering table as a text packet
  // with the text state's matrix, colour and priority; false when the table
  // is full.
  static bool AddTextPacket(FontOAM* font, s32 x, s32 y, const char* text);
};

template <>
struct RResourceOps<FontPrint> {
  static FontPrint* Load(const Hash& key, u32 flags) { return FontOAM::Load(key, flags); }
  static FontPrint* Clone(FontPrint* font, u32 flags) { return FontPrint::Clone(font, flags); }
};

// The shared font list.
RResourceList<FontPrint>& GetFontList();

// Setting a rectangle of four values.
struct TextRect {
  static void Set(s16 out[4], s16 a, s16 b, s16 c, s16 d) {
    out[0] = a, out[1] = b, out[2] = c, out[3] = d;
  }
  static void Set(s32 out[4], s32 a, s32 b, s32 c, s32 d) {
    out[0] = a, out[1] = b, out[2] = c, out[3] = d;
  }
};

// Shows a text character by character in the text box.
struct TypewriterText {
  const char* text = nullptr;
  f32 shown = 0.0f;

  // Advances by speed x dt characters, ticks the sound once per step when it
  // is not already playing, prints the shown part in the box; true while
  // text is left to type.
  bool Update(FontPrint* font, f32 dt, s32 speed, Sfx* sound);
};
