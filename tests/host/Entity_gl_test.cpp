// An entity drawn in a real view frame: its position track moves it and a
// ".ran" rotation of its scene's root node swings its quad around; the
// read-back shows the quad where the keys put it.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/RMatrix.h"
#include "engine/core/RTimer.h"
#include "engine/physics/MassCenter.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/RScene.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Entity.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/REventTable.h"
#include "host/ViewFrame.h"
#include "tests/host/ViewTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/TimelineTestKit.h"
#include "tests/support/DataRootScope.h"

using namespace timelinetest;

namespace {

const int kSize = 64;

// A red quad of 16 units centred 20 units right of the root node.
const char kQuadScene[] =
    "version 14\n"
    "material\n"
    "  diffuse 0xFF0000FF\n"
    "  ambient 0xFF0000FF\n"
    "  flags 0x81\n"
    "node name root pos 0 0 0\n"
    "mesh node 0 box 12 -8 -1 16 16 2\n"
    "  prim 1 material 0\n"
    "    v 12 -8 0 uv 0 0 n 0 0 1\n"
    "    v 28 -8 0 uv 1 0 n 0 0 1\n"
    "    v 12 8 0 uv 0 1 n 0 0 1\n"
    "    v 28 8 0 uv 1 1 n 0 0 1\n";

// The same quad in a scene without nodes: only the actor can place it.
const char kLooseQuadScene[] =
    "version 14\n"
    "material\n"
    "  diffuse 0xFF0000FF\n"
    "  ambient 0xFF0000FF\n"
    "  flags 0x81\n"
    "mesh box 12 -8 -1 16 16 2\n"
    "  prim 1 material 0\n"
    "    v 12 -8 0 uv 0 0 n 0 0 1\n"
    "    v 28 -8 0 uv 1 0 n 0 0 1\n"
    "    v 12 8 0 uv 0 1 n 0 0 1\n"
    "    v 28 8 0 uv 1 1 n 0 0 1\n";

struct Frame {
  NodePool* pool = nullptr;
};

void GameStep(QGLViewBase*, void* user) {
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  static_cast<Frame*>(user)->pool->Draw();
}

class EntityFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    assets.Scene("quad", kQuadScene);
    assets.Scene("loosequad", kLooseQuadScene);
    // Root node: identity at 0, a quarter turn about z at 15, a half turn
    // at 30.
    assets.Anim("turn", "track rot 0\n0 0 0 0 1\n15 0 0 0.70710678 0.70710678\n30 0 0 1 0\n");
    root.emplace(assets.dir.path);
    view = new ViewFrame(0);
    ASSERT_TRUE(window.MakeCurrent());
    // The eye 120 units in front of the origin, where the quads stand.
    LookAtOrigin(*view, camera, kSize);
    frame.pool = &cp.pool;
    view->SetHooks(GameStep, nullptr, &frame);
  }
  void TearDown() override {
    delete view;
    root.reset();
  }
  // Centre of the red pixels, in pixels from the picture's centre.
  static bool RedCentre(const std::vector<u8>& rgba, f32& cx, f32& cy) {
    f32 sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const u8* p = &rgba[(static_cast<size_t>(y) * kSize + x) * 4];
        if (p[0] > 200 && p[1] < 40 && p[2] < 40) {
          sx += static_cast<f32>(x) + 0.5f;
          sy += static_cast<f32>(y) + 0.5f;
          ++n;
        }
      }
    if (n < 8) return false;
    cx = sx / static_cast<f32>(n) - kSize / 2.0f;
    cy = sy / static_cast<f32>(n) - kSize / 2.0f;
    return true;
  }

  GlWindow window{kSize, kSize};
  AssetRoot assets;
  std::optional<DataRootScope> root;
  scenetest::CurrentPool cp;
  ViewFrame* view = nullptr;
  View camera;
  Frame frame;
};

