/*
 * Wraps one RImage, either taken by name from the global image list or owned and made at a given
 * size, together with its current animation frame, UV scales and an optional scroll. Load pads the
 * canvas to powers of two and resamples it down to the renderer's size limit; CreateGLTexture then
 * builds a GL texture for the current frame, expanding palette indices to RGBA. Upload and
 * FreeUploadedPixels work only on a frame whose GL texture CreateGLTexture has already made.
 * UpdateFrameAt picks the current frame from the frames' delays, and HitTestMask reads 1-bit
 * masks.
 */
#include "engine/render/RTexture.h"

#include "engine/render/GlExtensions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RTimer.h"
#include "engine/core/RVector.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RImage.h"

namespace {

// The next power of two at or above n (1 for 0 and 1).
u32 NextPowerOfTwo(u32 n) {
  // Doubles from 1 until it reaches n, stopping at 0x80000000 so the shift cannot overflow; for
  // example 300 gives 512 and 512 stays 512.
  u32 p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// n & (n - 1) clears the lowest set bit, so it is zero only for one set bit; for example 64 & 63
// is 0. Zero is excluded separately.
bool IsPowerOfTwoValue(u32 n) { return n != 0 && (n & (n - 1)) == 0; }

// Bytes of one stored row of w pixels.
u32 RowBytes(u32 w, u32 bits) { return (w * bits + 7) / 8; }

// Expands one level of palette indices to RGBA: entries beyond the palette and
// the keyed indices become transparent black; without a palette the indices
// give a grey ramp.
void ExpandLevel(const u8* src, u32 w, u32 h, u32 bits, const u32* palette, u32 entries,
                 u32 keyMode, u8* dst) {
  // Each row starts on a whole byte: w 5 at 4 bits gives (20 + 7) / 8 = 3 bytes.
  const u32 stride = RowBytes(w, bits);
  const u32 maxIndex = (1u << bits) - 1;
  for (u32 y = 0; y < h; ++y) {
    const u8* row = src + static_cast<size_t>(y) * stride;
    for (u32 x = 0; x < w; ++x) {
      u32 bit = x * bits;
      // Indices are packed from the byte's high bits down: at 4 bits, x 0 shifts by 4 (high
      // nibble) and x 1 shifts by 0 (low nibble).
      u32 index = (row[bit >> 3] >> (8 - bits - (bit & 7))) & maxIndex;
      u8* out = dst + (static_cast<size_t>(y) * w + x) * 4;
      // Key mode 2 makes index 0 transparent; mode 3 makes every index whose low four bits are
      // zero transparent.
      bool keyed = (keyMode == 2 && index == 0) || (keyMode == 3 && (index & 0xF) == 0);
      if (keyed || (palette && index >= entries)) {
        std::memset(out, 0, 4);
      } else if (palette) {
        std::memcpy(out, &palette[index], 4);
      } else {
        // The ramp spans 0 to 255: at 4 bits, index 15 gives 255 and index 8 gives 8 * 255 / 15 =
        // 136.
        u8 grey = static_cast<u8>(index * 255 / maxIndex);
        out[0] = out[1] = out[2] = grey;
        out[3] = 255;
      }
    }
  }
}

}  // namespace

// No image and nothing owned, so every getter returns 0 or null until Load.
RTexture::RTexture()
    : m_flags(0), m_scroll(nullptr), m_uScale(0.0f), m_vScale(0.0f), m_currentFrame(0),
      m_image(nullptr), m_ownsImage(false) {}

// Shares the source's image and adds a reference to it, deep-copies the scroll and starts again at
// frame 0.
RTexture::RTexture(const RTexture& other)
    : m_flags(other.m_flags), m_scroll(nullptr), m_uScale(other.m_uScale),
      m_vScale(other.m_vScale), m_currentFrame(0), m_image(other.m_image),
      m_ownsImage(other.m_ownsImage) {
  if (other.m_scroll) {
    m_scroll = new TextureScroll(*other.m_scroll);
  }
  if (m_image) ++m_image->refCount;
}

RTexture::RTexture(s32 width, s32 height, s32 bitsPerPixel)
    : m_flags(0), m_scroll(nullptr), m_uScale(0.0f), m_vScale(0.0f), m_currentFrame(0),
      m_image(nullptr), m_ownsImage(true) {
  // On invalid dimensions m_image stays null and nothing is owned, so the texture behaves as
  // empty.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
      !(bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 32)) {
    LogError(LOG_IMAGES, "RTexture: cannot make a %dx%dx%dbit texture", width, height,
             bitsPerPixel);
    m_ownsImage = false;
    return;
  }
  // Rows are packed one by one, so odd widths of packed indices keep whole rows.
  size_t bytes = static_cast<size_t>(RowBytes(static_cast<u32>(width), static_cast<u32>(bitsPerPixel))) * height;
  u8* pixels = static_cast<u8*>(std::malloc(bytes ? bytes : 1));
  // The RImage is made and counted even when the pixel block could not be allocated; only the log
  // records that case.
  m_image = new RImage;
  m_image->refCount = 1;
  if (pixels) {
    m_image->AttachPixels(pixels, static_cast<u16>(width), static_cast<u16>(height),
                          static_cast<u8>(bitsPerPixel));
  } else {
    LogError(LOG_IMAGES, "RTexture: out of memory for a %dx%d texture", width, height);
  }
}

