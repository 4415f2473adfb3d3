// Screen slots: the first level entered at once, the fade-out / switch /
// fade-in sequence of later changes frame by frame, both screens fading in
// dual-screen mode, level names cut at ';' and taken from '|' lists, refused
// requests, the music of a switch, the screen swap, the selector rules and
// the touch point's questions the scene answers.
#include "engine/scene/ProcessManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/device/Touch.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "tests/device/ScriptedKeys.h"
#include "tests/support/Recorders.h"

namespace {

// What the level process did, in order: "Init:<level>@<screen>",
// "Update@<screen>", "Draw@<screen>", "Exit@<screen>".
std::vector<std::string> g_events;

std::string CurrentLevel() {
  const uintptr_t param = Process_GetParam(PROCESS_SELECT_CURRENT);
  if (param == 0 || param == PROCESS_NO_PARAM) return "?";
  return reinterpret_cast<const char*>(param);
}
std::string At() { return "@" + std::to_string(Process_GetScreen(PROCESS_SELECT_CURRENT)); }

void RecordInit() { g_events.push_back("Init:" + CurrentLevel() + At()); }
void RecordUpdate() { g_events.push_back("Update" + At()); }
void RecordDraw() { g_events.push_back("Draw" + At()); }
// The slot's parameter is its screen's name buffer, which the request has
// already overwritten: the level process leaves by its level data, not by name.
void RecordExit() { g_events.push_back("Exit" + At()); }

const GenericProcessHooks kRecordingHooks = {RecordInit, RecordUpdate, RecordDraw, nullptr,
                                             RecordExit};

struct MusicCall {
  std::string call;
  std::string name;
  f32 time;
  s32 volume;
};

class MusicRecorder final : public ProcessMusicService {
 public:
  void PlayMusic(const char* name, f32 fadeTime) override {
    calls.push_back({"Play", name, fadeTime, 0});
  }
  bool IsMusicPlaying(const char* name) override { return playing == name; }
  s32 GetMusicVolume() override { return 93; }
  void SetMusicVolume(s32 volume) override { calls.push_back({"Volume", "", 0.0f, volume}); }

  std::string playing;
  std::vector<MusicCall> calls;
};

// Frame time of the tests: a binary fraction, so fade times add up exactly.
constexpr f32 kDt = 1.0f / 64.0f;

class ProcessSlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode_ = GetPlatformMode();
    // Both slots reachable while they are reset.
    ClearSlots();
    Process_SetSwapPending(0);
    Process_SetSwapCallback(nullptr, nullptr);
    previousHooks_ = Process_SetGenericHooks(&kRecordingHooks);
    Process_SetMusicService(&music_);
    g_events.clear();
    UseScreens(false);
  }
  void TearDown() override {
    Process_SetGenericHooks(previousHooks_);
    Process_SetMusicService(nullptr);
    // Tests put stand-in pools and level data into the slots: none may
    // outlive the test.
    ClearSlots();
    for (s32 i = 0; i < PROCESS_SCREEN_COUNT; ++i) Process_GetSlot(i)->Init(i);
    SetPlatformMode(savedMode_);
    Process_SetCurrentScreen(0);
  }

  // Both slots reachable while they are emptied.
  static void ClearSlots() {
    SetDualScreen(true);
    for (s32 i = 0; i < PROCESS_SCREEN_COUNT; ++i) {
      Process_SetPool(nullptr, i);
      Process_SetLevelData(nullptr, i);
      Process_SetBehavior(nullptr, i);
      Process_SetMusic("", i);
    }
    Process_SetCurPool(nullptr);
    Process_SetCurLevelData(nullptr);
  }

  // Start-up of the slots as the host does it, in the mode asked.
  void UseScreens(bool dual) {
    SetDualScreen(dual);
    for (s32 i = 0; i < (dual ? 2 : 1); ++i) {
      Process_GetSlot(i)->Init(i);
      Process_InitOAM(i);
      Process_InitFader(i);
      // A fader keeps its cover across Init; start each test uncovered.
      Process_GetFader(i)->SetAlpha(0);
      Process_GetFader(i)->SetLevel(0.0f);
    }
    Process_SetCurrentScreen(0);
  }

  // One host frame: faders, then each screen's Update and Draw.
  void Frame() {
    Process_UpdateFaders(kDt);
    for (s32 i = 0; i < (IsDualScreen() ? 2 : 1); ++i) {
      Process_GetSlot(i)->Update();
      Process_GetSlot(i)->Draw();
    }
  }

  std::vector<std::string> TakeEvents() {
    std::vector<std::string> events;
    events.swap(g_events);
    return events;
  }

  MusicRecorder music_;
  u32 savedMode_ = 0;
  const GenericProcessHooks* previousHooks_ = nullptr;
};

