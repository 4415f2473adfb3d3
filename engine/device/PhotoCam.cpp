/*
 * Captures frames from a camera, still picture or video through an OpenCV module loaded at run
 * time, turns them into mirrored bottom-up RGBA, and optionally finds a face and maps it to screen
 * coordinates. Init stores the settings; Start or StartInBackground runs a thread that, every
 * kFramePeriodMs while running and enabled, captures, publishes into the cached frame under
 * frameLock and searches for a face. The GUI side reads through CopyPicture, UpdateTexture and
 * GetFaceRect under the same lock. Stop wakes and joins the thread, Close frees the buffers, and
 * Destroy also ends the module's camera. The hooks and source path are process-wide, under their
 * own mutex.
 */
#include "engine/device/PhotoCam.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RMultithreading.h"
#include "engine/device/modules/CameraModule.h"

namespace {

// An engine path, turned into a host path by RFile::MapToHost when the cascade is loaded.
constexpr const char kCascadeName[] = "/haarcascade_frontalface_alt.xml";
constexpr size_t kPixels = static_cast<size_t>(PhotoCam::kWidth) * PhotoCam::kHeight;

// Hooks and the configured source, shared by every camera.
struct Shared {
  std::mutex lock;
  PhotoCam::TextureUploader uploader = nullptr;
  PhotoCam::ScreenSizeQuery screenSize = nullptr;
  PhotoCam::DebugLinePrinter debugLine = nullptr;
  std::string source;
};

// A function-local static, built on first use.
Shared& Globals() {
  static Shared shared;
  return shared;
}

// A copy is returned, so the caller uses it without holding the lock.
std::string ConfiguredSource() {
  Shared& g = Globals();
  std::lock_guard<std::mutex> hold(g.lock);
  return g.source;
}

// The hook is copied under the lock and called outside it; a missing hook, or one reporting a zero
// or negative size, falls back to the platform's screen size.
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

// The camera's OpenCV module, opened when a camera first opens a source:
// found beside the code of the engine (Game.so), else in the build's own
// folder (programs that link the engine themselves). Null, logged once
// naming what is missing, when it cannot be had.
const char kCameraModule[] = "dvk_camera_cv.so";

// dladdr on a function of this code gives the file holding it. The result is its folder, "." when
// the path has no slash, or empty when dladdr fails.
std::string FolderOfThisCode() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&FolderOfThisCode), &info) || !info.dli_fname) return std::string();
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

const DvkCameraCvApi* LoadCameraModule() {
  // DVK_MODULE_DIR, when set, is the one folder looked in (an install that
  // keeps its modules elsewhere).
  const char* chosen = std::getenv("DVK_MODULE_DIR");
  // The first folder is where this code lives, the second the build's own folder; the environment
  // variable replaces both.
  std::string folders[2] = {FolderOfThisCode(), DORVELKIN_MODULE_DIR};
  if (chosen && *chosen) {
    folders[0] = chosen;
    folders[1].clear();
  }
  std::string path;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + kCameraModule;
    // Only existence is tested; the first folder holding the file is used even if loading it then
    // fails.
    if (::access(candidate.c_str(), F_OK) == 0) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) {
    LogError(LOG_DEVICES, "PhotoCam: %s: not found in %s%s%s; camera unavailable", kCameraModule,
             folders[0].empty() ? "?" : folders[0].c_str(), folders[1].empty() ? "" : " nor ", folders[1].c_str());
    return nullptr;
  }
  // The reason names the library that is missing (an OpenCV module, say).
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    LogError(LOG_DEVICES, "PhotoCam: %s: cannot be loaded (%s); camera unavailable", path.c_str(),
             why ? why : "unknown error");
    return nullptr;
  }
  // The module hands back its table of functions; a missing entry point or a version other than
  // this build's closes the library again.
  auto getApi = reinterpret_cast<DvkCameraCv_GetApiFn>(dlsym(handle, "DvkCameraCv_GetApi"));
  const DvkCameraCvApi* api = getApi ? getApi() : nullptr;
  if (!api || api->version != DVK_CAMERA_CV_VERSION) {
    LogError(LOG_DEVICES, "PhotoCam: %s: not the camera module of this build (version %u, want %u); camera unavailable",
             path.c_str(), api ? api->version : 0u, static_cast<unsigned>(DVK_CAMERA_CV_VERSION));
    dlclose(handle);
    return nullptr;
  }
  // A one-time cost the soak allows for (its memory level is taken anew).
  LogInfo(LOG_DEVICES, "PhotoCam: %s: opened at first use", path.c_str());
  return api;  // stays open for the process
}

const DvkCameraCvApi* CameraModule() {
  // The static is initialised once, so the load is tried only once per process, even when it
  // fails, and every camera shares the result.
  static const DvkCameraCvApi* const api = LoadCameraModule();
  return api;
}

