// The mini-games' props as the player sees them: a mini-game level of the
// content (build/fixtures/gameroot) loaded by the game object, a few frames
// of its process, then the level (its ambient) and its pool drawn through
// the level's camera over a white clear colour and read back. Each prop is
// in its colour at its centre: the cooking's carrots orange (red well above
// blue: the props' colours are meant 0xAARRGGBB, the scene files hold red in
// the low byte), the bath's flat hand towel light blue (a lit square in a
// level without lights is black unless the level's ambient lights it).
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RScene.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameState.h"
#include "host/ViewFrame.h"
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
