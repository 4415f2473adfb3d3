/*
 * Drives the per-frame controls of several mini-game screens as small state machines: two sliders
 * whose marker follows the device's roll toward a moving zone, a bottle slider, a balance marker,
 * two rub bars, a cooking slide bar, a thermometer, a dish's smoke and a cleaning tool's band.
 * Each class keeps one control's state and exposes handlers and conditions that receive the owning
 * actor as a void pointer. The tables near the end bind these into states whose transitions name
 * target states by index, and each Make function pairs a table with a fresh instance. Most
 * handlers first look up the screen's process and return early when it is absent, so a control
 * does nothing on a screen without one. The two sliders share SliderAdvice, which steps the
 * marker, times the advice reminder and logs where the marker stands, while their processes hold
 * the amplitude, error or lost time and result the conditions read.
 */
#include "game/behaviours/MiniGameControls.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RQuat.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/Touch.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Menu.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MenuTerms.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/MoveProcesses.h"
#include "game/behaviours/PropMechanics.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"

namespace {

using gamestates::kStay;
using gamestates::kTo;

// Gains handed to PidStep by every roll follow here (both sliders, the bottle slider and the
// balance rub bar); only the middle gain is nonzero.
constexpr f32 kFollowGains[3] = {0.0f, 0.99f, 0.0f};
// One degree in radians; amplitude thresholds are written as multiples of it, e.g. 10 * kOneDegree
// for the lullaby's found test.
constexpr f32 kOneDegree = 0.017453292f;
// The swing's opening amplitude, set by SwingSlider::Init.
constexpr f32 kHalfDegree = 0.008726646f;

// Handlers get their owning actor as a void pointer; this casts it back.
Actor* Self(void* owner) { return static_cast<Actor*>(owner); }
// Callers that need a menu, such as WalkRubBar::Rub and CleanToolSidebar::Loop, treat a null
// result as nothing to do.
Menu* SelfMenu(void* owner) { return Menu_Cast(Self(owner)); }

// Ends the owner's state machine by clearing its behaviour's running flag; used by terminal steps
// (amplitude died out, result reached, meal slide done, Init without a parent) and does nothing
// when the actor has no behaviour.
void StopSelf(Actor* a) {
  if (CBehavior* b = a->GetBehavior()) b->SetRunning(false);
}

// Checks lo first; e.g. Clamp(130, -100, 100) gives 100 and Clamp(-7, -100, 100) gives -7.
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

f32 PosX(const Actor* a) { return a->GetTransform().transform.position.x; }
f32 PosY(const Actor* a) { return a->GetTransform().transform.position.y; }
// Each write of a local position clears PIVOT_WORLD_VALID so the world pivot is rebuilt from the
// new place; the other position and rotation writes in this file clear the same flag.
void SetPosX(Actor* a, f32 x) {
  a->GetTransform().transform.position.x = x;
  a->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
}
void SetPosY(Actor* a, f32 y) {
  a->GetTransform().transform.position.y = y;
  a->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
}

// The actor n links up the parent chain, or null when a link is missing.
Actor* Up(Actor* a, s32 n) {
  // Stops as soon as a parent is null, so a chain shorter than n yields null; n of 0 returns the
  // actor itself.
  for (s32 i = 0; i < n && a; ++i) a = a->GetParent();
  return a;
}

// The topmost actor of the parent chain (the actor itself without parents).
Actor* Top(Actor* a) {
  // Bounded by Actor::kParentChainLimit steps, so a very long chain ends at the actor reached at
  // the limit; a null actor comes back as null.
  for (s32 n = 0; a && a->GetParent() && n < Actor::kParentChainLimit; ++n) a = a->GetParent();
  return a;
}

// Read fresh on every follow; FollowTilt and the balance rub bar truncate it to a whole number
// before scaling, the bottle slider uses it as is.
f32 Roll() { return RMotion::GetTiltX(); }

// ---------------------------------------------------------------------------
// The sliders' shared steps

class SliderAdvice : public AI_Base {
 public:
  // advice_ is the advice the reminder repeats; the subclasses switch it as the zone is lost or
  // found.
  explicit SliderAdvice(u32 advice) : advice_(advice) {}

  // The advice reminder.
  void AdviceStep() {
    // The countdown is clamped at exactly zero so the equality test below can fire; with timer_
    // starting at 5 the first reminder comes no sooner than 5 seconds in.
    if (timer_ > 0.0f) {
      timer_ -= RTimer::frameTime;
      if (timer_ < 0.0f) timer_ = 0.0f;
    }
    // Re-shows advice_ only when something else is on screen, then waits 1 second; while advice_
    // is already shown the timer stays at 0 and this check repeats every frame.
    if (timer_ == 0.0f && minigame::ShownAdvice() != static_cast<s32>(advice_)) {
      timer_ = 1.0f;
      minigame::Advice(static_cast<s32>(advice_));
    }
  }
  // The tilt follow: the marker five links up moves one step toward the
  // roll; on target when it moved and lies within 30 of the zone.
  bool FollowTilt(Actor* menu) {
    // The marker is the actor five parents up; without it the slider can never report on target.
    Actor* marker = Up(menu, 5);
    if (!marker) {
      minigame::WarnOnce(menu, "the slider has no marker five links up its parent chain: it never hits");
      return false;
    }
    // The marker and the zone (the menu) are both placed as this rest x plus an offset, which is
    // what PidStep and the comparison below work on.
    const f32 rest = menu->GetRest().position.x;
    // Whole-number roll scaled so 30 maps to 100; e.g. a roll of 12.7 truncates to 12 and gives a
    // target of 40.
    const f32 target = static_cast<f32>(static_cast<s32>(Roll())) / 30.0f * 100.0f;
    const f32 before = PosX(marker);
    // PidStep gets the target and the marker's current offset from rest; its result is kept within
    // -100..100 before being written back.
    const f32 offset = Clamp(PidStep(target, before - rest, kFollowGains), -100.0f, 100.0f);
    SetPosX(marker, rest + offset);
    // A marker that moved less than 1/512 counts as not on target even when it sits on the zone.
    const bool moved = std::fabs(PosX(marker) - before) >= 1.0f / 512.0f;
    // Both x values share the rest, so this compares offsets; e.g. marker offset 40 against zone
    // offset 20 differs by 20, under 30, so on target.
    return moved && std::fabs(PosX(marker) - PosX(menu)) < 30.0f;
  }
  u32 GetAdvice() const { return advice_; }
  void SetAdvice(u32 advice) { advice_ = advice; }
  f32 GetTimer() const { return timer_; }

  // Where the screen shows the marker against the zone, in the log each time
  // it changes (not every frame), from the places they are drawn at:
  //   <game>: the marker is left of|in|right of the zone
  // "in" within the 30 that the follow takes as on target.
  void SayWhere(Actor* menu, const char* game) {
    const Actor* marker = Up(menu, 5);
    if (!marker) return;
    const f32 d = PosX(marker) - PosX(menu);
    // -1, 0 or 1; only a change of this value is logged, so a marker hovering inside the band logs
    // once.
    const s8 where = d <= -30.0f ? -1 : d >= 30.0f ? 1 : 0;
    if (where == where_) return;
    where_ = where;
    LogInfo(LOG_BEHAVIOURS, "%s: the marker is %s the zone", game,
            where < 0 ? "left of" : where > 0 ? "right of" : "in");
  }

