// RImage: in-place editing, the BMP and TGA writers and the console texture
// file reader. These serve tools and conversions; what the writers produce is
// what RImage's own loaders read back.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/ColorConvert.h"
#include "engine/render/RImage.h"

namespace {

// Bytes needed for w pixels of `bits` each, rounded up to a whole byte: w = 5 at 4 bits gives (20
// + 7) / 8 = 3.
inline u32 RowBytes(u32 w, u32 bits) { return (w * bits + 7) / 8; }
// Halves a side, rounding up and never going below 1: 5 gives 3, 2 gives 1, and both 1 and 0 give
// 1.
inline u32 Half(u32 v) { return v > 1 ? (v + 1) / 2 : 1; }

const char* NameOf(const RImage& img) { return img.name.name.c_str(); }

// Output helpers over a growing byte buffer.
struct Bytes {
  // Every multi-byte value is appended low byte first, which is the order both BMP and TGA fields
  // use.
  std::vector<u8> b;
  void U8(u8 v) { b.push_back(v); }
  // For example, 0x4D42 goes out as 0x42 and then 0x4D.
  void U16(u16 v) {
    U8((u8)v);
    U8((u8)(v >> 8));
  }
  void U32(u32 v) {
    U16((u16)v);
    U16((u16)(v >> 16));
  }
  void Put(const void* p, size_t n) { b.insert(b.end(), (const u8*)p, (const u8*)p + n); }
  void Zero(size_t n) { b.insert(b.end(), n, 0); }
};

// An empty buffer counts as written without calling Write; the size is narrowed to u32 for the
// file layer.
bool WriteAll(RFileMEM& f, const Bytes& out) { return out.b.empty() || f.Write(out.b.data(), (u32)out.b.size()); }

// Replaces the named file (a name of the file layer) with the bytes, whole or
// not at all; a failure is logged with the file and the reason.
bool WriteWhole(const char* file, const Bytes& out) {
  std::string host;
  // A name the file layer cannot map to a host path fails before anything is written.
  if (!RFile::MapToHost(file, host)) {
    LogError(LOG_FILES, "%s: the name does not resolve to a path", file ? file : "");
    return false;
  }
  return AtomicFile::WriteFile(host.c_str(), out.b.data(), out.b.size());
}

// A true-colour pixel as it goes into a TGA file: B, G, R, A. Pictures that
// carried no alpha mark transparency by magenta or alpha 0.
void TgaTrueColour(Bytes& out, const u8* px, bool keepAlpha) {
  // With keepAlpha the stored alpha passes through. Without it, the alpha becomes 0 for a pixel
  // whose first three bytes are 255, 0, 255 or whose alpha is 0, and 255 otherwise. For example,
  // {255, 0, 255, 200} is written with alpha 0.
  u8 a = px[3];
  if (!keepAlpha) {
    const bool magenta = px[0] == 255 && px[1] == 0 && px[2] == 255;
    a = (magenta || px[3] == 0) ? 0 : 255;
  }
  // The first byte is written last, so stored R, G, B comes out in the file's B, G, R order.
  out.U8(px[2]);
  out.U8(px[1]);
  out.U8(px[0]);
  out.U8(a);
}

// The 18-byte TGA header.
void TgaHeader(Bytes& out, u8 cmType, u8 imageType, u16 cmLength, u8 cmEntry, u16 w, u16 h, u8 depth) {
  // Fields in order: ID length 0, map type, image type, first map entry 0, map length, map entry
  // bits, x and y origin 0, width, height, pixel depth, and a descriptor byte with no flags set.
  out.U8(0);
  out.U8(cmType);
  out.U8(imageType);
  out.U16(0);
  out.U16(cmLength);
  out.U8(cmEntry);
  out.U16(0);
  out.U16(0);
  out.U16(w);
  out.U16(h);
  out.U8(depth);
  out.U8(0);
}

// Size of mip level `level` of a w x h picture.
void LevelSize(u32 w, u32 h, u32 level, u32& lw, u32& lh) {
  // Halves `level` times with Half: 100 x 30 at level 2 goes 50 x 15, then 25 x 8.
  lw = w;
  lh = h;
  for (u32 i = 0; i < level; ++i) {
    lw = Half(lw);
    lh = Half(lh);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Editing

void RImage::Crop(s16 x0, s16 y0, s16 x1, s16 y1) {
  if (bpp != 32) {
    LogError(LOG_IMAGES, "%s: Crop is only allowed on 32 bit image", NameOf(*this));
    return;
  }
  const s32 w = canvasWidth, h = canvasHeight;
  // The rectangle is clamped to the canvas, with x1 and y1 exclusive. On a 64 x 64 canvas, (-5,
  // 10)-(70, 20) becomes 0, 10 - 64, 20, giving 64 x 10 pixels.
  const s32 l = std::max<s32>(x0, 0), t = std::max<s32>(y0, 0);
  const s32 r = std::min<s32>(x1, w), b = std::min<s32>(y1, h);
  // An empty or inverted rectangle, or a missing frame 0, is logged and leaves the image
  // untouched.
  if (r <= l || b <= t || frames.Count() == 0 || !frames[0].pixels) {
    LogError(LOG_IMAGES, "%s: Crop rectangle %d,%d-%d,%d leaves nothing", NameOf(*this), x0, y0, x1, y1);
    return;
  }
  const u32 nw = (u32)(r - l), nh = (u32)(b - t);
  // If the allocation fails, Crop returns without a log line and the image is unchanged.
  u8* block = (u8*)std::malloc((size_t)nw * nh * 4);
  if (!block) return;
  const u8* src = frames[0].pixels;
  for (u32 row = 0; row < nh; ++row) {
    // Stored row `row` of the result (bottom-up) is picture row b - 1 - row.
    const u32 from = (u32)(h - b) + row;
    // With h = 64 and b = 20, result row 0 comes from stored row 44, which in bottom-up storage is
    // picture row 19.
    std::memcpy(block + (size_t)row * nw * 4, src + ((size_t)from * w + l) * 4, (size_t)nw * 4);
  }
  // Only frame 0 is replaced. The mip count drops to 1 because the new block holds just the base
  // level.
  std::free(frames[0].pixels);
  frames[0].pixels = block;
  width = canvasWidth = (u16)nw;
  height = canvasHeight = (u16)nh;
  mipLevels = 1;
}

// Copies `source` into frame 0 turned a quarter turn: source row r, column x lands at row x,
// column n - 1 - r. With n = 3, source (0, 0) goes to row 0, column 2. `source` must not be frame
// 0's own pixels, or pixels would be read after being overwritten. Other depths, missing data and
// non-square canvases return with no change.
void RImage::RotateSquare(const u8* source) {
  if (bpp != 8 && bpp != 16 && bpp != 32) return;
  if (!source || frames.Count() == 0 || !frames[0].pixels) return;
  if (canvasWidth != canvasHeight) {
    LogError(LOG_IMAGES, "%s: RotateSquare needs a square image (%ux%u)", NameOf(*this), canvasWidth, canvasHeight);
    return;
  }
  const u32 n = canvasWidth, step = bpp / 8;
  u8* dst = frames[0].pixels;
  for (u32 r = 0; r < n; ++r)
    for (u32 x = 0; x < n; ++x)
      std::memcpy(dst + ((size_t)x * n + (n - 1 - r)) * step, source + ((size_t)r * n + x) * step, step);
}

void RImage::Invert() {
  R_ASSERT_MSG(frames.Count() == 1, "this support only 1 frame!");
  if (sourceBpp < 9) R_ASSERT_MSG(palette != nullptr, "no palette?");
  if (bpp <= 8) {
    if (!palette) return;
    // Flips the RGB bits of every palette entry from index 1 up, keeping alpha and entry 0:
    // 0xFF102030 becomes 0xFFEFDFCF.
    for (u32 i = 1; i < paletteCount; ++i) palette[i] ^= 0x00FFFFFFu;
    return;
  }
  // Depths other than 8 or less and 32 are left as they are.
  if (bpp != 32 || frames.Count() == 0 || !frames[0].pixels) return;
  u32* px = (u32*)frames[0].pixels;
  const u32 n = (u32)canvasWidth * canvasHeight;
  for (u32 i = 0; i < n; ++i) {
    u32 v;
    // Reading through memcpy avoids requiring the pixel block to be 4-byte aligned.
    std::memcpy(&v, px + i, 4);
    v ^= 0x00FFFFFFu;
    std::memcpy(px + i, &v, 4);
  }
}

// Returns 1 at once when the image is already at that depth. Only 32-bit pictures can be reduced,
// and only to 1, 2, 4 or 8 bits.
int RImage::ReduceColors(u32 bits) {
  if (bits == bpp) return 1;
  if (bpp != 32) {
    LogError(LOG_ENGINE, "only from 32 bit allowed");
    return 0;
  }
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
    LogError(LOG_ENGINE, "%s: cannot reduce to %u bits per pixel", NameOf(*this), bits);
    return 0;
  }
  if (frames.Count() == 0 || !frames[0].pixels) return 0;
  const u32 w = canvasWidth, h = canvasHeight, n = w * h, limit = 1u << bits;
  const u8* src = frames[0].pixels;
  Array<unsigned long, 4> colours;
  // Colour 0 is seeded first, so it always gets palette index 0 and counts toward the limit. At 1
  // bit this leaves room for just one other colour.
  colours.Add(0);
  for (u32 i = 0; i < n; ++i) {
    const unsigned long c = RImage::ReadU32(src + (size_t)i * 4);
    bool seen = false;
    // The seen-check is a linear search, so the cost grows with pixels times distinct colours.
    for (s32 k = 0; k < colours.Count() && !seen; ++k) seen = colours[k] == c;
    if (seen) continue;
    colours.Add(c);
    // Fails as soon as the count passes 2^bits; no palette or pixel block has been made yet.
    if ((u32)colours.Count() > limit) {
      LogError(LOG_ENGINE, "too many unique colors %d", colours.Count());
      return 0;
    }
  }
  const u32 row = RowBytes(w, bits);
  // The block is zeroed because the indices below are OR-ed into it.
  u8* block = (u8*)std::calloc((size_t)row * h + 1, 1);
  // If the block or the palette cannot be made, 0 is returned and the 32-bit pixels stay in place.
  if (!block || !AllocPalette((u32)colours.Count())) {
    std::free(block);
    return 0;
  }
  paletteCount = (u16)colours.Count();
  for (s32 k = 0; k < colours.Count(); ++k) palette[k] = (u32)colours[k];
  // Indices packed as every palettised image holds them: the first pixel in
  // the high bits of a byte, each row starting on a byte.
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      const u32 colour = RImage::ReadU32(src + ((size_t)y * w + x) * 4);
      // Each pixel's index is whatever NearestColor picks from the palette just built.
      const u32 index = (u32)NearestColor(colour, palette, paletteCount);
      const u32 bit = x * bits;
      // At 4 bits, x = 3 gives bit 12, so byte 1 with shift 8 - 4 - 4 = 0 (the low nibble); x = 2
      // gives byte 1 with shift 4 (the high nibble).
      block[(size_t)y * row + (bit >> 3)] |= (u8)(index << (8 - bits - (bit & 7)));
    }
  std::free(frames[0].pixels);
  frames[0].pixels = block;
  paletteBits = 32;
  bpp = sourceBpp = (u8)bits;
  // Type 1 is one of the types WriteTga treats as colour-mapped.
  type = 1;
  mipLevels = 1;
  return 1;
}

// Returns 0 for anything but 32-bit pixel data. Otherwise it sorts a copy of width x height pixels
// and counts the distinct values.
u32 RImage::CountColors() const {
  if (bpp != 32 || frames.Count() == 0 || !frames[0].pixels) return 0;
  const u32 n = (u32)width * height;
  std::vector<u32> v(n);
  if (n) std::memcpy(v.data(), frames[0].pixels, (size_t)n * 4);
  std::sort(v.begin(), v.end());
  return (u32)(std::unique(v.begin(), v.end()) - v.begin());
}

u32 RImage::BuildMipMap() {
  if ((bpp != 8 && bpp != 32) || frames.Count() == 0 || !frames[0].pixels) {
    LogError(LOG_IMAGES, "%s: mip maps need an 8 or 32 bit image", NameOf(*this));
    return 0;
  }
  // A palette means one byte per pixel, otherwise four. The check that follows refuses an 8-bit
  // image without a palette and a 32-bit image with one.
  const u32 step = palette ? 1 : 4;
  if (step * 8 != bpp) {
    LogError(LOG_IMAGES, "%s: mip maps need an 8 bit palette or 32 bit pixels", NameOf(*this));
    return 0;
  }
  const u32 w = canvasWidth, h = canvasHeight, levels = MipLevelCount(w, h);
  // One block holds the whole chain, with the base level copied first and each smaller level
  // placed right after the previous one.
  u8* block = (u8*)std::malloc((size_t)MipChainPixels(w, h, levels) * step);
  if (!block) return 0;
  std::memcpy(block, frames[0].pixels, (size_t)w * h * step);
  u8* prev = block;
  u32 pw = w, ph = h;
  // Each level is point-sampled, taking pixel (2x, 2y) of the level above without averaging. A 5 x
  // 3 level becomes 3 x 2, read from columns 0, 2, 4 and rows 0, 2.
  for (u32 level = 1; level < levels; ++level) {
    const u32 lw = Half(pw), lh = Half(ph);
    u8* cur = prev + (size_t)pw * ph * step;
    for (u32 y = 0; y < lh; ++y)
      for (u32 x = 0; x < lw; ++x)
        std::memcpy(cur + ((size_t)y * lw + x) * step, prev + ((size_t)(2 * y) * pw + 2 * x) * step, step);
    prev = cur;
    pw = lw;
    ph = lh;
  }
  std::free(frames[0].pixels);
  frames[0].pixels = block;
  mipLevels = (u8)levels;
  // Returns the number of levels added, which is 0 when the image is already 1 x 1.
  return levels - 1;
}

// ---------------------------------------------------------------------------
// BMP writer

int RImage::SaveBMP(const char* file, s32 frame) const {
  const u8* pixels = GetFramePixels(frame);
  if (!file || !pixels) {
    LogError(LOG_IMAGES, "BMP '%s': no frame %d to save", file ? file : "", frame);
    return 0;
  }
  const u32 w = canvasWidth, h = canvasHeight;
  // A 32-bit picture without alpha in its source is written as 24 bits.
  const bool asRgb = bpp == 32 && sourceBpp != 32;
  const u32 bits = asRgb ? 24 : bpp;
  const bool indexed = bpp == 1 || bpp == 4 || bpp == 8;
  if (indexed && !palette) {
    LogError(LOG_IMAGES, "BMP '%s': palettised image without a palette", file);
    return 0;
  }
  // A file row is padded to 4 bytes: 10 pixels at 24 bits take 30 bytes and are written as 32.
  const u32 srcRow = bpp == 32 ? w * 4 : RowBytes(w, bpp);
  const u32 fileRow = (w * bits + 31) / 32 * 4;
  // A 4-bit picture of odd width is refused unless its packed row is already 4-byte aligned. Width
  // 7 packs to 4 bytes and passes; width 9 packs to 5 bytes against a file row of 8 and is
  // refused.
  if (bpp == 4 && (w & 1) && fileRow != RowBytes(w, 4)) {
    LogError(LOG_ENGINE, "BMP '%s' not supported; bmp 4 bit with pad must have w multiple of 2", file);
    return 0;
  }
  const u32 colours = indexed ? paletteCount : 0;
  // 54 bytes cover the 14-byte file header and the 40-byte info header, followed by 4 bytes per
  // palette entry.
  const u32 dataOffset = 54 + 4 * colours;
  const u32 imageSize = fileRow * h;
  Bytes out;
  out.U16(0x4D42);
  out.U32(dataOffset + imageSize);
  out.U32(0);
  out.U32(dataOffset);
  out.U32(40);
  out.U32(w);
  out.U32(h);
  out.U16(1);
  out.U16((u16)bits);
  // Compression 0, then the image size, two resolutions of 0, the number of colours used, and 0
  // important colours.
  out.U32(0);
  out.U32(imageSize);
  out.U32(0);
  out.U32(0);
  out.U32(colours);
  out.U32(0);
  for (u32 i = 0; i < colours; ++i) {
    const u32 c = palette[i];
    out.U8((u8)(c >> 16));
    out.U8((u8)(c >> 8));
    out.U8((u8)c);
    // A 24-bit palette has no alpha of its own, so 255 is written; otherwise the entry's top byte
    // is used.
    out.U8(paletteBits == 24 ? 255 : (u8)(c >> 24));
  }
  // Rows are written in stored order, and a positive BMP height reads them bottom-up.
  for (u32 y = 0; y < h; ++y) {
    const u8* src = pixels + (size_t)y * srcRow;
    const size_t start = out.b.size();
    if (bpp == 32) {
      for (u32 x = 0; x < w; ++x, src += 4) {
        // Going down to 24 bits, a pixel with alpha 0 is written as magenta (255, 0, 255 in B, G,
        // R order). This is the same mark TgaTrueColour reads as transparent.
        if (asRgb && src[3] == 0) {
          out.U8(255), out.U8(0), out.U8(255);
          continue;
        }
        out.U8(src[2]), out.U8(src[1]), out.U8(src[0]);
        if (!asRgb) out.U8(src[3]);
      }
    } else {
      // Packed rows are copied up to the shorter of the stored and file row lengths.
      out.Put(src, std::min(srcRow, fileRow));
    }
    // Zero-fills whatever remains of the file row after the pixels.
    out.Zero(start + fileRow - out.b.size());
  }
  return WriteWhole(file, out) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// TGA writers

namespace {

// The header and pixels of a level of a 32-bit picture as a true-colour TGA.
bool TrueColourTga(const RImage& img, u32 level, Bytes& out) {
  if (img.bpp != 32) {
    LogError(LOG_IMAGES, "RImage::Save: only 24/32 bit supported!");
    return false;
  }
  // Only frame 0 is written; `level` chooses the mip level within it.
  const u8* pixels = img.GetFramePixels(0);
  if (!pixels || level >= img.mipLevels) {
    LogError(LOG_IMAGES, "%s: no level %u to save", NameOf(img), level);
    return false;
  }
  u32 lw, lh;
  LevelSize(img.canvasWidth, img.canvasHeight, level, lw, lh);
  // Image type 2 (uncompressed true colour) at 32 bits, with no colour map.
  TgaHeader(out, 0, 2, 0, 0, (u16)lw, (u16)lh, 32);
  const u8* src = pixels + img.GetMipOffset(0, level);
  for (u32 i = 0; i < lw * lh; ++i) TgaTrueColour(out, src + (size_t)i * 4, img.sourceBpp == 32);
  return true;
}

// The header, palette and indices of a level of an 8-bit picture as a
// colour-mapped TGA.
bool ColourMappedTga(const RImage& img, u32 level, Bytes& out) {
  const u8* pixels = img.GetFramePixels(0);
  // A missing palette or missing pixels fails here without a log line.
  if (!img.palette || !pixels) return false;
  if (img.bpp != 8 || img.paletteCount == 0 || img.paletteCount > 256 || level >= img.mipLevels) {
    LogError(LOG_IMAGES, "%s: only 8 bit colour-mapped levels can be saved", NameOf(img));
    return false;
  }
  u32 lw, lh;
  LevelSize(img.canvasWidth, img.canvasHeight, level, lw, lh);
  const u8 entry = img.paletteBits == 24 ? 24 : 32;
  // Map type 1 and image type 1 (uncompressed colour-mapped), each palette entry taking 24 or 32
  // bits.
  TgaHeader(out, 1, 1, img.paletteCount, entry, (u16)lw, (u16)lh, 8);
  for (u32 i = 0; i < img.paletteCount; ++i) {
    const u32 c = img.palette[i];
    out.U8((u8)(c >> 16));
    out.U8((u8)(c >> 8));
    out.U8((u8)c);
    if (entry == 32) out.U8((u8)(c >> 24));
  }
  // Indices are one byte each, lw x lh of them.
  out.Put(pixels + img.GetMipOffset(0, level), (size_t)lw * lh);
  return true;
}

}  // namespace

int RImage::Save(RFileMEM& file, u32 level) const {
  Bytes out;
  // Nothing reaches the file unless the whole TGA was built first.
  return TrueColourTga(*this, level, out) && WriteAll(file, out) ? 1 : 0;
}

int RImage::SaveColorMapped(RFileMEM& file, u32 level) const {
  Bytes out;
  return ColourMappedTga(*this, level, out) && WriteAll(file, out) ? 1 : 0;
}

namespace {

// Writes the image as a TGA file, whole or not at all: the chosen level's
// body and (when chain) the mip chain behind a developer-area tag, then the
// footer.
int WriteTga(const RImage& img, const char* file, u32 level, bool chain) {
  // Types 1 and 9 take the colour-mapped path and types 2 and 10 the true-colour one. Either way
  // the body is written uncompressed with image type 1 or 2.
  const bool mapped = img.type == 1 || img.type == 9;
  if (!mapped && img.type != 2 && img.type != 10) {
    LogError(LOG_FILES, "%s: invalid TGA format!", file ? file : "");
    return 0;
  }
  // A null file name is refused after the type check, without a log line.
  if (!file) return 0;
  Bytes out;
  if (!(mapped ? ColourMappedTga(img, level, out) : TrueColourTga(img, level, out))) return 0;
  u32 devOffset = 0;
  if (chain && img.mipLevels >= 2) {
    // The chain: a u32 byte count, then levels 1.. one after another, each
    // taking at least 128 bytes; the tag points at level 1.
    Bytes levels;
    const u8* pixels = img.GetFramePixels(0);
    u32 lw = img.canvasWidth, lh = img.canvasHeight;
    for (u32 l = 1; l < img.mipLevels; ++l) {
      lw = Half(lw);
      lh = Half(lh);
      const size_t start = levels.b.size();
      const u8* src = pixels + img.GetMipOffset(0, l);
      if (mapped) levels.Put(src, (size_t)lw * lh);
      else
        for (u32 i = 0; i < lw * lh; ++i) TgaTrueColour(levels, src + (size_t)i * 4, img.sourceBpp == 32);
      // With a 4 x 4 8-bit image, level 1 is 2 x 2 = 4 bytes and gets 124 zero bytes of padding.
      if (levels.b.size() - start < 128) levels.Zero(start + 128 - levels.b.size());
    }
    // The offset just past the byte count, which is where level 1 begins.
    const u32 chainAt = (u32)out.b.size() + 4;
    out.U32((u32)levels.b.size());
    out.Put(levels.b.data(), levels.b.size());
    // The developer directory follows the chain: an entry count of 1, then one tag holding the
    // chain's offset and size.
    devOffset = chainAt + (u32)levels.b.size();
    out.U16(1);
    out.U16(3566);
    out.U32(chainAt);
    out.U32((u32)levels.b.size());
  }
  // The 26-byte footer: extension offset 0, developer directory offset (0 when there is no chain),
  // the signature, '.' and a closing 0.
  out.U32(0);
  out.U32(devOffset);
  out.Put("TRUEVISION-XFILE", 16);
  out.U8('.');
  out.U8(0);
  return WriteWhole(file, out) ? 1 : 0;
}

}  // namespace

int RImage::SaveTGA(const char* file, u32 level) const { return WriteTga(*this, file, level, false); }

int RImage::SaveTGAMipMapped(const char* file) const { return WriteTga(*this, file, 0, true); }

// ---------------------------------------------------------------------------
// Console texture file

namespace {

// Bits per pixel for a console format number; an unknown format gives 0.
u8 ConsoleDepth(u32 format) {
  switch (format) {
    case 1: case 4: case 6: case 12: case 14: return 8;
    case 2: return 2;
    case 3: case 11: case 13: return 4;
    case 5: return 3;
    case 7: return 16;
    case 8: return 1;
    default: return 0;
  }
}

}  // namespace

int RImage::DecodeConsoleTexture(const u8* d, u32 size, const char* label) {
  // Clear runs first and again on every failure, so a refused file always leaves an empty image.
  Clear();
  auto fail = [&](const char* why) {
    LogError(LOG_IMAGES, "%s: %s", label, why);
    Clear();
    return 0;
  };
  if (!d || size < 16) return fail("console texture header truncated");
  const u16 w = ReadU16(d), h = ReadU16(d + 2);
  const u32 format = ReadU32(d + 4);
  const u16 frameCount = ReadU16(d + 8), colours = ReadU16(d + 10);
  const u32 palOffset = ReadU32(d + 12);
  if (palOffset > size) return fail("console texture palette offset past the end");
  // The palette, when there is one, ends the frame data; an offset of 0 means the data runs to the
  // end of the file.
  const u32 dataEnd = palOffset ? palOffset : size;
  width = canvasWidth = w;
  height = canvasHeight = h;
  type = format;
  paletteBits = 16;
  mipLevels = 1;
  bpp = sourceBpp = ConsoleDepth(format);
  // The frame table (12 bytes an entry after the header) must fit the file
  // before any frame is made.
  if (16 + (u64)frameCount * 12 > size) {
    // For example, 3 frames need 16 + 36 = 52 bytes, so a 40-byte file is refused.
    LogError(LOG_IMAGES, "%s: console texture of %u frames does not fit the file (%u bytes)", label,
             (u32)frameCount, size);
    Clear();
    return 0;
  }
  if (frameCount && !frames.Realloc(frameCount)) return fail("out of memory");
  u64 pos = 16;
  for (u32 i = 0; i < frameCount; ++i) {
    if (pos + 12 > size) return fail("console texture frame entry truncated");
    const u16 value = ReadU16(d + pos), delay = ReadU16(d + pos + 2);
    const u32 dataAt = ReadU32(d + pos + 4), extraAt = ReadU32(d + pos + 8);
    // A frame's pixels run up to its extra block if it has one, and otherwise to the end of the
    // data area.
    const u32 pixelEnd = extraAt ? extraAt : dataEnd;
    if (dataAt > pixelEnd || pixelEnd > size || (extraAt && extraAt > dataEnd))
      return fail("console texture frame block outside the file");
    // A frame's blocks follow its entry: the reading position only moves on,
    // so no byte of the file is copied into two frames.
    if (dataAt < pos + 12) return fail("console texture frame block before its entry");
    Frame* f = frames.AddNew();
    if (!f || !f->Set(d + dataAt, pixelEnd - dataAt, delay)) return fail("out of memory");
    f->value = value;
    // The next frame entry is read where this frame's blocks end. With an entry at 16, dataAt 28
    // and a pixel end of 60, the next entry is read at 60.
    pos = pixelEnd;
    if (extraAt) {
      // An extra block runs from its offset to the end of the data area.
      const u32 bytes = dataEnd - extraAt;
      if (bytes) {
        f->extra = std::malloc(bytes);
        if (!f->extra) return fail("out of memory");
        std::memcpy(f->extra, d + extraAt, bytes);
      }
      pos = dataEnd;
    }
  }
  paletteCount = 0;
  if (palOffset) {
    // Palette entries are two bytes each: an offset of 100 with 16 colours needs 132 bytes of
    // file.
    if ((u64)palOffset + (u64)colours * 2 > size) return fail("console texture palette truncated");
    if (!AllocPalette(colours)) return fail("out of memory");
    // Each 16-bit entry is widened with RGB555ToColor.
    for (u32 i = 0; i < colours; ++i) palette[i] = RGB555ToColor(ReadU16(d + palOffset + i * 2));
    paletteCount = colours;
  }
  return 1;
}

int RImage::LoadConsoleTexture(const char* file) {
  RFileMEM f;
  // Open reports success with 0; any other result returns 0 here.
  if (!file || f.Open(file, RFILE_READ | RFILE_WHOLE) != 0) return 0;
  static const u8 kEmpty[1] = {0};
  const u8* data = f.GetData();
  const u32 size = f.Length();
  // A null data pointer with a nonzero length fails without a log line.
  if (!data && size) return 0;
  // An empty file is decoded from a one-byte buffer, so DecodeConsoleTexture logs it as a
  // truncated header.
  const int ok = DecodeConsoleTexture(data ? data : kEmpty, size, file);
  // The file is closed only after decoding, so its data stays readable throughout.
  f.Close();
  return ok;
}
