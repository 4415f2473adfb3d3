// The engine's camera behaviours writing camera actors into the renderer's
// view: the lens at once, the view stood behind the screen plane, the fade
// cut, and sequences of cameras run by their timelines, skipped by the pad
// or ended without a timeline.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/device/Input.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderFlags.h"
#include "engine/render/View.h"
#include "engine/scene/CameraAIs.h"
#include "engine/scene/Fader.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "tests/scene/EngineAIsTestKit.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/support/Recorders.h"

using aitest::AiLevel;

namespace {

// The renderer's view, field of view, flag word and the sound roll-off as
// they were, restored at the end; the slots started as the host starts them.
class CameraAIs : public ::testing::Test {
 protected:
  void SetUp() override {
    savedView_ = BlueRoses::GetCamera();
    savedFov_ = BlueRoses::GetFov();
    savedFovDefault_ = BlueRoses::GetFovDefault();
    savedFlags_ = BlueRoses::GetFlags();
    savedRollOff_ = GameInfo_GetSoundRollOff();
    savedCurPool_ = Process_GetCurPool();
    Process_SetCurPool(&level_.Pool());
  }
  void TearDown() override {
    Process_SetCurPool(savedCurPool_);
    Process_SetCurLevelData(nullptr);
    BlueRoses::GetCamera() = savedView_;
    BlueRoses::SetFov(savedFov_);
    BlueRoses::SetFovDefault(savedFovDefault_);
    BlueRoses::SetFlags(savedFlags_);
    GameInfo_SetSoundRollOff(savedRollOff_);
    if (padStarted_) Input::Shutdown();
  }
  Input* Pad() {
    if (!padStarted_) {
      Input::Init(0x60800, 1);
      padStarted_ = true;
    }
    return Input::Get(0);
  }
  static View& TheView() { return BlueRoses::GetCamera(); }

  gametest::Screens screens_;
  AiLevel level_;