TEST_F(ProcessSlotTest, FirstRequestEntersTheLevelInsideTheCall) {
  LogRecorder log;
  EXPECT_EQ(Go2Level("Intro", 0, 0, 0.5f), 1);
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"Init:Intro@0"});
  ProcessSlot* slot = Process_GetSlot(0);
  EXPECT_EQ(slot->GetChangeState(), PROCESS_RUNNING);
  EXPECT_EQ(Process_GetCurProcess(), &GenericProcess);
  EXPECT_STREQ(reinterpret_cast<const char*>(Process_GetParam(0)), "Intro");
  // No fade took part.
  EXPECT_TRUE(slot->GetFader().IsIdle());
  EXPECT_EQ(slot->GetFader().GetAlpha(), 0);
  EXPECT_TRUE(log.Contains("Go2Level: <Intro>", 'I'));
  EXPECT_TRUE(log.Contains("Process 0: 0 files opened", 'I'));
  // Nothing covers the first level: its change is finished at once.
  EXPECT_TRUE(log.Contains("Process 0: screen change finished", 'I'));
  // The next frames run the level; the fader stays idle.
  Frame();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Update@0", "Draw@0"}));
  EXPECT_TRUE(slot->GetFader().IsIdle());
}

// A later request: the fade-out lasts its time, one frame passes without the
// level's Update, then Exit, Init and the first Update run in one frame behind
// full cover, then a fade-in of the same colour over 0.1367 s.
TEST_F(ProcessSlotTest, LaterRequestFadesOutSwitchesAndFadesIn) {
  struct Case {
    s32 fadeType;
    f32 fadeTime;
    const FadeProcess* out;
    const FadeProcess* in;
  };
  const Case cases[] = {
      {0, 0.25f, &FadeOutBlackProcess, &FadeInBlackProcess},
      {1, 0.5f, &FadeOutWhiteProcess, &FadeInWhiteProcess},
      {0, 0.0f, &FadeOutBlackProcess, &FadeInBlackProcess},  // over 1e-7 s
  };
  // Screen 1's fader, which a single-screen change leaves alone.
  SetDualScreen(true);
  Fader& unused = *Process_GetFader(1);
  unused.Init(1);
  for (const Case& c : cases) {
    SCOPED_TRACE("fade type " + std::to_string(c.fadeType) + ", time " +
                 std::to_string(c.fadeTime));
    UseScreens(false);
    ASSERT_EQ(Go2Level("Old", 0, 0, 0.0f), 1);
    TakeEvents();
    ProcessSlot* slot = Process_GetSlot(0);
    Fader& fader = slot->GetFader();

    // The change is told finished once, when the fade-in has uncovered the
    // new level: a program driven from outside waits for that line.
    LogRecorder log;
    auto finished = [&log] {
      int n = 0;
      for (const LogRecord& r : log.records()) n += r.text.find("screen change finished") != std::string::npos;
      return n;
    };
    ASSERT_EQ(Go2Level("New", 0, c.fadeType, c.fadeTime), 1);
    EXPECT_EQ(slot->GetChangeState(), PROCESS_CHANGE_REQUESTED);
    EXPECT_TRUE(TakeEvents().empty());
    // A second request while the change is under way is dropped.
    EXPECT_EQ(Go2Level("Other", 0, 0, 0.0f), 0);

    // Frame 1 starts the fade-out; the old level still runs.
    Frame();
    EXPECT_EQ(slot->GetChangeState(), PROCESS_FADING_OUT);
    EXPECT_EQ(fader.GetPending(), c.out);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Update@0", "Draw@0"}));

    // The fade-out runs fadeTime / dt frames (at least one), rising.
    const int outFrames = std::max(1, static_cast<int>(c.fadeTime / kDt));
    u16 lastAlpha = 0;
    for (int i = 1; i <= outFrames; ++i) {
      Frame();
      EXPECT_EQ(fader.GetCurrent(), c.out);
      EXPECT_GE(fader.GetAlpha(), lastAlpha);
      lastAlpha = fader.GetAlpha();
      const std::vector<std::string> events = TakeEvents();
      if (i < outFrames) {
        EXPECT_EQ(slot->GetChangeState(), PROCESS_FADING_OUT) << "frame " << i;
        EXPECT_EQ(events, (std::vector<std::string>{"Update@0", "Draw@0"}));
        if (c.fadeTime == 0.25f && i == outFrames / 2) {
          EXPECT_NEAR(fader.GetAlpha(), 127, 1);
        }
      } else {
        // The frame whose fader update ended the fade: covered, no Update.
        EXPECT_EQ(fader.GetAlpha(), 255);
        EXPECT_EQ(slot->GetChangeState(), PROCESS_FADED_OUT);
        EXPECT_EQ(events, std::vector<std::string>{"Draw@0"});
      }
    }

    // The switch frame: Exit, Init and the first Update behind full cover.
    Frame();
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"Exit@0", "Init:New@0", "Update@0", "Draw@0"}));
    EXPECT_EQ(slot->GetChangeState(), PROCESS_FADING_IN);
    EXPECT_EQ(fader.GetAlpha(), 255);
    EXPECT_EQ(fader.GetPending(), c.in);
    EXPECT_FLOAT_EQ(fader.GetPendingTime(), PROCESS_FADE_IN_TIME);

    // The fade-in lasts 0.1367 s whatever the fade-out time.
    int inFrames = 0;
    while (slot->GetChangeState() != PROCESS_RUNNING && inFrames < 100) {
      EXPECT_EQ(finished(), 0) << "fade-in frame " << inFrames;
      Frame();
      ++inFrames;
      EXPECT_EQ(fader.GetCurrent(), c.in);
    }
    EXPECT_EQ(finished(), 1);
    EXPECT_TRUE(log.Contains("Process 0: screen change finished", 'I'));
    Frame();
    EXPECT_EQ(finished(), 1);
    // ceil(0.1367 / dt) updates run the fade; the slot sees it idle then.
    EXPECT_EQ(inFrames, static_cast<int>(std::ceil(PROCESS_FADE_IN_TIME / kDt)));
    EXPECT_EQ(fader.GetAlpha(), 0);
    EXPECT_TRUE(Process_IsIdle(0));
    EXPECT_EQ(unused.GetCurrent(), &FadeOutWhiteProcess);
    EXPECT_TRUE(unused.IsIdle());
    TakeEvents();
  }
}