RTexture::~RTexture() {
  ReleaseImage();
  delete m_scroll;
}

// An owned image counts its own references and is deleted at the last one; a listed image is
// handed back to the image list. Clearing both fields makes a second call do nothing.
void RTexture::ReleaseImage() {
  if (!m_image) return;
  if (m_ownsImage) {
    if (m_image->refCount <= 1)
      delete m_image;
    else
      --m_image->refCount;
  } else {
    GetImageList().Release(m_image);
  }
  m_image = nullptr;
  m_ownsImage = false;
}

// Takes ownership of scroll and deletes the previous one; passing the current pointer again keeps
// it.
void RTexture::SetScroll(TextureScroll* scroll) {
  if (scroll == m_scroll) return;
  delete m_scroll;
  m_scroll = scroll;
}

u32 RTexture::GetKeyMode() const {
  // TEXTURE_KEY_NONE wins over TEXTURE_KEY_NIBBLE; with neither flag index 0 is keyed.
  if (m_flags & TEXTURE_KEY_NONE) return IMAGE_KEY_NONE;
  if (m_flags & TEXTURE_KEY_NIBBLE) return IMAGE_KEY_LOW4;
  return IMAGE_KEY_INDEX0;
}

bool RTexture::Load(const char* name) {
  // The previous image is released first, so a failed Load leaves the texture empty.
  ReleaseImage();
  u32 listFlags = (GetKeyMode() << IMAGE_FLAG_KEY_SHIFT) | IMAGE_FLAG_EXPAND;
  m_image = GetImageList().Get(Hash(name), listFlags);
  if (!m_image) return false;
  m_currentFrame = 0;

  u32 w = m_image->canvasWidth, h = m_image->canvasHeight;
  // 1-bit masks keep their canvas, since HitTestMask reads them row by row; any other image pads
  // it, for example 300x200 to 512x256.
  if (m_image->bpp != 1) {
    u32 pw = NextPowerOfTwo(w), ph = NextPowerOfTwo(h);
    if (pw != w || ph != h) {
      m_image->SetCanvasSize(static_cast<u16>(pw), static_cast<u16>(ph));
      w = pw;
      h = ph;
    }
  }
  // The UV scale maps the picture's own coordinates onto the canvas; a canvas
  // shrunk below covers the same area, so the scale stays.
  f32 u = 0.0009765625f, v = 0.0009765625f;
  // With TEXTURE_PIXEL_UNITS, a picture 300 wide on a 512 canvas gets u = (1/300) * 300/512 =
  // 1/512, so coordinate 300 lands on the picture's right edge at 300/512 of the canvas.
  if (m_flags & TEXTURE_PIXEL_UNITS) {
    u = m_image->width ? 1.0f / m_image->width : 0.0f;
    v = m_image->height ? 1.0f / m_image->height : 0.0f;
  }
  if (m_image->canvasWidth) u = u * m_image->width / m_image->canvasWidth;
  if (m_image->canvasHeight) v = v * m_image->height / m_image->canvasHeight;
  m_uScale = u;
  m_vScale = v;

  // A limit of 0 means no limit. Each side is clamped separately: 4096x256 under 2048 becomes
  // 2048x256.
  u32 limit = BlueRoses::GetMaxTextureSize();
  if (limit > 0 && (w > limit || h > limit)) {
    // The whole canvas is resampled to the limit, so buffer and canvas agree.
    FitCanvas(w < limit ? w : limit, h < limit ? h : limit);
  }
  return m_image->GetFrameCount() >= 1;
}

