/*
 * Measures and lays out bitmap-font text, and prints it through FontOAM by copying each text into
 * the font's 2048-byte buffer and adding a text packet. One function-local TextState supplies
 * colour, shadow, alignment, line spacing, box and priority to every print, so callers set it
 * before printing. Box printing calls Layout to split the text into a ring of lines, BoxTop to
 * find the first line's y and LineStart to find each line's start x and word gap, then steps y
 * down by the line height plus the spacing. FontOAM::Load parses a ".fnt" file from "/fonts" into
 * FontData and pairs it with a texture of the same name.
 */
#include "engine/render/FontPrint.h"
#include "engine/core/ByteOrder.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/device/Sfx.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RTexture.h"

// Function-local static, so the list is built on first use, whichever caller comes first.
RResourceList<FontPrint>& GetFontList() {
  static RResourceList<FontPrint> list(1024);
  return list;
}

namespace {

// The single text state shared by every font; GetTextState hands out the same object.
TextState& Text() {
  static TextState s;
  return s;
}

// The glyph of every character code.
struct GlyphTable {
  u8 index[256];
  // Built once at static initialisation, so GlyphIndex is a plain table lookup with no setup call.
  GlyphTable() {
    std::memset(index, 10, sizeof index);  // the glyph of '+'
    // Codes 33 through 122 take glyphs 0 through 89 in order; for example, code 65 gets glyph 32.
    for (int c = 33; c <= 122; ++c) index[c] = static_cast<u8>(c - 33);
    // Codes 1 through 7 take glyphs 149 through 155, the last seven of the FONT_GLYPHS glyphs.
    for (int c = 1; c <= 7; ++c) index[c] = static_cast<u8>(148 + c);
    struct Run {
      u8 first, last, glyph;
    };
    static const Run kRuns[] = {{140, 140, 90},  {156, 156, 91},  {161, 161, 92},  {191, 194, 93},
                                {196, 196, 97},  {199, 207, 98},  {209, 212, 107}, {214, 214, 111},
                                {217, 220, 112}, {223, 223, 116}, {224, 226, 117}, {228, 228, 120},
                                {231, 239, 121}, {241, 244, 130}, {246, 246, 134}, {249, 252, 135},
                                {153, 153, 139}, {169, 169, 140}, {174, 174, 141}, {176, 176, 142},
                                {197, 197, 143}, {198, 198, 144}, {216, 216, 145}, {229, 229, 146},
                                {230, 230, 147}, {248, 248, 148}};
    // Each run gives its codes consecutive glyphs from its start glyph; for example, the run {191,
    // 194, 93} maps 191..194 to 93..96. Later runs overwrite earlier assignments.
    for (const Run& r : kRuns)
      for (int c = r.first; c <= r.last; ++c) index[c] = static_cast<u8>(r.glyph + (c - r.first));
  }
};
const GlyphTable g_glyphTable;

}  // namespace

TextState& GetTextState() { return Text(); }

// ---------------------------------------------------------------------------
// Font data

FontData::~FontData() {
  // The glyph table comes from new[] in Parse, while second is released with free, so it must come
  // from malloc or be null.
  delete[] glyphs;
  std::free(second);
}

