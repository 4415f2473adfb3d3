// The feeding props: the bottle given to the baby ("MG-Feed Biberon"), the
// bottle's recipe ("MG-Cook Biberon") and the dish fed by the spoon
// ("MG-Dish").
//
// Hierarchies (parents by the level's "superID"):
//   bottle -> icon -> the bottle at the baby's mouth;  placeholder alone
//   recipe props -> icon -> target;  dirty bottle -> icon -> grandparent
//   final bottle -> icon -> grandparent -> its parent -> steam effect
//   spoon -> icon -> dish target -> dish -> mouth target
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Channel.h"
#include "engine/scene/Effect.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/MiniGameProps.h"
#include "game/behaviours/PropMechanics.h"
#include "game/behaviours/PropSteps.h"
#include "game/behaviours/SoundEvents.h"
#include "game/model/DisplayHelpers.h"
#include "game/model/GameState.h"
#include "game/model/Inventory.h"

namespace {

using gamestates::kTo;

// Handlers receive their actor as the owner pointer.
Actor* Self(void* owner) { return static_cast<Actor*>(owner); }

// A null icon is ignored.
void MoveIconTo(Actor* icon, const s32 point[2]) {
  if (icon) icon->GetTransform().SetScreenPosV(point);
}

// The prop's channel record becomes a sender's.
void MakeSender(Actor* a) {
  // A prop without a channel is left as it is.
  if (Channel* c = a->GetChannel()) c->AddMemberFlags(a, CHANNEL_SEND);
}

// The float seconds of a slide to every receiver of the prop's channel.
void BroadcastSlide(Actor* a, f32 seconds) {
  // Target -1, with the float's own bytes (sizeof seconds) as payload.
  if (Channel* c = a->GetChannel()) c->Broadcast(a, -1, &seconds, sizeof seconds);
}

// Reads 0 when no cook process runs, so a missing process looks like step 0.
u8 CookStep() {
  const AI_Cook* c = CookOfScreen();
  return c ? c->GetStep() : 0;
}

// ---------------------------------------------------------------------------
// "Feed-Bottle-Biberon"

class FeedBottle final : public AI_Base {
 public:
  // Needs the feeding process, the baby and the hierarchy bottle -> icon -> bottle at the mouth. A
  // broken hierarchy warns once and deactivates the bottle. The bottle and the mouth bottle get
  // the same graphics and material flag; the bottle is shown, the mouth bottle hidden and the icon
  // parked.
  s32 PreInit(void* owner) {
    Actor* bottle = Self(owner);
    AI_FeedBiberon* f = FeedBiberonOfScreen();
    Actor* baby = minigame::Baby();
    if (!f || !baby) return 0;
    Actor* icon = bottle->GetParent();
    Actor* mouth = icon ? icon->GetParent() : nullptr;
    if (!mouth) {
      minigame::WarnOnce(bottle, "the bottle needs its icon and the bottle at the mouth above it");
      bottle->Deactivate();
      return 0;
    }
    f->SetMilk(mouth, baby);
    for (Actor* a : {bottle, mouth}) {
      SetToolGfxIfChanged(a, 35, "");
      if (RScene* s = a->GetScene()) s->SetMaterialFlag(128);
    }
    DropToGround(bottle, true);
    bottle->Show(true, false);
    mouth->Hide(false);
    ParkOffScreen(icon);
    return 1;
  }
  // Restores the resting look on every call, since Drag and Feed return here through state 1. It
  // answers 1 only for a new press on the bottle, which hides the bottle and puts the icon under
  // the finger. PreInit has already checked the icon's parent.
  s32 Init(void* owner) {
    Actor* bottle = Self(owner);
    Actor* icon = bottle->GetParent();
    bottle->Show(true, false);
    ParkOffScreen(icon);
    icon->GetParent()->Hide(false);
    s32 point[2];
    if (!GameTouch::IsNewPress() || !GameTouch::Point(point) || !GameTouch::HitsPoint(bottle, point)) return 0;
    bottle->Hide(false);
    MoveIconTo(icon, point);
    return 1;
  }
  // A release goes back to Init (state 1). Reaching the mouth swaps the icon for the mouth bottle
  // and starts the drinking that Feed waits on.
  s32 Drag(void* owner) {
    Actor* bottle = Self(owner);
    Actor* icon = bottle->GetParent();
    Actor* mouth = icon->GetParent();
    if (!GameTouch::IsHeld()) {
      bottle->SetBehaviorState(1);
      SayLetGo(bottle, "let go");
      return 0;
    }
    s32 point[2];
    if (!GameTouch::Point(point)) return 0;
    MoveIconTo(icon, point);
    mouth->Hide(false);
    // Until the touch hits the mouth, the icon follows the finger while the mouth bottle stays
    // hidden.
    if (!GameTouch::HitsPoint(mouth, point)) return 0;
    icon->Hide(false);
    ParkOffScreen(icon);
    mouth->Show(true, false);
    if (AI_FeedBiberon* f = FeedBiberonOfScreen()) f->SetDrinking(true);
    return 1;
  }
  // Waits while the baby drinks. A bottle that is not empty goes back to Init for another drag; an
  // empty one parks its icon and stops. It answers 0 on every path.
  s32 Feed(void* owner) {
    Actor* bottle = Self(owner);
    const AI_FeedBiberon* f = FeedBiberonOfScreen();
    if (!f || f->IsDrinking()) return 0;
    Actor* icon = bottle->GetParent();
    bottle->Show(true, false);
    icon->Show(true, false);
    icon->GetParent()->Hide(false);
    if (!f->IsEmpty()) {
      bottle->SetBehaviorState(1);
      return 0;
    }
    ParkOffScreen(icon);
    StopBehaviour(bottle);
    return 0;
  }
  // Close only deactivates the bottle.
  void Close(void* owner) { Self(owner)->Deactivate(); }
};

class FeedPlaceHolder final : public AI_Base {
 public:
  // Registers itself as the feeding process's bottle, hides itself and stops. Nothing happens
  // without the process.
  void Init(void* owner) {
    Actor* holder = Self(owner);
    AI_FeedBiberon* f = FeedBiberonOfScreen();
    if (!f) return;
    f->SetBottle(holder);
    holder->Hide(true);
    StopBehaviour(holder);
  }
};

// ---------------------------------------------------------------------------
// The bottle's recipe

class CookDrag final : public AI_SoundProp {
 public:
  // One class serves five props; kind_ picks each handler's branch.
  enum Kind { kDragDrop, kDirtyBottle, kMilk, kBiscuits, kFinalBottle };
  explicit CookDrag(Kind kind) : kind_(kind) {}

