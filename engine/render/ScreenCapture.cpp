#include "engine/render/ScreenCapture.h"

#include "engine/render/GlExtensions.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RImage.h"
#include "engine/render/RMovieRecorder.h"
#include "engine/render/RTexture.h"
#include "engine/render/ToolkitImage.h"

namespace {

// The name and format of the movie being captured.
struct CaptureState {
  char movieName[260] = "";
  AviWriter::Format movieFormat = AviWriter::AVI_UNCOMPRESSED;
};

CaptureState& Capture() {
  static CaptureState s;
  return s;
}

// The screen rectangle read back: origin and size.
void ScreenRect(s32& x, s32& y, u32& w, u32& h) {
  x = BlueRoses::GetViewportX();
  y = BlueRoses::GetViewportY();
  w = BlueRoses::GetScreenWidth();
  h = BlueRoses::GetScreenHeight();
}

// Lower-case extension after the last '.' of the file part.
std::string Extension(const char* file) {
  const char* dot = nullptr;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') dot = nullptr;
    else if (*p == '.') dot = p;
  }
  std::string ext = dot ? dot + 1 : "";
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return ext;
}

// The frame of a 32-bit texture, or null (with a log line).
u8* PaintablePixels(RTexture* t, const char* what) {
  RImage* img = t ? t->GetImage() : nullptr;
  u8* pixels = img ? img->GetFramePixels(t->GetCurrentFrame()) : nullptr;
  if (!pixels || img->bpp != 32) {
    LogError(LOG_IMAGES, "%s: the texture has no 32-bit frame to paint", what);
    return nullptr;
  }
  return pixels;
}

// The rectangle clamped to 0 .. w, h; false when empty.
bool ClampRect(const s16* r, s32 w, s32 h, s32& x0, s32& y0, s32& x1, s32& y1) {
  x0 = r ? (r[0] < 0 ? 0 : r[0]) : 0;
  y0 = r ? (r[1] < 0 ? 0 : r[1]) : 0;
  x1 = r ? (r[2] < w ? r[2] : w) : w;
  y1 = r ? (r[3] < h ? r[3] : h) : h;
  return x0 < x1 && y0 < y1;
}

void UploadFrame(RTexture* t, const u8* pixels) {
  RImage* img = t->GetImage();
  t->Upload(pixels, img->canvasWidth, img->canvasHeight);
}

}  // namespace

