// The game object's base: camera requests and their step, level loading and
// unloading on a slot, and what its end releases.
#include <cstdint>
#include <cstring>
#include <functional>
#include <ios>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RFile.h"
#include "engine/render/FontPrint.h"
#include "engine/render/RScene.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderFlags.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/CameraAIs.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/LevelProcess.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

using gametest::Steps;

// ---- cameras ---------------------------------------------------------------

// The lens every camera of these tests has.
bool TestLens(const Actor*, CameraLens* out) {
  *out = CameraLens{};
  out->hFov = 0.6f;
  out->nearDist = 12.0f;
  out->farDist = 3000.0f;
  out->dolly = 640.0f;
  // pidRot runs from 0.1 to 0.9 in steps of 0.1, so pidRot[8] is 0.9, the value the request test
  // checks after a lens is taken.
  for (s32 i = 0; i < 9; ++i) out->pidRot[i] = 0.1f * static_cast<f32>(i + 1);
  for (s32 i = 0; i < 3; ++i) {
    // pidDolly becomes 2, 3, 4 and pidQuat 5, 6, 7. The test reads pidDolly[2] == 4 and pidQuat[0]
    // == 5, and 5 differs from the preset 0.5.
    out->pidDolly[i] = 2.0f + static_cast<f32>(i);
    out->pidQuat[i] = 5.0f + static_cast<f32>(i);
  }
  return true;
}

// The actors of one camera case. The listed ones are reached through index requests, while other
// and generic are handed straight to SetCamera.
struct Cameras {
  std::vector<Actor*> listed;  // in the game object's list, in order
  Actor* other = nullptr;      // a camera outside the list
  Actor* generic = nullptr;    // not a camera
};

// One row of the request table. It builds `listed` cameras, runs `before` if set, then `request`,
// and checks the pending flag, the camera and index after UpdateCamera, and what the view took.
struct CameraCase {
  const char* name;
  s32 listed;                                       // cameras in the list
  std::function<void(GameInfo&, Cameras&)> before;  // set up a current camera (may be empty)
  std::function<void(GameInfo&, Cameras&)> request;
  bool pendingAfterRequest;
  // expectIndex -1 is the index a fresh game object reports, so the rows with -2 show that
  // SetCamera on the outside camera leaves the index untouched.
  s32 expectCamera;  // index into listed, -1 none, -2 the other camera
  s8 expectIndex;
  bool lensTaken;    // the view took the lens (fov 0.6)
  bool placed;       // and was placed (dolly 640, renderer fov 0.6)
};

// Saves the renderer's global view, field of view, default field of view and planes in SetUp and
// writes them back in TearDown, since these camera tests change those globals and later tests
// share them.
class GameInfoCameras : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every lens lookup in these tests goes through TestLens. TearDown removes the hook again with
    // nullptr.
    GameInfo_SetCameraLensHook(TestLens);
    view_ = BlueRoses::GetCamera();
    rendererFov_ = BlueRoses::GetFov();
    rendererFovDefault_ = BlueRoses::GetFovDefault();
    near_ = BlueRoses::GetNearPlane();
    far_ = BlueRoses::GetFarPlane();
  }
  void TearDown() override {
    GameInfo_SetCameraLensHook(nullptr);
    BlueRoses::GetCamera() = view_;
    BlueRoses::SetFov(rendererFov_);
    BlueRoses::SetFovDefault(rendererFovDefault_);
    BlueRoses::SetNearPlane(near_);
    BlueRoses::SetFarPlane(far_);
  }

  gametest::LevelRoot root_;
  // The pool the camera tests create their actors in. The request and door tests clear it first,
  // so each case starts empty.
  scenetest::CurrentPool current_;
  View view_;
  f32 rendererFov_ = 0.0f;
  f32 rendererFovDefault_ = 0.0f;
  f32 near_ = 0.0f;
  f32 far_ = 0.0f;
};