  // The first state. The biscuits stop their behaviour and answer 0; every other kind answers 1.
  s32 Fake(void* owner) {
    Actor* prop = Self(owner);
    switch (kind_) {
      case kDragDrop:
        prop->Hide(true);
        return 1;
      case kMilk:
        prop->Show(true, false);
        SetToolGfx(prop, 31, "");
        DropToGround(prop, true);
        return 1;
      case kBiscuits:
        StopBehaviour(prop);
        return 0;
      case kFinalBottle: {
        // The final bottle starts as a channel sender with its sound spawned on the grandparent.
        // Its steam stays off until CloseBottle.
        SetToolGfx(prop, 30, "f");
        DropToGround(prop, false);
        MakeSender(prop);
        if (Actor* g = Grandparent(prop)) SpawnAiSfx(g);
        if (Effect* e = Steam(prop)) e->EnableGeneration(false);
        return 1;
      }
      case kDirtyBottle:
        return 1;
    }
    return 1;
  }
  // The cook's step gates each kind. The milk waits for step 2 and the final bottle for step 4;
  // the drag-and-drop prop only needs a cook process.
  s32 PreInit(void* owner) {
    Actor* prop = Self(owner);
    const AI_Cook* c = CookOfScreen();
    switch (kind_) {
      case kDragDrop:
        if (!c) return 0;
        DropToGround(prop, true);
        prop->Show(true, false);
        return 1;
      case kDirtyBottle:
        // The dirty bottle's graphics, visibility and sender role are set before the step test, so
        // the bottle shows even when the step is not 0. Its sound is spawned only at step 0.
        SetToolGfx(prop, 30, "d");
        DropToGround(prop, false);
        prop->Show(true, false);
        MakeSender(prop);
        if (!c || c->GetStep() != 0) return 0;
        if (Actor* g = Grandparent(prop)) SpawnAiSfx(g);
        return 1;
      case kMilk:
        // The bool becomes 1 or 0.
        return c && c->GetStep() == 2;
      case kBiscuits:
        return c && c->GetStep() == 3;
      case kFinalBottle:
        return c && c->GetStep() == 4;
    }
    return 0;
  }
  // Shared drag mechanics; Close receives the dropped prop.
  s32 Init(void* owner) { return DragPropInit(Self(owner)); }
  s32 Drag(void* owner) { return DragPropDrag(Self(owner)); }
  // CLOSE: the drag-and-drop prop, the milk and the biscuits end here.
  void Close(void* owner) {
    Actor* prop = Self(owner);
    AI_Cook* c = CookOfScreen();
    if (kind_ == kDragDrop) {
      prop->Deactivate();
      return;
    }
    if (c) {
      c->TakeStep();
      c->TakeStep();
    }
    prop->Show(true, false);
    StopBehaviour(prop);
  }
  // CLOSE of the bottles: at once to CLOSE_SOUND.
  s32 CloseBottle(void* owner) {
    Actor* prop = Self(owner);
    AI_Cook* c = CookOfScreen();
    // The final bottle takes one step and saves where it was dropped. It then plays its sound,
    // turns on the steam, jumps to the warmer's position (its grandparent's parent), drops to the
    // ground and slides.
    if (kind_ == kFinalBottle) {
      if (c) {
        c->TakeStep();
        const RVector& p = prop->GetTransform().transform.position;
        // The position is copied before the move to the warmer, so CloseSound can put the bottle
        // back there.
        const f32 at[3] = {p.x, p.y, p.z};
        c->SaveFinalPosition(at);
      }
      PlayAiSfx();
      if (Effect* e = Steam(prop)) {
        e->EnableGeneration(true);
      } else {
        minigame::WarnOnce(prop, "the final bottle has no steam effect (its grandparent's parent's parent)");
      }
      Actor* warmer = Grandparent(prop) ? Grandparent(prop)->GetParent() : nullptr;
      if (warmer) {
        prop->GetTransform().transform.position = warmer->GetTransform().transform.position;
        // The world transform is marked stale after the move.
        prop->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
      }
      DropToGround(prop, true);
      prop->Show(true, false);
      Slide(prop, c);
      return 1;
    }
    // The dirty bottle slides, plays its sound and takes one step: step 0 becomes 1.
    Slide(prop, c);
    PlayAiSfx();
    if (c) c->TakeStep();
    return 1;
  }
  // Does nothing without a cook, and each kind waits for its step. The dirty bottle clears the
  // slide request at step 2, stops its sound and deactivates. The final bottle, at step 6, returns
  // to its saved position, stops its sound and steam, and stops.
  void CloseSound(void* owner) {
    Actor* prop = Self(owner);
    AI_Cook* c = CookOfScreen();
    if (!c) return;
    if (kind_ == kDirtyBottle) {
      if (c->GetStep() != 2) return;
      c->SetSlideRequest(false);
      StopAiSfx();
      prop->Deactivate();
      return;
    }
    if (c->GetStep() != 6) return;
    c->SetSlideRequest(false);
    const f32* p = c->GetFinalPosition();
    prop->GetTransform().transform.position.Set(p[0], p[1], p[2]);
    prop->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
    StopAiSfx();
    if (Effect* e = Steam(prop)) e->EnableGeneration(false);
    StopBehaviour(prop);
  }

