// The mini-games' props as the player sees them: a mini-game level of the
// content (build/fixtures/gameroot) loaded by the game object, a few frames
// of its process, then the level (its ambient) and its pool drawn through
// the level's camera over a white clear colour and read back (kept in
// build/test-output/minigames, one PNG a picture, to be looked at). Each prop is
// in its colour at its centre: the cooking's carrots orange (red well above
// blue: the props' colours are meant 0xAARRGGBB, the scene files hold red in
// the low byte), the bath's flat hand towel light blue (a lit square in a
// level without lights is black unless the level's ambient lights it).
//
// Then the places a player touches, played by touches alone on the
// content's levels: each drawn where it takes the touch while its step
// waits for it; the bath filled to the right degrees by a player who reads
// the thermometer's text and turns the mixer; the slipped nappy's dirty
// look gone once it is thrown away, the poo under it showing.
#include "tests/render/GlWindow.h"

#include <sys/stat.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RScene.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/MoveProcesses.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"
#include "host/ViewFrame.h"
#include "tests/game/GameAiTestKit.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/GameInfoTestKit.h"

namespace {

constexpr s32 kWidth = 640, kHeight = 480;

void DrawLevel(QGLViewBase*, void*) {
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  if (LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT)) level->Draw();
  if (NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT)) pool->Draw();
}

struct Rgb {
  s32 r = -1, g = -1, b = -1;
};

Rgb At(const std::vector<u8>& rgba, const s32 centred[2]) {
  const s32 x = kWidth / 2 + centred[0], y = kHeight / 2 + centred[1];
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return Rgb();
  const u8* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
  return Rgb{p[0], p[1], p[2]};
}

struct Case {
  const char* level;
  const char* scene;  // the props shown in it, sampled at their centres
  bool orange;        // else light blue
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.level << " " << c.scene; }

class MiniGamePropsGl : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(MiniGamePropsGl, PropsAreDrawnInTheirColours) {
  const Case& c = GetParam();
  GlWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok());
  ASSERT_TRUE(window.MakeCurrent());
  gametest::Screens screens;
  ViewFrame view(0);
  view.SetClientSize(kWidth, kHeight);
  view.SetLogicalSize(kWidth, kHeight);
  gamestate_test::GameScope game({"-lang", "en"});
  GameState& g = *game;
  g.Baby().SetPhase(2);
  ASSERT_EQ(1, g.OnLevelLoaded(c.level));
  CBehavior* process = Process_GetBehavior(PROCESS_SELECT_CURRENT);
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  ASSERT_NE(nullptr, process);
  ASSERT_NE(nullptr, pool);
  for (s32 f = 0; f < 8; ++f) {
    RMotion::Update();
    if (process->IsRunning()) process->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
    pool->Update();
  }
  View camera = BlueRoses::GetCamera();  // the level's, as its frames left it
  view.SetCamera(&camera);
  view.SetClearColor(0xFFFFFFFF);
  view.SetHooks(DrawLevel, nullptr, nullptr);
  view.Frame();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<u8> picture = GlWindow::ReadBack(kWidth, kHeight);

  const Hash wanted(c.scene);
  s32 seen = 0;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
    if (!a->GetScene() || a->GetScene()->name != wanted || (a->GetFlags() & ACTOR_HIDDEN)) continue;
    a->GetTransform().UpdateWorld();
    f32 p[3];
    a->GetTransform().GetWorldPosition(p);
    s32 at[2];
    if (!BlueRoses::WorldToScreen(at, p)) continue;
    SCOPED_TRACE(a->GetName());
    const Rgb px = At(picture, at);
    SCOPED_TRACE(testing::Message() << px.r << " " << px.g << " " << px.b);
    if (c.orange) {
      EXPECT_GT(px.r, 150);
      EXPECT_GT(px.r, px.b + 60);
      EXPECT_GT(px.g, px.b);  // orange, not pink
    } else {
      EXPECT_GT(px.b, 150);
      EXPECT_GT(px.b, px.r + 40);
    }
    ++seen;
  }
  EXPECT_GT(seen, 0);
  g.UnloadLevel();
}

INSTANTIATE_TEST_SUITE_P(Levels, MiniGamePropsGl,
                         ::testing::Values(Case{"MiniG_Cook_9_12", "mgp_veg", true},
                                           Case{"MiniG_BathFill", "mgp_towel", false}));