TEST_F(EntityFrameTest, PositionKeysAndNodeRotationPlaceTheQuad) {
  Entity* e = MakeEntity(cp.pool, "quad");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->GetScene(), nullptr);
  cp.pool.AddActivate(e);
  std::unique_ptr<REventTable> table(new REventTable(e));
  REvent* pos = table->SetEvent(EvtPos, nullptr, false);
  AddVec(pos, 0, 0, 0, 0);
  AddVec(pos, 30, 10, 0, 0);
  table->next = REventTable::ImportAnim("turn", e);
  ASSERT_NE(table->next, nullptr);
  table->SetPlayMode(0);
  table->next->SetPlayMode(0);
  e->SetTimeline(table.get());
  e->SetTimelineState(TIMELINE_RUNNING);
  scenetest::FrameTime ft(1.0f / 60.0f);

  // Where the quad's centre lies in the world at frames 0, 15 and 30: the
  // actor's x plus the root's rotation of (20, 0).
  struct Expect {
    int frames;
    f32 x, y;
  };
  const Expect expects[] = {{0, 20.0f, 0.0f}, {15, 5.0f, 20.0f}, {15, 10.0f - 20.0f, 0.0f}};
  f32 k = 0.0f;  // pixels per world unit at the quad's depth (sign from frame 0)
  for (const Expect& x : expects) {
    for (int i = 0; i < x.frames; ++i) cp.pool.Update();
    if (x.frames == 0) cp.pool.Update();  // a first update with no time places the keys of frame 0
    view->Frame();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    f32 cx = 0, cy = 0;
    ASSERT_TRUE(RedCentre(GlWindow::ReadBack(kSize, kSize), cx, cy)) << "nothing red drawn";
    if (k == 0.0f) {
      k = cx / x.x;
      const f32 expected = BlueRoses::GetProjectionScale() / 120.0f;
      EXPECT_NEAR(std::fabs(k), expected, expected * 0.1f);
      EXPECT_NEAR(cy, 0.0f, 1.0f);
      continue;
    }
    EXPECT_NEAR(cx, k * x.x, 1.5f) << x.x;
    EXPECT_NEAR(std::fabs(cy), std::fabs(k * x.y), 1.5f) << x.y;
  }
  e->SetTimeline(nullptr);
  delete table->next;
  table->next = nullptr;
  AnimList_Release(Hash::Compute("turn"));
}

// A scene without nodes is drawn under the actor's world matrix: moving the
// actor moves the quad, whichever way the scene is bound.
TEST_F(EntityFrameTest, ASceneWithoutNodesIsPlacedByTheActor) {
  Entity* e = MakeEntity(cp.pool, "loosequad");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->GetScene(), nullptr);
  ASSERT_EQ(e->GetScene()->nodeCount, 0);
  cp.pool.AddActivate(e);
  scenetest::FrameTime ft(1.0f / 60.0f);
  f32 firstX = 0.0f;
  for (const f32 actorX : {0.0f, -40.0f}) {
    e->GetTransform().transform.position.x = actorX;
    e->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
    cp.pool.Update();
    view->Frame();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    f32 cx = 0, cy = 0;
    ASSERT_TRUE(RedCentre(GlWindow::ReadBack(kSize, kSize), cx, cy)) << "nothing red drawn at " << actorX;
    const f32 k = BlueRoses::GetProjectionScale() / 120.0f;  // pixels per unit at the quad's depth
    EXPECT_NEAR(std::fabs(cx), k * std::fabs(20.0f + actorX), 1.0f) << actorX;
    EXPECT_NEAR(cy, 0.0f, 1.0f);
    if (actorX == 0.0f) {
      firstX = cx;
    } else {
      // 40 units to the left of where it stood.
      EXPECT_NEAR(firstX - cx, std::fabs(k) * 40.0f, 1.0f);
    }
  }
}

// The renderer holds the given camera for the scope.
class CameraScope {
 public:
  explicit CameraScope(const View& v) : saved_(BlueRoses::GetCamera()) { BlueRoses::GetCamera() = v; }
  ~CameraScope() { BlueRoses::GetCamera() = saved_; }
  CameraScope(const CameraScope&) = delete;
  CameraScope& operator=(const CameraScope&) = delete;

 private:
  View saved_;
};

// The centred screen pixel (x right, y up) of a world point through the
// renderer camera, as the pick and aim read pixels.
void CentredPixel(const f32 x, const f32 y, const f32 z, s32 out[2]) {
  RVector w, v;
  w.Set(x, y, z);
  MulVectorMatrix(&v, &w, &BlueRoses::GetCamera().viewMatrix);
  const f32 k = BlueRoses::GetProjectionScale() / v.z;
  out[0] = static_cast<s32>(std::lround(v.x * k));
  out[1] = static_cast<s32>(std::lround(v.y * k));
}