 protected:
  // The zone's offset from the menu's rest, in the same -100..100 range as the marker; SetZoneX
  // writes it back.
  static f32 ZoneX(const Actor* menu) { return PosX(menu) - menu->GetRest().position.x; }
  static void SetZoneX(Actor* menu, f32 x) { SetPosX(menu, menu->GetRest().position.x + x); }
  // Spreads the draw to -0.5..0.5: a draw of 0 gives -0.5, 65535 gives 0.5, so speeds built as 50
  // + 50 * u fall within 25..75.
  static f32 DrawU() { return static_cast<f32>(GetRandom().Get(65535)) / 65535.0f - 0.5f; }

  f32 timer_ = 5.0f;
  u32 advice_;
  s8 where_ = 2;  // none said yet
};

// ---------------------------------------------------------------------------
// "MG-Lull-Slider"

class LullSlider final : public SliderAdvice {
 public:
  // Advice 43 is also shown at Init, so the reminder repeats the same advice until Lost or Found
  // switch it.
  LullSlider() : SliderAdvice(43) {}

  void Init(void*) { minigame::Advice(43); }
  // Init leaves for LoopRight (state 4) in cradle mode or RotateLoop (state 1) in rocker mode; in
  // neither mode it stays in Init.
  s32 ModeCradle(void*) {
    const AI_Lull* l = LullOfScreen();
    return l && l->GetMode() == AI_Lull::kCradle;
  }
  s32 ModeRocker(void*) {
    const AI_Lull* l = LullOfScreen();
    return l && l->GetMode() == AI_Lull::kRocker;
  }
  // In rocker mode the zone follows the rocking angle and lull time grows every frame whatever the
  // tilt; SayWhere runs before the process check, so it logs even without one.
  void RotateLoop(void* owner) {
    SayWhere(Self(owner), "lullaby");
    AI_Lull* l = LullOfScreen();
    if (!l) return;
    AdviceStep();
    SetZoneX(Self(owner), Rocked(l));
    l->AddLull(RTimer::frameTime);
  }
  s32 Result(void*) {
    AI_Lull* l = LullOfScreen();
    return l && l->GetLullResult();
  }
  // FollowTilt also steps the marker, so testing this condition moves it once more; when off
  // target it sets advice 45 and restarts the error time before LostStep (state 2).
  s32 Lost(void* owner) {
    AI_Lull* l = LullOfScreen();
    if (!l || FollowTilt(Self(owner))) return 0;
    advice_ = 45;
    l->SetErrorTime(0.0f);
    return 1;
  }
  void LostStep(void* owner) {
    SayWhere(Self(owner), "lullaby");
    AI_Lull* l = LullOfScreen();
    if (!l) return;
    Actor* menu = Self(owner);
    AdviceStep();
    const bool on = FollowTilt(menu);
    // Off target with the rocking down to one degree or less, only error time grows and the zone
    // stays put.
    if (!on && l->GetAmplitude() <= kOneDegree) {
      l->SetErrorTime(l->GetErrorTime() + RTimer::frameTime);
      return;
    }
    const f32 before = ZoneX(menu);
    const f32 after = Rocked(l);
    SetZoneX(menu, after);
    // On each sign change of the zone the amplitude doubles on target and halves off it; e.g. 4
    // degrees becomes 8 or 2.
    if ((before < 0.0f) != (after < 0.0f)) l->SetAmplitude(on ? l->GetAmplitude() * 2.0f : l->GetAmplitude() * 0.5f);
    // On target the error time resets, so it only measures the current spell off target.
    if (on) {
      l->SetErrorTime(0.0f);
      l->AddLull(RTimer::frameTime);
    } else {
      l->SetErrorTime(l->GetErrorTime() + RTimer::frameTime);
    }
  }
  s32 Found(void* owner) {
    AI_Lull* l = LullOfScreen();
    // Back to RotateLoop only once on target and the amplitude has grown to 10 degrees; it is then
    // capped at exactly 10 with advice 44.
    if (!l || !FollowTilt(Self(owner)) || l->GetAmplitude() < 10.0f * kOneDegree) return 0;
    advice_ = 44;
    l->SetAmplitude(10.0f * kOneDegree);
    return 1;
  }
  // After Result the zone keeps following the rocking, halving at each sign change until one
  // degree or less stops the behaviour; from 10 degrees: 5, 2.5, 1.25, 0.625, so the fourth
  // crossing stops it.
  void RotateEnd(void* owner) {
    SayWhere(Self(owner), "lullaby");
    AI_Lull* l = LullOfScreen();
    if (!l) return;
    Actor* menu = Self(owner);
    const f32 before = ZoneX(menu);
    const f32 after = Rocked(l);
    SetZoneX(menu, after);
    if ((before < 0.0f) != (after < 0.0f)) l->SetAmplitude(l->GetAmplitude() * 0.5f);
    if (l->GetAmplitude() <= kOneDegree) StopSelf(menu);
  }
  // Direction 1 moves the zone right and 2 left; Resume compares the same values with the
  // process's direction.
  void LoopRight(void* owner) { Side(Self(owner), 1); }
  void LoopLeft(void* owner) { Side(Self(owner), 2); }
  // Leads to the END state (7), which has no handler; the behaviour is stopped here too.
  s32 End(void* owner) {
    if (!Result(owner)) return 0;
    StopSelf(Self(owner));
    return 1;
  }
  // In LoopRight, once the zone offset reaches 50 the speeds are drawn anew and LoopLeft (state 5)
  // follows; TurnRight mirrors this at -50.
  s32 TurnLeft(void* owner) {
    if (ZoneX(Self(owner)) < 50.0f) return 0;
    NewSpeeds();
    return 1;
  }
  s32 TurnRight(void* owner) {
    if (ZoneX(Self(owner)) > -50.0f) return 0;
    NewSpeeds();
    return 1;
  }
  // The cradle stops with the zone: the screen shows both standing still,
  // and the log says so (once a stop), as it says when they move again.
  s32 Stopped(void*) {
    const AI_Lull* l = LullOfScreen();
    if (!l || l->GetErrorTime() < 2.0f) return 0;
    advice_ = 45;
    LogInfo(LOG_BEHAVIOURS, "lullaby: the cradle stops rocking");
    return 1;
  }
  // The zone is not moved here; error time keeps growing until a Resume condition or End.
  void Stop(void* owner) {
    SayWhere(Self(owner), "lullaby");
    AI_Lull* l = LullOfScreen();
    if (!l) return;
    AdviceStep();
    l->SetErrorTime(l->GetErrorTime() + RTimer::frameTime);
  }
  s32 ResumeLeft(void* owner) { return Resume(Self(owner), 2); }
  s32 ResumeRight(void* owner) { return Resume(Self(owner), 1); }

