// The engine's menu behaviours run by the level process of screen 0, with
// keys from a scripted key source, touches from the mouse, images and sounds
// made by our tools and a test stand-in for the game's callback tables.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Channel.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/MenuWidgetAIs.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/device/ScriptedKeys.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

constexpr f32 kDt = 1.0f / 64.0f;
constexpr s32 kKeyA = 'Z';  // the pad's A button

// What the game's tables saw.
struct Call {
  s32 frame;
  std::string params;
  Menu* menu;
};
struct Game {
  std::vector<Call> calls;
  s32 frame = 0;
  s32 confirms = 0;
  s32 confirmAnswer = 1;
  f32 value = 0.0f;
  f32 valueArgs[2] = {0.0f, 0.0f};  // the last value call's
};
Game* g_game = nullptr;

void RecordAction(Menu* menu, const char* params) { g_game->calls.push_back({g_game->frame, params ? params : "", menu}); }
s32 Confirm(Menu*) {
  ++g_game->confirms;
  return g_game->confirmAnswer;
}
f32 Value(f32 a, f32 b) {
  g_game->valueArgs[0] = a;
  g_game->valueArgs[1] = b;
  return g_game->value;
}

// One menu section: id i + 1, the keys given.
std::string MenuSection(s32 i, const std::string& keys) {
  return "[Menu_" + std::to_string(i) + "]\nid _id = " + std::to_string(i + 1) + "\n" + keys;
}
// A level of menus (and other sections), with its counts.
std::string Level(const std::vector<std::string>& menus, const std::string& head = "", const std::string& more = "") {
  std::string text = "[LEVEL]\nint N_Menu = " + std::to_string(menus.size()) + "\n" + head;
  for (size_t i = 0; i < menus.size(); ++i) text += MenuSection(static_cast<s32>(i), menus[i]);
  return text + more;
}
// A pressable voice: the blue image with its hit mask, action 0.
std::string Voice(const std::string& bhv, s32 id, s32 y, const std::string& params, const std::string& more = "") {
  return "name bhv = " + bhv + "\nbool bImage = 1\nname MeshName = b_voice\nu8 OptNum = 1\ns8 MenuID = " +
         std::to_string(id) + "\n29 Pos = 0 " + std::to_string(y) + " 0\ns8 OnAction = 0\ntext ActionParams = " +
         params + "\nname SFX_Action = box_click\nname SFX_WrongAction = box_wrong\n" + more;
}

class MenuRig : public ::testing::Test {
 protected:
  void SetUp() override {
    g_game = &game_;
    const std::string fixtures = DataRootScope::Fixture("menugui");
    for (const char* folder : {"menu", "audio"})
      std::filesystem::copy(fixtures + "/" + folder, root_.Dir().At(folder));
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
    info_.reset(new GameInfo);  // registers the engine's behaviours
    static const MenuActionCallback actions[] = {RecordAction};
    static const MenuConfirmCallback confirms[] = {Confirm};
    static const MenuValueCallback values[] = {Value};
    MenuCallbackTables tables;
    tables.action = actions;
    tables.actionCount = 1;
    tables.confirm = confirms;
    tables.confirmCount = 1;
    tables.value = values;
    tables.valueCount = 1;
    ASSERT_TRUE(Menu_SetCallbackTables(&tables));
    mouse_.Start();
  }
  void TearDown() override {
    if (Process_GetLevelData(0)) info_->UnloadLevel();
    Menu_SetCallbackTables(nullptr);
    info_.reset();
    RSound::Shutdown();
    Mixer_Reset();
    g_game = nullptr;
  }

  // Loads the level and runs the change to its end.
  void Enter(const std::string& name, const std::string& text) {
    root_.AddLevel(name, text);
    ASSERT_EQ(Go2Level(name.c_str(), 0, 0, 0.0f), 1);
    for (s32 i = 0; i < 100 && !Process_IsIdle(0); ++i) Frame();
    ASSERT_TRUE(Process_IsIdle(0));
  }
  // One frame in the host's order: pads, then the touch point, then the
  // screen's process.
  void Frame() {
    ++game_.frame;
    Input::UpdateAll();
    Process_UpdateFaders(kDt);
    mouse_.Feed();
    Process_GetSlot(0)->Update();
  }
  void Frames(s32 n) {
    for (s32 i = 0; i < n; ++i) Frame();
  }
  // The mouse over a centred point (y up), pressed or not.
  void Mouse(s32 x, s32 y, bool down) { mouse_.Move(x, y, down); }
  Menu* MenuOf(u32 id) { return Menu_Cast(Process_GetPool(0)->FindById(id)); }
  // The key held for one frame.
  void Tap(s32 key) {
    keys_.keys.Press(key);
    Frame();
    keys_.keys.Release(key);
  }

