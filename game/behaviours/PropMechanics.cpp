#include "game/behaviours/PropMechanics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FastMath.h"
#include "engine/core/Log.h"
#include "engine/core/RQuat.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/render/RPivot.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"

// ---------------------------------------------------------------------------
// Touch

namespace GameTouch {

bool IsLive() { return RTouch::IsTouchScreen(); }
bool IsHeld() { return RTouch::IsTouching(); }
bool IsDragging() { return RTouch::IsTouching() && RTouch::WasTouching(); }
bool IsNewPress() { return RTouch::IsPressed(); }
bool IsReleased() { return RTouch::IsReleased(); }
bool IsDoubleTap() { return RTouch::IsDoubleTap(); }

bool Point(s32 out[2]) {
  RTouchPos p;
  RTouch::GetPos(&p);
  out[0] = p.x;
  out[1] = p.y;
  return RTouch::IsValid(p);
}

bool GetMovement(s32 prev[2], s32 cur[2], s32* length) {
  if (!IsDragging()) return false;
  RTouchPos p, c;
  RTouch::GetPrevPos(&p);
  RTouch::GetPos(&c);
  if (!RTouch::IsValid(p) || !RTouch::IsValid(c)) return false;
  prev[0] = p.x;
  prev[1] = p.y;
  cur[0] = c.x;
  cur[1] = c.y;
  const f64 dx = static_cast<f64>(c.x - p.x), dy = static_cast<f64>(c.y - p.y);
  *length = static_cast<s32>(std::sqrt(dx * dx + dy * dy));
  return true;
}

bool HitsPoint(const Actor* actor, const s32 point[2]) {
  if (!actor) return false;
  f32 distance = kPropHitDistance;
  return actor->HitTest(point, &distance) != 0;
}

namespace {

// Narrows [lo, hi] to the distances k along the direction whose point
// (origin + k x dir, truncated) may lie in [from, to] on one axis, two
// pixels wider each side than truncation and rounding can reach.
void ClipToSpan(f32 origin, f32 dir, s32 from, s32 to, f32* lo, f32* hi) {
  const f32 a = static_cast<f32>(from) - origin - 2.0f, b = static_cast<f32>(to) - origin + 2.0f;
  if (std::fabs(dir) < 1e-6f) {
    // The point stays within a pixel of the origin.
    if (a > 0.0f || b < 0.0f) *hi = -1.0f;
    return;
  }
  const f32 ka = a / dir, kb = b / dir;
  *lo = std::max(*lo, std::min(ka, kb));
  *hi = std::min(*hi, std::max(ka, kb));
}

}  // namespace

bool HitsAlongMovement(const Actor* actor, const s32 prev[2], const s32 cur[2], s32 length, s32 step,
                       const s32* box) {
  if (!actor || length <= 0 || step < 1) return false;
  const f32 a = FastAtan2(static_cast<f32>(cur[1] - prev[1]), static_cast<f32>(cur[0] - prev[0]));
  const f32 c = std::cos(a), s = std::sin(a);
  // With a box, only the samples whose distance can place them in it are
  // made (still tested against it one by one, in the same order): the
  // first hit is the one the whole walk finds.
  s32 k = length;
  f32 lo = 0.0f;
  if (box) {
    f32 hi = static_cast<f32>(length);
    ClipToSpan(static_cast<f32>(prev[0]), c, box[0], box[2], &lo, &hi);
    ClipToSpan(static_cast<f32>(prev[1]), s, box[1], box[3], &lo, &hi);
    if (!(hi >= lo) || hi < 0.0f) return false;
    if (hi < static_cast<f32>(length)) k -= ((length - static_cast<s32>(std::floor(hi))) + step - 1) / step * step;
  }
  for (; k > 0 && static_cast<f32>(k) >= lo - 1.0f; k -= step) {
    const s32 point[2] = {prev[0] + static_cast<s32>(static_cast<f32>(k) * c),
                          prev[1] + static_cast<s32>(static_cast<f32>(k) * s)};
    if (box && (point[0] < box[0] || point[0] > box[2] || point[1] < box[1] || point[1] > box[3])) continue;
    if (HitsPoint(actor, point)) return true;
  }
  return false;
}

}  // namespace GameTouch

// ---------------------------------------------------------------------------
// Props

namespace {

void MoveTo(Actor* actor, const s32 point[2]) {
  if (actor) actor->GetTransform().SetScreenPosV(point);
}

// The prop's icon, or null: the prop is then deactivated with one line.
Actor* IconOf(Actor* prop, const char* what) {
  Actor* icon = prop->GetParent();
  if (!icon) {
    LogError(LOG_BEHAVIOURS, "%s: prop %s has no icon (its parent): deactivated", what, prop->GetName());
    prop->Deactivate();
  }
  return icon;
}

bool DragInit(Actor* prop, bool showTarget) {
  if (!prop) return false;
  Actor* icon = IconOf(prop, "DragPropInit");
  if (!icon) return false;
  prop->Show(true, true);
  ParkOffScreen(icon);
  if (showTarget)
    if (Actor* target = icon->GetParent()) target->Show(true, false);
  return PickProp(prop, icon);
}

}  // namespace

namespace {

// How far left of (below) the centre, in window pixels, a parked icon
// stands on one axis: a whole logical screen as the window shows it (its
// size times the screen scale), and the window's margin beyond that when
// the window is wider than the logical screen shows. An icon (smaller than
// the logical screen) is then wholly off the window at any scale: at the
// logical size times the scale alone, a window twice the logical screen
// would show a quarter of the icon in its corner.
s32 ParkDistance(u16 logical, u16 window, f32 scale) {
  const f32 shown = static_cast<f32>(logical) * scale;
  const f32 margin = static_cast<f32>(window) > shown ? (static_cast<f32>(window) - shown) * 0.5f : 0.0f;
  return static_cast<s32>(shown + margin);
}

}  // namespace