// A change without a fade switches with nothing over the screen, and nothing
// fades in after it: the fader still holds the fade-out white it was
// initialised with (alpha 0), whose partner would cover the new level in
// white for a frame and then fade it in from white.
TEST_F(ProcessSlotTest, AChangeWithoutAFadeFadesNothingIn) {
  for (bool dual : {false, true}) {
    SCOPED_TRACE(dual ? "dual screen" : "one screen");
    UseScreens(dual);
    ASSERT_EQ(Go2Level("Old", 0, 0, 0.0f), 1);
    if (dual) {
      ASSERT_EQ(Go2Level("Below", 1, 0, 0.0f), 1);
    }
    TakeEvents();
    ProcessSlot* slot = Process_GetSlot(0);
    static const char kNew[] = "New";
    Process_Change(reinterpret_cast<uintptr_t>(kNew), 0, &FadeNoneProcess, 0.0f);
    bool switched = false;
    for (int frame = 0; frame < 40 && slot->GetChangeState() != PROCESS_RUNNING; ++frame) {
      Frame();
      for (const std::string& e : TakeEvents()) switched = switched || e == "Init:New@0";
      for (s32 i = 0; i < (dual ? 2 : 1); ++i) {
        const Fader& f = *Process_GetFader(i);
        EXPECT_EQ(f.GetAlpha(), 0) << "screen " << i << ", frame " << frame;
        EXPECT_NE(f.GetPending(), &FadeInWhiteProcess) << "screen " << i << ", frame " << frame;
        EXPECT_NE(f.GetCurrent(), &FadeInWhiteProcess) << "screen " << i << ", frame " << frame;
      }
    }
    EXPECT_TRUE(switched);
    EXPECT_EQ(slot->GetChangeState(), PROCESS_RUNNING);
    EXPECT_TRUE(Process_IsIdle(0));

    // A faded change after it still fades in from its own colour.
    ASSERT_EQ(Go2Level("Later", 0, 1, 0.0f), 1);
    bool white = false;
    for (int frame = 0; frame < 40 && slot->GetChangeState() != PROCESS_RUNNING; ++frame) {
      Frame();
      white = white || slot->GetFader().GetCurrent() == &FadeInWhiteProcess;
    }
    EXPECT_TRUE(white);
    EXPECT_EQ(slot->GetFader().GetAlpha(), 0);
    TakeEvents();
  }
}

