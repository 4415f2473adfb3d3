/*
 * Implements the engine's widget menu behaviours: each is a BehaviorData class whose handlers and
 * conditions fill a constant state table, and Make pairs a table with a new data object in a
 * CBehavior that the registry's factories return. The widgets read the menu's template (value,
 * confirm and action callbacks, "ExtraValue", sounds), its pointer bits and the touch position,
 * take values from signals on their channel and remove them once read, and queue actions in the
 * current screen's MenuProps through the shared steps of MenuButtonAIs.h. The helpers at the end
 * reach a running widget's data by comparing the behaviour's state table with that widget's own
 * table, so only a menu started from that table is changed.
 */
#include "engine/scene/MenuWidgetAIs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/DB.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/RSound.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Culling.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RMesh.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/RTexture.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Channel.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/ProcessManager.h"

namespace {

Menu* M(void* owner) { return static_cast<Menu*>(owner); }
NodeMenu* T(Menu* m) { return m->GetMenuTemplate(); }

// The logical parent when it is a menu; a parent of another class counts as
// none.
Menu* MenuParent(Actor* a) {
  Actor* p = a ? a->GetParent() : nullptr;
  return (p && p->GetClassId() == CLASS_MENU) ? static_cast<Menu*>(p) : nullptr;
}

// The value callback of the menu's "OnValue" (set: >= 0).
bool HasValue(Menu* m) { return T(m)->OnValue >= 0; }
// Each caller in this file tests HasValue first. The two arguments vary by widget: (-1, upper end)
// for a reading, (0, 0) for a plain value, or a knob's position and rail length.
f32 Value(Menu* m, f32 a, f32 b) { return T(m)->GetValueCallback()(a, b); }

// The widgets' queue step: the menu's action when nothing is pending.
void QueueIfIdle(Menu* m) { MenuAI_Queue(m, 0, false); }

// The signal addressed to the menu on its channel, or null.
Signal* WaitingSignal(Menu* m) {
  Channel* c = m->GetChannel();
  return c ? c->GetSignal(m) : nullptr;
}
// The first four bytes are copied rather than cast, so the signal data needs no particular
// alignment.
s32 SignalS32(const Signal* s) {
  s32 v;
  std::memcpy(&v, s->GetData(), sizeof v);
  return v;
}
f32 SignalF32(const Signal* s) {
  f32 v;
  std::memcpy(&v, s->GetData(), sizeof v);
  return v;
}
// With no channel the signal stays where it is.
void Consume(Menu* m, Signal* s) {
  if (Channel* c = m->GetChannel()) c->RemoveSignal(s);
}

// -1 on either axis, stored as all bits set, means no touch position.
bool TouchValid(const RTouchPos& p) {
  return static_cast<u32>(p.x) != 0xFFFFFFFFu && static_cast<u32>(p.y) != 0xFFFFFFFFu;
}

// Clears two transform flag bits and rebuilds the world matrix at once, so a position written this
// frame is already in the matrix used to draw it.
void Recompute(Actor* a) {
  a->GetTransform().flags &= static_cast<u16>(~0x0401u);
  a->GetTransform().UpdateWorld();
}

// The actor with or without every parent above it shown.
void ShowWithParents(Actor* a, bool show) {
  // Stops after Actor::kParentChainLimit actors even when the chain goes on.
  for (s32 n = 0; a && n < Actor::kParentChainLimit; ++n, a = a->GetParent()) a->Show(show, false);
}

// Transitions are {condition, time, next state}: kNever names state -1, while kTo0 and kTo1 name
// state 0 or 1 with no condition.
const BehaviorTransition kNever[] = {{nullptr, -1.0f, -1}};
const BehaviorTransition kTo0[] = {{nullptr, 0.0f, 0}};
const BehaviorTransition kTo1[] = {{nullptr, 0.0f, 1}};

template <class D, size_t N>
CBehavior* Make(const BehaviorState (&states)[N]) {
  // The state count is the array length deduced by the template, and each behaviour gets its own
  // new data object of type D.
  return new CBehavior(states, static_cast<u8>(N), new D);
}

// "AiMenuProgressBar": an animated image whose frames are fill levels.
class ProgressBar : public MenuButtonAI {
 public:
  // m_last is the index of the last frame: a texture of 11 frames gives 10. No texture, or one
  // without frames, disables the behaviour and clears m_texture so Refresh returns at once.
  void Start(void* owner) {
    Menu* m = M(owner);
    m_texture = m->GetMainTexture();
    m_last = m_texture ? m_texture->GetFrameCount() - 1 : -1;
    if (m_last < 0) {
      LogError(LOG_LEVELS, "ERROR: MenuProgressBar has no texture assigned!");
      m->EnableBehavior(false, false);
      m_texture = nullptr;
      return;
    }
    // Without a value callback the bar starts on frame 0.
    m_shown = HasValue(m) ? Frame(m) : 0;
    m_texture->SetCurrentFrame(m_shown);
    m->userTime = 0.0f;
    m->SetPhase(MENU_PHASE_ENTERING);
  }
  void Refresh(void* owner) {
    Menu* m = M(owner);
    if (!m_texture || !HasValue(m)) return;
    // Set in every update: the image's own timeline steps the frames too,
    // before the behaviour runs.
    m_shown = Frame(m);
    m_texture->SetCurrentFrame(m_shown);
  }
  s32 HasVoice(void* owner) { return T(M(owner))->MenuID >= 0; }
  // Only MenuID 0 registers itself as the screen's option menu on entry and starts selected; other
  // voices go to the deselected state.
  s32 EnteredFirst(void* owner) {
    Menu* m = M(owner);
    if (m->GetPhase() != MENU_PHASE_ENTERED || T(m)->MenuID != 0) return 0;
    if (MenuProps* props = MenuAI_Props()) props->SetOptionMenu(m);
    return 1;
  }
  s32 EnteredOther(void* owner) {
    Menu* m = M(owner);
    return m->GetPhase() == MENU_PHASE_ENTERED && T(m)->MenuID != 0;
  }
  // Without a screen record the bar counts as not picked.
  s32 Unpicked(void* owner) {
    MenuProps* props = MenuAI_Props();
    return !props || T(M(owner))->MenuID != props->GetConfirmedVoice();
  }
  s32 Repicked(void* owner) {
    Menu* m = M(owner);
    MenuProps* props = MenuAI_Props();
    if (!props || T(m)->MenuID != props->GetConfirmedVoice()) return 0;
    MenuAI_PlaySfx(T(m)->selectionSfx);
    props->SetOptionMenu(m);
    return 1;
  }
  s32 GetShown() const { return m_shown; }

