// The bath's props ("MG-Bath Fill").
//
// The mixer is drawn where it takes the touch; the tub's water (the second
// water) rises with the filling.
//
// Hierarchies (parents by the level's "superID"):
//   mixer -> water -> second water -> third object
//   thermometer -> icon -> tub;  soap -> icon -> tub -> foam effect
//   wash spots, wet hairs, wet body parts -> the hand tool's icon
//   sponge, hand towel, hair dryer -> icon;  baby hotspot alone
#include <cmath>

#include "engine/core/RQuat.h"
#include "engine/core/RRandom.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Effect.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/MiniGameProps.h"
#include "game/behaviours/PropMechanics.h"
#include "game/behaviours/PropSteps.h"
#include "game/behaviours/SoundEvents.h"
#include "game/model/DisplayHelpers.h"
#include "game/model/GameState.h"

namespace {

using gamestates::kTo;

// Used only to turn the mixer's angle into degrees for the fill rate.
constexpr f32 kPi = 3.14159265f;

// Every handler receives its actor as the untyped owner pointer; this is how each one reaches it.
Actor* Self(void* owner) { return static_cast<Actor*>(owner); }

// True only on the frame a press starts, when the touch point can be read and it hits the actor.
// The mixer's StartDrag keeps that point as its drag origin.
bool PressHits(const Actor* a, s32 point[2]) {
  return GameTouch::IsNewPress() && GameTouch::Point(point) && GameTouch::HitsPoint(a, point);
}

// Reads one Euler angle of the local rotation: axis 0 gives x, 1 gives y, and anything else z.
f32 EulerOf(const Actor* a, s32 axis) {
  RVector e;
  a->GetTransform().transform.rotation.ToEuler(e);
  return axis == 0 ? e.x : axis == 1 ? e.y : e.z;
}

// Adds to the current Z angle and clears PIVOT_WORLD_VALID so the world transform is marked for
// rebuilding from the new rotation.
void TurnZ(Actor* a, f32 by) {
  a->GetTransform().SetRotZ(EulerOf(a, 2) + by);
  a->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
}

// Animation 0 of an entity at 25 frames a second.
void PlayFirstAnim(Actor* a) {
  if (!a) return;
  // Only an entity gets animation 0; the frame rate is set on any actor that has a timeline.
  if (Entity* e = a->GetClassId() == CLASS_ENTITY ? dynamic_cast<Entity*>(a) : nullptr) e->AttachAnim(0, 0.0f, 0);
  if (REventTable* t = a->GetTimeline()) t->SetFramerate(25);
}

// Gives 0 when no bath process is on the screen.
s32 SpotsToWash() {
  const AI_BathFill* b = BathFillOfScreen();
  return b ? b->GetCount(AI_BathFill::kSpotsToWash) : 0;
}

// Scales a draw by range / 65536 and rounds to nearest. A draw of 32768 with range 127 gives base
// + 64, and 65535 gives base + 127, so 128 + 127 stays within a u8.
u8 DrawValue(u8 base, u32 range) {
  return static_cast<u8>(base + ((GetRandom().Get(65535) * range + 32768u) >> 16));
}

// ---------------------------------------------------------------------------
// "Bath-Water Mixer"

class BathMixer final : public AI_SoundProp {
 public:
  // Needs a bath process and three parents above the mixer. Without them the mixer is deactivated
  // and returns 0, warning only about a short hierarchy.
  s32 PreInit(void* owner) {
    Actor* mixer = Self(owner);
    Actor* water = mixer->GetParent();
    Actor* water2 = water ? water->GetParent() : nullptr;
    Actor* third = water2 ? water2->GetParent() : nullptr;
    if (!BathFillOfScreen() || !third) {
      if (!third) minigame::WarnOnce(mixer, "the mixer needs its water, second water and third object above it");
      mixer->Deactivate();
      return 0;
    }
    water->SetMeshAlpha(160);
    water2->SetMeshAlpha(160);
    // The mixer stays drawn where it takes the press and the drag (the
    // running water shows only while it runs).
    mixer->Show(true, false);
    water->Hide(false);
    // Captured before ShowFill first scales the second water. This is the level's full-tub
    // transform that every fill level is computed from, so taking it after scaling would shrink
    // the water again each time.
    tubWater_ = water2->GetTransform().transform;
    ShowFill(mixer);
    SpawnAiSfx(mixer);
    return 1;
  }
  // The tub's water (the second water) rises with the filling: empty until
  // the mixer opens, full after the 16 s; its bottom stays where the level
  // put it.
  void ShowFill(Actor* mixer) {
    Actor* water = mixer->GetParent();
    Actor* water2 = water ? water->GetParent() : nullptr;
    const AI_BathFill* bath = BathFillOfScreen();
    if (!water2 || !bath) return;
    // The fill fraction: 0 before the mixer opens, fillTime / 16 while filling (8 s gives 0.5),
    // and 1 once full, clamped to 0..1.
    f32 f = bath->IsFillDone() ? 1.0f : bath->IsMixerDone() ? bath->GetFillTime() / 16.0f : 0.0f;
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    water2->Show(f > 0.0f, false);
    const RScene* scene = water2->GetScene();
    // half stays 0 without a mesh, so the water then scales without moving.
    const f32 half = scene && scene->meshCount > 0 ? scene->meshes[0].box[4] * 0.5f : 0.0f;
    // The level never goes below 0.02, so the scale never reaches zero even while the water is
    // hidden.
    const f32 level = f > 0.02f ? f : 0.02f;
    RTransform& t = water2->GetTransform().transform;
    t.scale.y = tubWater_.scale.y * level;
    // Lowers the centre by the part of the half height that was taken away. At level 0.5 it drops
    // by 0.5 * half * scale, so the bottom stays where the level put it.
    t.position.y = tubWater_.position.y - (1.0f - level) * half * tubWater_.scale.y;
    // Both flags are cleared because scale and position changed, not only the world placement.
    water2->GetTransform().flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
  }
  // Waits for the thermometer to be done and for a new press on the mixer. The parents read here
  // are the ones PreInit checked.
  s32 Restart(void* owner) {
    Actor* mixer = Self(owner);
    AI_BathFill* bath = BathFillOfScreen();
    s32 point[2];
    ShowFill(mixer);
    if (!bath || !bath->IsThermoDone() || !PressHits(mixer, point)) return 0;
    // Turns the handle open; Close turns it back by the same angle.
    TurnZ(mixer, -0.2617994f);
    Actor* water = mixer->GetParent();
    water->Show(true, false);
    PlayFirstAnim(water);
    // The parent of the running water is the second water, the tub's water.
    PlayFirstAnim(water->GetParent());
    // This lets ShowFill and the process's MixerDone move on to filling.
    bath->SetMixerDone();
    PlayAiSfx();
    return 1;
  }
  // Once the tub is full this passes at once. Otherwise it waits for a press on the mixer and
  // keeps its point in last_.
  s32 StartDrag(void* owner) {
    const AI_BathFill* bath = BathFillOfScreen();
    ShowFill(Self(owner));
    if (bath && bath->IsFillDone()) return 1;
    return PressHits(Self(owner), last_);
  }
  // Returns 1 once the tub is full and 0 while dragging goes on.
  s32 Drag(void* owner) {
    Actor* mixer = Self(owner);
    AI_BathFill* bath = BathFillOfScreen();
    if (!bath) return 0;
    ShowFill(mixer);
    if (bath->IsFillDone()) return 1;
    if (GameTouch::IsDragging()) {
      s32 point[2];
      if (!GameTouch::Point(point)) return 0;
      // The horizontal movement since the last sample turns the Y angle: 128 pixels to the right
      // turns it by atan2(128, 128), a quarter of pi.
      f32 angle = EulerOf(mixer, 1) - std::atan2(static_cast<f32>(point[0] - last_[0]), 128.0f);
      // The clamp is -2.443461..-0.6981317 rad, which the rate's conversion turns into -140..-40
      // degrees.
      angle = angle < -2.443461f ? -2.443461f : angle > -0.6981317f ? -0.6981317f : angle;
      mixer->GetTransform().SetRotY(angle);
      mixer->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
      last_[0] = point[0];
      last_[1] = point[1];
      // The rate follows the clamped angle: -40 degrees gives (50) * 0.04 = 2.0 degrees a second,
      // -90 gives 0, and -140 gives -2.0.
      bath->SetRate((angle * 180.0f / kPi + 90.0f) * 0.04f);
    } else if (!GameTouch::IsHeld()) {
      // On release the table goes back to StartDrag (state 2 in kMixer) to wait for a new press,
      // which sets last_ again.
      mixer->SetBehaviorState(2);
    }
    return 0;
  }
  // Closes the tap: the running water's timeline is stopped and rewound, its sound stops, and the
  // tub water is redrawn at its fill.
  s32 Close(void* owner) {
    Actor* mixer = Self(owner);
    TurnZ(mixer, 0.2617994f);
    if (Actor* water = mixer->GetParent()) {
      water->SetTimelineState(0);
      if (REventTable* t = water->GetTimeline()) t->SetTime(0.0f, true, true);
      water->Hide(false);
    }
    StopAiSfx();
    ShowFill(mixer);
    return 1;
  }

