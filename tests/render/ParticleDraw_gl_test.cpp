// Particle drawing under a display: the quads and trail strips handed to
// the strip draw are captured and checked against the particles, the
// modelview in force and the vertex cache they must come from.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/OTable.h"
#include "engine/render/RTexture.h"
#include "engine/render/ParticlesSystem.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RenderState.h"
#include "tests/render/MeshBuilder.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestStartup.h"

namespace {

struct Vertex {
  s16 u, v;
  u32 colour;
  f32 p[3];
};

struct Draw {
  const u8* at;
  std::vector<Vertex> vertices;
};

std::vector<Draw> g_draws;

void Capture(const u8* vertices, const u16*, u32 count) {
  Draw d;
  d.at = vertices;
  for (u32 i = 0; i < count; ++i) {
    Vertex v;
    std::memcpy(&v.u, vertices + i * 20, 2);
    std::memcpy(&v.v, vertices + i * 20 + 2, 2);
    std::memcpy(&v.colour, vertices + i * 20 + 4, 4);
    std::memcpy(v.p, vertices + i * 20 + 8, 12);
    d.vertices.push_back(v);
  }
  g_draws.push_back(d);
}

class ParticleDrawGlTest : public RendererWindowTest {
 protected:
  ParticleDrawGlTest() : RendererWindowTest(64, 64, 0xFF000000u) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    if (HasFatalFailure()) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ASSERT_TRUE(ParticlePoolAcquire());
    ParticleScale = 1.0f;
    g_draws.clear();
    previous = SetParticleStripDraw(Capture);
    data.emitter = new ParticleEmitter;
    system.data = &data;
  }
  void TearDown() override {
    SetParticleStripDraw(previous);
    system.Clear();
    if (GetParticlePool().IsCreated()) ParticlePoolRelease();
    RendererWindowTest::TearDown();
  }
  Particle* Add(f32 x, f32 y, f32 z, f32 size, f32 rotation = 0.0f, u32 colour = 0xFF0000FFu) {
    Particle* p = system.particles.Add();
    std::memset(p, 0, offsetof(Particle, next));
    p->position.Set(x, y, z);
    p->size = size;
    p->rotation = rotation;
    p->colour.FromU32(colour);
    p->life = 1.0f;
    return p;
  }
  bool InCache(const u8* p) const {
    const u8* half = BlueRoses::GetVertexCache() + (BlueRoses::GetVertexHalf() & 1) * VERTEX_CACHE_HALF;
    return p >= half && p < half + VERTEX_CACHE_HALF;
  }
  static void ExpectCorners(const Draw& d, f32 x, f32 y, f32 z, f32 s) {
    const f32 corners[4][2] = {{x - s, y - s}, {x - s, y + s}, {x + s, y - s}, {x + s, y + s}};
    ASSERT_EQ(d.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(d.vertices[i].p[0], corners[i][0], 1e-4f);
      EXPECT_NEAR(d.vertices[i].p[1], corners[i][1], 1e-4f);
      EXPECT_NEAR(d.vertices[i].p[2], z, 1e-4f);
    }
  }

  ParticlesSystemData data;
  ParticlesSystem system;
  DrawFunction previous = nullptr;
};

