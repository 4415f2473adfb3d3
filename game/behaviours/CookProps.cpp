// The cooking props from nine months ("MG-Cook Bib9-12"): the recipe's
// steps 0 (chopping) to 13 (served).
//
// Hierarchies (parents by the level's "superID"):
//   piece -> its three chopped stages (each the next's child)
//   knife, vegetables, pot, cream, oil, homogenized -> icon -> target
//   lighter -> flame -> .. -> the flame's grandparent (the stove's glow)
//   spoons -> icon -> pot;  pot -> icon -> target -> served dish
// The cream and the homogenized product tell their level receivers
// ("VisibilityOnSignal") what to show by 4-byte signals on their channels:
// 0x400 hide with a mesh (0x1000 rice, 0x2000 tapioca, 0x4000 meat, 0x8000
// fish), then an alpha (the second stirring fades them out), 0x2FF shown.
#include <cmath>
#include <cstring>

#include "engine/core/RQuat.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Channel.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/MiniGameProps.h"
#include "game/behaviours/PropMechanics.h"
#include "game/behaviours/PropSteps.h"
#include "game/behaviours/SoundEvents.h"
#include "game/model/DisplayHelpers.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"

namespace {

using gamestates::kTo;

// The bound on the lighter's knob in Turn. The check is on the angle stored at lighting plus the
// knob's new angle, not on their difference, so a knob lit at 0 turns down to about -1.5708 before
// it holds.
constexpr f32 kHalfPi = 1.5707964f;
// Angle per second the knob turns, scaled by the frame time. At a 1/30 s frame it moves about
// 0.157 a frame, so from 0 it nears the bound in about ten frames.
constexpr f32 kKnobSpeed = 4.712389f;
// Taken off the pot's per-frame turn on each frame with no counted stroke, with a floor of 0. From
// kPotTopSpeed that is 0.10471976 / 0.0012217305 ≈ 85.7, so 86 frames to a stop.
constexpr f32 kPotSlowing = 0.0012217305f;
// The most the pot's angle may grow in one frame while it is stirred.
constexpr f32 kPotTopSpeed = 0.10471976f;

// Behaviour callbacks receive their actor as the untyped owner.
Actor* Self(void* owner) { return static_cast<Actor*>(owner); }

// The lighter's knob and the pot turn about y.
f32 EulerY(const Actor* a) { return PropEulerAngle(a, 1); }
// Writes the angle about the axis with index 1, the one EulerY reads.
void SetEulerY(Actor* a, f32 y) { SetPropEulerAngle(a, 1, y); }

// Step 0 when the screen has no cooking process, which is also the chopping step, so a caller that
// needs the process at step 0 checks CookOfScreen itself, as Choppable::PreInit does.
u8 Step() {
  const AI_Cook* c = CookOfScreen();
  return c ? c->GetStep() : 0;
}

// Does nothing when the screen runs no cooking process.
void TakeStep() {
  if (AI_Cook* c = CookOfScreen()) c->TakeStep();
}

// False when the screen runs no cooking process.
bool Ready() {
  const AI_Cook* c = CookOfScreen();
  return c && c->IsReady();
}

// A 4-byte signal from the sender to every receiver of its channel.
void Signal(Actor* sender, u32 word) {
  // Sends nothing for a null sender or one without a channel. The word goes by address with its
  // 4-byte size, so receivers read it as one unsigned word.
  if (Channel* ch = sender ? sender->GetChannel() : nullptr) ch->Broadcast(sender, -1, &word, sizeof word);
}

// The icon follows a valid touch point while the touch is held; a stroke
// over the target at 40 px/s (sampled every 2 px) restarts the icon's
// timeline. The stroke's length comes back in *length.
bool Stir(Actor* icon, const Actor* target, s32* length) {
  *length = 0;
  // The icon moves only on a held touch that reports a point; a failed read leaves it where it
  // was.
  s32 point[2];
  if (GameTouch::IsHeld() && GameTouch::Point(point)) icon->GetTransform().SetScreenPosV(point);
  s32 prev[2], cur[2];
  // The stroke counts only when a movement was read this frame and the scrub over the target
  // passes; only then does the icon's timeline restart.
  if (!GameTouch::GetMovement(prev, cur, length) || !ScrubTest(target, nullptr, 40.0f, 2)) return false;
  RestartTimeline(icon);
  return true;
}

// ---------------------------------------------------------------------------
// Chopping: "Cook-9-12-Choppables", "Cook-9-12-Knife", "Cook-9-12-Tagliere",
// "Cook-9-12-Empty Dish"

class Choppable final : public AI_SoundProp {
 public:
  // Leaves the piece shown and each of the three stages above it hidden, so the first chop can
  // show stage 1. A missing stage warns, and so does each iteration after it, since the walk stays
  // on null.
  s32 Place(void* owner) {
    Actor* piece = Self(owner);
    piece->Show(true, false);
    Actor* stage = piece;
    for (s32 i = 0; i < 3; ++i) {
      stage = stage ? stage->GetParent() : nullptr;
      if (stage)
        stage->Hide(false);
      else
        minigame::WarnOnce(piece, "the piece to chop needs three chopped stages above it");
    }
    SpawnAiSfx(piece);
    return 1;
  }
  // Only at step 0 and only with a cooking process, since Step() alone reads 0 without one.
  s32 PreInit(void*) { return CookOfScreen() && Step() == 0; }
  // A chop needs a held touch, the knife held (Knife::Init sets it) and a point. The first frame
  // over the piece records the press. Later frames count a chop only once the touch has moved far
  // enough vertically from that press, and after each chop a new press on the piece is needed. The
  // third chop resets phase timers 0 and 1, clears ready and ends the state.
  s32 Chop(void* owner) {
    Actor* piece = Self(owner);
    AI_Cook* c = CookOfScreen();
    s32 point[2];
    if (!c || !GameTouch::IsHeld() || !c->IsKnifeHeld() || !GameTouch::Point(point)) return 0;
    if (!picked_) {
      if (GameTouch::HitsPoint(piece, point)) {
        picked_ = 1;
        press_[0] = point[0];
        press_[1] = point[1];
      }
      return 0;
    }
    // The vertical move must exceed a quarter of the logical height. With a height of 480, |dy| *
    // 4 must pass 480, so 121 px counts and 120 does not.
    if (std::abs(point[1] - press_[1]) * 4 <= static_cast<s32>(BlueRoses::GetLogicalHeight())) return 0;
    PlayAiSfx();
    ++chops_;
    Actor* stage = piece;
    // Walks the piece (i 0) and its three stages (1..3); only the one at depth chops_ stays shown.
    // After chop 2 the second stage shows, while the piece, stage 1 and stage 3 hide.
    for (s32 i = 0; i < 4 && stage; ++i, stage = stage->GetParent()) {
      if (i == chops_)
        stage->Show(true, false);
      else
        stage->Hide(false);
    }
    picked_ = 0;
    if (chops_ < 3) return 0;
    c->SetPhaseTimer(0, 0.0f);
    c->SetPhaseTimer(1, 0.0f);
    c->SetReady(false);
    return 1;
  }
  // Counts phase timer 1 up by the frame time until 1.5 s, about 45 frames at 30 frames a second.
  // It then makes the process ready again and gives the camera back.
  s32 FadeOut(void*) {
    AI_Cook* c = CookOfScreen();
    if (!c) return 0;
    c->SetPhaseTimer(1, c->GetPhaseTimer(1) + RTimer::frameTime);
    if (c->GetPhaseTimer(1) < 1.5f) return 0;
    c->SetReady(true);
    ReturnToParentCamera();
    return 1;
  }
  // Moves from step 0 to 1 only at the fade's turning point.
  void FadeIn(void* owner) {
    if (!minigame::FadeAtTurningPoint()) return;
    TakeStep();
    StopBehaviour(Self(owner));
  }
  u8 GetChops() const { return chops_; }