TEST_F(ProcessSlotTest, DualScreensFadeTogetherWhenOneChanges) {
  UseScreens(true);
  ASSERT_EQ(Go2Level("Top", 0, 0, 0.0f), 1);
  ASSERT_EQ(Go2Level("Bottom", 1, 0, 0.0f), 1);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Init:Top@0", "Init:Bottom@1"}));
  // Only screen 1 changes; the current screen is the other one meanwhile.
  Process_SetCurrentScreen(0);
  ASSERT_EQ(Go2Level("Menu", PROCESS_SELECT_OTHER, 1, 0.125f), 1);
  EXPECT_EQ(Process_GetSlot(1)->GetChangeState(), PROCESS_CHANGE_REQUESTED);
  EXPECT_EQ(Process_GetSlot(0)->GetChangeState(), PROCESS_RUNNING);
  EXPECT_FALSE(Process_IsIdle());

  Fader& top = *Process_GetFader(0);
  Fader& bottom = *Process_GetFader(1);
  bool bothCovered = false;
  int frames = 0;
  while (!Process_IsIdle() && frames < 200) {
    Frame();
    ++frames;
    EXPECT_EQ(top.GetAlpha(), bottom.GetAlpha()) << "frame " << frames;
    EXPECT_EQ(top.GetCurrent(), bottom.GetCurrent());
    bothCovered |= top.GetAlpha() == 255 && bottom.GetAlpha() == 255;
  }
  EXPECT_TRUE(bothCovered);
  EXPECT_EQ(top.GetCurrent(), &FadeInWhiteProcess);
  EXPECT_EQ(top.GetAlpha(), 0);
  // Screen 0's level went on; only screen 1 left and entered.
  std::vector<std::string> switches;
  for (const std::string& e : TakeEvents())
    if (e.rfind("Exit", 0) == 0 || e.rfind("Init", 0) == 0) switches.push_back(e);
  EXPECT_EQ(switches, (std::vector<std::string>{"Exit@1", "Init:Menu@1"}));
  EXPECT_STREQ(reinterpret_cast<const char*>(Process_GetParam(0)), "Top");
}