TEST_F(ParticleDrawGlTest, BillboardsInEyeSpaceFromTheVertexCache) {
  data.PSType = PS_BILLBOARD;
  data.Blending = 0x90;
  const f32 s = 4.0f;
  Add(10, 20, -100, 2 * s);
  Add(0, 0, 0, 2 * s);          // eye z 3, within the half size: drawn
  Add(0, 0, s + 0.01f, 2 * s);  // eye z past the half size: skipped
  Add(1, 2, -3, 2 * s, 0.0f, 0x80402010u);
  glTranslatef(1.0f, 2.0f, 3.0f);
  const u32 usedBefore = BlueRoses::GetCacheVertexUsed();
  system.Draw();
  // The eye-space positions are the particles moved by the modelview.
  ASSERT_EQ(g_draws.size(), 3u);
  ExpectCorners(g_draws[0], 11, 22, -97, s);
  ExpectCorners(g_draws[1], 1, 2, 3, s);
  ExpectCorners(g_draws[2], 2, 4, 0, s);
  EXPECT_EQ(g_draws[0].vertices[0].colour, 0xFF0000FFu);
  EXPECT_EQ(g_draws[2].vertices[3].colour, 0x80402010u);
  EXPECT_EQ(g_draws[0].vertices[1].v, 1024);
  EXPECT_EQ(g_draws[0].vertices[2].u, 1024);
  // Quads follow each other in the cache, which keeps them for the frame.
  for (const Draw& d : g_draws) EXPECT_TRUE(InCache(d.at));
  EXPECT_EQ(g_draws[1].at - g_draws[0].at, 80);
  EXPECT_EQ(BlueRoses::GetCacheVertexUsed() - usedBefore, 3u * 80u);
  // State and matrices as the drawing set them.
  EXPECT_EQ(BlueRoses::GetLastRenderState(), BlueRoses::EffectiveRenderState(0x90 | 0x803));
  f32 m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[12], 1.0f);  // the caller's modelview is back
  EXPECT_EQ(m[14], 3.0f);

  // The effect scale and view space: the default modelview flips z.
  g_draws.clear();
  system.Clear();
  ParticleScale = 0.5f;
  system.flags |= PS_VIEW_SPACE;
  Add(5, 6, 7, 2 * s);
  system.Draw();
  ASSERT_EQ(g_draws.size(), 1u);
  ExpectCorners(g_draws[0], 5, 6, -7, s * 0.5f);
}

TEST_F(ParticleDrawGlTest, NothingIsWrittenPastTheVertexCache) {
  data.PSType = PS_BILLBOARD;
  for (int i = 0; i < 8; ++i) Add(0, 0, -10, 2);
  u8* half = BlueRoses::GetVertexCache() + (BlueRoses::GetVertexHalf() & 1) * VERTEX_CACHE_HALF;
  BlueRoses::SetVertexCursor(half + VERTEX_CACHE_HALF - 8 * 80 + 4);  // one quad short
  AssertRecorder asserts;
  for (u8 type : {PS_BILLBOARD, PS_FLAT, PS_FACING}) {
    data.PSType = type;
    system.Draw();
  }
  EXPECT_TRUE(g_draws.empty());
  EXPECT_TRUE(asserts.empty());
  EXPECT_EQ(BlueRoses::GetVertexCursor(), half + VERTEX_CACHE_HALF - 8 * 80 + 4);

  // The trail needs one vertex per particle (160 bytes here), with room to
  // spare after them.
  data.PSType = PS_TRAIL;
  BlueRoses::SetVertexCursor(half + VERTEX_CACHE_HALF - 8 * 20);
  system.Draw();
  EXPECT_TRUE(g_draws.empty());
  BlueRoses::SetVertexCursor(BlueRoses::GetVertexCursor() - 4);
  system.Draw();
  EXPECT_EQ(g_draws.size(), 4u);  // every edge has a size: one strip per pair
  EXPECT_TRUE(asserts.empty());
}

TEST_F(ParticleDrawGlTest, FlatQuadsLieInTheHorizontalPlane) {
  data.PSType = PS_FLAT;
  Add(10, 5, -20, 4);
  system.Draw();
  ASSERT_EQ(g_draws.size(), 1u);
  const f32 xz[4][2] = {{8, -22}, {8, -18}, {12, -22}, {12, -18}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(g_draws[0].vertices[i].p[0], xz[i][0], 1e-5f);
    EXPECT_EQ(g_draws[0].vertices[i].p[1], 5.0f);
    EXPECT_NEAR(g_draws[0].vertices[i].p[2], xz[i][1], 1e-5f);
  }
}

