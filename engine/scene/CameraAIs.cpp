/*
 * Builds the camera behaviours: each Make function pairs a static state table with a new
 * BehaviorData, and each state names a handler, its transitions and a debug name. Helpers read the
 * lens from a camera-class template and push it to the view and the renderer. The fade and the
 * sequence step through fixed state indices. When a sequence ends, it hands over to its camera
 * parent; if that camera runs no sequence, EndSequence restores switches, render flag, roll-off,
 * music and the game's camera. The chase step and the sequence-end car step are hooks that stay
 * null until installed. CameraAI_CheckView shares one check state that keeps the last eye between
 * frames.
 */
#include "engine/scene/CameraAIs.h"

#include <cmath>
#include <cstring>

#include "engine/core/ActorList.h"
#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/Touch.h"
#include "engine/physics/MassCenter.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderFlags.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Switch.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/Fader.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"

namespace {

// A drag across half the logical screen turns the view by this angle.
constexpr f32 kHalfPi = 1.5707964f;

// No condition; leads on to state 1.
const BehaviorTransition kNext[] = {{nullptr, 0.0f, 1}};

const NodeCamera* LensOf(const Actor* a) {
  // The class id is checked before the static_cast, so only camera-class actors with a template
  // yield a lens.
  if (!a || a->GetClassId() != CLASS_CAMERA || !a->GetTemplate()) return nullptr;
  return static_cast<const NodeCamera*>(a->GetTemplate());
}

View& TheView() { return BlueRoses::GetCamera(); }

void SetLens(const NodeCamera* t) {
  View& view = TheView();
  // The field of view goes to the renderer's current and default copies and to the view; fog ends
  // at the far plane.
  BlueRoses::SetFov(t->hFov);
  BlueRoses::SetFovDefault(t->hFov);
  view.SetFov(t->hFov);
  view.SetNearFar(t->Near, t->Far);
  BlueRoses::SetFogEnd(t->Far);
}

void GoTo(Actor* a) {
  if (a) TheView().FollowNode(&a->GetTransform());
}

void Shake() { TheView().UpdateShake(); }

GameInfo* Game() { return GameInfo::Get(); }

// Switches' children on or off together, as at a sequence's start and end.
void RefreshSwitches(bool on) {
  NodePool* pool = Process_GetCurPool();
  if (!pool) return;
  for (ActorListNode* n = pool->GetUpdateList().First(); n; n = n->next) {
    Actor* a = n->actor;
    // Inactive switches are left as they are.
    if (a->GetClassId() != CLASS_SWITCH || !a->IsActive()) continue;
    Switch* s = static_cast<Switch*>(a);
    if (on)
      s->ActivateChildren();
    else
      s->DeactivateChildren();
  }
}

// The first active camera of the current pool, or null.
Actor* FirstActiveCamera() {
  NodePool* pool = Process_GetCurPool();
  for (ActorListNode* n = pool ? pool->GetUpdateList().First() : nullptr; n; n = n->next)
    if (n->actor->GetClassId() == CLASS_CAMERA && n->actor->IsActive()) return n->actor;
  return nullptr;
}

// The level's music of that index on the current slot; nothing when the
// level has no such music.
void StartLevelMusic(s32 index) {
  LevelData* level = Process_GetCurLevelData();
  ProcessSlot* slot = Process_GetSlot(PROCESS_SELECT_CURRENT);
  if (!level || !slot) return;
  // A negative index or one past the level's music list does nothing.
  if (index < 0 || static_cast<size_t>(index) >= level->GetMusicList().size()) return;
  slot->SetMusic(level->GetMusic(index).GetName());
  slot->StartMusic();
}

// ---- the simple ones ---------------------------------------------------------

struct CameraSimple : BehaviorData {
  // Lens and view placement happen once, through CameraAI_Apply.
  void Apply(void* owner) { CameraAI_Apply(AiSelf(owner)); }
  // The view moves to the camera, and the game's camera (or any, while the
  // game has none) draws with its own field of view: the renderer's view
  // angle (both copies) is the template's, not what the start-up or the
  // level before left. A level's other cameras run too; their lens waits
  // until the game makes one of them its camera.
  void GoToCamera(void* owner) {
    Actor* a = AiSelf(owner);
    const NodeCamera* t = LensOf(a);
    GameInfo* game = Game();
    if (t && (!game || !game->GetCamera() || game->GetCamera() == a)) {
      BlueRoses::SetFov(t->hFov);
      BlueRoses::SetFovDefault(t->hFov);
    }
    GoTo(a);
  }
  void ShakeView(void*) { Shake(); }
  void Apply2D(void* owner) {
    Actor* a = AiSelf(owner);
    const NodeCamera* t = LensOf(a);
    if (!t) return;
    SetLens(t);
    RPivot& node = a->GetTransform();
    // Written to both the local and the world z so the view takes the depth at once, without a
    // world-matrix update.
    const f32 depth = -(BlueRoses::GetProjectionScale() * 256.0f);
    node.transform.position.z = depth;
    node.world.t[2] = depth;
    TheView().SetFromNode(&node);
  }
  s32 IsGameCamera(void* owner) {
    GameInfo* game = Game();
    // Null game: not the game's camera.
    return game && game->GetCamera() == AiSelf(owner) ? 1 : 0;
  }
  s32 IsNotGameCamera(void* owner) { return IsGameCamera(owner) ? 0 : 1; }
};

const BehaviorState kGoToStates[] = {{AsHandler(&CameraSimple::GoToCamera), nullptr, 0, "CameraAI_GoToCamera_INIT"}};
// Applies the lens once, then state 1 shakes the view every frame.
const BehaviorState kStaticStates[] = {{AsHandler(&CameraSimple::Apply), kNext, 1, "CameraAI_Static_INIT"},
                                       {AsHandler(&CameraSimple::ShakeView), nullptr, 0, "CameraAI_Static_NONE"}};
const BehaviorState kStaticGoToStates[] = {
    {AsHandler(&CameraSimple::Apply), kNext, 1, "CameraAI_StartGoToCamera_INIT"},
    {AsHandler(&CameraSimple::GoToCamera), nullptr, 0, "CameraAI_StartGoToCamera_GoToCamera"}};
const BehaviorTransition kFollowWait[] = {{AsCondition(&CameraSimple::IsGameCamera), -1.0f, 1}};
const BehaviorTransition kFollowInit[] = {{AsCondition(&CameraSimple::IsNotGameCamera), -1.0f, 0}};
// State 0 shakes and waits until the camera is the game's; state 1 then waits until it no longer
// is and goes back. The travel itself is done by Camera::Update.
const BehaviorState kFollowPathStates[] = {
    {AsHandler(&CameraSimple::ShakeView), kFollowWait, 1, "CameraAI_FollowPath_WAIT"},
    {nullptr, kFollowInit, 1, "CameraAI_FollowPath_INIT"}};
const BehaviorState k2DStates[] = {{AsHandler(&CameraSimple::Apply2D), nullptr, 0, "Camera2D_INIT"}};

// ---- chase cameras -------------------------------------------------------------

CameraChaseCarStep g_chaseCarStep = nullptr;
CameraSequenceCarEnd g_sequenceCarEnd = nullptr;

// The camera check's switch and the eye it last left.
struct CheckState {
  bool enabled = false;
  bool hasPrevious = false;
  RVector previous = {0.0f, 0.0f, 0.0f};
};
// One check state shared by every call, created on first use.
CheckState& Check() {
  static CheckState s;
  return s;
}

struct CameraDynamic : BehaviorData {
  explicit CameraDynamic(bool firstPerson) : firstPerson(firstPerson) {}
  bool firstPerson;