 private:
  View savedView_;
  f32 savedFov_ = 0, savedFovDefault_ = 0;
  u32 savedFlags_ = 0;
  u8 savedRollOff_ = 1;
  NodePool* savedCurPool_ = nullptr;
  bool padStarted_ = false;
};

const char* const kLens = "angle hFov = 0.5\ndistance Near = 12\ndistance Far = 34567\nspeed Dolly = 900\n";

TEST_F(CameraAIs, StaticAppliesTheLensAndNodeOnce) {
  ASSERT_TRUE(level_.Load(std::string("[LEVEL]\nint N_Camera = 1\n[Camera_0]\nid _id = 1\nname bhv = CameraAI_Static\n"
                                      "29 Pos = 10 20 30\n") +
                          kLens));
  level_.Frames(1);
  EXPECT_FLOAT_EQ(TheView().GetFov(), 0.5f);
  EXPECT_FLOAT_EQ(TheView().GetNear(), 12.0f);
  EXPECT_FLOAT_EQ(TheView().GetFar(), 34567.0f);
  EXPECT_FLOAT_EQ(BlueRoses::GetFov(), 0.5f);
  EXPECT_FLOAT_EQ(BlueRoses::GetFovDefault(), 0.5f);
  EXPECT_FLOAT_EQ(TheView().GetPosition()[2], 30.0f);
  EXPECT_EQ(AiLevel::State(level_.ById(1)), 1);
  // Later steps only shake: a lens set meanwhile stays.
  TheView().SetFov(1.0f);
  level_.Frames(3);
  EXPECT_FLOAT_EQ(TheView().GetFov(), 1.0f);
}

// "CameraGoTo" moves the view to its node and draws with its own field of
// view, whatever the renderer held before (the start-up's default, or the
// lens of the level before); "CameraStaticGoTo" follows once applied.
TEST_F(CameraAIs, GoToDrawsWithTheCamerasFieldOfView) {
  for (const char* bhv : {"CameraGoTo", "CameraStaticGoTo"}) {
    for (f32 before : {0.785398f, 1.1f}) {
      SCOPED_TRACE(std::string(bhv) + " after " + std::to_string(before));
      BlueRoses::SetFov(before);
      BlueRoses::SetFovDefault(before);
      AiLevel level;
      ASSERT_TRUE(level.Load(std::string("[LEVEL]\nint N_Camera = 1\n[Camera_0]\nid _id = 1\nname bhv = ") + bhv +
                             "\n29 Pos = 0 0 -160\n" + kLens));
      level.Frames(3);
      EXPECT_FLOAT_EQ(BlueRoses::GetFov(), 0.5f);
      EXPECT_FLOAT_EQ(BlueRoses::GetFovDefault(), 0.5f);
      EXPECT_FLOAT_EQ(TheView().GetPosition()[2], -160.0f);
    }
  }
}

// A level's cameras all run; the lens is the game's camera's (a room's far
// camera, not its near ones), and follows the game to another camera.
TEST_F(CameraAIs, GoToTakesTheLensOfTheGamesCameraOnly) {
  GameInfo game;
  ASSERT_TRUE(level_.Load("[LEVEL]\nint N_Camera = 3\n"
                          "[Camera_0]\nid _id = 1\nname bhv = CameraGoTo\nangle hFov = 0.8\n"
                          "[Camera_1]\nid _id = 2\nname bhv = CameraGoTo\nangle hFov = 0.6\n"
                          "[Camera_2]\nid _id = 3\nname bhv = CameraGoTo\nangle hFov = 0.5\n"));
  game.SetCamera(level_.ById(1), CAMERA_MODE_KEEP);
  level_.Frames(3);
  EXPECT_FLOAT_EQ(BlueRoses::GetFov(), 0.8f);
  game.SetCamera(level_.ById(2), CAMERA_MODE_KEEP);
  level_.ById(1)->Activate();  // the camera left behind still runs
  level_.Frames(3);
  EXPECT_FLOAT_EQ(BlueRoses::GetFov(), 0.6f);
}

TEST_F(CameraAIs, Camera2DStandsBehindTheScreenPlane) {
  for (f32 z : {30.0f, -5000.0f}) {
    AiLevel level;
    ASSERT_TRUE(level.Load("[LEVEL]\nint N_Camera = 1\n[Camera_0]\nid _id = 1\nname bhv = Camera2D\n29 Pos = 5 6 " +
                           std::to_string(z) + "\n" + kLens));
    level.Frames(2);
    const f32 depth = -(BlueRoses::GetProjectionScale() * 256.0f);
    EXPECT_FLOAT_EQ(level.ById(1)->GetTransform().transform.position.z, depth) << z;
    EXPECT_FLOAT_EQ(TheView().GetPosition()[2], depth) << z;
    EXPECT_FLOAT_EQ(TheView().GetPosition()[0], 5.0f) << z;
  }
}

TEST_F(CameraAIs, FadeCoversCutsAndUncovers) {
  ASSERT_TRUE(level_.Load(std::string("[LEVEL]\nint N_Camera = 1\n[Camera_0]\nid _id = 1\nname bhv = CameraFade\n"
                                      "29 Pos = 700 0 0\n") +
                          kLens + "[AI_DATA_1]\nfloat parFadeOut = 0.5\nfloat parFadeIn = 0.1367\n"));
  Actor* cam = level_.ById(1);
  Fader* fader = Process_GetFader(PROCESS_SELECT_CURRENT);
  ASSERT_NE(fader, nullptr);
  f32 t = 0.0f, cut = -1.0f, covered = -1.0f, done = -1.0f;
  for (int frame = 0; frame < 128 && done < 0.0f; ++frame) {
    Process_UpdateFaders(aitest::kDt);
    level_.Frames(1);
    t += aitest::kDt;
    if (covered < 0.0f && fader->GetAlpha() == 255) covered = t;
    if (cut < 0.0f && TheView().GetPosition()[0] == 700.0f) {
      cut = t;
      EXPECT_EQ(fader->GetAlpha(), 255);  // cut under full cover
      EXPECT_FLOAT_EQ(TheView().GetFov(), 0.5f);
      EXPECT_FLOAT_EQ(TheView().data.dolly, 900.0f);
    }
    if (!cam->GetBehavior()->IsRunning()) done = t;
  }
  EXPECT_NEAR(covered, 0.5f, 2.5f * aitest::kDt);
  EXPECT_NEAR(cut, 0.5f, 3.0f * aitest::kDt);
  ASSERT_GT(done, 0.0f);
  EXPECT_NEAR(done - cut, 0.1367f, 3.0f * aitest::kDt);
  EXPECT_EQ(fader->GetAlpha(), 0);
  EXPECT_EQ(AiLevel::State(cam), 0);
}

TEST_F(CameraAIs, FollowPathShakesOnlyWhileItIsNotTheGamesCamera) {
  GameInfo game;
  ASSERT_TRUE(level_.Load("[LEVEL]\nint N_Camera = 2\n[Camera_0]\nid _id = 1\nname bhv = CameraFollowPath\n"
                          "[Camera_1]\nid _id = 2\n"));
  const f32 centre[3] = {0, 0, 0};
  TheView().Shake(centre, 100000.0f, 10.0f, 1.0f);
  level_.Frames(8);
  EXPECT_EQ(AiLevel::State(level_.ById(1)), 0);
  EXPECT_NEAR(TheView().shakeTimeLeft, 10.0f - 8 * aitest::kDt, 1e-4f);
  game.SetCamera(level_.ById(1), CAMERA_MODE_KEEP);
  level_.Frames(8);
  EXPECT_EQ(AiLevel::State(level_.ById(1)), 1);
  // One shake step on the frame that found it the game's camera, none after.
  EXPECT_NEAR(TheView().shakeTimeLeft, 10.0f - 9 * aitest::kDt, 1e-4f);
  game.SetCamera(level_.ById(2), CAMERA_MODE_KEEP);
  level_.ById(1)->Activate();  // the game deactivates the camera it leaves
  level_.Frames(2);
  EXPECT_EQ(AiLevel::State(level_.ById(1)), 0);
  EXPECT_LT(TheView().shakeTimeLeft, 10.0f - 9 * aitest::kDt);
  TheView().StopShake();
}

TEST_F(CameraAIs, ChaseCameraTurnsTheShowcaseUnlessLAndRAreHeld) {
  GameInfo game;
  ASSERT_TRUE(level_.Load("[LEVEL]\nint N_Camera = 2\n[Camera_0]\nid _id = 1\nname bhv = CameraDynamic\n"
                          "[Camera_1]\nid _id = 2\nname bhv = CameraDynamicFP\n"));
  Input* pad = Pad();
  const struct {
    u8 state;
    u32 buttons;
    f32 turn;  // radians over 64 frames, by both cameras
  } cases[] = {{200, 0, 2 * 0.5235988f}, {0, 0, 0.0f}, {200, Input::BUTTON_L | Input::BUTTON_R, 0.0f},
               {200, Input::BUTTON_L, 2 * 0.5235988f}};
  for (const auto& c : cases) {
    game.SetByte(c.state);
    pad->current.buttons = c.buttons;
    const f32 before = TheView().data.rotY;
    level_.Frames(64);
    EXPECT_NEAR(TheView().data.rotY - before, c.turn, 1e-3f) << int(c.state) << " " << c.buttons;
  }
  pad->current.buttons = 0;
}

TEST_F(CameraAIs, FlyModeMovesTheViewByThePad) {
  ASSERT_TRUE(level_.Load("[LEVEL]\nint N_Camera = 1\n[Camera_0]\nid _id = 1\nname bhv = CameraFlyMode\n"));
  Input* pad = Pad();
  TheView().cameraMatrix.Identity();
  TheView().UpdateMatrix();
  // One second held: 2560 units along the view's z (Up, Down) or x (Left,
  // Right), the opposite buttons opposite ways.
  auto held = [&](u32 buttons, int axis) {
    pad->current.buttons = buttons;
    const f32 before = TheView().GetPosition()[axis];
    level_.Frames(64);
    return TheView().GetPosition()[axis] - before;
  };
  const f32 up = held(Input::BUTTON_UP, 2), down = held(Input::BUTTON_DOWN, 2);
  const f32 left = held(Input::BUTTON_LEFT, 0), right = held(Input::BUTTON_RIGHT, 0);
  EXPECT_NEAR(std::fabs(up), 2560.0f, 1.0f);
  EXPECT_NEAR(up, -down, 1.0f);
  EXPECT_NEAR(std::fabs(left), 2560.0f, 1.0f);
  EXPECT_NEAR(left, -right, 1.0f);
  EXPECT_EQ(held(0, 2), 0.0f);
  pad->current.buttons = 0;
}

// Two cameras in a chain: 1 runs a one-second timeline and names 2 as the
// next. Camera 3 has no timeline.
std::string SequenceLevel(int musics, const std::string& nextBhv = "CameraSequence") {
  std::string s = "[LEVEL]\nint N_Camera = 3\ns32 Music_N = " + std::to_string(musics) + "\n";
  for (int i = 0; i < musics; ++i) s += "name Music_" + std::to_string(i) + " = song" + std::to_string(i) + "\n";
  s += std::string("[Camera_0]\nid _id = 1\nname bhv = CameraSequence\nid superID = 2\n") + kLens +
       "[Timeline_1]\ns32 eventNum = 1\n"
       "[evt_1_0]\nint eventType = 0\ns32 keyNum = 2\nid dst = 1\nu16b time_1 = 60\n29 key_1_Pos = 0 0 600\n"
       "[Camera_1]\nid _id = 2\nname bhv = " + nextBhv + "\nu16 flag0 = 0\n" +
       kLens +
       "[Camera_2]\nid _id = 3\nname bhv = CameraSequence\nu16 flag0 = 0\n";
  return s;
}

// The sequence's level: its store in "/levels" for the level data (the
// musics) and in the pool.
class CameraSequenceTest : public CameraAIs {
 protected:
  void Load(int musics, const std::string& nextBhv = "CameraSequence") {
    root_.AddLevel("Seq", SequenceLevel(musics, nextBhv));
    ASSERT_EQ(data_.Load("/levels/Seq"), 1);
    Process_SetCurLevelData(&data_);
    ASSERT_TRUE(level_.Load(SequenceLevel(musics, nextBhv)));
    ASSERT_TRUE(level_.ById(1)->GetTimeline());
  }
  Actor* Cam(u32 id) { return level_.ById(id); }