 private:
  // The callback's value rounded up, within the image's frames.
  s32 Frame(Menu* m) const {
    // The callback gets (-1, last frame) and its answer is rounded up and held within the frames:
    // with m_last 10, 3.2 gives frame 4, 12 gives 10, and -0.5 rounds to -0.0, which passes the
    // test and casts to frame 0.
    const f32 v = std::ceil(Value(m, -1.0f, static_cast<f32>(m_last)));
    if (!(v >= 0.0f)) return 0;  // NaN as well
    if (v >= static_cast<f32>(m_last)) return m_last;
    return static_cast<s32>(v);
  }
  RTexture* m_texture = nullptr;
  s32 m_last = 0;
  s32 m_shown = 0;
};

// "AiMenuAnalogTachometer": the second mesh of a 3D menu turned by a value.
class Tachometer : public BehaviorData {
 public:
  void Start(void* owner) {
    Menu* m = M(owner);
    // The needle is image 1, so a menu with fewer than two images disables the behaviour.
    if (m->GetImageCount() >= 2) {
      // The template's ExtraValue, negated and scaled by a fixed factor, becomes the second
      // argument of every value call.
      m_base = -T(m)->ExtraValue * 0.017453292f;
      m_needle = m->GetImage(1);
    } else {
      LogError(LOG_LEVELS, "ERROR: MENUANALOGTACH pointer gfx not found!");
      m->EnableBehavior(false, false);
    }
  }
  void Loop(void* owner) {
    Menu* m = M(owner);
    if (HasValue(m)) {
      // Without a value callback the angle stays at its last value.
      const f32 a = Value(m, -1.0f, m_base);
      if (a != m_angle) m_angle = a;
    }
    if (!m_needle) return;
    if (m->Is2D()) {
      // A 2D menu has no needle mesh to turn.
      R_ASSERT(0&&"Not implemented");
      return;
    }
    DrawNeedle(m);
  }
  f32 GetAngle() const { return m_angle; }

 private:
  // The needle just in front of the screen plane, at the menu's whole
  // pixel, turned by the angle about z, in the display table.
  void DrawNeedle(Menu* m) {
    // Clip mask, active buffer and matrix are each saved or known before the needle is drawn and
    // restored afterwards, so later drawing in the frame sees them unchanged.
    const u16 clip = BlueRoses::GetClipMask();
    BlueRoses::SetActiveBuffer(1);
    BlueRoses::SetClipMask(0);
    f32 saved[12];
    BlueRoses::GetMatrix43(saved);
    RMatrix world = m->GetTransform().world;
    world.t[0] = std::trunc(world.t[0]);
    world.t[1] = std::trunc(world.t[1]);
    world.t[2] *= 0.995f;
    BlueRoses::LoadMatrix43Plain(nullptr);
    BlueRoses::MultMatrix43(&world);
    Rotmatrix turn;
    turn.SetRotZ(m_angle);
    BlueRoses::MultMatrix33(&turn);
    NodeEvent* t = m->GetTemplate();
    // The template's draw priority, or 0 without a template.
    static_cast<RMesh*>(m_needle)->Draw(t ? t->Priority : 0u);
    BlueRoses::LoadMatrix43(saved);
    BlueRoses::SetActiveBuffer(0);
    BlueRoses::SetClipMask(clip);
  }
  void* m_needle = nullptr;
  f32 m_base = 0.0f;
  f32 m_angle = 0.0f;
};

// "AiMenu3DScissor".
class Scissor : public BehaviorData {
 public:
  void Clip(void* owner) {
    // The menu's rectangle is in centred pixels, y up; the scissor counts
    // from the screen's top-left corner.
    s16 r[4];
    M(owner)->GetScissorRect(r);
    BlueRoses::SetScissor(r[0], r[1], r[2], r[3]);
  }
};

// "AiMenuRotate".
class Rotate : public BehaviorData {
 public:
  void Turn(void* owner) {
    Menu* m = M(owner);
    if (!HasValue(m)) return;
    RPivot& node = m->GetTransform();
    node.transform.rotation.SetRotZ(Value(m, -1.0f, T(m)->ExtraValue));
    node.flags &= static_cast<u16>(~0x0002u);
  }
};

// "AiMenuRandomText".
class RandomText : public BehaviorData {
 public:
  void Pick(void* owner) {
    Menu* m = M(owner);
    // With OptNum n the random word is scaled to 0..n-1 and rounded by adding half of 65536 before
    // the shift: n = 3 and r = 32768 give (65536 + 32768) >> 16 = 1; n = 1 always gives 0.
    const u32 n = T(m)->OptNum;
    if (n >= 1) {
      const u32 r = GetRandom().Get(65535);
      m->SetOption(static_cast<s8>((r * (n - 1) + 32768) >> 16), false);
      m->RefreshText(false);
    }
    // Disabled after the first run, so the option is picked once; with OptNum 0 nothing changes.
    m->EnableBehavior(false, false);
  }
};

// "AiDragNDrop", "AiDragNDropH", "AiDragNDropV".
class DragNDrop : public BehaviorData {
 public:
  // Free drag.
  void KeepPress(void*) { Touch(m_press); }
  // Runs every frame of the drag state, so the menu tracks the touch.
  void Follow(void* owner) {
    Touch(m_current);
    M(owner)->GetTransform().SetScreenPosV(m_current);
  }
  // The drop moves the menu only when the touch has a position that RTouch accepts; the action is
  // queued in either case when nothing is pending.
  void DropAndQueue(void* owner) {
    Menu* m = M(owner);
    m_drop[0] = m_current[0];
    m_drop[1] = m_current[1];
    const RTouchPos p = {m_drop[0], m_drop[1]};
    if (TouchValid(p) && RTouch::IsValid(p)) m->GetTransform().SetScreenPosV(m_drop);
    QueueIfIdle(m);
  }
  // The selection sound marks the start of the drag.
  s32 TouchDown(void* owner) {
    Menu* m = M(owner);
    if (!(m->GetPointerBits() & MENU_PTR_TOUCH_DOWN)) return 0;
    MenuAI_PlaySfx(T(m)->selectionSfx);
    return 1;
  }
  // A release edge over the menu: touch down in the previous frame, up in this one, pointer still
  // over it.
  s32 ReleasedOver(void* owner) {
    Menu* m = M(owner);
    const bool released = (m->GetPrevPointerBits() & MENU_PTR_TOUCH_DOWN) && !(m->GetPointerBits() & MENU_PTR_TOUCH_DOWN) &&
                          (m->GetPointerBits() & MENU_PTR_OVER);
    if (released) MenuAI_PlaySfx(T(m)->actionSfx);
    return released;
  }