 private:
  // The zone of the rocking: 50 / sin(10 degrees) x sin(angle), within
  // -100..100.
  static f32 Rocked(AI_Lull* l) { return Clamp(287.9385f * std::sin(l->RockLull()), -100.0f, 100.0f); }
  // One frame of the cradle loop: lull time on target, error time off it, then the cradle and the
  // zone move the same way.
  void Side(Actor* menu, s32 direction) {
    SayWhere(menu, "lullaby");
    AI_Lull* l = LullOfScreen();
    if (!l) return;
    AdviceStep();
    // On target also sets advice 44 for the reminder.
    if (FollowTilt(menu)) {
      l->AddLull(RTimer::frameTime);
      advice_ = 44;
    } else {
      l->SetErrorTime(l->GetErrorTime() + RTimer::frameTime);
    }
    l->MoveCradle(direction);
    // E.g. a zone speed of 50 at 1/60 second per frame moves the zone about 0.83 per frame; the
    // clamp keeps it within -100..100, so the 50 turn points stay reachable.
    const f32 step = l->GetZoneSpeed() * RTimer::frameTime;
    SetZoneX(menu, Clamp(ZoneX(menu) + (direction == 1 ? step : -step), -100.0f, 100.0f));
  }
  // One draw sets both speeds, so the cradle speed is always 64/50 of the zone speed; e.g. u = 0.2
  // gives 60 and 76.8.
  void NewSpeeds() {
    AdviceStep();
    const f32 u = DrawU();
    if (AI_Lull* l = LullOfScreen()) {
      l->SetZoneSpeed(50.0f + 50.0f * u);
      l->SetCradleSpeed(64.0f + 64.0f * u);
    }
  }
  // Leaves Stop only when the process's direction matches the branch's and the marker is on
  // target; the error time restarts and new speeds are drawn.
  s32 Resume(Actor* menu, s32 direction) {
    AI_Lull* l = LullOfScreen();
    if (!l || l->GetDirection() != direction || !FollowTilt(menu)) return 0;
    l->SetErrorTime(0.0f);
    NewSpeeds();
    LogInfo(LOG_BEHAVIOURS, "lullaby: the cradle rocks again");
    return 1;
  }
};

// ---------------------------------------------------------------------------
// "MG-Swing-Slider"

class SwingSlider final : public SliderAdvice {
 public:
  // Advice 102 is the push advice Lost returns to; the timer delays its first reminder.
  SwingSlider() : SliderAdvice(102) {}

  // Play mode and framerate 0 hold the menu's timeline until the first peak restarts it; the
  // amplitude starts at half a degree.
  void Init(void* owner) {
    Actor* menu = Self(owner);
    if (REventTable* t = menu->GetTimeline()) {
      t->SetPlayMode(0);
      t->SetFramerate(0);
    }
    minigame::Advice(102);
    if (AI_Swing* s = SwingOfScreen()) s->SetAmplitude(kHalfDegree);
  }
  // Good time grows only while the amplitude is 20 degrees or more; here it does not depend on the
  // tilt.
  void RotateLoop(void* owner) {
    SayWhere(Self(owner), "swing");
    AI_Swing* s = SwingOfScreen();
    if (!s) return;
    SwingStep(Self(owner), s);
    if (s->GetAmplitude() >= 20.0f * kOneDegree) s->AddGoodTime(RTimer::frameTime);
  }
  s32 Result(void*) {
    AI_Swing* s = SwingOfScreen();
    return s && s->CheckSwingResult();
  }
  // The zone lost: the reminder tells again how to push (its opening
  // advice) until the zone is found again ("Push now!").
  s32 Lost(void* owner) {
    // Unlike the lullaby, lost time is reset on entering LostStep, and advice goes back to 102.
    AI_Swing* s = SwingOfScreen();
    if (!s || FollowTilt(Self(owner))) return 0;
    s->SetLostTime(0.0f);
    advice_ = 102;
    return 1;
  }
  void LostStep(void* owner) {
    SayWhere(Self(owner), "swing");
    AI_Swing* s = SwingOfScreen();
    if (!s) return;
    Actor* menu = Self(owner);
    Reminder(s);
    const bool on = FollowTilt(menu);
    if (!on && s->GetAmplitude() <= kOneDegree) {
      s->SetLostTime(s->GetLostTime() + RTimer::frameTime);
      return;
    }
    const f32 before = ZoneX(menu);
    SwingZone(menu, s);
    const f32 after = ZoneX(menu);
    // Same doubling on target and halving off it at each sign change of the zone as the lullaby's
    // lost step.
    if ((before < 0.0f) != (after < 0.0f)) s->SetAmplitude(on ? s->GetAmplitude() * 2.0f : s->GetAmplitude() * 0.5f);
    if (on) {
      s->SetLostTime(0.0f);
      // Good time needs both the tilt on target and an amplitude of at least 20 degrees.
      if (s->GetAmplitude() >= 20.0f * kOneDegree) s->AddGoodTime(RTimer::frameTime);
    } else {
      s->SetLostTime(s->GetLostTime() + RTimer::frameTime);
    }
  }
  s32 Found(void* owner) {
    AI_Swing* s = SwingOfScreen();
    // Needs an amplitude of 30 degrees, capped to exactly 30, and switches the reminder to advice
    // 103.
    if (!s || !FollowTilt(Self(owner)) || s->GetAmplitude() < 30.0f * kOneDegree) return 0;
    advice_ = 103;
    s->SetAmplitude(30.0f * kOneDegree);
    return 1;
  }
  void RotateEnd(void* owner) {
    SayWhere(Self(owner), "swing");
    AI_Swing* s = SwingOfScreen();
    if (!s) return;
    Actor* menu = Self(owner);
    const f32 before = ZoneX(menu);
    // Sets the zone directly rather than through SwingZone, so peaks no longer restart the
    // timeline; halving from 30 degrees (15, 7.5, 3.75, 1.875, 0.9375) stops the behaviour at the
    // fifth crossing.
    SetZoneX(menu, 100.0f * std::sin(s->GetSwingAngle()));
    if ((before < 0.0f) != (ZoneX(menu) < 0.0f)) s->SetAmplitude(s->GetAmplitude() * 0.5f);
    if (s->GetAmplitude() <= kOneDegree) StopSelf(menu);
  }
  void LoopRight(void* owner) { Side(Self(owner), 1); }
  void LoopLeft(void* owner) { Side(Self(owner), 2); }
  // Same 50 and -50 turn points as the lullaby; NewSpeeds here also plays the menu template's
  // action sound.
  s32 TurnLeft(void* owner) {
    if (ZoneX(Self(owner)) < 50.0f) return 0;
    NewSpeeds(SelfMenu(owner));
    return 1;
  }
  s32 TurnRight(void* owner) {
    if (ZoneX(Self(owner)) > -50.0f) return 0;
    NewSpeeds(SelfMenu(owner));
    return 1;
  }
  // 0.7 seconds of lost time is enough here, with no log and no change of advice.
  s32 Stopped(void*) {
    const AI_Swing* s = SwingOfScreen();
    return s && s->GetLostTime() >= 0.7f;
  }
  void Stop(void* owner) {
    SayWhere(Self(owner), "swing");
    AI_Swing* s = SwingOfScreen();
    if (!s) return;
    Reminder(s);
    s->SetLostTime(s->GetLostTime() + RTimer::frameTime);
  }
  // Resuming takes a touch press on the menu in the matching direction, not the tilt.
  s32 ResumeLeft(void* owner) { return Resume(SelfMenu(owner), 2); }
  s32 ResumeRight(void* owner) { return Resume(SelfMenu(owner), 1); }

