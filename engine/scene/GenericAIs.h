#pragma once
// The engine's behaviours of generic actors, switches and entities.
//
// Generic (class 3):
//   "AI_BlinkParent"   the parent actor blinks: shown, then its visibility
//                      flips each "BlinkTime" seconds; without a parent the
//                      actor deactivates at once.
//   "AI_HideMeOnStart" hides the actor and everything below it, once.
// Switch (class 1):
//   "SWITCH_OCCLUDER"  appends one occluder to the renderer's list, once, and
//                      deactivates: the rectangle of the actor's placement box
//                      ("bbox.pos" x and z, "bbox.dim" x and z) on the plane
//                      y = 0 of its world matrix.
// Entity (class 0):
//   "AI_TestAnim"      starts "StartAnim"; each waiting signal steps the
//                      animation index by its s32 (wrapping), blended by
//                      "BlendValue". Nothing without animations.
//   "AiEntityBonus"    a pick-up collected by a car of the physics world,
//                      then shrunk away on the car (see BonusCarHooks).
//   "AiEntityRotate"   spins about y at 0.9424778 rad/s.
//   "AI_FollowPath"    follows its parent spline ("speed", "maxSpeed" in
//                      km/h, "RotationPerc", "omega"); with a "triggerID" it
//                      waits for a signal carrying that id, follows, and waits
//                      again at 95 % of the path ("triggerHide" hides it while
//                      waiting).
//   "Animations Trigger" plays up to ten trigger animations over a loop
//                      animation, fired by signals (their s32 is the trigger
//                      index, 0..9) or automatically; states 2, 3 and 4
//                      pause, run and stop the timeline from outside.
// Parameters come from the template's behaviour data record (CommonAIs.h).
#include "engine/core/Types.h"

class Actor;
class CBehavior;

CBehavior* MakeBlinkParentAI();
CBehavior* MakeHideMeOnStartAI();
CBehavior* MakeSwitchOccluderAI();
CBehavior* MakeTestAnimAI();
CBehavior* MakeEntityBonusAI();
CBehavior* MakeEntityRotateAI();
CBehavior* MakeFollowPathAI();
CBehavior* MakeAnimationsTriggerAI();

// What a pick-up asks of the car that hits it. The car layer installs them
// (Car_InstallHooks, with the scene's hooks); without hooks no actor counts
// as a car with an id, the bonus mode is 0 and nothing is written to a car's
// sync record.
struct BonusCarHooks {
  s32 (*carId)(const Actor* car);            // 0..7, or -1 when not a car
  u8 (*bonusMode)();                         // the game object's bonus mode byte
  void (*writeSync)(Actor* car, u32 bonus);  // the bonus id into the car's sync record
};
// Installs hooks (null: none); returns the previous ones.
BonusCarHooks AiEntityBonus_SetCarHooks(const BonusCarHooks* hooks);

// Actor flags a collected pick-up gets: collected, and its car's bit
// (1 << (car id + 24)). The car gets ACTOR_BONUS_CARRIER.
enum : u32 { ACTOR_BONUS_COLLECTED = 0x80, ACTOR_BONUS_CARRIER = 0x100 };