// Rejects the image before allocating anything, so a null result never leaks a partial FontData.
FontData* FontData::Parse(const u8* bytes, u32 size, const char* label) {
  if (!label) label = "(font)";
  if (!bytes || size < 4) {
    LogError(LOG_FILES, "Font %s: file too short (%u bytes)", label, size);
    return nullptr;
  }
  // The glyph count is the little-endian u16 at bytes 2 and 3; the first two bytes are read only
  // after the checks pass.
  const u32 count = ReadLE16(bytes + 2);
  if (count < FONT_GLYPHS) {
    LogError(LOG_FILES, "Font %s: %u glyphs, %u needed", label, count, static_cast<u32>(FONT_GLYPHS));
    return nullptr;
  }
  // Each glyph record is 8 bytes after the 4-byte header; 156 glyphs need at least 1252 bytes.
  const u32 tableEnd = 4 + 8 * count;
  if (size < tableEnd) {
    LogError(LOG_FILES, "Font %s: glyph table cut short (%u of %u bytes)", label, size, tableEnd);
    return nullptr;
  }
  FontData* font = new FontData();
  font->spaceWidth = bytes[0];
  font->lineHeight = bytes[1];
  font->glyphCount = static_cast<u16>(count);
  font->glyphs = new FontGlyph[count];
  for (u32 i = 0; i < count; ++i) {
    const u8* g = bytes + 4 + 8 * i;
    font->glyphs[i].width = ReadLE16(g);
    font->glyphs[i].unused = ReadLE16(g + 2);
    font->glyphs[i].position = ReadLE32(g + 4);
  }
  // The spacing byte is optional: a file that ends right at the glyph table gets spacing 1.
  font->spacing = size > tableEnd ? bytes[tableEnd] : 1;
  return font;
}

// ---------------------------------------------------------------------------
// Measuring

FontPrint::~FontPrint() { delete data; }

// The base class draws nothing and reports width 0, so layout code works on a plain FontPrint but
// shows no text.
s32 FontPrint::Print(s32, s32, const char*, s32) { return 0; }
void FontPrint::Reset() {}
void FontPrint::Idle() {}
void FontPrint::Update(f32) {}

u8 FontPrint::GlyphIndex(u8 c) { return g_glyphTable.index[c]; }

// Fonts are only shared by name through the list; cloning is refused with a logged error and null.
FontPrint* FontPrint::Clone(FontPrint*, u32) {
  LogError(LOG_ENGINE, "Clone not allowed for FontPrint");
  return nullptr;
}

// Tab counts as two spaces and space as the space width; every other code is its glyph's width
// plus the font's spacing, for example 5 + 1 = 6.
s32 FontPrint::GetCharWidth(u8 c) const {
  if (!data) return 0;
  if (c == '\t') return 2 * data->spaceWidth;
  if (c == ' ') return data->spaceWidth;
  return data->glyphs[GlyphIndex(c)].width + data->spacing;
}

s32 FontPrint::GetStringWidthN(const char* text, s32 n) const {
  s32 w = 0;
  if (!text) return 0;
  // Stops at n characters or at the terminator, whichever comes first.
  for (s32 i = 0; i < n && text[i]; ++i) w += GetCharWidth(static_cast<u8>(text[i]));
  return w;
}

// 0x7FFFFFFF acts as no limit, so only the terminator ends the count.
s32 FontPrint::GetStringWidth(const char* text) const { return GetStringWidthN(text, 0x7FFFFFFF); }

// Example: for "ab  c" the loop stops at index 2, the second space adds one space width and n
// becomes 3, so it returns 3 with width a + b + space.
s32 FontPrint::MeasureWord(const char* text, s32* width) const {
  s32 w = 0, n = 0;
  if (!text || !data) {
    if (width) *width = 0;
    return 0;
  }
  const s32 space = data->spaceWidth;
  while (text[n] == ' ') {
    w += space;
    ++n;
  }
  for (; text[n]; ++n) {
    const u8 c = static_cast<u8>(text[n]);
    // Tab and newline end the word without being counted or measured.
    if (c == '\t' || c == '\n') break;
    if (c == ' ') {
      // The first following space is left out; those after it are counted.
      for (s32 i = n + 1; text[i] == ' '; ++i) {
        w += space;
        ++n;
      }
      break;
    }
    w += GetCharWidth(c);
  }
  if (width) *width = w;
  return n;
}

s32 FontPrint::GetWordWidth(const char* text) const {
  s32 w = 0;
  MeasureWord(text, &w);
  return w;
}

// ---------------------------------------------------------------------------
// Printing with the text state

