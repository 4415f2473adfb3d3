// One bath drawn: "MG-Bath Fill" in the mini-game rig (MiniGameTestKit.h)
// with a wash spot under the sponge's icon and the "Thermometer" control,
// the rig's pool drawn by a view frame of 640 x 480 through the renderer's
// camera over a white clear colour: a scrubbed spot (unlit, so dark) shows
// fainter on the read-back at its place, and
// while the full tub's water is shown the thermometer's text is its
// temperature.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/View.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/scene/Menu.h"
#include "game/behaviours/CareProcesses.h"
#include "game/model/GameMenus.h"
#include "host/ViewFrame.h"
#include "tests/game/MiniGameTestKit.h"

namespace {

using minigametest::LevelHead;
using minigametest::MenuSection;
using minigametest::PropSection;
using minigametest::Rig;

constexpr s32 kWidth = 640, kHeight = 480;

void DrawPool(QGLViewBase*, void* user) {
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  static_cast<NodePool*>(user)->Draw();
}

// How dark the last frame is at a centred screen point (255 less its
// brightest channel; the clear colour is white).
s32 Darkness(const std::vector<u8>& rgba, const s32 at[2]) {
  const s32 x = kWidth / 2 + at[0], y = kHeight / 2 + at[1];
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return -1;
  const u8* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
  return 255 - std::max(p[0], std::max(p[1], p[2]));
}

// The alpha a prop shows (its first material's).
s32 ShownAlpha(const Actor* a) {
  const RScene* s = a ? a->GetScene() : nullptr;
  if (!s || s->meshCount == 0 || !s->meshes[0].primitives || !s->meshes[0].primitives[0].material) return -1;
  return static_cast<s32>(std::lround(s->meshes[0].primitives[0].material->diffuse[3] * 255.0f));
}

}  // namespace

TEST(BathFillGl, AScrubbedSpotFadesAndTheThermometerShowsItsText) {
  GlWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok());
  ASSERT_TRUE(window.MakeCurrent());
  Rig rig;
  ViewFrame view(0);
  view.SetClientSize(kWidth, kHeight);
  view.SetClearColor(0xFFFFFFFF);
  View camera = BlueRoses::GetCamera();  // the rig's: the picks' camera draws
  view.SetCamera(&camera);
  view.SetHooks(DrawPool, nullptr, &rig.Pool());
  // The baby; the sponge's icon 40 (64 px, left of the middle) with the
  // wash spot 41 in the middle; the thermometer 70.
  ASSERT_TRUE(rig.Load(LevelHead(2, 2) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                       MenuSection(0, 40, "NONE", -40, 0, -1) + PropSection(1, 41, "Bath-Wash Hotspot", 0, 0, 400, 40) +
                       MenuSection(1, 70, "Thermometer", 250, 150, -1)));
  AI_BathFill* b = rig.Start<AI_BathFill>(MakeBathFillProcess());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(2, minigametest::kDt);
  b->SetThermoDone();
  rig.Idle();
  b->SetMixerDone();
  rig.Idle();
  rig.Idle(1024, minigametest::kDt);  // the 16 s of filling
  b->SetTemperatureForTest(37.0f);
  ASSERT_TRUE(b->ApproveWater());
  rig.Idle();
  Actor* spot = rig.ById(41);
  ASSERT_FALSE(Rig::Hidden(spot));
  s32 at[2];
  Rig::On(spot, at);
  const s32 beside[2] = {at[0] + 2, at[1]};  // on the spot (18 px), off the icon

  view.Frame();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const s32 before = Darkness(GlWindow::ReadBack(kWidth, kHeight), beside);
  EXPECT_GT(before, 100) << ShownAlpha(spot);  // the dirty spot shows (unlit: dark)
  // The thermometer's text while the tub is full.
  const GameMenuHooks& hooks = GetGameMenuHooks();
  ASSERT_NE(nullptr, hooks.thermometerText);
  ASSERT_NE(nullptr, hooks.thermometerText());
  EXPECT_STREQ("37.0\xB0 C", hooks.thermometerText());

  // Two strokes over the spot: fainter, still there.
  minigametest::Scrub(rig, at, 2);
  ASSERT_TRUE(spot->IsActive());
  view.Frame();
  const s32 after = Darkness(GlWindow::ReadBack(kWidth, kHeight), beside);
  EXPECT_LT(after, before) << ShownAlpha(spot);
  EXPECT_GT(after, 100);
}
