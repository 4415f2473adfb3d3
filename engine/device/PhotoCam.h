#pragma once
// PhotoCam: the player's webcam picture on a texture, and a face found in it.
//
// A capture thread grabs a frame every 33 ms from the source (camera 0, or a
// still image or video file set with SetSource; a still gives its one frame
// every time, a video starts again at its end), brings it to 320 x 240
// (nearest neighbour), converts it to 32-bit pixels and, while face detection
// is on, runs the frontal-face Haar cascade ("/haarcascade_frontalface_alt.xml"
// in the data root) over it: first around the last face found, then over the
// whole frame, for faces of at least an eighth of the frame's height. A frame
// that has not moved since a searched one keeps that frame's result without
// a search, so an unmoved picture is searched every other frame. The game uploads the latest frame into its
// texture once a frame from the GUI thread (UpdateTexture) and reads the face.
//
// Pixels: bytes R, G, B, A (alpha 255) in the engine's texture row order, the
// bottom row first, and mirrored left to right, so that the picture shows
// upright and as in a mirror. Capture sources deliver their rows top down.
//
// Face: the rectangle of the first face found, in the touch point's
// coordinates (pixels of the logical screen from its centre, x right, y up),
// mirrored like the picture: left < right, top > bottom. A frame without a
// face keeps the last face found.
//
// Ownership and threads: the camera owns both frame buffers and the capture;
// the texture is the game's, held as an opaque pointer and written only
// through the installed uploader (the renderer's texture upload). The frame
// lock guards the shown frame and the face fields; the capture thread holds
// it only to publish, the GUI thread only to upload or read. Stop, Close and
// the destructor join the capture thread.
//
// OpenCV: the capture, the picture files and the face search live in the
// camera's module (dvk_camera_cv.so, see modules/CameraModule.h), opened
// when a camera first opens a source, so that the game starts without
// OpenCV. It is looked for beside Game.so, then in the build folder, or
// only in the folder DVK_MODULE_DIR names when that is set. Without the module, or without a library it needs, one error
// names what is missing, IsAvailable says false and every camera stays
// without frames.
//
// Failures: no camera, an unreadable source or an OpenCV error are logged
// (category 0x4) and leave the camera without frames; a cascade that cannot
// be loaded is logged once and switches detection off; a frame buffer that
// cannot be allocated skips that frame.
#include <memory>

#include "engine/core/Types.h"

class RTexture;

// The capture parameters, copied whole into the camera. The camera reads
// only the face-detection flag: it always captures camera 0 (or the
// configured source) at 320 x 240, whatever the index, option word and
// picture size say. The game keeps its own values there (the camera
// behaviours set the option word 7 and the size of their texture).
struct PhotoCamParams {
  // Defaults, with the camera index given.
  explicit PhotoCamParams(u32 index = 0) : cameraIndex(index) {}

  u32 cameraIndex = 0;
  u8 faceDetect = 0;
  u8 reservedBytes[3] = {0, 0, 0};
  u32 options = 0;  // the option word
  s32 width = 0;    // the picture size asked for
  s32 height = 0;
  s32 reserved[7] = {5, 5, 5, 1, 1, 1, -1};
};

class PhotoCam {
 public:
  enum : s32 {
    kWidth = 320,
    kHeight = 240,
    kFramePeriodMs = 33,
    kThreadPriority = 40,
    kBackgroundPriority = 111,  // the lowest class
    kThreadStack = 16384
  };

  // Everything cleared: not initialised, not running, no buffers.
  PhotoCam();
  // Closes the camera (joins the thread).
  ~PhotoCam();
  PhotoCam(const PhotoCam&) = delete;
  PhotoCam& operator=(const PhotoCam&) = delete;