  scenetest::CleanRegistry registry_;
  KeyScope keys_;
  scenetest::FrameTime dt_{kDt};
  gametest::LevelRoot root_;
  gametest::Screens screens_;
  std::unique_ptr<GameInfo> info_;
  Game game_;
  scenetest::CentredMouse mouse_;
};

// A press in frame F: an action button queues in F + 1 to run at once, the
// other kinds queue from their active state in F + 1; a touch reaches the
// behaviour one frame after it went down. Single-option lists and
// button-like menus leave the screen and run their action once.
TEST_F(MenuRig, EachButtonKindRunsItsActionOnceAtItsFrame) {
  const struct {
    const char* bhv;
    bool touch;
    s32 offset;  // frames from the press to the call
  } cases[] = {
      {"menuAI_ActionButton", false, 1}, {"menuAI_ActionButton", true, 2}, {"menuAI_ButtonLike", false, 1},
      {"menuAI_ButtonLike", true, 2},    {"menuAI_UpDown", false, 1},      {"menuAI_UpDown", true, 2},
      {"menuAI_LeftRight", false, 1},
  };
  s32 n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bhv) + (c.touch ? " touched" : " keyed"));
    Enter("Kind" + std::to_string(n++), Level({Voice(c.bhv, 0, 0, "go")}));
    Frames(3);
    game_.calls.clear();
    const s32 pressed = game_.frame + 1;
    if (c.touch) {
      Mouse(0, 0, true);
      Frame();
      Mouse(0, 0, false);
    } else {
      Tap(kKeyA);
    }
    Frames(12);
    ASSERT_EQ(game_.calls.size(), 1u);
    EXPECT_EQ(game_.calls[0].frame, pressed + c.offset);
    EXPECT_EQ(game_.calls[0].params, "go");
    EXPECT_EQ(game_.calls[0].menu, MenuOf(1));
  }
}

// The press look by platform: on "wii" the look follows the pointer over
// the button; elsewhere only a press shows it. "wii" and "Bada" ask the pad
// for a rumble when the look turns to selected.
TEST_F(MenuRig, ThePressLookFollowsThePlatform) {
  const u32 savedMode = GetPlatformMode();
  const struct {
    u32 platform;
    bool hoverShows;
    bool pressRumbles;
  } cases[] = {{PLATFORM_PC, false, false}, {PLATFORM_WII, true, true}, {5, false, true}};
  s32 n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform);
    SetPlatform(c.platform);
    // No action: the press look alone asks for the rumble.
    Enter("Look" + std::to_string(n++),
          Level({"name bhv = menuAI_ActionButton\nbool bImage = 1\nname MeshName = b_voice\nu16 flag = 128\n"}));
    Frames(3);
    Menu* menu = MenuOf(1);
    Mouse(0, 0, false);  // over the button, not pressed
    Frames(3);
    EXPECT_EQ(menu->GetImageState(), c.hoverShows ? MENU_LOOK_SELECTED : MENU_LOOK_NORMAL);
    Mouse(0, 60, false);  // away
    Frames(3);
    EXPECT_EQ(menu->GetImageState(), MENU_LOOK_NORMAL);
    Input::Get(0)->current.rumble = 0;
    keys_.keys.Press(kKeyA);
    Frame();
    EXPECT_EQ(menu->GetImageState(), MENU_LOOK_SELECTED);
    EXPECT_EQ(Input::Get(0)->current.rumble != 0, c.pressRumbles);
    keys_.keys.Release(kKeyA);
    Frames(3);
  }
  SetPlatformMode(savedMode);
}