 private:
  // Null when the prop has no icon.
  static Actor* Grandparent(const Actor* a) {
    const Actor* icon = a->GetParent();
    return icon ? icon->GetParent() : nullptr;
  }
  // The steam is the prop's fourth ancestor (icon, grandparent, warmer, effect). It is null unless
  // that actor's class is CLASS_EFFECT.
  static Effect* Steam(const Actor* a) {
    const Actor* g = Grandparent(a);
    const Actor* warmer = g ? g->GetParent() : nullptr;
    Actor* e = warmer ? warmer->GetParent() : nullptr;
    return e && e->GetClassId() == CLASS_EFFECT ? static_cast<Effect*>(e) : nullptr;
  }
  // With a channel: 5.0 s of slide to the receivers and the slide request.
  static void Slide(Actor* prop, AI_Cook* c) {
    if (!prop->GetChannel()) return;
    BroadcastSlide(prop, 5.0f);
    if (c) c->SetSlideRequest(true);
  }

  Kind kind_;
};

class CookEmptyBottle final : public AI_Base {
 public:
  // Needs a cook process. The mesh of tool object 30, when one is in use, is loaded with the
  // entity data directory pushed and popped around SetMesh, so the previous directory is restored.
  // The prop and its parent start hidden.
  s32 PreInit(void* owner) {
    Actor* prop = Self(owner);
    if (!CookOfScreen()) return 0;
    if (const GameObject* tool = GetToolObjectInUse(30)) {
      RFile::PushDir(false);
      RFile::ChangeDir(NodePool::GetDirData(CLASS_ENTITY), false);
      prop->SetMesh(tool->model);
      RFile::PopDir(false);
    }
    DropToGround(prop, false);
    prop->Hide(false);
    if (Actor* parent = prop->GetParent()) parent->Hide(false);
    return 1;
  }
  // Answers 1 at cook step 2.
  s32 Filled(void*) { return CookStep() == 2; }
  // Shows the prop on every call until step 4.
  s32 Wait(void* owner) {
    Self(owner)->Show(true, true);
    return CookStep() == 4;
  }
  // Hides the prop. Its parent is shown only if the step is still 4, and then the prop stops.
  void Loop(void* owner) {
    Actor* prop = Self(owner);
    prop->Hide(false);
    if (CookStep() == 4)
      if (Actor* parent = prop->GetParent()) parent->Show(true, false);
    StopBehaviour(prop);
  }
};

class CookTool final : public AI_Base {
 public:
  // The category given to SetToolGfx: 32 for the sterilizer and 33 for the heater.
  explicit CookTool(s32 category) : category_(category) {}
  void Init(void* owner) {
    SetToolGfx(Self(owner), category_, "");
    StopBehaviour(Self(owner));
  }