 private:
  // The reminder only while the swing has no result yet.
  void Reminder(const AI_Swing* s) {
    // Once the swing's first progress value rises above 0 the reminder stops ticking.
    if (s->GetProgress(0) <= 0.0f) AdviceStep();
  }
  // The swing step: the reminder, then the swing's angle into the zone.
  void SwingStep(Actor* menu, AI_Swing* s) {
    Reminder(s);
    SwingZone(menu, s);
  }
  // The swing's angle into the zone; the menu's timeline marks the peaks.
  void SwingZone(Actor* menu, AI_Swing* s) {
    // Compares this frame's angle with the last one to find which way the swing moves; e.g. 0.5
    // after 0.52, past 25 degrees, is on the way back from the positive side.
    const f32 angle = s->GetSwingAngle();
    const f32 last = s->GetLastAngle();
    const f32 peak = 25.0f * kOneDegree;
    // Side 1 is set past +25 degrees while the angle shrinks, side 255 past -25 degrees while it
    // grows; each fires once until the other side has fired, so the timeline restarts at most
    // twice per full swing.
    if (s->GetPeakSide() != 1 && angle > peak && std::fabs(angle) < std::fabs(last)) {
      RestartMenuTimeline(menu);
      s->SetPeakSide(1);
    }
    if (s->GetPeakSide() != 255 && angle < -peak && std::fabs(angle) > std::fabs(last)) {
      RestartMenuTimeline(menu);
      s->SetPeakSide(255);
    }
    // Stored after both tests so the next frame compares against this angle.
    s->SetLastAngle(angle);
    SetZoneX(menu, 100.0f * std::sin(angle));
  }
  // Undoes Init's hold: plays at 60 from time 0 and marks the timeline running.
  static void RestartMenuTimeline(Actor* menu) {
    REventTable* t = menu->GetTimeline();
    if (!t) return;
    t->SetFramerate(60);
    t->SetPlayMode(1);
    t->SetTime(0.0f, true, true);
    menu->SetTimelineState(TIMELINE_RUNNING);
  }
  void Side(Actor* menu, s32 direction) {
    SayWhere(menu, "swing");
    AI_Swing* s = SwingOfScreen();
    if (!s) return;
    Reminder(s);
    if (FollowTilt(menu)) {
      if (s->GetAmplitude() >= 20.0f * kOneDegree) s->AddGoodTime(RTimer::frameTime);
      // Shows advice 103 directly on every on-target frame, leaving advice_ as it was.
      minigame::Advice(103);
    } else {
      s->SetLostTime(s->GetLostTime() + RTimer::frameTime);
    }
    // The step is truncated to whole units, so a zone speed of 50 at 1/60 second (0.83) moves
    // nothing that frame; the zone offset here is not clamped.
    const f32 step = static_cast<f32>(static_cast<s32>(s->GetZoneSpeed() * RTimer::frameTime));
    SetZoneX(menu, ZoneX(menu) + (direction == 1 ? step : -step));
  }
  void NewSpeeds(Menu* menu) {
    AdviceStep();
    const f32 u = DrawU();
    if (AI_Swing* s = SwingOfScreen()) s->SetZoneSpeed(50.0f + 50.0f * u);
    // Without a menu only the speed changes and no sound plays.
    if (menu) menuterms::Play(menu->GetMenuTemplate()->actionSfx);
  }
  s32 Resume(Menu* menu, s32 direction) {
    AI_Swing* s = SwingOfScreen();
    // Needs the process, the menu, a matching direction and a touch press, checked in that order.
    if (!s || !menu || s->GetDirection() != direction || !menuterms::TouchPress(menu)) return 0;
    s->SetLostTime(0.0f);
    NewSpeeds(menu);
    return 1;
  }
};

// ---------------------------------------------------------------------------
// "MG-Biberon-Slider"

class BiberonSlider final : public AI_Base {
 public:
  // Used for both the opening and the end state, so the chain is hidden before drinking starts and
  // after the bottle is empty.
  void Hide(void* owner) { menuterms::ShowChain(Self(owner), false); }
  s32 Drinking(void*) {
    const AI_FeedBiberon* f = FeedBiberonOfScreen();
    return f && f->IsDrinking();
  }
  void Follow(void* owner) {
    AI_FeedBiberon* f = FeedBiberonOfScreen();
    if (!f) return;
    Actor* menu = Self(owner);
    menuterms::ShowChain(menu, true);
    Actor* marker = Top(menu);
    const f32 rest = menu->GetRest().position.x;
    // The zone runs from 100 at milk level 0 and falls 200 per 0.5236 of level, e.g. 0 at 0.2618
    // and -100 at 0.5236; it is not clamped.
    const f32 zone = 100.0f - 200.0f / 0.5236f * f->GetMilkLevel();
    SetPosX(menu, rest + zone);
    // Top returns the menu itself when it has no parent; the zone is still placed, only the marker
    // follow is skipped.
    if (marker == menu) {
      minigame::WarnOnce(menu, "the bottle slider has no marker up its parent chain");
      return;
    }
    // Not truncated and shifted by 30: a roll of -30 gives 0, 0 gives 100, and 30 gives 200, which
    // the clamp after PidStep holds to 100.
    const f32 target = 100.0f * (Roll() + 30.0f) / 30.0f;
    const f32 offset = Clamp(PidStep(target, PosX(marker) - rest, kFollowGains), -100.0f, 100.0f);
    SetPosX(marker, rest + offset);
    // The milk only syncs while the marker offset is within 30 of the zone.
    if (std::fabs(offset - zone) < 30.0f) f->SyncMilk();
  }
  s32 Stopped(void*) {
    const AI_FeedBiberon* f = FeedBiberonOfScreen();
    // With no process this also counts as stopped, sending the machine back to the opening state.
    return !f || !f->IsDrinking();
  }
  s32 Empty(void*) {
    const AI_FeedBiberon* f = FeedBiberonOfScreen();
    return f && f->IsEmpty();
  }
};

// ---------------------------------------------------------------------------
// "MG-Balance-Marker", "MG-Balance-Rub Bar", "MG-Walk-Rub Bar"

class BalanceMarker final : public AI_Base {
 public:
  // The marker's z Euler angle at start is handed to the process; Rotate then turns the marker
  // about the process's rest.
  void Init(void* owner) {
    Actor* menu = Self(owner);
    menu->Hide(false);
    if (AI_Balance* b = BalanceOfScreen()) {
      RVector e;
      menu->GetTransform().transform.rotation.ToEuler(e);
      b->SetTiltAndRest(e.z);
    }
  }
  // Init repeats until the balance process exists.
  s32 HasProcess(void*) { return BalanceOfScreen() != nullptr; }
  void Rotate(void* owner) {
    const AI_Balance* b = BalanceOfScreen();
    if (!b) return;
    Actor* menu = Self(owner);
    // Looks indexed by push side 0, 1 or 2; any other side falls back to the disabled look, and
    // every menu up the parent chain (at most kParentChainLimit) gets it.
    static const s8 kLook[3] = {MENU_LOOK_DISABLED, MENU_LOOK_NORMAL, MENU_LOOK_SELECTED};
    const u8 side = b->GetPushSide();
    s32 n = 0;
    for (Actor* a = menu->GetParent(); a && n < Actor::kParentChainLimit; a = a->GetParent(), ++n)
      if (Menu* m = Menu_Cast(a)) m->SetImageState(kLook[side <= 2 ? side : 0]);
    // The marker, hidden until the process runs, shows the baby's lean from
    // then on: a player steers by it.
    if (menu->GetFlags() & ACTOR_HIDDEN) menu->Show(true, false);
    // The process's angle falls for a push to the left (the side held to
    // steady it) and grows for a push to the right; the screen turns about
    // z counter-clockwise: the marker turns from its rest by the opposite of
    // the lean, its top to the side pushed.
    const f32 lean = b->GetTilt() - b->GetRest();
    // E.g. rest 0.1 and tilt 0.15 give a lean of 0.05 and a rotation of 0.05, the rest turned back
    // by the lean.
    menu->GetTransform().SetRotZ(b->GetRest() - lean);
    menu->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
    SayLean(lean);
  }

