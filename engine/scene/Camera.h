#pragma once
// Camera actors (class 2): placed cameras. The template names the splines
// the camera and its look-at target follow and holds the lens (field of
// view, near and far planes), the dolly distance and the PID gains with
// which the camera behaviours smooth its motion. The game object makes one
// camera actor the active camera and takes its lens through Camera_GetLens,
// its lens hook unless a test installs another.
//
// Template keys: "Camera_Path", "Target_Path" text (37) empty; "hFov" f32
// (6) 0.7853982; "Near" f32 (5) 76.8; "Far" f32 (5) 256000; "Dolly" f32 (4)
// 2560; "pidRotX", "pidRotY", "pidRotZ", "pidDolly", "pidQuat" three f32
// (26) each. A gain key missing from a template file gives (0, 0, 0), not
// the gains of a new template.
//
// A camera whose template names a Camera_Path travels that path while it is
// the game's camera: the spline of its pool whose "Name" it is, followed by
// arc length (RPathFollow) at the template's "FP speed" (world units a
// second; "FP max speed", "FP aceIdx", "FP omega" as FollowParams::Load
// reads them). The camera keeps its own rotation on the way (it looks where
// the level turned it) and the view takes its node each frame. It starts at
// the path's first point the first time it is the game's camera, goes on
// from where it stopped when it is taken again, and at the path's end goes
// round again from the first point. A name that is no spline of the pool is
// warned about once and the camera stays where it is.
#include <memory>

#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/RPathFollow.h"

struct CameraLens;

class NodeCamera : public NodeEvent {
 public:
  NodeCamera();
  void ReadClass(RDb& store, const char* section) override;

  Hash Camera_Path;
  Hash Target_Path;
  f32 hFov = 0.7853982f;
  f32 Near = 76.8f;
  f32 Far = 256000.0f;
  f32 Dolly = 2560.0f;
  f32 pidRotX[3] = {0.5f, 0.0f, 0.0f};
  f32 pidRotY[3] = {0.5f, 0.0f, 0.0f};
  f32 pidRotZ[3] = {0.5f, 0.0f, 0.0f};
  f32 pidDolly[3] = {0.6f, 0.0f, 0.0f};
  f32 pidQuat[3] = {0.1f, 0.0f, 0.0f};
  // How the camera travels its Camera_Path.
  FollowParams pathParams;
};

class Camera : public Actor {
 public:
  Camera(NodePool* pool, NodeEvent* t);

  // The template when it is of the class (set once at construction).
  NodeCamera* GetCameraTemplate() const { return m_node; }
  // width = tan(hFov) x Far, height = width x the renderer's aspect, both
  // truncated to 16 bits.
  void GetFarSize(s16* width, s16* height) const;
  // The template's lens and gains; false for an actor without a camera
  // template.
  bool GetLens(CameraLens* out) const;

  // The actor's step, then the travel along its Camera_Path (above).
  void Update() override;
  // The path being travelled; null while the camera travels none.
  const RPathFollow* GetPathFollow() const { return m_path ? &m_path->follow : nullptr; }

 private:
  void TravelPath();

  struct PathTravel {
    RPathFollow follow;
    FollowParams params;
  };
  NodeCamera* m_node = nullptr;
  std::unique_ptr<PathTravel> m_path;
  bool m_pathWarned = false;
};

// The lens of a camera actor (the game object's lens hook); false for
// another actor or none.
bool Camera_GetLens(const Actor* actor, CameraLens* out);