  // Rails.
  void RailStartH(void* owner) { RailStart(owner, true); }
  void RailStartV(void* owner) { RailStart(owner, false); }
  // The knob is held on its rail's line and between its ends, and the value callback gets the
  // 1-based offset and the rail length: a rail from x 100 to 300 with the touch at x 150 calls
  // (51, 200). The callback's answer is not used.
  void FollowRail(void* owner) {
    Menu* m = M(owner);
    Touch(m_current);
    if (m_horizontal) {
      m_current[1] = m_min[1];
      m_current[0] = Clamp(m_current[0], m_min[0], m_max[0]);
      if (HasValue(m))
        Value(m, static_cast<f32>(m_current[0] - m_min[0] + 1), static_cast<f32>(m_max[0] - m_min[0]));
    } else {
      m_current[0] = m_min[0];
      m_current[1] = Clamp(m_current[1], m_min[1], m_max[1]);
      if (HasValue(m))
        Value(m, static_cast<f32>(m_current[1] - m_min[1] + 1), static_cast<f32>(m_max[1] - m_min[1]));
    }
    m->GetTransform().SetScreenPosV(m_current);
    Recompute(m);
  }
  // A -1 position means no touch was read, and the knob stays where FollowRail left it.
  void Settle(void* owner) {
    Menu* m = M(owner);
    m_drop[0] = m_current[0];
    m_drop[1] = m_current[1];
    if (m_drop[0] != -1 && m_drop[1] != -1) {
      if (m_horizontal) {
        m_drop[1] = m_min[1];
        m_drop[0] = Clamp(m_drop[0], m_min[0], m_max[0]);
      } else {
        m_drop[0] = m_min[0];
        m_drop[1] = Clamp(m_drop[1], m_min[1], m_max[1]);
      }
      m->GetTransform().SetScreenPosV(m_drop);
    }
    Recompute(m);
  }
  s32 TouchStarted(void* owner) {
    if (!M(owner)->IsTouchStarted()) return 0;
    LogInfo(LOG_LEVELS, "MENUDRAGNDROP_OnPress!");
    return 1;
  }
  // Anything other than a touch still held on an idle touch screen ends the drag, a screen change
  // or a screen without touch included.
  s32 TouchLetGo(void* owner) {
    const s32 screen = Process_GetScreen(PROCESS_SELECT_CURRENT);
    const bool held = screen >= 0 && Process_IsTouchScreen(screen) && Process_IsIdle(PROCESS_SELECT_CURRENT) &&
                      RTouch::IsTouching();
    if (held) return 0;
    LogInfo(LOG_LEVELS, "MENUDRAGNDROP_OnRelease!");
    MenuAI_PlaySfx(T(M(owner))->actionSfx);
    return 1;
  }

 private:
  static constexpr f32 kRailLimit = 65536.0f;  // pixels
  static s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
  // A finite pixel sum truncated into s32, its ends where it lies beyond.
  static s32 HeldPixel(f64 v) {
    if (v <= static_cast<f64>(INT32_MIN)) return INT32_MIN;
    if (v >= static_cast<f64>(INT32_MAX)) return INT32_MAX;
    return static_cast<s32>(v);
  }
  static void Touch(s32 out[2]) {
    RTouchPos p;
    RTouch::GetPos(&p);
    out[0] = p.x;
    out[1] = p.y;
  }
  void RailStart(void* owner, bool horizontal) {
    Menu* m = M(owner);
    m_horizontal = horizontal ? 1 : 0;
    m_vertical = horizontal ? 0 : 1;
    // Without a value callback the rail keeps both ends at 0 and the knob stays put.
    if (!HasValue(m)) return;
    s32 p[2] = {0, 0};
    m->GetTransform().GetScreenPos(p);
    m_min[0] = m_max[0] = p[0];
    m_min[1] = m_max[1] = p[1];
    // The rail's length is the level's "ExtraValue", any f32: held to a
    // length no screen reaches (a non-finite one counts as 0) before it joins
    // the pixels, and the knob's place is held within s32 too.
    f32 extra = T(m)->ExtraValue;
    extra = std::isfinite(extra) ? std::fmax(-kRailLimit, std::fmin(extra, kRailLimit)) : 0.0f;
    const f32 v = Value(m, -1.0f, extra);
    const s32 a = horizontal ? 0 : 1;
    // The rail runs from the menu's screen position along its axis by the held length: x 100 and
    // ExtraValue 200 give an end at 300, and ExtraValue 1e9 is held to 65536 first.
    m_max[a] = HeldPixel(static_cast<f64>(m_min[a]) + std::trunc(extra));
    // The knob starts at the callback's value past the rail's start, e.g. 50 puts it at x 150; a
    // non-finite value puts it at the start.
    p[a] = std::isfinite(v) ? HeldPixel(static_cast<f32>(m_min[a]) + v) : m_min[a];
    m->GetTransform().SetScreenPosV(p);
    Recompute(m);
  }
  s32 m_min[2] = {0, 0};
  s32 m_max[2] = {0, 0};
  s32 m_press[2] = {-1, -1};
  s32 m_current[2] = {-1, -1};
  s32 m_drop[2] = {-1, -1};
  u8 m_horizontal = 0;
  u8 m_vertical = 0;
};

// "AiDownNLock".
class DownNLock : public BehaviorData {
 public:
  void KeepPress(void*) { Touch(m_press); }
  void LockAndQueue(void* owner) {
    Touch(m_lock);
    // The action is queued only when a touch position was read.
    if (static_cast<u32>(m_lock[0]) != 0xFFFFFFFFu && static_cast<u32>(m_lock[1]) != 0xFFFFFFFFu)
      QueueIfIdle(M(owner));
  }
  s32 Pressed(void* owner) { return (M(owner)->GetPointerBits() & MENU_PTR_PRESSED) != 0; }
  s32 ReleasedOver(void* owner) {
    Menu* m = M(owner);
    return (m->GetPrevPointerBits() & MENU_PTR_TOUCH_DOWN) && !(m->GetPointerBits() & MENU_PTR_TOUCH_DOWN) &&
           (m->GetPointerBits() & MENU_PTR_OVER);
  }
  s32 PointerOff(void* owner) { return !(M(owner)->GetPointerBits() & MENU_PTR_OVER); }

