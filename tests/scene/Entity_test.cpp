// Entities: their animation tables (synchronous and through the job
// runner), switching and cross-fading, drawing by projected size, the
// deferred scene, helper scenes and collisions.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/core/RMatrix.h"
#include "engine/physics/MassCenter.h"
#include "engine/render/Projection.h"
#include "engine/render/RScene.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/Entity.h"
#include "engine/scene/REventTable.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/TimelineTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

using namespace timelinetest;

namespace {

// Timeline k of template id 1: one position track "moving" x by 10 * (k + 1)
// over 20 frames, looping, named by "anim".
std::string TimelineSections(int count, const char* const* names) {
  std::string s;
  for (int k = 0; k < count; ++k) {
    const std::string n = std::to_string(k);
    s += "[Timeline_1_" + n + "]\ns32 eventNum = 2\nname anim = " + names[k] + "\n";
    // "dst" 1 with the owner's id: the actor of template id 1, this one.
    s += "[evt_1_" + n + "_0]\nint eventType = 0\ns32 keyNum = 2\nid dst = 1\nu16b time_1 = 20\n"
         "29 key_1_Pos = " + std::to_string(10 * (k + 1)) + " 0 0\nu16b loopStart = 0\nu16b loopStop = 20\n";
    // An animation track that loops (it names no scene animation).
    s += "[evt_1_" + n + "_1]\nint eventType = 5\ns32 keyNum = 1\nid dst = 1\nu16 key_0_cmd = 1\n"
         "u16b loopStart = 0\nu16b loopStop = 20\n";
  }
  return s;
}

class EntityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_.Scene("biped", NodeScene(2));
    assets_.Scene("hlpbox", NodeScene(1));
    assets_.Scene("hlp_box", NodeScene(1));
    ::mkdir((assets_.dir.path + "/template").c_str(), 0755);
    ::mkdir((assets_.dir.path + "/template/Entity").c_str(), 0755);
    static const char* const kNames[3] = {"idle", "walk", "run"};
    Template("Biped3", "u8 AnimNum = 3\nname AnimName_0 = idle\nname AnimName_1 = walk\nname AnimName_2 = run\n"
                       "28 bbox.pos_1 = 1 2 3\n28 bbox.dim_1 = 4 5 6\n",
             TimelineSections(3, kNames), 1);
    // Without animations the template's one timeline is "Timeline_<id>".
    std::string plain = TimelineSections(1, kNames);
    for (const char* from : {"Timeline_1_0", "evt_1_0_0"}) {
      const std::string to = std::string(from).substr(0, std::string(from).size() - 2);
      plain.replace(plain.find(from), std::strlen(from), to);
    }
    Template("Plain", "", plain, 1);
    Template("Async3", "u8 AnimNum = 3\nname AnimName_0 = idle\nname AnimName_1 = walk\nname AnimName_2 = run\n",
             TimelineSections(3, kNames), 5);
    Template("Late", "", "", 0x21);
    root_.emplace(assets_.dir.path);
  }
  void TearDown() override {
    cp_.pool.Clear();
    root_.reset();
    SetKeepLittleEndian(false);
  }
  void Template(const std::string& name, const std::string& keys, const std::string& sections, u16 flag0) {
    const std::string text = "[" + name + "]\nid _id = 1\nname id = biped\nu16 flag0 = " + std::to_string(flag0) +
                             "\n" + keys + sections;
    scenetest::WriteFile(assets_.dir.path + "/template/Entity/" + name + ".bin", scenetest::Compile(text, 12));
  }
  Entity* Make(const char* name) {
    Actor* a = cp_.pool.CreateActorFromTemplate(name, CLASS_ENTITY);
    RFile::ChangeDir("/", false);
    return static_cast<Entity*>(a);
  }
  void Frames(Entity* e, int n) {
    for (int i = 0; i < n; ++i) e->Update();
  }
  f32 X(Entity* e) { return e->GetTransform().transform.position.x; }

  AssetRoot assets_;
  std::optional<DataRootScope> root_;
  scenetest::CurrentPool cp_;
  scenetest::FrameTime ft_{1.0f / 60.0f};
};

