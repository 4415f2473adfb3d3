/*
 * Plays a video file in a media control placed over the current GL view, and lets the level
 * process open such videos. RVideo reaches the control only through a VideoMedia, made by the
 * factory given to SetMediaFactory or by default a ToolkitMedia around the toolkit's media
 * control. Its flags drive playback: the loaded event sets FLAG_LOADED, and Play or the per-frame
 * Update start the control only once it is loaded and neither paused nor stopped. Level videos
 * pass as void pointers to a LevelVideo holding an RVideo.
 */
#include "host/RVideo.h"

#include <wx/mediactrl.h>
#include <wx/window.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"
#include "engine/render/DebugOverlay.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/LevelProcess.h"
#include "host/QGLViewBase.h"

namespace {

// The toolkit's media control (GStreamer's player on this platform), named
// "mediaCtrl", with its loaded event bound on the parent for its id.
class ToolkitMedia : public VideoMedia {
 public:
  ToolkitMedia(wxWindow* parent, RVideo* video, wxMediaCtrl* control)
      : m_parent(parent), m_video(video), m_control(control), m_id(control->GetId()) {
    // Bound on the parent for the control's id, so the control's loaded event reaches this object;
    // Skip in OnLoaded lets other handlers see it too.
    m_parent->Bind(wxEVT_MEDIA_LOADED, &ToolkitMedia::OnLoaded, this, m_id);
  }
  ~ToolkitMedia() override {
    // Unbinds before the control goes, so no loaded event reaches this object after destruction.
    m_parent->Unbind(wxEVT_MEDIA_LOADED, &ToolkitMedia::OnLoaded, this, m_id);
    m_control->Destroy();
  }

  bool Load(const char* path) override { return m_control->Load(wxString::FromUTF8(path)); }
  bool Play() override { return m_control->Play(); }
  bool Pause() override { return m_control->Pause(); }
  bool Stop() override { return m_control->Stop(); }
  bool Seek(s32 milliseconds) override { return m_control->Seek(milliseconds, wxFromStart) != wxInvalidOffset; }
  State GetState() override {
    switch (m_control->GetState()) {
      case wxMEDIASTATE_PLAYING: return MEDIA_PLAYING;
      case wxMEDIASTATE_PAUSED: return MEDIA_PAUSED;
      default: return MEDIA_STOPPED;
    }
  }
  void GetBestSize(s32* width, s32* height) override {
    const wxSize size = m_control->GetBestSize();
    *width = size.x;
    *height = size.y;
  }
  void SetSize(s32 width, s32 height) override { m_control->SetSize(width, height); }
  void Move(s32 x, s32 y) override { m_control->Move(x, y); }
  void GetRect(s32 rect[4]) override {
    const wxRect r = m_control->GetRect();
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.width;
    rect[3] = r.height;
  }
  void GetParentSize(s32* width, s32* height) override {
    const wxSize size = m_parent->GetSize();
    *width = size.x;
    *height = size.y;
  }

 private:
  void OnLoaded(wxMediaEvent& event) {
    m_video->OnMediaLoaded();
    event.Skip();
  }

  wxWindow* m_parent;
  RVideo* m_video;
  wxMediaCtrl* m_control;
  wxWindowID m_id;
};

std::unique_ptr<VideoMedia> MakeToolkitMedia(wxWindow* parent, RVideo* video) {
  wxMediaCtrl* control = new wxMediaCtrl;
  if (!control->Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxEmptyString,
                       wxDefaultValidator, "mediaCtrl")) {
    delete control;
    return nullptr;
  }
  return std::unique_ptr<VideoMedia>(new ToolkitMedia(parent, video, control));
}

struct VideoState {
  // Null means the toolkit control is used.
  VideoMediaFactory factory = nullptr;
};

VideoState& Videos() {
  static VideoState s;
  return s;
}

// A video background as the level process drives it.
class LevelRVideo : public LevelVideo {
 public:
  s32 Play() override { return video.Play(); }
  void Update() override { video.Update(); }
  void Close() override { video.Close(); }
  RVideo video;
};

void* OpenLevelVideo(const char* name) {
  std::unique_ptr<LevelRVideo> level(new LevelRVideo);
  // Level videos never loop; when Init fails the unique_ptr frees the object and the level gets
  // null.
  if (!level->video.Init(name, false, 1)) return nullptr;
  // Cast to LevelVideo* before becoming void*, so CloseLevelVideo and FromLevelVideo cast back
  // from the same type.
  return static_cast<LevelVideo*>(level.release());
}

void CloseLevelVideo(void* video) { delete static_cast<LevelVideo*>(video); }

}  // namespace

RVideo::RVideo() = default;

RVideo::~RVideo() { Close(); }

VideoMediaFactory RVideo::SetMediaFactory(VideoMediaFactory factory) {
  VideoMediaFactory previous = Videos().factory;
  Videos().factory = factory;
  return previous;
}

wxWindow* RVideo::GetParentView() { return QGLViewBase::GetCurrentView(); }

