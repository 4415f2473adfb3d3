// The ordering tables, lights and stencil shadows under a display: what the
// 3D table draws is read back from the window, and the GL lights are read
// back from GL.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Lights.h"
#include "engine/render/OTable.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RenderState.h"
#include "engine/render/ShadowVolume.h"
#include "tests/support/QuadPrimitive.h"
#include "tests/support/Recorders.h"

namespace {

// Identity 4x4 matrix passed to AddPrimitive as the modelview, so each queued quad keeps the
// coordinates MakeQuad gave it.
const f32 kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Resets the material to its defaults, then overwrites the diffuse RGBA and replaces the whole
// flags word rather than adding to it.
void SetColour(RMaterial& m, f32 r, f32 g, f32 b, f32 a, u32 flags) {
  m.SetDefaults();
  const f32 c[4] = {r, g, b, a};
  std::memcpy(m.diffuse, c, sizeof(c));
  m.flags = flags;
}

class OTableGlTest : public ::testing::Test {
 protected:
  // The window must exist before BlueRoses::Init. The orthographic -1..1 projection makes a quad
  // from -1 to 1 fill the 64x64 viewport.
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    BlueRoses::Init(0, 4096);
    BlueRoses::BeginFrame();
    glViewport(0, 0, 64, 64);
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Drains errors left over from setup, so later glGetError checks see only what the test itself
    // caused.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  // Shutdown is repeated until IsRunning reports false, so the next test's Init starts from a
  // stopped state.
  void TearDown() override {
    while (BlueRoses::IsRunning()) BlueRoses::Shutdown();
  }
  // glFinish makes drawing complete before the read. Pixel (32, 32) is the centre of the 64x64
  // window and lies inside the inner quad.
  std::vector<unsigned char> Centre() {
    glFinish();
    glReadBuffer(GL_BACK);
    return GlWindow::ReadPixel(32, 32);
  }
  GlWindow window{64, 64};
};

// Blue at alpha 0.5 is blended over opaque red, which is drawn first.
TEST_F(OTableGlTest, OpaqueThenTranslucentReadsBackBlended) {
  RMaterial red, blue;
  SetColour(red, 1, 0, 0, 1, RS_UNLIT | RS_NO_CULL);
  SetColour(blue, 0, 0, 1, 0.5f, RS_UNLIT | RS_NO_CULL | RS_NO_ZTEST | RS_BLEND);
  Primitive back, front;
  MakeQuad(back, &red, -1, -1, 1, 1, 0);
  MakeQuad(front, &blue, -0.5f, -0.5f, 0.5f, 0.5f, 0);
  // Queued translucent first: the table still draws the opaque list first.
  BlueRoses::GetTable3D().AddPrimitive(&front, kIdentity, 0);
  BlueRoses::GetTable3D().AddPrimitive(&back, kIdentity, 0);
  EXPECT_EQ(BlueRoses::GetTable3D().CountOpaque(), 1);
  EXPECT_EQ(BlueRoses::GetTable3D().CountTranslucent(), 1);
  BlueRoses::GetTable3D().Draw();
  const std::vector<unsigned char> c = Centre();
  // The red channel is 255 * 0.5 = 127.5 and the blue channel 255 * 0.5, hence about 128 and 127.
  EXPECT_NEAR(c[0], 128, 3);
  EXPECT_NEAR(c[1], 0, 1);
  EXPECT_NEAR(c[2], 127, 3);
  // Pixel (4, 4) is at about -0.86 in x and y, outside the inner quad's -0.5..0.5, so it stays
  // pure red.
  const std::vector<unsigned char> edge = GlWindow::ReadPixel(4, 4);
  EXPECT_NEAR(edge[0], 255, 1);
  EXPECT_NEAR(edge[2], 0, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OTableGlTest, RenderQueuesAMeshAndItsShadowEntries) {
  RMaterial grey;
  SetColour(grey, 0.5f, 0.5f, 0.5f, 1, RS_UNLIT | RS_NO_CULL);
  RMesh mesh;
  mesh.primitiveCount = 2;
  mesh.primitives = new Primitive[2];
  MakeQuad(mesh.primitives[0], &grey, -1, -1, 1, 1, 0);
  mesh.primitives[0].format |= PRIM_SHADOW;  // a shadow-volume mesh
  MakeQuad(mesh.primitives[1], &grey, -1, -1, 1, 1, 0);

  // The light flagged as a shadow light takes slot 0, and the default lamp takes slot 1.
  LightData shadowLight = {}, lamp = {};
  shadowLight.shadowLight = 1;
  shadowLight.direction[2] = -1.0f;
  shadowLight.diffuse = 0x80000000;
  BlueRoses::AddLight(&shadowLight);
  BlueRoses::AddLight(&lamp);
  // Only bit 1 is set: the shadow light in slot 0 gets no GL light bit.
  EXPECT_EQ(BlueRoses::GetEnabledLights(), 0x2u);

  // The translation puts -3 into modelview[14], which both the shadow entry and the packet record.
  glTranslatef(0.0f, 0.0f, -3.0f);
  BlueRoses::Render(&mesh, 0);
  EXPECT_EQ(BlueRoses::GetTable3D().GetPacketCount(), 1);  // the shadow data is not drawn as a primitive
  ASSERT_EQ(BlueRoses::GetShadowList().Count(), 1);
  const ShadowPrimitive& e = BlueRoses::GetShadowList().entries[0];
  EXPECT_EQ(e.owner, &mesh);
  EXPECT_EQ(e.colour, 0x80000000u);
  EXPECT_FLOAT_EQ(e.direction[2], 1.0f);  // the negated light direction
  EXPECT_FLOAT_EQ(e.modelview[14], -3.0f);
  OTable& table = BlueRoses::GetTable3D();
  const auto* p = static_cast<const PrimitivePacket*>(table.GetList(table.OpaqueList()));
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->matrix[14], -3.0f);
  // The packet's depth is the negated view z of the translation, 3.
  EXPECT_FLOAT_EQ(p->depth, 3.0f);

  // A caster given by id has no geometry and is skipped by the drawing.
  const f32 where[3] = {1, 2, 3};
  BlueRoses::AddShadowCaster(7, where);
  ASSERT_EQ(BlueRoses::GetShadowList().Count(), 2);
  EXPECT_EQ(BlueRoses::GetShadowList().entries[1].owner, nullptr);
  EXPECT_EQ(BlueRoses::GetShadowList().entries[1].casterId, 7u);
  // A caster added by id gets this colour rather than a light's diffuse.
  EXPECT_EQ(BlueRoses::GetShadowList().entries[1].colour, 0xFF000000u);

  BlueRoses::GetTable3D().Draw();  // draws the stencil shadows after the opaque list
  // Drawing the table empties the shadow list.
  EXPECT_EQ(BlueRoses::GetShadowList().Count(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OTableGlTest, ShadowVolumePushesVerticesFacingTheLight) {
  RMaterial grey;
  grey.SetDefaults();
  RMesh empty;
  ShadowList list;
  ASSERT_TRUE(list.Init(4));
  ShadowPrimitive entry = {};
  entry.direction[2] = 1.0f;
  entry.owner = &empty;
  ASSERT_TRUE(BlueRoses::BuildShadowVolume(&list, &entry));
  u32 first = 1;
  std::memcpy(&first, list.volume, 4);
  // For a mesh with no primitives, the volume is just the closing count of 0.
  EXPECT_EQ(first, 0u);  // no primitive: one closing count

  RMesh mesh;
  mesh.primitiveCount = 1;
  mesh.primitives = new Primitive[1];
  const s8 facing[3] = {0, 0, 64};
  MakeQuad(mesh.primitives[0], &grey, 0, 0, 1, 1, 0, facing);
  // The last vertex is perpendicular to the light: dot product 0.
  std::memset(mesh.primitives[0].vertices + 4 + 3 * 16, 0, 3);
  mesh.primitives[0].vertices[4 + 3 * 16] = 100;
  entry.owner = &mesh;
  ASSERT_TRUE(BlueRoses::BuildShadowVolume(&list, &entry));
  const u8* v = list.volume;
  u32 n = 0;
  std::memcpy(&n, v, 4);
  ASSERT_EQ(n, 4u);
  f32 z[4];
  // Each volume vertex is 12 bytes of xyz after a 4-byte count, so z sits at offset 8.
  for (int i = 0; i < 4; ++i) std::memcpy(&z[i], v + 4 + i * 12 + 8, 4);
  EXPECT_FLOAT_EQ(z[0], 64000.0f);
  EXPECT_FLOAT_EQ(z[2], 64000.0f);
  // Vertices whose normal faces the light come out with z 64000, while the perpendicular fourth
  // vertex keeps z 0.
  EXPECT_FLOAT_EQ(z[3], 0.0f);
  // The closing count follows the four vertices.
  std::memcpy(&n, v + 4 + 4 * 12, 4);
  EXPECT_EQ(n, 0u);
}

TEST_F(OTableGlTest, LightsGoToGlAndLightSevenStaysFixed) {
  // Slot 0 is a shadow light, slot 1 a spot, and slots 2 to 8 are points, nine lights in all.
  LightData lights[9] = {};
  lights[0].shadowLight = 1;
  lights[1].type = LIGHT_SPOT;
  lights[1].coneAngle = 60.0f;
  lights[1].spotExponent = 2.0f;
  lights[1].direction[0] = 1.0f;
  lights[1].diffuse = 0xFF0000FF;
  for (int i = 2; i < 9; ++i) {
    lights[i].type = LIGHT_POINT;
    lights[i].position[0] = 100.0f;
  }
  // GL_LIGHT0 is switched off first, so the check below shows ApplyLights left it off.
  glDisable(GL_LIGHT0);
  LogRecorder log;
  for (LightData& l : lights) BlueRoses::AddLight(&l);
  BlueRoses::ApplyLights();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));  // the shadow light is no GL light
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  GLfloat f[4] = {0, 0, 0, 0};
  glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, f);
  // A 60-degree cone gives a GL cutoff of 30, half the cone.
  EXPECT_FLOAT_EQ(f[0], 30.0f);
  glGetLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, f);
  // The spot direction's x of 1 reads back negated.
  EXPECT_FLOAT_EQ(f[0], -1.0f);
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, f);
  // The packed 0xFF0000FF diffuse reads back as red 1 and green 0.
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_FLOAT_EQ(f[1], 0.0f);
  // Light 7 keeps the fixed light's eye-space direction.
  glGetLightfv(GL_LIGHT7, GL_POSITION, f);
  EXPECT_FLOAT_EQ(f[0], 0.0f);
  // 0.70710677 is 1/sqrt(2).
  EXPECT_NEAR(f[1], 0.70710677f, 1e-6);
  EXPECT_FLOAT_EQ(f[3], 0.0f);
  // Nine lights go past the seven the list may use, so a warning is logged.
  EXPECT_TRUE(log.Contains("more than 7 lights", 'W'));

  // The next frame switches the list's GL lights off again without error.
  BlueRoses::BeginFrame();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
}