namespace {

// The picture read back (rows bottom-up) into build/test-output/minigames.
void Keep(const std::vector<u8>& rgba, const std::string& name) {
  const std::string folder = std::string(DVK_TEST_OUTPUT_DIR) + "/minigames";
  ::mkdir(DVK_TEST_OUTPUT_DIR, 0755);
  ::mkdir(folder.c_str(), 0755);
  wxImage image(kWidth, kHeight);
  for (s32 y = 0; y < kHeight; ++y)
    for (s32 x = 0; x < kWidth; ++x) {
      const u8* p = &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  EXPECT_TRUE(image.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG)) << name;
}

// A content level played by touches: frames as the level process runs them
// (the touch, the tilt, the process, the pool), pictures of the level and
// its pool through its camera.
class MiniGamePlayGl : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.MakeCurrent());
    view.SetClientSize(kWidth, kHeight);
    view.SetLogicalSize(kWidth, kHeight);
    // Frames of 1/64 s, whatever the tests before left.
    savedFrameTime = RTimer::frameTime;
    RTimer::frameTime = 1.0f / 64.0f;
  }
  void TearDown() override {
    if (loaded) G().UnloadLevel();
    RMotion::DisableTilt();
    RTimer::frameTime = savedFrameTime;
  }
  void Load(const char* level, s32 phase) {
    G().Baby().SetPhase(phase);
    ASSERT_EQ(1, G().OnLevelLoaded(level));
    loaded = true;
    process = Process_GetBehavior(PROCESS_SELECT_CURRENT);
    pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    ASSERT_NE(nullptr, process);
    ASSERT_NE(nullptr, pool);
    Frames(8);
  }
  void Frame(s32 x, s32 y, bool held) {
    touch.Frame(x, y, held);
    RMotion::Update();
    if (process->IsRunning()) process->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
    pool->Update();
  }
  void Frames(s32 n) {
    for (s32 i = 0; i < n; ++i) Frame(0, -230, false);
  }
  // Where the player sees the actor (its world point on the screen).
  bool Where(const Actor* a, s32 at[2]) { return a && minigame::ScreenPosition(a, at); }
  void Tap(const Actor* a) {
    s32 at[2];
    ASSERT_TRUE(Where(a, at)) << (a ? a->GetName() : "none");
    Frame(at[0], at[1], true);
    Frame(at[0], at[1], false);
  }
  // A press on one actor, carried over frames to another, released there.
  void Drag(const Actor* from, const Actor* to) {
    s32 a[2], b[2];
    ASSERT_TRUE(Where(from, a));
    ASSERT_TRUE(Where(to, b));
    Frame(a[0], a[1], true);
    for (s32 k = 1; k <= 8; ++k) Frame(a[0] + (b[0] - a[0]) * k / 8, a[1] + (b[1] - a[1]) * k / 8, true);
    Frame(b[0], b[1], false);
  }
  // The level's actor whose behaviour starts in the state of that name.
  Actor* ByState(const char* first) {
    for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
      if (const CBehavior* b = a->GetBehavior())
        if (b->GetStateName(0) && std::strcmp(b->GetStateName(0), first) == 0) return a;
    return nullptr;
  }
  std::vector<u8> Picture(const std::string& name) {
    View camera = BlueRoses::GetCamera();
    view.SetCamera(&camera);
    view.SetClearColor(0xFFFFFFFF);
    view.SetHooks(DrawLevel, nullptr, nullptr);
    view.Frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<u8> rgba = GlWindow::ReadBack(kWidth, kHeight);
    Keep(rgba, name);
    return rgba;
  }
  // Drawn at the actor's screen point: not the white clear colour.
  bool DrawnAt(const std::vector<u8>& picture, const Actor* a) {
    s32 at[2];
    if (!Where(a, at)) return false;
    const Rgb px = At(picture, at);
    return px.r >= 0 && (px.r < 235 || px.g < 235 || px.b < 235);
  }

  GlWindow window{kWidth, kHeight};
  gametest::Screens screens;
  ViewFrame view{0};
  gamestate_test::GameScope game{{"-lang", "en"}};
  GameState& G() { return *game; }
  gameai::TouchDriver touch;
  CBehavior* process = nullptr;
  NodePool* pool = nullptr;
  bool loaded = false;
  f32 savedFrameTime = 0.0f;
};

}  // namespace