// A refused confirmation: an action button plays only the wrong-action
// sound; the others play the action sound and then the wrong one. A
// disabled action button refuses too and keeps its disabled look.
TEST_F(MenuRig, RefusedPressesQueueNothingAndSoundWrong) {
  const struct {
    const char* bhv;
    const char* keys;
    bool actionSound;
    s32 confirms;
  } cases[] = {
      {"menuAI_ActionButton", "s8 OnConfirmAction = 0\n", false, 1},
      {"menuAI_ButtonLike", "s8 OnConfirmAction = 0\n", true, 1},
      {"menuAI_UpDown", "s8 OnConfirmAction = 0\n", true, 1},
      {"menuAI_ActionButton", "bool Disabled = 1\n", false, 0},
  };
  game_.confirmAnswer = 0;
  s32 n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bhv) + " " + c.keys);
    Enter("Refuse" + std::to_string(n++), Level({Voice(c.bhv, 0, 0, "go", c.keys)}));
    Frames(3);
    Menu* menu = MenuOf(1);
    ASSERT_NE(menu, nullptr);
    NodeMenu* t = menu->GetMenuTemplate();
    ASSERT_NE(t->actionSfx, nullptr);
    ASSERT_NE(t->wrongActionSfx, nullptr);
    RSound::Handler();
    t->actionSfx->Stop();
    t->wrongActionSfx->Stop();
    RSound::Handler();
    game_.calls.clear();
    game_.confirms = 0;
    Tap(kKeyA);
    EXPECT_EQ(t->actionSfx->IsPlaying(), c.actionSound);
    EXPECT_TRUE(t->wrongActionSfx->IsPlaying());
    EXPECT_EQ(game_.confirms, c.confirms);
    Frames(6);
    EXPECT_TRUE(game_.calls.empty());
    if (t->Disabled) {
      EXPECT_EQ(menu->GetImageState(), MENU_LOOK_DISABLED);
    }
  }
}

// Two action buttons fired by one press: the first to run queues, the
// second finds an action pending.
TEST_F(MenuRig, OfTwoButtonsPressedInOneFrameTheFirstQueues) {
  Enter("Two", Level({Voice("menuAI_ActionButton", -1, 20, "first"), Voice("menuAI_ActionButton", -1, -20, "second")}));
  Frames(3);
  Tap(kKeyA);
  Frames(4);
  ASSERT_EQ(game_.calls.size(), 1u);
  EXPECT_EQ(game_.calls[0].params, "first");
}

// The pad moves the selection among three voices; a touch on a voice makes
// it current, its look follows a frame after the selection is published.
TEST_F(MenuRig, TheSelectedVoiceFollowsThePadAndTheTouch) {
  Enter("List", Level({Voice("menuAI_UpDown", 0, 40, "v0"), Voice("menuAI_UpDown", 1, 0, "v1"),
                       Voice("menuAI_UpDown", 2, -40, "v2")}));
  Frames(3);
  auto looks = [&] {
    std::vector<s32> out;
    for (u32 id = 1; id <= 3; ++id) out.push_back(MenuOf(id)->GetImageState());
    return out;
  };
  EXPECT_EQ(looks(), (std::vector<s32>{1, 0, 0}));
  MenuProps* props = MenuProps::Get(0);
  EXPECT_EQ(props->GetVoiceCount(), 4);  // three voices and the one of no menu
  Tap(KEY_DOWN);
  Frames(2);
  EXPECT_EQ(looks(), (std::vector<s32>{0, 1, 0}));
  Tap(KEY_UP);
  Tap(KEY_UP);  // the first voice stays
  Frames(2);
  EXPECT_EQ(looks(), (std::vector<s32>{1, 0, 0}));
  // A touch on the third voice.
  Mouse(0, -40, true);
  Frame();
  Mouse(0, -40, false);
  Frames(3);
  EXPECT_EQ(looks(), (std::vector<s32>{0, 0, 1}));
  EXPECT_TRUE(game_.calls.empty());  // picked, not fired
}

// The progress bar shows the value rounded up, within its eleven frames;
// without an image it stops with its message.
TEST_F(MenuRig, TheProgressBarShowsTheValueWithinItsFrames) {
  game_.value = 4.2f;
  Enter("Bar", Level({"name bhv = AiMenuProgressBar\nbool bImage = 1\nname MeshName = a_bar\ns8 OnValue = 0\n"}));
  Menu* bar = MenuOf(1);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetMainTexture(), nullptr);
  ASSERT_EQ(bar->GetMainTexture()->GetFrameCount(), 11);
  const struct {
    f32 value;
    s32 frame;
  } cases[] = {{4.2f, 5}, {20.0f, 10}, {0.5f, 1}, {-3.0f, 0}, {10.0f, 10}, {std::nanf(""), 0}, {9.01f, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    game_.value = c.value;
    Frame();
    EXPECT_EQ(bar->GetMainTexture()->GetCurrentFrame(), c.frame);
  }
}

TEST_F(MenuRig, TheProgressBarWithoutImageSaysSo) {
  LogRecorder log;
  Enter("Bare", Level({"name bhv = AiMenuProgressBar\nbool bImage = 1\ns8 OnValue = 0\n"}));
  EXPECT_TRUE(log.Contains("ERROR: MenuProgressBar has no texture assigned!", 'E'));
  EXPECT_FALSE(MenuOf(1)->GetBehavior()->IsRunning());
}