  gametest::LevelRoot root_;
  LevelData data_;
};

TEST_F(CameraSequenceTest, RunsItsTimelineThenHandsOverAndEndsWithoutTimeline) {
  GameInfo game;
  Load(2);
  level_.Frames(1);
  EXPECT_EQ(screens_.music.played, std::vector<std::string>{"song1"});
  EXPECT_EQ(BlueRoses::GetFlags() & CAMERA_SEQUENCE_RENDER_FLAG, 0u);
  EXPECT_EQ(GameInfo_GetSoundRollOff(), 0);
  EXPECT_FLOAT_EQ(TheView().GetFar(), 34567.0f);
  int frames = 1;
  while (Cam(1)->IsActive() && frames < 200) {
    level_.Frames(1);
    ++frames;
  }
  EXPECT_NEAR(frames, 64, 2);  // 60 timeline frames at 60 per second
  // The next camera took over within the same update.
  EXPECT_TRUE(Cam(2)->IsActive());
  EXPECT_TRUE(level_.Pool().GetUpdateList().Contains(Cam(2)));
  EXPECT_EQ(AiLevel::State(Cam(2)), 1);
  EXPECT_EQ(game.GetCamera(), Cam(2));
  EXPECT_EQ(GameInfo_GetSoundRollOff(), 0);
  EXPECT_NE(game.GetByte(), 100);
  // Camera 2 has no timeline: the chain ends there, named.
  LogRecorder log;
  level_.Frames(1);
  EXPECT_TRUE(log.Contains("Camera 2: CameraSequence without a timeline", 'W'));
  EXPECT_FALSE(Cam(2)->IsActive());
  EXPECT_FALSE(Cam(3)->IsActive());
  EXPECT_NE(BlueRoses::GetFlags() & CAMERA_SEQUENCE_RENDER_FLAG, 0u);
  EXPECT_EQ(GameInfo_GetSoundRollOff(), 1);
  EXPECT_EQ(screens_.music.played, (std::vector<std::string>{"song1", "song0"}));
  EXPECT_EQ(game.GetByte(), 100);  // the game object's state after a sequence
}

TEST_F(CameraSequenceTest, TheNextCameraJumpsToState2OnlyWhenItHasOne) {
  Load(2, "CameraAI_Static");  // two states
  LogRecorder log;
  for (int frames = 0; Cam(1)->IsActive() && frames < 200; ++frames) level_.Frames(1);
  ASSERT_FALSE(Cam(1)->IsActive());
  EXPECT_TRUE(Cam(2)->IsActive());
  EXPECT_EQ(AiLevel::State(Cam(2)), 1);  // its own start ran: the lens is set
  EXPECT_FLOAT_EQ(TheView().GetFar(), 34567.0f);
  EXPECT_FALSE(log.Contains("SetBehaviorState"));  // no jump asked of it
}

// The chain handing over to a camera of another kind ends there: the end
// runs at the hand-over (roll-off and glow back, the level's music, the game
// object's state 100) and the next camera stays the game's, running its own
// behaviour.
TEST_F(CameraSequenceTest, AHandOverToAnotherKindOfCameraEndsTheSequence) {
  for (const char* next : {"CameraAI_Static", "CameraGoTo", "Camera2D"}) {
    SCOPED_TRACE(next);
    GameInfo game;
    Load(2, next);
    level_.Frames(1);
    ASSERT_EQ(GameInfo_GetSoundRollOff(), 0);
    for (int frames = 0; Cam(1)->IsActive() && frames < 200; ++frames) level_.Frames(1);
    ASSERT_FALSE(Cam(1)->IsActive());
    EXPECT_TRUE(Cam(2)->IsActive());
    EXPECT_EQ(game.GetCamera(), Cam(2));
    EXPECT_EQ(GameInfo_GetSoundRollOff(), 1);
    EXPECT_NE(BlueRoses::GetFlags() & CAMERA_SEQUENCE_RENDER_FLAG, 0u);
    EXPECT_EQ(screens_.music.played, (std::vector<std::string>{"song1", "song0"}));
    EXPECT_EQ(game.GetByte(), 100);
    level_.Frames(30);
    EXPECT_EQ(game.GetCamera(), Cam(2));
    EXPECT_TRUE(Cam(2)->IsActive());
    EXPECT_EQ(screens_.music.played.size(), 2u);  // the end ran once
    screens_.music.played.clear();
    screens_.music.playing.clear();
    Process_SetCurLevelData(nullptr);
    level_.Pool().Clear();
  }
}

TEST_F(CameraSequenceTest, APressOfAOrStartSkipsTheWholeChain) {
  const struct {
    u32 buttons;
    bool skips;
  } cases[] = {{Input::BUTTON_A, true}, {Input::BUTTON_START, true}, {Input::BUTTON_A | Input::BUTTON_B, false},
               {Input::BUTTON_B, false}};
  Load(1);
  Input* pad = Pad();
  ASSERT_NE(pad, nullptr);
  level_.Frames(1);
  EXPECT_TRUE(screens_.music.played.empty());  // one music: nothing changes
  level_.Frames(10);
  for (const auto& c : cases) {
    pad->previous.buttons = 0;
    pad->current.buttons = c.buttons;
    level_.Frames(1);
    pad->previous.buttons = pad->current.buttons;
    EXPECT_EQ(Cam(1)->IsActive(), !c.skips) << c.buttons;
    if (c.skips) {
      EXPECT_FALSE(Cam(2)->IsActive());
      EXPECT_EQ(GameInfo_GetSoundRollOff(), 1);
      EXPECT_NE(BlueRoses::GetFlags() & CAMERA_SEQUENCE_RENDER_FLAG, 0u);
      EXPECT_EQ(screens_.music.played, std::vector<std::string>{"song0"});
      // Once more from the start for the next case.
      Cam(1)->SetBehaviorState(0);
      level_.Pool().AddActivate(Cam(1));
      Cam(1)->GetTimeline()->SetTime(0.0f, true, true);
      screens_.music.played.clear();
      screens_.music.playing.clear();
      pad->current.buttons = 0;
      level_.Frames(2);
    }
  }
}

}  // namespace

