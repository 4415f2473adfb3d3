// Camera actors: the template's lens and gains (a missing gain key reads
// as zero), the far-plane size, the lens the game object takes from a
// camera actor, and the placement keys every actor reads from its level
// section.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameInfo.h"
#include "tests/scene/SceneTestKit.h"

namespace {

// Builds a camera template from key lines. The keys are loaded under a [Cam] section, a camera
// node is created and read from that section, and its reference count is set to 1 before it is
// returned. The caller either deletes the node or passes it to CreateActor.
NodeCamera* ReadTemplate(const std::string& keys) {
  RDb store;
  // This is EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros return void, and
  // this helper returns a pointer.
  EXPECT_TRUE(scenetest::LoadStore(store, "[Cam]\n" + keys, 16));
  NodeCamera* t = static_cast<NodeCamera*>(NodeEvent::Create(CLASS_CAMERA));
  NodeEvent::Read(t, store, "Cam", CLASS_CAMERA, "tmpl");
  t->refCount = 1;
  return t;
}

// Compares the three gains exactly, in order, and tags any failure with the label.
void ExpectGains(const f32 g[3], f32 p, f32 i, f32 d, const char* what) {
  EXPECT_EQ(g[0], p) << what;
  EXPECT_EQ(g[1], i) << what;
  EXPECT_EQ(g[2], d) << what;
}

TEST(CameraTemplate, AMissingGainKeyReadsAsZero) {
  // A node built by its constructor, not read from a store, holds only proportional gains (0.5,
  // 0.6, 0.1) and a pi/4 lens.
  NodeCamera fresh;
  ExpectGains(fresh.pidRotX, 0.5f, 0, 0, "new rot x");
  ExpectGains(fresh.pidDolly, 0.6f, 0, 0, "new dolly");
  ExpectGains(fresh.pidQuat, 0.1f, 0, 0, "new quat");
  EXPECT_FLOAT_EQ(fresh.hFov, 0.7853982f);

  NodeCamera* t = ReadTemplate(
      "name Camera_Path = CamSpline\nname Target_Path = TgtSpline\nangle hFov = 0.5\ndistance Near = 10\n"
      "distance Far = 5000\nspeed Dolly = 900\nvec3 pidRotX = 0.25 0.5 0.75\nvec3 pidRotY = 1 2 3\n"
      "vec3 pidRotZ = 4 5 6\nvec3 pidDolly = 7 8 9\n");
  // Path names are stored as their hashes, not as text.
  EXPECT_EQ(t->Camera_Path, Hash("CamSpline"));
  EXPECT_EQ(t->Target_Path, Hash("TgtSpline"));
  EXPECT_EQ(t->hFov, 0.5f);
  EXPECT_EQ(t->Near, 10.0f);
  EXPECT_EQ(t->Far, 5000.0f);
  EXPECT_EQ(t->Dolly, 900.0f);
  ExpectGains(t->pidRotX, 0.25f, 0.5f, 0.75f, "rot x");
  ExpectGains(t->pidRotZ, 4, 5, 6, "rot z");
  ExpectGains(t->pidDolly, 7, 8, 9, "dolly");
  // The keys leave out pidQuat, so it reads as zeros, not the 0.1 a fresh node holds. The read
  // replaces the constructor's gains rather than keeping them.
  ExpectGains(t->pidQuat, 0, 0, 0, "quat missing");
  delete t;

  // With an empty section, the lens fields fall back to 76.8 near, 256000 far and 2560 dolly, the
  // path stays empty, and the gains still read as zero.
  t = ReadTemplate("");
  EXPECT_FLOAT_EQ(t->hFov, 0.7853982f);
  EXPECT_FLOAT_EQ(t->Near, 76.8f);
  EXPECT_EQ(t->Far, 256000.0f);
  EXPECT_EQ(t->Dolly, 2560.0f);
  EXPECT_TRUE(t->Camera_Path.IsEmpty());
  ExpectGains(t->pidRotX, 0, 0, 0, "rot x missing");
  delete t;
}

// The far size is Far * tan(hFov) wide and that width times the aspect high. For pi/4 and Far
// 20000 this gives 20000 by 15000. The default far of 256000 gives 256000 by 192000; truncated to
// s16 (minus 65536 times 4 and times 3), those become -6144 and -4608.
TEST(CameraActor, FarSizeAndLens) {
  // The aspect is global, so it is saved here and restored after the loop, before the lens part of
  // the test.
  const f32 savedAspect = BlueRoses::GetAspect();
  BlueRoses::SetAspect(0.75f);
  scenetest::CurrentPool cp;
  struct Case {
    const char* keys;
    s16 w, h;
  };
  // tan(pi / 4) is 1; 256000 does not fit 16 bits and wraps as the
  // truncation says.
  for (const Case& c : {Case{"angle hFov = 0.7853982\ndistance Far = 20000\n", 20000, 15000},
                        Case{"angle hFov = 0.7853982\n", static_cast<s16>(-6144), static_cast<s16>(-4608)},
                        Case{"angle hFov = 0\n", 0, 0}}) {
    Camera* cam = static_cast<Camera*>(cp.pool.CreateActor(ReadTemplate(c.keys)));
    // Both outputs start at 1, so the hFov 0 case proves that GetFarSize writes zeros rather than
    // leaving the outputs alone.
    s16 w = 1, h = 1;
    cam->GetFarSize(&w, &h);
    EXPECT_NEAR(w, c.w, 1) << c.keys;
    EXPECT_NEAR(h, c.h, 1) << c.keys;
    EXPECT_TRUE(cam->GetFlags() & ACTOR_FLAG_8);
  }
  BlueRoses::SetAspect(savedAspect);

  Camera* cam = static_cast<Camera*>(
      cp.pool.CreateActor(ReadTemplate("angle hFov = 0.4\ndistance Near = 12\ndistance Far = 3000\nspeed Dolly = 640\n"
                                       "vec3 pidRotY = 1 2 3\nvec3 pidQuat = 0.2 0 0\n")));
  CameraLens lens;
  // ASSERT is used because the lines below read the lens, which is only meaningful when the call
  // succeeds.
  ASSERT_TRUE(Camera_GetLens(cam, &lens));
  EXPECT_EQ(lens.hFov, 0.4f);
  EXPECT_EQ(lens.nearDist, 12.0f);
  EXPECT_EQ(lens.farDist, 3000.0f);
  EXPECT_EQ(lens.dolly, 640.0f);
  // pidRotY = 1 2 3 shows up at pidRot[3] and pidRot[5], so the lens holds the Y gains from index
  // 3.
  EXPECT_EQ(lens.pidRot[3], 1.0f);
  EXPECT_EQ(lens.pidRot[5], 3.0f);
  EXPECT_EQ(lens.pidQuat[0], 0.2f);
  // A non-camera actor and a null pointer both make Camera_GetLens return false.
  Actor* other = cp.pool.CreateActor(NodeEvent::Create(CLASS_GENERIC));
  EXPECT_FALSE(Camera_GetLens(other, &lens));
  EXPECT_FALSE(Camera_GetLens(nullptr, &lens));
}

// The game object takes a camera actor's lens without any hook installed.
TEST(CameraActor, TheGameObjectTakesTheLensOfTheCameraActor) {
  // The destructor puts the global view, field of view and planes back when the test body ends,
  // whatever the expectations found.
  struct Saved {
    View view = BlueRoses::GetCamera();
    f32 fov = BlueRoses::GetFov(), fovDefault = BlueRoses::GetFovDefault();
    f32 nearPlane = BlueRoses::GetNearPlane(), farPlane = BlueRoses::GetFarPlane();
    ~Saved() {
      BlueRoses::GetCamera() = view;
      BlueRoses::SetFov(fov);
      BlueRoses::SetFovDefault(fovDefault);
      BlueRoses::SetNearPlane(nearPlane);
      BlueRoses::SetFarPlane(farPlane);
    }
  } saved;
  // Clearing the hook makes GameInfo take the lens from the camera actor itself.
  GameInfo_SetCameraLensHook(nullptr);
  scenetest::CleanRegistry registry;
  scenetest::CurrentPool cp;
  Camera* cam = static_cast<Camera*>(
      cp.pool.CreateActor(ReadTemplate("angle hFov = 0.6\ndistance Near = 20\ndistance Far = 9000\n")));
  GameInfo game;
  // UpdateCamera copies the followed camera's hFov, Near and Far into the global view's fov,
  // nearDist and farDist.
  game.SetCamera(cam, CAMERA_MODE_SMOOTH);
  game.UpdateCamera();
  EXPECT_EQ(game.GetCamera(), cam);
  EXPECT_EQ(BlueRoses::GetCamera().data.fov, 0.6f);
  EXPECT_EQ(BlueRoses::GetCamera().data.nearDist, 20.0f);
  EXPECT_EQ(BlueRoses::GetCamera().data.farDist, 9000.0f);
}

TEST(ActorPlacement, ReadsThePoseAndKeepsTheParentReferenceApart) {
  scenetest::CurrentPool cp;
  struct Case {
    const char* keys;
    f32 scale, rotW;
    u32 link;
  };
  // The offset is kept in the top byte and the parent id in the low bits. For example, offset 300
  // keeps its low 8 bits, 300 - 256 = 44, giving (44 << 24) | 9. Offset 255 fits whole. Without a
  // parent id, the link is 0.
  const Case cases[] = {
      {"id _id = 4\n", 1.0f, 1.0f, 0},
      {"id _id = 5\nvec3 Scale = 2 2 2\nid Coord_Super_id = 9\nu16 Coord_Super_offset = 300\n", 2.0f, 1.0f,
       (44u << 24) | 9u},
      {"id _id = 6\nid Coord_Super_id = 0x1234\nu16 Coord_Super_offset = 255\n", 1.0f, 1.0f, (255u << 24) | 0x1234u},
  };
  for (const Case& c : cases) {
    RDb store;
    ASSERT_TRUE(scenetest::LoadStore(store, std::string("[S]\n") + c.keys));
    // The actor comes from a bare camera node, so only ReadPlacement sets its pose. Scale 1 and
    // rotation w 1 are the values when the keys are absent.
    Camera* a = static_cast<Camera*>(cp.pool.CreateActor(NodeEvent::Create(CLASS_CAMERA)));
    a->ReadPlacement(store, "S");
    EXPECT_EQ(a->GetTransform().transform.scale.x, c.scale) << c.keys;
    EXPECT_EQ(a->GetTransform().transform.rotation.w, c.rotW) << c.keys;
    EXPECT_EQ(a->GetPendingCoordLink(), c.link) << c.keys;
    // The node's parent stays a pointer: the reference waits in its own field.
    EXPECT_EQ(a->GetTransform().parent, nullptr) << c.keys;
    // The pending flag is set exactly when a nonzero link is waiting.
    EXPECT_EQ((a->GetTransform().flags & PIVOT_LINK_PENDING) != 0, c.link != 0) << c.keys;
  }
}

}  // namespace
