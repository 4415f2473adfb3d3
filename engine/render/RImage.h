#pragma once
// RImage: the engine's picture in memory — a size, a stored canvas, a pixel
// depth, an optional palette and one or more frames of pixels, each frame
// optionally with a mip chain and the GL texture made from it.
//
// Pixel layout of every loader: rows bottom-up (the first stored row is the
// bottom of the picture); a row holds (canvas width x bits per pixel + 7) / 8
// bytes; indices of 1, 4 or 8 bits are packed from the most significant bit
// of each byte; a 32-bit pixel is the bytes R, G, B, A (alpha 0 transparent).
//
// Images are loaded from BMP, TGA, GIF, JPEG or raw YCbCr files, the format
// chosen by the letter before the first '_' of the name (see Load), and are
// shared by name through the image list GetImageList(). Every loader reads the
// whole file and decodes it from memory with bounded reads; the memory forms
// (DecodeBMP, ...) take a label that the log lines name.
#include "engine/core/Array.h"
#include "engine/core/Hash.h"
#include "engine/core/RResourceList.h"
#include "engine/core/Types.h"

class RFileMEM;

// Colour-key modes of ExpandPalette.
enum : u32 {
  IMAGE_KEY_NONE = 1,    // nothing transparent
  IMAGE_KEY_INDEX0 = 2,  // palette index 0 is transparent black
  IMAGE_KEY_LOW4 = 3     // indices 0, 16, 32, ... 240 are transparent black
};

// Flags of RImage::LoadFrames (and of the image list's Get).
constexpr u32 IMAGE_FLAG_KEY_SHIFT = 16;  // bits 16..19: key mode
constexpr u32 IMAGE_FLAG_KEY_MASK = 0xF0000;
constexpr u32 IMAGE_FLAG_EXPAND = 0x100000;  // expand palettised images to 32 bits

class RImage {
 public:
  struct Frame {
    u16 delay = 0;          // milliseconds on screen in an animation
    u16 value = 0;          // per-frame value of the console texture file
    void* extra = nullptr;  // the console texture file's second block
    u8* pixels = nullptr;   // the pixel block, the whole mip chain when there is one
    u32 glTexture = 0;      // made by the renderer on first use

    Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame();  // frees both blocks and deletes the GL texture
    // Takes a copy of size bytes of pixels (null leaves the block empty) and the delay.
    bool Set(const u8* source, u32 size, u16 frameDelay);
  };

  Hash name;
  u16 refCount = 0;
  u16 width = 0, height = 0;
  u16 canvasWidth = 0, canvasHeight = 0;
  u32 type = 255;  // TGA image-type code: 1, 2, 9, 10; 255 = nothing loaded
  u8 bpp = 0;         // 1, 4, 8 (palette indices) or 32 (R, G, B, A)
  u8 sourceBpp = 0;   // the depth found in the file; 32 = the file carried alpha
  u8 mipLevels = 1;   // 1 = no mip chain
  u8 paletteBits = 0; // 32, 24, 16 or 0
  u16 paletteCount = 0;
  u32* palette = nullptr;  // paletteCount entries, bytes R, G, B, A
  Array<Frame, 4> frames;

  RImage() = default;
  RImage(const RImage&) = delete;
  RImage& operator=(const RImage&) = delete;
  ~RImage();

  // The image list's loader and clone (images are never cloned).
  static RImage* LoadFrames(const char* name, u32 flags);
  static RImage* Clone(RImage* image, u32 flags);

  // All loaders return 1 on success and 0 on failure (with a log line naming
  // the file, except for a file that cannot be opened).
  int Load(const char* name, bool expand, u32 keyMode);
  int LoadBMP(const char* file, bool expand, u32 keyMode);
  int LoadTGA(const char* file, bool expand);
  int LoadGIF(const char* file, bool expand);
  int LoadJPG(const char* file);
  int LoadYCbCr(const char* file);

  // The same from a file's bytes; label names the data in log lines. The JPEG
  // form takes the palette (words as pixels, 1..255 entries) or null.
  int DecodeBMP(const u8* data, u32 size, const char* label, bool expand, u32 keyMode);
  int DecodeTGA(const u8* data, u32 size, const char* label, bool expand);
  int DecodeGIF(const u8* data, u32 size, const char* label, bool expand);
  int DecodeJPG(const u8* data, u32 size, const char* label, const u32* palette, u16 paletteEntries);
  int DecodeYCbCr(const u8* data, u32 size, const char* label);

  // Reads only the TGA header of the file into the image: the descriptor
  // byte, -1 for a short or empty header, 0 when the file cannot be opened.
  s32 ReadTGAHeader(const char* file);
  s32 ReadTGAHeader(const u8* data, u32 size);