 private:
  s32 category_;
};

// ---------------------------------------------------------------------------
// "Feed-Dish-Spoon"

class DishSpoon final : public AI_Base {
 public:
  // Needs the dish process and the four-level hierarchy spoon -> icon -> dish target -> dish ->
  // mouth target. A broken chain logs once and deactivates the spoon. The dish takes the mesh of
  // food object 36, when one is in use, and the icon shows it if the icon is a menu.
  s32 PreInit(void* owner) {
    Actor* spoon = Self(owner);
    if (!DishOfScreen()) return 0;
    Actor* icon = spoon->GetParent();
    Actor* target = icon ? icon->GetParent() : nullptr;
    Actor* dish = target ? target->GetParent() : nullptr;
    Actor* mouth = dish ? dish->GetParent() : nullptr;
    if (!mouth) {
      minigame::ErrorOnce(spoon,
                          "Error: AI_Dish_Spoon error in hierarcy (proper is: spoon->icon->dish target->dish->mouth "
                          "target)");
      spoon->Deactivate();
      return 0;
    }
    if (const GameObject* food = GetToolObjectInUse(36)) {
      RFile::PushDir(false);
      RFile::ChangeDir(NodePool::GetDirData(CLASS_ENTITY), false);
      dish->SetMesh(food->model);
      RFile::PopDir(false);
      if (Menu* m = Menu_Cast(icon)) ShowToolIcon(m, food);
    }
    DropToGround(spoon, true);
    DropToGround(dish, true);
    return 1;
  }
  // Parks the icon and resets the blow meter and the smoke on each call. It answers 1 once
  // PickProp takes the spoon, with advice 71.
  s32 Init(void* owner) {
    Actor* spoon = Self(owner);
    Actor* icon = spoon->GetParent();
    AI_Dish* d = DishOfScreen();
    ParkOffScreen(icon);
    spoon->Show(true, false);
    if (d) {
      d->SetBlowMeter(0.0f);
      d->HideSmoke();
    }
    if (!PickProp(spoon, icon)) return 0;
    minigame::Advice(71);
    return 1;
  }
  // The blow meter serves here as a timer: it grows by frame time while the icon's parent passes
  // the scrub test. At 0.3 s (about 9 frames at 30 fps) the smoke shows, advice 72 plays and the
  // blow distance is reset for Blow. A release resets the meter and returns to Init.
  s32 Dig(void* owner) {
    Actor* spoon = Self(owner);
    Actor* icon = spoon->GetParent();
    AI_Dish* d = DishOfScreen();
    if (!d) return 0;
    if (!GameTouch::IsHeld()) {
      d->SetBlowMeter(0.0f);
      spoon->SetBehaviorState(1);
      SayLetGo(spoon, "let go");
      return 0;
    }
    FollowTouch(icon);
    if (ScrubTest(icon->GetParent(), nullptr, 40.0f, 2)) d->SetBlowMeter(d->GetBlowMeter() + RTimer::frameTime);
    if (d->GetBlowMeter() < 0.3f) return 0;
    d->SetBlowMeter(0.0f);
    if (Menu* m = Menu_Cast(icon)) m->SetImageState(MENU_LOOK_SELECTED);
    d->SmokeEffect(true);
    d->ShowSmoke();
    minigame::Advice(72);
    d->SetBlowDistance(0);
    return 1;
  }
  // The meter grows every frame, and touch movement adds to the distance while the meter is under
  // 7 s. The step ends at a distance of 768 or at 7 s, whichever comes first; 20 pixels a frame
  // reaches 768 in 39 frames. A scrub over the mouth plays baby animation 75 and advice 74.
  s32 Blow(void* owner) {
    Actor* icon = Self(owner)->GetParent();
    AI_Dish* d = DishOfScreen();
    if (!d) return 0;
    FollowTouch(icon);
    if (ScrubTest(Mouth(icon), nullptr, 40.0f, 2)) {
      d->SetBabyAnim(75, 0, 0.4f);
      minigame::Advice(74);
    }
    d->SetBlowMeter(d->GetBlowMeter() + RTimer::frameTime);
    s32 prev[2], cur[2], length = 0;
    if (d->GetBlowMeter() < 7.0f && GameTouch::GetMovement(prev, cur, &length))
      d->SetBlowDistance(d->GetBlowDistance() + length);
    if (d->GetBlowDistance() < 768 && d->GetBlowMeter() < 7.0f) return 0;
    d->SetBlowMeter(0.0f);
    d->HideSmoke();
    minigame::Advice(73);
    return 1;
  }
  // Waits while baby animation 74 or 75 plays. After 0.1 s of scrubbing over the mouth it starts
  // animation 74, resets the meter and the icon's look, and goes to Close.
  s32 Feed(void* owner) {
    Actor* icon = Self(owner)->GetParent();
    AI_Dish* d = DishOfScreen();
    if (!d) return 0;
    FollowTouch(icon);
    const s32 anim = d->GetBabyAnim()->anim;
    if (anim == 74 || anim == 75) return 0;
    if (ScrubTest(Mouth(icon), nullptr, 40.0f, 2)) d->SetBlowMeter(d->GetBlowMeter() + RTimer::frameTime);
    if (d->GetBlowMeter() < 0.1f) return 0;
    d->SetBabyAnim(74, 0, 0.4f);
    d->SetBlowMeter(0.0f);
    if (Menu* m = Menu_Cast(icon)) m->SetImageState(MENU_LOOK_NORMAL);
    return 1;
  }
  // Counts the spoonful. Spoonfuls 1 to 6 return to Dig (state 2) with advice 71; the seventh
  // parks the icon and stops the spoon.
  void Close(void* owner) {
    Actor* spoon = Self(owner);
    AI_Dish* d = DishOfScreen();
    if (!d) return;
    d->AddSpoonful();
    if (d->GetSpoonfuls() >= 7) {
      spoon->Show(true, false);
      ParkOffScreen(spoon->GetParent());
      StopBehaviour(spoon);
      return;
    }
    minigame::Advice(71);
    spoon->SetBehaviorState(2);
  }

