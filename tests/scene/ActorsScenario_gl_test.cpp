// A level of sound, effect, generic, light, layer and camera actors made by
// our tools (the level by rdbc, the samples by sfxc, the layer's picture by
// ImageMagick) runs under the level process with the engine's behaviours:
// the static camera sets the view's lens, the layer shows in the read-back
// where its placement puts it, a generic blinks an entity, a timeline's
// action keys shoot an effect, a random sound plays its sample on its side
// of the mix, and the light's diffuse colour reaches GL.
#include "tests/render/GlWindow.h"

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Input.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Effect.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Light.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/Sound.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"
#include "tests/support/ToolRun.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr f32 kDt = 1.0f / 64.0f;

// The ImageMagick converter, or "" when none runs.
std::string Converter() {
  for (const char* name : {"convert-im6.q16", "convert-im6", "convert"}) {
    const std::string probe = std::string(name) + " -version > /dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return name;
  }
  return "";
}

class ActorsScenario : public RendererWindowTest {
 protected:
  ActorsScenario() : RendererWindowTest(kWidth, kHeight, 0xFF000000u) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    savedView_ = BlueRoses::GetCamera();
    savedFov_ = BlueRoses::GetFov();
    savedFovDefault_ = BlueRoses::GetFovDefault();
    savedRollOff_ = GameInfo_GetSoundRollOff();
    MakeData();
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
    savedFolder_ = RFile::GetCurrentDir() ? RFile::GetCurrentDir() : "";
    game_.reset(new GameInfo);
    game_->Init(0, 0);
  }
  void TearDown() override {
    game_.reset();
    RSound::ReleaseAll();
    RSound::Shutdown();
    Mixer_Reset();
    BlueRoses::GetCamera() = savedView_;
    BlueRoses::SetFov(savedFov_);
    BlueRoses::SetFovDefault(savedFovDefault_);
    GameInfo_SetSoundRollOff(savedRollOff_);
    RFile::ChangeDir(savedFolder_.empty() ? "/" : savedFolder_.c_str(), false);
    RendererWindowTest::TearDown();
  }

  void MakeData() {
    const TempDir& dir = root_.Dir();
    const std::string src = std::string(DVK_SOURCE_DIR) + "/tests/data/";
    ToolRun r = RunTool("rdbc -o " + dir.At("levels/Actors.bin") + " " + src + "actors/scenario/Actors.txt");
    ASSERT_EQ(r.code, 0) << r.out;
    dir.MakeDir("levels_data/stage");
    r = RunTool("scenec -o " + dir.At("levels_data/stage/stage.r") + " " + src + "game/floor.obj");
    ASSERT_EQ(r.code, 0) << r.out;
    dir.MakeDir("objects");
    r = RunTool("scenec -o " + dir.At("objects/blinky.r") + " " + src + "game/floor.obj");
    ASSERT_EQ(r.code, 0) << r.out;
    dir.MakeDir("audio");
    for (const char* sample : {"beep", "noise"}) {
      r = RunTool(std::string("sfxc ") + src + "audio/" + sample + ".wav " + dir.At(std::string("audio/") + sample + ".sfx"));
      ASSERT_EQ(r.code, 0) << r.out;
    }
    // The layer's picture: 64 x 48 pure green, true colour TGA.
    const std::string convert = Converter();
    ASSERT_FALSE(convert.empty()) << "ImageMagick is needed (scripts/setup.sh installs it)";
    const std::string cmd = convert + " -size 64x48 xc:#00FF00 -type truecolor -compress none " +
                            dir.At("levels_data/stage/layer.tga") + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  // One frame in the host's order, read back.
  std::vector<unsigned char> Frame() {
    gametest::HostOrderFrame(*game_, kDt);
    return ReadBack();
  }
  Actor* ById(u32 id) { return Process_GetPool(0) ? Process_GetPool(0)->FindById(id) : nullptr; }
  // The read-back's pixel at window x, y from the top.
  static const unsigned char* Pixel(const std::vector<unsigned char>& rgba, int x, int y) {
    return &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
  }
  static bool Green(const unsigned char* p) { return p[0] < 40 && p[1] > 200 && p[2] < 40; }

  scenetest::CleanRegistry registry_;
  scenetest::FrameTime dt_{kDt};
  gametest::LevelRoot root_;
  gametest::Screens screens_;
  std::unique_ptr<GameInfo> game_;

 private:
  View savedView_;
  f32 savedFov_ = 0, savedFovDefault_ = 0;
  u8 savedRollOff_ = 1;
  std::string savedFolder_;
};

