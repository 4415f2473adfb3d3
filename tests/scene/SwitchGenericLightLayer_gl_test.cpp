// Layers, lights and effects under a display: a layer's picture in the
// read-back hanging from its placement, a light actor's colours in GL, and
// an effect's drawing leaving the modelview as it found it.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/render/FrameLists.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Lights.h"
#include "engine/render/Projection.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"

namespace {

const int kWidth = 128;
const int kHeight = 96;

template <class T>
T* ReadTemplate(u32 classId, const std::string& keys) {
  RDb store;
  EXPECT_TRUE(scenetest::LoadStore(store, "[T]\n" + keys, 16));
  NodeEvent* t = NodeEvent::Create(classId);
  NodeEvent::Read(t, store, "T", classId, "tmpl");
  t->refCount = 1;
  return static_cast<T*>(t);
}

class ActorsDrawTest : public RendererWindowTest {
 protected:
  ActorsDrawTest() : RendererWindowTest(kWidth, kHeight, 0xFF000000u) {}
  // The RGB of pixel (x, y), y from the top.
  std::vector<int> Pixel(const std::vector<unsigned char>& rgba, int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

TEST_F(ActorsDrawTest, TheLayerPictureHangsFromItsPlacement) {
  const u32 savedMode = GetPlatformMode();
  SetDualScreen(false);
  Process_GetSlot(0)->Init(0);
  BlueRoses::ComputeProjection();  // the 2D depth: one unit covers one pixel there
  {
    DataRootScope root(DataRootScope::Fixture("actors"));
    scenetest::CurrentPool cp;
    Layer* layer = static_cast<Layer*>(cp.pool.CreateActor(ReadTemplate<NodeLayer>(CLASS_LAYER, "name MapName = b_layer\n")));
    ASSERT_NE(layer->GetImage(), nullptr);
    layer->GetTransform().transform.position.Set(-20.0f, 10.0f, 0.0f);  // pixels from the centre, y up
    layer->Update();
    layer->Draw();
    BlueRoses::EndFrame(0);
    const std::vector<unsigned char> picture = ReadBack();
    // The 64 x 32 picture (red left half, blue right half) hangs from the
    // layer's placement: its top left corner is at (64 - 20, 48 - 10) from
    // the window's top left.
    const int left = kWidth / 2 - 20, top = kHeight / 2 - 10;
    const std::vector<int> red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0};
    EXPECT_EQ(Pixel(picture, left + 1, top + 1), red);
    EXPECT_EQ(Pixel(picture, left + 30, top + 30), red);
    EXPECT_EQ(Pixel(picture, left + 34, top + 1), blue);
    EXPECT_EQ(Pixel(picture, left + 62, top + 30), blue);
    EXPECT_EQ(Pixel(picture, left - 2, top + 10), black);
    EXPECT_EQ(Pixel(picture, left + 10, top - 2), black);
    EXPECT_EQ(Pixel(picture, left + 10, top + 34), black);
    EXPECT_EQ(Pixel(picture, left + 66, top + 10), black);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  Process_GetOAM(0)->Clear();
  SetPlatformMode(savedMode);
}

TEST_F(ActorsDrawTest, TheLightsColoursReachGL) {
  scenetest::CurrentPool cp;
  Light* light = static_cast<Light*>(cp.pool.CreateActor(
      ReadTemplate<NodeLight>(CLASS_LIGHT, "u8 Type = 1\ncolor Diffuse = 0xFF3366CC\ncolor Specular = 0xFF000000\n")));
  light->GetTransform().transform.position.Set(100.0f, 200.0f, 300.0f);
  light->Update();
  BlueRoses::ApplyLights();
  GLfloat diffuse[4] = {0, 0, 0, 0};
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  EXPECT_NEAR(diffuse[0], 0xCC / 255.0f, 1e-3f);
  EXPECT_NEAR(diffuse[1], 0x66 / 255.0f, 1e-3f);
  EXPECT_NEAR(diffuse[2], 0x33 / 255.0f, 1e-3f);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ActorsDrawTest, AnEffectDrawsItsParticlesAndRestoresTheModelview) {
  scenetest::CurrentPool cp;
  scenetest::FrameTime frame(0.125f);
  Effect* e = static_cast<Effect*>(cp.pool.CreateActor(ReadTemplate<NodeEffect>(
      CLASS_EFFECT,
      "name id = T\n[T_System_1]\nint NumAtom = 6\nfloat LifeTime = 1\nbool bCyclic = 0\nu8 PSType = 0\n"
      "float Size = 40\nfloat EndSize = 40\n")));
  e->GetTransform().transform.position.Set(0.0f, 0.0f, -800.0f);
  e->Draw();
  e->Update();
  ASSERT_EQ(e->CountParticles(), 6);
  GLfloat before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  e->Draw();
  ASSERT_EQ(BlueRoses::GetRenderCallbackCount(), 1);
  BlueRoses::CallRenderCallbacks();
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  BlueRoses::FreeRenderCallbacks();
}

}  // namespace