 private:
  // The lean the marker shows, in the log each time it changes (not every
  // frame): upright within the 2 degrees of rest that the game takes as
  // upright, else leaning to the side its top shows (left for a falling
  // angle).
  //   balance: the baby leans left|right
  //   balance: the baby is upright
  void SayLean(f32 lean) {
    // 0.034906585 radians is the 2 degrees named above; starting shown_ at 2 forces the first call
    // to log.
    const s8 shown = std::fabs(lean) <= 0.034906585f ? 0 : lean < 0.0f ? -1 : 1;
    if (shown == shown_) return;
    shown_ = shown;
    if (shown == 0)
      LogInfo(LOG_BEHAVIOURS, "balance: the baby is upright");
    else
      LogInfo(LOG_BEHAVIOURS, "balance: the baby leans %s", shown < 0 ? "left" : "right");
  }
  s8 shown_ = 2;  // none said yet
};

class BalanceRubBar final : public AI_Base {
 public:
  // The parent is cached once; when it is missing, Rub warns and keeps the rub side at 0.
  void Init(void* owner) { knob_ = Self(owner)->GetParent(); }
  s32 HasProcess(void*) { return BalanceOfScreen() != nullptr; }
  // Clears the rub side, then Always moves straight to Rub.
  void Wait(void*) {
    if (AI_Balance* b = BalanceOfScreen()) b->SetRubSide(0);
  }
  s32 Always(void*) { return 1; }
  void Rub(void* owner) {
    AI_Balance* b = BalanceOfScreen();
    if (!b) return;
    if (!knob_) {
      minigame::WarnOnce(Self(owner), "the balance rub bar has no knob (its parent)");
      b->SetRubSide(0);
      return;
    }
    // Whole-number roll scaled so 30 maps to 100, as in FollowTilt, but the knob's own x is passed
    // to PidStep with no rest taken off.
    const s32 roll = static_cast<s32>(Roll());
    const f32 old = PosX(knob_);
    const f32 now = Clamp(PidStep(static_cast<f32>(roll) / 30.0f * 100.0f, old, kFollowGains), -100.0f, 100.0f);
    SetPosX(knob_, now);
    // Logged every frame of the rub state.
    LogInfo(LOG_DEVICES, "AI_Balance_RubBar_Rub(GetTiltRoll,offSet: [%d, %f])", roll, static_cast<double>(now));
    u8 side = 0;
    // A side counts only when the knob moved less than 5 and stayed beyond 5 from centre: old -40
    // and now -42 give side 2, old -40 and now -30 (moved 10) give 0.
    if (std::fabs(now - old) < 5.0f) {
      if (old < -5.0f && now < -5.0f) side = 2;
      if (old > 5.0f && now > 5.0f) side = 1;
    }
    b->SetRubSide(side);
  }
  s32 Matched(void*) {
    const AI_Balance* b = BalanceOfScreen();
    // Both sides must be set and equal; the match sends the machine back to Wait, which clears the
    // rub side.
    return b && b->GetRubSide() != 0 && b->GetPushSide() != 0 && b->GetRubSide() == b->GetPushSide();
  }

 private:
  Actor* knob_ = nullptr;
};

// The walk's rub bar: a track the player strokes, its knob (the top of the
// menu's chain) riding along it, placed where the touch is. Screen points
// and places have y up, so a stroke down the screen lowers the touch y and
// a knob pulled down lies below its base; the knob's place and its base are
// in the level's units (the 640 x 480 screen), whatever the drawn size.
class WalkRubBar final : public AI_Base {
 public:
  // How far below its base the knob steadies the baby by itself, and how
  // far the remote's shakes carry it.
  static constexpr f32 kFarEnough = 240.0f;
  // The knob's travel on the remote path, at most this far below baseY_.
  static constexpr f32 kPadTravel = 260.0f;

  // Registers this bar with the walk process, then records the knob and the y it rests at; without
  // a parent Top makes the menu its own knob.
  void Init(void* owner) {
    Actor* menu = Self(owner);
    if (AI_WalkTeach* w = WalkTeachOfScreen()) {
      w->SetRubBar(menu);
      w->SetRubSide(0);
    }
    knob_ = Top(menu);
    baseY_ = knob_ ? PosY(knob_) : 0.0f;
  }
  s32 HasProcess(void*) { return WalkTeachOfScreen() != nullptr; }
  s32 Always(void*) { return 1; }
  // The rub state lists only this condition, so once there the bar stays in Rub.
  s32 Never(void*) { return 0; }
  void Rub(void* owner) {
    AI_WalkTeach* w = WalkTeachOfScreen();
    Menu* menu = SelfMenu(owner);
    if (!w || !menu || !knob_) return;
    // The remote path replaces the touch handling entirely.
    if (GetPlatform() == PLATFORM_WII) {
      RubWithPad(menu, w);
      return;
    }
    u8 side = 0;
    // While the bar is hidden the knob snaps back to its base and no side is reported.
    if (menu->GetFlags() & ACTOR_HIDDEN) {
      SetPosY(knob_, baseY_);
    } else if (GameTouch::IsDragging()) {
      RTouchPos p, q;
      RTouch::GetPos(&p);
      RTouch::GetPrevPos(&q);
      const s32 point[2] = {p.x, p.y};
      // Needs both touch positions valid, some vertical movement and the touch over the bar.
      if (RTouch::IsValid(p) && RTouch::IsValid(q) && p.y != q.y && HitsTrack(menu, point)) {
        // The touch is in pixels of the drawn screen, the knob's place in
        // the level's units, which the screen shows scaled.
        SetPosY(knob_, static_cast<f32>(p.y) / BlueRoses::GetScreenScale()[1]);
        // With y up, a falling touch y is a stroke down the screen: side 1 for down, 2 for up.
        side = p.y < q.y ? 1 : 2;
      }
    }
    // Far enough below the base counts as side 1 even with no stroke this frame; e.g. base 300 and
    // knob at 50 is below 60.
    if (PosY(knob_) < baseY_ - kFarEnough) side = 1;
    w->SetRubSide(side);
  }

 private:
  // The point against the bar where it is now: without a knob of its own
  // the bar is its knob and has just moved, and its world place is made
  // anew before the test.
  static bool HitsTrack(Menu* menu, const s32 point[2]) {
    // The world transform is rebuilt first because the knob may be this menu and may have just
    // moved.
    menu->GetTransform().UpdateWorld();
    return menu->HitTest(point, nullptr) != 0;
  }

