// fontc: renders a TrueType font through FreeType into a bitmap font of the
// engine: "<name>.fnt" (glyph metrics) and "<name>.tga" (the glyph atlas,
// white glyphs with their coverage as alpha), holding every glyph of the
// engine's 8-bit character table.
//
//   fontc [-s pixel size] [-w atlas width] [-p glyph spacing] [-o folder] font.ttf name
//
// Every failure is reported on the standard error with exit code 1; a failed
// write names the file and the reason and leaves the previous pair as it was.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/ToolOutput.h"
#include "engine/core/TextEncoding.h"
#include "engine/render/FontPrint.h"

namespace {

// The seven picture glyphs of the codes 1 to 7.
const char32_t kPictures[7] = {0x2665, 0x2605, 0x266A, 0x263A, 0x2666, 0x2663, 0x2660};

int Usage() {
  std::fprintf(stderr, "usage: fontc [-s pixel size] [-w atlas width] [-p glyph spacing] [-o folder] font.ttf name\n");
  return 2;
}

// The character a glyph of the table draws.
char32_t CharacterOf(unsigned glyph) {
  if (glyph >= 149) return kPictures[glyph - 149];
  if (glyph == 10) return U'+';
  for (int c = 33; c < 256; ++c) {
    if (FontPrint::GlyphIndex(static_cast<u8>(c)) != glyph) continue;
    const char32_t u = ASCIICharToUnicode(static_cast<char>(c));
    // The glyph table also draws Windows-1252 letters the text conversion
    // does not name (the save's name alphabet holds Å, Æ and Ø): from 0xA0
    // on, their codes are their code points.
    if (u == U'_' && c >= 0xA0) return static_cast<char32_t>(c);
    return u;
  }
  return U'?';
}

void Put16(std::vector<u8>& out, unsigned v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}
void Put32(std::vector<u8>& out, u32 v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Writes the pair whole: both files are written, flushed and named before
// either replaces its target, so a failure leaves the previous files (or
// none) and never a new one beside a half-written one.
bool WritePair(const std::string& fntPath, const std::vector<u8>& fnt, const std::string& tgaPath,
               const std::vector<u8>& tga) {
  RemoveToolLeftovers({fntPath, tgaPath});
  std::string error;
  if (WriteToolOutputs({{fntPath, fnt.data(), fnt.size()}, {tgaPath, tga.data(), tga.size()}}, error)) return true;
  std::fprintf(stderr, "fontc: %s\n", error.c_str());
  return false;
}

bool ParseInt(const char* text, int lo, int hi, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  int size = 12, atlasWidth = 256, spacing = 0;
  std::string folder = ".";
  std::vector<const char*> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-s" || a == "-w" || a == "-p" || a == "-o") && i + 1 < argc) {
      const char* v = argv[++i];
      bool ok = true;
      if (a == "-s") ok = ParseInt(v, 4, 200, &size);
      if (a == "-w") ok = ParseInt(v, 16, 4096, &atlasWidth) && (atlasWidth & (atlasWidth - 1)) == 0;
      if (a == "-p") ok = ParseInt(v, 0, 255, &spacing);
      if (a == "-o") folder = v;
      if (!ok) return Usage();
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (rest.size() != 2) return Usage();

  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library)) {
    std::fprintf(stderr, "fontc: FreeType does not start\n");
    return 1;
  }
  if (FT_New_Face(library, rest[0], 0, &face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size))) {
    std::fprintf(stderr, "fontc: cannot open %s at %d pixels\n", rest[0], size);
    FT_Done_FreeType(library);
    return 1;
  }
  const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  const int lineHeight = ascender + descender;
  int spaceWidth = size / 3;
  if (!FT_Load_Char(face, U' ', FT_LOAD_DEFAULT)) spaceWidth = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  if (lineHeight > 255 || spaceWidth > 255) {
    std::fprintf(stderr, "fontc: %d pixels is too large\n", size);
    return 1;
  }

  struct Cell {
    int width = 0, x = 0, row = 0;
    std::vector<u8> coverage;  // width x lineHeight, top row first
  };
  std::vector<Cell> cells(FONT_GLYPHS);
  int x = 0, row = 0;
  for (unsigned g = 0; g < FONT_GLYPHS; ++g) {
    Cell& cell = cells[g];
    const char32_t ch = CharacterOf(g);
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) {
      std::fprintf(stderr, "fontc: no glyph for U+%04X\n", static_cast<unsigned>(ch));
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    int width = static_cast<int>((slot->advance.x + 32) >> 6);
    if (slot->bitmap_left + static_cast<int>(bm.width) > width) width = slot->bitmap_left + static_cast<int>(bm.width);
    if (width < 1) width = 1;
    if (width > atlasWidth) width = atlasWidth;
    cell.width = width;
    cell.coverage.assign(static_cast<size_t>(width) * lineHeight, 0);
    for (unsigned r = 0; r < bm.rows; ++r) {
      const int cy = ascender - slot->bitmap_top + static_cast<int>(r);
      if (cy < 0 || cy >= lineHeight) continue;
      for (unsigned c = 0; c < bm.width; ++c) {
        const int cx = slot->bitmap_left + static_cast<int>(c);
        if (cx < 0 || cx >= width) continue;
        cell.coverage[static_cast<size_t>(cy) * width + cx] = bm.buffer[static_cast<int>(r) * bm.pitch + static_cast<int>(c)];
      }
    }
    if (x + width > atlasWidth) {
      x = 0;
      ++row;
    }
    cell.x = x;
    cell.row = row;
    x += width + 1;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  const int rowStep = lineHeight + 1;
  int height = 1;
  while (height < (row + 1) * rowStep) height <<= 1;

  // The atlas, top row first; a glyph's position counts rows from the bottom.
  std::vector<u8> alpha(static_cast<size_t>(atlasWidth) * height, 0);
  std::vector<u8> fnt;
  fnt.push_back(static_cast<u8>(spaceWidth));
  fnt.push_back(static_cast<u8>(lineHeight));
  Put16(fnt, FONT_GLYPHS);
  for (const Cell& cell : cells) {
    const int top = cell.row * rowStep;
    for (int r = 0; r < lineHeight && !cell.coverage.empty(); ++r)
      std::memcpy(&alpha[static_cast<size_t>(top + r) * atlasWidth + cell.x], &cell.coverage[static_cast<size_t>(r) * cell.width],
                  static_cast<size_t>(cell.width));
    const u32 v = static_cast<u32>(height - (top + lineHeight));
    Put16(fnt, static_cast<unsigned>(cell.width));
    Put16(fnt, 0);
    Put32(fnt, v * static_cast<u32>(atlasWidth) + static_cast<u32>(cell.x));
  }
  fnt.push_back(static_cast<u8>(spacing));

  // 32-bit TGA, bottom row first, pixels B, G, R, A.
  std::vector<u8> tga(18, 0);
  tga[2] = 2;
  tga[12] = static_cast<u8>(atlasWidth);
  tga[13] = static_cast<u8>(atlasWidth >> 8);
  tga[14] = static_cast<u8>(height);
  tga[15] = static_cast<u8>(height >> 8);
  tga[16] = 32;
  tga[17] = 8;
  for (int r = height - 1; r >= 0; --r)
    for (int c = 0; c < atlasWidth; ++c) {
      const u8 a = alpha[static_cast<size_t>(r) * atlasWidth + c];
      tga.insert(tga.end(), {255, 255, 255, a});
    }

  const std::string base = folder + "/" + rest[1];
  if (!WritePair(base + ".fnt", fnt, base + ".tga", tga)) return 1;
  return 0;
}