TEST_F(EntityTest, SynchronousEntityHoldsEveryTimelineAndSwitchesWithAFade) {
  Entity* e = Make("Biped3");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->GetScene(), nullptr);
  EXPECT_FALSE(e->IsAsync());
  ASSERT_EQ(e->GetTableCount(), 3);
  EXPECT_EQ(e->GetTimeline(), nullptr);  // "AnimNum" 3: none current yet
  EXPECT_EQ(e->GetTable(2)->name, Hash("run"));
  e->AttachAnim(1, 0.2f);
  EXPECT_EQ(e->GetTimeline(), e->GetTable(1));
  EXPECT_EQ(e->GetAnimIndex(nullptr), 1);
  EXPECT_EQ(e->GetAnimIndex("run"), 2);
  EXPECT_EQ(e->GetAnimIndex("fly"), -1);
  f32 pos[3], dim[3];
  e->GetAnimBox(-1, pos, dim);
  EXPECT_EQ(pos[2], 3.0f);
  EXPECT_EQ(dim[0], 4.0f);
  Frames(e, 10);
  EXPECT_NEAR(X(e), 10.0f, 1e-3f);  // walk: 20 units over 20 frames
  // From walk to run over 0.2 s: 12 frames of fade, then run from frame 0.
  e->AttachAnim(2, 0.2f);
  EXPECT_EQ(e->GetTimeline()->blendFrom, e->GetTable(1));
  EXPECT_FLOAT_EQ(e->GetTimeline()->blendTime, 12.0f);
  EXPECT_TRUE(e->IsAnimChanging());
  // The fade runs from walk's current key (x 20) to run's first (x 0) with
  // s = (1 - cos(u pi)) / 2: at 3 of 12 frames s is 0.1464.
  Frames(e, 3);
  EXPECT_NEAR(X(e), 20.0f * (1.0f - 0.14644661f), 0.01f);
  Frames(e, 9);
  EXPECT_FALSE(e->IsAnimChanging());
  EXPECT_NEAR(X(e), 0.0f, 1e-3f);
  Frames(e, 20);
  EXPECT_FALSE(e->IsAnimLooped());
  Frames(e, 1);
  EXPECT_TRUE(e->IsAnimLooped());
  EXPECT_TRUE(e->IsAnimPlaying());
  // Out of range: no table, nothing current.
  e->AttachAnim(7, 0.0f);
  EXPECT_EQ(e->GetTimeline(), nullptr);
}

TEST_F(EntityTest, WithoutAnimationsTheFirstTimelineIsCurrent) {
  Entity* e = Make("Plain");
  ASSERT_EQ(e->GetTableCount(), 1);
  EXPECT_EQ(e->GetTimeline(), e->GetTable(0));
  Frames(e, 5);
  EXPECT_NEAR(X(e), 2.5f, 1e-3f);
}

// The same requests through both paths: with the platform keeping data
// little-endian the asynchronous entity loads everything at once.
TEST_F(EntityTest, AsynchronousPathLoadsSwitchesAndFreesByTheFlagWord) {
  for (bool keepLittle : {false, true}) {
    SCOPED_TRACE(keepLittle ? "flag 0x1000 set" : "flag 0x1000 clear");
    SetKeepLittleEndian(keepLittle);
    Entity* e = Make("Async3");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->IsAsync(), !keepLittle);
    EXPECT_EQ(e->GetTableCount(), keepLittle ? 3 : 0);
    e->AttachAnim(1, 0.5f);
    if (!keepLittle) {
      // The job ran at once; the switch waits for the next update.
      EXPECT_EQ(e->GetThreadData().blendingFlags, ENTITY_LOADED);
      EXPECT_EQ(e->GetTableCount(), 1);
      EXPECT_EQ(e->GetTimeline(), nullptr);
      EXPECT_TRUE(e->IsAnimChanging());
      Frames(e, 1);
      EXPECT_EQ(e->GetThreadData().blendingFlags, 0);  // nothing to fade from
    }
    EXPECT_EQ(e->GetTimeline()->name, Hash("walk"));
    Frames(e, 10);
    // The asynchronous switch came with one more update.
    EXPECT_NEAR(X(e), keepLittle ? 10.0f : 11.0f, 1e-3f);
    // Asking again for the looping animation that runs changes nothing.
    e->AttachAnim(1, 0.5f);
    EXPECT_EQ(e->GetThreadData().blendingFlags, 0);
    // Then to run with a half-second fade: loaded, switched, faded, freed.
    e->AttachAnim(2, 0.5f);
    if (!keepLittle) {
      EXPECT_EQ(e->GetThreadData().blendingFlags, ENTITY_LOADED);
      EXPECT_EQ(e->GetTableCount(), 2);
      Frames(e, 1);
      EXPECT_EQ(e->GetThreadData().blendingFlags, ENTITY_SWITCHED);
      // A request while fading waits as the pending one.
      e->AttachAnim(0, 0.1f);
      EXPECT_TRUE(e->GetThreadData().blendingFlags & ENTITY_PENDING);
      Frames(e, 29);
      // The fade ended: the old table went and the pending request loaded.
      EXPECT_EQ(e->GetTableCount(), 2);
      EXPECT_EQ(e->GetThreadData().blendingFlags, ENTITY_LOADED);
      Frames(e, 10);
      EXPECT_EQ(e->GetThreadData().blendingFlags, 0);
      EXPECT_EQ(e->GetTableCount(), 1);
      EXPECT_EQ(e->GetTimeline()->name, Hash("idle"));
    } else {
      EXPECT_EQ(e->GetTimeline()->name, Hash("run"));
      EXPECT_EQ(e->GetTableCount(), 3);
    }
    cp_.pool.Delete(e);
  }
}