  // The remote's way: the knob goes down while the remote is shaken harder
  // than the knob's depth asks, and back up otherwise, at most kPadTravel
  // below its base.
  void RubWithPad(Menu* menu, AI_WalkTeach* w) {
    // The game pointer is hidden only while the bar shows.
    if (!(menu->GetFlags() & ACTOR_HIDDEN)) menuterms::SetGamePointerVisible(0);
    // The depth as a fraction of kPadTravel: 0 at the base, 1 at full travel, e.g. 0.5 at 130
    // below.
    const f32 r = (baseY_ - PosY(knob_)) / kPadTravel;
    // The shake needed to go deeper grows with depth, never below 1.5; e.g. r = 0.5 needs more
    // than 1.7.
    f32 k = 3.4f * r;
    if (k < 1.5f) k = 1.5f;
    // Bigger steps near the base, truncated: r = 0 gives 4, r = 0.5 gives 2, r = 1 gives 1.
    f32 step = static_cast<f32>(static_cast<s32>(1.0f + (1.0f - r) * 3.0f));
    const Input* pad = Input::Get(0);
    const f32 shake = pad ? std::fabs(pad->current.acc[1]) : 0.0f;
    // A shake not above the threshold reverses the step, so the knob rises.
    if (!(k < shake)) step = -step;
    SetPosY(knob_, Clamp(PosY(knob_) - step, baseY_ - kPadTravel, baseY_));
    // This path always reports a side: 1 deeper than 0.6 of the travel, 2 otherwise.
    w->SetRubSide(r > 0.6f ? 1 : 2);
  }

  Actor* knob_ = nullptr;
  f32 baseY_ = 0.0f;
};

// ---------------------------------------------------------------------------
// "MG-Slidebar Cook", "MG-Slidebar Cook912"

class SlideBar final : public AI_Base {
 public:
  // true for the "912" bar: a fixed 10-second slide, after which the bar hides and stops; false
  // follows the cook step time and returns to its start to wait again.
  explicit SlideBar(bool meal) : meal_(meal) {}
  void Init(void* owner) {
    Actor* menu = Self(owner);
    Actor* parent = menu->GetParent();
    // A bar without a parent has no target, so it reports once and stops.
    if (!parent) {
      minigame::ErrorOnce(menu, "SlideBar AI needs a super");
      StopSelf(menu);
      return;
    }
    const RVector& p = menu->GetTransform().transform.position;
    start_[0] = cur_[0] = p.x;
    start_[1] = cur_[1] = p.y;
    start_[2] = cur_[2] = p.z;
    const RVector& q = parent->GetTransform().transform.position;
    // The target is the parent's position truncated to whole units, while the distances below use
    // it untruncated.
    target_[0] = static_cast<f32>(static_cast<s32>(q.x));
    target_[1] = static_cast<f32>(static_cast<s32>(q.y));
    parent->Hide(false);
    distance_[0] = q.x - p.x;
    distance_[1] = q.y - p.y;
    // The bar stays hidden until a slide is requested.
    menuterms::ShowChain(menu, false);
  }
  s32 Requested(void* owner) {
    AI_Cook* c = CookOfScreen();
    if (!c || !c->IsSlideRequested()) return 0;
    duration_ = meal_ ? 10.0f : c->GetCookStepTime();
    // A duration of 0 or less is read as 1 second so the division below has a nonzero divisor.
    const f32 d = duration_ > 0.0f ? duration_ : 1.0f;
    // E.g. a distance of 120 over 10 seconds gives a speed of 12 per second.
    speed_[0] = distance_[0] / d;
    speed_[1] = distance_[1] / d;
    Actor* menu = Self(owner);
    menuterms::ShowChain(menu, true);
    if (Actor* parent = menu->GetParent()) parent->Hide(false);
    return 1;
  }
  void Slide(void* owner) {
    Actor* menu = Self(owner);
    AI_Cook* c = CookOfScreen();
    // A non-meal bar whose request is withdrawn mid-slide goes back to its start.
    if (!meal_ && (!c || !c->IsSlideRequested())) {
      Back(menu);
      return;
    }
    for (s32 i = 0; i < 2; ++i) {
      const f32 step = std::fabs(speed_[i]) * RTimer::frameTime;
      const f32 gap = target_[i] - cur_[i];
      // Each axis steps toward its target by its speed times the frame time and snaps onto the
      // target when within one step.
      cur_[i] = std::fabs(gap) <= step ? target_[i] : cur_[i] + (gap > 0.0f ? step : -step);
    }
    // Arrival compares floors, e.g. 99.6 against a target of 99 counts as arrived; the request is
    // cleared before either ending.
    if (std::floor(cur_[0]) == std::floor(target_[0]) && std::floor(cur_[1]) == std::floor(target_[1])) {
      if (c) c->SetSlideRequest(false);
      if (meal_) {
        menuterms::ShowChain(menu, false);
        StopSelf(menu);
      } else {
        Back(menu);
      }
      return;
    }
    // Only x and y are written; z keeps its starting value.
    RVector& p = menu->GetTransform().transform.position;
    p.x = cur_[0];
    p.y = cur_[1];
    menu->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
    // The non-meal bar rebuilds its world transform at once rather than waiting for it to be
    // rebuilt later.
    if (!meal_) menu->GetTransform().UpdateWorld();
  }
  f32 GetDuration() const { return duration_; }

 private:
  void Back(Actor* menu) {
    RVector& p = menu->GetTransform().transform.position;
    p.Set(start_[0], start_[1], start_[2]);
    cur_[0] = start_[0];
    cur_[1] = start_[1];
    cur_[2] = start_[2];
    menu->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
    menuterms::ShowChain(menu, false);
    // State 0 is Init, which records the restored place as the start again and goes back to
    // waiting.
    menu->SetBehaviorState(0);
  }