TEST_F(GameInfoCameras, RequestsAndTheirStep) {
  const std::vector<CameraCase> cases = {
      {"index beyond the list takes the first and sets 0", 2, nullptr,
       [](GameInfo& g, Cameras&) { g.SetCameraIndex(5, CAMERA_MODE_SMOOTH); }, true, 0, 0, true, false},
      {"index within the list takes that camera", 3, nullptr,
       [](GameInfo& g, Cameras&) { g.SetCameraIndex(2, CAMERA_MODE_SMOOTH); }, true, 2, 2, true, false},
      {"negative index takes the first and sets 0", 2, nullptr,
       [](GameInfo& g, Cameras&) { g.SetCameraIndex(-3, CAMERA_MODE_SMOOTH); }, true, 0, 0, true, false},
      {"empty list only clears the pending flag", 0, nullptr,
       [](GameInfo& g, Cameras&) { g.SetCameraIndex(1, CAMERA_MODE_PLACE); }, true, -1, 1, false, false},
      {"the same camera changes nothing", 1,
       [](GameInfo& g, Cameras& c) {
         g.SetCamera(c.other, CAMERA_MODE_SMOOTH);
         g.UpdateCamera();
       },
       [](GameInfo& g, Cameras& c) { g.SetCamera(c.other, CAMERA_MODE_PLACE); }, false, -2, -1, false, false},
      {"an actor that is not a camera is ignored", 1, nullptr,
       [](GameInfo& g, Cameras& c) { g.SetCamera(c.generic, CAMERA_MODE_SMOOTH); }, false, -1, -1, false, false},
      {"mode 2 activates the camera and keeps lens and gains", 1, nullptr,
       [](GameInfo& g, Cameras& c) { g.SetCamera(c.other, CAMERA_MODE_KEEP); }, true, -2, -1, false, false},
      {"mode 0 takes the lens and leaves the view where it is", 1, nullptr,
       [](GameInfo& g, Cameras& c) { g.SetCamera(c.other, CAMERA_MODE_SMOOTH); }, true, -2, -1, true, false},
      {"mode 1 places the view", 1, nullptr,
       [](GameInfo& g, Cameras& c) { g.SetCamera(c.other, CAMERA_MODE_PLACE); }, true, -2, -1, true, true},
  };
  // Each case starts from the same preset: view fov 1.25, dolly 77, pidQuat[0] 0.5 and renderer
  // fov 0.9. TestLens gives none of these values, so any change shows which path ran.
  for (const CameraCase& c : cases) {
    SCOPED_TRACE(c.name);
    BlueRoses::GetCamera() = view_;
    BlueRoses::SetFov(rendererFov_);
    View& view = BlueRoses::GetCamera();
    view.data.fov = 1.25f;
    view.data.dolly = 77.0f;
    view.data.pidQuat[0] = 0.5f;
    BlueRoses::SetFov(0.9f);
    BlueRoses::SetFovDefault(0.9f);

    NodePool& pool = current_.pool;
    // Clearing the shared pool drops the previous case's actors before a new game object is built
    // for this case.
    pool.Clear();
    GameInfo game;
    Cameras cams;
    for (s32 i = 0; i < c.listed; ++i) {
      Actor* a = pool.CreateDefaultActor(CLASS_CAMERA);
      ASSERT_NE(a, nullptr);
      // Listed cameras start deactivated, so an active camera after UpdateCamera can only have
      // been switched on by the request.
      a->Deactivate();
      cams.listed.push_back(a);
      // The order of Add fixes the index, with listed[i] at index i, which the index rows rely on
      // (index 2 expects listed[2]).
      ASSERT_TRUE(game.GetCameraList().Add(a));
    }
    cams.other = pool.CreateDefaultActor(CLASS_CAMERA);
    cams.generic = pool.CreateDefaultActor(CLASS_GENERIC);
    ASSERT_NE(cams.other, nullptr);
    ASSERT_NE(cams.generic, nullptr);
    cams.other->Deactivate();
    // The followed actor is shown by a change.
    Actor* followed = pool.CreateDefaultActor(CLASS_GENERIC);
    // Hidden here and hidden again after `before`, so only the tested request can clear the flag.
    followed->SetFlags(followed->GetFlags() | ACTOR_HIDDEN);
    game.SetFollowedActor(followed, 0);

    // The "same camera" row makes other current and steps once here. The preset is then written
    // again so its later request is judged on its own.
    if (c.before) c.before(game, cams);
    view.data.fov = 1.25f;
    view.data.dolly = 77.0f;
    view.data.pidQuat[0] = 0.5f;
    BlueRoses::SetFov(0.9f);
    followed->SetFlags(followed->GetFlags() | ACTOR_HIDDEN);

    // The pending flag is read between the request and UpdateCamera. After the step it is clear in
    // every row, including the empty-list row where the request set it.
    c.request(game, cams);
    EXPECT_EQ(game.IsCameraChangePending(), c.pendingAfterRequest);
    game.UpdateCamera();
    EXPECT_FALSE(game.IsCameraChangePending());

    // Maps expectCamera to an actor: 2 gives listed[2], -2 the outside camera, -1 nullptr.
    Actor* expected = c.expectCamera >= 0 ? cams.listed[static_cast<size_t>(c.expectCamera)]
                                          : (c.expectCamera == -2 ? cams.other : nullptr);
    EXPECT_EQ(game.GetCamera(), expected);
    EXPECT_EQ(game.GetCameraIndex(), c.expectIndex);
    if (expected) {
      EXPECT_TRUE(expected->IsActive());
      // The chosen camera must be active and also present in the pool's update list.
      EXPECT_TRUE(pool.GetUpdateList().Contains(expected));
    }
    // Only the chosen camera of the list is active.
    for (size_t i = 0; i < cams.listed.size(); ++i)
      if (cams.listed[i] != expected) {
        EXPECT_FALSE(cams.listed[i]->IsActive()) << i;
      }

    if (c.lensTaken) {
      EXPECT_FLOAT_EQ(view.data.fov, 0.6f);
      EXPECT_FLOAT_EQ(view.GetNear(), 12.0f);
      EXPECT_FLOAT_EQ(view.GetFar(), 3000.0f);
      EXPECT_FLOAT_EQ(view.data.pidRot[8], 0.9f);
      EXPECT_FLOAT_EQ(view.data.pidDolly[2], 4.0f);
      EXPECT_FLOAT_EQ(view.data.pidQuat[0], 5.0f);
      // Taking the lens leaves the backup equal to the data, byte for byte.
      EXPECT_EQ(0, std::memcmp(&view.backupdata, &view.data, sizeof view.data));
    } else {
      EXPECT_FLOAT_EQ(view.data.fov, 1.25f);
      EXPECT_FLOAT_EQ(view.data.pidQuat[0], 0.5f);
    }
    // Placement is checked apart from the lens. Mode 0 takes the lens but keeps dolly 77 and
    // renderer fov 0.9, while mode 1 changes both.
    if (c.placed) {
      EXPECT_FLOAT_EQ(view.data.dolly, 640.0f);
      EXPECT_FLOAT_EQ(BlueRoses::GetFov(), 0.6f);
    } else {
      EXPECT_FLOAT_EQ(view.data.dolly, 77.0f);
      EXPECT_FLOAT_EQ(BlueRoses::GetFov(), 0.9f);
    }
    // Placing sets the renderer's default field of view too, so the next
    // frame (which starts from the default) keeps the camera's.
    EXPECT_FLOAT_EQ(BlueRoses::GetFovDefault(), c.placed ? 0.6f : 0.9f);
    // A change shows the followed actor; no change leaves it hidden.
    const bool changed = c.pendingAfterRequest && expected;
    EXPECT_EQ((followed->GetFlags() & ACTOR_HIDDEN) == 0, changed);
  }
}