 private:
  u8 picked_ = 0;
  u8 chops_ = 0;
  s32 press_[2] = {-32512, -32512};
};

class Knife final : public AI_SoundProp {
 public:
  // The knife waits hidden until Init.
  s32 Fake(void* owner) {
    Self(owner)->Hide(true);
    return 1;
  }
  s32 Pass(void*) { return 1; }
  // Past step 0 the knife stops for good. Before that, Choppable::Chop may only chop while
  // DragPropInit reports the knife picked, so the process's knife flag follows that answer.
  s32 Init(void* owner) {
    Actor* knife = Self(owner);
    AI_Cook* c = CookOfScreen();
    if (!c) return 0;
    if (c->GetStep() >= 1) {
      StopBehaviour(knife);
      return 0;
    }
    const bool held = DragPropInit(knife);
    c->SetKnifeHeld(held);
    return held;
  }
  // At step 0 the knife follows the drag. After that, each call shows it and parks its parent off
  // screen.
  void Drag(void* owner) {
    Actor* knife = Self(owner);
    if (Step() == 0) {
      DragPropDrag(knife);
      return;
    }
    knife->Show(true, true);
    ParkOffScreen(knife->GetParent());
  }
};

// Serves both the cutting board (dish_ false) and the empty dish (dish_ true). The board lies on
// the ground from the start and the dish waits hidden; at step 5, at the fade's turning point,
// they swap and the behaviour stops.
class Board final : public AI_Base {
 public:
  explicit Board(bool dish) : dish_(dish) {}
  s32 Init(void* owner) {
    Actor* a = Self(owner);
    if (dish_)
      a->Hide(true);
    else
      DropToGround(a, false);
    return 1;
  }
  void Loop(void* owner) {
    Actor* a = Self(owner);
    if (Step() != 5 || !minigame::FadeAtTurningPoint()) return;
    if (dish_)
      a->Show(true, true);
    else
      a->Hide(true);
    StopBehaviour(a);
  }