namespace BlueRoses {

s32 ReadScreenRGB(u8** out, u32* w, u32* h) {
  if (!out) return 0;
  *out = nullptr;
  s32 x, y;
  u32 sw, sh;
  ScreenRect(x, y, sw, sh);
  if (w) *w = sw;
  if (h) *h = sh;
  if (sw == 0 || sh == 0) return 0;
  std::vector<u8> rgba((size_t)sw * sh * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, (GLsizei)sw, (GLsizei)sh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  u8* rgb = new u8[(size_t)sw * sh * 3];
  for (u32 row = 0; row < sh; ++row) {
    const u8* src = &rgba[(size_t)(sh - 1 - row) * sw * 4];
    u8* dst = rgb + (size_t)row * sw * 3;
    for (u32 i = 0; i < sw; ++i, src += 4, dst += 3) std::memcpy(dst, src, 3);
  }
  *out = rgb;
  return 1;
}

bool SaveScreenshot(const char* file) {
  if (!file || !*file) return false;
  const char* slash = nullptr;
  for (const char* p = file; *p; ++p)
    if (*p == '/' || *p == '\\') slash = p;
  if (slash && slash != file) {
    const std::string folder(file, (size_t)(slash - file));
    if (!RFile::CheckDir(folder.c_str(), true)) LogWarning(LOG_FILES, "%s: cannot make the folder", folder.c_str());
  }
  u8* rgb = nullptr;
  u32 w = 0, h = 0;
  if (!ReadScreenRGB(&rgb, &w, &h)) return false;
  const std::string ext = Extension(file);
  bool ok = false;
  if (ext == "jpg" || ext == "png") {
    std::vector<u8> bytes;
    std::string host;
    ok = EncodeToolkitImage(rgb, w, h, ext == "png" ? TOOLKIT_PNG : TOOLKIT_JPEG, 100, bytes) &&
         RFile::MapToHost(file, host) && WriteHostFile(host.c_str(), bytes.data(), bytes.size());
  } else {
    // Our own writers: rows bottom-up, R, G, B, 255.
    u8* pixels = (u8*)std::malloc((size_t)w * h * 4);
    if (pixels) {
      for (u32 row = 0; row < h; ++row) {
        const u8* src = rgb + (size_t)(h - 1 - row) * w * 3;
        u8* dst = pixels + (size_t)row * w * 4;
        for (u32 i = 0; i < w; ++i, src += 3, dst += 4) {
          std::memcpy(dst, src, 3);
          dst[3] = 255;
        }
      }
      RImage img;
      img.AttachPixels(pixels, (u16)w, (u16)h, 32);
      img.sourceBpp = ext == "tga" ? 32 : 24;
      ok = ext == "tga" ? img.SaveTGA(file, 0) == 1 : img.SaveBMP(file, 0) == 1;
    }
  }
  delete[] rgb;
  return ok;
}

void SetMovieFormat(AviWriter::Format format) { Capture().movieFormat = format; }

RMovieRecorder* StartMovie(const char* file, u32 unused, u32 screensPerFrame) {
  RMovieRecorder* r = new RMovieRecorder;
  r->SetFormat(Capture().movieFormat);
  s32 x, y;
  u32 w, h;
  ScreenRect(x, y, w, h);
  if (!file || !r->Open(unused, file, 30, (s32)w, (s32)h, (s32)screensPerFrame)) {
    Capture().movieName[0] = 0;
    delete r;
    return nullptr;
  }
  std::strncpy(Capture().movieName, file, sizeof Capture().movieName - 1);
  Capture().movieName[sizeof Capture().movieName - 1] = 0;
  return r;
}

s32 RecordMovieFrame(RMovieRecorder* r) {
  if (!r) return 0;
  if (u8* buffer = r->GetReadBuffer()) {
    s32 x, y;
    u32 w, h;
    ScreenRect(x, y, w, h);
    if ((s32)w == r->GetWidth() && (s32)h == r->GetHeight()) {
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadBuffer(GL_BACK);
      glReadPixels(x, y, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
      r->WriteFrame();
    }
  }
  return 1;
}

void StopMovie(RMovieRecorder* r) {
  if (!r) return;
  r->Stop();
  delete r;
  Capture().movieName[0] = 0;
}

bool IsMovieRecording(RMovieRecorder* r) { return r && r->IsOpen(); }

const char* GetMovieName(u32 any) { return any ? Capture().movieName : ""; }

void BlitTexture(RTexture* dst, RTexture* src, const s32 pos[2], u32 unused, const s16 clip[4]) {
  (void)unused;
  u8* d = PaintablePixels(dst, "BlitTexture");
  const u8* s = PaintablePixels(src, "BlitTexture");
  if (!d || !s || !pos) return;
  const RImage* di = dst->GetImage();
  const RImage* si = src->GetImage();
  const s32 dw = di->width, dh = di->height, dstride = di->canvasWidth, dch = di->canvasHeight;
  const s32 sw = si->width, sh = si->height, sstride = si->canvasWidth, sch = si->canvasHeight;
  s32 x0, y0, x1, y1;
  if (ClampRect(clip, dw, dh, x0, y0, x1, y1)) {
    for (s32 sy = 0; sy < sh; ++sy) {
      const s32 dy = pos[1] + sy;
      if (dy < y0 || dy >= y1) continue;
      for (s32 sx = 0; sx < sw; ++sx) {
        const s32 dx = pos[0] + sx;
        if (dx < x0 || dx >= x1) continue;
        const u8 v = s[((size_t)(sch - 1 - sy) * sstride + sx) * 4];  // rows stored bottom-up
        if (!v) continue;
        u8* p = d + ((size_t)(dch - 1 - dy) * dstride + dx) * 4;
        for (int c = 0; c < 3; ++c)
          if (p[c] < v) p[c] = v;
        p[3] = 0xFF;
      }
    }
  }
  UploadFrame(dst, d);
}

void FillTexture(RTexture* t, const s16 rect[4], u32 colour) {
  u8* d = PaintablePixels(t, "FillTexture");
  if (!d) return;
  const RImage* img = t->GetImage();
  s32 x0, y0, x1, y1;
  if (ClampRect(rect, img->width, img->height, x0, y0, x1, y1)) {
    for (s32 y = y0; y < y1; ++y)
      for (s32 x = x0; x < x1; ++x)
        RImage::WriteU32(d + ((size_t)(img->canvasHeight - 1 - y) * img->canvasWidth + x) * 4, colour);
  }
  UploadFrame(t, d);
}

}  // namespace BlueRoses