TEST_F(GameInfoCameras, DefaultAndParentCameras) {
  NodePool& pool = current_.pool;
  GameInfo game;
  Actor* parent = pool.CreateDefaultActor(CLASS_CAMERA);
  Actor* child = pool.CreateDefaultActor(CLASS_CAMERA);
  // AddActivate puts both cameras in the active set, so SetDefaultCamera has two to choose from
  // and must pick parent, the first one added.
  ASSERT_TRUE(pool.AddActivate(parent));
  ASSERT_TRUE(pool.AddActivate(child));
  game.SetDefaultCamera();
  EXPECT_EQ(game.GetCamera(), parent);  // the first active camera of the pool
  EXPECT_EQ(game.GetCameraMode(), CAMERA_MODE_SMOOTH);
  game.UpdateCamera();

  // Switching to child turns parent off at the request itself, before UpdateCamera runs.
  game.SetCamera(child, CAMERA_MODE_SMOOTH);
  EXPECT_FALSE(parent->IsActive());  // the previous camera goes off
  game.UpdateCamera();
  game.ReturnToParentCamera();  // no parent: nothing
  EXPECT_EQ(game.GetCamera(), child);
  EXPECT_FALSE(game.IsCameraChangePending());

  // Once child has a parent, ReturnToParentCamera requests the parent and points the view's target
  // position at the parent's world translation.
  child->SetParent(parent);
  game.ReturnToParentCamera();
  EXPECT_EQ(game.GetCamera(), parent);
  EXPECT_TRUE(game.IsCameraChangePending());
  EXPECT_EQ(BlueRoses::GetCamera().targetPosition, parent->GetTransform().world.t);
  // The global view would otherwise keep a pointer into this test's actor after the pool is gone.
  BlueRoses::GetCamera().targetPosition = nullptr;
}

// ---- the object's fields ------------------------------------------------

TEST(GameInfoObject, ResetNamesAndTheFollowedWord) {
  gametest::LevelRoot root;
  // Get returns the live game object only while one exists: nullptr before the scope, the object
  // inside it, and nullptr again after its destructor.
  EXPECT_EQ(GameInfo::Get(), nullptr);
  {
    GameInfo game;
    EXPECT_EQ(GameInfo::Get(), &game);
    // A freshly built object reports reset value 150, volumes 127 and camera index -1. Init later
    // gives reset value 100, not 150.
    EXPECT_EQ(game.GetResetValue(), 150);
    EXPECT_EQ(game.GetMusicVolume(), 127);
    EXPECT_EQ(game.GetSfxVolume(), 127);
    EXPECT_EQ(game.GetCameraIndex(), -1);

    game.SetPlayerName("Maximilianeum");  // 13 characters: 12 kept
    EXPECT_EQ(std::string(game.GetPlayerName()), "Maximilianeu");
    // The companion word holds a pointer (the player's car in a race).
    static_assert(sizeof(uintptr_t) == sizeof(void*), "pointer-sized word");
    int car = 0;
    const uintptr_t word = reinterpret_cast<uintptr_t>(&car);
    game.SetFollowedActor(nullptr, word);
    EXPECT_EQ(reinterpret_cast<int*>(game.GetFollowedWord()), &car);

    // Roll-off is cleared and the music volume lowered so that Init's restoring of both shows:
    // roll-off back to 1 and volume back to 127.
    GameInfo_SetSoundRollOff(0);
    game.SetMusicVolume(30);
    // Init also clears the followed word and the player name that were set above.
    game.Init(0, 0);
    EXPECT_EQ(game.GetResetValue(), 100);
    EXPECT_EQ(game.GetMusicVolume(), 127);
    EXPECT_EQ(GameInfo_GetSoundRollOff(), 1);
    EXPECT_EQ(game.GetFollowedWord(), 0u);
    EXPECT_EQ(game.GetPlayerName()[0], '\0');
  }
  EXPECT_EQ(GameInfo::Get(), nullptr);
}

