/*
 * Captures the rendered screen in three ways: a single picture written to a file, requests queued
 * by ticket and served from one read-back, and movie frames handed to a recorder; it also paints
 * into 32-bit textures. ReadScreenRGB is the one read-back for pictures: it turns the back
 * buffer's bottom-up RGBA into top-row-first RGB, which WritePicture encodes by the file's
 * extension. Requests live in one shared CaptureState in the order they were made.
 * ServeScreenCaptures answers all pending requests of a screen from the back buffer as it stands,
 * then TrimAnswers bounds how many served ones stay. A request without a path keeps its pixels
 * until TakeScreenCapture swaps them out; a request with a path is only written.
 */
#include "engine/render/ScreenCapture.h"

#include "engine/render/GlExtensions.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RImage.h"
#include "engine/render/RMovieRecorder.h"
#include "engine/render/RTexture.h"
#include "engine/render/ToolkitImage.h"

namespace {

// A picture asked for while a frame is drawn.
struct CaptureRequest {
  u32 ticket = 0;
  s32 screen = 0;
  std::string path;  // empty: keep the pixels
  BlueRoses::ScreenCaptureDone done = nullptr;
  void* user = nullptr;
  // Set once by ServeScreenCaptures to done or failed; TakeScreenCapture accepts only done
  // requests that have no path.
  BlueRoses::ScreenCaptureState state = BlueRoses::SCREEN_CAPTURE_PENDING;
  // Filled only for a served request without a path and emptied when TakeScreenCapture swaps it
  // out, so TrimAnswers counts it as a picture until then.
  std::vector<u8> rgb;
  u32 width = 0, height = 0;
};

// Served requests remembered at most (the oldest go first), so that an
// asker that never looks costs little.
constexpr size_t kKeptAnswers = 64;
// Example: with 10 served pictures, served requests are dropped oldest first, plain answers among
// them, until 8 pictures remain; after that, only served requests without pictures are dropped,
// and only while more than 64 are served.
constexpr size_t kKeptPictures = 8;

// The name and format of the movie being captured, and the capture
// requests in the order they were made.
struct CaptureState {
  char movieName[260] = "";
  AviWriter::Format movieFormat = AviWriter::AVI_UNCOMPRESSED;
  std::vector<CaptureRequest> requests;
  // Never 0: RequestScreenCapture skips 0 when the counter wraps, so 0 never names a request.
  u32 nextTicket = 1;
};

// Built on the first call as a function-local static and shared by all the capture and movie
// functions below.
CaptureState& Capture() {
  static CaptureState s;
  return s;
}

// The screen rectangle read back: origin and size.
void ScreenRect(s32& x, s32& y, u32& w, u32& h) {
  // The origin comes from the viewport but the size from the screen, so reads cover the screen's
  // full size from the viewport's corner.
  x = BlueRoses::GetViewportX();
  y = BlueRoses::GetViewportY();
  w = BlueRoses::GetScreenWidth();
  h = BlueRoses::GetScreenHeight();
}

// Lower-case extension after the last '.' of the file part.
std::string Extension(const char* file) {
  const char* dot = nullptr;
  // A slash resets the dot, so a dot in a folder name is ignored: "shots.v2/frame" gives "" and
  // "a/b.PNG" gives "png".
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
  // Fails when there is no texture, no image, no current frame, or a frame that is not 32 bits per
  // pixel.
  if (!pixels || img->bpp != 32) {
    LogError(LOG_IMAGES, "%s: the texture has no 32-bit frame to paint", what);
    return nullptr;
  }
  return pixels;
}

// The rectangle clamped to 0 .. w, h; false when empty.
bool ClampRect(const s16* r, s32 w, s32 h, s32& x0, s32& y0, s32& x1, s32& y1) {
  // r holds x0, y0, x1, y1, with x1 and y1 exclusive; null means the whole w by h. Example: {-5,
  // 10, 300, 20} with w 256 gives 0, 10, 256, 20.
  x0 = r ? (r[0] < 0 ? 0 : r[0]) : 0;
  y0 = r ? (r[1] < 0 ? 0 : r[1]) : 0;
  x1 = r ? (r[2] < w ? r[2] : w) : w;
  y1 = r ? (r[3] < h ? r[3] : h) : h;
  return x0 < x1 && y0 < y1;
}

void UploadFrame(RTexture* t, const u8* pixels) {
  RImage* img = t->GetImage();
  // Uploads the whole canvas, not just the part that was painted.
  t->Upload(pixels, img->canvasWidth, img->canvasHeight);
}

}  // namespace