void FontPrint::PrintShadow(s32 x, s32 y, const char* text, s32 max) {
  TextState& st = Text();
  // With no shadow direction set, nothing is drawn.
  if (!st.shadowFlags) return;
  const s32 o = st.shadowOffset;
  // Opposite flags cancel: flags 1|2 give no x shift, while flags 5 with offset 2 shift the shadow
  // by (+2, +2).
  const s32 sx = x + ((st.shadowFlags & 1) ? o : 0) - ((st.shadowFlags & 2) ? o : 0);
  const s32 sy = y + ((st.shadowFlags & 4) ? o : 0) - ((st.shadowFlags & 8) ? o : 0);
  const u32 colour = st.colour;
  // Print reads the colour from the text state, so the shadow colour is swapped in only for this
  // call and then restored.
  st.colour = st.shadowColour;
  Print(sx, sy, text, max);
  st.colour = colour;
}

s32 FontPrint::PrintCentered(s32 x, s32 y, const char* text) {
  // Halving the width with a shift rounds toward minus infinity.
  const s32 at = x - (GetStringWidth(text) >> 1);
  PrintShadow(at, y, text, FONT_TEXT_BUFFER);
  return Print(at, y, text, FONT_TEXT_BUFFER);
}

s32 FontPrint::PrintAligned(s32 x, s32 y, const char* text) {
  s32 at;
  // The middle flag is masked off; the rest must be exactly left, right or centred, so justified
  // or combined flags print nothing and return 0.
  switch (Text().align & ~ALIGN_MIDDLE) {
    case ALIGN_LEFT:
      at = x;
      break;
    case ALIGN_RIGHT:
      at = x - GetStringWidth(text);
      break;
    case ALIGN_CENTRED:
      at = x - (GetStringWidth(text) >> 1);
      break;
    default:
      return 0;
  }
  PrintShadow(at, y, text, FONT_TEXT_BUFFER);
  return Print(at, y, text, FONT_TEXT_BUFFER);
}

s32 FontPrint::PrintAlignedF(s32 x, s32 y, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // A null format prints as an empty string; longer output is cut to the 1024-byte buffer.
  Vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  va_end(args);
  return PrintAligned(x, y, buffer);
}