TEST_F(EntityTest, AnInvalidRequestIsLoggedAndLeavesTheEntityIdle) {
  Entity* e = Make("Async3");
  NodeEntity* t = e->GetEntityTemplate();
  ASSERT_NE(t, nullptr);
  t->anims.push_back(EntityAnimInfo());
  t->anims.back().name = "ghost";
  LogRecorder logs;
  e->AttachAnim(3, 0.1f);
  EXPECT_TRUE(logs.Contains("Entity::LoadAnimData invalid anim request 'ghost (3)'", 'E'));
  EXPECT_EQ(e->GetThreadData().blendingFlags, 0);
  EXPECT_EQ(e->GetTableCount(), 0);
  t->anims.pop_back();
}

// The placement key "maxRay" read into the actor.
void ReadPlacementRay(Entity* e, f32 ray) {
  RDb db;
  char text[96];
  std::snprintf(text, sizeof text, "[S]\nfloat maxRay = %.9g\n", static_cast<double>(ray));
  ASSERT_TRUE(scenetest::LoadStore(db, text));
  e->ReadPlacement(db, "S");
}

TEST_F(EntityTest, ProjectedDiameterBelowFourPixelsIsOffScreen) {
  BlueRoses::ComputeProjection();
  const f32 scale = BlueRoses::GetProjectionScale();
  ASSERT_GT(scale, 0.0f);
  View& cam = BlueRoses::GetCamera();
  const RMatrix saved = cam.cameraMatrix;
  cam.cameraMatrix.Identity();
  struct Case {
    f32 pixels;
    bool onScreen;
  };
  const Case cases[] = {{3.5f, false}, {3.0f, false}, {4.02f, true}, {40.0f, true}};
  for (const Case& c : cases) {
    Entity* e = MakeEntity(cp_.pool, "");
    const f32 depth = 5000.0f;
    ReadPlacementRay(e, c.pixels * depth / (2.0f * scale));
    e->GetTransform().world.t[2] = depth;
    e->Draw();
    EXPECT_EQ(e->IsOnScreen(), c.onScreen) << c.pixels;
  }
  cam.cameraMatrix = saved;
}

TEST_F(EntityTest, HelperScenesAreDroppedAndAPendingSceneLoadsOnDraw) {
  Entity* helper = MakeEntity(cp_.pool, "hlp_box");
  EXPECT_EQ(helper->GetScene(), nullptr);
  Entity* plain = MakeEntity(cp_.pool, "hlpbox");
  EXPECT_NE(plain->GetScene(), nullptr);
  // Deferred: the first draw loads the scene; the template keeps its flag,
  // so a second entity of it defers too.
  Entity* late1 = Make("Late");
  Entity* late2 = Make("Late");
  ASSERT_NE(late1, nullptr);
  EXPECT_EQ(late1->GetScene(), nullptr);
  EXPECT_TRUE(late1->AreAssetsPending());
  late1->Draw();
  EXPECT_FALSE(late1->AreAssetsPending());
  EXPECT_NE(late1->GetScene(), nullptr);
  EXPECT_TRUE(late1->GetTemplate()->flag0 & TEMPLATE_DEFERRED_ASSETS);
  EXPECT_TRUE(late2->AreAssetsPending());
  EXPECT_EQ(late2->GetScene(), nullptr);
}

// A body bound to scene node index (or to none: -1) with the given spring.
MassCenter* BoneBody(Entity* e, s16 index, f32 spring) {
  MassCenter* body = new MassCenter;
  body->SetCoordIndex(index);
  body->SetCoefficients(0.0f, spring, 0.0f, 0.0f);
  body->SetFlags(0x1);
  e->AddMassCenter(body);
  return body;
}

// Forward axis (row 2) of a world matrix, normalised.
RVector Forward(const RMatrix& m) {
  RVector f;
  f.Set(m.m[6], m.m[7], m.m[8]);
  const f32 n = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
  f.Set(f.x / n, f.y / n, f.z / n);
  return f;
}