s32 RVideo::Init(const char* name, bool loop, s32) {
  // Reopening closes the old media first; the flags start as FLAG_STOPPED, so Update will not
  // start the video until Play clears it.
  if (m_media) Close();
  m_flags = FLAG_STOPPED;
  m_parent = GetParentView();
  if (!m_parent) {
    LogError(LOG_ENGINE, "RVideo::Init need a parent window");
    return 0;
  }
  // A null name acts as empty; the file always gets the current directory and the ".avi"
  // extension.
  RFileName file(name ? name : "");
  file.SetPath(RFile::GetCurrentDir());
  file.SetExt(".avi");
  std::string path;
  if (!RFile::MapToHost(file.c_str(), path)) {
    LogError(LOG_ENGINE, "%s: video name too long", file.c_str());
    return 0;
  }
  VideoMediaFactory factory = Videos().factory ? Videos().factory : &MakeToolkitMedia;
  m_media = factory(m_parent, this);
  if (!m_media) {
    LogError(LOG_ENGINE, "%s: no media control to play the video in", file.c_str());
    return 0;
  }
  if (!m_media->Load(path.c_str())) {
    LogError(LOG_ENGINE, "%s: video cannot be loaded", file.c_str());
    m_media.reset();
    return 0;
  }
  m_media->GetBestSize(&m_width, &m_height);
  Layout();
  if (loop) m_flags |= FLAG_LOOP;
  return 1;
}

s32 RVideo::Play() {
  if (!m_media) return 0;
  // Once loaded, Play stops and plays again; before that it only clears FLAG_STOPPED, so the first
  // Update after the loaded event starts it. Returns 0 only without media.
  if (m_flags & FLAG_LOADED) {
    m_media->Stop();
    m_media->Play();
    m_flags |= FLAG_STARTED;
  }
  m_flags &= static_cast<u8>(~FLAG_STOPPED);
  return 1;
}

bool RVideo::Update() {
  if (!m_media) return false;
  const VideoMedia::State state = m_media->GetState();
  if (!(m_flags & FLAG_STARTED)) {
    // Not started yet: nothing while paused, stopped or unloaded; otherwise it starts here and
    // returns true for this call.
    if ((m_flags & (FLAG_PAUSED | FLAG_STOPPED)) || !(m_flags & FLAG_LOADED)) return false;
    m_media->Play();
    m_flags |= FLAG_STARTED;
    return true;
  }
  // A looping video that ended without Stop plays again, but this call still returns false, as the
  // state was read before.
  if (state == VideoMedia::MEDIA_STOPPED && !(m_flags & FLAG_STOPPED) && (m_flags & FLAG_LOOP)) m_media->Play();
  return state != VideoMedia::MEDIA_STOPPED;
}

void RVideo::Pause() {
  if (m_flags & (FLAG_PAUSED | FLAG_STOPPED)) return;
  m_flags |= FLAG_PAUSED;
  // Pause and Stop set their flag even before the start, which keeps Update from starting the
  // control; the control itself is told only once started.
  if ((m_flags & FLAG_STARTED) && m_media) m_media->Pause();
}

void RVideo::Resume() {
  if (!(m_flags & FLAG_PAUSED)) return;
  m_flags &= static_cast<u8>(~FLAG_PAUSED);
  if ((m_flags & FLAG_STARTED) && m_media) m_media->Play();
}

void RVideo::Stop() {
  if (m_flags & (FLAG_PAUSED | FLAG_STOPPED)) return;
  m_flags |= FLAG_STOPPED;
  if ((m_flags & FLAG_STARTED) && m_media) m_media->Stop();
}

void RVideo::Seek(s32 milliseconds) {
  if (!m_media) return;
  m_media->Seek(milliseconds);
  DebugOverlay::PrintAtPixel(100, 100, "seek=%d", milliseconds);
}

s32 RVideo::Close() {
  // Returns 0 when nothing is open; every flag, FLAG_LOOP too, is cleared.
  if (!m_media) return 0;
  m_media.reset();
  m_parent = nullptr;
  m_width = 0;
  m_height = 0;
  m_flags = 0;
  return 1;
}

void RVideo::Layout() {
  if (!m_media) return;
  s32 w = GetScreenWidth(GetPlatform());
  s32 h = GetScreenHeight(GetPlatform());
  // The platform's screen size, unless IsKeepLittleEndian holds, then the video's best size.
  if (IsKeepLittleEndian()) {
    w = m_width;
    h = m_height;
  }
  s32 pw = 0, ph = 0;
  m_media->GetParentSize(&pw, &ph);
  // Centres the control in the parent less 2 pixels, rounding up, then one to the left: parent
  // 640, width 256 gives ceil(382 * 0.5) - 1 = 190; parent 641 gives ceil(191.5) - 1 = 191.
  const s32 x = static_cast<s32>(std::ceil(static_cast<f64>(pw - w - 2) * 0.5)) - 1;
  const s32 y = static_cast<s32>(std::ceil(static_cast<f64>(ph - h - 2) * 0.5)) - 1;
  m_media->SetSize(w, h);
  m_media->Move(x, y);
}

void RVideo::OnMediaLoaded() { m_flags |= FLAG_LOADED; }

RVideo* RVideo::FromLevelVideo(void* levelVideo) {
  if (!levelVideo) return nullptr;
  // Null when the LevelVideo is of another kind.
  LevelRVideo* level = dynamic_cast<LevelRVideo*>(static_cast<LevelVideo*>(levelVideo));
  return level ? &level->video : nullptr;
}

void RVideo::InstallVideoPlayer() {
  // Static, so the address passed to SetVideoPlayer stays valid after this call.
  static const LevelVideoPlayer kPlayer = {&OpenLevelVideo, &CloseLevelVideo};
  LevelData::SetVideoPlayer(&kPlayer);
}
