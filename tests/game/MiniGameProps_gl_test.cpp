// The mini-games' props as the player sees them: the cooking's level of the
// content (build/fixtures/gameroot) loaded by the game object, a few frames
// of its process, then its pool drawn through the level's camera over a
// white clear colour and read back. The vegetables are orange: where a
// carrot stands the picture is red well above blue (the props' colours are
// meant 0xAARRGGBB; the scene files hold red in the low byte).
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RScene.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameState.h"
#include "host/ViewFrame.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/GameInfoTestKit.h"

namespace {

constexpr s32 kWidth = 640, kHeight = 480;

void DrawPool(QGLViewBase*, void* user) {
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  static_cast<NodePool*>(user)->Draw();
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

}  // namespace

TEST(MiniGamePropsGl, TheCookingsVegetablesAreDrawnOrange) {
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
  ASSERT_EQ(1, g.OnLevelLoaded("MiniG_Cook_9_12"));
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
  view.SetHooks(DrawPool, nullptr, pool);
  view.Frame();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<u8> picture = GlWindow::ReadBack(kWidth, kHeight);

  // Every carrot shown (the piece on the board and the one for the pot),
  // sampled at its centre: the body's orange.
  const Hash carrot("mgp_veg");
  s32 seen = 0;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
    if (!a->GetScene() || a->GetScene()->name != carrot || (a->GetFlags() & ACTOR_HIDDEN)) continue;
    a->GetTransform().UpdateWorld();
    f32 p[3];
    a->GetTransform().GetWorldPosition(p);
    s32 at[2];
    if (!BlueRoses::WorldToScreen(at, p)) continue;
    SCOPED_TRACE(a->GetName());
    const Rgb c = At(picture, at);
    EXPECT_GT(c.r, 150) << c.r << " " << c.g << " " << c.b;
    EXPECT_GT(c.r, c.b + 60) << c.r << " " << c.g << " " << c.b;
    EXPECT_GT(c.g, c.b) << c.r << " " << c.g << " " << c.b;  // orange, not pink
    ++seen;
  }
  EXPECT_GT(seen, 0);
  g.UnloadLevel();
}