 private:
  bool dish_;
};

// ---------------------------------------------------------------------------
// The stove: "Cook-9-12-Vegetables", "Cook-9-12-Lighter", "Cook-9-12-Spoon",
// "Cook-9-12-Pot"

class Vegetables final : public AI_SoundProp {
 public:
  s32 Fake(void* owner) {
    Self(owner)->Show(true, false);
    return 1;
  }
  // Only once chopping is over (step 1) and Choppable::FadeOut has made the process ready again.
  s32 PreInit(void*) { return Ready() && Step() == 1; }
  s32 Init(void* owner) { return DragPropInit(Self(owner)); }
  s32 Drag(void* owner) { return DragPropDrag(Self(owner)); }
  // Step 1 to 2 lets the lighter's PreInit through.
  void Close(void* owner) {
    TakeStep();
    Self(owner)->Deactivate();
  }
};

class Lighter final : public AI_SoundProp {
 public:
  // Each call hides the flame, shows the lighter and checks the channel. The lighter joins its
  // channel as a sender on every call, even while the step is not yet 2 and this returns 0.
  s32 PreInit(void* owner) {
    Actor* lighter = Self(owner);
    Actor* flame = lighter->GetParent();
    if (!flame) {
      minigame::WarnOnce(lighter, "the lighter has no flame (its parent): left out");
      lighter->Deactivate();
      return 0;
    }
    flame->Hide(false);
    lighter->Show(true, false);
    Channel* c = lighter->GetChannel();
    if (!c) {
      minigame::ErrorOnce(lighter, "MiniG - Cook 9-12 - Lighter AI needs a Channel");
      StopBehaviour(lighter);
      return 0;
    }
    c->AddMemberFlags(lighter, CHANNEL_SEND);
    if (Step() != 2) return 0;
    SpawnAiSfx(lighter);
    return 1;
  }
  // A new press on the lighter takes step 2 to 3, the first spoon's step, and resets the step and
  // stir timers. It then shows the flame and the glow, tells the channel's receivers 10.0 as a
  // float, and records the knob's angle as Turn's reference.
  s32 Light(void* owner) {
    Actor* lighter = Self(owner);
    AI_Cook* c = CookOfScreen();
    if (!c || !GameTouch::IsNewPress()) return 0;
    s32 point[2];
    if (!GameTouch::Point(point) || !GameTouch::HitsPoint(lighter, point)) return 0;
    c->TakeStep();
    PlayAiSfx();
    c->SetSlideRequest(true);
    c->SetStepTimer(0.0f);
    c->SetStirTime(0.0f);
    Actor* flame = lighter->GetParent();
    flame->Show(true, false);
    // The flame itself is not checked here, since PreInit deactivated any lighter without one. The
    // glow is the flame's grandparent and may be missing.
    if (Actor* glow = flame->GetParent() ? flame->GetParent()->GetParent() : nullptr) glow->Show(true, true);
    const f32 seconds = 10.0f;
    if (Channel* ch = lighter->GetChannel()) ch->Broadcast(lighter, -1, &seconds, sizeof seconds);
    c->SetLighterAngle(EulerY(lighter));
    return 1;
  }
  // Until step 5 the knob turns down toward the bound each frame; once it is held there, the
  // stored reference becomes the current angle. From step 5 the knob turns back up. When reference
  // plus angle fall within kHalfPi again, the flame hides and the lighter stops.
  void Turn(void* owner) {
    Actor* lighter = Self(owner);
    AI_Cook* c = CookOfScreen();
    if (!c) return;
    const f32 a = EulerY(lighter);
    const f32 dt = RTimer::frameTime;
    if (c->GetStep() < 5) {
      const f32 n = a - dt * kKnobSpeed;
      if (std::fabs(c->GetLighterAngle() + n) < kHalfPi)
        SetEulerY(lighter, n);
      else
        c->SetLighterAngle(a);
      return;
    }
    StopAiSfx();
    const f32 n = a + dt * kKnobSpeed;
    SetEulerY(lighter, n);
    if (std::fabs(c->GetLighterAngle() + n) > kHalfPi) return;
    lighter->GetParent()->Hide(false);
    StopBehaviour(lighter);
  }
};

class FirstSpoon final : public AI_SoundProp {
 public:
  // The icon (the spoon's parent) waits paused; Stir restarts its timeline on each counted stroke.
  s32 Fake(void* owner) {
    Actor* spoon = Self(owner);
    if (!CookOfScreen()) return 0;
    DropToGround(spoon, false);
    PauseTimeline(spoon->GetParent());
    return 1;
  }
  s32 PreInit(void*) { return Step() == 3; }
  s32 Init(void* owner) { return DragPropInit(Self(owner)); }
  // A counted stroke adds the frame time to the stir time and speeds the pot by frameTime * pi *
  // length / 15, capped at kPotTopSpeed. A 15 px stroke in a 1/30 s frame adds about 0.1047, the
  // cap, in one frame. Without a counted stroke the speed falls by kPotSlowing. The pot turns by
  // the speed every frame.
  s32 Stirring(void* owner) {
    Actor* spoon = Self(owner);
    Actor* icon = spoon->GetParent();
    AI_Cook* c = CookOfScreen();
    if (!c || !icon) return 0;
    Actor* pot = icon->GetParent();
    s32 length = 0;
    const bool counted = GameTouch::IsDragging() && Stir(icon, pot, &length);
    if (counted) c->SetStirTime(c->GetStirTime() + RTimer::frameTime);
    const f32 v = static_cast<f32>(length) / 15.0f;
    f32 speed = c->GetPotSpeed();
    if (counted) {
      speed += RTimer::frameTime * 3.14159265f * v;
      if (speed > kPotTopSpeed) speed = kPotTopSpeed;
    } else {
      speed = speed > kPotSlowing ? speed - kPotSlowing : 0.0f;
    }
    c->SetPotSpeed(speed);
    if (pot) SetEulerY(pot, EulerY(pot) + speed);
    DebugOverlay::PrintAt(20, 20, "v     = %f", static_cast<double>(v));
    DebugOverlay::PrintAt(20, 21, "len   = %f", static_cast<double>(length));
    DebugOverlay::PrintAt(20, 22, "speed = %f", static_cast<double>(speed));
    // Nothing in this state moves the step past 3; until something does, stirring goes on.
    if (c->GetStep() < 4) return 0;
    spoon->Show(true, true);
    icon->EnableBehavior(false, true);
    icon->Hide(false);
    if (c->GetStep() != 4) {
      // The meal burnt (the cooking set its failure step): the spoon is put
      // down and takes no step, so the balloon keeps saying that a touch
      // starts again.
      StopBehaviour(spoon);
      return 0;
    }
    // Ready drops so that the pot, which needs ready at step 5, waits for Slowing to finish.
    c->SetSlideRequest(false);
    c->SetReady(false);
    return 1;
  }
  // Keeps the pot coasting down by kPotSlowing each frame, 86 frames from top speed. At zero it
  // makes the process ready and gives the camera back.
  s32 Slowing(void* owner) {
    Actor* spoon = Self(owner);
    AI_Cook* c = CookOfScreen();
    if (!c) return 0;
    const f32 speed = c->GetPotSpeed() > kPotSlowing ? c->GetPotSpeed() - kPotSlowing : 0.0f;
    c->SetPotSpeed(speed);
    Actor* icon = spoon->GetParent();
    if (Actor* pot = icon ? icon->GetParent() : nullptr) SetEulerY(pot, EulerY(pot) + speed);
    if (speed != 0.0f) return 0;
    c->SetReady(true);
    ReturnToParentCamera();
    return 1;
  }
  // At the fade's turning point step 4 goes to 5, which both the pot's PreInit and the board's
  // swap wait for.
  void Faded(void* owner) {
    if (!minigame::FadeAtTurningPoint()) return;
    TakeStep();
    StopBehaviour(Self(owner));
  }
};

class Pot final : public AI_SoundProp {
 public:
  // The pot stands shown from the start (on the stove: the vegetables go
  // into it and it is stirred there, which a player must see); the dish it
  // is served on waits hidden.
  s32 Fake(void* owner) {
    Actor* pot = Self(owner);
    pot->Show(true, false);
    if (Actor* dish = Served(pot)) dish->Hide(true);
    return 1;
  }
  // Step 5 with the process ready, which FirstSpoon::Slowing restores.
  s32 PreInit(void*) { return Ready() && Step() == 5; }
  s32 Init(void* owner) {
    Actor* pot = Self(owner);
    const bool picked = DragPropInit(pot);
    // Shown on each call, whatever the drag start did to it.
    pot->Show(true, false);
    return picked;
  }
  s32 Drag(void* owner) {
    Actor* pot = Self(owner);
    const bool dropped = DragPropDrag(pot);
    pot->Show(true, false);
    return dropped;
  }
  // Hides the target and shows its parent. It then sets step 8 directly, passing over 6 and 7,
  // with that step's advice (base + 8); step 8 opens the cream's PreInit.
  s32 Close(void* owner) {
    Actor* pot = Self(owner);
    Actor* target = Target(pot);
    if (target) {
      target->Hide(false);
      if (Actor* parent = target->GetParent()) parent->Show(true, true);
    }
    if (AI_Cook* c = CookOfScreen()) {
      c->SetStep(8);
      minigame::Advice(c->GetAdviceBase() + 8);
    }
    pot->Show(true, false);
    return 1;
  }
  // The next new press anywhere on the screen deactivates the target and its parent and ends the
  // pot's behaviour.
  void Close2(void* owner) {
    Actor* pot = Self(owner);
    if (!GameTouch::IsNewPress()) return;
    if (Actor* target = Target(pot)) {
      target->Deactivate();
      if (Actor* parent = target->GetParent()) {
        parent->Hide(true);
        parent->Deactivate();
      }
    }
    StopBehaviour(pot);
  }