 private:
  // Moves the icon only while the touch is held and has a point.
  static void FollowTouch(Actor* icon) {
    s32 point[2];
    if (GameTouch::IsHeld() && GameTouch::Point(point)) MoveIconTo(icon, point);
  }
  // Null if any link of the chain is missing.
  static Actor* Mouth(const Actor* icon) {
    const Actor* target = icon->GetParent();
    const Actor* dish = target ? target->GetParent() : nullptr;
    return dish ? dish->GetParent() : nullptr;
  }
};

// ---------------------------------------------------------------------------
// State tables

typedef FeedBottle Fb;
// States are listed in the order of their names: PreInit 0, Init 1, Drag 2, Feed 3 and Close 4.
// These are the numbers SetBehaviorState uses. Close's kTo<4> keeps it in its own state.
const auto kBottle = PropSteps<&Fb::PreInit, &Fb::Init, &Fb::Drag, &Fb::Feed>::Then(&Fb::Close, kTo<4>,
    {"AI_BIBERON_PRE_INIT", "AI_BIBERON_INIT", "AI_BIBERON_DRAG", "AI_BIBERON_FEED", "AI_BIBERON_CLOSE"});

typedef FeedPlaceHolder Ph;
// Its only state leads to itself.
const BehaviorState kPlaceHolder[] = {{AsHandler(&Ph::Init), kTo<0>, 1, "AI_CRASH_BIBERONPLACEHOLDER_Init"}};

typedef CookDrag Cd;
// Each CookDrag table ends in its last state: Close at 4, or CloseSound at 5 for the two bottles.
const auto kDragDrop = PropSteps<&Cd::Fake, &Cd::PreInit, &Cd::Init, &Cd::Drag>::Then(&Cd::Close, kTo<4>,
    {"AI_COOK_DRAG2D3D_FAKE", "AI_COOK_DRAG2D3D_PRE_INIT", "AI_COOK_DRAG2D3D_INIT", "AI_COOK_DRAG2D3D_DRAG",
     "AI_COOK_DRAG2D3D_CLOSE"});
const auto kDirtyBottle =
    PropSteps<&Cd::Fake, &Cd::PreInit, &Cd::Init, &Cd::Drag, &Cd::CloseBottle>::Then(&Cd::CloseSound, kTo<5>,
    {"AI_COOK_DIRTBIBERON_DRAG2D3D_FAKE", "AI_COOK_DIRTBIBERON_DRAG2D3D_PRE_INIT", "AI_COOK_DIRTBIBERON_DRAG2D3D_INIT",
     "AI_COOK_DIRTBIBERON_DRAG2D3D_DRAG", "AI_COOK_DIRTBIBERON_DRAG2D3D_CLOSE",
     "AI_COOK_DIRTBIBERON_DRAG2D3D_CLOSE_SOUND"});
const auto kMilk = PropSteps<&Cd::Fake, &Cd::PreInit, &Cd::Init, &Cd::Drag>::Then(&Cd::Close, kTo<4>,
    {"AI_COOK_BIBERONMILK_DRAG2D3D_FAKE", "AI_COOK_BIBERONMILK_DRAG2D3D_PRE_INIT", "AI_COOK_BIBERONMILK_DRAG2D3D_INIT",
     "AI_COOK_BIBERONMILK_DRAG2D3D_DRAG", "AI_COOK_BIBERONMILK_DRAG2D3D_CLOSE"});
const auto kBiscuits = PropSteps<&Cd::Fake, &Cd::PreInit, &Cd::Init, &Cd::Drag>::Then(&Cd::Close, kTo<4>,
    {"AI_COOK_BIBERONBISCUITS_DRAG2D3D_FAKE", "AI_COOK_BIBERONBISCUITS_DRAG2D3D_PRE_INIT",
     "AI_COOK_BIBERONBISCUITS_DRAG2D3D_INIT", "AI_COOK_BIBERONBISCUITS_DRAG2D3D_DRAG",
     "AI_COOK_BIBERONBISCUITS_DRAG2D3D_CLOSE"});
const auto kFinalBottle =
    PropSteps<&Cd::Fake, &Cd::PreInit, &Cd::Init, &Cd::Drag, &Cd::CloseBottle>::Then(&Cd::CloseSound, kTo<5>,
    {"AI_COOK_FINALBIBERON_DRAG2D3D_FAKE", "AI_COOK_FINALBIBERON_DRAG2D3D_PRE_INIT",
     "AI_COOK_FINALBIBERON_DRAG2D3D_INIT", "AI_COOK_FINALBIBERON_DRAG2D3D_DRAG", "AI_COOK_FINALBIBERON_DRAG2D3D_CLOSE",
     "AI_COOK_FINALBIBERON_DRAG2D3D_CLOSE_SOUND"});

typedef CookEmptyBottle Ce;
// Filled holds the second state and Wait the third; Loop, at 3, stays.
const auto kEmptyBottle = PropSteps<&Ce::PreInit, &Ce::Filled, &Ce::Wait>::Then(&Ce::Loop, kTo<3>,
    {"AI_COOK_EMPTYBIBERON_PRE_INIT", "AI_COOK_EMPTYBIBERON_INIT", "AI_COOK_EMPTYBIBERON_WAIT",
     "AI_COOK_EMPTYBIBERON_LOOP"});

typedef CookTool Ct;
// The sterilizer and heater share one handler and differ only by the category given at
// construction.
const BehaviorState kSterilizer[] = {{AsHandler(&Ct::Init), kTo<0>, 1, "AI_COOK_BIBERON_STERILIZER"}};
const BehaviorState kHeater[] = {{AsHandler(&Ct::Init), kTo<0>, 1, "AI_COOK_BIBERON_HEATER"}};

typedef DishSpoon Sp;
// Close stays in its own state unless it jumps back to Dig itself.
const auto kSpoon =
    PropSteps<&Sp::PreInit, &Sp::Init, &Sp::Dig, &Sp::Blow, &Sp::Feed>::Then(&Sp::Close, gamestates::kStay,
    {"AI_DISH_SPOON_PRE_INIT", "AI_DISH_SPOON_INIT", "AI_DISH_SPOON_DIG", "AI_DISH_SPOON_BLOW", "AI_DISH_SPOON_FEED",
     "AI_DISH_SPOON_CLOSE"});

}  // namespace

