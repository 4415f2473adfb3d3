/*
 * Loads pictures from BMP, TGA, GIF, JPEG and raw YCbCr data into an RImage whose frames each hold
 * one pixel block, with any mip levels packed one after another and, from every decoder here, rows
 * stored bottom-up. Each Load* method reads the whole file through DecodeFile and hands the bytes
 * to a Decode* method, which checks sizes against the data before writing, clears the image and
 * sets the size, bpp, type and palette fields. Paletted pictures keep 4- or 8-bit indices,
 * leftmost pixel in the high bits, until ExpandPalette turns every frame into 32-bit colours. Load
 * picks the format from the prefix letter of the file name, and LoadFrames gathers numbered files
 * into one image of many frames. FlipVertical, SetCanvasSize and Resize rewrite every frame in
 * place and rely on canvasWidth, canvasHeight and bpp describing the stored rows.
 */
#include "engine/render/RImage.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/ColorResource.h"
#include "engine/render/ColorConvert.h"
#include "engine/render/JpegDecode.h"

// One list shared by every caller, built on the first call through a function-local static.
RResourceList<RImage>& GetImageList() {
  static RResourceList<RImage> list(1024);
  return list;
}

namespace {

constexpr u32 kPathMax = 260;
// Pictures of more pixels are refused: no file of ours comes near, and a
// hostile header must not make a loader allocate or walk gigabytes.
constexpr u64 kMaxPixels = 1u << 25;
// Caps the number parsed from a name in LoadFrames; larger numbers are cut down to this count with
// a warning.
constexpr u32 kMaxNumberedFrames = 999;

// Bytes of one stored row of w pixels at the given depth.
inline u32 RowBytes(u32 w, u32 bits) { return (w * bits + 7) / 8; }

// The file part of a path: after the last '/' or '\'.
const char* FilePart(const char* path) {
  // Starts at the whole path, so a path without any separator is its own file part.
  const char* f = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') f = p + 1;
  return f;
}

// Copies text into out (kPathMax), refusing what does not fit.
bool CopyPath(char* out, const char* text) {
  const size_t n = std::strlen(text);
  // Refuses text of kPathMax characters or more, since the terminator also needs a byte.
  if (n >= kPathMax) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

// Cuts the extension: the text after the last '.' of the file part.
void RemoveExtension(char* path) {
  char* f = const_cast<char*>(FilePart(path));
  // Searching only the file part keeps a dot in a directory name, as in "a.b/c", from cutting the
  // path.
  char* dot = std::strrchr(f, '.');
  if (dot) *dot = 0;
}

bool AppendPath(char* out, const char* base, const char* tail) {
  const int n = std::snprintf(out, kPathMax, "%s%s", base, tail);
  // False on an encoding error or when the result was truncated to fit kPathMax.
  return n >= 0 && (u32)n < kPathMax;
}

// The whole file in memory, from a mounted archive or the disk.
bool ReadWhole(RFileMEM& f, const char* file, const u8*& data, u32& size) {
  // On success the whole file is in memory, and the caller must Close f once it is done with data.
  if (!file || f.Open(file, RFILE_READ | RFILE_WHOLE) != 0) return false;
  size = f.Length();
  data = f.GetData();
  if (!data && size != 0) {
    f.Close();
    return false;
  }
  // An empty file gets a one-byte static block, so decoders always see a non-null pointer
  // alongside a size of 0.
  static const u8 kEmpty[1] = {0};
  if (!data) data = kEmpty;
  return true;
}

// Reads the whole file and hands its bytes to decode (data, size); 0 when
// the file cannot be opened.
template <class Decode>
int DecodeFile(const char* file, Decode decode) {
  RFileMEM f;
  const u8* data;
  u32 size;
  if (!ReadWhole(f, file, data, size)) return 0;
  // The bytes belong to f, so decode must finish with them before the Close below.
  const int ok = decode(data, size);
  f.Close();
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sizes and pixel conversion

u32 MipLevelCount(u32 w, u32 h) {
  u32 levels = 1;
  // Halves both sides, rounding up, until both reach 1; e.g. 5x3 steps through 3x2, 2x1 and 1x1,
  // giving 4 levels.
  while (w > 1 || h >= 2) {
    w = w > 1 ? (w + 1) / 2 : 1;
    h = h > 1 ? (h + 1) / 2 : 1;
    ++levels;
  }
  return levels;
}

u32 MipChainPixels(u32 w, u32 h, u32 levels) {
  u32 total = 0;
  for (u32 i = 0; i < levels; ++i) {
    // Sums the pixels of each level; for 5x3 over 4 levels this is 15 + 6 + 2 + 1 = 24.
    total += w * h;
    w = w > 1 ? (w + 1) / 2 : 1;
    h = h > 1 ? (h + 1) / 2 : 1;
  }
  return total;
}

u32 TgaChainSize(u32 w, u32 h, u32 levels, u32 bits) {
  u32 total = 0;
  for (u32 i = 0; i < levels; ++i) {
    const u32 bytes = RowBytes(w, bits) * h;
    // Each level takes at least 128 bytes, matching how the TGA mip chain in DecodeTGA advances
    // through the file; e.g. 4x4 at 8 bits is 16 bytes but counts as 128.
    total += bytes > 128 ? bytes : 128;
    w = w > 1 ? (w + 1) / 2 : 1;
    h = h > 1 ? (h + 1) / 2 : 1;
  }
  return total;
}

// Converts one source pixel and returns dst advanced past what was written. Modes 0 and 1 read BGR
// and BGRA into RGBA; 2 and 3 pack into 16 bits; 4 packs two low nibbles into one byte; 5 copies
// one byte; any other mode writes nothing.
u8* ConvertPixel(u8* dst, const u8* src, u32 mode) {
  switch (mode) {
    case 0:
      // A BGR pixel with red and blue at 255 and green at 0 is the key colour and becomes fully
      // transparent black.
      if (src[2] == 255 && src[1] == 0 && src[0] == 255) {
        dst[0] = dst[1] = dst[2] = dst[3] = 0;
      } else {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 255;
      }
      return dst + 4;
    case 1:
      // Fully transparent pixels get a mid grey rather than their stored colour.
      if (src[3] == 0) {
        dst[0] = dst[1] = dst[2] = 128;
        dst[3] = 0;
      } else {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = src[3];
      }
      return dst + 4;
    case 2: {
      u16 v;
      // The key colour is stored with bit 15 clear, while every other pixel gets 0x8000 added, so
      // that bit separates keyed pixels from opaque ones.
      if (src[2] == 255 && src[1] == 0 && src[0] == 255)
        v = 0x7C1F;
      else
        v = (u16)(0x8000 + ((src[0] >> 3) << 10) + ((src[1] >> 3) << 5) + (src[2] >> 3));
      RImage::WriteU16(dst, v);
      return dst + 2;
    }
    case 3:
      // Keeps the top four bits of each channel, alpha in the highest nibble.
      RImage::WriteU16(dst, (u16)(((src[3] >> 4) << 12) + ((src[0] >> 4) << 8) + ((src[1] >> 4) << 4) + (src[2] >> 4)));
      return dst + 2;
    case 4:
      // The second byte's low nibble goes high and the first byte's low nibble goes low.
      dst[0] = (u8)(((src[1] & 15) << 4) + (src[0] & 15));
      return dst + 1;
    case 5:
      dst[0] = src[0];
      return dst + 1;
    default:
      return dst;
  }
}

bool IsOAMShape(u32 w, u32 h, u32 bits) {
  if (bits != 4 && bits != 8) return false;
  auto index = [](u32 v) -> int {
    switch (v) {
      case 8: return 0;
      case 16: return 1;
      case 32: return 2;
      case 64: return 3;
      default: return -1;
    }
  };
  // Rows are indexed by width and columns by height, each of 8, 16, 32 or 64; e.g. 32x64 gives
  // [2][3] = true, while 64x8 gives [3][0] = false.
  static const bool kShapes[4][4] = {  // [w][h]
      {true, true, true, false},
      {true, true, true, false},
      {true, true, true, true},
      {false, false, true, true}};
  const int wi = index(w), hi = index(h);
  return wi >= 0 && hi >= 0 && kShapes[wi][hi];
}

s32 RImage::NotifyLoadHookColor(void* owner, u16 id) {
  // Turns the resource id into its colour through ColorResource::ColorOf before passing it on.
  return NotifyLoadHook(owner, static_cast<s32>(ColorResource::ColorOf(id)));
}

bool RImage::IsValidOAMImage(u32 w, u32 h, u32 bits) {
  // For 4 and 8 bits this returns true without looking at the shape.
  if (bits == 4 || bits == 8) return true;
  return IsOAMShape(w, h, bits);
}

// ---------------------------------------------------------------------------
// Frames and life

RImage::Frame::~Frame() {
  // Releases the GL texture only when one was created, then frees both blocks.
  if (glTexture) glDeleteTextures(1, &glTexture);
  std::free(pixels);
  std::free(extra);
}

bool RImage::Frame::Set(const u8* source, u32 size, u16 frameDelay) {
  // The delay is set even when no pixels are given.
  delay = frameDelay;
  std::free(pixels);
  pixels = nullptr;
  // A null or empty source leaves the frame with no pixels and still counts as success.
  if (!source || size == 0) return true;
  pixels = (u8*)std::malloc(size);
  // On allocation failure pixels stay null and the old block is already gone.
  if (!pixels) return false;
  std::memcpy(pixels, source, size);
  return true;
}

RImage::~RImage() { Clear(); }

void RImage::Clear() {
  // Only the palette, frames and name are reset; sizes, bpp and type keep their values until a
  // decoder sets them.
  paletteCount = 0;
  std::free(palette);
  palette = nullptr;
  frames.Reset();
  name = "";
}

RImage* RImage::Clone(RImage* image, u32 flags) {
  (void)image;
  (void)flags;
  // Copying an RImage is refused: the call asserts and yields null.
  R_ASSERT_MSG(false, "Clone not allowed for RImage");
  return nullptr;
}

RImage::Frame* RImage::AddFrame(u32 bytes) {
  // At least one byte is allocated, so a new frame's pixels are never null, even for a zero-byte
  // request.
  u8* block = (u8*)std::malloc(bytes ? bytes : 1);
  if (!block) return nullptr;
  Frame* f = frames.AddNew();
  // If the frame list cannot grow, the block is freed so nothing leaks.
  if (!f) {
    std::free(block);
    return nullptr;
  }
  f->pixels = block;
  return f;
}

bool RImage::AllocPalette(u32 entries) {
  std::free(palette);
  // Room for any 8-bit index, so that no index can reach past the block.
  const u32 slots = entries > 256 ? entries : 256;
  // Entries start at zero, so indices past the colours actually read map to transparent black.
  palette = (u32*)std::calloc(slots, 4);
  return palette != nullptr;
}

u8* RImage::GetFramePixels(s32 i) const {
  const Frame* f = frames.At(i);
  return f ? f->pixels : nullptr;
}

// The offset of level mipLevels is the size of all levels together; e.g. 4x4 at 8 bits with 3
// levels gives 16 + 4 + 1 = 21 bytes.
u32 RImage::GetFrameDataSize() const { return GetMipOffset(0, mipLevels); }

u32 RImage::GetDataSize() const { return GetFrameDataSize() * (u32)frames.Count(); }

// Every frame has the same layout: the levels one after another.
u32 RImage::GetMipOffset(s32 frame, u32 level) const {
  (void)frame;
  // Walks from the canvas size, halving each side and rounding up, summing the bytes of each level
  // below the one asked for.
  u32 offset = 0, w = canvasWidth, h = canvasHeight;
  for (u32 i = 0; i < level; ++i) {
    offset += RowBytes(w, bpp) * h;
    w = w > 1 ? (w + 1) / 2 : 1;
    h = h > 1 ? (h + 1) / 2 : 1;
  }
  return offset;
}

void RImage::AttachPixels(u8* pixels, u16 w, u16 h, u8 bits) {
  // The untyped form resets type to 0, so the type has to be set after it.
  AttachPixelsUntyped(pixels, w, h, bits);
  type = 2;
}

void RImage::AttachPixelsUntyped(u8* pixels, u16 w, u16 h, u8 bits) {
  // The image takes ownership of pixels, and any earlier frames are dropped.
  frames.Reset();
  Frame* f = frames.AddNew();
  if (f) f->pixels = pixels;
  else std::free(pixels);
  width = canvasWidth = w;
  height = canvasHeight = h;
  bpp = sourceBpp = bits;
  mipLevels = 1;
  type = 0;
}

// ---------------------------------------------------------------------------
// Geometry

void RImage::FlipVertical() {
  // Swaps rows pairwise through one temporary row, covering canvasHeight rows from the start of
  // each frame.
  const u32 row = RowBytes(canvasWidth, bpp);
  // Nothing to do for an empty row or a single row.
  if (row == 0 || canvasHeight < 2) return;
  u8* tmp = (u8*)std::malloc(row);
  if (!tmp) return;
  for (Frame& f : frames) {
    if (!f.pixels) continue;
    for (u32 y = 0; y < canvasHeight / 2u; ++y) {
      u8* a = f.pixels + (size_t)y * row;
      u8* b = f.pixels + (size_t)(canvasHeight - 1 - y) * row;
      std::memcpy(tmp, a, row);
      std::memcpy(a, b, row);
      std::memcpy(b, tmp, row);
    }
  }
  std::free(tmp);
}

int RImage::ExpandPalette(u32 keyMode) {
  // Only paletted images of 1 to 8 bits qualify; anything else returns 0 and leaves the frames as
  // they are.
  if (!palette || bpp > 8 || bpp == 0) return 0;
  // The output holds 4 bytes for every pixel of every mip level.
  const u32 bytes = MipChainPixels(canvasWidth, canvasHeight, mipLevels) * 4;
  const u32 mask = (1u << bpp) - 1;
  for (Frame& f : frames) {
    if (!f.pixels) continue;
    u8* block = (u8*)std::calloc(bytes ? bytes : 1, 1);
    if (!block) return 0;
    u32* out = (u32*)block;
    const u8* level = f.pixels;
    u32 lw = canvasWidth, lh = canvasHeight;
    for (u32 m = 0; m < mipLevels; ++m) {  // every level of a chain
      const u32 row = RowBytes(lw, bpp);
      for (u32 y = 0; y < lh; ++y) {
        const u8* src = level + (size_t)y * row;
        for (u32 x = 0; x < lw; ++x) {
          const u32 bit = x * bpp;
          // Picks bpp bits starting from the top of the byte; at 4 bits, x = 0 shifts by 4 and
          // reads the high nibble, while x = 1 reads bit 4, shifts by 0 and reads the low nibble.
          const u32 index = (src[bit >> 3] >> (8 - bpp - (bit & 7))) & mask;
          // IMAGE_KEY_INDEX0 makes index 0 transparent; IMAGE_KEY_LOW4 makes any index whose low
          // four bits are 0 transparent, e.g. 16 or 32.
          const bool clear = (keyMode == IMAGE_KEY_INDEX0 && index == 0) ||
                             (keyMode == IMAGE_KEY_LOW4 && (index & 15) == 0);
          *out++ = clear ? 0u : palette[index];
        }
      }
      // Source levels are packed without gaps, each of its own row size times its height.
      level += (size_t)row * lh;
      lw = lw > 1 ? (lw + 1) / 2 : 1;
      lh = lh > 1 ? (lh + 1) / 2 : 1;
    }
    std::free(f.pixels);
    f.pixels = block;
  }
  // After expansion the image is true colour: type 2 with 32 bits per pixel.
  type = 2;
  bpp = 32;
  return 1;
}

void RImage::SetCanvasSize(u16 w, u16 h) {
  // Returns early only when the picture and canvas already both have the requested size.
  if (w == width && h == height && w == canvasWidth && h == canvasHeight) return;
  // With no frames there are no pixels to move, so only the canvas size changes.
  if (frames.Count() == 0) {
    canvasWidth = w;
    canvasHeight = h;
    return;
  }
  const u32 oldRow = RowBytes(canvasWidth, bpp), newRow = RowBytes(w, bpp);
  // Copies the overlap of old and new rows, starting at the first stored row; new space is
  // zero-filled and rows beyond the new size are dropped.
  const u32 rows = canvasHeight < h ? canvasHeight : h;
  const u32 copy = oldRow < newRow ? oldRow : newRow;
  for (Frame& f : frames) {
    const size_t bytes = (size_t)newRow * h;
    u8* block = (u8*)std::calloc(bytes ? bytes : 1, 1);
    if (!block) return;
    if (f.pixels)
      for (u32 y = 0; y < rows; ++y) std::memcpy(block + (size_t)y * newRow, f.pixels + (size_t)y * oldRow, copy);
    std::free(f.pixels);
    f.pixels = block;
  }
  canvasWidth = w;
  canvasHeight = h;
  // Only level 0's layout survives the re-layout, so the mip chain is dropped.
  mipLevels = 1;
}

void RImage::Resize(u16 w, u16 h) {
  u32 bytesPerPixel;
  // Only 8-bit paletted images (type 1 or 9) and 32-bit true colour images (type 2 or 10) are
  // resampled; others return unchanged.
  if ((type == 1 || type == 9) && bpp == 8)
    bytesPerPixel = 1;
  else if ((type == 2 || type == 10) && bpp == 32)
    bytesPerPixel = 4;
  else
    return;
  // A zero target side is raised to 1.
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (canvasWidth == 0 || canvasHeight == 0) return;
  // The whole canvas is resampled, so the picture keeps its place in it.
  const f32 sx = (f32)canvasWidth / (f32)w, sy = (f32)canvasHeight / (f32)h;
  const u32 srcRow = canvasWidth * bytesPerPixel;
  for (Frame& f : frames) {
    if (!f.pixels) continue;
    u8* block = (u8*)std::malloc((size_t)w * h * bytesPerPixel);
    if (!block) return;
    for (u32 y = 0; y < h; ++y) {
      // Nearest-neighbour sampling: for a canvas of 100 shrunk to 50, sx = 2 and x = 10 reads
      // column 20; the clamp guards against float rounding past the last row or column.
      u32 ys = (u32)((f32)y * sy);
      if (ys >= canvasHeight) ys = canvasHeight - 1u;
      for (u32 x = 0; x < w; ++x) {
        u32 xs = (u32)((f32)x * sx);
        if (xs >= canvasWidth) xs = canvasWidth - 1u;
        std::memcpy(block + ((size_t)y * w + x) * bytesPerPixel, f.pixels + (size_t)ys * srcRow + xs * bytesPerPixel,
                    bytesPerPixel);
      }
    }
    std::free(f.pixels);
    f.pixels = block;
  }
  // The picture size is scaled in the same ratio as the canvas, at least 1; e.g. width 80 in a
  // 100-wide canvas resized to 50 becomes 40.
  const u32 nw = (u32)width * w / canvasWidth, nh = (u32)height * h / canvasHeight;
  width = (u16)(nw ? nw : 1);
  height = (u16)(nh ? nh : 1);
  canvasWidth = w;
  canvasHeight = h;
  mipLevels = 1;
}

// ---------------------------------------------------------------------------
// BMP

int RImage::DecodeBMP(const u8* d, u32 size, const char* label, bool expand, u32 keyMode) {
  // Reads a 14-byte file header and a 40-byte or longer info header; 0x4D42 is the little-endian
  // "BM" signature.
  if (size < 54 || ReadU16(d) != 0x4D42) {
    LogError(LOG_ENGINE, "Not a valid BMP File (%s)", label);
    return 0;
  }
  const u32 dataOffset = ReadU32(d + 10), infoSize = ReadU32(d + 14);
  // Width and height are signed fields, read through s32 so that a negative height shows a
  // top-down file.
  const s64 w = (s32)ReadU32(d + 18);
  s64 h = (s32)ReadU32(d + 22);
  const u32 bits = ReadU16(d + 28), compression = ReadU32(d + 30);
  u32 used = ReadU32(d + 46);
  // The info header must fit in the file after the 14-byte file header; size is at least 54 here,
  // so size - 14 cannot wrap.
  if (infoSize < 40 || infoSize > size - 14) {
    LogError(LOG_ENGINE, "Not a valid BMP File (%s)", label);
    return 0;
  }
  if (compression != 0) {
    LogError(LOG_ENGINE, "Can't load bmp compressed file '%s'", label);
    return 0;
  }
  const bool topDown = h < 0;
  if (topDown) h = -h;
  if (w <= 0 || h == 0 || w > 65535 || h > 65535) {
    LogError(LOG_ENGINE, "%s: bmp size %dx%d not supported", label, (int)w, (int)(topDown ? -h : h));
    return 0;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    LogError(LOG_ENGINE, "%s: bmp of %u bits per pixel not supported", label, bits);
    return 0;
  }
  if (bits == 4 && (w & 1)) {
    LogError(LOG_ENGINE, "%s: bmp 4 bit! Width must be multiple of 2 pixels", label);
    return 0;
  }
  const u32 wi = (u32)w, hi = (u32)h;
  // Checked before any allocation so that a header cannot ask for more than kMaxPixels.
  if ((u64)wi * hi > kMaxPixels) {
    LogError(LOG_ENGINE, "%s: bmp size %dx%d not supported", label, (int)wi, (int)hi);
    return 0;
  }
  // File rows are padded to a multiple of 4 bytes; e.g. w = 3 at 24 bits stores 9 bytes in a
  // 12-byte row.
  const u64 fileRow = ((u64)wi * bits + 31) / 32 * 4;
  const u32 rowBytes = bits < 9 ? RowBytes(wi, bits) : wi * (bits / 8);
  // Every row up to the last must fit; the last needs only its unpadded bytes.
  if ((u64)dataOffset + fileRow * (hi - 1) + rowBytes > size) {
    LogError(LOG_ENGINE, "%s: bmp data truncated", label);
    return 0;
  }
  Clear();
  if (bits < 9) {
    const u32 maxColours = 1u << bits;
    // A used count of 0 means the full 2^bits colours; a larger count is also cut to that.
    if (used == 0 || used > maxColours) {
      if (used > maxColours) LogWarning(LOG_ENGINE, ">%s: %d colors! more than bpp", label, (int)used);
      used = maxColours;
    }
    const u64 palOffset = 14 + (u64)infoSize;
    if (palOffset + (u64)used * 4 > size) {
      LogError(LOG_ENGINE, "%s: bmp palette truncated", label);
      return 0;
    }
    if (!AllocPalette(maxColours)) return 0;
    for (u32 i = 0; i < used; ++i) {
      const u8* e = d + palOffset + i * 4;
      // Entries are stored as B, G, R, reserved and become R in the low byte, then G and B, with
      // alpha forced opaque.
      palette[i] = (u32)e[2] | ((u32)e[1] << 8) | ((u32)e[0] << 16) | 0xFF000000u;
    }
    type = 1;
    paletteBits = 32;
    paletteCount = (u16)used;
  } else {
    type = 2;
    paletteBits = 0;
    paletteCount = 0;
  }

  // Paletted rows keep their packed indices, while 24- and 32-bit rows become 4 bytes per pixel.
  const u32 outRow = bits < 9 ? rowBytes : wi * 4;
  Frame* f = AddFrame(outRow * hi);
  if (!f) {
    Clear();
    return 0;
  }
  for (u32 y = 0; y < hi; ++y) {
    const u8* src = d + dataOffset + fileRow * y;
    // A bottom-up file is copied row by row; a top-down one, with negative height, is reversed so
    // memory is always bottom-up.
    u8* dst = f->pixels + (size_t)(topDown ? hi - 1 - y : y) * outRow;  // stored bottom-up
    if (bits < 9) {
      std::memcpy(dst, src, rowBytes);
    } else {
      // 24-bit pixels use mode 0, so the key colour turns transparent; 32-bit pixels use mode 1
      // and keep their alpha.
      const u32 step = bits / 8, mode = bits == 24 ? 0 : 1;
      for (u32 x = 0; x < wi; ++x, src += step) dst = ConvertPixel(dst, src, mode);
    }
  }
  width = canvasWidth = (u16)wi;
  height = canvasHeight = (u16)hi;
  sourceBpp = (u8)bits;
  // sourceBpp keeps the file depth, while bpp describes the stored pixels.
  bpp = bits == 24 ? 32 : (u8)bits;
  mipLevels = 1;
  if (expand) ExpandPalette(keyMode);
  return 1;
}

int RImage::LoadBMP(const char* file, bool expand, u32 keyMode) {
  return DecodeFile(file, [&](const u8* data, u32 size) { return DecodeBMP(data, size, file, expand, keyMode); });
}

// ---------------------------------------------------------------------------
// TGA

s32 RImage::ReadTGAHeader(const u8* d, u32 size) {
  // Returns the descriptor byte, which is 0 or more, or -1; the fields read from the header are
  // set even when it returns -1.
  if (!d || size < 18) return -1;
  const u8 cmType = d[1], imageType = d[2];
  const u16 cmLength = ReadU16(d + 5);
  const u8 cmEntry = d[7];
  const u16 w = ReadU16(d + 12), h = ReadU16(d + 14);
  const u8 depth = d[16], descriptor = d[17];
  width = canvasWidth = w;
  height = canvasHeight = h;
  bpp = sourceBpp = depth;
  // Colour-map length and entry size only count for colour-mapped types with a map present.
  if ((imageType == 1 || imageType == 9) && cmType != 0) {
    paletteCount = cmLength;
    paletteBits = cmEntry;
  } else {
    paletteCount = 0;
    paletteBits = 0;
  }
  type = imageType;
  if (w == 0 || h == 0 || depth == 0) return -1;
  return descriptor;
}

s32 RImage::ReadTGAHeader(const char* file) {
  s32 result = 0;
  // result stays 0 when the file cannot be read, since the decode callback never runs.
  DecodeFile(file, [&](const u8* data, u32 size) {
    result = ReadTGAHeader(data, size);
    return 1;
  });
  return result;
}

namespace {

// Reads one true-colour TGA pixel of depth / 8 bytes as R, G, B, A.
inline void TgaPixel(u8* dst, const u8* src, u32 depth) { ConvertPixel(dst, src, depth == 32 ? 1 : 0); }

}  // namespace

int RImage::DecodeTGA(const u8* d, u32 size, const char* label, bool expand) {
  Clear();
  const s32 descriptor = ReadTGAHeader(d, size);
  if (descriptor < 0) {
    LogError(LOG_IMAGES, "%s: not a valid TGA file", label);
    Clear();
    return 0;
  }
  // Every error path logs, clears the image and restores the header's width and height into both
  // the picture and canvas sizes.
  auto fail = [&](const char* why) {
    LogError(LOG_IMAGES, "%s: %s", label, why);
    const u16 w = width, h = height;
    Clear();
    width = canvasWidth = w;
    height = canvasHeight = h;
    return 0;
  };
  const u32 cmType = d[1], cmLength = ReadU16(d + 5), cmEntry = d[7];
  // Image data starts after the 18-byte header and the image ID field, whose length is byte 0.
  u64 pos = 18 + (u64)d[0];
  const u32 w = width, h = height, depth = bpp, count = w * h;
  if ((u64)w * h > kMaxPixels) return fail("TGA too large");

  if (type == 1) {
    if (cmType == 0 || paletteCount == 0) return fail("colour-mapped TGA without a colour map");
    if (depth != 8) return fail("colour-mapped TGA of other than 8 bits per pixel");
    if (paletteCount > 256) return fail("TGA colour map longer than 256 entries");
    if (cmEntry != 24 && cmEntry != 32) return fail("TGA colour-map entries of other than 24 or 32 bits");
    const u32 entry = cmEntry / 8;
    // Checks that the colour map and one index byte per pixel both fit before anything is
    // allocated.
    if (pos + (u64)paletteCount * entry + count > size) return fail("TGA data truncated");
    const u16 entries = paletteCount;
    if (!AllocPalette(256)) return fail("out of memory");
    paletteCount = entries;
    for (u32 i = 0; i < paletteCount; ++i) {
      const u8* e = d + pos + (u64)i * entry;
      // Map entries are B, G, R and optionally A; 24-bit entries get alpha 255.
      palette[i] = (u32)e[2] | ((u32)e[1] << 8) | ((u32)e[0] << 16) | ((u32)(entry == 4 ? e[3] : 255) << 24);
    }
    pos += (u64)paletteCount * entry;
    Frame* f = AddFrame(count);
    if (!f) return fail("out of memory");
    std::memcpy(f->pixels, d + pos, count);
  } else if (type == 2 || type == 10) {
    if (depth != 24 && depth != 32) return fail("true-colour TGA of other than 24 or 32 bits per pixel");
    // True colour pictures skip a colour map if one is present, rounding each entry up to whole
    // bytes.
    if (cmType != 0) pos += (u64)cmLength * ((cmEntry + 7) / 8);  // a colour map true colour does not use
    const u32 step = depth / 8;
    // Even run-length data needs 1 + step bytes for every 128 pixels.
    const u64 least = type == 2 ? (u64)count * step : ((u64)count + 127) / 128 * (1 + step);
    if (pos + least > size) return fail("TGA data truncated");
    Frame* f = AddFrame(count * 4);
    if (!f) return fail("out of memory");
    u8* out = f->pixels;
    if (type == 2) {
      if (pos + (u64)count * step > size) return fail("TGA data truncated");
      const u8* src = d + pos;
      for (u32 i = 0; i < count; ++i, src += step, out += 4) TgaPixel(out, src, depth);
    } else {
      u32 done = 0;
      while (done < count) {
        if (pos >= size) return fail("TGA data truncated");
        const u32 packet = d[pos++];
        // A header byte above 127 starts a run of one pixel repeated packet - 127 times, e.g. 131
        // gives 4; otherwise packet + 1 literal pixels follow, e.g. 2 gives 3.
        u32 n = packet > 127 ? packet - 127 : packet + 1;
        if (n > count - done) n = count - done;  // a packet running past the picture is cut
        if (packet > 127) {
          if (pos + step > size) return fail("TGA data truncated");
          u8 px[4];
          TgaPixel(px, d + pos, depth);
          pos += step;
          for (u32 i = 0; i < n; ++i, out += 4) std::memcpy(out, px, 4);
        } else {
          if (pos + (u64)n * step > size) return fail("TGA data truncated");
          for (u32 i = 0; i < n; ++i, pos += step, out += 4) TgaPixel(out, d + pos, depth);
        }
        done += n;
      }
    }
    bpp = 32;
  } else {
    char why[64];
    std::snprintf(why, sizeof why, "TGA image type %u not supported", type);
    return fail(why);
  }
  mipLevels = 1;

  // A TGA 2.0 footer ends the file: the developer directory offset sits 22 bytes from the end,
  // followed by the 18-byte signature including its terminating zero.
  if (expand && size >= 26 && std::memcmp(d + size - 18, "TRUEVISION-XFILE.", 18) == 0) {
    // A developer-area tag 3566 holds the mip chain below level 0.
    const u32 dev = ReadU32(d + size - 22);
    if (dev && (u64)dev + 2 <= size) {
      const u32 tags = ReadU16(d + dev);
      for (u32 t = 0; t < tags; ++t) {
        // Each directory entry is 10 bytes: a 2-byte tag, then a 4-byte offset and a 4-byte size.
        const u64 at = (u64)dev + 2 + (u64)t * 10;
        if (at + 10 > size) break;
        if (ReadU16(d + at) != 3566) continue;
        const u32 chainAt = ReadU32(d + at + 2);
        // In memory the levels follow each other without gaps, where the
        // mip offsets and the frame data size expect them; in the file each
        // level takes at least 128 bytes.
        const u32 stored = palette ? 8 : 32, fileStep = palette ? 1 : 4;
        const u32 levels = MipLevelCount(w, h);
        u8* block = (u8*)std::calloc(MipChainPixels(w, h, levels) * (stored / 8), 1);
        if (!block) break;
        Frame& f0 = frames[0];
        // Level 0 is the frame already decoded and is copied to the start of the new block.
        std::memcpy(block, f0.pixels, RowBytes(w, stored) * h);
        u32 lw = w, lh = h, dstAt = 0;
        u64 srcAt = chainAt;
        bool ok = true;
        for (u32 level = 1; level < levels && ok; ++level) {
          dstAt += RowBytes(lw, stored) * lh;
          lw = lw > 1 ? (lw + 1) / 2 : 1;
          lh = lh > 1 ? (lh + 1) / 2 : 1;
          const u32 fileBytes = lw * lh * fileStep;
          if (srcAt + fileBytes > size) {
            ok = false;
            break;
          }
          u8* out = block + dstAt;
          const u8* src = d + srcAt;
          for (u32 i = 0; i < lw * lh; ++i, src += fileStep)
            out = ConvertPixel(out, src, palette ? 5 : (sourceBpp == 32 ? 1 : 0));
          // Advances the file position by at least 128 bytes per level, as TgaChainSize counts.
          srcAt += fileBytes > 128 ? fileBytes : 128;
        }
        // On a short chain the new block is dropped and frame 0 keeps only level 0.
        if (!ok) {
          std::free(block);
          LogWarning(LOG_IMAGES, "%s: TGA mip chain truncated, ignored", label);
          break;
        }
        std::free(f0.pixels);
        f0.pixels = block;
        mipLevels = (u8)levels;
        break;
      }
    }
  }

  // Bit 0x20 of the descriptor marks rows stored top-down; flipping makes memory bottom-up like
  // the other decoders.
  if (descriptor & 0x20) FlipVertical();  // top-left origin
  // Bit 0x10 marks right-to-left pixel order, which is only reported and left as stored.
  if (descriptor & 0x10) LogError(LOG_IMAGES, "%s: h flip found. Not supported!", label);
  if (expand) ExpandPalette(IMAGE_KEY_INDEX0);
  return 1;
}

int RImage::LoadTGA(const char* file, bool expand) {
  return DecodeFile(file, [&](const u8* data, u32 size) { return DecodeTGA(data, size, file, expand); });
}

// ---------------------------------------------------------------------------
// GIF, through giflib

namespace {

// Walks the GIF block structure within the data: the file's sizes are bounded
// and every block is complete, up to the trailer, before the decoder sees it.
// Null when sound, else why not.
const char* CheckGifBlocks(const u8* d, u32 size) {
  // The 13-byte header holds the signature, screen width and height at bytes 6 and 8, and flags at
  // byte 10.
  if (size < 13 || (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0)) return "not a GIF file";
  u64 pos = 13;
  // A global colour table of 3 * 2^(n+1) bytes follows when the top flag bit is set; e.g. n = 7
  // gives 768 bytes.
  if (d[10] & 0x80) pos += 3u << ((d[10] & 7) + 1);
  // Skips a chain of sub-blocks, each a length byte and that many bytes, ending at a zero length;
  // false when a block runs past the data.
  auto subBlocks = [&]() {
    for (;;) {
      if (pos >= size) return false;
      const u32 n = d[pos++];
      if (n == 0) return true;
      pos += n;
      if (pos > size) return false;
    }
  };
  u32 images = 0;
  u64 area = 0;  // all frames' pixels, which the decoder holds at once
  if ((u64)RImage::ReadU16(d + 6) * RImage::ReadU16(d + 8) > kMaxPixels) return "GIF too large";
  for (;;) {
    if (pos >= size) return "GIF data truncated";
    const u8 block = d[pos++];
    if (block == 0x3B) {
      if (!images) return "GIF without frames";
      // Every frame is kept at the animation's full size.
      if ((u64)RImage::ReadU16(d + 6) * RImage::ReadU16(d + 8) * images > kMaxPixels) return "GIF too large";
      return nullptr;
    }
    if (block == 0x21) {
      if (pos >= size) return "GIF data truncated";
      ++pos;  // label
      if (!subBlocks()) return "GIF data truncated";
    } else if (block == 0x2C) {
      // An image descriptor is 9 bytes: left, top, width and height as 16-bit values, then flags.
      if (pos + 9 > size) return "GIF data truncated";
      const u32 w = RImage::ReadU16(d + pos + 4), h = RImage::ReadU16(d + pos + 6);
      const u8 flags = d[pos + 8];
      pos += 9;
      if (w == 0 || h == 0) return "GIF frame without a size";
      area += (u64)w * h;
      if (area > kMaxPixels) return "GIF too large";
      if (flags & 0x80) pos += 3u << ((flags & 7) + 1);
      if (pos >= size) return "GIF data truncated";
      const u8 codeSize = d[pos++];
      // The LZW minimum code size must be 2 to 8 before the compressed data is handed to giflib.
      if (codeSize < 2 || codeSize > 8) return "GIF frame with a bad code size";
      if (!subBlocks()) return "GIF data truncated";
      ++images;
    } else {
      return "GIF block of unknown kind";
    }
  }
}

// giflib reads through this: the bytes left of the data, never past its end.
struct GifSource {
  const u8* data;
  u32 size;
  u32 pos;
};

int ReadGifSource(GifFileType* gif, GifByteType* out, int want) {
  GifSource* src = (GifSource*)gif->UserData;
  if (want <= 0) return 0;
  // Short reads at the end return fewer bytes than asked, and never read past size.
  const u32 left = src->size - src->pos;
  const u32 n = (u32)want < left ? (u32)want : left;
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
  return (int)n;
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    // The handle is closed through giflib whenever a GifHandle goes out of scope, on success and
    // on every failure path.
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// The colours a frame is drawn with: its own, else the file's.
const ColorMapObject* FrameColors(const GifFileType* gif, const SavedImage& frame) {
  return frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
}

bool SameColors(const ColorMapObject* a, const ColorMapObject* b) {
  if (a == b) return true;
  if (!a || !b || a->ColorCount != b->ColorCount) return false;
  // Maps are equal when they are the same object, or when they have the same count and byte-equal
  // colours.
  return std::memcmp(a->Colors, b->Colors, sizeof(GifColorType) * (size_t)a->ColorCount) == 0;
}

}  // namespace

int RImage::DecodeGIF(const u8* data, u32 size, const char* label, bool expand) {
  Clear();
  auto fail = [&](const char* why) {
    LogError(LOG_IMAGES, "%s: %s", label, why);
    Clear();
    return 0;
  };
  // The block walk runs before giflib sees the data, so size limits are enforced before the
  // decoder allocates.
  if (const char* why = CheckGifBlocks(data, size)) return fail(why);
  GifSource source{data, size, 0};
  int error = 0;
  GifHandle gif(DGifOpen(&source, ReadGifSource, &error));
  if (!gif) return fail("not a GIF file");
  if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount <= 0 || !gif->SavedImages)
    return fail("GIF data cannot be decoded");
  const u32 n = (u32)gif->ImageCount;
  // A first frame larger than the screen it claims widens the animation.
  const GifImageDesc& first = gif->SavedImages[0].ImageDesc;
  // The canvas is the larger of the logical screen and the first frame, side by side.
  u32 w = gif->SWidth > 0 ? (u32)gif->SWidth : 0, h = gif->SHeight > 0 ? (u32)gif->SHeight : 0;
  if (first.Width > 0 && (u32)first.Width > w) w = (u32)first.Width;
  if (first.Height > 0 && (u32)first.Height > h) h = (u32)first.Height;
  if (w == 0 || h == 0 || w > 65535 || h > 65535) return fail("GIF without frames");
  if ((u64)w * h > kMaxPixels || (u64)w * h * n > kMaxPixels) return fail("GIF too large");
  // A file without any colour table loads with an empty (all black) palette.
  const ColorMapObject* colors = FrameColors(gif.get(), gif->SavedImages[0]);
  const u32 colourCount = colors && colors->Colors && colors->ColorCount > 0 ? (u32)colors->ColorCount : 0;
  // Up to 16 colours are stored at 4 bits per pixel and more at 8; e.g. 17 colours gives 8 bits.
  const u32 bits = colourCount > 16 ? 8 : 4;
  const u32 row = RowBytes(w, bits);  // rows packed one by one, also at odd widths
  type = 1;
  width = canvasWidth = (u16)w;
  height = canvasHeight = (u16)h;
  bpp = sourceBpp = (u8)bits;
  paletteBits = 32;
  if (!AllocPalette(1u << bits)) return fail("out of memory");
  // The palette count is capped at the slots the depth can index.
  paletteCount = (u16)(colourCount < (1u << bits) ? colourCount : (1u << bits));
  for (u32 c = 0; c < paletteCount; ++c) {
    const GifColorType& e = colors->Colors[c];
    // GIF colours are R, G, B; they are packed with red in the low byte and alpha forced opaque.
    palette[c] = (u32)e.Red | ((u32)e.Green << 8) | ((u32)e.Blue << 16) | 0xFF000000u;
  }
  if (!frames.Realloc((s32)n)) return fail("out of memory");
  // Holds the composed picture across frames, so each frame is drawn over the last one, unchanged
  // where it has no pixels.
  std::unique_ptr<u8, FreeDeleter> scratch((u8*)std::calloc((size_t)w * h, 1));  // one index byte per pixel
  if (!scratch) return fail("out of memory");
  for (u32 i = 0; i < n; ++i) {
    const SavedImage& frame = gif->SavedImages[i];
    // One palette serves every frame: a frame with colours of its own is refused.
    if (!SameColors(FrameColors(gif.get(), frame), colors))
      return fail("Gif having frame with different palette are not supported.");
    Frame* f = AddFrame(row * h);
    if (!f) return fail("out of memory");
    // The frame's rectangle lands on the previous frame's pixels (on index 0
    // for the first), clipped to the animation.
    const GifImageDesc& desc = frame.ImageDesc;
    if (frame.RasterBits && desc.Width > 0 && desc.Height > 0) {
      const s64 fw = desc.Width, fh = desc.Height, ax = desc.Left, ay = desc.Top;
      const s64 x0 = ax < 0 ? -ax : 0, y0 = ay < 0 ? -ay : 0;
      // Clips the frame's rectangle to the canvas; e.g. w = 10, left = 8 and width 5 gives x1 = 2,
      // so only columns 8 and 9 are written.
      const s64 x1 = fw < (s64)w - ax ? fw : (s64)w - ax;
      const s64 y1 = fh < (s64)h - ay ? fh : (s64)h - ay;
      for (s64 y = y0; y < y1; ++y) {
        const u8* src = frame.RasterBits + (size_t)y * (size_t)fw;  // rows in picture order, also when interlaced
        for (s64 x = x0; x < x1; ++x) scratch.get()[(size_t)(ay + y) * w + (size_t)(ax + x)] = src[x];
      }
    }
    for (u32 y = 0; y < h; ++y) {
      const u8* s = scratch.get() + (size_t)y * w;
      u8* o = f->pixels + (size_t)y * row;
      if (bits == 8) {
        std::memcpy(o, s, w);
      } else {
        for (u32 x = 0; x < w; x += 2) {
          // Even columns go into the high nibble and odd ones into the low, matching
          // ExpandPalette's reading order; an odd width pads the last low nibble with 0.
          const u8 hi = s[x] & 15, lo = x + 1 < w ? (s[x + 1] & 15) : 0;
          o[x / 2] = (u8)((hi << 4) | lo);
        }
      }
    }
    // The delay is stored in hundredths of a second.
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif.get(), (int)i, &gcb) == GIF_OK && gcb.DelayTime > 0) {
      // Hundredths times 10 gives milliseconds, capped to fit 16 bits; e.g. 7000 hundredths
      // becomes 65535.
      const long delay = 10L * gcb.DelayTime;
      f->delay = (u16)(delay > 65535 ? 65535 : delay);
    }
  }
  mipLevels = 1;
  // GIF rows are top-down; flipping stores them bottom-up like the other decoders.
  FlipVertical();
  if (expand) ExpandPalette(IMAGE_KEY_INDEX0);
  return 1;
}

int RImage::LoadGIF(const char* file, bool expand) {
  return DecodeFile(file, [&](const u8* data, u32 size) { return DecodeGIF(data, size, file, expand); });
}

// ---------------------------------------------------------------------------
// JPEG, through the engine's decoder

int RImage::DecodeJPG(const u8* data, u32 size, const char* label, const u32* pal, u16 entries) {
  Clear();
  u32* pixels = nullptr;
  u16 w = 0, h = 0;
  const char* why = nullptr;
  // The palette is passed only when given, with 0 entries otherwise.
  if (!JpegDecode(data, size, &pixels, &w, &h, pal, pal ? entries : 0, &why)) {
    LogError(LOG_IMAGES, "%s: cannot decode JPEG (%s)", label, why ? why : "unknown");
    return 0;
  }
  Frame* f = frames.AddNew();
  if (!f) {
    std::free(pixels);
    return 0;
  }
  // The image takes ownership of the decoder's pixel block.
  f->pixels = (u8*)pixels;
  width = canvasWidth = w;
  height = canvasHeight = h;
  bpp = sourceBpp = 32;
  type = 2;
  mipLevels = 1;
  // Decoded rows are flipped to be stored bottom-up like the other decoders.
  FlipVertical();
  return 1;
}

int RImage::LoadJPG(const char* file) {
  if (!file) return 0;
  // The file as named, else its base name in the current directory.
  char path[kPathMax], base[kPathMax];
  // Both the full path and its file part must fit in kPathMax.
  if (!CopyPath(path, file) || !CopyPath(base, FilePart(file))) return 0;
  RemoveExtension(base);
  RFileMEM f;
  const u8* data;
  u32 size;
  char used[kPathMax];
  if (ReadWhole(f, path, data, size)) {
    CopyPath(used, path);
  } else {
    // The fallback is the base name without directory or extension, plus ".jpg", relative to the
    // current directory.
    if (!AppendPath(used, base, ".jpg") || !ReadWhole(f, used, data, size)) return 0;
  }

  // An optional palette: the same name with the prefix "p" as an 8-bit BMP.
  char palName[kPathMax];
  {
    char dir[kPathMax];
    CopyPath(dir, used);
    *const_cast<char*>(FilePart(dir)) = 0;
    const char* rest = std::strchr(base, '_');
    // Builds dir + "p_" + the text after the first '_' of the base name; e.g. "data/j_sky.jpg"
    // gives "data/p_sky.bmp", and a base without '_' is used whole.
    const int n = std::snprintf(palName, kPathMax, "%sp_%s.bmp", dir, rest ? rest + 1 : base);
    if (n < 0 || (u32)n >= kPathMax) palName[0] = 0;
  }
  u32 words[255];
  u16 entries = 0;
  if (palName[0]) {
    RImage pal;
    if (pal.LoadBMP(palName, false, IMAGE_KEY_INDEX0) && pal.palette) {
      // The words array holds at most 255 entries, so a 256-entry palette is refused.
      if (pal.paletteCount >= 256) {
        LogError(LOG_ENGINE, "%s: Palettized jpg cannot have more than 255 colors!", palName);
        f.Close();
        return 0;
      }
      entries = pal.paletteCount;
      for (u32 i = 0; i < entries; ++i) {
        const u32 e = pal.palette[i];
        auto q = [](u32 c) {
          // Rounds each channel to 5 bits and back to 8, capping at 31; e.g. 250 gives 248, 5
          // gives 8 and 4 gives 0.
          const u32 c5 = (c + 3) >> 3;
          return (c5 > 31 ? 31 : c5) << 3;
        };
        // Keeps the palette's layout, red low and blue in bits 16 to 23, and forces alpha opaque.
        words[i] = 0xFF000000u | (q((e >> 16) & 255) << 16) | (q((e >> 8) & 255) << 8) | q(e & 255);
      }
    }
  }
  const int ok = DecodeJPG(data, size, used, entries ? words : nullptr, entries);
  f.Close();
  return ok;
}

// ---------------------------------------------------------------------------
// Raw YCbCr

int RImage::DecodeYCbCr(const u8* data, u32 size, const char* label) {
  Clear();
  // The data is 4:2:0, 12 bits per pixel, so the size fixes the pixel count; e.g. 176x144 = 25344
  // pixels needs 38016 bytes.
  const u64 pixels = (u64)size * 8 / 12;
  u32 w, h;
  // Only the three pixel counts below are recognised; any other size is refused.
  if (pixels == 25344) {
    w = 176;
    h = 144;
  } else if (pixels == 76800) {
    w = 320;
    h = 240;
  } else if (pixels == 307200) {
    w = 640;
    h = 480;
  } else {
    LogError(LOG_IMAGES, "%s: cannot find right resolution. FileSize: %d", label, (int)size);
    return 0;
  }
  Frame* f = AddFrame(w * h * 4);
  if (!f) return 0;
  // The converter fills all w * h pixels of the new frame as 32-bit values.
  YCbCr420ToRGBA(data, w, h, (u32*)f->pixels);
  width = canvasWidth = (u16)w;
  height = canvasHeight = (u16)h;
  bpp = sourceBpp = 32;
  type = 2;
  mipLevels = 1;
  paletteCount = 0;
  paletteBits = 0;
  return 1;
}

int RImage::LoadYCbCr(const char* file) {
  return DecodeFile(file, [&](const u8* data, u32 size) { return DecodeYCbCr(data, size, file); });
}

// ---------------------------------------------------------------------------
// By name

namespace {

// The prefix letter: the first character of the file part when the second is '_'.
char PrefixLetter(const char* name) {
  const char* f = FilePart(name);
  // A name such as "b_logo" gives 'b'; names whose second character is not '_' give 0.
  return (f[0] && f[1] == '_') ? f[0] : 0;
}

}  // namespace

int RImage::Load(const char* name, bool expand, u32 keyMode) {
  char base[kPathMax], file[kPathMax];
  int ok = 0;
  if (name && CopyPath(base, name)) {
    RemoveExtension(base);
    // The letter decides format and keying; any letter not listed, or none, loads a TGA.
    const char letter = PrefixLetter(base);
    auto with = [&](const char* ext) { return AppendPath(file, base, ext); };
    switch (letter) {
      case 'a':
        ok = with(".gif") && LoadGIF(file, expand);
        break;
      case 'b':
      case 'm':
      case 't':
        ok = with(".bmp") && LoadBMP(file, expand, keyMode);
        break;
      case 'f':
        ok = with(".tga") && LoadTGA(file, expand);
        // 'f' names fall back to a BMP of the same name when no TGA loads.
        if (!ok) ok = with(".bmp") && LoadBMP(file, expand, IMAGE_KEY_INDEX0);
        break;
      case 'j':
        ok = with(".jpg") && LoadJPG(file);
        break;
      case 'k':
        // 'k' names expand only when a key mode is set.
        ok = with(".bmp") && LoadBMP(file, expand && keyMode != IMAGE_KEY_NONE, keyMode);
        break;
      case 'p':
        // 'p' names are palette files and are never expanded.
        ok = with(".bmp") && LoadBMP(file, false, IMAGE_KEY_INDEX0);
        break;
      case 's':
        ok = with(".bmp") && LoadBMP(file, expand, IMAGE_KEY_INDEX0);
        break;
      case 'y':
        ok = with(".YCbCr") && LoadYCbCr(file);
        break;
      default:
        ok = with(".tga") && LoadTGA(file, expand);
        break;
    }
  }
  // Runs on failure too, leaving the canvas equal to whatever picture size the image holds.
  canvasWidth = width;
  canvasHeight = height;
  return ok;
}

bool RImage::IsPresentInAssets(const char* name) {
  char base[kPathMax], file[kPathMax];
  // The format's extension is appended to the name as passed, without removing any extension
  // first.
  if (!name || !CopyPath(base, name)) return false;
  const char* ext = ".tga";
  switch (PrefixLetter(base)) {
    case 'a': ext = ".gif"; break;
    case 'b': case 'k': case 'm': case 'p': case 's': case 't': ext = ".bmp"; break;
    case 'j': ext = ".jpg"; break;
    case 'f':
      R_ASSERT_MSG(false, "it shouldn't be called");
      return RFile::Exists(name);
    default: break;
  }
  return AppendPath(file, base, ext) && RFile::Exists(file);
}

// Looks at the start of the whole name, not its file part as PrefixLetter does.
bool RImage::IsAnimatedName(const char* name) { return name && name[0] == 'a' && name[1] == '_'; }

RImage* RImage::LoadFrames(const char* name, u32 flags) {
  if (!name) return nullptr;
  const bool expand = (flags & IMAGE_FLAG_EXPAND) != 0;
  // The key mode is taken from its bit field in flags.
  const u32 keyMode = (flags & IMAGE_FLAG_KEY_MASK) >> IMAGE_FLAG_KEY_SHIFT;
  // A decimal number after the last '_' of the file part asks for numbered frames.
  const char* file = FilePart(name);
  const char* sep = std::strrchr(file, '_');
  u32 n = 0;
  if (sep && sep[1]) {
    for (const char* p = sep + 1; *p; ++p) {
      if (*p < '0' || *p > '9') {
        n = 0;
        break;
      }
      n = n * 10 + (u32)(*p - '0');
      // Once the count passes the cap it stays one above it, so long digit strings cannot overflow
      // n.
      if (n > kMaxNumberedFrames) n = kMaxNumberedFrames + 1;
    }
  }
  // Without a number above 1 the name is loaded as a single picture; the image is returned even
  // when that load fails.
  if (n <= 1) {
    RImage* image = new RImage;
    image->Load(name, expand, keyMode);
    return image;
  }
  if (n > kMaxNumberedFrames) {
    LogWarning(LOG_IMAGES, "%s: more than %u numbered frames, only the first %u are read", name,
               kMaxNumberedFrames, kMaxNumberedFrames);
    n = kMaxNumberedFrames;
  }
  char base[kPathMax], frameName[kPathMax];
  // The base keeps the directory and everything up to the last '_', e.g. "dir/walk_12" gives
  // "dir/walk".
  const size_t baseLen = (size_t)(sep - name);
  if (baseLen >= kPathMax) return nullptr;
  std::memcpy(base, name, baseLen);
  base[baseLen] = 0;

  RImage* image = nullptr;
  for (u32 i = 1; i <= n; ++i) {
    // Frame names use at least two digits: "dir/walk_01" up to "dir/walk_12".
    const int len = std::snprintf(frameName, kPathMax, "%s_%02u", base, i);
    if (len < 0 || (u32)len >= kPathMax) break;
    // The first file that loads becomes the image, and files before it that fail are skipped; null
    // is returned if none loads.
    if (!image) {
      image = new RImage;
      if (!image->Load(frameName, expand, keyMode)) {
        delete image;
        image = nullptr;
      }
      continue;
    }
    RImage next;
    if (!next.Load(frameName, expand, keyMode) || next.frames.Count() == 0) continue;
    // Later frames must match the first in size, depth and mip level count, since every frame
    // shares one layout.
    if (next.width != image->width || next.height != image->height || next.bpp != image->bpp ||
        next.mipLevels != image->mipLevels) {
      LogError(LOG_IMAGES, "%s: frame of %dx%d at %d bits differs from the first frame's %dx%d at %d bits, skipped",
               frameName, next.width, next.height, next.bpp, image->width, image->height, image->bpp);
      continue;
    }
    Frame* f = image->frames.AddNew();
    // Copies the loaded file's first frame with its whole mip chain and delay.
    if (f) f->Set(next.frames[0].pixels, next.GetFrameDataSize(), next.frames[0].delay);
  }
  return image;
}