namespace {

// One sequence camera (id 1, a one-second timeline, no parent) and a static
// camera (id 2) beside it; one music.
std::string LoneSequenceLevel() {
  return std::string("[LEVEL]\nint N_Camera = 2\ns32 Music_N = 1\nname Music_0 = song0\n") +
         "[Camera_0]\nid _id = 1\nname bhv = CameraSequence\n" + kLens +
         "[Timeline_1]\ns32 eventNum = 1\n"
         "[evt_1_0]\nint eventType = 0\ns32 keyNum = 2\nid dst = 1\nu16b time_1 = 60\n29 key_1_Pos = 0 0 600\n"
         "[Camera_1]\nid _id = 2\nname bhv = CameraAI_Static\n" + kLens;
}

}  // namespace

// The sequence ends once: the game, which has no listed camera, comes back to
// the level's first active camera; the sequence camera that ended (the
// game's camera while it ran) stays asleep and the level's music starts once.
TEST_F(CameraSequenceTest, TheEndGivesTheGameTheFirstActiveCameraOnce) {
  GameInfo game;
  root_.AddLevel("Lone", LoneSequenceLevel());
  ASSERT_EQ(data_.Load("/levels/Lone"), 1);
  Process_SetCurLevelData(&data_);
  ASSERT_TRUE(level_.Load(LoneSequenceLevel()));
  game.SetCamera(Cam(1), CAMERA_MODE_KEEP);
  game.UpdateCamera();
  int frames = 0;
  for (; Cam(1)->IsActive() && frames < 200; ++frames) {
    level_.Frames(1);
    game.UpdateCamera();  // as the level process does after each update
  }
  EXPECT_NEAR(frames, 64, 2);
  EXPECT_EQ(game.GetCamera(), Cam(2));
  for (int i = 0; i < 100; ++i) {
    level_.Frames(1);
    game.UpdateCamera();
    ASSERT_FALSE(Cam(1)->IsActive()) << i;
  }
  EXPECT_EQ(screens_.music.played, std::vector<std::string>{"song0"});
  EXPECT_EQ(GameInfo_GetSoundRollOff(), 1);
  EXPECT_EQ(game.GetByte(), 100);
}