TEST_F(ProcessSlotTest, LevelNamesFromTextAndLists) {
  struct Case {
    const char* list;  // null: Go2Level of name
    const char* name;
    s32 index;
    s32 result;
    const char* entered;  // null: nothing entered
  };
  const Case cases[] = {
      {nullptr, "Forest;from the menu", 0, 1, "Forest"},
      {nullptr, ";", 0, 1, ""},
      {"A|B|C", nullptr, 0, 1, "A"},
      {"A|B|C", nullptr, 1, 1, "B"},
      {"A|B|C", nullptr, 2, 1, "C"},
      {"A|B|C", nullptr, 3, 0, nullptr},
      {"A|B|C", nullptr, 7, 0, nullptr},
      {"Alone", nullptr, 0, 1, "Alone"},
      {"A||C", nullptr, 1, 1, ""},
      {"Forest;x|Lake", nullptr, 0, 1, "Forest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list ? c.list : c.name) + " #" + std::to_string(c.index));
    UseScreens(false);
    TakeEvents();
    const s32 result = c.list ? Go2LevelFromList(c.list, c.index, 0, 0, 0.0f)
                              : Go2Level(c.name, 0, 0, 0.0f);
    EXPECT_EQ(result, c.result);
    if (c.entered) {
      EXPECT_EQ(TakeEvents(), std::vector<std::string>{std::string("Init:") + c.entered + "@0"});
    } else {
      EXPECT_TRUE(TakeEvents().empty());
      EXPECT_EQ(Process_GetSlot(0)->GetChangeState(), PROCESS_NEVER_RAN);
    }
  }
}

TEST_F(ProcessSlotTest, RefusedRequestsLeaveTheRunningLevelAlone) {
  ASSERT_EQ(Go2Level("Home", 0, 0, 0.0f), 1);
  TakeEvents();
  const std::string tooLong(256, 'x');
  const std::string longest(255, 'y');
  const std::string longList = "A|" + std::string(254, 'z');
  LogRecorder log;
  AssertRecorder asserts;
  ProcessSlot* slot = Process_GetSlot(0);

  EXPECT_EQ(Go2Level(tooLong.c_str(), 0, 0, 0.1f), 0);
  EXPECT_TRUE(log.Contains("Go2Level: level name longer than 255 characters", 'E'));
  EXPECT_EQ(Go2LevelFromList(longList.c_str(), 0, 0, 0, 0.1f), 0);
  EXPECT_TRUE(log.Contains("Go2LevelFromList: list longer than 255 characters", 'E'));
  EXPECT_EQ(Go2Level(nullptr, 0, 0, 0.1f), 0);
  EXPECT_EQ(Go2Level("Lake", 0, 2, 0.1f), 0);  // no such fade type
  EXPECT_TRUE(log.Contains("fade type 2", 'E'));
  // No change started, the old level is not entered again.
  EXPECT_EQ(slot->GetChangeState(), PROCESS_RUNNING);
  EXPECT_STREQ(reinterpret_cast<const char*>(slot->GetParam()), "Home");
  for (int i = 0; i < 20; ++i) Frame();
  for (const std::string& e : TakeEvents()) EXPECT_EQ(e.find("Init"), std::string::npos) << e;
  EXPECT_TRUE(asserts.empty());

  // Selectors that name no screen in single-screen mode: nothing, not logged.
  log.clear();
  EXPECT_EQ(Go2Level("Lake", 1, 0, 0.0f), 0);
  EXPECT_EQ(Go2Level("Lake", PROCESS_SELECT_OTHER, 0, 0.0f), 0);
  EXPECT_EQ(Go2LevelFromList("Lake", 0, 1, 0, 0.0f), 0);
  EXPECT_TRUE(log.records().empty());

  // The longest name that fits is taken.
  ASSERT_EQ(Go2Level(longest.c_str(), 0, 0, 0.0f), 1);
  for (int i = 0; i < 40 && !Process_IsIdle(0); ++i) Frame();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->GetParam())), longest);
}