 private:
  s32 last_[2] = {0, 0};
  RTransform tubWater_ = {};
};

// ---------------------------------------------------------------------------
// "Bath-Thermometer", "Bath-Soap": drags into the tub

class BathDrag final : public AI_SoundProp {
 public:
  explicit BathDrag(bool soap) : soap_(soap) {}
  // The thermometer is simply hidden. The soap needs its foam effect three parents up; the foam is
  // kept off and inactive until the soap is dropped.
  s32 Fake(void* owner) {
    Actor* prop = Self(owner);
    if (!soap_) {
      prop->Hide(true);
      return 1;
    }
    SetToolGfx(prop, 22, "");
    Effect* foam = Foam(prop);
    if (!foam) {
      minigame::ErrorOnce(prop, "Error: Soap AI needs a proprer hierarchy (soap->menu->basin->effect)");
      prop->Deactivate();
      return 0;
    }
    foam->EnableGeneration(false);
    foam->Deactivate();
    return 1;
  }
  s32 PreInit(void* owner) {
    Actor* prop = Self(owner);
    const AI_BathFill* bath = BathFillOfScreen();
    // The soap takes part only once the tub is full and the water is in range.
    if (soap_) return bath && bath->IsFillDone() && minigame::WaterInRange(bath->GetTemperature());
    SetToolGfxIfChanged(prop, 21, "");
    if (Actor* icon = prop->GetParent())
      if (Actor* tub = icon->GetParent()) {
        SetToolGfxIfChanged(tub, 20, "");
        if (Actor* above = tub->GetParent()) SetToolGfxIfChanged(above, 20, "");
      }
    // The thermometer marks itself, its tub and the tub's parent with tool graphics, and is ready
    // whenever a bath process exists.
    return bath != nullptr;
  }
  s32 Init(void* owner) { return DragPropInit(Self(owner)); }
  s32 Drag(void* owner) { return DragPropDrag(Self(owner)); }
  // Each drop tries to approve the water. The thermometer's drop marks it done, which the mixer's
  // Restart and the process's ThermoDone wait for. The soap's drop starts the foam and leaves the
  // soap shown.
  void Close(void* owner) {
    Actor* prop = Self(owner);
    AI_BathFill* bath = BathFillOfScreen();
    if (bath) bath->ApproveWater();
    if (!soap_) {
      if (bath) bath->SetThermoDone();
      prop->Deactivate();
      return;
    }
    if (Effect* foam = Foam(prop)) {
      foam->EnableGeneration(true);
      if (NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT)) pool->AddActivate(foam);
      foam->Activate();
    }
    prop->Show(true, false);
    StopBehaviour(prop);
  }