namespace BlueRoses {

s32 ReadScreenRGB(u8** out, u32* w, u32* h) {
  // Returns 0 with nothing set when out is null, or 0 with *out null (w and h still set) when the
  // size is 0. On 1, *out is a new[] buffer of w*h*3 bytes that the caller deletes.
  if (!out) return 0;
  *out = nullptr;
  s32 x, y;
  u32 sw, sh;
  ScreenRect(x, y, sw, sh);
  if (w) *w = sw;
  if (h) *h = sh;
  if (sw == 0 || sh == 0) return 0;
  std::vector<u8> rgba((size_t)sw * sh * 4);
  // Alignment 4 matches RGBA rows of w*4 bytes, so the rows come back packed with no padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, (GLsizei)sw, (GLsizei)sh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  u8* rgb = new u8[(size_t)sw * sh * 3];
  for (u32 row = 0; row < sh; ++row) {
    // OpenGL returns the bottom row first; taking rows from the end puts the top row first, and
    // each pixel's alpha byte is dropped.
    const u8* src = &rgba[(size_t)(sh - 1 - row) * sw * 4];
    u8* dst = rgb + (size_t)row * sw * 3;
    for (u32 i = 0; i < sw; ++i, src += 4, dst += 3) std::memcpy(dst, src, 3);
  }
  *out = rgb;
  return 1;
}

namespace {

// Writes a picture (R, G, B, top row first) by the name's extension.
bool WritePicture(const char* file, const u8* rgb, u32 w, u32 h) {
  const char* slash = nullptr;
  // The last slash splits off the folder, which is created first; a failure there only warns, and
  // the write is still tried.
  for (const char* p = file; *p; ++p)
    if (*p == '/' || *p == '\\') slash = p;
  if (slash && slash != file) {
    const std::string folder(file, (size_t)(slash - file));
    if (!RFile::CheckDir(folder.c_str(), true)) LogWarning(LOG_FILES, "%s: cannot make the folder", folder.c_str());
  }
  const std::string ext = Extension(file);
  // jpg and png go through the toolkit encoder at quality 100 and are written to the host path.
  // Every other extension, none included, goes to the BMP writer below unless it is tga.
  if (ext == "jpg" || ext == "png") {
    std::vector<u8> bytes;
    std::string host;
    return EncodeToolkitImage(rgb, w, h, ext == "png" ? TOOLKIT_PNG : TOOLKIT_JPEG, 100, bytes) &&
           RFile::MapToHost(file, host) && WriteHostFile(host.c_str(), bytes.data(), bytes.size());
  }
  // Our own writers: rows bottom-up, R, G, B, 255.
  u8* pixels = (u8*)std::malloc((size_t)w * h * 4);
  if (!pixels) return false;
  for (u32 row = 0; row < h; ++row) {
    // Rows are put back bottom row first, the order RImage keeps, with alpha set opaque.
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
  return ext == "tga" ? img.SaveTGA(file, 0) == 1 : img.SaveBMP(file, 0) == 1;
}

CaptureRequest* FindRequest(u32 ticket) {
  for (CaptureRequest& r : Capture().requests)
    if (r.ticket == ticket) return &r;
  return nullptr;
}

void ForgetRequest(u32 ticket) {
  std::vector<CaptureRequest>& all = Capture().requests;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].ticket == ticket) {
      all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// Drops the oldest served requests beyond what is kept.
void TrimAnswers() {
  std::vector<CaptureRequest>& all = Capture().requests;
  size_t answers = 0, pictures = 0;
  for (const CaptureRequest& r : all)
    if (r.state != SCREEN_CAPTURE_PENDING) {
      ++answers;
      if (!r.rgb.empty()) ++pictures;
    }
  // Walks oldest first while either limit is exceeded; i advances only past a kept entry, because
  // erase shifts the next entry into slot i.
  for (size_t i = 0; i < all.size() && (answers > kKeptAnswers || pictures > kKeptPictures);) {
    CaptureRequest& r = all[i];
    const bool picture = !r.rgb.empty();
    // Pending requests are never dropped. Once pictures are within their limit, pictures are kept
    // too, so only plain answers go.
    if (r.state == SCREEN_CAPTURE_PENDING || (pictures <= kKeptPictures && picture)) {
      ++i;
      continue;
    }
    if (picture) {
      LogWarning(LOG_IMAGES, "screen capture %u: its picture was never taken; dropped", r.ticket);
      --pictures;
    }
    --answers;
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

bool SaveScreenshot(const char* file) {
  if (!file || !*file) return false;
  u8* rgb = nullptr;
  u32 w = 0, h = 0;
  if (!ReadScreenRGB(&rgb, &w, &h)) return false;
  const bool ok = WritePicture(file, rgb, w, h);
  delete[] rgb;
  return ok;
}

u32 RequestScreenCapture(s32 screen, const char* jpegPath, ScreenCaptureDone done, void* user) {
  CaptureState& c = Capture();
  CaptureRequest r;
  r.ticket = c.nextTicket++;
  if (c.nextTicket == 0) c.nextTicket = 1;
  // A negative screen means the current one; any value other than 1 becomes 0.
  r.screen = screen < 0 ? GetCurrentScreen() : (screen == 1 ? 1 : 0);
  r.path = jpegPath ? jpegPath : "";
  r.done = done;
  r.user = user;
  c.requests.push_back(std::move(r));
  // Reads back() because r was moved from; the ticket comes from the stored copy.
  return c.requests.back().ticket;
}

ScreenCaptureState GetScreenCaptureState(u32 ticket) {
  const CaptureRequest* r = FindRequest(ticket);
  return r ? r->state : SCREEN_CAPTURE_UNKNOWN;
}

bool TakeScreenCapture(u32 ticket, std::vector<u8>* rgb, u32* width, u32* height) {
  CaptureRequest* r = FindRequest(ticket);
  // Requests written to a file are never taken here; they stay until trimmed or cancelled.
  if (!r || r->state != SCREEN_CAPTURE_DONE || !r->path.empty()) return false;
  if (width) *width = r->width;
  if (height) *height = r->height;
  // With rgb null, the pixels are discarded along with the request.
  if (rgb) rgb->swap(r->rgb);
  ForgetRequest(ticket);
  return true;
}

void CancelScreenCapture(u32 ticket) { ForgetRequest(ticket); }

bool HasScreenCaptureRequests(s32 screen) {
  for (const CaptureRequest& r : Capture().requests)
    if (r.state == SCREEN_CAPTURE_PENDING && r.screen == screen) return true;
  return false;
}

void ServeScreenCaptures(s32 screen) {
  if (!HasScreenCaptureRequests(screen)) return;
  u8* rgb = nullptr;
  u32 w = 0, h = 0;
  // One read serves every pending request of this screen; owned frees the buffer on every path.
  const bool read = ReadScreenRGB(&rgb, &w, &h) && rgb;
  std::unique_ptr<u8[]> owned(rgb);
  if (!read) LogError(LOG_IMAGES, "screen capture: screen %d gave no picture", static_cast<int>(screen));
  struct Answer {
    ScreenCaptureDone done;
    u32 ticket;
    bool ok;
    void* user;
  };
  std::vector<Answer> answers;
  for (CaptureRequest& r : Capture().requests) {
    if (r.state != SCREEN_CAPTURE_PENDING || r.screen != screen) continue;
    bool ok = read;
    // After a failed read, every request is marked failed and nothing is written.
    if (ok && !r.path.empty()) {
      ok = WritePicture(r.path.c_str(), owned.get(), w, h);
      if (!ok) LogError(LOG_IMAGES, "%s: the screen capture cannot be written", r.path.c_str());
    } else if (ok) {
      r.rgb.assign(owned.get(), owned.get() + (size_t)w * h * 3);
      r.width = w;
      r.height = h;
    }
    r.state = ok ? SCREEN_CAPTURE_DONE : SCREEN_CAPTURE_FAILED;
    // Callback, ticket and user are copied out because TrimAnswers may erase the request, and a
    // callback may grow or shrink the vector.
    if (r.done) answers.push_back({r.done, r.ticket, ok, r.user});
  }
  TrimAnswers();
  // Last: a callback may ask again or cancel.
  for (const Answer& a : answers) a.done(a.ticket, a.ok, a.user);
}

void SetMovieFormat(AviWriter::Format format) { Capture().movieFormat = format; }

RMovieRecorder* StartMovie(const char* file, u32 unused, u32 screensPerFrame) {
  RMovieRecorder* r = new RMovieRecorder;
  r->SetFormat(Capture().movieFormat);
  s32 x, y;
  u32 w, h;
  ScreenRect(x, y, w, h);
  // Opened at 30 frames per second with the current screen size; RecordMovieFrame skips any later
  // frame whose size differs.
  if (!file || !r->Open(unused, file, 30, (s32)w, (s32)h, (s32)screensPerFrame)) {
    Capture().movieName[0] = 0;
    delete r;
    return nullptr;
  }
  // Names longer than 259 characters are cut. The name stays until StopMovie or a failed
  // StartMovie clears it.
  std::strncpy(Capture().movieName, file, sizeof Capture().movieName - 1);
  Capture().movieName[sizeof Capture().movieName - 1] = 0;
  return r;
}

s32 RecordMovieFrame(RMovieRecorder* r) {
  if (!r) return 0;
  // With no buffer, or a screen size that no longer matches the recorder's, the frame is skipped
  // silently; the result is 1 either way.
  if (u8* buffer = r->GetReadBuffer()) {
    s32 x, y;
    u32 w, h;
    ScreenRect(x, y, w, h);
    if ((s32)w == r->GetWidth() && (s32)h == r->GetHeight()) {
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadBuffer(GL_BACK);
      // Unlike ReadScreenRGB, the RGBA rows go to the recorder as read, bottom row first.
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

// A zero argument always gives the empty string.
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
  // The clip is clamped to the destination's width and height, while pixels are addressed through
  // the canvas size, flipped because rows are stored bottom-up.
  if (ClampRect(clip, dw, dh, x0, y0, x1, y1)) {
    for (s32 sy = 0; sy < sh; ++sy) {
      const s32 dy = pos[1] + sy;
      if (dy < y0 || dy >= y1) continue;
      for (s32 sx = 0; sx < sw; ++sx) {
        const s32 dx = pos[0] + sx;
        if (dx < x0 || dx >= x1) continue;
        const u8 v = s[((size_t)(sch - 1 - sy) * sstride + sx) * 4];  // rows stored bottom-up
        // The first byte of each source pixel acts as a brightness: zero leaves the destination
        // pixel alone.
        if (!v) continue;
        u8* p = d + ((size_t)(dch - 1 - dy) * dstride + dx) * 4;
        for (int c = 0; c < 3; ++c)
          if (p[c] < v) p[c] = v;
        p[3] = 0xFF;
      }
    }
  }
  // Uploaded even when the clamped clip is empty.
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