// Each place to touch is drawn where it takes the touch while its step
// waits for it, and the crawl's and the walk's limbs only while their tap
// counts: the nappy's two tabs from the start; the bath's mixer once the
// thermometer is in the tub; the crawl's left hand first, then (once the
// baby is on its hands again) the right, the other hidden; the walk's left
// foot first, then the right.
TEST_F(MiniGamePlayGl, EachPlaceToTouchIsDrawnWhileItsStepWaits) {
  struct Case {
    const char* level;
    s32 phase;
    const char* place;  // the first state of the place's behaviour
    const char* other;  // of a place hidden meanwhile, or null
    std::function<void(MiniGamePlayGl&)> play;
  };
  auto idle = [](MiniGamePlayGl& t) { t.Frames(4); };
  auto thermometerIn = [](MiniGamePlayGl& t) {
    Actor* thermo = t.ByState("AI_DRAG2D3DTHERMO_FAKE");
    ASSERT_NE(nullptr, thermo);
    ASSERT_NE(nullptr, thermo->GetParent());
    t.Drag(thermo, thermo->GetParent()->GetParent());
    t.Frames(2);
    const AI_BathFill* b = BathFillOfScreen();
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(b->IsThermoDone());
  };
  // The limb whose turn it is tapped, then the frames until the baby is on
  // its hands (feet) again.
  auto oneMove = [](const char* limb) {
    return [limb](MiniGamePlayGl& t) {
      t.Frames(64);
      t.Tap(t.ByState(limb));
      for (s32 f = 0; f < 256; ++f) t.Frames(1);
    };
  };
  const Case cases[] = {
      {"MiniG_ChNappy", 1, "AI_ADHESIVE_INIT", nullptr, idle},
      {"MiniG_BathFill", 2, "AI_MIXER_PRE_INIT", nullptr, thermometerIn},
      {"MGCwl_Romper", 1, "AI_CRASH_CRAWL_L_Init", "AI_CRASH_CRAWL_R_Init", [](MiniGamePlayGl& t) { t.Frames(64); }},
      {"MGCwl_Romper", 1, "AI_CRASH_CRAWL_R_Init", "AI_CRASH_CRAWL_L_Init", oneMove("AI_CRASH_CRAWL_L_Init")},
      {"MGWlk_Garden", 3, "AI_CRASH_WALK_L_Init", "AI_CRASH_WALK_R_Init", [](MiniGamePlayGl& t) { t.Frames(64); }},
      {"MGWlk_Garden", 3, "AI_CRASH_WALK_R_Init", "AI_CRASH_WALK_L_Init", oneMove("AI_CRASH_WALK_L_Init")},
  };
  s32 n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.place);
    Load(c.level, c.phase);
    c.play(*this);
    const std::vector<u8> picture = Picture(std::string("place_") + std::to_string(n++) + "_" + c.level);
    s32 seen = 0;
    for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      const CBehavior* b = a->GetBehavior();
      if (!b || !b->GetStateName(0) || !a->IsActive()) continue;
      if (std::strcmp(b->GetStateName(0), c.place) == 0) {
        SCOPED_TRACE(a->GetName());
        EXPECT_FALSE(a->GetFlags() & ACTOR_HIDDEN);
        EXPECT_TRUE(DrawnAt(picture, a));
        ++seen;
      } else if (c.other && std::strcmp(b->GetStateName(0), c.other) == 0) {
        EXPECT_TRUE(a->GetFlags() & ACTOR_HIDDEN) << a->GetName();
      }
    }
    EXPECT_GT(seen, 0);
    G().UnloadLevel();
    loaded = false;
  }
}