 private:
  // Soap, icon, tub, then the foam; it gives null unless that fourth actor is an effect.
  static Effect* Foam(const Actor* soap) {
    const Actor* icon = soap->GetParent();
    const Actor* tub = icon ? icon->GetParent() : nullptr;
    Actor* foam = tub ? tub->GetParent() : nullptr;
    return foam && foam->GetClassId() == CLASS_EFFECT ? static_cast<Effect*>(foam) : nullptr;
  }
  bool soap_;
};

// ---------------------------------------------------------------------------
// Wash spots, wet hairs and wet body parts: scrubbed with a hand tool

class BathScrub final : public AI_Base {
 public:
  enum Kind { kWash, kHair, kPart };
  // Alpha starts between 128 and 255. The step per stroke is 35..45 for body parts and 10..20
  // otherwise.
  explicit BathScrub(Kind kind) : kind_(kind) {
    alpha_ = DrawValue(128, 127);
    step_ = kind == kPart ? DrawValue(35, 10) : DrawValue(10, 10);
  }
  // Wet hairs' INIT: a newborn has no hair to wash.
  s32 HairInit(void* owner) {
    Actor* hair = Self(owner);
    hair->Hide(false);
    const GameState* g = minigame::Game();
    if (!g || g->Baby().GetPhase() == 0) {
      alpha_ = 0;
      hair->SetMeshAlpha(0);
      hair->Deactivate();
      return 0;
    }
    // With step 2, a full-alpha hair takes 127 strokes: 255 drops to 1, the first value at or
    // below the step.
    alpha_ = 255;
    step_ = 2;
    return 1;
  }
  // Each scrub adds itself to its counter; End takes it off again, and the process's Washed and
  // Dried conditions read those counters.
  s32 Start(void* owner) {
    Actor* a = Self(owner);
    AI_BathFill* bath = BathFillOfScreen();
    if (!bath) return 0;
    if (kind_ != kHair) a->Hide(false);
    bath->CountUp(Counter());
    return 1;
  }
  // Wash spots appear only once the water is approved. Hairs and body parts wait until no wash
  // spot is left.
  s32 Wait(void* owner) {
    Actor* a = Self(owner);
    const AI_BathFill* bath = BathFillOfScreen();
    if (!bath) return 0;
    if (kind_ == kWash) {
      if (!bath->IsWaterApproved()) return 0;
      a->Show(true, false);
      a->SetMeshAlpha(alpha_);
      return 1;
    }
    if (bath->GetCount(AI_BathFill::kSpotsToWash) > 0) return 0;
    if (kind_ == kHair) a->SetMeshAlpha(alpha_);
    return 1;
  }
  // A stroke counts only while the parent icon is pressed and the scrub test passes. Body parts
  // fade only in alpha_, with no change drawn. Each stroke also sets the reaction that the process
  // turns into a baby animation.
  s32 Loop(void* owner) {
    Actor* a = Self(owner);
    Actor* iconActor = a->GetParent();
    const Menu* icon = Menu_Cast(iconActor);
    if (icon && icon->IsPressed() && ScrubTest(a, icon, 40.0f, 2)) {
      // Alpha only drops while it is above the step, so it never wraps below zero.
      if (alpha_ > step_) alpha_ = static_cast<u8>(alpha_ - step_);
      if (kind_ != kPart) a->SetMeshAlpha(alpha_);
      RestartTimeline(iconActor);
      if (AI_BathFill* bath = BathFillOfScreen())
        bath->SetReaction(kind_ == kPart ? AI_BathFill::kBodyStroke : AI_BathFill::kWashStroke);
    }
    return alpha_ <= step_;
  }
  void End(void* owner) {
    if (AI_BathFill* bath = BathFillOfScreen()) bath->CountDown(Counter());
    Self(owner)->Deactivate();
  }
  u8 GetAlpha() const { return alpha_; }