// Resamples level 0 of every frame to the new canvas by nearest neighbour and scales the picture
// size in the same proportion. Only the top level is rewritten, so mip levels are reset to one.
void RTexture::FitCanvas(u32 canvasWidth, u32 canvasHeight) {
  RImage& image = *m_image;
  const u32 bits = image.bpp;
  const u32 oldW = image.canvasWidth, oldH = image.canvasHeight;
  if (!oldW || !oldH || !bits) return;
  const u32 oldStride = RowBytes(oldW, bits), newStride = RowBytes(canvasWidth, bits);
  const size_t newSize = static_cast<size_t>(newStride) * canvasHeight;
  for (s32 f = 0; f < image.GetFrameCount(); ++f) {
    RImage::Frame& frame = image.frames[f];
    if (!frame.pixels) continue;
    // The buffer starts zeroed because packed pixels are ORed into their destination byte.
    u8* resized = static_cast<u8*>(std::calloc(newSize ? newSize : 1, 1));
    if (!resized) {
      LogError(LOG_IMAGES, "RTexture: out of memory resizing a texture");
      return;
    }
    for (u32 y = 0; y < canvasHeight; ++y) {
      // Source row is y * oldH / canvasHeight: from 4096 down to 2048 rows, row y reads row 2y.
      const u8* srcRow = frame.pixels + static_cast<size_t>(y * oldH / canvasHeight) * oldStride;
      u8* dstRow = resized + static_cast<size_t>(y) * newStride;
      for (u32 x = 0; x < canvasWidth; ++x) {
        u32 sx = x * oldW / canvasWidth;
        if (bits >= 8) {
          std::memcpy(dstRow + x * (bits / 8), srcRow + sx * (bits / 8), bits / 8);
        } else {
          u32 mask = (1u << bits) - 1;
          u32 sbit = sx * bits, dbit = x * bits;
          u32 value = (srcRow[sbit >> 3] >> (8 - bits - (sbit & 7))) & mask;
          dstRow[dbit >> 3] = static_cast<u8>(dstRow[dbit >> 3] | (value << (8 - bits - (dbit & 7))));
        }
      }
    }
    std::free(frame.pixels);
    frame.pixels = resized;
  }
  // A 3000-wide picture on a 4096 canvas resized to 2048 becomes 1500 wide.
  image.width = static_cast<u16>(image.width * canvasWidth / oldW);
  image.height = static_cast<u16>(image.height * canvasHeight / oldH);
  image.canvasWidth = static_cast<u16>(canvasWidth);
  image.canvasHeight = static_cast<u16>(canvasHeight);
  image.mipLevels = 1;
}