f32 DotV(const RVector& a, const RVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A bone with a parent turns toward the target through a turned actor
// (so its parent's frame is not the world's), by the body's spring share:
// all the way at 1, not at all at 0; without a target it returns to rest.
// Each frame turns at most the limited step, so the turn takes many frames.
TEST_F(EntityTest, MassCentresTurnTheirBonesTowardATargetBySpring) {
  struct Case {
    f32 spring;
    bool reaches;  // the bone ends up looking at the target
  };
  for (const Case c : {Case{1.0f, true}, Case{0.0f, false}}) {
    Entity* e = MakeEntity(cp_.pool, "biped");
    ASSERT_NE(e, nullptr);
    RScene* scene = e->GetScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->nodeCount, 2);
    ASSERT_NE(scene->nodes[1].parent, nullptr);  // hung below the turned actor
    e->GetTransform().SetPosition(5.0f, 0.0f, 0.0f);
    e->GetTransform().SetRotZ(1.5707964f);
    MassCenter* bone = BoneBody(e, 1, c.spring);
    MassCenter* loose = BoneBody(e, -1, 1.0f);
    MassCenter* outside = BoneBody(e, 9, 1.0f);
    e->PlaceMassCenters(nullptr);
    const RMatrix rest = scene->nodes[1].world;
    EXPECT_FALSE(bone->TestFlag(0x1));
    EXPECT_FALSE(loose->TestFlag(0x1));
    EXPECT_FALSE(outside->TestFlag(0x1));

    RVector target;
    target.Set(20.0f, 25.0f, 10.0f);
    e->PlaceMassCenters(&target);
    const RQuat first = bone->GetAimRotation();
    for (int i = 0; i < 600; ++i) e->PlaceMassCenters(&target);
    const RMatrix& w = scene->nodes[1].world;
    RVector toTarget;
    toTarget.Set(target.x - w.t[0], target.y - w.t[1], target.z - w.t[2]);
    const f32 n = std::sqrt(DotV(toTarget, toTarget));
    toTarget.Set(toTarget.x / n, toTarget.y / n, toTarget.z / n);
    if (c.reaches) {
      EXPECT_GT(DotV(Forward(w), toTarget), 0.999f);
      // The first frame only began the turn.
      EXPECT_LT(std::fabs(first.Dot(bone->GetAimRotation())), 0.99f);
    } else {
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(w.m[k], rest.m[k], 1e-5f) << k;
    }
    // The world position of the bone is left where its parent puts it.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w.t[k], rest.t[k], 1e-4f) << k;
    // The unbound bodies leave their rotations alone.
    EXPECT_EQ(loose->GetAimRotation().w, 1.0f);
    EXPECT_EQ(outside->GetAimRotation().w, 1.0f);

    for (int i = 0; i < 600; ++i) e->PlaceMassCenters(nullptr);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(scene->nodes[1].world.m[k], rest.m[k], 1e-4f) << k;
    cp_.pool.Delete(e);
  }
}

// Deleting an actor clears it from every table of every entity, the tables
// that are not current included: none keeps a pointer to it.
TEST_F(EntityTest, DeletingAnActorClearsItFromEveryTableOfOtherEntities) {
  Entity* e = Make("Biped3");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->GetTableCount(), 3);
  e->AttachAnim(0, 0.0f);
  ASSERT_EQ(e->GetTimeline(), e->GetTable(0));
  Entity* victim = MakeEntity(cp_.pool, "biped");
  ASSERT_NE(victim, nullptr);
  std::vector<REvent*> tracks;
  for (s32 i = 0; i < 3; ++i) tracks.push_back(e->GetTable(i)->SetEvent(EvtPos, victim, true));
  for (REvent* t : tracks) ASSERT_NE(t, nullptr);
  cp_.pool.Delete(victim);
  for (s32 i = 0; i < 3; ++i) {
    EXPECT_EQ(e->GetTable(i)->FindEventOfTarget(victim), nullptr) << "table " << i;
    EXPECT_EQ(tracks[static_cast<size_t>(i)]->target, nullptr) << "table " << i;
  }
  // The entity still runs every animation after the deletion.
  for (s32 i : {2, 1, 0}) {
    e->AttachAnim(i, 0.0f);
    Frames(e, 3);
    EXPECT_EQ(e->GetTimeline(), e->GetTable(i));
  }
}

std::vector<std::pair<Actor*, f32>>* g_damage = nullptr;

TEST_F(EntityTest, OnlyCarsTakeDamageFromACollision) {
  std::vector<std::pair<Actor*, f32>> damage;
  g_damage = &damage;
  const EntityCarDamageHook saved =
      Entity_SetCarDamageHook([](Actor* car, f32 d) { g_damage->push_back({car, d}); });
  Entity* e = MakeEntity(cp_.pool, "");
  Actor car(nullptr), generic(nullptr), vehicle(nullptr);
  car.Init(nullptr, nullptr, CLASS_CAR);
  generic.Init(nullptr, nullptr, CLASS_GENERIC);
  vehicle.Init(nullptr, nullptr, CLASS_VEHICLE);
  e->OnCollide(&generic);
  e->OnCollide(&vehicle);
  e->OnCollide(nullptr);
  e->OnCollide(&car);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0].first, &car);
  EXPECT_EQ(damage[0].second, 1.0f);
  Entity_SetCarDamageHook(saved);
  g_damage = nullptr;
}

}  // namespace