s32 FontPrint::Dashes(char* out, s32 capacity, const char* text) const {
  const s32 dash = GetCharWidth('-');
  // The dash count matches the text's width; for example, 90 pixels of text with 6-pixel dashes
  // give 15 dashes.
  s32 n = dash > 0 ? GetStringWidth(text) / dash : 0;
  // Leaves room for the terminator written below.
  if (n > capacity - 1) n = capacity - 1;
  std::memset(out, '-', static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

void FontPrint::PrintCenteredUnderlined(s32 x, s32 y, const char* text) {
  char dashes[176];
  PrintCentered(x, y, text);
  // The dashes go one line height below the text.
  if (Dashes(dashes, sizeof dashes, text)) PrintCentered(x, y + GetLineHeight(), dashes);
}

void FontPrint::PrintAlignedStruck(s32 x, s32 y, const char* text) {
  char dashes[64];
  PrintAligned(x, y, text);
  // The dashes go one pixel above the text's y, so they cross the text instead of underlining it.
  if (Dashes(dashes, sizeof dashes, text)) PrintAligned(x, y + 1, dashes);
}

void FontPrint::PrintAlignedUnderlined(s32 x, s32 y, const char* text) {
  char dashes[64];
  PrintAligned(x, y, text);
  if (Dashes(dashes, sizeof dashes, text)) PrintAligned(x, y + GetLineHeight(), dashes);
}

// ---------------------------------------------------------------------------
// Text boxes

void FontPrint::Layout(TextLayout& out, const char* text, s32 max) const {
  const TextState& st = Text();
  const s32 x0 = st.box[0], y0 = st.box[1], x1 = st.box[2], y1 = st.box[3];
  const s32 step = LineStep();
  // Lines that fit between the box's top and bottom; for example, y0 100, y1 20, line height 16
  // and spacing 0 give (20 - 100) / -16 = 5. A zero step divides by -1.
  s32 lines = (y1 + st.lineSpacing - y0) / (step != 0 ? -step : -1);
  if (lines < 1) lines = 1;
  if (lines > static_cast<s32>(FONT_BOX_LINES)) lines = FONT_BOX_LINES;
  out.capacity = lines;
  out.next = 0;
  out.held = 0;
  out.leftOver = false;
  // With no text or font data, the layout keeps its capacity but holds no lines.
  if (!text || !data) return;
  const s32 space = data->spaceWidth;
  s32 p = 0;
  auto left = [&]() { return max - p; };
  while (p < max && text[p]) {
    TextLine& line = out.lines[out.next];
    // The ring overwrites its oldest line once capacity is reached, so a long text keeps only its
    // last lines.
    out.next = (out.next + 1) % out.capacity;
    if (out.held < out.capacity) ++out.held;
    line.wordCount = 0;
    line.width = 0;
    auto addWord = [&](s32 count, s32 width) {
      TextLine::Word& w = line.words[line.wordCount++];
      w.text = text + p;
      w.count = static_cast<u16>(count < left() ? count : left());
      line.width = static_cast<u16>(line.width + width);
    };
    s32 width = 0;
    // The first word is always taken, however wide, so every line holds at least one word.
    s32 count = MeasureWord(text + p, &width);
    addWord(count, width);
    s32 x = x0 + width;
    while (p < max && text[p] == ' ') ++p;
    // Steps over the current word's characters one at a time; reaching a space starts measuring
    // the next word.
    while (p < max && text[p]) {
      const char c = text[p];
      if (c == '\n') {
        ++p;
        break;
      }
      if (c != ' ') {
        ++p;
        continue;
      }
      while (p < max && text[p] == ' ') ++p;
      if (p >= max || !text[p]) break;
      count = MeasureWord(text + p, &width);
      x += width;
      // A word that would reach the right edge stays at p and starts the next line instead.
      if (x >= x1 || line.wordCount >= FONT_LINE_WORDS) break;
      addWord(count, width);
      x += space;
    }
  }
  // The scan stops at the text's end or at the character limit.
  out.leftOver = text[p] != 0;
}

void FontPrint::LineStart(const TextLine& line, f32* x, f32* gap) const {
  const TextState& st = Text();
  const s32 x0 = st.box[0], x1 = st.box[2];
  const s32 space = data ? data->spaceWidth : 0;
  const s32 spaced = (line.wordCount - 1) * space + line.width;
  *gap = static_cast<f32>(space);
  if (st.align & ALIGN_JUSTIFIED) {
    *gap = line.wordCount > 1 ? static_cast<f32>(x1 - x0 - line.width) / static_cast<f32>(line.wordCount - 1) : 0.0f;
    *x = static_cast<f32>(x0);
  } else if (st.align & ALIGN_RIGHT) {
    *x = static_cast<f32>(x1 - spaced);
  } else if (st.align & ALIGN_CENTRED) {
    *x = static_cast<f32>(x1 - x0) * 0.5f + static_cast<f32>(x0) - 0.5f * static_cast<f32>(spaced);
  } else {
    *x = static_cast<f32>(x0);
  }
}

// Lines move down by this step, so a negative line spacing packs them closer.
s32 FontPrint::LineStep() const { return GetLineHeight() + Text().lineSpacing; }

s32 FontPrint::BoxTop(const TextLayout& layout) const {
  const TextState& st = Text();
  s32 y = st.box[1];
  // Because y1 is below y0, this offset is negative; for example, box 100..20 with 3 lines of step
  // 16 moves the top from 100 to 84.
  if (st.align & ALIGN_MIDDLE) y += (st.box[3] - st.box[1] + layout.held * LineStep()) >> 1;
  return y;
}

bool FontPrint::PrintInBox(const char* text, s32 max) {
  // The layout is about 8 KB, so it is allocated on the heap instead of the stack.
  TextLayout* layout = new TextLayout();
  Layout(*layout, text, max);
  const s32 step = LineStep();
  s32 y = BoxTop(*layout);
  for (s32 i = 0; i < layout->held; ++i) {
    const TextLine& line = layout->Held(i);
    f32 x, gap;
    LineStart(line, &x, &gap);
    for (u16 w = 0; w < line.wordCount; ++w) {
      const TextLine::Word& word = line.words[w];
      PrintShadow(static_cast<s32>(x), y, word.text, word.count);
      // Each word's printed width plus the line's gap gives the next word's x.
      x += static_cast<f32>(Print(static_cast<s32>(x), y, word.text, word.count)) + gap;
    }
    y -= step;
  }
  const bool leftOver = layout->leftOver;
  delete layout;
  return leftOver;
}

void FontPrint::GetTextBounds(s32 out[4], const char* text, s32 max) const {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (!text || !text[0]) return;
  TextLayout* layout = new TextLayout();
  Layout(*layout, text, max);
  const s32 step = LineStep();
  s32 y = BoxTop(*layout);
  // Sentinels: the left edge starts high and the right edge starts negative, so the first held
  // line replaces both.
  s32 lo = 0x1F000000, hi = static_cast<s32>(0xE1000000u);
  // The top is the first line's y, and the bottom becomes the y one step below the last line.
  out[1] = y;
  for (s32 i = 0; i < layout->held; ++i) {
    const TextLine& line = layout->Held(i);
    f32 x, gap;
    LineStart(line, &x, &gap);
    const s32 start = static_cast<s32>(x);
    const s32 end = static_cast<s32>(x + static_cast<f32>(line.wordCount - 1) * gap + static_cast<f32>(line.width));
    if (start < lo) lo = start;
    if (end > hi) hi = end;
    y -= step;
  }
  out[0] = lo;
  out[2] = hi;
  out[3] = y;
  delete layout;
}

// ---------------------------------------------------------------------------
// All fonts

void FontPrint::ResetAll() {
  // Holds the list lock while visiting the fonts, so they cannot be listed or removed during the
  // loop.
  RMutexLock hold(GetFontList().Lock());
  for (s32 i = 0; i < GetFontList().Count(); ++i) GetFontList().At(i)->Reset();
}

void FontPrint::UpdateAll(f32 value) {
  RMutexLock hold(GetFontList().Lock());
  for (s32 i = 0; i < GetFontList().Count(); ++i) GetFontList().At(i)->Update(value);
}

FontPrint* FontPrint::GetFirst() {
  RMutexLock hold(GetFontList().Lock());
  return GetFontList().Count() > 0 ? GetFontList().At(0) : nullptr;
}

// ---------------------------------------------------------------------------
// FontOAM

FontOAM::FontOAM() : buffer(new char[FONT_TEXT_BUFFER]) { buffer[0] = 0; }

FontOAM::~FontOAM() {
  delete texture;
  delete[] buffer;
}

FontOAM* FontOAM::Load(const Hash& key, u32) {
  // A zero hash is taken as an empty name and loads nothing.
  if (key.hash == 0) return nullptr;
  const char* name = key.name.c_str();
  char file[300];
  Snprintf(file, sizeof file, "%s.fnt", name);
  // Every return after this point pops the directory pushed here.
  RFile::PushDir(true);
  RFile::ChangeDir("/fonts", false);
  // Mounted archives first, then the disk, as every read of the data.
  RFileMEM f;
  if (f.Open(file, RFILE_READ | RFILE_WHOLE) != 0) {
    LogWarning(LOG_FILES, "FontOAM::Load: cannot open /fonts/%s", file);
    RFile::PopDir(true);
    return nullptr;
  }
  // The largest font file: the header, 65535 glyphs and the spacing byte.
  const u32 limit = 4 + 8 * 65535u + 1;
  u32 size = f.Length();
  if (size > limit) size = limit;
  // A zero-length file still gets a 1-byte block, and Parse then rejects it as too short.
  u8* bytes = static_cast<u8*>(std::malloc(size ? size : 1));
  const bool read = bytes && f.ReadExact(bytes, size);
  f.Close();
  FontData* data = read ? FontData::Parse(bytes, size, file) : nullptr;
  if (!read) LogError(LOG_FILES, "FontOAM::Load: cannot read /fonts/%s", file);
  std::free(bytes);
  if (!data) {
    RFile::PopDir(true);
    return nullptr;
  }
  RTexture* texture = new RTexture();
  // The pixel-units flag is set before the picture loads.
  texture->SetFlags(texture->GetFlags() | TEXTURE_PIXEL_UNITS);
  texture->Load(name);  // a missing picture leaves a texture without frames
  FontOAM* font = new FontOAM();
  font->data = data;
  font->texture = texture;
  RFile::PopDir(true);
  return font;
}

s32 FontOAM::Print(s32 x, s32 y, const char* text, s32 max) {
  if (!text || max <= 0) return 0;
  s32 len = 0;
  while (len < max && text[len]) ++len;
  // Texts accumulate in the buffer until Reset; a text that would not fit with its terminator is
  // dropped and reported as width 0.
  if (static_cast<u32>(used) + static_cast<u32>(len) >= FONT_TEXT_BUFFER) return 0;
  const f32 halfW = static_cast<f32>(BlueRoses::GetScreenWidth()) * 0.5f;
  const f32 halfH = static_cast<f32>(BlueRoses::GetScreenHeight()) * 0.5f;
  // Texts starting right of the screen's half-width, or outside the half-height band plus one line
  // height, are dropped before they use buffer space.
  if (static_cast<f32>(x) > halfW || static_cast<f32>(y) < -halfH ||
      static_cast<f32>(y) > halfH + static_cast<f32>(GetLineHeight()))
    return 0;
  char* copy = buffer + used;
  std::memcpy(copy, text, static_cast<size_t>(len));
  copy[len] = 0;
  // The terminator takes a byte too, so "abc" uses 4 bytes.
  used = static_cast<u16>(used + len + 1);
  AddTextPacket(this, x, y, copy);
  return GetStringWidthN(text, max);
}

bool FontOAM::AddTextPacket(FontOAM* font, s32 x, s32 y, const char* text) {
  const TextState& st = Text();
  // The packet keeps a pointer to the buffered copy, which stays valid until Reset empties the
  // buffer.
  return BlueRoses::AddText(static_cast<u16>(x), static_cast<u16>(y), st.matrix, text, st.colour, font,
                            st.priority) != nullptr;
}

// ---------------------------------------------------------------------------
// Typewriter

bool TypewriterText::Update(FontPrint* font, f32 dt, s32 speed, Sfx* sound) {
  // A null or empty text counts as finished and prints nothing.
  if (!text || !text[0]) return true;
  // The whole characters shown before this step, compared below to decide on the sound.
  const s32 before = static_cast<s32>(shown);
  shown += static_cast<f32>(speed) * dt;
  const s32 length = static_cast<s32>(std::strlen(text));
  if (shown < 0.0f) shown = 0.0f;
  // The count stays between 0 and the text's length, so a negative speed cannot go below zero.
  if (shown > static_cast<f32>(length)) shown = static_cast<f32>(length);
  const s32 now = static_cast<s32>(shown);
  if (now != before && sound && !sound->IsPlaying()) sound->Play();
  // The box print reports left-over text while fewer than all characters are shown; without a font
  // this returns false.
  return font ? font->PrintInBox(text, now) : false;
}