// Overwrites the first count entries of the existing palette without resizing it; count 0 succeeds
// and copies nothing.
bool RTexture::SetPalette(const u32* entries, s32 count) {
  if (!m_image || !m_image->palette || m_image->paletteCount == 0) {
    LogError(LOG_IMAGES, "Destination textures has no palette. Cannot set palette.");
    return false;
  }
  if (count < 0 || m_image->paletteCount < count) {
    LogError(LOG_IMAGES, "Destination palette is too small. Cannot set palette.");
    return false;
  }
  MEMCOPY(m_image->palette, entries, static_cast<size_t>(count) * 4);
  return true;
}

// Copies only the current frame, and only when both frames have the same data size; palettes copy
// the smaller of the two entry counts.
bool RTexture::Copy(const RTexture& source) {
  RImage* from = source.m_image;
  u8* src = from ? from->GetFramePixels(source.m_currentFrame) : nullptr;
  u8* dst = m_image ? m_image->GetFramePixels(m_currentFrame) : nullptr;
  if (!from || !m_image || !src || !dst || from->GetFrameDataSize() != m_image->GetFrameDataSize()) {
    LogError(LOG_IMAGES, "Cannot copy frame. Sizes are different");
    return false;
  }
  MEMCOPY(dst, src, m_image->GetFrameDataSize());
  if (m_image->palette && from->palette) {
    u32 count = from->paletteCount < m_image->paletteCount ? from->paletteCount : m_image->paletteCount;
    MEMCOPY(m_image->palette, from->palette, static_cast<size_t>(count) * 4);
  }
  return true;
}

// Reads a whole frame's data size from pixels; without an image or frame it does nothing.
void RTexture::SetPixels(const void* pixels) {
  u8* dst = m_image ? m_image->GetFramePixels(m_currentFrame) : nullptr;
  if (!dst) return;
  MEMCOPY(dst, pixels, m_image->GetFrameDataSize());
}

