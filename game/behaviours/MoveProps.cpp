// The movement mini-games' props: the baby's hands ("MG-Crawl Teach") and
// feet ("MG-Walk Teach") tapped in turn, the room objects that rock or carry
// the lulled baby ("MG-Lull") and the swing ("MG-Swing").
//
// A hand or foot is drawn (a mark where its tap is taken) only while its tap
// counts: its turn, the baby idle and not resting.
//
// Hierarchies: a hand or foot hangs on the baby (its parent, else the game's
// baby once there is one); a lull object
// hangs on the place that holds the baby (its parent); room objects name
// their inventory object in their template's behaviour data
// (RoomObjectInfo.h).
#include <cfloat>

#include "engine/device/Touch.h"
#include "engine/render/RPivot.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/MiniGameProps.h"
#include "game/behaviours/MoveProcesses.h"
#include "game/behaviours/PropMechanics.h"
#include "game/model/GameState.h"
#include "game/model/Inventory.h"

namespace {

using gamestates::kStay;
using gamestates::kTo;

Actor* Self(void* owner) { return static_cast<Actor*>(owner); }

void StopSelf(Actor* a) {
  if (CBehavior* b = a->GetBehavior()) b->SetRunning(false);
}

// A new press whose point hits the actor within the distance bound.
bool PressHits(const Actor* a, f32 bound) {
  if (!GameTouch::IsNewPress()) return false;
  RTouchPos p;
  RTouch::GetPos(&p);
  if (!RTouch::IsValid(p)) return false;
  const s32 point[2] = {p.x, p.y};
  f32 distance = bound;
  return a->HitTest(point, &distance) != 0;
}

// Whether the room object's inventory entry is placed in the room.
bool PlacedInRoom(const Actor* a) {
  GameState* g = minigame::Game();
  if (!g) return false;
  const InventoryData* d = g->GetInventory().GetEntry(g->GetActorInvEntry(a));
  return d && d->inRoom;
}

// ---------------------------------------------------------------------------
// Hands and feet

class Limb final : public AI_Base {
 public:
  Limb(bool walk, u8 side) : walk_(walk), side_(side) {}
  s32 Init(void* owner) {
    Actor* limb = Self(owner);
    Actor* baby = limb->GetParent();
    if (!baby) {
      // A level's baby comes from its template, whose actor no level link
      // can name: a hand or foot the level leaves without a parent waits for
      // the game's baby (as the process does) and hangs on it.
      baby = minigame::Baby();
      if (!baby) return 0;
      limb->SetParent(baby);
    }
    limb->Hide(false);
    if (walk_) {
      AI_WalkTeach* w = WalkTeachOfScreen();
      if (!w) return 0;
      w->SetBaby(baby);
    } else {
      AI_CrawlTeach* c = CrawlTeachOfScreen();
      if (!c) return 0;
      c->SetBaby(baby);
    }
    return 1;
  }
  void Crawl(void* owner) {
    Actor* hand = Self(owner);
    AI_CrawlTeach* c = CrawlTeachOfScreen();
    if (!c) return;
    if (c->IsEnded()) {
      hand->Deactivate();
      return;
    }
    // The hand whose turn it is shows where it takes the tap, while a tap
    // counts; the other, and both while the baby moves or rests, are hidden.
    const bool turn = !c->IsResting() && c->IsIdle() && c->GetHand() - '1' == side_;
    hand->Show(turn, false);
    if (!turn) return;
    if (!PressHits(hand, FLT_MAX)) return;
    minigame::Advice(31);
    if (c->GetStepCount() < 10) c->SetCrawlStep();
  }
  void Walk(void* owner) {
    Actor* foot = Self(owner);
    AI_WalkTeach* w = WalkTeachOfScreen();
    if (!w) return;
    if (w->IsEnded()) {
      foot->Deactivate();
      return;
    }
    const u8 expected = w->GetToggle() == 0 ? 1 : 0;
    // As the hands: the foot whose turn it is shows while its tap counts.
    const bool turn = w->IsIdle() && side_ == expected && w->GetStepCount() < 5;
    foot->Show(turn, false);
    if (!turn) return;
    if (PressHits(foot, kPropHitDistance)) w->SetWalkStep(side_);
  }

