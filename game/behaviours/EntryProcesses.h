#pragma once
// The screen processes (list 11) of the baby's creation, the text entries,
// the inventory and shop screens and the quick action:
//   "Sel-Racial Traits" (kind 2)  the two parents' traits, from which the
//                                 confirm menu creates the baby;
//   "Sel-Name" (kind 3), "Photo - Comment" (kind 12)
//                                 the text entries: the keyboard's maximum
//                                 (10 for the name, 16 for a comment);
//   "Inventory", "Shop" (kind 17) the inventory list of the room, the shop
//                                 list of the category (one game hour
//                                 charged at entry, the list emptied when
//                                 the screen goes);
//   "Quick Action" (kind 16)      the baby drifts along one of its axes at
//                                 "handVel" x 256 units a second; the
//                                 player drags it back. Level keys of the
//                                 level's "AI_DATA": "handVel",
//                                 "deltaFailed", "deltaSuccess" (x 256)
//                                 and "axis" (0 X, 1 Y, 2 Z; above 2 reads
//                                 2, below 0 reads 0). Its start shows
//                                 advice 75 (what to do); a new touch on
//                                 the baby holds it, and the baby follows
//                                 the touch until it is let go, wherever
//                                 the touch goes meanwhile.
//
// Menus and controls reach a process only through the running-process
// accessors below, which answer only for the process's own kind.
//
// The quick-action judge, with p the position along the axis, f the
// failure and s the success distance: with a positive speed the drift runs
// toward f, and p >= f ends it lost (advice 27, a failure booked) while
// p <= s, the baby dragged back behind its start, ends it caught (advice
// 28, a success); with a speed of 0 or below the same with the signs
// turned: p <= f lost, p >= s caught. A baby left alone is lost.
#include "engine/core/Types.h"
#include "game/behaviours/AI_Process.h"
#include "game/model/BabyBody.h"

class CBehavior;

// "Sel-Racial Traits".
class AI_RacialTraits final : public AI_Process {
 public:
  bool Is(s32 kind) const override { return kind == PROCESS_RACIAL_TRAITS; }
  // Stores the option of a trait menu; any MenuID outside -1..7 creates
  // the baby from parent A and parent B and answers 1. An option outside
  // the trait's range (gender 0..1, ethnicity 0..4 with 4 stored as 3,
  // hair colour 0..3, the fourth trait 0..2, eye colour 0..3) is refused
  // and logged with the MenuID.
  s32 SetParentTrait(s32 menuId, s32 option);
  // Whether the menu is locked: hair colour (1, 5) while that parent's
  // ethnicity is not 0.
  bool GetParentTrait(s32 menuId) const;
  const BabyBody::Traits& ParentA() const { return parentA_; }
  const BabyBody::Traits& ParentB() const { return parentB_; }

 private:
  BabyBody::Traits parentA_;
  BabyBody::Traits parentB_;
};

// "Sel-Name" and "Photo - Comment": the keyboard's kind and maximum.
class AI_TextEntry : public AI_Process {
 public:
  AI_TextEntry(s32 kind, s32 maxLength) : kind_(kind), maxLength_(maxLength) {}
  bool Is(s32 kind) const override { return kind == kind_; }
  f32 GetProgress(s32) const override { return -1.0f; }
  s32 GetMaxLength() const { return maxLength_; }
  // The first state's work: the kind and maximum (the name screen also
  // clears the nanny's advice).
  void Start(void* owner);

 private:
  s32 kind_;
  s32 maxLength_;
};

// "Quick Action".
class AI_QuickAction final : public AI_Process {
 public:
  // The advice of its start (catch the baby), and those that end it: the
  // baby caught, the baby lost.
  static constexpr s32 kAdviceStart = 75;
  static constexpr s32 kAdviceCaught = 28;
  static constexpr s32 kAdviceLost = 27;

  bool Is(s32 kind) const override { return kind == PROCESS_QUICK_ACTION; }
  f32 GetSpeed() const { return speed_; }
  f32 GetPosition() const { return position_; }
  s32 GetAxis() const { return axis_; }

  s32 BabyReady(void* owner);
  void Drift(void* owner);
  void Drag(void* owner);
  s32 Judge(void* owner);
  s32 TouchOnBaby(void* owner);
  s32 TouchLeft(void* owner);
  void End(void* owner);

 private:
  void Start();

  s32 lastTouch_[2] = {0, 0};
  f32 speed_ = 0.0f;
  f32 position_ = 0.0f;
  f32 failed_ = 0.0f;
  f32 success_ = 0.0f;
  s32 axis_ = 0;
};

// The running process of the current screen when it is of the kind, else
// null.
AI_RacialTraits* RacialTraitsOfScreen();
AI_TextEntry* TextEntryOfScreen();

// Moves the actor along its local axis (0 X, 1 Y, 2 Z) by the length that
// the screen movement (centred pixels, y up) covers along that axis as it
// is seen on screen; answers the length.
f32 MoveAlongAxis(Actor* actor, const s32 screenMove[2], s32 axis);

CBehavior* MakeRacialTraitsProcess();
CBehavior* MakeNameProcess();
CBehavior* MakePhotoCommentProcess();
CBehavior* MakeInventoryProcess();
CBehavior* MakeShopProcess();
CBehavior* MakeQuickActionProcess();