  // Takes the camera index and the parameters. A second call logs
  // "PhotoCam:Init: camera %d already initialized" and changes nothing. True.
  bool Init(const PhotoCamParams& params);
  // Opens the source when not open yet and starts the capture thread; new
  // parameters (when given) replace the copy, and their face-detection flag
  // switches detection on. False when not initialised or already started.
  // A source that cannot be opened (no camera) is logged and does not fail
  // the start: the thread runs without frames. Ask IsSourceOpen to tell.
  bool Start(const PhotoCamParams* params = nullptr);
  // The same, but the capture thread runs at the lowest priority and opens
  // the source itself, so the call returns before the camera is open.
  bool StartInBackground(const PhotoCamParams* params = nullptr);
  // Ends the capture thread (joined), then releases the source. False, with
  // the message "PhotoCam::Stop: Cam is not active!", when not initialised.
  bool Stop();
  // Stops, frees both frames and clears the camera back to its constructed state.
  void Close();
  // Close, and the working images go too.
  void Destroy();

  // The capture thread works only while the camera is enabled (the game sets
  // it once the camera is set up).
  void SetEnabled(bool enabled);
  bool IsEnabled() const;
  bool IsInitialized() const;
  bool IsActive() const;
  // The capture thread may work (set by a start, cleared by Stop).
  bool IsRunning() const;
  // The source (camera 0 or the configured file) is open.
  bool IsSourceOpen() const;
  // A source is open and a frame has been taken from it.
  bool HasFrame() const;
  // The camera index of the parameters Init took.
  u32 GetCameraIndex() const;
  // The camera's module can be had (it is opened by the first call, or by
  // the first source opened).
  static bool IsAvailable();
  // Switches face detection on for an initialised camera (the parameters
  // must ask for it too).
  void EnableFaceDetection();

  // The texture the frames go to (the game's; null for none).
  void SetTexture(RTexture* texture);
  RTexture* GetTexture() const;
  // Uploads the latest frame into the texture (GUI thread, once a frame).
  void UpdateTexture();
  // The last complete frame (kWidth x kHeight pixels as uploaded), null
  // before the first. The capture thread rewrites its bytes while it runs:
  // CopyPicture reads them whole.
  const u8* GetCachedPicture() const;
  // Copies the last complete frame (kWidth x kHeight x 4 bytes) under the
  // frame lock; false (nothing copied) before the first frame.
  bool CopyPicture(u8* out) const;

  // Whether a face was found, and its rectangle {left, top, right, bottom}.
  bool GetFaceRect(s16 rect[4]) const;
  // The face flag: set by each face found, cleared only here (the game
  // clears it once it took the face, so that it sees the next one).
  bool IsFaceFound() const;
  void ClearFaceFound();
  // The middle of the face rectangle (integer halves); false without a face.
  // Both go to the debug overlay: "FaceDetect Rect %d,%d,%d,%d" and
  // "FaceDetect center %d,%d".
  bool GetFaceCenter(s32* x, s32* y) const;

  // Replaces a texture's picture with width x height RGBA pixels (the
  // renderer installs its texture upload).
  typedef void (*TextureUploader)(RTexture* texture, const void* pixels, s32 width, s32 height);
  static void SetTextureUploader(TextureUploader uploader);
  // The logical screen size that face rectangles are measured in (the
  // renderer installs it; without it, the platform's screen size).
  typedef void (*ScreenSizeQuery)(s32 size[2]);  // width, height
  static void SetScreenSizeQuery(ScreenSizeQuery query);
  // Shows one line on the debug overlay (the renderer installs it).
  typedef void (*DebugLinePrinter)(const char* line);
  static void SetDebugLinePrinter(DebugLinePrinter printer);
  // The capture source for cameras opened after the call: a host path of a
  // still image or a video file; null or "" for the camera of the index.
  static void SetSource(const char* hostPath);

  // One frame's work as the capture thread does it, on the caller's thread:
  // the source's frame scaled, converted and published, then the face
  // search. False when there was no frame. For measuring and for tools.
  bool CaptureOnce();

 private:
  struct State;
  std::unique_ptr<State> state;
};