// A status bar over four parents with value 3 gives looks 0, 0, 2, 2 from
// the nearest parent up; a parent of another class ends the walk.
TEST_F(MenuRig, TheStatusBarFillsItsParentsUpToOneOfAnotherClass) {
  game_.value = 3.0f;
  const std::string parent = "bool bImage = 1\n";
  Enter("Status", Level({"name bhv = AiStatusBar\nbool bImage = 1\ns8 OnValue = 0\nid superID = 2\n",
                         parent + "id superID = 3\n", parent + "id superID = 4\n", parent + "id superID = 5\n", parent}));
  Frames(2);
  std::vector<s32> looks;
  for (u32 id = 2; id <= 5; ++id) looks.push_back(MenuOf(id)->GetImageState());
  EXPECT_EQ(looks, (std::vector<s32>{0, 0, 2, 2}));

  Enter("Status2", Level({"name bhv = AiStatusBar\nbool bImage = 1\ns8 OnValue = 0\nid superID = 2\n",
                          parent + "id superID = 10\n", parent},
                         "int N_Generic = 1\n", "[Generic_0]\nid _id = 10\nid superID = 3\n"));
  game_.value = 0.0f;
  Frames(2);
  EXPECT_EQ(MenuOf(2)->GetImageState(), MENU_LOOK_DISABLED);
  EXPECT_EQ(MenuOf(3)->GetImageState(), MENU_LOOK_NORMAL);  // above the generic: not reached

  // Two menus naming each other: the link closing the loop is refused, and
  // the bar's walk ends.
  LogRecorder log;
  Enter("Status3", Level({"name bhv = AiStatusBar\nbool bImage = 1\ns8 OnValue = 0\nid superID = 2\n",
                          parent + "id superID = 3\n", parent + "id superID = 2\n"}));
  game_.value = 5.0f;
  Frames(2);
  EXPECT_TRUE(log.Contains("parent link refused, it would close a loop of menus", 'E'));
  EXPECT_EQ(MenuOf(3)->GetParent(), nullptr);
  EXPECT_EQ(MenuOf(2)->GetParent(), MenuOf(3));
  EXPECT_EQ(MenuOf(3)->GetImageState(), MENU_LOOK_NORMAL);
}

// A music change moves through the level's music list, wrapping at both
// ends; with an empty list it only takes its signal.
TEST_F(MenuRig, TheMusicChangeWrapsThroughTheLevelsList) {
  const std::string channel = "name ChannelName = mus\nu8 ChnType = 2\n";
  const std::string sender = "[Generic_0]\nid _id = 9\nname ChannelName = mus\nu8 ChnType = 1\n";
  const struct {
    const char* musics;  // the level's list
    const char* playing;
    s32 step;
    const char* started;  // empty: none
  } cases[] = {
      {"s32 Music_N = 3\nname Music_0 = m0\nname Music_1 = m1\nname Music_2 = m2\n", "m2", 1, "m0"},
      {"s32 Music_N = 3\nname Music_0 = m0\nname Music_1 = m1\nname Music_2 = m2\n", "m0", -1, "m2"},
      {"s32 Music_N = 3\nname Music_0 = m0\nname Music_1 = m1\nname Music_2 = m2\n", "other", -1, "m2"},
      {"s32 Music_N = 3\nname Music_0 = m0\nname Music_1 = m1\nname Music_2 = m2\n", "m0", 1, "m1"},
      {"", "m0", 1, ""},
  };
  s32 n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.playing) + " " + std::to_string(c.step));
    Enter("Music" + std::to_string(n++),
          Level({"name bhv = Ai_ChangeMusic\n" + channel}, std::string("int N_Generic = 1\n") + c.musics, sender));
    screens_.music.playing = c.playing;
    screens_.music.played.clear();
    Actor* from = Process_GetPool(0)->FindById(9);
    Menu* menu = MenuOf(1);
    ASSERT_NE(menu->GetChannel(), nullptr);
    ASSERT_TRUE(menu->GetChannel()->Broadcast(from, -1, &c.step, sizeof c.step));
    Frame();
    EXPECT_EQ(menu->GetChannel()->GetSignal(menu), nullptr);  // taken
    if (*c.started)
      EXPECT_EQ(screens_.music.played, std::vector<std::string>{c.started});
    else
      EXPECT_TRUE(screens_.music.played.empty());
  }
}