// The bath played as a player who follows the screen: the thermometer into
// the tub, a tap on the mixer, then, while the tub fills, only the
// thermometer's text read (the degrees and the sign of what the mixer does)
// and the mixer dragged left (hotter) or right (colder) by it: the water
// rises, and at the end of the filling it is right (advice 20).
TEST_F(MiniGamePlayGl, TheBathIsFilledRightByReadingTheThermometer) {
  Load("MiniG_BathFill", 2);
  // Drawn once, as the player sees it before touching: the camera the
  // places on the screen are measured through.
  Picture("bath_start");
  const GameMenuHooks& hooks = GetGameMenuHooks();
  ASSERT_NE(nullptr, hooks.thermometerText);
  EXPECT_EQ(nullptr, hooks.thermometerText());  // nothing to read before the mixer
  Actor* thermo = ByState("AI_DRAG2D3DTHERMO_FAKE");
  Actor* mixer = ByState("AI_MIXER_PRE_INIT");
  ASSERT_NE(nullptr, thermo);
  ASSERT_NE(nullptr, mixer);
  Actor* tubWater = mixer->GetParent() ? mixer->GetParent()->GetParent() : nullptr;
  ASSERT_NE(nullptr, tubWater);
  Drag(thermo, thermo->GetParent()->GetParent());
  Frames(2);
  Tap(mixer);
  Frames(2);
  const AI_BathFill* b = BathFillOfScreen();
  ASSERT_NE(nullptr, b);
  ASSERT_TRUE(b->IsMixerDone());
  s32 at[2];
  ASSERT_TRUE(Where(mixer, at));
  s32 heights[2] = {0, 0};
  s32 frame = 0;
  bool pictured = false;
  while (!b->IsFillDone() && frame < 64 * 20) {
    const char* text = hooks.thermometerText();
    ASSERT_NE(nullptr, text);
    f32 degrees = 0.0f;
    char sign[4] = "";
    ASSERT_EQ(2, std::sscanf(text, "%f\xB0 C %3s", &degrees, sign)) << text;
    // What the player wants the mixer to do at these degrees.
    const char* wanted = degrees < 35.0f ? "++" : degrees > 38.0f ? "-" : degrees < 36.5f ? "+" : "=";
    s32 dx = 0;
    const s32 have = sign[0] == '+' ? static_cast<s32>(std::strlen(sign)) : sign[0] == '-' ? -static_cast<s32>(std::strlen(sign)) : 0;
    const s32 want = wanted[0] == '+' ? static_cast<s32>(std::strlen(wanted)) : wanted[0] == '-' ? -1 : 0;
    if (have < want) dx = -6;  // left: hotter
    if (have > want) dx = 6;   // right: colder
    if (dx != 0 && frame % 8 == 0) {
      // A short drag of the mixer: a new press on it, moved, lifted.
      Frame(at[0], at[1], true);
      Frame(at[0] + dx, at[1], true);
      Frame(at[0] + dx, at[1], false);
      frame += 3;
    } else {
      Frames(1);
      ++frame;
    }
    s32 box[4];
    if (frame >= 64 * 2 && !heights[0] && minigame::ScreenBox(tubWater, box)) heights[0] = box[3] - box[1];
    if (frame >= 64 * 12 && !heights[1] && minigame::ScreenBox(tubWater, box)) heights[1] = box[3] - box[1];
    if (!pictured && frame >= 64 * 8) {
      pictured = true;
      // The degrees read where the player sees them: the thermometer's
      // panel drawn.
      const std::vector<u8> picture = Picture("bath_filling");
      Actor* panel = ByState("AI_MENU_TEMPER_INIT");
      ASSERT_NE(nullptr, panel);
      s32 p[2];
      ASSERT_TRUE(panel->GetTransform().GetScreenPos(p));
      const s32 beside[2] = {p[0] + 115, p[1]};  // off the text, on the panel
      const Rgb px = At(picture, beside);
      EXPECT_LT(px.r + px.g + px.b, 3 * 200) << px.r << " " << px.g << " " << px.b;
    }
  }
  ASSERT_TRUE(b->IsFillDone());
  EXPECT_GT(heights[1], heights[0] + 4) << "the water rises as the tub fills";
  Frames(2);
  EXPECT_TRUE(minigame::WaterInRange(b->GetTemperature())) << b->GetTemperature();
  EXPECT_EQ(20, G().GetShownAdvice());
  Picture("bath_filled");
}