// Replaces level 0 of the current frame's GL texture from the origin with RGBA pixels of width x
// height; without that texture it returns at once.
void RTexture::Upload(const void* pixels, s32 width, s32 height) {
  u32 id = GetGLTexture();
  if (!id || !pixels || width <= 0 || height <= 0) return;
  const s32 canvasW = m_image->canvasWidth, canvasH = m_image->canvasHeight;
  std::vector<u8> fitted;
  if (width > canvasW || height > canvasH) {
    // More pixels than the texture holds (a camera frame on a small menu
    // texture): the picture is resampled (nearest neighbour) to the area the
    // texture shows, its picture size within the canvas.
    const s32 w = m_image->width && m_image->width <= canvasW ? m_image->width : canvasW;
    // Both sides are resampled to the picture size, falling back to the canvas side when a picture
    // side is 0 or larger: a 640x480 frame on a 200x150 picture reads source row y * 480 / 150.
    const s32 h = m_image->height && m_image->height <= canvasH ? m_image->height : canvasH;
    if (w <= 0 || h <= 0) return;
    fitted.resize(static_cast<size_t>(w) * h * 4);
    const u8* src = static_cast<const u8*>(pixels);
    for (s32 y = 0; y < h; ++y) {
      const u8* srcRow = src + static_cast<size_t>(static_cast<s64>(y) * height / h) * width * 4;
      u8* dst = fitted.data() + static_cast<size_t>(y) * w * 4;
      for (s32 x = 0; x < w; ++x)
        std::memcpy(dst + x * 4, srcRow + static_cast<size_t>(static_cast<s64>(x) * width / w) * 4, 4);
    }
    pixels = fitted.data();
    width = w;
    height = h;
  }
  // The caller's unpack alignment is saved and restored so later uploads see it unchanged.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA rows are whole words
  glBindTexture(GL_TEXTURE_2D, id);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// Every frame gets the same delay in milliseconds, rounded and capped at 65535: 30 fps gives 33. A
// rate of 0 or less sets delay 0, so UpdateFrameAt stops animating.
void RTexture::SetFrameRate(f32 framesPerSecond) {
  if (!m_image) return;
  u16 delay = 0;
  if (framesPerSecond > 0.0f) {
    f32 ms = std::round(1000.0f / framesPerSecond);
    delay = static_cast<u16>(ms > 65535.0f ? 65535.0f : ms);
  }
  for (s32 i = 0; i < m_image->GetFrameCount(); ++i) m_image->frames[i].delay = delay;
}

// The rate is 8.8 fixed point: 7680 / 256 gives 30 fps.
void RTexture::SetFrameRateFixed(s32 framesPerSecond8_8) {
  SetFrameRate(static_cast<f32>(framesPerSecond8_8) / 256.0f);
}

void RTexture::UpdateFrame() { UpdateFrameAt(RTimer::gameTime); }

// Time in milliseconds modulo the total delay is used up frame by frame; the frame where it drops
// below 1 is chosen. With delays 100, 100, 100: t 150 picks frame 1 and t 100 still picks frame 0.
void RTexture::UpdateFrameAt(f64 gameSeconds) {
  if (!m_image || m_image->GetFrameCount() < 2) return;
  s64 total = 0;
  for (s32 i = 0; i < m_image->GetFrameCount(); ++i) total += m_image->frames[i].delay;
  if (total == 0) return;
  s64 t = static_cast<s64>(gameSeconds * 1000.0) % total;
  // C++ modulo keeps the sign, so a negative time is wrapped into the cycle.
  if (t < 0) t += total;
  for (s32 i = 0; i < m_image->GetFrameCount(); ++i) {
    t -= m_image->frames[i].delay;
    if (t < 1) {
      m_currentFrame = i;
      return;
    }
  }
}

// 1-bit masks only: the point is taken into texture space by the inverse placement shifted by the
// hotspot, centred on the picture, and that pixel's bit is returned; outside the picture the
// result is 0.
s32 RTexture::HitTestMask(const s32 point[2], const RMatrix& placement, const s16 hotspot[2]) const {
  if (!m_image || m_image->bpp != 1) return 0;
  RMatrix inverse;
  inverse.SetInverse(placement);
  inverse.t[0] += hotspot[0];
  inverse.t[1] += hotspot[1];
  RVector p;
  p.Set(static_cast<f32>(point[0]), static_cast<f32>(point[1]), 0.0f);
  MulVectorMatrix(&p, &p, &inverse);
  const s32 width = m_image->width, height = m_image->height;
  // Picture centre is 0: width 32 and p.x -16.5 floor to -17, plus 16 gives -1, which lies
  // outside.
  s32 px = static_cast<s32>(std::floor(p.x)) + width / 2;
  s32 py = static_cast<s32>(std::floor(p.y)) + height / 2;
  if (px < 0 || py < 0 || px >= width || py >= height) return 0;
  const u8* pixels = m_image->GetFramePixels(m_currentFrame);
  if (!pixels) return 0;
  const u32 stride = (static_cast<u32>(width) + 7) / 8;
  // Bits run from the high bit down: px 9 reads byte 1, shift 6.
  return (pixels[static_cast<size_t>(py) * stride + px / 8] >> (7 - (px & 7))) & 1;
}

bool RTexture::IsPowerOfTwo() const {
  return m_image && IsPowerOfTwoValue(m_image->width) && IsPowerOfTwoValue(m_image->height);
}

// 0 when there is no image, the frame is out of range or its texture has not been created.
u32 RTexture::GetGLTexture() const {
  if (!m_image || m_currentFrame < 0 || m_currentFrame >= m_image->GetFrameCount()) return 0;
  return m_image->frames[m_currentFrame].glTexture;
}

// Only for a listed image held by one reference whose current frame is already uploaded; the GL
// texture stays, the CPU pixels go.
bool RTexture::FreeUploadedPixels() {
  if (!m_image || m_ownsImage || m_image->refCount != 1) return false;
  if (m_currentFrame < 0 || m_currentFrame >= m_image->GetFrameCount()) return false;
  RImage::Frame& frame = m_image->frames[m_currentFrame];
  if (!frame.glTexture || !frame.pixels) return false;
  std::free(frame.pixels);
  frame.pixels = nullptr;
#if defined(__GLIBC__)
  // The C library raises its threshold for mapping large blocks of their own
  // as such blocks are freed, so by now a picture's block mostly lies inside
  // the heap, where free alone keeps its pages: they are handed back here.
  malloc_trim(0);
#endif
  return true;
}

// Creates the current frame's texture once and caches its id in the frame; later calls return that
// id.
u32 RTexture::CreateGLTexture(bool mipmapped) {
  if (!m_image || m_currentFrame < 0 || m_currentFrame >= m_image->GetFrameCount()) return 0;
  RImage::Frame& frame = m_image->frames[m_currentFrame];
  if (frame.glTexture) return frame.glTexture;
  const u32 bits = m_image->bpp;
  if (!frame.pixels || !(bits == 1 || bits == 4 || bits == 8 || bits == 32)) return 0;

  GLuint id = 0;
  glGenTextures(1, &id);
  if (!id) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (m_flags & TEXTURE_REPEAT_U) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (m_flags & TEXTURE_REPEAT_V) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  // Mip levels are used only when asked for and the image has more than one; a single mipmapped
  // level gets linear filtering, unmipmapped gets nearest.
  u32 levels = mipmapped && m_image->mipLevels > 1 ? m_image->mipLevels : 1;
  frame.glTexture = id;
  if (levels < 2) {
    GLint filter = mipmapped ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  }
  // The texture is made from the canvas; palettised levels are expanded to RGBA.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // Rows are taken tightly packed, as ExpandLevel writes them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::vector<u8> expanded;
  u32 w = m_image->canvasWidth, h = m_image->canvasHeight;
  for (u32 level = 0; level < levels; ++level) {
    const u8* pixels = frame.pixels + m_image->GetMipOffset(m_currentFrame, level);
    if (bits != 32) {
      expanded.resize(static_cast<size_t>(w) * h * 4);
      ExpandLevel(pixels, w, h, bits, m_image->palette, m_image->paletteCount, GetKeyMode(),
                  expanded.data());
      pixels = expanded.data();
    }
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, w, h, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels);
    // Each level halves its sides, rounding up: 5 becomes 3, then 2, then 1.
    w = (w + 1) >> 1;
    h = (h + 1) >> 1;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  return id;
}

// These report the picture size, not the canvas, and 0 without an image.
s32 RTexture::GetWidth() const { return m_image ? m_image->width : 0; }
s32 RTexture::GetHeight() const { return m_image ? m_image->height : 0; }
s32 RTexture::GetBitsPerPixel() const { return m_image ? m_image->bpp : 0; }
s32 RTexture::GetFrameCount() const { return m_image ? m_image->GetFrameCount() : 0; }
const u32* RTexture::GetPalette() const { return m_image ? m_image->palette : nullptr; }
s32 RTexture::GetPaletteCount() const { return m_image ? m_image->paletteCount : 0; }

// An owned image is deleted only when its count falls to 1 at release, so each extra reference
// needs a matching release.
void RTexture::AddImageReference() {
  if (m_image) ++m_image->refCount;
}

// These setters write the image fields only; the pixel buffers are left as they are.
void RTexture::SetWidth(u16 width) {
  if (m_image) m_image->width = width;
}
void RTexture::SetHeight(u16 height) {
  if (m_image) m_image->height = height;
}
void RTexture::SetCanvasWidth(u16 width) {
  if (m_image) m_image->canvasWidth = width;
}
void RTexture::SetCanvasHeight(u16 height) {
  if (m_image) m_image->canvasHeight = height;
}
void RTexture::SetBitsPerPixel(u8 bits) {
  if (m_image) m_image->bpp = bits;
}
// Stores the pointer without copying the entries, so they must outlive the image's use of them.
void RTexture::SetImagePalette(u32* entries, u16 count, u8 entryBits) {
  if (!m_image) return;
  m_image->palette = entries;
  m_image->paletteCount = count;
  m_image->paletteBits = entryBits;
}