TEST_F(ActorsScenario, TheLevelsActorsRunUnderTheLevelProcess) {
  LogRecorder log;
  // The game object's level load works in "/levels"; the layer's picture,
  // loaded from the level's data folder, leaves it so.
  ASSERT_TRUE(RFile::ChangeDir("/levels", false));
  const std::string folder = RFile::GetCurrentDir();
  ASSERT_EQ(Go2Level("Actors", 0, 0, 0.0f), 1);
  ASSERT_NE(Process_GetPool(0), nullptr);
  EXPECT_FALSE(log.Contains("Layer not found"));
  ASSERT_EQ(Process_GetPool(0)->GetActorCount(), 8);
  EXPECT_EQ(RFile::GetCurrentDir(), folder);

  // The camera's lens, from its first step.
  std::vector<unsigned char> picture = Frame();
  EXPECT_EQ(RFile::GetCurrentDir(), folder);
  const View& view = BlueRoses::GetCamera();
  EXPECT_FLOAT_EQ(view.GetFov(), 0.6f);
  EXPECT_FLOAT_EQ(view.GetNear(), 20.0f);
  EXPECT_FLOAT_EQ(view.GetFar(), 50000.0f);

  Actor* entity = ById(2);
  Effect* effect = static_cast<Effect*>(ById(5));
  Sound* sound = static_cast<Sound*>(ById(6));
  ASSERT_TRUE(entity && effect && sound);
  EXPECT_EQ(effect->CountParticles(), 0);
  EXPECT_FALSE(effect->IsActive());

  // 100 frames: the entity flips every 32 (0.5 s); the action keys (0.5 s)
  // list the effect and shoot it.
  std::vector<int> flips;
  bool hidden = (entity->GetFlags() & ACTOR_HIDDEN) != 0;
  int shotAt = -1;
  for (int frame = 2; frame <= 100; ++frame) {
    picture = Frame();
    const bool now = (entity->GetFlags() & ACTOR_HIDDEN) != 0;
    if (now != hidden) flips.push_back(frame);
    hidden = now;
    if (shotAt < 0 && effect->IsActive()) shotAt = frame;
  }
  ASSERT_GE(flips.size(), 3u);
  for (size_t i = 1; i < flips.size(); ++i) EXPECT_EQ(flips[i] - flips[i - 1], 32) << i;
  EXPECT_NEAR(shotAt, 33, 2);
  EXPECT_GT(effect->CountParticles(), 0);
  EXPECT_EQ(effect->GetBehavior()->GetCurrent(), 0u);  // back to idle

  // The sound picked "noise" (the only weight) and plays it, louder on the
  // right where it stands.
  Sfx* sfx = sound->GetSfx();
  ASSERT_NE(sfx, nullptr);
  EXPECT_EQ(sfx->name, Hash("noise"));
  EXPECT_TRUE(sound->IsPlaying());
  EXPECT_GT(sfx->GetPan(), 64);
  std::vector<s16> mix(2048 * 2);
  Mixer_Render(mix.data(), static_cast<u32>(mix.size() * sizeof(s16)));
  double leftPower = 0, rightPower = 0;
  for (size_t i = 0; i + 1 < mix.size(); i += 2) {
    leftPower += static_cast<double>(mix[i]) * mix[i];
    rightPower += static_cast<double>(mix[i + 1]) * mix[i + 1];
  }
  EXPECT_GT(rightPower, 0.0);
  EXPECT_GT(rightPower, leftPower * 1.5);

  // The light's diffuse colour in one of GL's lights.
  const NodeLight* light = static_cast<Light*>(ById(7))->GetLightTemplate();
  f32 expected[4];
  ColorToFloat4(expected, light->GetDiffuse());
  bool found = false;
  for (int i = 0; i < 8 && !found; ++i) {
    GLfloat d[4];
    glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, d);
    found = std::fabs(d[0] - expected[0]) < 0.01f && std::fabs(d[1] - expected[1]) < 0.01f &&
            std::fabs(d[2] - expected[2]) < 0.01f && glIsEnabled(GL_LIGHT0 + i);
  }
  EXPECT_TRUE(found) << expected[0] << " " << expected[1] << " " << expected[2];

  // The layer: its 64 x 48 picture hangs from its placement (-64, 0 in
  // screen pixels from the centre, y up) to the right and down, over the
  // black clear colour.
  const f32 sx = static_cast<f32>(kWidth) / BlueRoses::GetLogicalWidth();
  const f32 sy = static_cast<f32>(kHeight) / BlueRoses::GetLogicalHeight();
  int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (Green(Pixel(picture, x, y))) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  const int left = static_cast<int>(kWidth / 2 - 64 * sx), top = kHeight / 2;
  EXPECT_NEAR(x0, left, 1);
  EXPECT_NEAR(y0, top, 1);
  EXPECT_NEAR(x1 - x0 + 1, 64 * sx, 1);
  EXPECT_NEAR(y1 - y0 + 1, 48 * sy, 1);
  EXPECT_FALSE(Green(Pixel(picture, kWidth - 4, 4)));
  EXPECT_EQ(RFile::GetCurrentDir(), folder);
}

}  // namespace
