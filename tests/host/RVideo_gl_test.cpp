// The video window: its state machine over a stand-in media control (the
// loaded event, deferred start, pause, stop, loop, close), its placement in
// the view, and one of our AVI files played by the toolkit's media control.
#include "engine/render/GlExtensions.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/render/AviWriter.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/LevelProcess.h"
#include "engine/scene/ProcessManager.h"
#include "host/QGLViewBase.h"
#include "host/RVideo.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tests/host/ViewTestKit.h"

namespace {

// What the stand-in media control was asked, and what it answers.
struct MediaScript {
  std::vector<std::string> calls;
  std::string loaded;
  bool loadOk = true;
  VideoMedia::State state = VideoMedia::MEDIA_STOPPED;
  s32 bestWidth = 320, bestHeight = 240;
  s32 parentWidth = 642, parentHeight = 482;
  s32 rect[4] = {0, 0, 0, 0};
  int alive = 0;
  int made = 0;
  wxWindow* parent = nullptr;
  RVideo* owner = nullptr;
};
MediaScript* g_script = nullptr;

class StandInMedia : public VideoMedia {
 public:
  explicit StandInMedia(MediaScript* s) : s_(s) { ++s_->alive; }
  ~StandInMedia() override { --s_->alive; }
  bool Load(const char* path) override {
    s_->loaded = path;
    return s_->loadOk;
  }
  bool Play() override {
    s_->calls.push_back("play");
    s_->state = MEDIA_PLAYING;
    return true;
  }
  bool Pause() override {
    s_->calls.push_back("pause");
    s_->state = MEDIA_PAUSED;
    return true;
  }
  bool Stop() override {
    s_->calls.push_back("stop");
    s_->state = MEDIA_STOPPED;
    return true;
  }
  bool Seek(s32 ms) override {
    s_->calls.push_back("seek " + std::to_string(ms));
    return true;
  }
  State GetState() override { return s_->state; }
  void GetBestSize(s32* w, s32* h) override {
    *w = s_->bestWidth;
    *h = s_->bestHeight;
  }
  void SetSize(s32 w, s32 h) override {
    s_->rect[2] = w;
    s_->rect[3] = h;
  }
  void Move(s32 x, s32 y) override {
    s_->rect[0] = x;
    s_->rect[1] = y;
  }
  void GetRect(s32 rect[4]) override {
    for (int i = 0; i < 4; ++i) rect[i] = s_->rect[i];
  }
  void GetParentSize(s32* w, s32* h) override {
    *w = s_->parentWidth;
    *h = s_->parentHeight;
  }

 private:
  MediaScript* s_;
};

std::unique_ptr<VideoMedia> MakeStandIn(wxWindow* parent, RVideo* video) {
  ++g_script->made;
  g_script->parent = parent;
  g_script->owner = video;
  return std::unique_ptr<VideoMedia>(new StandInMedia(g_script));
}

// A shown view that has rendered once (the current GL view), the "pc"
// platform, a data root with a "movies" folder as the current directory,
// and the stand-in media controls.
class RVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPlatform_ = GetPlatformMode();
    SetPlatformMode(PLATFORM_PC);
    tmp_.MakeDir("movies");
    root_.emplace(tmp_.path);
    ASSERT_TRUE(RFile::ChangeDir("/movies", false));
    frame_ = new wxFrame(nullptr, 6000, "video test", wxPoint(0, 0), wxDefaultSize);
    frame_->SetClientSize(642, 482);
    view_ = new QGLViewBase(frame_, nullptr, 6001, QGLViewBase::STYLE_NO_BORDER, "view", wxPoint(0, 0),
                            wxSize(642, 482));
    view_->Render();
    ASSERT_EQ(QGLViewBase::GetCurrentView(), view_);
    g_script = &script_;
    previousFactory_ = RVideo::SetMediaFactory(MakeStandIn);
  }
  void TearDown() override {
    RVideo::SetMediaFactory(previousFactory_);
    g_script = nullptr;
    view_->Destroy();
    frame_->Destroy();
    Pump(2);
    root_.reset();
    SetPlatformMode(savedPlatform_);
  }

  RendererCameraScope camera_;
  MediaScript script_;
  TempDir tmp_;
  std::optional<DataRootScope> root_;
  wxFrame* frame_ = nullptr;
  QGLViewBase* view_ = nullptr;
  VideoMediaFactory previousFactory_ = nullptr;
  u32 savedPlatform_ = 0;
};

TEST_F(RVideoTest, InitNeedsACurrentView) {
  QGLViewBase::ClearCurrentView();
  LogRecorder log;
  RVideo video;
  EXPECT_EQ(video.Init("intro", false, 1), 0);
  EXPECT_TRUE(log.Contains("RVideo::Init need a parent window", 'E'));
  EXPECT_EQ(script_.made, 0);
  EXPECT_FALSE(video.HasMedia());
  EXPECT_FALSE(video.Update());
  EXPECT_EQ(video.Play(), 0);
}

