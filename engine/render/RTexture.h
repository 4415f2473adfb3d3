#pragma once
// RTexture: one use of a shared picture. It wraps an RImage with the settings
// of that use: flags (wrapping, coordinate units, colour key), optional
// scrolling, the scale that maps texture coordinates onto the picture, and the
// frame shown for animated pictures. Load is the only place where pictures
// are obtained from the shared image list; there the picture is also made
// ready for GL (power-of-two canvas, size limit).
#include "engine/core/Types.h"

class RImage;
struct RMatrix;

// Flag bits.
enum : u32 {
  TEXTURE_REPEAT_U    = 0x4,    // repeat in u (else clamp to edge)
  TEXTURE_REPEAT_V    = 0x8,    // repeat in v (else clamp to edge)
  TEXTURE_PIXEL_UNITS = 0x20,   // coordinates in pixels (else 1/1024 units)
  TEXTURE_KEY_NIBBLE  = 0x80,   // colour key: indices with low four bits 0 are transparent
  TEXTURE_KEY_NONE    = 0x200   // colour key: nothing transparent (else index 0 is)
};

// Scrolling: the third and fourth fields are the speeds in u and v, in
// texture-matrix units per second of game time.
struct TextureScroll {
  s16 reserved[2];
  s16 speedU;
  s16 speedV;
};

class RTexture {
 public:
  // Flags 0, no scroll, frame 0, no picture; the UV scale is set by Load.
  RTexture();
  // Copies flags, UV scale and scroll (into a record of its own), frame 0, and
  // shares the other's picture.
  RTexture(const RTexture& other);
  // A picture of its own, outside the image list, of one frame of height rows
  // of (width x bits + 7) / 8 bytes (not cleared). Depths: 1, 4, 8 or 32.
  RTexture(s32 width, s32 height, s32 bitsPerPixel);
  ~RTexture();
  RTexture& operator=(const RTexture&) = delete;
  // The two constructors by name, for callers that hold textures by pointer:
  // a new texture the caller deletes.
  static RTexture* RTextureEmpty() { return new RTexture(); }
  static RTexture* RTextureSized(s32 width, s32 height, s32 bitsPerPixel) {
    return new RTexture(width, height, bitsPerPixel);
  }

  // Obtains the named picture from the image list and readies it for GL.
  // True when a picture was obtained and has at least one frame.
  bool Load(const char* name);

  bool SetPalette(const u32* entries, s32 count);
  // Copies the source's current frame (and palette) into this one's.
  bool Copy(const RTexture& source);
  void SetPixels(const void* pixels);
  // Replaces level 0 of the current frame's GL texture with RGBA pixels (the
  // bottom row first), from its lower left corner. Pixels that do not fit in
  // the GL texture are resampled (nearest neighbour) to the picture's size,
  // so a large frame fills a small texture's picture. Nothing happens before
  // the GL texture is made.
  void Upload(const void* pixels, s32 width, s32 height);

  void SetFrameRate(f32 framesPerSecond);
  void SetFrameRateFixed(s32 framesPerSecond8_8);
  // Picks the frame shown at the current game time.
  void UpdateFrame();
  // Picks the frame shown at a game time in seconds.
  void UpdateFrameAt(f64 gameSeconds);

  // 1 when the point falls on a set pixel of a 1-bit mask picture placed by
  // the matrix with the hotspot; 0 otherwise.
  s32 HitTestMask(const s32 point[2], const RMatrix& placement, const s16 hotspot[2]) const;
  bool IsPowerOfTwo() const;

  // The current frame's GL texture: made (0 when it cannot be) on first use,
  // with the whole mip chain when mipmapped. Palettised pictures are expanded
  // to RGBA with the texture's colour key before upload.
  u32 CreateGLTexture(bool mipmapped);
  // The current frame's GL texture name, 0 when none was made.
  u32 GetGLTexture() const;
  // For a picture that is only drawn from now on: frees the current frame's
  // pixels once its GL texture is made. Only a picture of the image list that
  // no other texture holds lets them go (a picture of its own may be painted
  // and uploaded again); true when they went.
  bool FreeUploadedPixels();
  // Colour-key mode used for palettised pictures: 1, 2 or 3 from the flags.
  u32 GetKeyMode() const;

  u32 GetFlags() const { return m_flags; }
  void SetFlags(u32 flags) { m_flags = flags; }
  TextureScroll* GetScroll() const { return m_scroll; }
  // Takes ownership of the record (null removes scrolling).
  void SetScroll(TextureScroll* scroll);
  f32 GetUScale() const { return m_uScale; }
  f32 GetVScale() const { return m_vScale; }
  void SetUVScale(f32 u, f32 v) {
    m_uScale = u;
    m_vScale = v;
  }
  s32 GetCurrentFrame() const { return m_currentFrame; }
  void SetCurrentFrame(s32 frame) { m_currentFrame = frame; }
  RImage* GetImage() const { return m_image; }
  bool OwnsImage() const { return m_ownsImage; }

  // The picture's size in pixels, 0 without a picture.
  s32 GetWidth() const;
  s32 GetHeight() const;
  s32 GetBitsPerPixel() const;
  s32 GetFrameCount() const;
  const u32* GetPalette() const;
  s32 GetPaletteCount() const;
  void AddImageReference();

  void SetWidth(u16 width);
  void SetHeight(u16 height);
  void SetCanvasWidth(u16 width);
  void SetCanvasHeight(u16 height);
  void SetBitsPerPixel(u8 bits);
  // The picture takes the malloc'ed block as its palette (freed with it).
  void SetImagePalette(u32* entries, u16 count, u8 entryBits);

 private:
  void ReleaseImage();
  // Resamples every frame's canvas to the given size (nearest neighbour) and
  // scales the picture's size with it.
  void FitCanvas(u32 canvasWidth, u32 canvasHeight);

  u32 m_flags;
  TextureScroll* m_scroll;
  f32 m_uScale;
  f32 m_vScale;
  s32 m_currentFrame;
  RImage* m_image;
  bool m_ownsImage;
};