 private:
  AI_BathFill::Counter Counter() const {
    return kind_ == kWash ? AI_BathFill::kSpotsToWash : kind_ == kHair ? AI_BathFill::kWetHairs : AI_BathFill::kWetParts;
  }
  Kind kind_;
  u8 alpha_;
  u8 step_;
};

// ---------------------------------------------------------------------------
// "Bath-Baby Hotspot": where the washed baby goes

class BathBabyHotspot final : public AI_Base {
 public:
  // Waits until both the baby and the current process exist.
  s32 Init(void* owner) {
    Actor* spot = Self(owner);
    spot->Hide(false);
    return minigame::Baby() && AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
  }
  void Loop(void* owner) {
    Actor* spot = Self(owner);
    AI_BathFill* bath = BathFillOfScreen();
    Actor* baby = minigame::Baby();
    // Acts once every spot is washed and the fade is at its turning point, so the move happens
    // while the screen is covered.
    if (!bath || !baby || bath->GetCount(AI_BathFill::kSpotsToWash) > 0 || !minigame::FadeAtTurningPoint()) return;
    bath->SetBabyAnim(57, 0, 0.0f);
    bath->SetBabyTouched();
    RPivot& node = baby->GetTransform();
    const RTransform& at = spot->GetTransform().transform;
    node.transform.position = at.position;
    node.transform.rotation = at.rotation;
    node.transform.scale = at.scale;
    // The baby takes the hotspot's position, rotation and scale, and both flags are cleared so its
    // transforms are rebuilt.
    node.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
    spot->Deactivate();
    minigame::RestartCurrentFade();
  }
};