TEST_F(ProcessSlotTest, SwitchStartsTheSlotsMusic) {
  struct Case {
    const char* music;
    const char* playing;
    std::vector<std::string> calls;  // "Play:<name>:<time>" or "Volume:<v>"
  };
  const Case cases[] = {
      {"", "Theme", {}},
      {"<Stop>", "Theme", {"Play::0.3"}},
      {"Theme", "Theme", {"Volume:93"}},
      {"Theme", "Other", {"Play:Theme:0.5"}},
      {"Theme", "", {"Play:Theme:0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("music \"") + c.music + "\" while \"" + c.playing + "\" plays");
    UseScreens(false);
    music_.calls.clear();
    music_.playing = c.playing;
    Process_SetMusic(c.music, 0);
    ASSERT_EQ(Go2Level("Level", 0, 0, 0.0f), 1);
    std::vector<std::string> calls;
    for (const MusicCall& m : music_.calls) {
      char time[16];
      std::snprintf(time, sizeof(time), "%g", m.time);
      calls.push_back(m.call == "Play" ? "Play:" + m.name + ":" + time
                                       : "Volume:" + std::to_string(m.volume));
    }
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(ProcessSlotTest, PendingSwapExchangesTouchScreensOnce) {
  UseScreens(true);
  EXPECT_FALSE(Process_IsTouchScreen(0));
  EXPECT_TRUE(Process_IsTouchScreen(1));
  int calls = 0;
  void* seen = nullptr;
  static int* s_calls;
  static void** s_seen;
  s_calls = &calls;
  s_seen = &seen;
  int host = 0;
  Process_SetSwapCallback(
      [](void* argument) {
        ++*s_calls;
        *s_seen = argument;
      },
      &host);
  ASSERT_EQ(Go2Level("First", 0, 0, 0.0f), 1);
  EXPECT_EQ(calls, 0);  // no swap asked

  ASSERT_TRUE(Process_IsIdle(PROCESS_SELECT_CURRENT));
  Process_SetSwapPending(1);
  ASSERT_EQ(Go2Level("Second", 0, 0, 0.0f), 1);
  for (int i = 0; i < 40 && !Process_IsIdle(); ++i) Frame();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, &host);
  EXPECT_EQ(Process_GetSwapPending(), 0u);
  EXPECT_TRUE(Process_IsTouchScreen(0));
  EXPECT_FALSE(Process_IsTouchScreen(1));

  // The next switch swaps nothing.
  ASSERT_EQ(Go2Level("Bottom", 1, 0, 0.0f), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Process_IsTouchScreen(0));
}

TEST_F(ProcessSlotTest, SelectorsNameSlotsByMode) {
  struct Case {
    bool dual;
    s32 current;
    s32 selector;
    s32 slot;  // -1: none
  };
  const Case cases[] = {
      {false, 0, 0, 0}, {false, 0, 1, -1}, {false, 0, 2, 0}, {false, 0, 3, -1},
      {false, 0, 4, -1}, {false, 0, -1, -1}, {true, 0, 0, 0}, {true, 0, 1, 1},
      {true, 1, 2, 1},  {true, 1, 3, 0},    {true, 0, 3, 1}, {true, 0, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dual ? "dual" : "single") + ", current " +
                 std::to_string(c.current) + ", selector " + std::to_string(c.selector));
    UseScreens(c.dual);
    Process_SetCurrentScreen(c.current);
    ProcessSlot* slot = Process_GetSlot(c.selector);
    if (c.slot < 0) {
      EXPECT_EQ(slot, nullptr);
      EXPECT_EQ(Process_GetScreen(c.selector), -1);
      EXPECT_EQ(Process_GetParam(c.selector), 0u);
      EXPECT_EQ(Process_GetFader(c.selector), nullptr);
      EXPECT_FALSE(Process_IsIdle(c.selector));
      EXPECT_FALSE(Process_IsTouchScreen(c.selector));
      Process_SetPool(reinterpret_cast<NodePool*>(&slot), c.selector);  // written nowhere
      Process_SetLevelData(reinterpret_cast<LevelData*>(&slot), c.selector);
    } else {
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(slot->GetScreen(), c.slot);
      EXPECT_EQ(Process_GetScreen(c.selector), c.slot);
      EXPECT_EQ(Process_GetFader(c.selector), &slot->GetFader());
      EXPECT_EQ(Process_GetOAM(c.selector), &slot->GetOAM());
      EXPECT_EQ(Process_GetParam(c.selector), PROCESS_NO_PARAM);
      EXPECT_TRUE(Process_IsIdle(c.selector));
      EXPECT_EQ(Process_IsTouchScreen(c.selector), !c.dual || c.slot == 1);
    }
  }
  // Nothing was written through a selector that names no slot.
  SetDualScreen(true);
  EXPECT_EQ(Process_GetPool(0), nullptr);
  EXPECT_EQ(Process_GetPool(1), nullptr);
  EXPECT_EQ(Process_GetLevelData(0), nullptr);
  EXPECT_EQ(Process_GetLevelData(1), nullptr);
}

TEST_F(ProcessSlotTest, CurrentScreenCarriesItsPoolAndLevelData) {
  UseScreens(true);
  int a = 0, b = 0, c = 0, d = 0;
  NodePool* poolA = reinterpret_cast<NodePool*>(&a);
  NodePool* poolB = reinterpret_cast<NodePool*>(&b);
  LevelData* dataC = reinterpret_cast<LevelData*>(&c);
  LevelData* dataD = reinterpret_cast<LevelData*>(&d);
  Process_SetPool(poolA, 0);
  Process_SetPool(poolB, 1);
  Process_SetLevelData(dataC, 0);
  Process_SetLevelData(dataD, 1);
  Process_SetCurrentScreen(1);
  EXPECT_EQ(Process_GetCurPool(), poolB);
  EXPECT_EQ(Process_GetCurLevelData(), dataD);
  // The level process makes the current screen's level current in each step.
  ASSERT_EQ(Go2Level("Level", 0, 0, 0.0f), 1);
  EXPECT_EQ(Process_GetCurPool(), poolA);
  Process_SetCurPool(nullptr);
  Process_GetSlot(1)->Draw();
  EXPECT_EQ(Process_GetCurPool(), poolB);
  EXPECT_EQ(Process_GetCurLevelData(), dataD);
  // Not a screen index: nothing changes.
  Process_SetCurrentScreen(2);
  EXPECT_EQ(Process_GetScreen(PROCESS_SELECT_CURRENT), 1);
}