// The step is the level's word, any s32: past the last music the first
// starts, before the first the last, the extremes of s32 included (with
// nothing playing, a plain sum of -1 and INT_MIN would overflow).
TEST_F(MenuRig, TheMusicChangeTakesAnyStep) {
  const std::string sender = "[Generic_0]\nid _id = 9\nname ChannelName = mus\nu8 ChnType = 1\n";
  Enter("MusicSteps", Level({"name bhv = Ai_ChangeMusic\nname ChannelName = mus\nu8 ChnType = 2\n"},
                            "int N_Generic = 1\ns32 Music_N = 3\nname Music_0 = m0\nname Music_1 = m1\n"
                            "name Music_2 = m2\n",
                            sender));
  const struct {
    const char* playing;  // "other": none of the list
    s32 step;
    const char* started;
  } cases[] = {
      {"other", INT32_MIN, "m2"},     {"m0", INT32_MIN, "m2"},     {"m2", INT32_MIN, "m2"},
      {"m1", INT32_MIN + 1, "m2"},    {"other", INT32_MAX, "m0"},  {"m2", INT32_MAX, "m0"},
      {"m1", INT32_MAX - 1, "m0"},    {"other", -1, "m2"},         {"m0", -1, "m2"},
      {"other", 0, "m2"},             {"m1", 0, "m1"},             {"m0", 2, "m2"},
      {"m1", 2, "m0"},                {"m2", -3, "m2"},            {"m1", -2, "m2"},
  };
  Actor* from = Process_GetPool(0)->FindById(9);
  Menu* menu = MenuOf(1);
  ASSERT_NE(menu->GetChannel(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.playing) + " " + std::to_string(c.step));
    screens_.music.playing = c.playing;
    screens_.music.played.clear();
    ASSERT_TRUE(menu->GetChannel()->Broadcast(from, -1, &c.step, sizeof c.step));
    Frame();
    EXPECT_EQ(menu->GetChannel()->GetSignal(menu), nullptr);
    EXPECT_EQ(screens_.music.played, std::vector<std::string>{c.started});
  }
}

// The skipper ignores keys for its no-buttons time and fires at the latest
// when its delay has run out.
TEST_F(MenuRig, TheSkipperWaitsItsTimesThenQueuesAtOnce) {
  const struct {
    f32 keyAt;  // seconds; < 0: no key
    f32 firesBy;
  } cases[] = {{-1.0f, 3.0f}, {0.5f, 3.0f}, {1.5f, 1.5f}};
  s32 n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyAt);
    Enter("Skip" + std::to_string(n++),
          Level({"name bhv = Skip Boot Screen\ns8 OnAction = 0\ntext ActionParams = skip\n"}, "",
                "[AI_DATA_1]\nfloat ExecutionDelay = 3.0\nfloat NoButtonsTime = 1.0\n"));
    game_.calls.clear();
    const s32 start = game_.frame;
    for (s32 i = 0; i < 256 && game_.calls.empty(); ++i) {
      const f32 t = static_cast<f32>(game_.frame - start) * kDt;
      if (c.keyAt >= 0.0f && t >= c.keyAt && t < c.keyAt + kDt) {
        Tap(KEY_SPACE);
        Tap(kKeyA);
      } else {
        Frame();
      }
    }
    ASSERT_EQ(game_.calls.size(), 1u);
    const f32 at = static_cast<f32>(game_.calls[0].frame - start) * kDt;
    EXPECT_LE(at, c.firesBy + 3 * kDt);
    EXPECT_GE(at, c.firesBy - 3 * kDt);
    EXPECT_EQ(game_.calls[0].params, "skip");
    Frames(10);
    EXPECT_EQ(game_.calls.size(), 1u);
  }
}