// ---------------------------------------------------------------------------
// "Bath-Sponge", "Bath-Hand Towel", "Bath-Hair Dryer": hand tools

class BathTool final : public AI_SoundProp {
 public:
  enum Kind { kSponge, kTowel, kDryer };
  explicit BathTool(Kind kind) : kind_(kind) {}
  // The dryer is only used past phase 0. The sponge and the towel pause their icon's timeline.
  s32 PreInit(void* owner) {
    Actor* tool = Self(owner);
    if (kind_ == kDryer) {
      const GameState* g = minigame::Game();
      if (!g || g->Baby().GetPhase() == 0) {
        tool->Deactivate();
        return 0;
      }
      SpawnAiSfx(tool);
      SpawnCollisionSfx(tool);
      SetToolGfx(tool, 25, "");
      return 1;
    }
    PauseTimeline(tool->GetParent());
    SetToolGfx(tool, kind_ == kSponge ? 23 : 24, "");
    return 1;
  }
  // The towel waits until no spot is left to wash. The dryer waits until no wet body part is left,
  // and stops its sound on each try.
  s32 Init(void* owner) {
    Actor* tool = Self(owner);
    const AI_BathFill* bath = BathFillOfScreen();
    if (kind_ == kTowel && (!bath || bath->GetCount(AI_BathFill::kSpotsToWash) > 0)) return 0;
    if (kind_ == kDryer) {
      StopAiSfx();
      if (!bath || bath->GetCount(AI_BathFill::kWetParts) > 0) return 0;
    }
    return ToolInit(tool);
  }
  s32 Drag(void* owner) {
    Actor* tool = Self(owner);
    // With every spot washed, the sponge is shown, its icon moved out of view, and its behaviour
    // stopped.
    if (kind_ == kSponge && BathFillOfScreen() && SpotsToWash() <= 0) {
      tool->Show(true, false);
      ParkOffScreen(tool->GetParent());
      StopBehaviour(tool);
      return 0;
    }
    if (kind_ != kDryer) return ToolDrag(tool);
    // While held, the dryer and its icon follow the touch with its sound playing. On release they
    // go back to Init (state 1).
    if (GameTouch::IsHeld()) {
      PlayAiSfx();
      s32 point[2];
      if (GameTouch::Point(point)) {
        tool->GetTransform().SetScreenPosV(point);
        if (Actor* icon = tool->GetParent()) icon->GetTransform().SetScreenPosV(point);
      }
    } else {
      StopAiSfx();
      PlayCollisionSfx();
      tool->SetBehaviorState(1);
    }
    return 0;
  }
  void Close(void* owner) { Self(owner)->Deactivate(); }

 private:
  Kind kind_;
};

// ---------------------------------------------------------------------------
// State tables

typedef BathMixer Mx;
// The states are PreInit 0, Restart 1, StartDrag 2, Drag 3, Close 4 and end 5; Drag's
// SetBehaviorState(2) relies on this order.
const auto kMixer =
    PropSteps<&Mx::PreInit, &Mx::Restart, &Mx::StartDrag, &Mx::Drag, &Mx::Close>::Then(nullptr, kTo<5>,
    {"AI_MIXER_PRE_INIT", "AI_MIXER_RESTART", "AI_MIXER_STARTDRAG", "AI_MIXER_DRAG", "AI_MIXER_CLOSE", "AI_MIXER_END"});

typedef BathDrag Bd;
const auto kThermometer = PropSteps<&Bd::Fake, &Bd::PreInit, &Bd::Init, &Bd::Drag>::Then(&Bd::Close, kTo<4>,
    {"AI_DRAG2D3DTHERMO_FAKE", "AI_DRAG2D3DTHERMO_PRE_INIT", "AI_DRAG2D3DTHERMO_INIT", "AI_DRAG2D3DTHERMO_DRAG",
     "AI_DRAG2D3DTHERMO_CLOSE"});