// ---- levels ------------------------------------------------------------------

constexpr const char* kTwoActors =
    "[LEVEL]\n"
    "int N_Generic = 2\n"
    "[Generic_0]\nid _id = 1\nname bhv = AI_Count\n"
    "[Generic_1]\nid _id = 2\nname bhv = AI_Count\n";

class GameInfoLevels : public ::testing::Test {
 protected:
  // The counting behaviours are registered before each test. The member objects are built before
  // SetUp and destroyed after TearDown.
  void SetUp() override { gametest::RegisterCounters(); }

  scenetest::CleanRegistry registry_;
  gametest::LevelRoot root_;
  gametest::Screens screens_;
};

TEST_F(GameInfoLevels, LoadLevelCases) {
  root_.AddLevel("Plain", kTwoActors);
  // Strips the leading "[LEVEL]\n" from kTwoActors, so the next two levels can put their own bhv
  // line in the header before the same two actors.
  const std::string actors = std::string(kTwoActors).substr(std::string("[LEVEL]\n").size());
  root_.AddLevel("Unknown", "[LEVEL]\nname bhv = LEVEL_Nobody\n" + actors);
  root_.AddLevel("Driven", "[LEVEL]\nname bhv = LEVEL_Count\n" + actors);
  struct Case {
    const char* level;
    s32 result;
    bool behaviour;   // the slot has the level behaviour, stepped once
    s32 actors;       // in the slot's pool
    const char* error;  // logged, or null
  };
  // Unknown names a level behaviour that is never registered: it loads its actors but the slot has
  // no behaviour. Missing has no file: the result is 0, there are no actors, and an error is
  // logged.
  const Case cases[] = {
      {"Plain", 1, false, 2, nullptr},
      {"Unknown", 1, false, 2, nullptr},
      {"Driven", 1, true, 2, nullptr},
      {"Missing", 0, false, 0, "GameInfo::LoadLevel: level \"Missing\" not entered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    GameInfo game;
    Steps().clear();
    LogRecorder log;
    MenuProps* props = MenuProps::Get(PROCESS_SELECT_CURRENT);
    ASSERT_NE(props, nullptr);
    // The entered count is taken before the load so a failed load can be shown to leave it
    // unchanged.
    const u32 entered = props->GetEnteredCount();
    // Ready is cleared here so that only a successful load can set it again.
    props->SetReady(false);
    EXPECT_EQ(game.LoadLevel(c.level), c.result);
    // Loaded or not, the slot has its pool and level data.
    ASSERT_NE(Process_GetPool(0), nullptr);
    ASSERT_NE(Process_GetLevelData(0), nullptr);
    EXPECT_EQ(Process_GetCurPool(), Process_GetPool(0));
    EXPECT_EQ(Process_GetPool(0)->GetActorCount(), c.actors);
    EXPECT_EQ(Process_GetBehavior(0) != nullptr, c.behaviour);
    // Steps()[0] counts level-behaviour steps: one for Driven and zero for the rest.
    EXPECT_EQ(Steps()[0], c.behaviour ? 1 : 0);
    if (c.result) {
      // Each actor's behaviour went back to state 0 with one step.
      EXPECT_EQ(Steps()[1], 1);
      // Every voice has entered: here only the voice of no menu.
      EXPECT_EQ(props->GetEnteredCount(), props->GetVoiceCount());
      EXPECT_EQ(props->GetVoiceCount(), 1);
      EXPECT_TRUE(props->IsReady());
      EXPECT_TRUE(props->IsAssigned());
    } else {
      EXPECT_EQ(props->GetEnteredCount(), entered);
      EXPECT_FALSE(props->IsReady());
    }
    if (c.error) {
      EXPECT_TRUE(log.Contains(c.error, 'E')) << c.error;
    }
    // UnloadLevel clears the slot's pool, level data, behaviour and the current pool whether the
    // load worked or not.
    game.UnloadLevel();
    EXPECT_EQ(Process_GetPool(0), nullptr);
    EXPECT_EQ(Process_GetLevelData(0), nullptr);
    EXPECT_EQ(Process_GetBehavior(0), nullptr);
    EXPECT_EQ(Process_GetCurPool(), nullptr);
  }
}

// A camera sequence switches the sounds' roll-off and the renderer's glow
// flag off until its end; a level left before that end (the player leaves
// the credits) must not carry them into the next level.
TEST_F(GameInfoLevels, ALevelStartsWithRollOffOnAndTheGlowFlagSet) {
  root_.AddLevel("Plain", kTwoActors);
  const u32 flags = BlueRoses::GetFlags();
  const u8 rollOff = GameInfo_GetSoundRollOff();
  GameInfo game;
  for (s32 result : {1, 0}) {
    SCOPED_TRACE(result ? "loaded" : "missing level");
    // Both values are put in the state a camera sequence leaves them in before each load, for the
    // missing level as well.
    BlueRoses::SetFlagBits(CAMERA_SEQUENCE_RENDER_FLAG, false);
    GameInfo_SetSoundRollOff(0);
    // Even the failing load of Missing turns roll-off back on and sets the glow flag.
    EXPECT_EQ(game.LoadLevel(result ? "Plain" : "Missing"), result);
    EXPECT_EQ(GameInfo_GetSoundRollOff(), 1);
    EXPECT_NE(BlueRoses::GetFlags() & CAMERA_SEQUENCE_RENDER_FLAG, 0u);
    game.UnloadLevel();
  }
  // Flags and roll-off are globals, so they are restored for the tests that follow.
  BlueRoses::SetFlags(flags);
  GameInfo_SetSoundRollOff(rollOff);
}

TEST_F(GameInfoLevels, UnloadForgetsTheFollowedActorAndTheCameraOfTheLevel) {
  root_.AddLevel("Plain", kTwoActors);
  GameInfo game;
  ASSERT_EQ(game.LoadLevel("Plain"), 1);
  // The followed actor and the camera both live in the level's pool. After UnloadLevel the game
  // object holds neither, and word 7 is cleared too.
  Actor* a = Process_GetPool(0)->FindById(1);
  ASSERT_NE(a, nullptr);
  game.SetFollowedActor(a, 7);
  Actor* cam = Process_GetPool(0)->CreateDefaultActor(CLASS_CAMERA);
  game.SetCamera(cam, CAMERA_MODE_KEEP);
  game.UnloadLevel();
  EXPECT_EQ(game.GetFollowedActor(), nullptr);
  EXPECT_EQ(game.GetFollowedWord(), 0u);
  EXPECT_EQ(game.GetCamera(), nullptr);
}

// Counts the deletions of the actors' behaviour data.
struct Mortal : BehaviorData {
  // A function-local static shared by every Mortal. Tests reset it before counting.
  static s32& Deaths() {
    static s32 n = 0;
    return n;
  }
  ~Mortal() override { ++Deaths(); }
  void Step(void*) {}
};
CBehavior* MakeMortal() {
  static const BehaviorState states[] = {{AsHandler(&Mortal::Step), nullptr, 0, "MORTAL"}};
  // A one-state behaviour that owns a new Mortal, so the counter rises only when that data is
  // deleted.
  return new CBehavior(states, 1, new Mortal);
}

TEST_F(GameInfoLevels, TheEndUnloadsTheLevelsOfBothScreens) {
  RegisterAI(MakeMortal, Hash("AI_Mortal"), CLASS_GENERIC);
  // Top has one Mortal actor and Bottom has two, so ending the game object must free three
  // behaviour data.
  root_.AddLevel("Top", "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\nname bhv = AI_Mortal\n");
  root_.AddLevel("Bottom",
                 "[LEVEL]\nint N_Generic = 2\n[Generic_0]\nid _id = 1\nname bhv = AI_Mortal\n"
                 "[Generic_1]\nid _id = 2\nname bhv = AI_Mortal\n");
  // Dual screen gives two slots. Each is initialised with a clear fader, and the asserts right
  // after Go2Level expect both pools to exist at once.
  SetDualScreen(true);
  for (s32 i = 0; i < 2; ++i) {
    Process_GetSlot(i)->Init(i);
    Process_GetFader(i)->SetAlpha(0);
    Process_GetFader(i)->SetLevel(0.0f);
  }
  Mortal::Deaths() = 0;
  // Allocated with new so its destructor runs at a chosen point, while both slots still hold their
  // levels.
  auto* game = new GameInfo;
  ASSERT_EQ(Go2Level("Top", 0, 0, 0.0f), 1);
  ASSERT_EQ(Go2Level("Bottom", 1, 0, 0.0f), 1);
  ASSERT_NE(Process_GetPool(0), nullptr);
  ASSERT_NE(Process_GetPool(1), nullptr);
  EXPECT_EQ(Process_GetPool(1)->GetActorCount(), 2);
  delete game;
  // 3 is 1 actor of Top plus 2 of Bottom. The destructor also leaves both slots without pool or
  // level data.
  EXPECT_EQ(Mortal::Deaths(), 3);
  for (s32 i = 0; i < 2; ++i) {
    EXPECT_EQ(Process_GetPool(i), nullptr) << i;
    EXPECT_EQ(Process_GetLevelData(i), nullptr) << i;
  }
  SetDualScreen(false);
}

// ---- video backgrounds ----------------------------------------------------

// Stands in for the host's video player.
struct VideoLog {
  s32 plays = 0, updates = 0, closes = 0, deleted = 0;
};
class StandInVideo final : public LevelVideo {
 public:
  explicit StandInVideo(VideoLog* log) : log_(log) {}
  ~StandInVideo() override { ++log_->deleted; }
  // Counts the call and returns 1 through the comma operator.
  s32 Play() override { return ++log_->plays, 1; }
  void Update() override { ++log_->updates; }
  void Close() override { ++log_->closes; }

 private:
  VideoLog* log_;
};

// The host's video player as the level data calls it: Open makes a
// stand-in video, Close deletes it.
VideoLog* g_videoLog = nullptr;
std::vector<std::string> g_opened;
void* OpenStandIn(const char* name) {
  g_opened.push_back(name);
  return static_cast<LevelVideo*>(new StandInVideo(g_videoLog));
}
void CloseStandIn(void* video) { delete static_cast<LevelVideo*>(video); }
const LevelVideoPlayer kStandInPlayer = {OpenStandIn, CloseStandIn};

TEST_F(GameInfoLevels, AVideoLevelStaysAtExitAndTheNextLoadFreesIt) {
  RegisterAI(MakeMortal, Hash("AI_Mortal"), CLASS_GENERIC);
  root_.Dir().MakeDir("background");
  // The Film level names background intro, and the test expects its background to be a video. One
  // actor is Mortal and one counts steps.
  root_.AddLevel("Film",
                 "[LEVEL]\nname Background = intro\nu8 BackgroundType = 3\nint N_Generic = 2\n"
                 "[Generic_0]\nid _id = 1\nname bhv = AI_Mortal\n"
                 "[Generic_1]\nid _id = 2\nname bhv = AI_Count\n");
  root_.AddLevel("Plain", kTwoActors);
  VideoLog video;
  g_videoLog = &video;
  g_opened.clear();
  // The previous player is kept and set back after the scope, once the game object is gone.
  const LevelVideoPlayer* previous = LevelData::SetVideoPlayer(&kStandInPlayer);
  {
    GameInfo game;
    Mortal::Deaths() = 0;
    // Init plays the video the level's background opened.
    ASSERT_EQ(Go2Level("Film", 0, 0, 0.0f), 1);
    EXPECT_EQ(g_opened, std::vector<std::string>{"intro"});
    LevelData* film = Process_GetLevelData(0);
    NodePool* filmPool = Process_GetPool(0);
    ASSERT_NE(film, nullptr);
    ASSERT_EQ(film->GetBackgroundType(), LEVEL_BG_VIDEO);
    EXPECT_EQ(video.plays, 1);

    // The video level runs only its video.
    Steps().clear();
    // Two updates step the video twice and run no actor behaviour, so Steps()[2] stays 0.
    GenericProcess_Update();
    GenericProcess_Update();
    EXPECT_EQ(video.updates, 2);
    EXPECT_EQ(Steps()[2], 0);

    // Exit closes the video but leaves it undeleted, with the level data, the pool and the Mortal
    // data still in the slot.
    GenericProcess_Exit();
    EXPECT_EQ(video.closes, 1);
    EXPECT_EQ(video.deleted, 0);
    EXPECT_EQ(Process_GetLevelData(0), film);
    EXPECT_EQ(Process_GetPool(0), filmPool);
    EXPECT_EQ(Mortal::Deaths(), 0);

    // The next load frees the whole level, video and actors.
    ASSERT_EQ(game.LoadLevel("Plain"), 1);
    EXPECT_EQ(video.deleted, 1);
    EXPECT_EQ(Mortal::Deaths(), 1);
    EXPECT_NE(Process_GetLevelData(0), nullptr);
    EXPECT_EQ(Process_GetPool(0)->GetActorCount(), 2);
    EXPECT_EQ(Process_GetPool(0)->FindById(1)->GetBehavior()->GetStates()[0].name, std::string("COUNT"));
  }
  LevelData::SetVideoPlayer(previous);
  g_videoLog = nullptr;
}

// ---- operations offered to the game ----------------------------------------

// Each setter changes its own camera values and nothing else.
TEST_F(GameInfoCameras, ViewSettersChangeOnlyTheirValues) {
  struct SetterCase {
    const char* name;
    std::function<void(GameInfo&)> set;
    std::function<void(ViewParams&)> expect;
  };
  const std::vector<SetterCase> cases = {
      {"field of view", [](GameInfo& g) { g.SetViewFov(0.3f); }, [](ViewParams& p) { p.fov = 0.3f; }},
      {"near and far", [](GameInfo& g) { g.SetViewNearFar(5.0f, 900.0f); },
       [](ViewParams& p) {
         p.nearDist = 5.0f;
         p.farDist = 900.0f;
       }},
      {"dolly", [](GameInfo& g) { g.SetViewDolly(321.0f); }, [](ViewParams& p) { p.dolly = 321.0f; }},
      {"offset", [](GameInfo& g) { g.SetViewOffset(-4.0f, 9.5f); },
       [](ViewParams& p) {
         p.offsetX = -4.0f;
         p.offsetY = 9.5f;
       }},
      {"rotation", [](GameInfo& g) { g.SetViewRotation(0.1f, -0.2f, 0.3f); },
       [](ViewParams& p) {
         p.rotX = 0.1f;
         p.rotY = -0.2f;
         p.rotZ = 0.3f;
       }},
  };
  GameInfo game;
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    BlueRoses::GetCamera() = view_;
    BlueRoses::SetFov(0.9f);
    BlueRoses::SetFovDefault(0.8f);
    // The expected data is the view before the call with only the case's fields changed. savedata,
    // backupdata and the view matrix must stay byte-equal.
    const View before = BlueRoses::GetCamera();
    ViewParams expected = before.data;
    // Each case's expect lambda writes the same values its setter passes, so the data must match
    // expected exactly.
    c.expect(expected);
    c.set(game);
    const View& after = BlueRoses::GetCamera();
    EXPECT_EQ(0, std::memcmp(&after.data, &expected, sizeof expected));
    EXPECT_EQ(0, std::memcmp(&after.savedata, &before.savedata, sizeof before.savedata));
    EXPECT_EQ(0, std::memcmp(&after.backupdata, &before.backupdata, sizeof before.backupdata));
    EXPECT_EQ(0, std::memcmp(&after.viewMatrix, &before.viewMatrix, sizeof before.viewMatrix));
    // The renderer's field of view is not the view's.
    EXPECT_FLOAT_EQ(BlueRoses::GetFov(), 0.9f);
    EXPECT_FLOAT_EQ(BlueRoses::GetFovDefault(), 0.8f);
  }
  // Near and far reach the renderer's planes as well.
  game.SetViewNearFar(7.0f, 1234.0f);
  EXPECT_FLOAT_EQ(BlueRoses::GetNearPlane(), 7.0f);
  EXPECT_FLOAT_EQ(BlueRoses::GetFarPlane(), 1234.0f);
}

