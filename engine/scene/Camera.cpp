/*
 * Reads a camera template's keys, hands out its lens and far-plane size, and on each update moves
 * a camera that names a Camera_Path along that spline while it is the game's camera. ReadClass
 * fills the template. The constructor keeps it through a dynamic_cast, so another template type
 * leaves m_node null. TravelPath builds the path travel the first time the camera is the game's,
 * steps it on later updates and gives the node to the renderer's view. A failed spline lookup or
 * path setup sets m_pathWarned, which stops every later attempt.
 */
#include "engine/scene/Camera.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/Generic.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/Spline.h"

namespace {

void ReadGains(RDb& store, const char* key, const char* section, f32 out[3]) {
  // Zeroed first, so a missing key leaves (0, 0, 0); at most three floats are read.
  out[0] = out[1] = out[2] = 0.0f;
  if (const RDb::KeyRef k = store.GetKey(key, section)) RDb::ReadValue(k, out, 3 * sizeof(f32));
}

s16 Trunc16(f64 v) {
  // NaN fails v == v and gives 0, as does anything outside the s32 range; otherwise the value is
  // truncated toward zero, e.g. 1.9 gives 1 and -1.9 gives -1, before narrowing to s16.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0 || v <= -2147483648.0) return 0;
  return static_cast<s16>(static_cast<s32>(v));
}

}  // namespace

NodeCamera::NodeCamera() { eventID = CLASS_CAMERA; }

void NodeCamera::ReadClass(RDb& store, const char* section) {
  Camera_Path = store.GetString("Camera_Path", section, "");
  Target_Path = store.GetString("Target_Path", section, "");
  hFov = store.Get<f32, 6>("hFov", section, 0.7853982f);
  Near = store.Get<f32, 5>("Near", section, 76.8f);
  Far = store.Get<f32, 5>("Far", section, 256000.0f);
  Dolly = store.Get<f32, 4>("Dolly", section, 2560.0f);
  ReadGains(store, "pidRotX", section, pidRotX);
  ReadGains(store, "pidRotY", section, pidRotY);
  ReadGains(store, "pidRotZ", section, pidRotZ);
  ReadGains(store, "pidDolly", section, pidDolly);
  ReadGains(store, "pidQuat", section, pidQuat);
  pathParams.Load(store, section);
  // The camera keeps the rotation the level gave it along its path.
  pathParams.pctRot.Set(0.0f, 0.0f, 0.0f);
}

Camera::Camera(NodePool* pool, NodeEvent* t) : Actor(pool) {
  Setup(t, GetClassSceneName(CLASS_CAMERA, t), CLASS_CAMERA);
  m_node = dynamic_cast<NodeCamera*>(t);
  SetFlags(GetFlags() | ACTOR_FLAG_8);
}



void Camera::GetFarSize(s16* width, s16* height) const {
  const NodeCamera* t = GetCameraTemplate();
  // Without a template both sizes come out 0.
  const f64 w = t ? std::tan(static_cast<f64>(t->hFov)) * t->Far : 0.0;
  const s16 w16 = Trunc16(w);
  if (width) *width = w16;
  // The height scales the already truncated width, not the full-precision one.
  if (height) *height = Trunc16(w16 * static_cast<f64>(BlueRoses::GetAspect()));
}

bool Camera::GetLens(CameraLens* out) const {
  const NodeCamera* t = GetCameraTemplate();
  if (!t || !out) return false;
  out->hFov = t->hFov;
  out->nearDist = t->Near;
  out->farDist = t->Far;
  out->dolly = t->Dolly;
  for (int i = 0; i < 3; ++i) {
    out->pidRot[i] = t->pidRotX[i];
    out->pidRot[3 + i] = t->pidRotY[i];
    out->pidRot[6 + i] = t->pidRotZ[i];
    out->pidDolly[i] = t->pidDolly[i];
    out->pidQuat[i] = t->pidQuat[i];
  }
  return true;
}

void Camera::Update() {
  Actor::Update();
  TravelPath();
}

void Camera::TravelPath() {
  // Only an active camera with a non-empty path name travels, and only while it is the game's
  // camera.
  if (!m_node || m_node->Camera_Path.IsEmpty() || !IsActive()) return;
  GameInfo* game = GameInfo::Get();
  if (!game || game->GetCamera() != this) return;
  // After one warning or failed setup the lookup is never tried again.
  if (m_pathWarned) return;
  if (!m_path) {
    NodePool* pool = GetPool();
    Actor* found = pool ? pool->FindByName(m_node->Camera_Path) : nullptr;
    if (!found || found->GetClassId() != CLASS_SPLINE) {
      LogWarning(LOG_LEVELS, "%s: Camera_Path \"%s\" is no spline of the level: the camera stays", GetName(),
                 m_node->Camera_Path.GetName());
      m_pathWarned = true;
      return;
    }
    std::unique_ptr<PathTravel> travel(new PathTravel);
    travel->params = m_node->pathParams;
    travel->follow.Init(&GetTransform(), &travel->params);
    // A spline without segments: path following has warned.
    m_pathWarned = true;
    if (!travel->follow.SetPath(static_cast<Spline*>(found)) || !travel->follow.Restart(true)) return;
    m_pathWarned = false;
    m_path = std::move(travel);
  } else {
    // The first frame only restarts at the path's start; later frames advance along it.
    m_path->follow.Update(nullptr);
  }
  RPivot& node = GetTransform();
  // The world matrix is refreshed first so the view takes this frame's position.
  node.UpdateWorld();
  BlueRoses::GetCamera().SetFromNode(&node);
}

bool Camera_GetLens(const Actor* actor, CameraLens* out) {
  // The dynamic_cast gives null for an actor that is not a Camera, so the result is false.
  const Camera* camera = dynamic_cast<const Camera*>(actor);
  return camera && camera->GetLens(out);
}