 private:
  // The pot's grandparent: pot, then icon, then target.
  static Actor* Target(const Actor* pot) {
    const Actor* icon = pot->GetParent();
    return icon ? icon->GetParent() : nullptr;
  }
  // Two levels above the target, hidden from the start by Fake.
  static Actor* Served(const Actor* pot) {
    const Actor* target = Target(pot);
    const Actor* parent = target ? target->GetParent() : nullptr;
    return parent ? parent->GetParent() : nullptr;
  }
};

// ---------------------------------------------------------------------------
// Ingredients: "Cook-9-12-Cream", "Cook-9-12-Oil", "Cook-9-12-Homogenized",
// "Cook-9-12-Fase 2 Spoon"

class Ingredient final : public AI_SoundProp {
 public:
  enum Kind { kCream, kOil, kHomogenized };
  explicit Ingredient(Kind kind) : kind_(kind) {}

  // Oil takes graphic 40 and lies on the ground without needing the process or a channel. Cream
  // and homogenized take their first graphic, or the next one when that fails. PreInit later picks
  // the mesh bit by which of these two ids GetToolObjectInUse reports.
  s32 Fake(void* owner) {
    Actor* prop = Self(owner);
    AI_Cook* c = CookOfScreen();
    if (kind_ == kOil) {
      SetToolGfx(prop, 40, "");
      DropToGround(prop, true);
      return 1;
    }
    if (!c) return 0;
    const s32 first = kind_ == kCream ? 42 : 45;
    if (!SetToolGfx(prop, first, "")) SetToolGfx(prop, first + 1, "");
    DropToGround(prop, false);
    Channel* ch = prop->GetChannel();
    if (!ch) {
      minigame::ErrorOnce(prop, kind_ == kCream ? "AI_Cook_912_Cream AI needs a Channel"
                                                : "AI_Cook_912_Homogenized AI needs a Channel");
      StopBehaviour(prop);
      return 0;
    }
    ch->AddMemberFlags(prop, CHANNEL_SEND);
    if (kind_ == kHomogenized && Phase() < 3) {
      // Not for this baby: its icon goes too, nothing left to drag.
      prop->Hide(true);
      if (Actor* icon = prop->GetParent()) icon->Hide(false);
      return 1;
    }
    // Only registered props are the senders the second spoon signals.
    if (kind_ == kCream)
      c->SetCream(ch, prop);
    else
      c->SetHomogenized(ch, prop);
    return 1;
  }
  s32 PreInit(void* owner) {
    Actor* prop = Self(owner);
    const u8 step = Step();
    switch (kind_) {
      case kOil:
        return step == 10;
      case kCream:
        if (step < 8) return 0;
        // Sent on each call from step 8 on, with no mesh bit when neither graphic is in use.
        Signal(prop, 0x400u | (GetToolObjectInUse(42) ? 0x1000u : GetToolObjectInUse(43) ? 0x2000u : 0u));
        return 1;
      case kHomogenized: {
        // told_ limits the homogenized product's hide signal to one, sent from step 8 on.
        if (step >= 8 && !told_) {
          told_ = 1;
          Signal(prop, 0x400u | (GetToolObjectInUse(45) ? 0x4000u : GetToolObjectInUse(46) ? 0x8000u : 0u));
        }
        if (step != 11) return 0;
        if (Phase() >= 3) {
          const GameState* g = minigame::Game();
          // Advice 70 only when the prepared food's suffix starts with "meat".
          if (g && std::strncmp(g->GetPreparedFoodSuffix(), "meat", 4) == 0) minigame::Advice(70);
          return 1;
        }
        // Below phase 3 the product takes step 11 to 12 itself, handing over to the second spoon
        // without a drag.
        TakeStep();
        StopBehaviour(prop);
        return 0;
      }
    }
    return 0;
  }
  s32 Init(void* owner) { return DragPropInit(Self(owner)); }
  s32 Drag(void* owner) { return DragPropDrag(Self(owner)); }
  // Takes the next step and resets the step timer; the cream and the homogenized product then tell
  // their receivers 0x2FF.
  void Close(void* owner) {
    Actor* prop = Self(owner);
    TakeStep();
    prop->Show(true, true);
    StopBehaviour(prop);
    if (AI_Cook* c = CookOfScreen()) c->SetStepTimer(0.0f);
    if (kind_ != kOil) Signal(prop, 0x2FFu);
  }