// SetRendererFov writes 0.45 to both the renderer's current and default field of view, and the
// view's data stays byte-equal to before.
TEST_F(GameInfoCameras, RendererFovSetsCurrentAndDefault) {
  GameInfo game;
  const ViewParams before = BlueRoses::GetCamera().data;
  BlueRoses::SetFov(0.9f);
  BlueRoses::SetFovDefault(0.8f);
  game.SetRendererFov(0.45f);
  EXPECT_FLOAT_EQ(BlueRoses::GetFov(), 0.45f);
  EXPECT_FLOAT_EQ(BlueRoses::GetFovDefault(), 0.45f);
  EXPECT_EQ(0, std::memcmp(&BlueRoses::GetCamera().data, &before, sizeof before));
}

// A template that gives a start value, of any class.
template <u32 CLASS>
class ValueTemplate final : public NodeClass<CLASS> {
 public:
  // The behaviour is stored as the hash of the given name. GetStartValue returns the value passed
  // in, -1 included.
  ValueTemplate(const char* behavior, s32 value) : value_(value) { this->bhv = Hash(behavior); }
  s32 GetStartValue() const override { return value_; }

 private:
  s32 value_;
};

struct DoorSpec {
  u32 classId;
  const char* behavior;
  s32 value;
};

// Only CLASS_SWITCH gets a switch template; any other class id gets a generic one.
NodeEvent* MakeValueTemplate(const DoorSpec& d) {
  if (d.classId == CLASS_SWITCH) return new ValueTemplate<CLASS_SWITCH>(d.behavior, d.value);
  return new ValueTemplate<CLASS_GENERIC>(d.behavior, d.value);
}