  void Chase(void* owner) {
    Input* pad = Input::Get(0);
    // With both of these bits held, the whole step is skipped that frame, including the view
    // update and the check.
    if (pad && (pad->current.buttons & 0x300u) == 0x300u) return;
    // The car steps (showing or hiding it, heading) come with the car layer.
    if (g_chaseCarStep) g_chaseCarStep(AiSelf(owner), firstPerson);
    View& view = TheView();
    GameInfo* game = Game();
    // Scaled by frame time, so the turn rate is per second while the game's byte is 200.
    if (game && game->GetByte() == 200) view.data.rotY += 0.5235988f * RTimer::frameTime;
    view.Update(1);
    CameraAI_CheckView(view);
    Shake();
  }
};
CBehavior* MakeDynamic(bool firstPerson) {
  // Separate tables give the first-person and the normal behaviour their own state names.
  static const BehaviorState kDynamicStates[] = {
      {AsHandler(&CameraDynamic::Chase), nullptr, 0, "CameraAI_Dynamic_INIT"}};
  static const BehaviorState kDynamicFPStates[] = {
      {AsHandler(&CameraDynamic::Chase), nullptr, 0, "CameraAI_DynamicFP_INIT"}};
  return new CBehavior(firstPerson ? kDynamicFPStates : kDynamicStates, 1, new CameraDynamic(firstPerson));
}

// ---- "CameraFade" --------------------------------------------------------------

struct CameraFade : BehaviorData {
  // Default durations; the template's keys replace them each time a fade starts.
  f32 fadeIn = 0.1367f;
  f32 fadeOut = 0.5f;