// A 320 x 240 video in a 642 x 482 view on the "pc" platform (logical 640 x
// 480) is sized 640 x 480 at (-1, -1).
TEST_F(RVideoTest, InitLoadsTheAviOfTheCurrentFolderAndCentresIt) {
  RVideo video;
  EXPECT_EQ(video.GetFlags(), RVideo::FLAG_STOPPED);
  ASSERT_EQ(video.Init("intro", false, 1), 1);
  EXPECT_EQ(script_.loaded, tmp_.At("movies/intro.avi"));
  EXPECT_EQ(script_.parent, view_);
  EXPECT_EQ(video.GetParent(), view_);
  EXPECT_EQ(video.GetWidth(), 320);
  EXPECT_EQ(video.GetHeight(), 240);
  EXPECT_EQ(video.GetFlags(), RVideo::FLAG_STOPPED);
  EXPECT_EQ(script_.rect[0], -1);
  EXPECT_EQ(script_.rect[1], -1);
  EXPECT_EQ(script_.rect[2], 640);
  EXPECT_EQ(script_.rect[3], 480);

  // Other parent sizes centre the same way (half of the spare pixels, less 2).
  struct Case {
    s32 pw, ph, x, y;
  };
  for (const Case& c : {Case{800, 600, 78, 58}, Case{641, 481, -1, -1}, Case{643, 483, 0, 0}, Case{600, 400, -22, -42}}) {
    script_.parentWidth = c.pw;
    script_.parentHeight = c.ph;
    video.Layout();
    EXPECT_EQ(script_.rect[0], c.x) << c.pw;
    EXPECT_EQ(script_.rect[1], c.y) << c.ph;
  }

  // A second Init closes the first control before opening its own.
  ASSERT_EQ(video.Init("other", true, 1), 1);
  EXPECT_EQ(script_.made, 2);
  EXPECT_EQ(script_.alive, 1);
  EXPECT_EQ(video.GetFlags(), RVideo::FLAG_STOPPED | RVideo::FLAG_LOOP);
  EXPECT_EQ(video.Close(), 1);
  EXPECT_EQ(script_.alive, 0);
  EXPECT_EQ(video.Close(), 0);
  EXPECT_EQ(video.GetFlags(), 0);
  EXPECT_EQ(video.GetParent(), nullptr);
}

TEST_F(RVideoTest, AFileThatCannotBeLoadedLeavesTheVideoClosed) {
  script_.loadOk = false;
  LogRecorder log;
  RVideo video;
  EXPECT_EQ(video.Init("broken", false, 1), 0);
  EXPECT_FALSE(video.HasMedia());
  EXPECT_EQ(script_.alive, 0);
  EXPECT_TRUE(log.Contains("broken.avi", 'E'));
  EXPECT_FALSE(video.Update());
}

TEST_F(RVideoTest, PlaybackStartsAtTheFirstUpdateAfterTheLoadedEvent) {
  RVideo video;
  ASSERT_EQ(video.Init("intro", false, 1), 1);
  // Before the loaded event Play only clears the stop request.
  EXPECT_EQ(video.Play(), 1);
  EXPECT_TRUE(script_.calls.empty());
  EXPECT_TRUE(video.IsPlaying());
  EXPECT_FALSE(video.Update());
  EXPECT_TRUE(script_.calls.empty());

  script_.owner->OnMediaLoaded();
  EXPECT_TRUE(video.Update());
  EXPECT_EQ(script_.calls, std::vector<std::string>{"play"});
  EXPECT_NE(video.GetFlags() & RVideo::FLAG_STARTED, 0);

  // Play once loaded restarts from the beginning.
  script_.calls.clear();
  EXPECT_EQ(video.Play(), 1);
  EXPECT_EQ(script_.calls, (std::vector<std::string>{"stop", "play"}));

  // Without loop: true while it plays, false once it has ended, no restart.
  script_.calls.clear();
  EXPECT_TRUE(video.Update());
  script_.state = VideoMedia::MEDIA_STOPPED;
  EXPECT_FALSE(video.Update());
  EXPECT_FALSE(video.Update());
  EXPECT_TRUE(script_.calls.empty());
}

TEST_F(RVideoTest, ALoopingVideoRestartsWhenItEnds) {
  RVideo video;
  ASSERT_EQ(video.Init("loop", true, 1), 1);
  video.OnMediaLoaded();
  video.Play();
  script_.calls.clear();
  script_.state = VideoMedia::MEDIA_STOPPED;
  EXPECT_FALSE(video.Update());  // the frame of the restart still reports the end
  EXPECT_EQ(script_.calls, std::vector<std::string>{"play"});
  EXPECT_TRUE(video.Update());
  // A stop asked by the owner is not undone by the loop.
  video.Stop();
  script_.calls.clear();
  EXPECT_FALSE(video.Update());
  EXPECT_TRUE(script_.calls.empty());
}