TEST_F(GameInfoCameras, StartDoorLowersTheGameValue) {
  struct DoorCase {
    const char* name;
    std::vector<DoorSpec> actors;  // created in this order
    u8 value;                      // kept by Reset
    bool lowered;
    u8 expect;
  };
  // For example, the row "a start door below lowers" resets to 150 and the door gives 90, so the
  // value drops to 90. In the temporary row the result is 120 rather than 60, so the temporary
  // door's value is used.
  const std::vector<DoorCase> cases = {
      {"no start door", {}, 150, false, 150},
      {"a start door below lowers", {{CLASS_SWITCH, "DOOR_START", 90}}, 150, true, 90},
      {"down to zero", {{CLASS_SWITCH, "DOOR_START", 0}}, 100, true, 0},
      {"a start door above leaves it", {{CLASS_SWITCH, "DOOR_START", 200}}, 150, false, 150},
      {"an equal value leaves it", {{CLASS_SWITCH, "DOOR_START", 100}}, 100, false, 100},
      {"a template without a value leaves it", {{CLASS_SWITCH, "DOOR_START", -1}}, 150, false, 150},
      {"the temporary start door comes first",
       {{CLASS_SWITCH, "DOOR_START", 60}, {CLASS_SWITCH, "DOOR_START_TEMP", 120}}, 150, true, 120},
      {"an end door is not a start door", {{CLASS_SWITCH, "DOOR_END", 10}}, 150, false, 150},
      {"only a Switch is a door", {{CLASS_GENERIC, "DOOR_START", 10}}, 150, false, 150},
  };
  for (const DoorCase& c : cases) {
    SCOPED_TRACE(c.name);
    NodePool& pool = current_.pool;
    pool.Clear();
    GameInfo game;
    game.Reset(c.value);
    // Actors are created in table order from the templates, and each creation must succeed.
    for (const DoorSpec& d : c.actors) ASSERT_NE(pool.CreateActor(MakeValueTemplate(d)), nullptr);
    EXPECT_EQ(game.CheckStartDoor(), c.lowered);
    EXPECT_EQ(game.GetResetValue(), c.expect);
    // A second check finds nothing lower.
    EXPECT_FALSE(game.CheckStartDoor());
    EXPECT_EQ(game.GetResetValue(), c.expect);
  }
  current_.pool.Clear();
}