 private:
  static void Touch(s32 out[2]) {
    RTouchPos p;
    RTouch::GetPos(&p);
    out[0] = p.x;
    out[1] = p.y;
  }
  s32 m_press[2] = {-1, -1};
  s32 m_lock[2] = {-1, -1};
};

// "AiMenuLookSelected".
class LookSelected : public BehaviorData {
 public:
  void Receiver(void* owner) { MenuAI_MarkChannel(M(owner), CHANNEL_RECEIVE); }
  // The signal's first four bytes become the option, truncated to s8, and the text is refreshed;
  // one signal is taken per frame.
  void FromSignal(void* owner) {
    Menu* m = M(owner);
    Signal* s = WaitingSignal(m);
    if (!s) return;
    m->SetOption(static_cast<s8>(SignalS32(s)), false);
    m->RefreshText(false);
    Consume(m, s);
  }
};

// "AiMenuPlaceHolderTarget": a drop target for its parent, the dragged menu.
class PlaceHolderTarget : public BehaviorData {
 public:
  void LookNormal(void* owner) { M(owner)->SetImageState(0); }
  void LookSelectedState(void* owner) { M(owner)->SetImageState(1); }
  void Snap(void* owner) { SnapParent(M(owner)); }
  // The parent snaps even with an action pending; the sound and the queue wait until nothing is
  // pending.
  void SnapAndQueue(void* owner) {
    Menu* m = M(owner);
    SnapParent(m);
    MenuProps* props = MenuAI_Props();
    if (props && props->HasPendingAction()) return;
    MenuAI_PlaySfx(T(m)->actionSfx);
    MenuAI_Queue(m, 0, false);
  }
  s32 NotBothOver(void* owner) { return !BothOver(owner); }
  s32 BothOver(void* owner) {
    Menu* m = M(owner);
    Menu* parent = MenuParent(m);
    if (!parent) {
      LogError(LOG_LEVELS, "Error: A 'PlaceHolder' menu must be linked to a 'Drag & drop' menu");
      return 0;
    }
    // This menu's pointer bits are refreshed before they are compared with the parent's.
    m->UpdatePointer();
    return (m->GetPointerBits() & MENU_PTR_OVER) && (parent->GetPointerBits() & MENU_PTR_OVER);
  }
  // The parent's screen position is tested against this menu's image mask, but only once the touch
  // is no longer held on an idle touch screen.
  s32 DroppedOn(void* owner) {
    Menu* m = M(owner);
    Menu* parent = MenuParent(m);
    if (!parent) return 0;
    s32 p[2] = {0, 0};
    parent->GetTransform().GetScreenPos(p);
    if (TouchingOnIdleScreen()) return 0;
    return m->HitImage(m->GetMask(), p) != 0;
  }
  // With a confirm callback its answer alone decides; otherwise the touch must be held on an idle
  // touch screen with this menu clicked and its parent not.
  s32 Confirmed(void* owner) {
    Menu* m = M(owner);
    NodeMenu* t = T(m);
    if (t->OnConfirmAction >= 0) return t->GetConfirmCallback()(m) != 0;
    Menu* parent = MenuParent(m);
    return TouchingOnIdleScreen() && m->IsClicked() && !(parent && parent->IsClicked());
  }
  // Touching the dragged parent again while this target is not touched sends the state back to
  // select.
  s32 PickedAgain(void* owner) {
    Menu* m = M(owner);
    Menu* parent = MenuParent(m);
    return parent && (parent->GetPointerBits() & MENU_PTR_TOUCH_DOWN) && !(m->GetPointerBits() & MENU_PTR_TOUCH_DOWN);
  }

 private:
  static bool TouchingOnIdleScreen() {
    const s32 screen = Process_GetScreen(PROCESS_SELECT_CURRENT);
    return screen >= 0 && Process_IsTouchScreen(screen) && Process_IsIdle(PROCESS_SELECT_CURRENT) &&
           RTouch::IsTouching();
  }
  static void SnapParent(Menu* m) {
    Menu* parent = MenuParent(m);
    if (!parent) {
      LogError(LOG_LEVELS, "Error: A 'PlaceHolder - Target' menu must be linked to a 'Drag & drop' menu");
      return;
    }
    parent->GetTransform().transform.position = m->GetTransform().transform.position;
    parent->GetTransform().flags &= static_cast<u16>(~0x0001u);
  }
};

// "AiStatusBar": the parents above show how many segments the value fills.
class StatusBar : public BehaviorData {
 public:
  void Segments(void* owner) {
    Menu* m = M(owner);
    // The value is truncated to s32, then to s8; without a callback it is -1. The parents are
    // changed only when this differs from the last value.
    s32 v = HasValue(m) ? static_cast<s8>(static_cast<s32>(Value(m, 0.0f, 0.0f))) : -1;
    if (v == m_last) return;
    m_last = v;
    s32 n = 0;
    for (Menu* p = MenuParent(m); p && n < Actor::kParentChainLimit; p = MenuParent(p), ++n) {
      // Each parent up the chain gets one less: with value 3 and four menu parents the first two
      // see 2 and 1 and show image state 0, the next two see 0 and -1 and show state 2.
      --v;
      p->SetImageState(v > 0 ? 0 : 2);
    }
  }

