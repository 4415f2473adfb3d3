#pragma once
// RVideo: an AVI video played as a level background, in a media control
// that lives inside the current GL view.
//
// When a level's background is a video, the level data opens it through the
// host's video player (InstallVideoPlayer): RVideo::Init makes a media
// control named "mediaCtrl" as a child of the current GL view and loads the
// name with the extension ".avi" from the file layer's current directory.
// The level process starts, steps and ends it (Play, Update, Close), and the
// view keeps it centred every frame (Layout). Loading is asynchronous: the
// media control's loaded event (OnMediaLoaded) arrives through the event
// loop, so playback begins at the first Update after it.
//
// The media control is reached through VideoMedia, so that tests can put a
// stand-in of their own behind a video (SetMediaFactory). GUI thread only.
#include <memory>

#include "engine/core/Types.h"

class wxWindow;
class RVideo;

// The media control behind a video.
class VideoMedia {
 public:
  enum State { MEDIA_STOPPED = 0, MEDIA_PAUSED = 1, MEDIA_PLAYING = 2 };
  virtual ~VideoMedia() = default;
  // Loads a file by its operating-system path; false when it cannot.
  virtual bool Load(const char* path) = 0;
  virtual bool Play() = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;
  // Position in milliseconds from the start.
  virtual bool Seek(s32 milliseconds) = 0;
  virtual State GetState() = 0;
  // The control's best size (the video's natural size once known).
  virtual void GetBestSize(s32* width, s32* height) = 0;
  // Resizes keeping the position; moves keeping the size.
  virtual void SetSize(s32 width, s32 height) = 0;
  virtual void Move(s32 x, s32 y) = 0;
  virtual void GetRect(s32 rect[4]) = 0;
  // The whole size of the window the control lives in.
  virtual void GetParentSize(s32* width, s32* height) = 0;
};

// Makes the media control of a video in a parent window; the control calls
// video->OnMediaLoaded() when a file has finished loading. Null when no
// control can be made.
typedef std::unique_ptr<VideoMedia> (*VideoMediaFactory)(wxWindow* parent, RVideo* video);

class RVideo {
 public:
  enum : u8 {
    FLAG_LOOP = 0x01,
    FLAG_PAUSED = 0x02,
    FLAG_STOPPED = 0x04,
    FLAG_LOADED = 0x08,
    FLAG_STARTED = 0x10
  };

  // No media, no parent, flags stopped.
  RVideo();
  // Close.
  ~RVideo();
  RVideo(const RVideo&) = delete;
  RVideo& operator=(const RVideo&) = delete;

  // Opens the media control in the current GL view and loads name + ".avi"
  // from the current directory (an open video is closed first). 1 on
  // success; 0 without a current view (logged "RVideo::Init need a parent
  // window") or when the file cannot be loaded (logged, naming the file).
  s32 Init(const char* name, bool loop, s32 unused);
  // Without media 0. Loaded: the control restarts from the beginning and
  // started is set. The stopped request is cleared; 1.
  s32 Play();
  // The per-frame step: false without media; before the start, starts a
  // loaded video that is neither paused nor stopped (true); once started,
  // whether the media is not stopped, restarting a looping video that
  // stopped by itself.
  bool Update();
  void Pause();
  void Resume();
  void Stop();
  void Seek(s32 milliseconds);
  // Without media 0; else the control is destroyed, everything cleared, 1.
  s32 Close();
  // Sizes the control to the logical screen (the video's own size while the
  // platform keeps little-endian data) and centres it in its parent.
  void Layout();
  // The control's loaded event.
  void OnMediaLoaded();

  bool HasMedia() const { return m_media != nullptr; }
  bool IsPaused() const { return (m_flags & FLAG_PAUSED) != 0; }
  bool IsStopped() const { return (m_flags & FLAG_STOPPED) != 0; }
  bool IsPlaying() const { return (m_flags & (FLAG_PAUSED | FLAG_STOPPED)) == 0; }
  VideoMedia* GetMediaCtrl() const { return m_media.get(); }
  wxWindow* GetParent() const { return m_parent; }
  u8 GetFlags() const { return m_flags; }
  s32 GetWidth() const { return m_width; }
  s32 GetHeight() const { return m_height; }

  // The maker of media controls (null: the toolkit's media control).
  // Returns the previous one.
  static VideoMediaFactory SetMediaFactory(VideoMediaFactory factory);
  // The window a new video attaches to: the current GL view, null when none.
  static wxWindow* GetParentView();

  // The video of a level's video background when it is one of ours, else
  // null.
  static RVideo* FromLevelVideo(void* levelVideo);
  // Makes the level data open video backgrounds as RVideos (videos that do
  // not loop, in the current view).
  static void InstallVideoPlayer();

 private:
  std::unique_ptr<VideoMedia> m_media;
  wxWindow* m_parent = nullptr;
  u8 m_flags = FLAG_STOPPED;
  s32 m_width = 0;
  s32 m_height = 0;
};