// A slide bar signalled with 0.5 s reaches its parent's place after about
// 0.5 s, then hides and waits; with 0 s it is there at once.
TEST_F(MenuRig, TheSlideBarTakesItsSignalledTime) {
  const std::string sender = "[Generic_0]\nid _id = 9\nname ChannelName = slide\nu8 ChnType = 1\n";
  for (f32 duration : {0.5f, 0.0f, -1.0f}) {
    SCOPED_TRACE(duration);
    Enter("Slide" + std::to_string(static_cast<s32>(duration * 10)),
          Level({"name bhv = AiSlideBar\nbool bImage = 1\n29 Pos = 0 0 0\nid superID = 2\nname ChannelName = slide\n"
                 "u8 ChnType = 2\n",
                 "bool bImage = 1\n29 Pos = 64 0 0\n"},
                "int N_Generic = 1\n", sender));
    Menu* bar = MenuOf(1);
    Frame();
    ASSERT_EQ(bar->GetBehavior()->GetCurrent(), 1);  // waiting
    EXPECT_TRUE(bar->GetFlags() & ACTOR_HIDDEN);
    Actor* from = Process_GetPool(0)->FindById(9);
    ASSERT_TRUE(bar->GetChannel()->Broadcast(from, -1, &duration, sizeof duration));
    s32 frames = 0;
    f32 halfway = -1.0f;
    for (; frames < 100; ++frames) {
      Frame();
      if (bar->GetBehavior()->GetCurrent() != 2) break;
      EXPECT_FALSE(bar->GetFlags() & ACTOR_HIDDEN);
      if (frames == 15) {
        halfway = bar->GetTransform().transform.position.x;
        EXPECT_FLOAT_EQ(bar->GetTransform().world.t[0], halfway);  // drawn there, not at rest
      }
    }
    const s32 expected = duration > 0.0f ? static_cast<s32>(duration / kDt) : 1;
    EXPECT_NEAR(frames + 1, expected, 2);
    if (duration > 0.0f) {
      EXPECT_NEAR(halfway, 32.0f, 3.0f);
    }
    EXPECT_TRUE(bar->GetFlags() & ACTOR_HIDDEN);
    EXPECT_FLOAT_EQ(bar->GetTransform().transform.position.x, 0.0f);  // back at rest
  }
}