 private:
  s32 m_last = -1;
};

// "AiMenuChangeMeshOnSignal": the image (or scene) named by a signal.
class ChangeMeshOnSignal : public BehaviorData {
 public:
  // Without a channel, or when the menu is not one of its members, the actor is deactivated.
  void Receiver(void* owner) {
    Menu* m = M(owner);
    Channel* c = m->GetChannel();
    if (!c) {
      LogError(LOG_LEVELS, "%s: Menu with ReceiveText behaviour need a channel! Actor will be disabled", m->GetName());
      m->Deactivate();
      return;
    }
    if (!c->FindMember(m)) {
      LogError(LOG_LEVELS, "%s: Can't find Menu into the channel! Actor will be disabled", m->GetName());
      m->Deactivate();
      return;
    }
    MenuAI_MarkChannel(m, CHANNEL_RECEIVE);
  }
  void FromSignal(void* owner) {
    Menu* m = M(owner);
    Signal* s = WaitingSignal(m);
    if (!s) return;
    // Two pointer-sized slots: the name, then the folder. A signal of
    // another size (a voice's number, a duration, a text) holds no such
    // pointers: read as names they would be wild addresses. It is dropped,
    // so that it does not stand in for a later one of its sender.
    const char* slots[2];
    if (s->GetSize() != sizeof slots) {
      LogError(LOG_LEVELS, "%s: a signal of %u bytes on its channel does not name an image (%u bytes); dropped",
               m->GetName(), s->GetSize(), static_cast<u32>(sizeof slots));
      Consume(m, s);
      return;
    }
    std::memcpy(slots, s->GetData(), sizeof slots);
    // A null name slot is read as the empty string and a null folder as "/menu".
    const char* name = slots[0] ? slots[0] : "";
    // The directory is pushed before the change and popped after the load, so the caller's current
    // directory is restored.
    RFile::PushDir(false);
    RFile::ChangeDir(slots[1] ? slots[1] : "/menu", false);
    if (T(m)->bImage)
      m->SetImage(Hash(name));
    else
      m->SetMesh(Hash(name));
    RFile::PopDir(false);
  }
};

// "AiSlideBar": the bar slides from its place to its parent's when a signal
// gives the duration.
class SlideBar : public BehaviorData {
 public:
  // Without a parent or a channel the behaviour is disabled. Otherwise the rest position is kept,
  // the target is the parent's position truncated, and the bar stays hidden with its parents until
  // a signal arrives.
  void Start(void* owner) {
    Menu* m = M(owner);
    Actor* parent = m->GetParent();
    if (!parent) {
      LogError(LOG_LEVELS, "SlideBar AI needs a super");
      m->EnableBehavior(false, false);
      return;
    }
    if (!m->GetChannel()) {
      LogError(LOG_LEVELS, "SlideBar AI needs a Channel");
      m->EnableBehavior(false, false);
      return;
    }
    MenuAI_MarkChannel(m, CHANNEL_RECEIVE);
    const RVector& pos = m->GetTransform().transform.position;
    m_rest[0] = m_current[0] = pos.x;
    m_rest[1] = m_current[1] = pos.y;
    m_rest[2] = m_current[2] = pos.z;
    const RVector& target = parent->GetTransform().transform.position;
    m_target[0] = std::trunc(target.x);
    m_target[1] = std::trunc(target.y);
    m_distance[0] = target.x - m_rest[0];
    m_distance[1] = target.y - m_rest[1];
    parent->Hide(false);
    ShowWithParents(m, false);
  }
  s32 Signalled(void* owner) {
    Menu* m = M(owner);
    Signal* s = WaitingSignal(m);
    if (!s) return 0;
    // The signal's four bytes are the slide's duration in seconds.
    SetDuration(SignalF32(s));
    ShowWithParents(m, true);
    if (Actor* parent = m->GetParent()) parent->Hide(false);
    Consume(m, s);
    return 1;
  }
  void Slide(void* owner) {
    Menu* m = M(owner);
    for (s32 i = 0; i < 2; ++i) {
      // Each axis moves by speed times frame time and lands on the target when the gap left is
      // smaller than the step, so it never passes the target.
      const f32 step = m_speed[i] * RTimer::frameTime;
      if (std::fabs(m_target[i] - m_current[i]) < std::fabs(step))
        m_current[i] = m_target[i];
      else
        m_current[i] += step;
    }
    RVector& pos = m->GetTransform().transform.position;
    // Arrival is tested on whole pixels; then the bar goes back to its rest position, hides,
    // counts the arrival and returns to state 0, whose Start reads the rest and target positions
    // again.
    if (std::trunc(m_current[0]) == std::trunc(m_target[0]) && std::trunc(m_current[1]) == std::trunc(m_target[1])) {
      pos.x = m_rest[0];
      pos.y = m_rest[1];
      pos.z = m_rest[2];
      Recompute(m);
      m->GetBehavior()->SetState(0);
      ShowWithParents(m, false);
      m_arrivals++;
      return;
    }
    pos.x = m_current[0];
    pos.y = m_current[1];
    pos.z = m_current[2];
    Recompute(m);  // drawn where it is now
  }
  s32 GetArrivals() const { return m_arrivals; }
  // Only the target changes; the speed still comes from the distance Start measured.
  void SetTarget(f32 x, f32 y) {
    m_target[0] = x;
    m_target[1] = y;
    m_target[2] = 0.0f;
  }
  void SetDuration(f32 seconds) {
    m_duration = seconds;
    // 120 pixels over 2 seconds gives 60 pixels a second. A zero, negative or NaN duration leaves
    // speed 0 and puts the bar on the target, so the next Slide arrives at once.
    if (m_duration > 0.0f) {
      m_speed[0] = m_distance[0] / m_duration;
      m_speed[1] = m_distance[1] / m_duration;
    } else {
      // No time to slide: at the target at once.
      m_speed[0] = m_speed[1] = 0.0f;
      m_current[0] = m_target[0];
      m_current[1] = m_target[1];
    }
  }
  const f32* GetTarget() const { return m_target; }
  const f32* GetSpeed() const { return m_speed; }
  f32 GetDuration() const { return m_duration; }

 private:
  f32 m_rest[3] = {0, 0, 0};
  f32 m_current[3] = {0, 0, 0};
  f32 m_target[3] = {-1.0f, -1.0f, 0.0f};
  f32 m_duration = 0.0f;
  f32 m_distance[2] = {0, 0};
  f32 m_speed[2] = {0, 0};
  s32 m_arrivals = 0;
};

// "AiWiiPointer": a pad's pointer.
class WiiPointer : public BehaviorData {
 public:
  void ReadKeys(void* owner) {
    Menu* m = M(owner);
    if (ReadKeysOnly(m)) m->Show(true, false);
  }
  // The keys without showing the menu; false (and disabled) for a pad
  // index outside 0..3.
  bool ReadKeysOnly(Menu* m) {
    // Without aiData the pad and offsets keep their last values, 0 at first.
    if (DBRecord* data = T(m)->aiData) {
      m_pad = data->Get<s32, 13>("ControllerID");
      m_offset[0] = data->Get<s32, 13>("OffSetX");
      m_offset[1] = data->Get<s32, 13>("OffSetY");
    }
    if (m_pad < 0 || m_pad >= Input::kMaxPads) {
      LogError(LOG_LEVELS, "%s: AiWiiPointer: ControllerID %d is not a pad (0..3); disabled", m->GetName(), m_pad);
      m->EnableBehavior(false, false);
      return false;
    }
    return true;
  }
  s32 GetPad() const { return m_pad; }
  const s32* GetOffset() const { return m_offset; }
  void Follow(void* owner) {
    Menu* m = M(owner);
    Input* pad = Input::Get(m_pad);
    if (!pad) return;
    // The pad's pointer position plus the offsets; without a pad the menu stays where it is.
    m->GetTransform().SetScreenPos(pad->current.x + m_offset[0], pad->current.y + m_offset[1]);
    if (GetSystemState() == 10) m->Hide(false);
  }