// A straight path "track" along x (id 3), a camera travelling it at 640
// units a second (id 1) and one naming no spline (id 2).
std::string PathCameraLevel() {
  std::string s = "[LEVEL]\nint N_Spline = 1\nint N_Camera = 2\n[Spline_0]\nid _id = 3\nname Name = track\n"
                  "s32 \"Vtx Num\" = 4\n";
  for (int i = 0; i < 4; ++i) {
    const std::string v = "\"Vtx " + std::to_string(i);
    s += "29 " + v + " Pos\" = " + std::to_string(1000 * i) + " 50 0\n";
    s += "u16b " + v + " Info Type\" = 3\nint " + v + " Info Command\" = 0\n";
  }
  s += std::string("[Camera_0]\nid _id = 1\nname bhv = CameraFollowPath\nname Camera_Path = track\n") +
       "float \"FP speed\" = 640\nfloat \"FP max speed\" = 640\n29 Pos = 0 50 0\n" + kLens;
  s += std::string("[Camera_1]\nid _id = 2\nname bhv = CameraFollowPath\nname Camera_Path = nowhere\n") + kLens;
  return s;
}

TEST_F(CameraAIs, FollowPathCameraTravelsItsPathWhileItIsTheGamesCamera) {
  GameInfo game;
  ASSERT_TRUE(level_.Load(PathCameraLevel()));
  Actor* travelling = level_.ById(1);
  Actor* lost = level_.ById(2);
  auto x = [](const Actor* a) { return a->GetTransform().transform.position.x; };
  level_.Frames(10);
  EXPECT_EQ(x(travelling), 0.0f);  // not the game's camera: it shakes, it stays
  EXPECT_EQ(AiLevel::State(travelling), 0);
  game.SetCamera(travelling, CAMERA_MODE_KEEP);
  game.UpdateCamera();
  level_.Frames(65);  // a frame to start at the first point, then a second
  EXPECT_EQ(AiLevel::State(travelling), 1);
  EXPECT_NEAR(x(travelling), 640.0f, 30.0f);
  EXPECT_NEAR(travelling->GetTransform().transform.position.y, 50.0f, 1e-3f);
  EXPECT_NEAR(TheView().GetPosition()[0], travelling->GetTransform().world.t[0], 1e-3f);
  // Another camera taken: this one stops; a path that is no spline is
  // warned about once and its camera stays where it is.
  LogRecorder log;
  game.SetCamera(lost, CAMERA_MODE_KEEP);
  game.UpdateCamera();
  const f32 stopped = x(travelling);
  level_.Frames(10);
  EXPECT_EQ(x(travelling), stopped);
  EXPECT_EQ(x(lost), 0.0f);
  int warnings = 0;
  for (const LogRecord& r : log.records())
    if (r.text.find("Camera_Path \"nowhere\" is no spline") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
  // Taken again, it goes on from where it stopped.
  game.SetCamera(travelling, CAMERA_MODE_KEEP);
  game.UpdateCamera();
  level_.Frames(32);
  EXPECT_NEAR(x(travelling), stopped + 320.0f, 20.0f);
}