TEST_F(ParticleDrawGlTest, FacingParticlesRunOnlyInsideTheirConeAndTurnDepthTestOn) {
  data.PSType = PS_FACING;
  data.Blending = 0x94;
  data.LifeTime = 3.0f;
  delete data.emitter;
  data.emitter = new MeshEmitter;
  Particle* inside = Add(0, 0, 0, 2, 0.5f);
  Particle* outside = Add(0, 0, 0, 2, 2.0f);
  Particle* left = Add(0, 0, 0, 2, 2.0f);
  left->delay = -PARTICLE_FROZEN;  // ran before: started afresh
  left->life = 0.1f;
  system.Draw();
  EXPECT_EQ(inside->delay, -PARTICLE_FROZEN);
  EXPECT_EQ(outside->delay, PARTICLE_FROZEN);
  EXPECT_EQ(left->delay, PARTICLE_FROZEN);
  EXPECT_EQ(left->life, 3.0f);
  EXPECT_EQ(data.Blending, 0x90u);
  EXPECT_EQ(g_draws.size(), 3u);

  // Any other emitter: every particle stays frozen.
  delete data.emitter;
  data.emitter = new ParticleEmitter;
  system.Draw();
  EXPECT_EQ(inside->delay, PARTICLE_FROZEN);
}

TEST_F(ParticleDrawGlTest, TrailStripsTable) {
  data.PSType = PS_TRAIL;
  struct Case {
    std::vector<f32> sizes;     // current size of each particle
    std::vector<u32> strips;    // vertices per strip drawn
  };
  const Case cases[] = {
      {{0, 0, 0}, {}},                          // fewer than 4: nothing
      {{0, 0, 0, 0}, {4}},
      {{0, 1, 0, 0}, {2, 2}},                   // a size-1 edge ends its strip
      {{0, 0, 0, 1, 0, 0, 0, 0, 0}, {4, 4}},   // the odd last particle is left out
      {{0, 0, 0, 0, 0, 0, 0, 0}, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizes.size());
    system.Clear();
    g_draws.clear();
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      Particle* p = Add(static_cast<f32>(i), 0, 0, c.sizes[i]);
      p->sizeChange = 100.7f * static_cast<f32>(i);
    }
    system.Draw();
    ASSERT_EQ(g_draws.size(), c.strips.size());
    for (size_t k = 0; k < c.strips.size(); ++k) EXPECT_EQ(g_draws[k].vertices.size(), c.strips[k]);
  }
  // Texture rows: each strip starts at 0 and advances by the truncated
  // advance of the next pair's first particle; edges at u 0 and 1024.
  ASSERT_EQ(g_draws.size(), 1u);
  const std::vector<Vertex>& v = g_draws[0].vertices;
  const s16 rows[4] = {0, 201, 201 + 402, 201 + 402 + 604};
  for (int pair = 0; pair < 4; ++pair) {
    EXPECT_EQ(v[2 * pair].u, 0);
    EXPECT_EQ(v[2 * pair + 1].u, 1024);
    EXPECT_EQ(v[2 * pair].v, rows[pair]);
    EXPECT_EQ(v[2 * pair + 1].v, rows[pair]);
    EXPECT_EQ(v[2 * pair + 1].p[0], static_cast<f32>(2 * pair + 1));
  }
}