 private:
  s32 m_pad = 0;
  s32 m_offset[2] = {0, 0};
};

// "AiCounter": counts the template's "ExtraValue" down by signalled amounts.
class Counter : public BehaviorData {
 public:
  void Start(void* owner) {
    Menu* m = M(owner);
    // A value callback's (0, 0) answer replaces ExtraValue as the starting count.
    if (HasValue(m)) T(m)->ExtraValue = Value(m, 0.0f, 0.0f);
    if (m->GetChannel()) MenuAI_MarkChannel(m, CHANNEL_RECEIVE);
  }
  void CountDown(void* owner) {
    Menu* m = M(owner);
    if (Signal* s = WaitingSignal(m)) {
      // One signal per frame subtracts its four bytes read as f32.
      T(m)->ExtraValue -= SignalF32(s);
      Consume(m, s);
    }
    MenuProps* props = MenuAI_Props();
    // While the count stays at or below 0 the action is queued on each frame with nothing pending,
    // so once the queued action has run it is queued again.
    if (T(m)->ExtraValue <= 0.0f && props && !props->HasPendingAction()) {
      MenuAI_PlaySfx(T(m)->actionSfx);
      MenuAI_Queue(m, 0, false);
    }
  }
};

// The music calls: the process manager's installed service, else the sound
// engine.
ProcessMusicService* MusicService() {
  // The installed service is read by putting null in and setting the returned service back.
  ProcessMusicService* s = Process_SetMusicService(nullptr);
  Process_SetMusicService(s);
  return s;
}
bool IsPlaying(const char* name) {
  ProcessMusicService* s = MusicService();
  return s ? s->IsMusicPlaying(name) : RSound::IsMusicPlaying(name);
}
void PlayMusic(const char* name, f32 fade) {
  if (ProcessMusicService* s = MusicService())
    s->PlayMusic(name, fade);
  else
    RSound::PlayMusic(name, fade);
}

// "Ai_ChangeMusic": each signal moves through the level's music list.
class ChangeMusic : public BehaviorData {
 public:
  void FromSignals(void* owner) {
    Menu* m = M(owner);
    LevelData* level = Process_GetCurLevelData();
    // Every waiting signal is consumed this frame before it is used, so a level without a music
    // list still drains them.
    while (Signal* s = WaitingSignal(m)) {
      const s32 step = SignalS32(s);
      Consume(m, s);
      if (!level || level->GetMusicList().empty()) continue;
      const std::vector<Hash>& list = level->GetMusicList();
      const s32 count = static_cast<s32>(list.size());
      // -1 when no listed track is playing; AiStepIndex turns it and the step into an index of the
      // list.
      s32 i = -1;
      for (s32 k = 0; k < count; ++k) {
        if (IsPlaying(list[static_cast<size_t>(k)].GetName())) {
          i = k;
          break;
        }
      }
      // The step is the level's word, any s32 (INT_MIN with nothing playing
      // would overflow a plain sum).
      i = AiStepIndex(i, step, count);
      PlayMusic(list[static_cast<size_t>(i)].GetName(), 0.3f);
    }
  }
};

// "Skip Boot Screen": the start screen's own action after a delay or a key.
class SkipBoot : public BehaviorData {
 public:
  void ReadKeys(void* owner) {
    Menu* m = M(owner);
    if (DBRecord* data = T(m)->aiData) {
      m_delay = data->Get<f32, 2>("ExecutionDelay");
      m_noButtons = data->Get<f32, 2>("NoButtonsTime");
    }
    // ExecutionDelay must exceed NoButtonsTime, else the assert fires.
    const f32 delayTime = m_delay, noButtonsTime = m_noButtons;
    R_ASSERT_MSG(delayTime>noButtonsTime, "MenuAi_SkipBoot: ExecutionDelay (==%0.2f) should be > NoButtonsTime (==%0.2f)",
                 static_cast<double>(delayTime), static_cast<double>(noButtonsTime));
  }
  s32 Skip(void* owner) {
    Menu* m = M(owner);
    // Nothing counts down while the menu has no action or the screen is changing.
    if (T(m)->OnAction == -1 || !Process_IsIdle(PROCESS_SELECT_CURRENT)) return 0;
    m_delay -= RTimer::frameTime;
    // Keys are ignored until the no-button time has run out: with delay 5 and no-button time 1, a
    // key at 0.5 s does nothing, a key at 2 s skips, and with no key the skip comes after 5 s.
    if (m_noButtons > 0.0f) {
      m_noButtons -= RTimer::frameTime;
    } else if (Input::AnyKeyPressed(Input::Get(0))) {
      return 1;
    }
    return m_delay < 0.0f;
  }
  void QueueAtOnce(void* owner) {
    Menu* m = M(owner);
    NodeMenu* t = T(m);
    MenuProps* props = MenuAI_Props();
    MenuProps* other = MenuAI_OtherProps();
    // Neither screen's record may have a pending action; both actions run at once, the extra one
    // with no actor.
    if (!props || props->HasPendingAction() || (other && other->HasPendingAction())) return;
    props->QueueAction(t->OnAction, m, t->GetActionParams(), 1);
    if (other && t->OnActionExtra != -1) other->QueueAction(t->OnActionExtra, nullptr, t->GetActionParamsExtra(), 1);
    // Disabled after queuing, so the start screen's action is queued once.
    m->EnableBehavior(false, false);
  }