// The slide bar's helpers: another target and another duration (which
// sets the speed from the distance to the parent) for the next slide; the
// menu shown or hidden with every parent above it. A menu of another
// behaviour is refused.
TEST_F(MenuRig, TheSlideBarHelpersSetItsTargetAndDuration) {
  Enter("SlideHelpers", Level({"name bhv = AiSlideBar\nbool bImage = 1\n29 Pos = 0 0 0\nid superID = 2\n"
                               "name ChannelName = slide\nu8 ChnType = 2\n",
                               "bool bImage = 1\n29 Pos = 64 0 0\n"}));
  Menu* bar = MenuOf(1);
  Menu* parent = MenuOf(2);
  Frame();
  ASSERT_EQ(bar->GetBehavior()->GetCurrent(), 1);
  f32 target[3], speed[2], duration = -1.0f;
  ASSERT_TRUE(AiSlideBar_Get(bar, target, speed, &duration));
  EXPECT_FLOAT_EQ(64.0f, target[0]);

  EXPECT_TRUE(AiSlideBar_SetTarget(bar, 32.0f, 0.0f));
  EXPECT_TRUE(AiSlideBar_SetDuration(bar, 0.5f));
  ASSERT_TRUE(AiSlideBar_Get(bar, target, speed, &duration));
  EXPECT_FLOAT_EQ(32.0f, target[0]);
  EXPECT_FLOAT_EQ(0.0f, target[2]);
  EXPECT_FLOAT_EQ(0.5f, duration);
  EXPECT_FLOAT_EQ(128.0f, speed[0]);  // the 64 units to the parent in 0.5 s

  // Sliding at that speed, the bar stops at the new target: 32 units in
  // a quarter second.
  AiMenu_ShowWithParents(bar, true);
  EXPECT_FALSE(parent->GetFlags() & ACTOR_HIDDEN);
  bar->GetBehavior()->SetState(2);
  s32 frames = 0;
  for (; frames < 100 && bar->GetBehavior()->GetCurrent() == 2; ++frames) Frame();
  EXPECT_NEAR(frames, static_cast<s32>(0.25f / kDt), 2);
  EXPECT_TRUE(bar->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(parent->GetFlags() & ACTOR_HIDDEN);

  EXPECT_FALSE(AiSlideBar_SetTarget(parent, 1.0f, 1.0f));
  EXPECT_FALSE(AiSlideBar_SetDuration(parent, 1.0f));
  EXPECT_FALSE(AiWiiPointer_ReadKeys(bar, nullptr, nullptr));
}

// The remote pointer's key reader, again, without showing the menu.
TEST_F(MenuRig, TheRemotePointerReadsItsKeysWithoutShowing) {
  Enter("PointerKeys", Level({"name bhv = AiWiiPointer\nbool bImage = 1\n"}, "",
                             "[AI_DATA_1]\ns32 ControllerID = 1\ns32 OffSetX = 5\ns32 OffSetY = -3\n"));
  Menu* pointer = MenuOf(1);
  Frame();
  pointer->Hide(false);
  s32 pad = -1, offset[2] = {0, 0};
  ASSERT_TRUE(AiWiiPointer_ReadKeys(pointer, &pad, offset));
  EXPECT_EQ(1, pad);
  EXPECT_EQ(5, offset[0]);
  EXPECT_EQ(-3, offset[1]);
  EXPECT_TRUE(pointer->GetFlags() & ACTOR_HIDDEN);
}

// A counter counts its template's value down by the signalled amounts and,
// once at or below 0, queues its action whenever nothing is pending.
TEST_F(MenuRig, TheCounterQueuesWhileItIsAtOrBelowZero) {
  game_.value = 5.0f;
  const std::string sender = "[Generic_0]\nid _id = 9\nname ChannelName = count\nu8 ChnType = 1\n";
  Enter("Counter", Level({"name bhv = AiCounter\nname ChannelName = count\nu8 ChnType = 2\ns8 OnValue = 0\n"
                          "s8 OnAction = 0\ntext ActionParams = zero\n"},
                         "int N_Generic = 1\n", sender));
  Menu* counter = MenuOf(1);
  Actor* from = Process_GetPool(0)->FindById(9);
  EXPECT_FLOAT_EQ(counter->GetMenuTemplate()->ExtraValue, 5.0f);
  for (f32 amount : {3.0f, 3.0f}) {
    EXPECT_TRUE(game_.calls.empty());
    ASSERT_TRUE(counter->GetChannel()->Broadcast(from, -1, &amount, sizeof amount));
    Frame();
  }
  EXPECT_FLOAT_EQ(counter->GetMenuTemplate()->ExtraValue, -1.0f);
  EXPECT_EQ(game_.calls.size(), 1u);
  Frames(3);
  EXPECT_EQ(game_.calls.size(), 4u);  // again after each run
}

// A dragged menu follows the touch; let go over it, it stays there and
// queues its action.
TEST_F(MenuRig, ADraggedMenuFollowsTheTouchAndQueuesWhereItIsDropped) {
  Enter("Drag", Level({"name bhv = AiDragNDrop\nbool bImage = 1\nname MeshName = b_voice\nu16 flag = 128\n"
                       "s8 OnAction = 0\ntext ActionParams = dropped\n"}));
  Frame();
  Menu* menu = MenuOf(1);
  Mouse(0, 0, true);
  Frames(2);
  for (s32 step = 1; step <= 4; ++step) {
    Mouse(10 * step, 5 * step, true);
    Frame();
  }
  s32 at[2] = {0, 0};
  menu->GetTransform().GetScreenPos(at);
  EXPECT_EQ(at[0], 40);
  EXPECT_EQ(at[1], 20);
  EXPECT_TRUE(game_.calls.empty());
  Mouse(40, 20, false);
  Frames(3);
  ASSERT_EQ(game_.calls.size(), 1u);
  EXPECT_EQ(game_.calls[0].params, "dropped");
  menu->GetTransform().GetScreenPos(at);
  EXPECT_EQ(at[0], 40);
  EXPECT_EQ(at[1], 20);
}

// A rail's knob starts at the value past the rail's start and follows the
// touch along the rail, held to its length, the level's "ExtraValue"; a
// length beyond any screen is held to 65536 pixels before it joins the
// pixel sums.
TEST_F(MenuRig, ARailHoldsItsKnobWithinTheLevelsLength) {
  const struct {
    const char* extra;
    s32 dragTo;
    s32 knob;
    f32 length;
  } cases[] = {{"100", 250, 100, 100.0f}, {"100.75", 60, 60, 100.0f}, {"1e30", 250, 250, 65536.0f},
               {"3e9", 250, 250, 65536.0f}};
  s32 n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    game_.value = 30.0f;
    Enter("Rail" + std::to_string(n++),
          Level({"name bhv = AiDragNDropH\nbool bImage = 1\nname MeshName = b_voice\nu16 flag = 128\n"
                 "s8 OnValue = 0\nfloat ExtraValue = " + std::string(c.extra) + "\n"}));
    Frame();
    Menu* menu = MenuOf(1);
    s32 at[2] = {0, 0};
    menu->GetTransform().GetScreenPos(at);
    EXPECT_EQ(at[0], 30);  // the value past the start
    Mouse(30, 0, true);
    Frames(2);
    Mouse(c.dragTo, 0, true);
    Frames(2);
    menu->GetTransform().GetScreenPos(at);
    EXPECT_EQ(at[0], c.knob);
    EXPECT_EQ(at[1], 0);
    EXPECT_FLOAT_EQ(game_.valueArgs[0], static_cast<f32>(c.knob + 1));
    EXPECT_FLOAT_EQ(game_.valueArgs[1], c.length);
    Mouse(c.dragTo, 0, false);
    Frames(2);
  }
}