TEST_F(ParticleDrawGlTest, EmitterShapesMarkTheirCentreAndKeepTheMatrixStack) {
  CubeEmitter cube;
  cube.Width = 2.0f;
  cube.Yaw = 0.5f;
  SphereEmitter sphere;
  sphere.Ray = 3.0f;
  CylinderEmitter cylinder;
  cylinder.Ray = 1.0f;
  cylinder.Height = 2.0f;
  MeshEmitter mesh;
  ParticleEmitter pointer;
  ParticleEmitter* shapes[] = {&cube, &sphere, &cylinder, &mesh, &pointer};
  GLint depth = 0, after = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  const s32 points = BlueRoses::GetQueuedPoints().Count();
  for (ParticleEmitter* e : shapes) {
    e->Position.Set(1.0f, 2.0f, 3.0f);
    e->DrawShape();
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
    EXPECT_EQ(after, depth);
  }
  EXPECT_EQ(BlueRoses::GetQueuedPoints().Count(), points + 5);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ParticleDrawGlTest, MeshParticlesQueueTheMeshTintedPlacedAndScaled) {
  using meshtest::V;
  RMaterial grey;
  grey.SetDefaults();
  grey.flags = RS_UNLIT | RS_NO_CULL;
  RMesh mesh;
  mesh.primitiveCount = 1;
  mesh.primitives = new Primitive[1];
  meshtest::Fill(mesh.primitives[0], 0x10000012, {{V(-1, -1, 0), V(1, -1, 0), V(-1, 1, 0), V(1, 1, 0)}});
  mesh.primitives[0].material = &grey;
  data.PSType = PS_MESH;
  data.specialData = &mesh;
  ParticleScale = 2.0f;
  Add(5, 0, -500, 1.0f, 0.0f, 0x80402010u);
  Add(-5, 0, -600, 1.5f, 1.5707964f, 0xFF00FF00u);
  system.Draw();  // meshes are drawn only by DrawMeshes
  EXPECT_EQ(BlueRoses::GetTable3D().GetPacketCount(), 0);
  system.DrawMeshes();
  data.specialData = nullptr;
  EXPECT_EQ(BlueRoses::GetTint(), 0u);
  ASSERT_EQ(BlueRoses::GetTable3D().GetPacketCount(), 2);
  struct Seen {
    u32 tint;
    f32 m[16];
  };
  std::vector<Seen> seen;
  // One material: one group in the opaque list, its members chained.
  const OTPacket* group = BlueRoses::GetTable3D().GetList(BlueRoses::GetTable3D().OpaqueList());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->next, nullptr);
  {
    for (const PrimitivePacket* pp = static_cast<const PrimitivePacket*>(group); pp; pp = pp->groupLink) {
      Seen one;
      one.tint = pp->tint;
      ASSERT_NE(pp->matrix, nullptr);
      std::memcpy(one.m, pp->matrix, sizeof one.m);
      seen.push_back(one);
    }
  }
  ASSERT_EQ(seen.size(), 2u);
  if (seen[0].tint != 0x80402010u) std::swap(seen[0], seen[1]);
  EXPECT_EQ(seen[0].tint, 0x80402010u);
  EXPECT_EQ(seen[1].tint, 0xFF00FF00u);
  // Placed at the particle, scaled by size x effect scale, turned about Y.
  EXPECT_FLOAT_EQ(seen[0].m[12], 5.0f);
  EXPECT_FLOAT_EQ(seen[0].m[14], -500.0f);
  EXPECT_FLOAT_EQ(seen[0].m[0], 2.0f);
  EXPECT_FLOAT_EQ(seen[1].m[12], -5.0f);
  EXPECT_NEAR(seen[1].m[0], 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(seen[1].m[2]), 3.0f, 1e-5f);
}

}  // namespace

namespace {

// The current screen's sprite table, as the scene's screen slots answer it.
OAM_Class g_spriteTable;
s32 ScreenZero() { return 0; }
OAM_Class* SpriteTable() { return &g_spriteTable; }

// Sprite particles go to the current screen's sprite table, each sprite
// modulated by its particle's colour.
TEST_F(ParticleDrawGlTest, SpriteParticlesAreAddedInTheirColour) {
  RTexture image(32, 32, 32);
  data.PSType = PS_SPRITE;
  data.specialData = &image;
  static const BlueRoses::ScreenHooks kScreens = {ScreenZero, SpriteTable};
  BlueRoses::SetScreenHooks(&kScreens);
  OAM_Class* table = &g_spriteTable;
  table->Clear();
  BlueRoses::GetCamera().viewMatrix.Identity();
  Add(0, 0, 500, 1.0f, 0.0f, 0x80402010u);
  Add(0, 0, -500, 1.0f, 0.0f, 0xFF00FF00u);  // behind the eye: no sprite
  system.Draw();
  data.specialData = nullptr;
  EXPECT_EQ(table->spriteCount, 1);
  // Priority 8 + (8 >> 3) = 9 on the display table.
  const OTable& display = BlueRoses::GetTableOSD();
  s32 found = 0;
  for (s32 list = 0; list < display.FirstList(); ++list)
    for (const OTPacket* p = display.GetList(list); p; p = p->next)
      if (p->draw == OTable::DrawSpritePacket) {
        EXPECT_EQ(static_cast<const SpritePacket*>(p)->color, 0x80402010u);
        EXPECT_EQ(static_cast<const SpritePacket*>(p)->texture, &image);
        ++found;
      }
  EXPECT_EQ(found, 1);
  table->Clear();
  BlueRoses::SetScreenHooks(nullptr);
  RunProgramStartup();
}

}  // namespace