TEST(GameInfoObject, StartDoorWithoutAPoolChangesNothing) {
  gametest::LevelRoot root;
  // The current pool is saved and set to none, then restored only after the game object is
  // destroyed.
  NodePool* saved = NodePool::GetCurrent();
  NodePool::SetCurrent(nullptr);
  {
    GameInfo game;
    // With no current pool, CheckStartDoor returns false and the reset value stays at 150.
    EXPECT_FALSE(game.CheckStartDoor());
    EXPECT_EQ(game.GetResetValue(), 150);
  }
  NodePool::SetCurrent(saved);
}

TEST(GameInfoObject, ByteSetterAndInit) {
  gametest::LevelRoot root;
  GameInfo game;
  game.SetByte(0xA5);
  EXPECT_EQ(game.GetByte(), 0xA5);
  // Reset leaves it; Init clears it.
  game.Reset(100);
  EXPECT_EQ(game.GetByte(), 0xA5);
  game.Init(0, 0);
  EXPECT_EQ(game.GetByte(), 0);
}

TEST(GameInfoObject, ClearActorFlagsClearsOnlyTheMask) {
  struct FlagCase {
    u32 flags, mask, expect;
  };
  // Each row expects flags & ~mask. For example, 0xF0F0 with mask 0x8000 leaves 0x70F0.
  const FlagCase cases[] = {
      {0x0000F0F0u, 0x00008000u, 0x000070F0u},
      {0x0000F0F0u, 0x0000000Fu, 0x0000F0F0u},  // bits not set stay clear
      {0xFFFFFFFFu, 0x80000001u, 0x7FFFFFFEu},  // the top and bottom bits
      {0x12345678u, 0u, 0x12345678u},
      {0x12345678u, 0xFFFFFFFFu, 0u},
  };
  gametest::LevelRoot root;
  scenetest::CurrentPool current;
  GameInfo game;
  Actor* actor = current.pool.CreateDefaultActor(CLASS_GENERIC);
  ASSERT_NE(actor, nullptr);
  for (const FlagCase& c : cases) {
    actor->SetFlags(c.flags);
    game.ClearActorFlags(actor, c.mask);
    EXPECT_EQ(actor->GetFlags(), c.expect) << std::hex << c.flags << " & ~" << c.mask;
  }
  game.ClearActorFlags(nullptr, 0xFFFFFFFFu);  // no actor: nothing
}