  bool meal_;
  f32 start_[3] = {0, 0, 0};
  f32 cur_[3] = {0, 0, 0};
  // Set by Init from the parent's position.
  f32 target_[2] = {-1.0f, -1.0f};
  f32 duration_ = 0.0f;
  f32 distance_[2] = {0, 0};
  f32 speed_[2] = {0, 0};
};

// ---------------------------------------------------------------------------
// "Thermometer", "MG-Feed-Dish-Smoke", "MG-Clean-Tool Sidebar"

class Thermometer final : public AI_Base {
 public:
  // Disabled until the water's degrees are read out (from the mixer's
  // opening: Filled then gives it the tool's icon).
  void Disabled(void* owner) {
    // Shows the normal look only once the mixer is done, the disabled look otherwise, including
    // when there is no bath process.
    const AI_BathFill* b = BathFillOfScreen();
    if (Menu* m = SelfMenu(owner)) m->SetImageState(b && b->IsMixerDone() ? MENU_LOOK_NORMAL : MENU_LOOK_DISABLED);
  }
  s32 Filled(void* owner) {
    const AI_BathFill* b = BathFillOfScreen();
    if (!b || !b->IsFillDone()) return 0;
    // Once filling is done the menu gets tool icon 21 and moves to the normal state.
    SetMenuToolIcon(SelfMenu(owner), 21);
    return 1;
  }
  void Normal(void* owner) {
    if (Menu* m = SelfMenu(owner)) m->SetImageState(MENU_LOOK_NORMAL);
  }
  // Leads from the normal state to Close whenever the bath process exists.
  s32 HasProcess(void*) { return BathFillOfScreen() != nullptr; }
  void Close(void* owner) {
    const AI_BathFill* b = BathFillOfScreen();
    // Close leads back to itself, so it re-runs each frame and deactivates the menu once the bath
    // is filled correctly.
    if (b && b->IsFilledCorrectly()) Self(owner)->Deactivate();
  }
};

class DishSmoke final : public AI_Base {
 public:
  void Record(void* owner) {
    // Hands this actor to the dish process, then moves to Loop.
    if (AI_Dish* d = DishOfScreen()) d->SetSmoke(Self(owner));
  }
  void Loop(void* owner) {
    Actor* menu = Self(owner);
    if (menu->GetFlags() & ACTOR_HIDDEN) return;
    s32 p[2];
    // While the smoke is shown and its screen position is on screen, the game pointer is hidden
    // every frame.
    if (menu->GetTransform().GetScreenPos(p) && BlueRoses::IsOnScreen(p[0], p[1]))
      menuterms::SetGamePointerVisible(0);
  }
};

// The tool's band; its parent is the tool's tile (its picture, a menu at the
// band's end). The tile is the tool taken in hand: a touch begun on it
// scrubs over the band as a touch begun in the band does (the band takes it
// as begun on itself: pressed while the point is over it), and the tile
// shows selected while its tool is held either way.
class CleanToolSidebar final : public AI_Base {
 public:
  void Loop(void* owner) {
    Menu* m = SelfMenu(owner);
    if (!m) return;
    // Both pointer states are updated before any bits are read.
    m->UpdatePointer();
    Menu* tile = Menu_Cast(m->GetParent());
    if (tile) tile->UpdatePointer();
    const bool takes = menuterms::TouchScreenTakesInput();
    const bool touching = RTouch::IsTouching();
    // A touch that began on the tile counts for the band too.
    const bool fromTile = takes && touching && tile && (tile->GetPointerBits() & MENU_PTR_TOUCH_DOWN);
    // As begun on the band: pressed wherever the point is over it (the
    // menu's own pointer step, after this, makes it so).
    if (fromTile) {
      m->SetPointerFlags(MENU_PTR_TOUCH_DOWN, true);
      if (m->GetPointerBits() & MENU_PTR_OVER) m->SetPointerFlags(MENU_PTR_PRESSED, true);
    }
    if (takes && touching) {
      // The selected look is set only on the first frame of a touch that began on the band or the
      // tile.
      if (!RTouch::WasTouching() && ((m->GetPointerBits() & MENU_PTR_TOUCH_DOWN) || fromTile)) {
        m->SetImageState(MENU_LOOK_SELECTED);
        if (tile) tile->SetImageState(MENU_LOOK_SELECTED);
      }
    } else if (!touching) {
      m->SetImageState(MENU_LOOK_NORMAL);
      if (tile) tile->SetImageState(MENU_LOOK_NORMAL);
    }
  }
};

// ---------------------------------------------------------------------------
// State tables

typedef LullSlider Ls;
// Lullaby states: 0 Init, 1 RotateLoop, 2 LostStep, 3 RotateEnd, 4 LoopRight, 5 LoopLeft, 6 Stop,
// 7 END.
const BehaviorTransition kLs0[] = {{AsCondition(&Ls::ModeCradle), -1.0f, 4}, {AsCondition(&Ls::ModeRocker), -1.0f, 1}};
const BehaviorTransition kLs1[] = {{AsCondition(&Ls::Result), -1.0f, 3}, {AsCondition(&Ls::Lost), -1.0f, 2}};
const BehaviorTransition kLs2[] = {{AsCondition(&Ls::Result), -1.0f, 3}, {AsCondition(&Ls::Found), -1.0f, 1}};
const BehaviorTransition kLs4[] = {
    {AsCondition(&Ls::End), -1.0f, 7}, {AsCondition(&Ls::TurnLeft), -1.0f, 5}, {AsCondition(&Ls::Stopped), -1.0f, 6}};
const BehaviorTransition kLs5[] = {
    {AsCondition(&Ls::End), -1.0f, 7}, {AsCondition(&Ls::TurnRight), -1.0f, 4}, {AsCondition(&Ls::Stopped), -1.0f, 6}};
const BehaviorTransition kLs6[] = {{AsCondition(&Ls::End), -1.0f, 7},
                                   {AsCondition(&Ls::ResumeLeft), -1.0f, 5},
                                   {AsCondition(&Ls::ResumeRight), -1.0f, 4}};
// The count in each state must match the length of its transition array; RotateEnd and END use
// kStay and end only when the behaviour is stopped.
const BehaviorState kLullSlider[] = {{AsHandler(&Ls::Init), kLs0, 2, "AI_LULL_SLIDER_INIT"},
                                     {AsHandler(&Ls::RotateLoop), kLs1, 2, "AI_LULL_SLIDER_ROTATE_LOOP"},
                                     {AsHandler(&Ls::LostStep), kLs2, 2, "AI_LULL_SLIDER_ROTATE_LOST"},
                                     {AsHandler(&Ls::RotateEnd), kStay, 1, "AI_LULL_SLIDER_ROTATE_END"},
                                     {AsHandler(&Ls::LoopRight), kLs4, 3, "AI_LULL_SLIDER_LOOP_RIGHT"},
                                     {AsHandler(&Ls::LoopLeft), kLs5, 3, "AI_LULL_SLIDER_LOOP_LEFT"},
                                     {AsHandler(&Ls::Stop), kLs6, 3, "AI_LULL_SLIDER_STOP"},
                                     {nullptr, kStay, 1, "AI_LULL_SLIDER_END"}};

typedef SwingSlider Ss;
// The only transition with no condition and 1.0 in the field the others set to -1.0; it leads to
// Init.
const BehaviorTransition kSs0[] = {{nullptr, 1.0f, 1}};
const BehaviorTransition kSs2[] = {{AsCondition(&Ss::Result), -1.0f, 4}, {AsCondition(&Ss::Lost), -1.0f, 3}};
const BehaviorTransition kSs3[] = {{AsCondition(&Ss::Result), -1.0f, 4}, {AsCondition(&Ss::Found), -1.0f, 2}};
const BehaviorTransition kSs5[] = {
    {AsCondition(&Ss::Result), -1.0f, 8}, {AsCondition(&Ss::TurnLeft), -1.0f, 6}, {AsCondition(&Ss::Stopped), -1.0f, 7}};
const BehaviorTransition kSs6[] = {{AsCondition(&Ss::Result), -1.0f, 8},
                                   {AsCondition(&Ss::TurnRight), -1.0f, 5},
                                   {AsCondition(&Ss::Stopped), -1.0f, 7}};
const BehaviorTransition kSs7[] = {{AsCondition(&Ss::Result), -1.0f, 8},
                                   {AsCondition(&Ss::ResumeLeft), -1.0f, 6},
                                   {AsCondition(&Ss::ResumeRight), -1.0f, 5}};
// Swing indices are one higher than the lullaby's because of the opening state; Result leads to
// RotateEnd (4) in the rotate states and to END (8) in the loop states.
const BehaviorState kSwingSlider[] = {{nullptr, kSs0, 1, "AI_SWING_SLIDER_INIT_FIXSTART"},
                                      {AsHandler(&Ss::Init), kTo<3>, 1, "AI_SWING_SLIDER_INIT"},
                                      {AsHandler(&Ss::RotateLoop), kSs2, 2, "AI_SWING_SLIDER_ROTATE_LOOP"},
                                      {AsHandler(&Ss::LostStep), kSs3, 2, "AI_SWING_SLIDER_ROTATE_LOST"},
                                      {AsHandler(&Ss::RotateEnd), kStay, 1, "AI_SWING_SLIDER_ROTATE_END"},
                                      {AsHandler(&Ss::LoopRight), kSs5, 3, "AI_SWING_SLIDER_LOOP_RIGHT"},
                                      {AsHandler(&Ss::LoopLeft), kSs6, 3, "AI_SWING_SLIDER_LOOP_LEFT"},
                                      {AsHandler(&Ss::Stop), kSs7, 3, "AI_SWING_SLIDER_STOP"},
                                      {nullptr, kStay, 1, "AI_SWING_SLIDER_END"}};

typedef BiberonSlider Bs;
const BehaviorTransition kBs0[] = {{AsCondition(&Bs::Drinking), -1.0f, 1}};
const BehaviorTransition kBs1[] = {{AsCondition(&Bs::Stopped), -1.0f, 0}, {AsCondition(&Bs::Empty), -1.0f, 2}};
// Drinking leads to Follow; from Follow, Stopped leads back to 0 and Empty to the end state.
const BehaviorState kBiberonSlider[] = {{AsHandler(&Bs::Hide), kBs0, 1, "AI_BIBERON_SLIDER_INIT"},
                                        {AsHandler(&Bs::Follow), kBs1, 2, "AI_BIBERON_SLIDER_ROTATE_LOOP"},
                                        {AsHandler(&Bs::Hide), kStay, 1, "AI_BIBERON_SLIDER_END"}};

typedef BalanceMarker Bm;
const BehaviorTransition kBm0[] = {{AsCondition(&Bm::HasProcess), -1.0f, 1}};
const BehaviorState kBalanceMarker[] = {{AsHandler(&Bm::Init), kBm0, 1, "AI_Balance_Marker_INIT"},
                                        {AsHandler(&Bm::Rotate), kStay, 1, "AI_Balance_Marker_ROTATE"}};

typedef BalanceRubBar Br;
// Init waits for the balance process, then Wait and Rub take turns, Rub leaving only on a match.
const BehaviorTransition kBr0[] = {{AsCondition(&Br::HasProcess), -1.0f, 1}};
const BehaviorTransition kBr1[] = {{AsCondition(&Br::Always), -1.0f, 2}};
const BehaviorTransition kBr2[] = {{AsCondition(&Br::Matched), -1.0f, 1}};
const BehaviorState kBalanceRubBar[] = {{AsHandler(&Br::Init), kBr0, 1, "AI_Balance_RubBar_INIT"},
                                        {AsHandler(&Br::Wait), kBr1, 1, "AI_Balance_RubBar_WAIT"},
                                        {AsHandler(&Br::Rub), kBr2, 1, "AI_Balance_RubBar_RUB"}};

typedef WalkRubBar Wr;
const BehaviorTransition kWr0[] = {{AsCondition(&Wr::HasProcess), -1.0f, 1}};
const BehaviorTransition kWr1[] = {{AsCondition(&Wr::Always), -1.0f, 2}};
const BehaviorTransition kWr2[] = {{AsCondition(&Wr::Never), -1.0f, 1}};
// The wait state has no handler and moves straight to Rub, which never leaves.
const BehaviorState kWalkRubBar[] = {{AsHandler(&Wr::Init), kWr0, 1, "AI_Walk_RubBar_INIT"},
                                     {nullptr, kWr1, 1, "AI_Walk_RubBar_WAIT"},
                                     {AsHandler(&Wr::Rub), kWr2, 1, "AI_Walk_RubBar_RUB"}};

typedef SlideBar Sb;
const BehaviorTransition kSb1[] = {{AsCondition(&Sb::Requested), -1.0f, 2}};
// Both cook bars share the wait transition; they differ only by the meal_ flag given to SlideBar.
const BehaviorState kSlidebarCook[] = {{AsHandler(&Sb::Init), kTo<1>, 1, "AI_GameSLIDEBAR_INIT"},
                                       {nullptr, kSb1, 1, "AI_GameSLIDEBAR_WAIT"},
                                       {AsHandler(&Sb::Slide), kStay, 1, "AI_GameSLIDEBAR_ANIM"}};
const BehaviorState kSlidebarCook912[] = {{AsHandler(&Sb::Init), kTo<1>, 1, "AI_GameSLIDEBAR912_INIT"},
                                          {nullptr, kSb1, 1, "AI_GameSLIDEBAR912_WAIT"},
                                          {AsHandler(&Sb::Slide), kStay, 1, "AI_GameSLIDEBAR912_ANIM"}};

typedef Thermometer Th;
const BehaviorTransition kTh0[] = {{AsCondition(&Th::Filled), -1.0f, 1}};
const BehaviorTransition kTh1[] = {{AsCondition(&Th::HasProcess), -1.0f, 2}};
// Disabled until Filled, Normal until the process is found, then Close for good.
const BehaviorState kThermometer[] = {{AsHandler(&Th::Disabled), kTh0, 1, "AI_MENU_TEMPER_INIT"},
                                      {AsHandler(&Th::Normal), kTh1, 1, "AI_MENU_TEMPER_LOOP"},
                                      {AsHandler(&Th::Close), kTo<2>, 1, "AI_MENU_TEMPER_CLOSE"}};

typedef DishSmoke Dm;
const BehaviorState kDishSmoke[] = {{AsHandler(&Dm::Record), kTo<1>, 1, "AI_FeedDish_ONLYSTATE"},
                                    {AsHandler(&Dm::Loop), kStay, 1, "AI_FeedDish_LOOP"}};

typedef CleanToolSidebar Ct;
const BehaviorState kCleanTool[] = {{AsHandler(&Ct::Loop), kStay, 1, "AI_CleanRoomTool_LOOP"}};

}  // namespace