// Each factory pairs a table with a fresh prop object; the CookDrag factories differ only in the
// kind they pass.
CBehavior* MakeFeedBottle() { return gamestates::Make(kBottle, new FeedBottle); }
CBehavior* MakeFeedBottlePlaceHolder() { return gamestates::Make(kPlaceHolder, new FeedPlaceHolder); }
CBehavior* MakeCookBottleDragDrop() { return gamestates::Make(kDragDrop, new CookDrag(CookDrag::kDragDrop)); }
CBehavior* MakeCookBottleDirt() { return gamestates::Make(kDirtyBottle, new CookDrag(CookDrag::kDirtyBottle)); }
CBehavior* MakeCookBottleEmpty() { return gamestates::Make(kEmptyBottle, new CookEmptyBottle); }
CBehavior* MakeCookBottleMilk() { return gamestates::Make(kMilk, new CookDrag(CookDrag::kMilk)); }
CBehavior* MakeCookBottleBiscuits() { return gamestates::Make(kBiscuits, new CookDrag(CookDrag::kBiscuits)); }
CBehavior* MakeCookBottleFinal() { return gamestates::Make(kFinalBottle, new CookDrag(CookDrag::kFinalBottle)); }
CBehavior* MakeCookBottleSterilizer() { return gamestates::Make(kSterilizer, new CookTool(32)); }
CBehavior* MakeCookBottleHeater() { return gamestates::Make(kHeater, new CookTool(33)); }
CBehavior* MakeFeedDishSpoon() { return gamestates::Make(kSpoon, new DishSpoon); }