void ParkOffScreen(Actor* icon) {
  if (!icon) return;
  const f32* scale = BlueRoses::GetScreenScale();
  icon->GetTransform().SetScreenPos(
      -ParkDistance(BlueRoses::GetLogicalWidth(), BlueRoses::GetWindowWidth(), scale[0]),
      -ParkDistance(BlueRoses::GetLogicalHeight(), BlueRoses::GetWindowHeight(), scale[1]));
}

void StopBehaviour(Actor* prop) {
  if (CBehavior* b = prop->GetBehavior()) b->SetRunning(false);
}

void SayLetGo(const Actor* prop, const char* how) {
  if (prop) LogInfo(LOG_BEHAVIOURS, "prop %s: %s", prop->GetName(), how);
}

void DropToGround(Actor* prop, bool onActors) {
  if (LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT)) level->DropToGround(prop, 0, onActors);
}

bool PickProp(Actor* prop, Actor* icon) {
  if (!prop || !GameTouch::IsNewPress()) return false;
  s32 point[2];
  const bool valid = GameTouch::Point(point);
  if (!valid || !GameTouch::HitsPoint(prop, point)) return false;
  prop->Hide(true);
  MoveTo(prop, point);
  MoveTo(icon, point);
  return true;
}

bool DragPropInit(Actor* prop) { return DragInit(prop, true); }

bool DragPropInitKeepTarget(Actor* prop) { return DragInit(prop, false); }

bool DragPropDrag(Actor* prop) {
  if (!prop) return false;
  Actor* icon = prop->GetParent();
  Actor* target = icon ? icon->GetParent() : nullptr;
  if (!target) {
    LogError(LOG_BEHAVIOURS, "DragPropDrag: prop %s has no target (its icon's parent): deactivated", prop->GetName());
    prop->Deactivate();
    return false;
  }
  if (GameTouch::IsHeld()) {
    s32 point[2];
    if (GameTouch::Point(point)) {
      MoveTo(prop, point);
      MoveTo(icon, point);
    }
    return false;
  }
  if (!GameTouch::IsReleased()) return false;
  RTouchPos last;
  RTouch::GetPrevPos(&last);
  const s32 point[2] = {last.x, last.y};
  if (RTouch::IsValid(last) && GameTouch::HitsPoint(target, point)) {
    prop->Hide(true);
    ParkOffScreen(icon);
    if (icon->GetClassId() == CLASS_MENU)
      if (NodeMenu* t = static_cast<Menu*>(icon)->GetMenuTemplate()) Menu::PlaySfx(t->actionSfx);
    return true;
  }
  prop->SetBehaviorState(2);
  SayLetGo(prop, "dropped off its target");
  return false;
}

bool ToolInit(Actor* prop) {
  if (!prop) return false;
  Actor* icon = IconOf(prop, "ToolInit");
  if (!icon) return false;
  prop->Show(true, true);
  ParkOffScreen(icon);
  if (!GameTouch::IsNewPress()) return false;
  s32 point[2];
  if (!GameTouch::Point(point) || !GameTouch::HitsPoint(prop, point)) return false;
  prop->Hide(true);
  MoveTo(prop, point);
  MoveTo(icon, point);
  return true;
}

bool ToolDrag(Actor* prop) {
  if (!prop) return false;
  Actor* icon = prop->GetParent();
  if (GameTouch::IsHeld()) {
    s32 point[2];
    if (GameTouch::Point(point)) {
      MoveTo(prop, point);
      MoveTo(icon, point);
    }
  } else if (GameTouch::IsReleased()) {
    prop->SetBehaviorState(1);
    SayLetGo(prop, "let go");
  }
  return false;
}

bool ScrubTest(const Actor* target, const Actor* tool, f32 minSpeed, s32 step) {
  s32 prev[2], cur[2], d = 0;
  if (!target || !GameTouch::GetMovement(prev, cur, &d)) return false;
  const f32 dt = RTimer::frameTime;
  if (!(dt > 0.0f) || FDIV(static_cast<f32>(d), dt) < minSpeed) return false;
  if (tool && tool->GetClassId() == CLASS_MENU && !(static_cast<const Menu*>(tool)->GetPointerBits() & MENU_PTR_TOUCH_DOWN))
    return false;
  return GameTouch::HitsAlongMovement(target, prev, cur, d, step);
}

void PauseTimeline(Actor* actor) {
  REventTable* t = actor ? actor->GetTimeline() : nullptr;
  if (!t) return;
  t->SetPlayMode(0);
  t->SetFramerate(0);
}

f32 PropEulerAngle(const Actor* actor, s32 axis) {
  RVector e;
  actor->GetTransform().transform.rotation.ToEuler(e);
  return axis == 0 ? e.x : axis == 1 ? e.y : e.z;
}

void SetPropEulerAngle(Actor* actor, s32 axis, f32 angle) {
  static void (RPivot::*const kSetRot[3])(f32) = {&RPivot::SetRotX, &RPivot::SetRotY, &RPivot::SetRotZ};
  RPivot& node = actor->GetTransform();
  (node.*kSetRot[axis == 0 ? 0 : axis == 1 ? 1 : 2])(angle);
  node.flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
}

void RestartTimeline(Actor* actor) {
  REventTable* t = actor ? actor->GetTimeline() : nullptr;
  if (!t) return;
  t->SetFramerate(60);
  actor->SetTimelineState(0);
  t->SetTime(0.0f, true, true);
  actor->SetTimelineState(TIMELINE_RUNNING);
}