// Each call makes a fresh instance, so state such as timer_, knob_ or start_ belongs to one
// control only.
CBehavior* MakeLullSlider() { return gamestates::Make(kLullSlider, new LullSlider); }
CBehavior* MakeSwingSlider() { return gamestates::Make(kSwingSlider, new SwingSlider); }
CBehavior* MakeBiberonSlider() { return gamestates::Make(kBiberonSlider, new BiberonSlider); }
CBehavior* MakeBalanceMarker() { return gamestates::Make(kBalanceMarker, new BalanceMarker); }
CBehavior* MakeBalanceRubBar() { return gamestates::Make(kBalanceRubBar, new BalanceRubBar); }
CBehavior* MakeWalkRubBar() { return gamestates::Make(kWalkRubBar, new WalkRubBar); }
CBehavior* MakeSlidebarCook() { return gamestates::Make(kSlidebarCook, new SlideBar(false)); }
CBehavior* MakeSlidebarCook912() { return gamestates::Make(kSlidebarCook912, new SlideBar(true)); }
CBehavior* MakeThermometer() { return gamestates::Make(kThermometer, new Thermometer); }
CBehavior* MakeDishSmoke() { return gamestates::Make(kDishSmoke, new DishSmoke); }
CBehavior* MakeCleanToolSidebar() { return gamestates::Make(kCleanTool, new CleanToolSidebar); }