  static Fader* TheFader() { return Process_GetFader(PROCESS_SELECT_CURRENT); }

  void FadeOut(void* owner) {
    Actor* a = AiSelf(owner);
    const NodeEvent* t = a->GetTemplate();
    if (AiHasData(t)) {
      fadeOut = AiGetF32(t, "parFadeOut", fadeOut);
      fadeIn = AiGetF32(t, "parFadeIn", fadeIn);
    }
    // Without a fader no fade starts and Finished reports done.
    if (Fader* f = TheFader()) f->Start(&FadeOutBlackProcess, fadeOut);
  }
  // Nothing waits and no time is left.
  s32 Finished(void*) {
    Fader* f = TheFader();
    return !f || f->IsIdle() ? 1 : 0;
  }
  void CutAndFadeIn(void* owner) {
    Actor* a = AiSelf(owner);
    const NodeCamera* t = LensOf(a);
    View& view = TheView();
    // The view is saved before the lens, dolly, rest placement and gains are replaced.
    view.Save();
    if (t) {
      SetLens(t);
      view.data.dolly = t->Dolly;
      PlaceViewAtRest(view, a->GetRest());
      view.SetFromNode(&a->GetTransform());
      f32 gains[9];
      // Packed as X, Y, Z gains, three floats each, for SetPidRot.
      std::memcpy(gains, t->pidRotX, sizeof(f32) * 3);
      std::memcpy(gains + 3, t->pidRotY, sizeof(f32) * 3);
      std::memcpy(gains + 6, t->pidRotZ, sizeof(f32) * 3);
      view.SetPidRot(gains);
      std::memcpy(view.data.pidDolly, t->pidDolly, sizeof view.data.pidDolly);
      std::memcpy(view.data.pidQuat, t->pidQuat, sizeof view.data.pidQuat);
    }
    if (Fader* f = TheFader()) f->Start(nullptr, fadeIn);
  }
  void Finish(void* owner) {
    if (!Finished(owner)) return;
    Actor* a = AiSelf(owner);
    // Once the fader is idle, the behaviour goes back to state 0 and is switched off.
    a->SetBehaviorState(0);
    a->EnableBehavior(false, false);
  }
};
const BehaviorTransition kFadeOut[] = {{nullptr, 0.0f, 1}};
const BehaviorTransition kFadingOut[] = {{AsCondition(&CameraFade::Finished), -1.0f, 2}};
const BehaviorTransition kFadeIn[] = {{nullptr, 0.0f, 3}};
// Fade out, wait until Finished, cut to this camera and fade in, then repeat Finish each frame
// until the fade-in is idle.
const BehaviorState kFadeStates[] = {{AsHandler(&CameraFade::FadeOut), kFadeOut, 1, "CameraAI_FADE_FADEOUT"},
                                     {nullptr, kFadingOut, 1, "CameraAI_FADE_FADING_OUT"},
                                     {AsHandler(&CameraFade::CutAndFadeIn), kFadeIn, 1, "CameraAI_FADE_FADEIN"},
                                     {AsHandler(&CameraFade::Finish), nullptr, 0, "CameraAI_FADE_FADING_IN"}};

// ---- "CameraSequence" ----------------------------------------------------------

bool RunsSequence(const Actor* camera);

struct CameraSequence : BehaviorData {
  void Start(void* owner) {
    RefreshSwitches(true);
    StartLevelMusic(1);
    View& view = TheView();
    // Clearing the targets leaves the view to the sequence camera's node; the render flag and
    // roll-off are cleared until EndSequence sets them again.
    view.targetPosition = nullptr;
    view.targetRotation = nullptr;
    BlueRoses::SetFlagBits(CAMERA_SEQUENCE_RENDER_FLAG, false);
    BlueRoses::SetSwapInterval(1);
    GameInfo_SetSoundRollOff(0);
    ApplyWithDepth(owner);
  }
  void ApplyWithDepth(void* owner) {
    Actor* a = AiSelf(owner);
    LogInfo(LOG_LEVELS, "CODE TO CONVERT");
    const NodeCamera* t = LensOf(a);
    if (!t) return;
    SetLens(t);
    RPivot& node = a->GetTransform();
    node.flags &= static_cast<u16>(~0x0401u);
    // The world matrix is recomputed after the flag bits change so the view takes the current
    // node.
    node.UpdateWorld();
    TheView().SetFromNode(&node);
  }
  void Run(void* owner) {
    Actor* a = AiSelf(owner);
    REventTable* timeline = a->GetTimeline();
    if (!timeline) {
      LogWarning(LOG_LEVELS, "%s: CameraSequence without a timeline: the sequence ends", a->GetName());
      End(a, true);
      return;
    }
    // The actor's update has advanced the timeline by its frame rate.
    const bool ended = (a->GetTimelineState() & EVT_ENDED) != 0;
    if (const NodeCamera* t = LensOf(a)) {
      SetLens(t);
      TheView().SetFromNode(&a->GetTransform());
    }
    Input* pad = Input::Get(0);
    const u32 pressed = pad ? pad->Pressed() : 0u;
    // Only A or START pressed alone skips; a combination does not.
    const bool skipped = pressed == Input::BUTTON_A || pressed == Input::BUTTON_START;
    if (ended || skipped) End(a, skipped);
  }