// The nappy changed by touches: both tabs, the worn nappy slipped out, the
// dirty nappy dragged into the bin. As it is taken off the baby its dirty
// look goes with it, and once it is in the bin the poo under it shows at
// its place (brown, not the nappy's tan).
TEST_F(MiniGamePlayGl, TheDirtyNappyGoesAndThePooShows) {
  Load("MiniG_ChNappy", 1);
  Actor* slippable = ByState("AI_SLIP_INIT");
  Actor* trash = ByState("AI_DRAG2D3D_FAKE");
  Actor* poo = ByState("AI_DIRTCACCA_INIT");
  ASSERT_NE(nullptr, slippable);
  ASSERT_NE(nullptr, trash);
  ASSERT_NE(nullptr, poo);
  Actor* dirty = slippable->GetParent();
  ASSERT_NE(nullptr, dirty);
  Actor* bin = trash->GetParent() ? trash->GetParent()->GetParent() : nullptr;
  ASSERT_NE(nullptr, bin);
  s32 tabs = 0;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
    if (const CBehavior* b = a->GetBehavior())
      if (b->GetStateName(0) && std::strcmp(b->GetStateName(0), "AI_ADHESIVE_INIT") == 0) {
        Tap(a);
        ++tabs;
      }
  ASSERT_EQ(2, tabs);
  Frames(2);
  Tap(slippable);
  Frames(2);
  const AI_ChangeNappy* n = ChangeNappyOfScreen();
  ASSERT_NE(nullptr, n);
  ASSERT_TRUE(n->IsStep(AI_ChangeNappy::kSlippedOut));
  EXPECT_FALSE(dirty->GetFlags() & ACTOR_HIDDEN);
  // Taken off: pressed and held beside the baby.
  s32 on[2], to[2];
  ASSERT_TRUE(Where(trash, on));
  ASSERT_TRUE(Where(bin, to));
  Frame(on[0], on[1], true);
  Frame((on[0] + to[0]) / 2, (on[1] + to[1]) / 2, true);
  EXPECT_TRUE(dirty->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(trash->GetFlags() & ACTOR_HIDDEN);
  Frame(to[0], to[1], true);
  Frame(to[0], to[1], false);
  Frames(2);
  ASSERT_TRUE(n->IsStep(AI_ChangeNappy::kTrashed));
  EXPECT_TRUE(dirty->GetFlags() & ACTOR_HIDDEN);
  EXPECT_FALSE(poo->GetFlags() & ACTOR_HIDDEN);
  const std::vector<u8> picture = Picture("nappy_trashed");
  ASSERT_TRUE(Where(poo, on));
  const Rgb px = At(picture, on);
  SCOPED_TRACE(testing::Message() << px.r << " " << px.g << " " << px.b);
  // The poo (0xA86838), lit by the level's white ambient: red well over
  // blue, darker than the dirty nappy's tan (0xC8B070) in green.
  EXPECT_GT(px.r, px.b + 60);
  EXPECT_LT(px.g, 150);
}

// Touches a player makes by mistake on the nappy change and the crawl: a
// press held from before the level came in, over a tab or a hand, is no new
// press and takes nothing; taps and a drag where nothing waits for them (an
// empty corner, the hand whose turn it is not) change no step and leave
// every place to touch drawn; the next real tap on the place is taken.
TEST_F(MiniGamePlayGl, StrayAndHeldTouchesTakeNothing) {
  // The nappy: the press held over the first tab through the level's start.
  G().Baby().SetPhase(1);
  touch.Frame(-48, -25, true);
  ASSERT_EQ(1, G().OnLevelLoaded("MiniG_ChNappy"));
  loaded = true;
  process = Process_GetBehavior(PROCESS_SELECT_CURRENT);
  pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  ASSERT_NE(nullptr, process);
  std::vector<Actor*> tabs;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
    if (const CBehavior* b = a->GetBehavior())
      if (b->GetStateName(0) && std::strcmp(b->GetStateName(0), "AI_ADHESIVE_INIT") == 0) tabs.push_back(a);
  ASSERT_EQ(2u, tabs.size());
  s32 at[2];
  ASSERT_TRUE(Where(tabs[0], at));
  for (s32 f = 0; f < 16; ++f) Frame(at[0], at[1], true);
  const AI_ChangeNappy* n = ChangeNappyOfScreen();
  ASSERT_NE(nullptr, n);
  EXPECT_EQ(0, n->GetOpenTabs());
  Frame(at[0], at[1], false);
  // Taps in the corners and a drag across the empty bottom.
  const s32 corners[2][2] = {{300, 180}, {-300, -220}};
  for (const auto& p : corners) {
    Frame(p[0], p[1], true);
    Frame(p[0], p[1], false);
  }
  for (s32 x = -300; x <= 300; x += 20) Frame(x, -200, true);
  Frames(2);
  EXPECT_EQ(0, n->GetOpenTabs());
  EXPECT_EQ(1, process->GetCurrent());
  for (Actor* tab : tabs) EXPECT_FALSE(tab->GetFlags() & ACTOR_HIDDEN);
  Tap(tabs[0]);
  EXPECT_EQ(1, n->GetOpenTabs());
  G().UnloadLevel();
  loaded = false;

  // The crawl: taps on the hand whose turn it is not (hidden) move nothing.
  Load("MGCwl_Romper", 1);
  Frames(64);
  Actor* left = ByState("AI_CRASH_CRAWL_L_Init");
  Actor* right = ByState("AI_CRASH_CRAWL_R_Init");
  ASSERT_NE(nullptr, left);
  ASSERT_NE(nullptr, right);
  const AI_CrawlTeach* c = CrawlTeachOfScreen();
  ASSERT_NE(nullptr, c);
  EXPECT_TRUE(right->GetFlags() & ACTOR_HIDDEN);
  Tap(right);
  Frames(2);
  EXPECT_EQ(0, c->GetStepCount());
  EXPECT_FALSE(left->GetFlags() & ACTOR_HIDDEN);
  Tap(left);
  Frames(2);
  EXPECT_EQ(1, c->GetStepCount());
}