 private:
  // 0 without a game state, which leaves the homogenized product out.
  static s32 Phase() {
    const GameState* g = minigame::Game();
    return g ? g->Baby().GetPhase() : 0;
  }
  Kind kind_;
  u8 told_ = 0;
};

class SecondSpoon final : public AI_SoundProp {
 public:
  // As with the first spoon, the icon waits paused until Stir restarts it.
  s32 Fake(void* owner) {
    Actor* spoon = Self(owner);
    if (!CookOfScreen()) return 0;
    SetToolGfx(spoon, 37, "");
    DropToGround(spoon, false);
    PauseTimeline(spoon->GetParent());
    return 1;
  }
  s32 PreInit(void*) { return Step() == 12; }
  s32 Init(void* owner) { return DragPropInit(Self(owner)); }
  // Counted strokes add the frame time to the step timer, and 5.0 s of them end the state.
  s32 Stirring(void* owner) {
    Actor* icon = Self(owner)->GetParent();
    AI_Cook* c = CookOfScreen();
    if (!c || !icon) return 0;
    Actor* pot = icon->GetParent();
    s32 length = 0;
    if (GameTouch::IsDragging() && Stir(icon, pot, &length)) c->SetStepTimer(c->GetStepTimer() + RTimer::frameTime);
    u32 word;
    // FireOnce is given a random time in 4.75..5.0 s. When it answers true, the receivers get
    // 0x400 and the pot takes graphic 38 with the prepared food's suffix.
    if (c->FireOnce(GetRandom().GetRange(4.75f, 5.0f))) {
      word = 0x400u;
      const GameState* g = minigame::Game();
      if (pot) SetToolGfx(pot, 38, g ? g->GetPreparedFoodSuffix() : "");
    } else {
      // The receivers fade out with the stirring; the alpha stays a byte
      // (a last frame past 5.0 s would otherwise turn into their flags).
      s32 alpha = static_cast<s32>(255.0f - (255.0f / 5.0f) * c->GetStepTimer());
      // 255 - 51 * timer: 2.0 s gives 153 and 5.0 s gives 0, while a timer of 5.1 s would give -5,
      // clamped to 0.
      word = static_cast<u32>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
    }
    // Signal ignores a null sender, so an unset prop receives nothing.
    Signal(c->GetCream(), word);
    Signal(c->GetHomogenized(), word);
    return c->GetStepTimer() >= 5.0f;
  }
  // Step 12 to 13; the icon is deactivated so it no longer follows the touch.
  void Close(void* owner) {
    Actor* spoon = Self(owner);
    TakeStep();
    StopBehaviour(spoon);
    spoon->Show(true, true);
    if (Actor* icon = spoon->GetParent()) icon->Deactivate();
  }
};

// ---------------------------------------------------------------------------
// State tables

typedef Choppable Ch;
// Each table lists the callbacks in order, with one state name for each. In every table here, the
// index given to Then is the last state's own index: 4 of the five states here.
const auto kChoppables = PropSteps<&Ch::Place, &Ch::PreInit, &Ch::Chop, &Ch::FadeOut>::Then(&Ch::FadeIn, kTo<4>,
    {"AI_COOK_912_CHOP_PLACE", "AI_COOK_912_CHOP_PRE_INIT", "AI_COOK_912_CHOP_LOOP", "AI_COOK_912_CHOP_FADEOUT",
     "AI_COOK_912_CHOP_FADEIN"});

typedef Knife Kn;
// The knife's last state uses kStay instead of an index.
const auto kKnife = PropSteps<&Kn::Fake, &Kn::Pass, &Kn::Init>::Then(&Kn::Drag, gamestates::kStay,
    {"AI_DRAG2D3D_KNIFE_FAKE", "AI_DRAG2D3D_KNIFE_PRE_INIT", "AI_DRAG2D3D_KNIFE_INIT", "AI_DRAG2D3D_KNIFE_DRAG"});

typedef Board Bo;
const auto kTagliere = PropSteps<&Bo::Init>::Then(&Bo::Loop, kTo<1>,
    {"AI_COOK912_TAGLIERE_INIT", "AI_COOK912_TAGLIERE_LOOP"});
const auto kEmptyDish = PropSteps<&Bo::Init>::Then(&Bo::Loop, kTo<1>,
    {"AI_COOK912_EMPTYDISH_INIT", "AI_COOK912_EMPTYDISH_LOOP"});

typedef Vegetables Ve;
const auto kVegetables = PropSteps<&Ve::Fake, &Ve::PreInit, &Ve::Init, &Ve::Drag>::Then(&Ve::Close, kTo<4>,
    {"AI_COOK_VEGETABLES_DRAG2D3D_FAKE", "AI_COOK_VEGETABLES_DRAG2D3D_PRE_INIT", "AI_COOK_VEGETABLES_DRAG2D3D_INIT",
     "AI_COOK_VEGETABLES_DRAG2D3D_DRAG", "AI_COOK_VEGETABLES_DRAG2D3D_CLOSE"});

typedef Lighter Li;
const auto kLighter = PropSteps<&Li::PreInit, &Li::Light>::Then(&Li::Turn, kTo<2>,
    {"AI_COOK_912_LIGHTER_PRE_INIT", "AI_COOK_912_LIGHTER_LOOP", "AI_COOK_912_LIGHTER_CLOSE"});

typedef FirstSpoon Fs;
const auto kSpoon =
    PropSteps<&Fs::Fake, &Fs::PreInit, &Fs::Init, &Fs::Stirring, &Fs::Slowing>::Then(&Fs::Faded, kTo<5>,
    {"AI_COOK_912_SPOON_DRAG2D3D_FAKE", "AI_COOK_912_SPOON_DRAG2D3D_PRE_INIT", "AI_COOK_912_SPOON_DRAG2D3D_INIT",
     "AI_COOK_912_SPOON_DRAG2D3D_DRAG", "AI_COOK_912_SPOON_DRAG2D3D_CLOSE", "AI_COOK_912_SPOON_DRAG2D3D_CLOSE_FADE"});

typedef Pot Po;
const auto kPot = PropSteps<&Po::Fake, &Po::PreInit, &Po::Init, &Po::Drag, &Po::Close>::Then(&Po::Close2, kTo<5>,
    {"AI_COOK_912_POT_DRAG2D3D_FAKE", "AI_COOK_912_POT_DRAG2D3D_PRE_INIT", "AI_COOK_912_POT_DRAG2D3D_INIT",
     "AI_COOK_912_POT_DRAG2D3D_DRAG", "AI_COOK_912_POT_DRAG2D3D_CLOSE", "AI_COOK_912_POT_DRAG2D3D_CLOSE_2"});

typedef Ingredient In;
const auto kCream = PropSteps<&In::Fake, &In::PreInit, &In::Init, &In::Drag>::Then(&In::Close, kTo<4>,
    {"AI_COOK_CREAM_DRAG2D3D_FAKE", "AI_COOK_CREAM_DRAG2D3D_PRE_INIT", "AI_COOK_CREAM_DRAG2D3D_INIT",
     "AI_COOK_CREAM_DRAG2D3D_DRAG", "AI_COOK_CREAM_DRAG2D3D_CLOSE"});
const auto kOil = PropSteps<&In::Fake, &In::PreInit, &In::Init, &In::Drag>::Then(&In::Close, kTo<4>,
    {"AI_COOK_OIL_DRAG2D3D_FAKE", "AI_COOK_OIL_DRAG2D3D_PRE_INIT", "AI_COOK_OIL_DRAG2D3D_INIT",
     "AI_COOK_OIL_DRAG2D3D_DRAG", "AI_COOK_OIL_DRAG2D3D_CLOSE"});
const auto kHomogenized = PropSteps<&In::Fake, &In::PreInit, &In::Init, &In::Drag>::Then(&In::Close, kTo<4>,
    {"AI_COOK_HOMOGENIZED_DRAG2D3D_FAKE", "AI_COOK_HOMOGENIZED_DRAG2D3D_PRE_INIT", "AI_COOK_HOMOGENIZED_DRAG2D3D_INIT",
     "AI_COOK_HOMOGENIZED_DRAG2D3D_DRAG", "AI_COOK_HOMOGENIZED_DRAG2D3D_CLOSE"});

typedef SecondSpoon Ss;
const auto kSecondSpoon = PropSteps<&Ss::Fake, &Ss::PreInit, &Ss::Init, &Ss::Stirring>::Then(&Ss::Close, kTo<4>,
    {"AI_COOK_SPOON2_DRAG2D3D_FAKE", "AI_COOK_SPOON2_DRAG2D3D_PRE_INIT", "AI_COOK_SPOON2_DRAG2D3D_INIT",
     "AI_COOK_SPOON2_DRAG2D3D_DRAG", "AI_COOK_SPOON2_DRAG2D3D_CLOSE"});

}  // namespace