  static void End(Actor* a, bool skipped) {
    a->Deactivate();
    Actor* parent = a->GetParent();
    GameInfo* game = Game();
    // No camera parent, or a skip, ends the whole sequence here.
    if (!parent || parent->GetClassId() != CLASS_CAMERA || skipped) {
      EndSequence(game, nullptr);
      return;
    }
    if (NodePool* pool = Process_GetCurPool()) pool->AddActivate(parent);
    parent->Activate();
    // The parent is queued for activation, activated and made the game's camera.
    if (game) game->SetCamera(parent, CAMERA_MODE_SMOOTH);
    // A camera of another kind next (a fixed or a travelling one) is where
    // the sequence ends: its end runs (roll-off and glow back, the level's
    // music), and that camera stays the game's.
    if (!RunsSequence(parent)) {
      EndSequence(game, parent);
      return;
    }
    if (CBehavior* b = parent->GetBehavior()) {
      // A parent that also runs a sequence goes to its NEXT state, which applies its lens and then
      // runs.
      if (b->GetStateCount() > 2) b->SetState(2);
    }
  }
  // next: the camera the sequence handed over to, or null when it ends on
  // its own camera.
  static void EndSequence(GameInfo* game, Actor* next) {
    // The tracked car is released; the view's target becomes it (the car
    // layer's step; nothing when the tracked actor is no car).
    Actor* tracked = game ? game->GetFollowedActor() : nullptr;
    const bool car = tracked && tracked->GetClassId() == CLASS_CAR;
    // The car hook runs twice: release before the switches and flags are restored, target after
    // the game's byte is set to 100.
    if (car && g_sequenceCarEnd) g_sequenceCarEnd(tracked, CAMERA_SEQUENCE_RELEASE);
    RefreshSwitches(false);
    BlueRoses::SetFlagBits(CAMERA_SEQUENCE_RENDER_FLAG, true);
    GameInfo_SetSoundRollOff(1);
    if (game) {
      game->SetByte(100);
      if (car && g_sequenceCarEnd) g_sequenceCarEnd(tracked, CAMERA_SEQUENCE_TARGET);
      // The game's camera comes back: its listed camera when it has chosen
      // one; otherwise the level's first active camera, when there is one.
      // Applying "no index" would wake the game's current camera, the
      // sequence camera that has just ended, which would end the sequence
      // anew every frame.
      if (next) {
        // Made the game's camera by the hand-over.
      } else if (game->GetCameraIndex() >= 0) {
        game->SetCameraIndex(game->GetCameraIndex(), game->GetCameraMode());
      } else if (Actor* camera = FirstActiveCamera()) {
        game->SetCamera(camera, CAMERA_MODE_SMOOTH);
      }
    }
    BlueRoses::SetSwapInterval(1);
    StartLevelMusic(0);
  }
};
const BehaviorTransition kSeqNext[] = {{nullptr, 0.0f, 1}};
const BehaviorState kSequenceStates[] = {
    {AsHandler(&CameraSequence::Start), kSeqNext, 1, "CameraAI_Sequence_INIT"},
    {AsHandler(&CameraSequence::Run), nullptr, 0, "CameraAI_Sequence_RUN"},
    {AsHandler(&CameraSequence::ApplyWithDepth), kSeqNext, 1, "CameraAI_Sequence_NEXT"}};

bool RunsSequence(const Actor* camera) {
  const CBehavior* b = camera ? camera->GetBehavior() : nullptr;
  // Compared by table address, so only behaviours built by MakeCameraSequenceAI count.
  return b && b->GetStates() == kSequenceStates;
}

// ---- "CameraFlyMode" -----------------------------------------------------------

struct CameraFly : BehaviorData {
  void Fly(void*) {
    View& view = TheView();
    // 2560 world units per second of frame time.
    const f32 speed = RTimer::frameTime * 2560.0f;
    if (Input* pad = Input::Get(0)) {
      const u32 b = pad->current.buttons;
      if (b & Input::BUTTON_UP) view.MoveZ(-speed);
      if (b & Input::BUTTON_DOWN) view.MoveZ(speed);
      if (b & Input::BUTTON_LEFT) view.MoveX(speed);
      if (b & Input::BUTTON_RIGHT) view.MoveX(-speed);
    }
    // Only a drag continuing from the previous frame turns the view, and only while the current
    // process is idle.
    if (RTouch::IsTouching() && RTouch::WasTouching() && Process_IsIdle(PROCESS_SELECT_CURRENT)) {
      const f32 dx = static_cast<f32>(RTouch::GetX() - RTouch::GetPrevX());
      const f32 dy = static_cast<f32>(RTouch::GetY() - RTouch::GetPrevY());
      const f32 halfW = static_cast<f32>(BlueRoses::GetLogicalWidth()) * 0.5f;
      const f32 halfH = static_cast<f32>(BlueRoses::GetLogicalHeight()) * 0.5f;
      // A drag of dx = halfW turns rotY by -π/2.
      if (halfW > 0.0f) view.data.rotY += -(dx / halfW) * kHalfPi;
      if (halfH > 0.0f) {
        // The vertical drag's effect on rotX is mirrored while rotX is negative.
        const f32 sign = view.data.rotX < 0.0f ? -1.0f : 1.0f;
        view.data.rotX += sign * -(dy / halfH) * kHalfPi;
      }
    }
    view.UpdateMatrix();
  }
};
const BehaviorState kFlyStates[] = {{AsHandler(&CameraFly::Fly), nullptr, 0, "P_AI_FLY_MODE_LOOP"}};

template <class D, size_t N>
CBehavior* Make(const BehaviorState (&states)[N]) {
  // The state count is the table's length, narrowed to u8.
  return new CBehavior(states, static_cast<u8>(N), new D);
}

}  // namespace

