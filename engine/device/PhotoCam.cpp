#include "engine/device/PhotoCam.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/videoio.hpp>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RMultithreading.h"

namespace {

constexpr const char kCascadeName[] = "/haarcascade_frontalface_alt.xml";
constexpr size_t kPixels = static_cast<size_t>(PhotoCam::kWidth) * PhotoCam::kHeight;

// The face search. A face is at least an eighth of the frame's height (a
// player in front of the screen fills far more), windows grow by a fifth
// from one size to the next, and three neighbouring windows make a face.
// Around the last face the search first looks at the face's own area grown
// by half its size each way, at three quarters to one and a half times its
// size; only when that finds nothing is the whole frame searched.
constexpr double kScaleStep = 1.2;
constexpr int kNeighbours = 3;
constexpr int kMinFaceDivisor = 8;
constexpr int kCascadeWindow = 20;  // the cascade's own window
// A frame whose 40 x 30 thumbnail differs from the last one's by less than
// this mean grey step counts as unmoved: after a search, such a frame keeps
// the face of the last one without a search of its own.
constexpr int kThumbW = 40, kThumbH = 30;
constexpr double kStillMeanStep = 2.0;

// Hooks and the configured source, shared by every camera.
struct Shared {
  std::mutex lock;
  PhotoCam::TextureUploader uploader = nullptr;
  PhotoCam::ScreenSizeQuery screenSize = nullptr;
  PhotoCam::DebugLinePrinter debugLine = nullptr;
  std::string source;
};

Shared& Globals() {
  static Shared shared;
  return shared;
}

std::string ConfiguredSource() {
  Shared& g = Globals();
  std::lock_guard<std::mutex> hold(g.lock);
  return g.source;
}

void LogicalScreenSize(s32* width, s32* height) {
  PhotoCam::ScreenSizeQuery query;
  {
    Shared& g = Globals();
    std::lock_guard<std::mutex> hold(g.lock);
    query = g.screenSize;
  }
  s32 size[2] = {0, 0};
  if (query) query(size);
  *width = size[0];
  *height = size[1];
  if (*width <= 0 || *height <= 0) {
    *width = GetScreenWidth(GetPlatform());
    *height = GetScreenHeight(GetPlatform());
  }
}

PhotoCam::DebugLinePrinter DebugPrinter() {
  Shared& g = Globals();
  std::lock_guard<std::mutex> hold(g.lock);
  return g.debugLine;
}

// An OpenCV error as one line: its description without the decorations
// (what() spans lines).
std::string Reason(const cv::Exception& e) {
  std::string text = e.err.empty() ? std::string("OpenCV error") : e.err;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

s16 ToS16(f64 v) {
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<s16>(v);  // truncated toward zero
}

}  // namespace

struct PhotoCam::State {
  // Settings, written on the GUI thread before the capture thread starts or
  // read by it as atomics.
  std::atomic<bool> enabled{false};
  std::atomic<bool> running{false};
  std::atomic<bool> faceDetectOn{false};
  bool initialised = false;
  bool active = false;
  u32 cameraIndex = 0;
  PhotoCamParams params;
  RTexture* texture = nullptr;

  // What the capture thread publishes, under the frame lock.
  RMutex frameLock;
  std::unique_ptr<u8[]> cached;  // kPixels x 4 bytes, the last complete frame
  bool faceFound = false;
  s16 faceRect[4] = {0, 0, 0, 0};

  // The capture thread's own (the GUI thread touches them only while no
  // thread runs).
  std::unique_ptr<u8[]> internal;  // kPixels x 4 bytes, the frame being made
  cv::VideoCapture capture;
  cv::Mat still;      // a still-image source keeps its one frame
  bool isStill = false;
  bool isFile = false;
  cv::Mat frame;      // the last frame taken from the source
  cv::Mat scaled;     // the 320 x 240 copy of a frame of another size
  cv::Mat converted;  // a frame brought to three channels
  std::atomic<bool> sourceOpen{false};
  std::atomic<bool> haveFrame{false};
  cv::CascadeClassifier cascade;
  bool cascadeTried = false;
  bool cascadeLoaded = false;
  cv::Mat grey;          // the frame searched, one channel
  cv::Mat thumb;         // its thumbnail, to tell an unmoved frame
  cv::Mat lastThumb;     // the previous frame's
  bool searchedLast = false;   // the previous frame was searched
  bool lastFound = false;      // and that search found a face...
  cv::Rect lastFace;           // ...here, in frame pixels
  bool allocationReported = false;