TEST_F(OTableGlTest, FogAndTintedMaterials) {
  // The fog colour's low byte, 0x99, reads back as red, and alpha reads back as 0 despite the 0x80
  // high byte.
  BlueRoses::SetFog(0x80336699, 10.0f, 20.0f, 99.0f);
  GLfloat c[4];
  glGetFloatv(GL_FOG_COLOR, c);
  EXPECT_NEAR(c[0], 0x99 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(c[3], 0.0f);
  GLfloat start = 0;
  glGetFloatv(GL_FOG_START, &start);
  EXPECT_FLOAT_EQ(start, 10.0f);
  EXPECT_TRUE(BlueRoses::GetFlags() & BR_FOG);

  RMaterial m;
  m.SetDefaults();
  // A tint with alpha 0x80 makes ApplyMaterial turn on blending and modulate the white colour word
  // by the tint.
  BlueRoses::SetTint(0x80FF8080);
  BlueRoses::ApplyMaterial(&m);
  EXPECT_TRUE(BlueRoses::GetLastRenderState() & RS_BLEND);
  EXPECT_EQ(BlueRoses::GetColorWord(), ColorModulate(0xFFFFFFFF, 0x80FF8080));
  // With a tint of 0, blending stays off and the colour word stays white.
  BlueRoses::SetTint(0);
  BlueRoses::ApplyMaterial(&m);
  EXPECT_FALSE(BlueRoses::GetLastRenderState() & RS_BLEND);
  EXPECT_EQ(BlueRoses::GetColorWord(), 0xFFFFFFFFu);
}

}  // namespace