// Each factory hands gamestates::Make a new prop with its table; Board and Ingredient serve
// several props through their constructor argument.
CBehavior* MakeCookChoppables() { return gamestates::Make(kChoppables, new Choppable); }
CBehavior* MakeCookKnife() { return gamestates::Make(kKnife, new Knife); }
CBehavior* MakeCookTagliere() { return gamestates::Make(kTagliere, new Board(false)); }
CBehavior* MakeCookVegetables() { return gamestates::Make(kVegetables, new Vegetables); }
CBehavior* MakeCookLighter() { return gamestates::Make(kLighter, new Lighter); }
CBehavior* MakeCookSpoon() { return gamestates::Make(kSpoon, new FirstSpoon); }
CBehavior* MakeCookEmptyDish() { return gamestates::Make(kEmptyDish, new Board(true)); }
CBehavior* MakeCookPot() { return gamestates::Make(kPot, new Pot); }
CBehavior* MakeCookCream() { return gamestates::Make(kCream, new Ingredient(Ingredient::kCream)); }
CBehavior* MakeCookOil() { return gamestates::Make(kOil, new Ingredient(Ingredient::kOil)); }
CBehavior* MakeCookHomogenized() { return gamestates::Make(kHomogenized, new Ingredient(Ingredient::kHomogenized)); }
CBehavior* MakeCookPhase2Spoon() { return gamestates::Make(kSecondSpoon, new SecondSpoon); }