TEST(GameInfoObject, ClearSceneAndFontListsEachDeleteTheirOwn) {
  DataRootScope data(DataRootScope::Fixture("root"));
  GameInfo game;
  FontPrint* font = GetFontList().Get(Hash("f_Test"));
  ASSERT_NE(font, nullptr);
  ++font->refCount;  // held twice: the clear deletes it all the same
  {
    // A second data root is opened for the scenes. The crate is fetched twice, so it holds two
    // references when the list is cleared.
    DataRootScope scenes(DataRootScope::Fixture("levelroot"));
    ASSERT_TRUE(RFile::ChangeDir("/objects", false));
    ASSERT_NE(GetScene(Hash("crate")), nullptr);
    ASSERT_NE(GetScene(Hash("crate")), nullptr);  // a second reference
  }
  ASSERT_GT(GetSceneList().Count(), 0);

  // ClearSceneList empties the scene list despite the crate's second reference and leaves the font
  // list as it was.
  game.ClearSceneList();
  EXPECT_EQ(GetSceneList().Count(), 0);
  EXPECT_EQ(FindScene(Hash("crate")), nullptr);
  EXPECT_EQ(GetFontList().Find("f_Test"), font);  // the fonts stay

  // ClearFontList deletes the font despite its extra reference, emptying the list.
  game.ClearFontList();
  EXPECT_EQ(GetFontList().Count(), 0);
  EXPECT_EQ(GetFontList().Find("f_Test"), nullptr);
  game.ClearFontList();  // an empty list: nothing
  game.ClearSceneList();
}

}  // namespace