// Picking goes through the renderer camera and the actor's placement: the
// quad (x 12 to 28 of the root) answers where it is drawn, and after the
// actor moves it answers at its new place only. The actor base answers for
// entities and no other class.
TEST_F(EntityFrameTest, HitTestFindsTheQuadWhereTheActorPutsIt) {
  Entity* e = MakeEntity(cp.pool, "quad");
  ASSERT_NE(e, nullptr);
  cp.pool.AddActivate(e);
  cp.pool.Update();
  view->Frame();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  f32 cx = 0, cy = 0;
  ASSERT_TRUE(RedCentre(GlWindow::ReadBack(kSize, kSize), cx, cy)) << "nothing red drawn";
  // The frame hands the renderer its camera only while it draws: game code
  // picks with the camera the renderer holds, so hold the view's here.
  CameraScope held(camera);

  struct Case {
    const char* what;
    f32 actorX;     // actor position
    f32 x, y;       // world point whose pixel is picked
    s32 expected;
  };
  const Case cases[] = {
      {"quad centre", 0.0f, 20.0f, 0.0f, 1},
      {"actor origin, left of the quad", 0.0f, 0.0f, 0.0f, 0},
      {"above the quad", 0.0f, 20.0f, 14.0f, 0},
      {"moved: the quad now covers the origin", -20.0f, 0.0f, 0.0f, 1},
      {"moved: its old place is empty", -20.0f, 20.0f, 0.0f, 0},
  };
  Actor generic(nullptr);
  generic.Init(nullptr, nullptr, CLASS_GENERIC);
  for (const Case& c : cases) {
    e->GetTransform().SetPosition(c.actorX, 0.0f, 0.0f);
    cp.pool.Update();
    s32 pixel[2];
    CentredPixel(c.x, c.y, 0.0f, pixel);
    f32 distance = 1e30f;
    EXPECT_EQ(e->HitTest(pixel, &distance), c.expected) << c.what;
    if (c.expected) {
      EXPECT_LT(distance, 1e30f) << c.what;  // the nearest hit came back
    }
    const Actor* base = e;
    EXPECT_EQ(base->HitTest(pixel, nullptr), c.expected) << c.what;
    EXPECT_EQ(generic.HitTest(pixel, nullptr), 0) << c.what;
  }
  // No scene, no hit.
  Entity* bare = MakeEntity(cp.pool, "");
  ASSERT_NE(bare, nullptr);
  s32 centre[2] = {0, 0};
  EXPECT_EQ(bare->HitTest(centre, nullptr), 0);
}

// Aiming at a screen point turns the bone that carries a mass centre toward
// the point under that pixel at the actor's depth plus the offset.
TEST_F(EntityFrameTest, AimAtScreenPointTurnsTheBoneTowardThePointUnderThePixel) {
  struct Case {
    f32 offset;
  };
  for (const Case c : {Case{0.0f}, Case{40.0f}}) {
    Entity* e = MakeEntity(cp.pool, "quad");
    ASSERT_NE(e, nullptr);
    cp.pool.AddActivate(e);
    cp.pool.Update();
    view->Frame();
    MassCenter* body = new MassCenter;
    body->SetCoordIndex(0);
    body->SetCoefficients(0.0f, 1.0f, 0.0f, 0.0f);
    e->AddMassCenter(body);
    CameraScope held(camera);
    s32 pixel[2];
    CentredPixel(30.0f, 10.0f, 0.0f, pixel);
    scenetest::FrameTime ft(1.0f / 60.0f);
    for (int i = 0; i < 600; ++i) e->AimAtScreenPoint(pixel, c.offset);
    // The world point under the pixel at depth 120 + offset from the eye.
    f32 view3[3];
    BlueRoses::ScreenToView(view3, pixel, 120.0f + c.offset);
    RVector v, target;
    v.Set(view3[0], view3[1], view3[2]);
    MulVectorMatrix(&target, &v, &BlueRoses::GetCamera().cameraMatrix);
    EXPECT_NEAR(target.z, c.offset, 0.5f);
    const RMatrix& w = e->GetScene()->nodes[0].world;
    RVector dir, fwd;
    dir.Set(target.x - w.t[0], target.y - w.t[1], target.z - w.t[2]);
    const f32 dn = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    fwd.Set(w.m[6], w.m[7], w.m[8]);
    const f32 fn = std::sqrt(fwd.x * fwd.x + fwd.y * fwd.y + fwd.z * fwd.z);
    EXPECT_GT((dir.x * fwd.x + dir.y * fwd.y + dir.z * fwd.z) / (dn * fn), 0.999f) << c.offset;
    cp.pool.Delete(e);
  }
}

}  // namespace