 private:
  bool walk_;
  u8 side_;
};

// ---------------------------------------------------------------------------
// "Lull-ObjectInRoom", "Lull-ObjectInRoom Scotoliamento",
// "Swing-ObjectInRoom"

class RoomCarrier final : public AI_Base {
 public:
  enum Kind { kRocker, kCradle, kSwing };
  explicit RoomCarrier(Kind kind) : kind_(kind) {}
  void Init(void* owner) {
    Actor* object = Self(owner);
    Actor* baby = minigame::Baby();
    if (!baby) return;
    if (kind_ == kSwing) {
      AI_Swing* s = SwingOfScreen();
      if (!s) return;
      if (PlacedInRoom(object))
        s->SetSwingActor(object);
      else
        object->Deactivate();
      StopSelf(object);
      return;
    }
    AI_Lull* l = LullOfScreen();
    if (!l) return;
    Actor* parent = object->GetParent();
    if (parent) StopSelf(parent);
    if (!parent || !PlacedInRoom(object)) {
      object->Deactivate();
      StopSelf(object);
      return;
    }
    parent->GetTransform().UpdateWorld();
    RPivot& node = baby->GetTransform();
    node.SetFromMatrix(parent->GetTransform().world);
    node.flags = 0;
    node.UpdateWorld();
    baby->LinkToNode(&object->GetTransform());
    StopSelf(object);
    if (kind_ == kRocker)
      l->SetLullRocker(object);
    else
      l->SetLullCradle(&object->GetTransform());
  }

 private:
  Kind kind_;
};

// ---------------------------------------------------------------------------
// State tables

typedef Limb Lb;
const BehaviorTransition kLb0[] = {{AsCondition(&Lb::Init), -1.0f, 1}};
const BehaviorState kLeftHand[] = {{nullptr, kLb0, 1, "AI_CRASH_CRAWL_L_Init"},
                                   {AsHandler(&Lb::Crawl), kTo<1>, 1, "AI_CRASH_CRAWL_L_Loop"}};
const BehaviorState kRightHand[] = {{nullptr, kLb0, 1, "AI_CRASH_CRAWL_R_Init"},
                                    {AsHandler(&Lb::Crawl), kTo<1>, 1, "AI_CRASH_CRAWL_R_Loop"}};
const BehaviorState kLeftFoot[] = {{nullptr, kLb0, 1, "AI_CRASH_WALK_L_Init"},
                                   {AsHandler(&Lb::Walk), kTo<1>, 1, "AI_CRASH_WALK_L_Loop"}};
const BehaviorState kRightFoot[] = {{nullptr, kLb0, 1, "AI_CRASH_WALK_R_Init"},
                                    {AsHandler(&Lb::Walk), kTo<1>, 1, "AI_CRASH_WALK_R_Loop"}};

typedef RoomCarrier Rc;
const BehaviorState kLullObject[] = {{AsHandler(&Rc::Init), kTo<0>, 1, "AI_OBJECT_INROOM_LULL_INIT"}};
const BehaviorState kLullCradle[] = {{AsHandler(&Rc::Init), kTo<0>, 1, "AI_OBJECT_INROOM_LULL_SCOTOLEA_INIT"}};
const BehaviorState kSwingObject[] = {{AsHandler(&Rc::Init), kTo<0>, 1, "AI_SWING_OBJECT_INROOM_INIT"}};

}  // namespace

CBehavior* MakeCrawlLeftHand() { return gamestates::Make(kLeftHand, new Limb(false, 0)); }
CBehavior* MakeCrawlRightHand() { return gamestates::Make(kRightHand, new Limb(false, 1)); }
CBehavior* MakeWalkLeftFoot() { return gamestates::Make(kLeftFoot, new Limb(true, 0)); }
CBehavior* MakeWalkRightFoot() { return gamestates::Make(kRightFoot, new Limb(true, 1)); }
CBehavior* MakeLullObject() { return gamestates::Make(kLullObject, new RoomCarrier(RoomCarrier::kRocker)); }
CBehavior* MakeLullCradle() { return gamestates::Make(kLullCradle, new RoomCarrier(RoomCarrier::kCradle)); }
CBehavior* MakeSwingObject() { return gamestates::Make(kSwingObject, new RoomCarrier(RoomCarrier::kSwing)); }