TEST_F(RVideoTest, PauseResumeAndStopFollowTheirRequests) {
  RVideo video;
  ASSERT_EQ(video.Init("intro", false, 1), 1);
  // Stopped: a pause is ignored; not paused: a resume is ignored.
  video.Pause();
  EXPECT_FALSE(video.IsPaused());
  video.Resume();
  EXPECT_TRUE(script_.calls.empty());

  video.OnMediaLoaded();
  video.Play();
  script_.calls.clear();
  video.Pause();
  EXPECT_TRUE(video.IsPaused());
  video.Pause();  // already paused
  video.Stop();   // ignored while paused
  EXPECT_FALSE(video.IsStopped());
  video.Resume();
  EXPECT_FALSE(video.IsPaused());
  video.Stop();
  EXPECT_TRUE(video.IsStopped());
  EXPECT_EQ(script_.calls, (std::vector<std::string>{"pause", "play", "stop"}));

  // A pause before the start holds the deferred start back.
  RVideo held;
  ASSERT_EQ(held.Init("held", false, 1), 1);
  held.Play();
  held.Pause();
  script_.owner->OnMediaLoaded();
  script_.calls.clear();
  EXPECT_FALSE(held.Update());
  EXPECT_TRUE(script_.calls.empty());
  held.Resume();
  EXPECT_TRUE(held.Update());
  EXPECT_EQ(script_.calls, std::vector<std::string>{"play"});

  held.Seek(1500);
  EXPECT_EQ(script_.calls.back(), "seek 1500");
}

// A level's video background opens an RVideo in the current view (the
// host's video player), and the view keeps it centred every frame.
TEST_F(RVideoTest, ALevelsVideoBackgroundPlaysInTheViewAndFollowsItsSize) {
  tmp_.MakeDir("background");
  NodePool* const savedPool = Process_GetCurPool();
  LevelData* const savedLevel = Process_GetCurLevelData();
  {
    LevelData level;
    ASSERT_EQ(level.SetBackground("intro", LEVEL_BG_VIDEO, 0, 0, 0), 1);
    EXPECT_EQ(script_.loaded, tmp_.At("background/intro.avi"));
    RVideo* video = RVideo::FromLevelVideo(level.GetBackgroundVideo());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetFlags() & RVideo::FLAG_LOOP, 0);
    EXPECT_EQ(script_.rect[0], -1);

    script_.parentWidth = 800;
    script_.parentHeight = 600;
    view_->SetLevel(&level, nullptr);
    view_->Render();
    EXPECT_EQ(script_.rect[0], 78);
    EXPECT_EQ(script_.rect[1], 58);
    view_->SetLevel(nullptr, nullptr);
  }
  // The level took its video with it.
  EXPECT_EQ(script_.alive, 0);
  Process_SetCurPool(savedPool);
  Process_SetCurLevelData(savedLevel);
  // Another player's videos are not ours.
  struct OtherVideo : LevelVideo {
    s32 Play() override { return 1; }
    void Update() override {}
    void Close() override {}
  } other;
  EXPECT_EQ(RVideo::FromLevelVideo(static_cast<LevelVideo*>(&other)), nullptr);
  EXPECT_EQ(RVideo::FromLevelVideo(nullptr), nullptr);
}

// An AVI of ours, made with the engine's movie writer (Motion JPEG), plays in
// the toolkit's media control: loaded, started by Update, then ended.
TEST_F(RVideoTest, OurAviPlaysInTheMediaControl) {
  RVideo::SetMediaFactory(nullptr);
  const u32 w = 64, h = 48;
  {
    AviWriter avi;
    ASSERT_TRUE(avi.Open("/movies/clip.avi", w, h, 10, AviWriter::AVI_MJPEG));
    std::vector<u8> frame(w * h * 4);
    for (int n = 0; n < 5; ++n) {
      for (size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = static_cast<u8>(n * 40);
        frame[i + 1] = 0x80;
        frame[i + 2] = static_cast<u8>(255 - n * 40);
        frame[i + 3] = 0;
      }
      ASSERT_EQ(avi.WriteFrame(frame.data()), 1);
    }
    ASSERT_TRUE(avi.Close());
  }
  RVideo video;
  ASSERT_EQ(video.Init("clip", false, 1), 1);
  wxWindow* control = view_->FindWindow("mediaCtrl");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetParent(), view_);
  EXPECT_EQ(video.Play(), 1);
  // The loaded event arrives through the event loop.
  for (int i = 0; i < 2500 && !(video.GetFlags() & RVideo::FLAG_LOADED); ++i) Pump(1);
  ASSERT_NE(video.GetFlags() & RVideo::FLAG_LOADED, 0) << "no loaded event";
  EXPECT_TRUE(video.Update());
  EXPECT_NE(video.GetFlags() & RVideo::FLAG_STARTED, 0);
  bool played = false;
  for (int i = 0; i < 2500 && !played; ++i) {
    Pump(1);
    played = video.GetMediaCtrl()->GetState() == VideoMedia::MEDIA_PLAYING;
  }
  EXPECT_TRUE(played);
  // Half a second of video: it ends, and Update says so.
  bool ended = false;
  for (int i = 0; i < 2500 && !ended; ++i) {
    Pump(1);
    ended = !video.Update();
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(video.Close(), 1);
  EXPECT_EQ(view_->FindWindow("mediaCtrl"), nullptr);
}

}  // namespace