// A pool or level data deleted while a slot still names it: the slot and the
// current pointers forget it, so the next screen change cannot bring it back.
TEST_F(ProcessSlotTest, DeletedPoolAndLevelDataAreForgotten) {
  UseScreens(true);
  NodePool* pool = new NodePool;
  LevelData* data = new LevelData;
  NodePool other;
  Process_SetPool(pool, 0);
  Process_SetPool(&other, 1);
  Process_SetLevelData(data, 0);
  Process_SetCurrentScreen(0);
  ASSERT_EQ(Process_GetCurPool(), pool);
  delete pool;
  delete data;
  EXPECT_EQ(Process_GetPool(0), nullptr);
  EXPECT_EQ(Process_GetLevelData(0), nullptr);
  EXPECT_EQ(Process_GetCurPool(), nullptr);
  EXPECT_EQ(Process_GetCurLevelData(), nullptr);
  Process_SetCurrentScreen(1);
  Process_SetCurrentScreen(0);
  EXPECT_EQ(Process_GetCurPool(), nullptr);
  EXPECT_EQ(Process_GetPool(1), &other);  // the other slot keeps its own
  Process_SetPool(nullptr, 1);
}

// The data object goes with the slot the selector names: the current and the
// other screen in dual-screen mode, none for a slot without a behaviour, a
// behaviour without data or a selector that names no slot.
TEST_F(ProcessSlotTest, BehaviorDataFollowsTheSelectedSlot) {
  struct Marker : BehaviorData {};
  Marker* topData = new Marker;
  Marker* bottomData = new Marker;
  CBehavior top(nullptr, 0, topData);
  CBehavior bottom(nullptr, 0, bottomData);
  CBehavior bare(nullptr, 0, nullptr);

  UseScreens(true);
  Process_SetBehavior(&top, 0);
  Process_SetBehavior(&bottom, 1);
  Process_SetCurrentScreen(1);
  EXPECT_EQ(Process_GetBehaviorData(0), topData);
  EXPECT_EQ(Process_GetBehaviorData(1), bottomData);
  EXPECT_EQ(Process_GetBehaviorData(PROCESS_SELECT_CURRENT), bottomData);
  EXPECT_EQ(Process_GetBehaviorData(PROCESS_SELECT_OTHER), topData);
  EXPECT_EQ(Process_GetBehaviorData(4), nullptr);
  EXPECT_EQ(Process_GetBehaviorData(-1), nullptr);

  Process_SetBehavior(&bare, 1);
  EXPECT_EQ(Process_GetBehaviorData(1), nullptr);
  Process_SetBehavior(nullptr, 0);
  EXPECT_EQ(Process_GetBehaviorData(0), nullptr);
  Process_SetBehavior(nullptr, 1);

  UseScreens(false);
  Process_SetCurrentScreen(0);
  Process_SetBehavior(&top, 0);
  EXPECT_EQ(Process_GetBehaviorData(PROCESS_SELECT_CURRENT), topData);
  EXPECT_EQ(Process_GetBehaviorData(1), nullptr);  // no second screen
  Process_SetBehavior(nullptr, 0);
}

// The scene's start-up answers the touch point's questions (SceneHooks.h):
// only the screen whose process runs now and takes pointer input sees a
// touch, none while a change is under way (its fades included), and the
// renderer's screen (640x480 while it has not started) centres the point.
TEST_F(ProcessSlotTest, TouchesReachTheTouchScreenOnlyAndWaitForAChangeToEnd) {
  KeyScope keys;
  ASSERT_EQ(Go2Level("First", 0, 0, 0.0f), 1);
  const s32 corner[2] = {0, 0};
  RTouch::UpdateFromMouse(corner, true);
  EXPECT_TRUE(RTouch::IsTouching());
  EXPECT_EQ(RTouch::GetX(), -320);
  EXPECT_EQ(RTouch::GetY(), 240);
  Process_SetCurrentScreen(1);
  EXPECT_FALSE(RTouch::IsTouching());
  Process_SetCurrentScreen(0);
  EXPECT_TRUE(RTouch::IsTouching());

  ASSERT_EQ(Go2Level("Second", 0, 0, 0.25f), 1);
  int frames = 0;
  for (; frames < 100 && !Process_IsIdle(); ++frames) {
    EXPECT_FALSE(RTouch::IsTouching()) << "frame " << frames;
    Frame();
  }
  EXPECT_GT(frames, 16);  // the fade-out alone lasts 16 frames
  ASSERT_TRUE(Process_IsIdle());
  EXPECT_TRUE(RTouch::IsTouching());
}

}  // namespace