 private:
  f32 m_delay = 0.0f;
  f32 m_noButtons = 0.0f;
};

// State tables.

typedef ProgressBar PB;
// A menu with a voice goes through the enter animation and selection states; one without goes
// straight to the plain refresh loop.
const BehaviorTransition kPbInit[] = {{AsCondition(&PB::HasVoice), -1.0f, 2}, {nullptr, 0.0f, 1}};
const BehaviorTransition kPbEnter[] = {{AsCondition(&PB::EnteredFirst), -1.0f, 3},
                                       {AsCondition(&PB::EnteredOther), -1.0f, 4}};
// Selected and deselected swap as the confirmed voice moves to or away from the bar's MenuID.
const BehaviorTransition kPbSelected[] = {{AsCondition(&PB::Unpicked), -1.0f, 4},
                                          {AsCondition(&PB::ExitWhenDisabled), -1.0f, 5}};
const BehaviorTransition kPbDeselected[] = {{AsCondition(&PB::Repicked), -1.0f, 3},
                                            {AsCondition(&PB::ExitWhenDisabled), -1.0f, 5}};
const BehaviorState kProgressBar[] = {{AsHandler(&PB::Start), kPbInit, 2, "AI_MENUPROGRESSBAR_INIT"},
                                      {AsHandler(&PB::Refresh), kNever, 1, "AI_MENUPROGRESSBAR_LOOP"},
                                      {AsHandler(&PB::EnterAnimation), kPbEnter, 2, "AI_MENUPROGRESSBAR_ENTER_ANIM"},
                                      {AsHandler(&PB::Refresh), kPbSelected, 2, "AI_MENUPROGRESSBAR_SELECTED"},
                                      {nullptr, kPbDeselected, 2, "AI_MENUPROGRESSBAR_DESELECTED"},
                                      {nullptr, kNever, 1, "AI_MENUPROGRESSBAR_EXIT_ANIM"}};

const BehaviorState kTachometer[] = {{AsHandler(&Tachometer::Start), kTo1, 1, "AI_MENUANALOGTACH_INIT"},
                                     {AsHandler(&Tachometer::Loop), kNever, 1, "AI_MENUANALOGTACH_LOOP"}};
const BehaviorState kScissor[] = {{AsHandler(&Scissor::Clip), kNever, 1, "AI_MENUSCISSOR_INIT"}};
const BehaviorState kRotate[] = {{AsHandler(&Rotate::Turn), kNever, 1, "AI_MENUANALOGTACH_LOOP"}};
const BehaviorState kRandomText[] = {{AsHandler(&RandomText::Pick), kNever, 1, "AI_MENURANDOMTEXT_INIT"}};

typedef DragNDrop DD;
const BehaviorTransition kDdLoop[] = {{AsCondition(&DD::TouchDown), -1.0f, 2}};
const BehaviorTransition kDdTo3[] = {{nullptr, 0.0f, 3}};
const BehaviorTransition kDdDrag[] = {{AsCondition(&DD::ReleasedOver), -1.0f, 4}};
const BehaviorState kDragNDrop[] = {{nullptr, kTo1, 1, "AI_MENUDRAGNDROP_INIT"},
                                    {nullptr, kDdLoop, 1, "AI_MENUDRAGNDROP_LOOP"},
                                    {AsHandler(&DD::KeepPress), kDdTo3, 1, "AI_MENUDRAGNDROP_DRAGSTART"},
                                    {AsHandler(&DD::Follow), kDdDrag, 1, "AI_MENUDRAGNDROP_DRAG"},
                                    {AsHandler(&DD::DropAndQueue), kTo1, 1, "AI_MENUDRAGNDROP_DROP"}};
// The rails start dragging on a touch started on the menu rather than on its touch-down bit.
const BehaviorTransition kRailLoop[] = {{AsCondition(&DD::TouchStarted), -1.0f, 2}};
const BehaviorTransition kRailDrag[] = {{AsCondition(&DD::TouchLetGo), -1.0f, 4}};
const BehaviorState kDragH[] = {{AsHandler(&DD::RailStartH), kTo1, 1, "AI_MENUDNDFIX_INIT"},
                                {nullptr, kRailLoop, 1, "AI_MENUDNDFIX_LOOP"},
                                {AsHandler(&DD::KeepPress), kDdTo3, 1, "AI_MENUDNDFIX_DRAGSTART"},
                                {AsHandler(&DD::FollowRail), kRailDrag, 1, "AI_MENUDNDFIX_DRAG"},
                                {AsHandler(&DD::Settle), kTo1, 1, "AI_MENUDNDFIX_DROP"}};
const BehaviorState kDragV[] = {{AsHandler(&DD::RailStartV), kTo1, 1, "AI_MENUDNDFIX_INIT"},
                                {nullptr, kRailLoop, 1, "AI_MENUDNDFIX_LOOP"},
                                {AsHandler(&DD::KeepPress), kDdTo3, 1, "AI_MENUDNDFIX_DRAGSTART"},
                                {AsHandler(&DD::FollowRail), kRailDrag, 1, "AI_MENUDNDFIX_DRAG"},
                                {AsHandler(&DD::Settle), kTo1, 1, "AI_MENUDNDFIX_DROP"}};

const BehaviorTransition kDlWait[] = {{AsCondition(&DownNLock::Pressed), -1.0f, 2}};
// A release over the menu returns to waiting without an action; the pointer leaving the menu while
// it is held locks and queues.
const BehaviorTransition kDlDown[] = {{AsCondition(&DownNLock::ReleasedOver), -1.0f, 1},
                                      {AsCondition(&DownNLock::PointerOff), -1.0f, 3}};
const BehaviorState kDownNLock[] = {{nullptr, kTo1, 1, "AI_MENUDOWNNLOCK_INIT"},
                                    {nullptr, kDlWait, 1, "AI_MENUDOWNNLOCK_WAIT"},
                                    {AsHandler(&DownNLock::KeepPress), kDlDown, 2, "AI_MENUDOWNNLOCK_DOWN"},
                                    {AsHandler(&DownNLock::LockAndQueue), kTo1, 1, "AI_MENUDOWNNLOCK_LOCKED"}};

const BehaviorState kLookSelected[] = {{AsHandler(&LookSelected::Receiver), kTo1, 1, "AI_MENU_LookSelected_INIT"},
                                       {AsHandler(&LookSelected::FromSignal), kNever, 1, "AI_MENU_LookSelected_CHANGE"}};

typedef PlaceHolderTarget PH;
// Losing either pointer returns to state 0, which restores look 0 before waiting again.
const BehaviorTransition kPhLoop[] = {{AsCondition(&PH::NotBothOver), -1.0f, 0}, {AsCondition(&PH::BothOver), -1.0f, 2}};
const BehaviorTransition kPhSelect[] = {{AsCondition(&PH::NotBothOver), -1.0f, 0},
                                        {AsCondition(&PH::DroppedOn), -1.0f, 3}};
const BehaviorTransition kPhDropped[] = {{AsCondition(&PH::Confirmed), -1.0f, 4},
                                         {AsCondition(&PH::PickedAgain), -1.0f, 2}};
const BehaviorState kPlaceHolder[] = {{AsHandler(&PH::LookNormal), kTo1, 1, "AI_MENUPLACEHOLDERTARGET_INIT"},
                                      {nullptr, kPhLoop, 2, "AI_MENUPLACEHOLDERTARGET_LOOP"},
                                      {AsHandler(&PH::LookSelectedState), kPhSelect, 2, "AI_MENUPLACEHOLDERTARGET_SELECT"},
                                      {AsHandler(&PH::Snap), kPhDropped, 2, "AI_MENUPLACEHOLDERTARGET_DROPPEDIN"},
                                      {AsHandler(&PH::SnapAndQueue), kTo0, 1, "AI_MENUPLACEHOLDERTARGET_ACTION"}};

const BehaviorState kStatusBar[] = {{nullptr, kTo1, 1, "AI_MENUSTATUSBAR_INIT"},
                                    {AsHandler(&StatusBar::Segments), kTo1, 1, "AI_MENUSTATUSBAR_LOOP"}};
const BehaviorState kChangeMesh[] = {
    {AsHandler(&ChangeMeshOnSignal::Receiver), kTo1, 1, "AI_ChangeMeshOnSignal_INIT"},
    {AsHandler(&ChangeMeshOnSignal::FromSignal), kTo1, 1, "AI_ChangeMeshOnSignal_LOOP"}};

const BehaviorTransition kSlWait[] = {{AsCondition(&SlideBar::Signalled), -1.0f, 2}};
const BehaviorState kSlideBar[] = {{AsHandler(&SlideBar::Start), kTo1, 1, "AI_SLIDEBAR_INIT"},
                                   {nullptr, kSlWait, 1, "AI_SLIDEBAR_WAIT"},
                                   {AsHandler(&SlideBar::Slide), kNever, 1, "AI_SLIDEBAR_ANIM"}};
const BehaviorState kWiiPointer[] = {{AsHandler(&WiiPointer::ReadKeys), kTo1, 1, "AI_WIIPOINTER_INIT"},
                                     {AsHandler(&WiiPointer::Follow), kNever, 1, "AI_WIIPOINTER_LOOP"}};
const BehaviorState kCounter[] = {{AsHandler(&Counter::Start), kTo1, 1, "AI_MENU_COUNTER_INIT"},
                                  {AsHandler(&Counter::CountDown), kNever, 1, "AI_MENU_COUNTER_CHANGE"}};
const BehaviorState kChangeMusic[] = {{AsHandler(&ChangeMusic::FromSignals), kNever, 1, "AI_CHANGEMUSIC_IDLE"}};
const BehaviorTransition kSbLoop[] = {{AsCondition(&SkipBoot::Skip), -1.0f, 2}};
const BehaviorState kSkipBoot[] = {{AsHandler(&SkipBoot::ReadKeys), kTo1, 1, "AI_MENU_SKIPBOOT_INIT"},
                                   {nullptr, kSbLoop, 1, "AI_MENU_SKIPBOOT_LOOP"},
                                   {AsHandler(&SkipBoot::QueueAtOnce), kNever, 1, "AI_MENU_SKIPBOOT_END"}};

}  // namespace