const auto kSoap = PropSteps<&Bd::Fake, &Bd::PreInit, &Bd::Init, &Bd::Drag>::Then(&Bd::Close, kTo<4>,
    {"AI_DRAG2D3DSOAP_FAKE", "AI_DRAG2D3DSOAP_PRE_INIT", "AI_DRAG2D3DSOAP_INIT", "AI_DRAG2D3DSOAP_DRAG",
     "AI_DRAG2D3DSOAP_CLOSE"});

typedef BathScrub Bs;
// Wash spots and body parts share the same steps; only the kind given to the scrub differs.
const auto kWash = PropSteps<&Bs::Start, &Bs::Wait, &Bs::Loop>::Then(&Bs::End, kTo<3>,
    {"AI_WASH_START", "AI_WASH_WAIT_FOR_SOAP", "AI_WASH_LOOP", "AI_WASH_END"});
// Hairs put HairInit first, so a newborn's hairs deactivate before counting themselves.
const auto kHairs = PropSteps<&Bs::HairInit, &Bs::Start, &Bs::Wait, &Bs::Loop>::Then(&Bs::End, kTo<4>,
    {"AI_WETHAIRS_INIT", "AI_WETHAIRS_START", "AI_WETHAIRS_WAIT", "AI_WETHAIRS_LOOP", "AI_WETHAIRS_END"});
const auto kParts = PropSteps<&Bs::Start, &Bs::Wait, &Bs::Loop>::Then(&Bs::End, kTo<3>,
    {"AI_DRYTOWEL_START", "AI_DRYTOWEL_WAIT_FOR_SOAP", "AI_DRYTOWEL_LOOP", "AI_DRYTOWEL_END"});

typedef BathBabyHotspot Bb;
const auto kBabyHotspot = PropSteps<&Bb::Init>::Then(&Bb::Loop, kTo<1>,
    {"AI_CRASH_3DPH_HD_Init", "AI_CRASH_3DPH_HD_Loop"});

typedef BathTool Bt;
// The order PreInit, Init, Drag, Close makes the dryer's SetBehaviorState(1) return to Init.
const auto kSponge = PropSteps<&Bt::PreInit, &Bt::Init, &Bt::Drag>::Then(&Bt::Close, kTo<3>,
    {"AI_SPONGE_PRE_INIT", "AI_SPONGE_INIT", "AI_SPONGE_DRAG", "AI_SPONGE_CLOSE"});
const auto kDryer = PropSteps<&Bt::PreInit, &Bt::Init, &Bt::Drag>::Then(&Bt::Close, kTo<3>,
    {"AI_HAIRDRIER_PRE_INIT", "AI_HAIRDRIER_INIT", "AI_HAIRDRIER_DRAG", "AI_HAIRDRIER_CLOSE"});
const auto kHandTowel = PropSteps<&Bt::PreInit, &Bt::Init, &Bt::Drag>::Then(&Bt::Close, kTo<3>,
    {"AI_HANDTOWEL_PRE_INIT", "AI_HANDTOWEL_INIT", "AI_HANDTOWEL_DRAG", "AI_HANDTOWEL_CLOSE"});

}  // namespace

// Each call makes a new behaviour object, so every prop actor keeps its own state.
CBehavior* MakeBathMixer() { return gamestates::Make(kMixer, new BathMixer); }
CBehavior* MakeBathThermometer() { return gamestates::Make(kThermometer, new BathDrag(false)); }
CBehavior* MakeBathSoap() { return gamestates::Make(kSoap, new BathDrag(true)); }
CBehavior* MakeBathWashHotspot() { return gamestates::Make(kWash, new BathScrub(BathScrub::kWash)); }
CBehavior* MakeBathWetHairs() { return gamestates::Make(kHairs, new BathScrub(BathScrub::kHair)); }
CBehavior* MakeBathWetParts() { return gamestates::Make(kParts, new BathScrub(BathScrub::kPart)); }
CBehavior* MakeBathBabyHotspot() { return gamestates::Make(kBabyHotspot, new BathBabyHotspot); }
CBehavior* MakeBathSponge() { return gamestates::Make(kSponge, new BathTool(BathTool::kSponge)); }
CBehavior* MakeBathHairDryer() { return gamestates::Make(kDryer, new BathTool(BathTool::kDryer)); }
CBehavior* MakeBathHandTowel() { return gamestates::Make(kHandTowel, new BathTool(BathTool::kTowel)); }