  static bool IsPresentInAssets(const char* name);
  static bool IsAnimatedName(const char* name);
  static s32 NotifyLoadHook(void* owner, s32 value) {
    (void)owner;
    return value;
  }
  // NotifyLoadHook with the colour of a colour id (opaque white for an id
  // without a colour).
  static s32 NotifyLoadHookColor(void* owner, u16 id);

  // Takes the block (malloc'ed; freed with the image) as frame 0.
  void AttachPixels(u8* pixels, u16 w, u16 h, u8 bits);         // type 2
  void AttachPixelsUntyped(u8* pixels, u16 w, u16 h, u8 bits);  // type 0

  void SetCanvasSize(u16 w, u16 h);
  void Resize(u16 w, u16 h);
  void FlipVertical();
  int ExpandPalette(u32 keyMode);

  static bool IsValidOAMImage(u32 w, u32 h, u32 bits);

  u16 GetWidth() const { return width; }
  u16 GetHeight() const { return height; }
  u16 GetCanvasWidth() const { return canvasWidth; }
  u16 GetCanvasHeight() const { return canvasHeight; }
  u8 GetBpp() const { return bpp; }
  bool HasAlpha() const { return sourceBpp == 32; }
  u32* GetPalette() const { return palette; }
  u16 GetPaletteCount() const { return paletteCount; }
  u8 GetPaletteBits() const { return paletteBits; }
  s32 GetFrameCount() const { return frames.Count(); }
  Frame& GetFrame(s32 i) { return frames[i]; }
  u8* GetFramePixels(s32 i) const;
  u32 GetFrameDataSize() const;
  u32 GetDataSize() const;
  u32 GetMipOffset(s32 frame, u32 level) const;

  // Editing, BMP/TGA writers and the console texture file (ImageEdit.cpp).
  // The writers return 1 on success and 0 on failure.
  void Crop(s16 x0, s16 y0, s16 x1, s16 y1);
  void RotateSquare(const u8* source);
  void Invert();
  int ReduceColors(u32 bits);
  u32 CountColors() const;
  u32 BuildMipMap();
  int SaveBMP(const char* file, s32 frame) const;
  int SaveTGA(const char* file, u32 level) const;
  int SaveTGAMipMapped(const char* file) const;
  int Save(RFileMEM& file, u32 level) const;
  int SaveColorMapped(RFileMEM& file, u32 level) const;
  int LoadConsoleTexture(const char* file);
  int DecodeConsoleTexture(const u8* data, u32 size, const char* label);

  // Drops palette and frames and empties the name, as destruction does.
  void Clear();

  // Little-endian field helpers.
  static u8 ReadU8(const u8* p) { return p[0]; }
  static u16 ReadU16(const u8* p) { return (u16)(p[0] | (p[1] << 8)); }
  static u32 ReadU32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }
  static void WriteU8(u8* p, u8 v) { p[0] = v; }
  static void WriteU16(u8* p, u16 v) {
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
  }
  static void WriteU32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = (u8)(v >> (8 * i));
  }

 private:
  Frame* AddFrame(u32 bytes);  // a new frame with an uncleared block, or null
  bool AllocPalette(u32 entries);
};

// The sprite-shape test of the handheld mode.
bool IsOAMShape(u32 w, u32 h, u32 bits);

// Converts one source pixel (see the modes) and returns dst advanced by the
// bytes written: 0 B,G,R -> R,G,B,255 (magenta -> 0,0,0,0); 1 B,G,R,A ->
// R,G,B,A (A = 0 -> 128,128,128,0); 2 B,G,R -> 1-5-5-5; 3 B,G,R,A -> 4-4-4-4;
// 4 two bytes -> one byte of two nibbles; 5 one byte copied. Other modes
// write nothing.
u8* ConvertPixel(u8* dst, const u8* src, u32 mode);

u32 MipLevelCount(u32 w, u32 h);
u32 MipChainPixels(u32 w, u32 h, u32 levels);
u32 TgaChainSize(u32 w, u32 h, u32 levels, u32 bits);

// The image list loads missing images with RImage::LoadFrames (key name and
// flags: key mode in bits 16..19, expansion in bit 20) and never clones.
template <>
struct RResourceOps<RImage> {
  static RImage* Load(const Hash& key, u32 flags) { return RImage::LoadFrames(key.name.c_str(), flags); }
  static RImage* Clone(RImage* image, u32 flags) { return RImage::Clone(image, flags); }
};

// The shared image list.
RResourceList<RImage>& GetImageList();