// A drop target needs a menu as its parent: a parent of another class
// counts as none.
TEST_F(MenuRig, ADropTargetUnderAParentOfAnotherClassHasNone) {
  LogRecorder log;
  Enter("Target", Level({"name bhv = AiMenuPlaceHolderTarget\nbool bImage = 1\nname MeshName = b_voice\nid superID = 9\n"},
                        "int N_Generic = 1\n", "[Generic_0]\nid _id = 9\n"));
  Frames(3);
  EXPECT_TRUE(log.Contains("must be linked to a 'Drag & drop' menu", 'E'));
  EXPECT_LE(MenuOf(1)->GetBehavior()->GetCurrent(), 1);  // never both over
}

// A signal naming an image (two pointer-sized slots: the name, the folder)
// changes the look and leaves the current folder as it was.
TEST_F(MenuRig, TheSignalledImageLoadsInItsFolderOnly) {
  const std::string sender = "[Generic_0]\nid _id = 9\nname ChannelName = img\nu8 ChnType = 1\n";
  Enter("Signal", Level({"name bhv = AiMenuChangeMeshOnSignal\nbool bImage = 1\nname ChannelName = img\nu8 ChnType = 2\n"},
                        "int N_Generic = 1\n", sender));
  Menu* menu = MenuOf(1);
  Frame();
  EXPECT_EQ(menu->GetLookTexture(0), nullptr);
  const std::string before = RFile::GetCurrentDir();
  const char* slots[2] = {"b_voice", nullptr};
  ASSERT_TRUE(menu->GetChannel()->Broadcast(Process_GetPool(0)->FindById(9), -1, slots, sizeof slots));
  Frames(3);
  EXPECT_NE(menu->GetLookTexture(0), nullptr);
  EXPECT_NE(menu->GetLookTexture(1), nullptr);  // "b_voice_s"
  EXPECT_EQ(RFile::GetCurrentDir(), before);
}

// Signals of other kinds on the image's channel (a voice's number, a slide's
// duration, a text of a key) name no image: each is logged and dropped, the
// look stays, and a later image signal of the same sender still arrives.
TEST_F(MenuRig, OtherSignalsDoNotNameAnImage) {
  const std::string sender = "[Generic_0]\nid _id = 9\nname ChannelName = img\nu8 ChnType = 1\n";
  Enter("Signal", Level({"name bhv = AiMenuChangeMeshOnSignal\nbool bImage = 1\nname ChannelName = img\nu8 ChnType = 2\n"},
                        "int N_Generic = 1\n", sender));
  Menu* menu = MenuOf(1);
  Actor* from = Process_GetPool(0)->FindById(9);
  Frame();
  const s32 voice = 1;
  const f32 seconds = 5.0f;
  struct Text {
    u32 tag;
    char text[17];
    u8 length;
  } text{0x54584554u, "AB", 2};
  struct Payload {
    const void* data;
    size_t size;
  } payloads[] = {{&voice, sizeof voice}, {&seconds, sizeof seconds}, {&text, sizeof text}};
  for (const Payload& p : payloads) {
    LogRecorder log;
    ASSERT_TRUE(menu->GetChannel()->Broadcast(from, -1, p.data, p.size));
    Frames(2);
    EXPECT_TRUE(log.Contains("does not name an image", 'E')) << p.size;
    EXPECT_EQ(menu->GetLookTexture(0), nullptr);
    EXPECT_TRUE(menu->IsActive());
  }
  const char* slots[2] = {"b_voice", nullptr};
  ASSERT_TRUE(menu->GetChannel()->Broadcast(from, -1, slots, sizeof slots));
  Frames(2);
  EXPECT_NE(menu->GetLookTexture(0), nullptr);
}

// Values outside what a widget can take stop it with a message.
TEST_F(MenuRig, ARemotePointerOfNoPadStops) {
  LogRecorder log;
  Enter("Pointer", Level({"name bhv = AiWiiPointer\nbool bImage = 1\n"}, "",
                         "[AI_DATA_1]\ns32 ControllerID = 7\ns32 OffSetX = 0\ns32 OffSetY = 0\n"));
  Frame();
  EXPECT_TRUE(log.Contains("ControllerID 7", 'E'));
  EXPECT_FALSE(MenuOf(1)->GetBehavior()->IsRunning());
}

}  // namespace