// Clamps to the s16 range: 40000.7 gives 32767 and -12.9 gives -12.
s16 ToS16(f64 v) {
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<s16>(v);  // truncated toward zero
}

}  // namespace

// Each PhotoCam's state. The capture thread and the GUI thread share it through the atomics and
// frameLock.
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
  // The module's camera: the source, its frames and the face search.
  const DvkCameraCvApi* cv = nullptr;
  DvkCameraCv* cam = nullptr;
  const u8* pixels = nullptr;  // the last frame taken, B, G, R, in the module
  int stride = 0;
  std::atomic<bool> sourceOpen{false};
  std::atomic<bool> haveFrame{false};
  bool cascadeTried = false;
  bool cascadeLoaded = false;
  bool allocationReported = false;

  // The capture thread and its interruptible sleep.
  RThread thread;
  // Tells ThreadMain whether it must open the source itself before its first capture.
  bool openOnThread = false;  // the background start: the thread opens the source
  std::mutex sleepLock;
  std::condition_variable wake;
  bool stopRequest = false;

  // Buffers, the module's camera and the thread are untouched here; Close frees the buffers before
  // calling it.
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

  // The module's camera, made when first needed; false without the module.
  bool HaveCamera();
  // Ends the module's camera (its source released first).
  void DropCamera();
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

// The camera is made once and kept until DropCamera, across Close and later Inits.
bool PhotoCam::State::HaveCamera() {
  if (cam) return true;
  cv = CameraModule();
  if (!cv) return false;
  cam = cv->create();
  if (!cam) LogError(LOG_DEVICES, "PhotoCam: out of memory for the camera");
  return cam != nullptr;
}

// Clearing cascadeTried makes the next camera load the cascade anew.
void PhotoCam::State::DropCamera() {
  if (!cam) return;
  ReleaseSource();
  cv->destroy(cam);
  cam = nullptr;
  cascadeTried = cascadeLoaded = false;
}