CBehavior* MenuAI_MakeProgressBar() { return Make<ProgressBar>(kProgressBar); }
CBehavior* MenuAI_MakeAnalogTachometer() { return Make<Tachometer>(kTachometer); }
CBehavior* MenuAI_MakeScissor() { return Make<Scissor>(kScissor); }
CBehavior* MenuAI_MakeRotate() { return Make<Rotate>(kRotate); }
CBehavior* MenuAI_MakeRandomText() { return Make<RandomText>(kRandomText); }
CBehavior* MenuAI_MakeDragNDrop() { return Make<DragNDrop>(kDragNDrop); }
CBehavior* MenuAI_MakeDragNDropH() { return Make<DragNDrop>(kDragH); }
CBehavior* MenuAI_MakeDragNDropV() { return Make<DragNDrop>(kDragV); }
CBehavior* MenuAI_MakeDownNLock() { return Make<DownNLock>(kDownNLock); }
CBehavior* MenuAI_MakeLookSelected() { return Make<LookSelected>(kLookSelected); }
CBehavior* MenuAI_MakePlaceHolderTarget() { return Make<PlaceHolderTarget>(kPlaceHolder); }
CBehavior* MenuAI_MakeStatusBar() { return Make<StatusBar>(kStatusBar); }
CBehavior* MenuAI_MakeChangeMeshOnSignal() { return Make<ChangeMeshOnSignal>(kChangeMesh); }
CBehavior* MenuAI_MakeSlideBar() { return Make<SlideBar>(kSlideBar); }
CBehavior* MenuAI_MakeCounter() { return Make<Counter>(kCounter); }
CBehavior* MenuAI_MakeChangeMusic() { return Make<ChangeMusic>(kChangeMusic); }
CBehavior* MenuAI_MakeSkipBoot() { return Make<SkipBoot>(kSkipBoot); }
CBehavior* MenuAI_MakeWiiPointer() { return Make<WiiPointer>(kWiiPointer); }

// ---- helpers on a running widget ---------------------------------------------

namespace {

// The data of the menu's behaviour when it runs that state table.
template <class D, size_t N>
D* WidgetData(Actor* menu, const BehaviorState (&states)[N]) {
  // Each widget's table is its own array, so the pointer comparison tells which widget the
  // behaviour runs: a horizontal and a vertical rail do not match each other.
  if (!menu || menu->GetClassId() != CLASS_MENU) return nullptr;
  CBehavior* b = menu->GetBehavior();
  if (!b || b->GetStates() != states) return nullptr;
  return static_cast<D*>(b->GetData());
}

}  // namespace

// False when the menu does not run the slide bar's table.
bool AiSlideBar_SetTarget(Actor* menu, f32 x, f32 y) {
  SlideBar* d = WidgetData<SlideBar>(menu, kSlideBar);
  if (d) d->SetTarget(x, y);
  return d != nullptr;
}

bool AiSlideBar_SetDuration(Actor* menu, f32 seconds) {
  SlideBar* d = WidgetData<SlideBar>(menu, kSlideBar);
  if (d) d->SetDuration(seconds);
  return d != nullptr;
}

bool AiSlideBar_Get(Actor* menu, f32 target[3], f32 speed[2], f32* duration) {
  const SlideBar* d = WidgetData<SlideBar>(menu, kSlideBar);
  if (!d) return false;
  if (target) std::memcpy(target, d->GetTarget(), 3 * sizeof(f32));
  if (speed) std::memcpy(speed, d->GetSpeed(), 2 * sizeof(f32));
  if (duration) *duration = d->GetDuration();
  return true;
}

bool AiWiiPointer_ReadKeys(Actor* menu, s32* pad, s32 offset[2]) {
  WiiPointer* d = WidgetData<WiiPointer>(menu, kWiiPointer);
  // ReadKeysOnly reloads the keys and disables the behaviour for a pad outside 0..3, giving false
  // then.
  if (!d || !d->ReadKeysOnly(static_cast<Menu*>(menu))) return false;
  if (pad) *pad = d->GetPad();
  if (offset) std::memcpy(offset, d->GetOffset(), 2 * sizeof(s32));
  return true;
}

void AiMenu_ShowWithParents(Actor* menu, bool show) { ShowWithParents(menu, show); }