  // The capture thread and its interruptible sleep.
  RThread thread;
  bool openOnThread = false;  // the background start: the thread opens the source
  std::mutex sleepLock;
  std::condition_variable wake;
  bool stopRequest = false;

  void Reset() {
    enabled = false;
    running = false;
    faceDetectOn = false;
    initialised = false;
    active = false;
    cameraIndex = 0;
    params = PhotoCamParams();
    texture = nullptr;
    {
      RMutexLock hold(frameLock);
      faceFound = false;
      std::memset(faceRect, 0, sizeof faceRect);
    }
  }

  bool OpenSource();
  void ReleaseSource();
  // Takes the source's next frame into the working image; false without one.
  bool CaptureFrame();
  // Converts the working image into the shown frame (skipped when a buffer
  // cannot be allocated).
  void Publish();
  void DetectFace();
  bool LoadCascade();
  bool StartThread(const PhotoCamParams* newParams, u32 priority, bool openThere);
  static u32 ThreadMain(uintptr_t arg);
};

bool PhotoCam::State::OpenSource() {
  if (sourceOpen) return true;
  const std::string path = ConfiguredSource();
  isStill = isFile = false;
  try {
    if (!path.empty()) {
      if (::access(path.c_str(), R_OK) != 0) {
        LogError(LOG_DEVICES, "PhotoCam: %s: cannot open the file: %s", path.c_str(), std::strerror(errno));
        return false;
      }
      if (cv::haveImageReader(path)) {
        still = cv::imread(path, cv::IMREAD_COLOR);
        if (still.empty()) {
          LogError(LOG_DEVICES, "PhotoCam: %s: cannot read the picture", path.c_str());
          return false;
        }
        isStill = true;
      } else {
        // Files go to the FFmpeg reader only: the other back-ends probe
        // devices and plug-ins for any name they are given.
        if (!capture.open(path, cv::CAP_FFMPEG)) {
          LogError(LOG_DEVICES, "PhotoCam: %s: cannot open the video", path.c_str());
          return false;
        }
        isFile = true;
      }
    } else {
      if (!capture.open(0)) {
        LogWarning(LOG_DEVICES, "PhotoCam: camera 0 cannot be opened");
        return false;
      }
      capture.set(cv::CAP_PROP_FRAME_WIDTH, kWidth);
      capture.set(cv::CAP_PROP_FRAME_HEIGHT, kHeight);
      capture.set(cv::CAP_PROP_FPS, 30);
    }
  } catch (const cv::Exception& e) {
    LogError(LOG_DEVICES, "PhotoCam: %s: cannot open the source: %s", path.empty() ? "camera 0" : path.c_str(),
             Reason(e).c_str());
    capture.release();
    still.release();
    return false;
  }
  sourceOpen = true;
  return true;
}

void PhotoCam::State::ReleaseSource() {
  try {
    capture.release();
  } catch (const cv::Exception& e) {
    LogError(LOG_DEVICES, "PhotoCam: releasing the source: %s", Reason(e).c_str());
  }
  still.release();
  frame.release();
  isStill = isFile = false;
  sourceOpen = false;
  haveFrame = false;
  // A new source starts with a search of its whole first frame.
  lastThumb.release();
  searchedLast = false;
  lastFound = false;
}

bool PhotoCam::State::CaptureFrame() {
  if (!sourceOpen) return false;
  const cv::Mat* image = nullptr;
  try {
    if (isStill) {
      image = &still;
    } else {
      if (!capture.read(frame) || frame.empty()) {
        // A video file starts again at its end; a camera just has no frame.
        if (!isFile || !capture.set(cv::CAP_PROP_POS_FRAMES, 0) || !capture.read(frame) || frame.empty())
          return false;
      }
      image = &frame;
    }
    if (image->depth() != CV_8U) {
      LogError(LOG_DEVICES, "PhotoCam: frames of depth %d are not supported", image->depth());
      return false;
    }
    if (image->channels() == 1 || image->channels() == 4) {
      cv::cvtColor(*image, converted, image->channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
      image = &converted;
    } else if (image->channels() != 3) {
      LogError(LOG_DEVICES, "PhotoCam: frames of %d channels are not supported", image->channels());
      return false;
    }
    if (image->cols != kWidth || image->rows != kHeight) {
      cv::resize(*image, scaled, cv::Size(kWidth, kHeight), 0.0, 0.0, cv::INTER_NEAREST);
      image = &scaled;
    }
  } catch (const cv::Exception& e) {
    LogError(LOG_DEVICES, "PhotoCam: taking a frame: %s", Reason(e).c_str());
    return false;
  }
  // The working image for the face search: the frame itself at 320 x 240.
  if (image != &scaled) scaled = *image;
  Publish();
  haveFrame = true;  // only now, so that a frame seen is a frame to upload
  return true;
}

void PhotoCam::State::Publish() {
  if (!internal) internal.reset(new (std::nothrow) u8[kPixels * 4]);
  if (!internal) {
    if (!allocationReported) LogError(LOG_DEVICES, "PhotoCam: out of memory for a frame");
    allocationReported = true;
    return;
  }
  // Rows come top down; the texture wants the bottom row first, mirrored:
  // output pixel k is input pixel kPixels - 1 - k.
  for (s32 y = 0; y < kHeight; ++y) {
    const u8* in = scaled.ptr<u8>(y);
    u8* out = internal.get() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + (kWidth - 1)) * 4;
    for (s32 x = 0; x < kWidth; ++x, in += 3, out -= 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = 255;
    }
  }
  RMutexLock hold(frameLock);
  if (!cached) cached.reset(new (std::nothrow) u8[kPixels * 4]);
  if (!cached) {
    if (!allocationReported) LogError(LOG_DEVICES, "PhotoCam: out of memory for a frame");
    allocationReported = true;
    return;
  }
  std::memcpy(cached.get(), internal.get(), kPixels * 4);
}

bool PhotoCam::State::LoadCascade() {
  if (cascadeTried) return cascadeLoaded;
  cascadeTried = true;
  std::string path;
  if (!RFile::MapToHost(kCascadeName, path)) {
    LogError(LOG_DEVICES, "PhotoCam: %s: no host path; face detection off", kCascadeName);
    return false;
  }
  if (::access(path.c_str(), R_OK) != 0) {
    LogError(LOG_DEVICES, "PhotoCam: %s: cannot open the face cascade: %s; face detection off", path.c_str(),
             std::strerror(errno));
    return false;
  }
  try {
    cascadeLoaded = cascade.load(path) && !cascade.empty();
  } catch (const cv::Exception& e) {
    LogError(LOG_DEVICES, "PhotoCam: %s: not a face cascade (%s); face detection off", path.c_str(),
             Reason(e).c_str());
    return false;
  }
  if (!cascadeLoaded)
    LogError(LOG_DEVICES, "PhotoCam: %s: not a face cascade; face detection off", path.c_str());
  return cascadeLoaded;
}

namespace {

// The first face the cascade finds in part of a grey frame, between the
// sizes given, in the frame's pixels; false without one.
bool SearchFaces(cv::CascadeClassifier& cascade, const cv::Mat& grey, const cv::Rect& area, int minSize, int maxSize,
                 cv::Rect* face) {
  if (area.width < minSize || area.height < minSize) return false;
  std::vector<cv::Rect> faces;
  cascade.detectMultiScale(grey(area), faces, kScaleStep, kNeighbours, 0, cv::Size(minSize, minSize),
                           maxSize > 0 ? cv::Size(maxSize, maxSize) : cv::Size());
  if (faces.empty()) return false;
  *face = faces[0] + area.tl();
  return true;
}

}  // namespace

void PhotoCam::State::DetectFace() {
  if (!faceDetectOn || !params.faceDetect || !haveFrame || scaled.empty()) return;
  if (!LoadCascade()) {
    faceDetectOn = false;
    return;
  }
  cv::Rect r;
  bool found = false;
  try {
    cv::cvtColor(scaled, grey, cv::COLOR_BGR2GRAY);
    // An unmoved frame right after a searched one keeps that search's face.
    cv::resize(grey, thumb, cv::Size(kThumbW, kThumbH), 0.0, 0.0, cv::INTER_AREA);
    const bool unmoved = !lastThumb.empty() && cv::norm(thumb, lastThumb, cv::NORM_L1) <
                                                   kStillMeanStep * static_cast<double>(kThumbW * kThumbH);
    cv::swap(thumb, lastThumb);
    if (unmoved && searchedLast) {
      searchedLast = false;
      if (!lastFound) return;
      r = lastFace;
      found = true;
    } else {
      searchedLast = true;
      const int minFace = std::max(kCascadeWindow, grey.rows / kMinFaceDivisor);
      const cv::Rect frameArea(0, 0, grey.cols, grey.rows);
      if (lastFound) {
        const int grow = lastFace.width / 2;
        const cv::Rect around =
            cv::Rect(lastFace.x - grow, lastFace.y - grow, lastFace.width + 2 * grow, lastFace.height + 2 * grow) &
            frameArea;
        found = SearchFaces(cascade, grey, around, std::max(minFace, lastFace.width * 3 / 4),
                            lastFace.width * 3 / 2, &r);
      }
      if (!found) found = SearchFaces(cascade, grey, frameArea, minFace, 0, &r);
      lastFound = found;
      if (found) lastFace = r;
    }
  } catch (const cv::Exception& e) {
    LogError(LOG_DEVICES, "PhotoCam: face detection failed: %s; face detection off", Reason(e).c_str());
    faceDetectOn = false;
    return;
  }
  if (!found) return;  // the last face stays
  s32 screenW = 0, screenH = 0;
  LogicalScreenSize(&screenW, &screenH);
  // The face's corners in the shown picture (mirrored left to right), then in
  // screen pixels from the centre with y up.
  const f64 w = screenW, h = screenH, iw = scaled.cols, ih = scaled.rows;
  const f64 shownLeft = iw - (r.x + r.width), shownRight = iw - r.x;
  s16 rect[4];
  rect[0] = ToS16(shownLeft / iw * w - w * 0.5);
  rect[1] = ToS16(h * 0.5 - r.y / ih * h);
  rect[2] = ToS16(shownRight / iw * w - w * 0.5);
  rect[3] = ToS16(h * 0.5 - (r.y + r.height) / ih * h);
  RMutexLock hold(frameLock);
  std::memcpy(faceRect, rect, sizeof rect);
  faceFound = true;
}

u32 PhotoCam::State::ThreadMain(uintptr_t arg) {
  State* s = reinterpret_cast<State*>(arg);
  if (s->openOnThread) s->OpenSource();
  for (;;) {
    if (s->running && s->enabled) {
      if (s->CaptureFrame()) s->DetectFace();
    }
    std::unique_lock<std::mutex> hold(s->sleepLock);
    if (s->wake.wait_for(hold, std::chrono::milliseconds(kFramePeriodMs), [s] { return s->stopRequest; }))
      break;
  }
  return 0;
}

// ---------------------------------------------------------------------------

PhotoCam::PhotoCam() : state(new State) {}

PhotoCam::~PhotoCam() { Destroy(); }

bool PhotoCam::Init(const PhotoCamParams& params) {
  if (state->initialised) {
    LogError(LOG_DEVICES, "PhotoCam:Init: camera %d already initialized", static_cast<int>(state->cameraIndex));
    return true;
  }
  state->Reset();
  state->cameraIndex = params.cameraIndex;
  state->params = params;
  state->initialised = true;
  return true;
}

bool PhotoCam::State::StartThread(const PhotoCamParams* newParams, u32 priority, bool openThere) {
  if (!initialised || active) return false;
  if (newParams) params = *newParams;
  openOnThread = openThere;
  if (!openThere) OpenSource();
  {
    std::lock_guard<std::mutex> hold(sleepLock);
    stopRequest = false;
  }
  if (!thread.Create(&State::ThreadMain, priority, kThreadStack, reinterpret_cast<uintptr_t>(this), 0, "PhotoCam")) {
    LogError(LOG_DEVICES, "PhotoCam::Start: cannot start the capture thread");
    ReleaseSource();
    return false;
  }
  running = true;
  if (params.faceDetect) faceDetectOn = true;
  thread.Resume();
  active = true;
  return true;
}

bool PhotoCam::Start(const PhotoCamParams* params) { return state->StartThread(params, kThreadPriority, false); }

bool PhotoCam::StartInBackground(const PhotoCamParams* params) {
  return state->StartThread(params, kBackgroundPriority, true);
}

bool PhotoCam::Stop() {
  State& s = *state;
  if (!s.initialised) {
    LogInfo(LOG_DEVICES, "PhotoCam::Stop: Cam is not active!");
    return false;
  }
  if (s.thread.IsCreated()) {
    {
      std::lock_guard<std::mutex> hold(s.sleepLock);
      s.stopRequest = true;
    }
    s.wake.notify_all();
    s.thread.Join();
  }
  s.ReleaseSource();
  s.running = false;
  s.active = false;
  return true;
}

void PhotoCam::Close() {
  State& s = *state;
  if (s.initialised) Stop();
  {
    RMutexLock hold(s.frameLock);
    s.cached.reset();
  }
  s.internal.reset();
  s.Reset();
}

void PhotoCam::Destroy() {
  Close();
  state->scaled.release();
  state->converted.release();
}

void PhotoCam::SetEnabled(bool enabled) { state->enabled = enabled; }
bool PhotoCam::IsEnabled() const { return state->enabled; }
bool PhotoCam::IsInitialized() const { return state->initialised; }
bool PhotoCam::IsActive() const { return state->active; }
bool PhotoCam::IsRunning() const { return state->running; }
bool PhotoCam::IsSourceOpen() const { return state->sourceOpen; }
bool PhotoCam::HasFrame() const { return state->sourceOpen && state->haveFrame; }
u32 PhotoCam::GetCameraIndex() const { return state->cameraIndex; }

void PhotoCam::EnableFaceDetection() {
  if (state->initialised) state->faceDetectOn = true;
}

void PhotoCam::SetTexture(RTexture* texture) { state->texture = texture; }
RTexture* PhotoCam::GetTexture() const { return state->texture; }

const u8* PhotoCam::GetCachedPicture() const {
  RMutexLock hold(state->frameLock);
  return state->cached.get();
}

bool PhotoCam::CopyPicture(u8* out) const {
  RMutexLock hold(state->frameLock);
  if (!out || !state->cached) return false;
  std::memcpy(out, state->cached.get(), kPixels * 4);
  return true;
}

void PhotoCam::UpdateTexture() {
  TextureUploader uploader;
  {
    Shared& g = Globals();
    std::lock_guard<std::mutex> hold(g.lock);
    uploader = g.uploader;
  }
  State& s = *state;
  if (!s.texture || !uploader) return;
  RMutexLock hold(s.frameLock);
  if (s.cached) uploader(s.texture, s.cached.get(), kWidth, kHeight);
}

bool PhotoCam::GetFaceRect(s16 rect[4]) const {
  RMutexLock hold(state->frameLock);
  std::memcpy(rect, state->faceRect, sizeof state->faceRect);
  return state->faceFound;
}

bool PhotoCam::IsFaceFound() const {
  RMutexLock hold(state->frameLock);
  return state->faceFound;
}

void PhotoCam::ClearFaceFound() {
  RMutexLock hold(state->frameLock);
  state->faceFound = false;
}

bool PhotoCam::GetFaceCenter(s32* x, s32* y) const {
  s16 r[4];
  const bool found = GetFaceRect(r);
  *x = (r[2] - r[0]) / 2 + r[0];
  *y = (r[3] - r[1]) / 2 + r[1];
  if (DebugLinePrinter printer = DebugPrinter()) {
    char line[64];
    std::snprintf(line, sizeof line, "FaceDetect Rect %d,%d,%d,%d", r[0], r[1], r[2], r[3]);
    printer(line);
    std::snprintf(line, sizeof line, "FaceDetect center %d,%d", static_cast<int>(*x), static_cast<int>(*y));
    printer(line);
  }
  return found;
}

bool PhotoCam::CaptureOnce() {
  State& s = *state;
  if (!s.initialised || s.active || !s.OpenSource()) return false;
  const bool taken = s.CaptureFrame();
  if (taken) s.DetectFace();
  return taken;
}

void PhotoCam::SetTextureUploader(TextureUploader uploader) {
  Shared& g = Globals();
  std::lock_guard<std::mutex> hold(g.lock);
  g.uploader = uploader;
}

void PhotoCam::SetScreenSizeQuery(ScreenSizeQuery query) {
  Shared& g = Globals();
  std::lock_guard<std::mutex> hold(g.lock);
  g.screenSize = query;
}

void PhotoCam::SetDebugLinePrinter(DebugLinePrinter printer) {
  Shared& g = Globals();
  std::lock_guard<std::mutex> hold(g.lock);
  g.debugLine = printer;
}

void PhotoCam::SetSource(const char* hostPath) {
  Shared& g = Globals();
  std::lock_guard<std::mutex> hold(g.lock);
  g.source = hostPath ? hostPath : "";
}