// An empty configured source means camera 0. A file path is checked for reading first, so its
// errno can be logged before the module is involved.
bool PhotoCam::State::OpenSource() {
  if (sourceOpen) return true;
  const std::string path = ConfiguredSource();
  if (!path.empty() && ::access(path.c_str(), R_OK) != 0) {
    LogError(LOG_DEVICES, "PhotoCam: %s: cannot open the file: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  if (!HaveCamera()) return false;
  char text[DVK_CAMERA_CV_TEXT];
  switch (cv->open(cam, path.empty() ? nullptr : path.c_str(), kWidth, kHeight, text)) {
    case DVK_CAM_OPEN_CAMERA:
    case DVK_CAM_OPEN_STILL:
    case DVK_CAM_OPEN_VIDEO:
      sourceOpen = true;
      return true;
    case DVK_CAM_BAD_PICTURE:
      LogError(LOG_DEVICES, "PhotoCam: %s: cannot read the picture", path.c_str());
      return false;
    case DVK_CAM_BAD_VIDEO:
      LogError(LOG_DEVICES, "PhotoCam: %s: cannot open the video", path.c_str());
      return false;
    case DVK_CAM_NO_CAMERA:
      LogWarning(LOG_DEVICES, "PhotoCam: camera 0 cannot be opened");
      return false;
    default:
      LogError(LOG_DEVICES, "PhotoCam: %s: cannot open the source: %s", path.empty() ? "camera 0" : path.c_str(),
               text);
      return false;
  }
}

// The module's release error is logged only; the frame pointer and both flags are cleared in every
// case.
void PhotoCam::State::ReleaseSource() {
  char text[DVK_CAMERA_CV_TEXT];
  if (cam && cv->release(cam, text) < 0) LogError(LOG_DEVICES, "PhotoCam: releasing the source: %s", text);
  pixels = nullptr;
  sourceOpen = false;
  haveFrame = false;
}

// A negative result from capture is logged as an error; zero means no frame yet and passes
// quietly.
bool PhotoCam::State::CaptureFrame() {
  if (!sourceOpen || !cam) return false;
  char text[DVK_CAMERA_CV_TEXT];
  const u8* frame = nullptr;
  int rowBytes = 0;
  const int got = cv->capture(cam, &frame, &rowBytes, text);
  if (got < 0) LogError(LOG_DEVICES, "PhotoCam: %s", text);
  if (got <= 0) return false;
  pixels = frame;
  stride = rowBytes;
  Publish();
  haveFrame = true;  // only now, so that a frame seen is a frame to upload
  return true;
}

// The conversion fills internal without frameLock and takes the lock only for the copy, so readers
// wait for a memcpy and not for the conversion. allocationReported is shared by both buffers, so
// only the first failure is logged.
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
    // stride is the module's row length in bytes, at least kWidth x 3; each input pixel is 3 bytes
    // and each output pixel 4, written backwards from the row's last pixel.
    const u8* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    u8* out = internal.get() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + (kWidth - 1)) * 4;
    for (s32 x = 0; x < kWidth; ++x, in += 3, out -= 4) {
      // B, G, R becomes R, G, B with opaque alpha.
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

// One try per camera: later calls return the first result without touching the file again.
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
  char text[DVK_CAMERA_CV_TEXT];
  cascadeLoaded = cv->load_cascade(cam, path.c_str(), text) != 0;
  // A message from the module is added to the log line when it gave one.
  if (!cascadeLoaded && text[0]) {
    LogError(LOG_DEVICES, "PhotoCam: %s: not a face cascade (%s); face detection off", path.c_str(), text);
    return false;
  }
  if (!cascadeLoaded)
    LogError(LOG_DEVICES, "PhotoCam: %s: not a face cascade; face detection off", path.c_str());
  return cascadeLoaded;
}

// A cascade that cannot be had or a failed search turns detection off for this run; StartThread
// turns it on again when params.faceDetect is set.
void PhotoCam::State::DetectFace() {
  if (!faceDetectOn || !params.faceDetect || !haveFrame || !cam) return;
  if (!LoadCascade()) {
    faceDetectOn = false;
    return;
  }
  char text[DVK_CAMERA_CV_TEXT];
  int face[4] = {0, 0, 0, 0};
  const int got = cv->detect(cam, face, text);
  if (got < 0) {
    LogError(LOG_DEVICES, "PhotoCam: face detection failed: %s; face detection off", text);
    faceDetectOn = false;
    return;
  }
  const bool found = got > 0;
  struct {
    int x, y, width, height;
  } r = {face[0], face[1], face[2], face[3]};
  if (!found) return;  // the last face stays
  s32 screenW = 0, screenH = 0;
  LogicalScreenSize(&screenW, &screenH);
  // The face's corners in the shown picture (mirrored left to right), then in
  // screen pixels from the centre with y up.
  const f64 w = screenW, h = screenH, iw = kWidth, ih = kHeight;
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

// The wait checks stopRequest under sleepLock before sleeping, so a stop asked for while a frame
// was being taken ends the loop without waiting a whole period.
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

// A second Init logs and returns true, keeping the first settings; Close must come first to change
// them.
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

// Refused when not initialised or already started. The foreground start opens the source on the
// caller's thread and goes on whatever the result; capture then returns nothing while the source
// stays closed.
bool PhotoCam::State::StartThread(const PhotoCamParams* newParams, u32 priority, bool openThere) {
  if (!initialised || active) return false;
  if (newParams) params = *newParams;
  openOnThread = openThere;
  if (!openThere) OpenSource();
  {
    std::lock_guard<std::mutex> hold(sleepLock);
    // Cleared under the lock, so a stop from an earlier run does not end the new thread's first
    // wait.
    stopRequest = false;
  }
  if (!thread.Create(&State::ThreadMain, priority, kThreadStack, reinterpret_cast<uintptr_t>(this), 0, "PhotoCam")) {
    LogError(LOG_DEVICES, "PhotoCam::Start: cannot start the capture thread");
    // The source opened for this start is released, so the next start opens it again.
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

// Works whenever Init has been called, started or not; the source is released only after the
// thread is joined, so no capture runs while it goes.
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

// Stop runs first so the capture thread no longer writes; cached is freed under frameLock because
// readers take it, and Reset then clears initialised so Init may run again.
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
  // Close leaves the module's camera and cascade alive for reuse; only here are they ended.
  Close();
  state->DropCamera();
}

void PhotoCam::SetEnabled(bool enabled) { state->enabled = enabled; }
bool PhotoCam::IsEnabled() const { return state->enabled; }
bool PhotoCam::IsInitialized() const { return state->initialised; }
bool PhotoCam::IsActive() const { return state->active; }
bool PhotoCam::IsRunning() const { return state->running; }
bool PhotoCam::IsSourceOpen() const { return state->sourceOpen; }
// A frame counts only while the source is open; ReleaseSource clears both.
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

// The uploader is copied under the global lock, then called under frameLock, so the capture thread
// cannot overwrite the cached frame during the upload.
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

// The last rectangle found is copied even when faceFound has been cleared; it reads zero only
// after Reset.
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

// Midpoint with integer division of the span: corners 160 and 320 give x = 80 + 160 = 240.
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

// The first call loads the module if no camera has yet.
bool PhotoCam::IsAvailable() { return CameraModule() != nullptr; }

// Only while no thread is started, so the capture state is used on the caller's thread alone; the
// source stays open for later calls.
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

// A null path becomes empty, which selects camera 0; it takes effect at the next opening of a
// source.
void PhotoCam::SetSource(const char* hostPath) {
  Shared& g = Globals();
  std::lock_guard<std::mutex> hold(g.lock);
  g.source = hostPath ? hostPath : "";
}