void CameraAI_Apply(Actor* camera) {
  const NodeCamera* t = LensOf(camera);
  // A non-camera actor or one without a template changes nothing.
  if (!t) return;
  SetLens(t);
  TheView().SetFromNode(&camera->GetTransform());
}

CBehavior* MakeCameraGoToAI() { return Make<CameraSimple>(kGoToStates); }
CBehavior* MakeCameraStaticAI() { return Make<CameraSimple>(kStaticStates); }
CBehavior* MakeCameraStaticGoToAI() { return Make<CameraSimple>(kStaticGoToStates); }
CBehavior* MakeCameraDynamicAI() { return MakeDynamic(false); }
CBehavior* MakeCameraDynamicFPAI() { return MakeDynamic(true); }
CBehavior* MakeCameraFollowPathAI() { return Make<CameraSimple>(kFollowPathStates); }
CBehavior* MakeCameraSequenceAI() { return Make<CameraSequence>(kSequenceStates); }
CBehavior* MakeCamera2DAI() { return Make<CameraSimple>(k2DStates); }
CBehavior* MakeCameraFadeAI() { return Make<CameraFade>(kFadeStates); }
CBehavior* MakeCameraFlyModeAI() { return Make<CameraFly>(kFlyStates); }

CameraSequenceCarEnd CameraAI_SetSequenceCarEnd(CameraSequenceCarEnd step) {
  const CameraSequenceCarEnd previous = g_sequenceCarEnd;
  // The previous hook is returned so the caller can put it back.
  g_sequenceCarEnd = step;
  return previous;
}

void CameraAI_EnableCheck(bool on) {
  Check().enabled = on;
  // Either way the last eye is forgotten, so the next sphere push starts from the current eye.
  Check().hasPrevious = false;
}
bool CameraAI_IsCheckEnabled() { return Check().enabled; }

s32 CameraAI_CheckView(View& view) {
  CheckState& c = Check();
  if (!c.enabled) return 0;
  RVector eye;
  // The eye is the translation of the view's camera matrix.
  eye.Set(view.cameraMatrix.t[0], view.cameraMatrix.t[1], view.cameraMatrix.t[2]);
  s32 result = 0;
  RTerrain* terrain = GetCurrentTerrain();
  if (terrain && view.targetPosition) {
    // The line of sight from the eye to the target against the level's
    // collision triangles along it: the nearest hit is reported.
    const f32* target = view.targetPosition;
    RVector dir;
    dir.Set(target[0] - eye.x, target[1] - eye.y, target[2] - eye.z);
    const f32 length = std::sqrt(dir.LengthSq());
    // An eye on the target gives no sight test.
    if (length > 0.0f) {
      dir.Set(dir.x / length, dir.y / length, dir.z / length);
      RVector end;
      end.Set(target[0], target[1], target[2]);
      CollisionList::Clear();
      const u32 n = terrain->CollectSegment(eye, end);
      const RPolyColl* hit = nullptr;
      // Starting at the line's length ignores hits beyond the target; t <= nearest keeps the
      // nearest one.
      f32 nearest = length;
      for (u32 i = 0; i < n; ++i) {
        const RPolyColl* tri = CollisionList::At(i);
        f32 t = 0.0f;
        if (tri && tri->RayTest(eye, dir, &t) && t >= 0.0f && t <= nearest) {
          nearest = t;
          hit = tri;
        }
      }
      if (hit) {
        // The absolute cosine gives the angle between the line of sight and the hit face's normal,
        // in degrees, for either face.
        const f32 cosine = std::fabs(dir.x * hit->normal.x + dir.y * hit->normal.y + dir.z * hit->normal.z);
        const f32 angle = std::acos(cosine > 1.0f ? 1.0f : cosine) * 57.295776f;
        DebugOverlay::Print("angle: %6.3f", static_cast<f64>(angle));
        DebugOverlay::Print("dist: %6.3f", static_cast<f64>(nearest / 256.0f));
        result |= CAMERA_CHECK_SIGHT_BLOCKED;
      }
    }
  }
  // A sphere about the eye holding the near plane's corners, pushed out of
  // the terrain from where the eye was last.
  const f32 half = view.GetFov() * 0.5f;
  const f32 cosine = std::cos(half);
  // Guards the division as the half angle nears 90 degrees. Example: near 76.8 and a field of view
  // of 0.785 give a half angle of 0.393, cosine 0.924, radius about 91.4.
  if (cosine > 0.01f && view.GetNear() > 0.0f) {
    const f32 radius = view.GetNear() * 1.1f / cosine;
    RMatrix m = view.cameraMatrix;
    // The sphere is resolved starting from the last eye when there is one.
    if (MassCenter::ResolveSphere(c.hasPrevious ? c.previous : eye, m, radius)) {
      view.cameraMatrix.t[0] = m.t[0];
      view.cameraMatrix.t[1] = m.t[1];
      view.cameraMatrix.t[2] = m.t[2];
      view.UpdateMatrix();
      result |= CAMERA_CHECK_PUSHED;
    }
  }
  // The eye stored is the one after any push.
  c.previous.Set(view.cameraMatrix.t[0], view.cameraMatrix.t[1], view.cameraMatrix.t[2]);
  c.hasPrevious = true;
  return result;
}

CameraChaseCarStep CameraAI_SetChaseCarStep(CameraChaseCarStep step) {
  const CameraChaseCarStep previous = g_chaseCarStep;
  g_chaseCarStep = step;
  return previous;
}
