/*
 * Behaviours for room objects. Each class holds one behaviour's per-actor data, and its methods
 * serve as state handlers or as transition conditions in the constant tables near the end. A
 * condition's nonzero answer moves the behaviour to the transition's target state. The Make
 * functions pair each table and its state count with a new data object. The one-state tables keep
 * running their handler until it stops the behaviour or deactivates the actor, so a handler that
 * returns before doing either runs again. The multi-state tables step from an init condition,
 * through loop states, to an end handler.
 */
#include "game/behaviours/RoomObjectAIs.h"

#include <cstring>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/core/RVector.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RScene.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Channel.h"
#include "engine/scene/Effect.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Fader.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/AI_Process.h"
#include "game/model/GameNames.h"
#include "game/model/GameState.h"
#include "game/model/Inventory.h"
#include "game/model/RoomObjectInfo.h"

namespace {

// Thirty days of 86400 seconds. BabyMonth divides the baby's age by it, so an age of 5,184,000 s
// is month 2.
constexpr u32 kSecondsPerMonth = 2592000u;
// Inventory category of worn objects: they enter the photo as its cloth rather than as room
// objects, and in photo view they are checked with WasClothInPhoto.
constexpr s32 kWornCategory = 16;
// The category for which Keep places the best object whenever the room has none of it placed.
constexpr s32 kAlwaysPlacedCategory = 26;

Actor* Owner(void* owner) { return static_cast<Actor*>(owner); }

// Ends the behaviour without hiding or deactivating the actor; the one-shot handlers end with it
// so that their work is done once.
void Stop(Actor* actor) { actor->EnableBehavior(false, false); }

// The outcome for an object that must not show: the actor is hidden (with the same true argument
// as Helper) and then deactivated.
void Remove(Actor* actor) {
  actor->Hide(true);
  actor->Deactivate();
}

bool IsPhotoView(const GameState& gs) { return gs.GetRoomMode() == ROOM_MODE_PHOTO; }

// Gender plus one, the code the inventory searches in Keep take together with BabyMonth.
u32 SexCode(const GameState& gs) { return gs.GetBabyGender() + 1u; }

u32 BabyMonth(const GameState& gs) { return gs.Baby().GetAge() / kSecondsPerMonth; }

// No fade covers the current screen.
bool NoFadeRunning() {
  // A screen without a fader counts as uncovered; otherwise the fader must be idle with alpha 0.
  const Fader* f = Process_GetFader(PROCESS_SELECT_CURRENT);
  return !f || (f->IsIdle() && f->GetAlpha() == 0);
}

// Leads back to state 0 with no condition, so a one-state table stays in its state and its handler
// keeps running until it stops the behaviour.
const BehaviorTransition kStay0[] = {{nullptr, 0.0f, 0}};

// --- one-shot helpers -------------------------------------------------------

class PlacedObject final : public AI_Base {
 public:
  void OnScene(void* owner) { Drop(Owner(owner), false); }
  void OnPool(void* owner) { Drop(Owner(owner), true); }
  void Helper(void* owner) {
    Owner(owner)->Hide(true);
    Stop(Owner(owner));
  }
  void JustAnimation(void* owner) {
    Actor* a = Owner(owner);
    // Only an Entity gets an animation attached, but the behaviour stops for any actor.
    if (a->IsEntity()) static_cast<Entity*>(a)->AttachAnim(0, 0.0f, 0);
    Stop(a);
  }
  void Nothing(void*) {}
  void Rotate(void* owner) {
    RPivot& node = Owner(owner)->GetTransform();
    RVector e;
    node.transform.rotation.ToEuler(e);
    // 0.9424778 is 0.3 pi. At a frame time of 1/60 s that is about 0.0157 rad a frame, or a full
    // turn every 6.67 s.
    e.y += RTimer::frameTime * 0.9424778f;
    node.transform.rotation.SetEuler(e);
    // Clears the world and local valid flags so that the changed rotation is taken up by the
    // pivot.
    node.flags = static_cast<u16>(node.flags & ~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
  }

 private:
  static void Drop(Actor* a, bool onActors) {
    // With no current level data nothing is dropped, but the behaviour still stops and the actor
    // stays where it was placed.
    if (LevelData* level = Process_GetCurLevelData()) level->DropToGround(a, 0, onActors);
    Stop(a);
  }
};

// --- ObjectInRoom -------------------------------------------------------------

class ObjectInRoom : public AI_Base {
 public:
  void Init(void* owner) {
    Actor* a = Owner(owner);
    // The parent's behaviour is set not running first, whether the object stays or goes.
    if (Actor* parent = a->GetParent())
      if (CBehavior* b = parent->GetBehavior()) b->SetRunning(false);
    if (Keep(a))
      Stop(a);
    else
      Remove(a);
  }

 protected:
  // Whether the object stays: the in-room and photo rules. Outside photo
  // view the photo being taken learns of it.
  static bool Keep(Actor* a) {
    // Without a game state there is nothing to decide by, and the object is removed.
    GameState* gs = GameState::Get();
    if (!gs) return false;
    // In photo view the category comes from the actor's template, and only the viewed photo
    // decides; an unknown object is removed.
    if (IsPhotoView(*gs)) {
      RoomObjectInfo info;
      info.Read(a->GetTemplate());
      const GameObject* object = info.GetObject();
      if (!object) return false;
      return object->category == kWornCategory ? gs->WasClothInPhoto(a) : gs->WasObjInPhoto(a);
    }
    Inventory& inventory = gs->GetInventory();
    // Outside photo view the actor's inventory entry decides. An index with no entry, or an entry
    // without an object, removes the actor.
    const s32 index = gs->GetActorInvEntry(a);
    const InventoryData* entry = inventory.GetEntry(index);
    const GameObject* object = entry ? entry->Object() : nullptr;
    if (!object) return false;
    // For a category-26 object, when the search for one of that category in the room (by month and
    // sex code) finds none, the best one is placed. If FindBestObj also finds none, nothing is
    // placed.
    if (object->category == kAlwaysPlacedCategory &&
        inventory.FindObjInRoom(kAlwaysPlacedCategory, BabyMonth(*gs), SexCode(*gs)) < 0) {
      const s32 best = inventory.FindBestObj(kAlwaysPlacedCategory, BabyMonth(*gs), SexCode(*gs));
      if (best >= 0) inventory.SetInvObjInRoom(best);
    }
    // Read again after the placement step, so that the inRoom test sees the inventory as it now
    // stands.
    entry = inventory.GetEntry(index);
    if (!entry || !entry->inRoom) return false;
    // A worn object stays only during a cloth activity and becomes the photo's cloth. Any other
    // placed object is added to the photo's room objects.
    if (object->category == kWornCategory) {
      if (!gs->IsClothActivity()) return false;
      gs->SetPhotoCloth(entry->object);
    } else {
      gs->AddPhotoRoomObj(entry->object);
    }
    return true;
  }
};

// --- ObjectInFemaleHair ---------------------------------------------------------

class AI_ObjectInFemaleHair final : public AI_Base {
 public:
  void Init(void* owner) {
    Actor* a = Owner(owner);
    GameState* gs = GameState::Get();
    // These checks run again on every retry, so a change of placement or activity while the scene
    // is still missing also deactivates the actor.
    if (!gs || !Placed(*gs, a) || !gs->IsClothActivity()) {
      a->Deactivate();
      return;
    }
    if (!SetTextureHair(*gs, a)) return;  // no scene yet: try again
    const f32 growth = gs->GetBabyGrowth();
    // Growth is also the scale: 0.5 halves the ornament, and below 0.2 the actor is deactivated
    // instead of stopped.
    if (growth < 0.2f) {
      a->Deactivate();
      return;
    }
    a->GetTransform().SetScale(growth);
    Stop(a);
  }

  // Material flag 128 and the baby's hair texture on the first material's
  // map 0 (from "/objects"); false without a scene.
  static bool SetTextureHair(const GameState& gs, Actor* a) {
    // False without a scene or with no materials, so Init returns early and tries again on its
    // next run. A failed SetTexture also returns false and leads to the same retry.
    RScene* scene = a->GetScene();
    if (!scene || scene->materialCount == 0) return false;
    if (scene->materialCount > 1)
      LogError(LOG_BEHAVIOURS, "ObjectInFemaleHair: %s has %d materials, the hair goes on the first", a->GetName(),
               static_cast<int>(scene->materialCount));
    scene->SetMaterialFlag(128);
    // The directory is pushed and changed only around the texture load, and popped whatever
    // SetTexture answers.
    RFile::PushDir(false);
    RFile::ChangeDir(NodePool::GetDirData(CLASS_ENTITY), false);
    const bool set = scene->materials[0].SetTexture(
        Hash(GameState::GetHairTexture(gs.GetBabyEthnicity(), gs.GetBabyHairColour())), 0);
    RFile::PopDir(false);
    return set;
  }

 private:
  static bool Placed(GameState& gs, Actor* a) {
    // In photo view only the viewed photo's cloth counts. Outside it the entry must be placed in
    // the room; a worn one becomes the photo's cloth, and a placed object of another category
    // passes without entering the photo.
    if (IsPhotoView(gs)) return gs.WasClothInPhoto(a);
    const InventoryData* entry = gs.GetInventory().GetEntry(gs.GetActorInvEntry(a));
    const GameObject* object = entry ? entry->Object() : nullptr;
    if (!object || !entry->inRoom) return false;
    if (object->category == kWornCategory) gs.SetPhotoCloth(entry->object);
    return true;
  }
};

// --- Disable Toys And Food ------------------------------------------------------

// The camera is taken at the object's first frame in LOOP, not in INIT: INIT
// runs while the room loads, before the room chooses its default camera
// (which would replace it) and while the camera in force is still the
// previous room's (which goes with that room).
class DisableToysAndFood final : public AI_Base {
 public:
  s32 Start(void* owner) {
    Actor* a = Owner(owner);
    GameState* gs = GameState::Get();
    // With no game state the mode counts as free, so the test below deactivates before gs is
    // dereferenced.
    const u8 mode = gs ? gs->GetRoomMode() : static_cast<u8>(ROOM_MODE_FREE);
    if ((mode != ROOM_MODE_GIVING && mode != ROOM_MODE_PHOTO) || !gs->CheckPhotoHandObj(a)) {
      a->Deactivate();
      return 0;
    }
    Actor* camera = a->GetParent();
    // An actor without a parent passes with a null camera_: its states still run, but Hold takes
    // no camera.
    if (camera && camera->GetClassId() != CLASS_CAMERA) {
      LogError(LOG_BEHAVIOURS, "Disable Toys And Food: the parent of %s is not a camera: deactivated", a->GetName());
      a->Deactivate();
      return 0;
    }
    // In photo view the timeline is frozen (framerate 0) at the work photo's animation time,
    // showing the pose the photo recorded.
    if (mode == ROOM_MODE_PHOTO)
      if (REventTable* t = a->GetTimeline()) {
        t->SetFramerate(0);
        t->SetTime(gs->GetWorkPhoto().GetAnimTime(), true, false);
      }
    // Returning 1 moves to LOOP, whose handler Hold takes the camera.
    camera_ = camera;
    return 1;
  }
  void Hold(void*) {
    // Hold runs every frame of LOOP, and taken_ makes the switch happen once. The camera in force
    // before it is kept in saved_ for IsScreenUncovered.
    if (!camera_ || taken_) return;
    GameState* gs = GameState::Get();
    if (!gs) return;
    saved_ = gs->GetCamera();
    gs->SetCamera(camera_, CAMERA_MODE_KEEP);
    taken_ = 1;
  }
  s32 IsUseOver(void*) {
    const GameState* gs = GameState::Get();
    const u8 mode = gs ? gs->GetRoomMode() : static_cast<u8>(ROOM_MODE_FREE);
    // Nonzero once the room is in neither giving nor photo mode; LOOP2 then waits for the fade.
    return mode != ROOM_MODE_GIVING && mode != ROOM_MODE_PHOTO;
  }
  s32 IsScreenUncovered(void*) {
    // While a fade covers the screen LOOP2 stays. Afterwards, only if Hold took the camera, the
    // saved camera comes back and the camera's behaviour is reset to state 0.
    if (!NoFadeRunning()) return 0;
    if (taken_) {
      if (GameState* gs = GameState::Get()) gs->SetCamera(saved_, CAMERA_MODE_KEEP);
      camera_->SetBehaviorState(0);
    }
    return 1;
  }
  // LOOP3 runs this and stays, with the actor deactivated.
  void End(void* owner) { Owner(owner)->Deactivate(); }

 private:
  Actor* saved_ = nullptr;
  Actor* camera_ = nullptr;
  u8 taken_ = 0;
};

// --- VisibilityOnSignal -----------------------------------------------------

class VisibilityOnSignal final : public AI_Base {
 public:
  s32 Join(void* owner) {
    Actor* a = Owner(owner);
    Channel* c = a->GetChannel();
    // A missing channel or a refused membership logs, stops the behaviour and answers 0, so INIT
    // never moves on.
    if (!c || !c->AddMemberFlags(a, CHANNEL_RECEIVE)) {
      LogError(LOG_BEHAVIOURS, "VisibilitiOnSignal AI needs a Channel (%s)", a->GetName());
      Stop(a);
      return 0;
    }
    return 1;
  }
  s32 Receive(void* owner) {
    Actor* a = Owner(owner);
    Channel* c = a->GetChannel();
    if (!c) return 0;
    // The channel gives the newest first: take them all, apply the oldest
    // first.
    std::vector<u32> words;
    while (Signal* s = c->GetSignal(a)) {
      u32 word = 0;
      // The first four bytes of the data are copied rather than cast, so the signal data need not
      // be aligned for a u32.
      std::memcpy(&word, s->GetData(), sizeof word);
      words.push_back(word);
      // Each signal is removed once read, so the next GetSignal gives another one, and the loop
      // ends when none is left.
      c->RemoveSignal(s);
    }
    bool end = false;
    // Every word is applied, even those after one with the end bit; an end bit in any of them
    // moves to END. With no pending signals the answer is false and LOOP stays.
    for (auto it = words.rbegin(); it != words.rend(); ++it) end |= Apply(a, *it);
    return end;
  }
  void End(void* owner) { Stop(Owner(owner)); }

  // One signal word; true when it ends the behaviour.
  // The scene first, so that the alpha and the look apply to what shows.
  static bool Apply(Actor* a, u32 word) {
    // When a word has several food bits, the first in this order wins: rice, tapioca, meat, fish.
    // A word without one keeps the current mesh.
    const Hash* mesh = (word & VISIBILITY_RICE)      ? &gamenames::Get(gamenames::FOOD_RICE)
                       : (word & VISIBILITY_TAPIOCA) ? &gamenames::Get(gamenames::FOOD_TAPIOCA)
                       : (word & VISIBILITY_MEAT)    ? &gamenames::Get(gamenames::FOOD_MEAT)
                       : (word & VISIBILITY_FISH)    ? &gamenames::Get(gamenames::FOOD_FISH)
                                                     : nullptr;
    if (mesh) {
      RFile::PushDir(false);
      RFile::ChangeDir(NodePool::GetDirData(CLASS_ENTITY), false);
      a->SetMesh(*mesh);
      RFile::PopDir(false);
    }
    // Every word sets the alpha from its low byte, 0 included. A word with both show and hide ends
    // hidden, because hide is applied last.
    a->SetMeshAlpha(word & VISIBILITY_ALPHA_MASK);
    if (word & VISIBILITY_SHOW) a->Show(true, false);
    if (word & VISIBILITY_HIDE) a->Hide(false);
    return (word & VISIBILITY_END) != 0;
  }
};

// --- Generic-Effect Dummy -----------------------------------------------------

class GenericEffectDummy final : public AI_Base {
 public:
  s32 Start(void* owner) {
    Actor* a = Owner(owner);
    Actor* parent = a->GetParent();
    // Without an effect parent the dummy logs and deactivates. Otherwise it hides, and it moves to
    // LOOP only once the current screen has a process, so INIT waits until one exists.
    if (!parent || parent->GetClassId() != CLASS_EFFECT) {
      LogError(LOG_BEHAVIOURS, "Generic-Effect Dummy: %s hangs on %s, not an effect: deactivated", a->GetName(),
               parent ? parent->GetName() : "nothing");
      a->Deactivate();
      return 0;
    }
    a->Hide(false);
    return AI_Process::OfScreen(PROCESS_SELECT_CURRENT) != nullptr;
  }
  void Loop(void* owner) {
    Actor* a = Owner(owner);
    const AI_Process* process = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
    // Waits each frame until the screen's process is done. The parent's class is checked again
    // before ShootOnce, and the dummy deactivates in either case.
    if (!process || !process->IsDone()) return;
    if (Actor* parent = a->GetParent())
      if (parent->GetClassId() == CLASS_EFFECT) static_cast<Effect*>(parent)->ShootOnce();
    a->Deactivate();
  }
};

// --- state tables -------------------------------------------------------------

const BehaviorState kScenePlaced[] = {
    {AsHandler(&PlacedObject::OnScene), kStay0, 1, "AI_SCENEPLACED_OBJECT_ONLYSTATE"}};
const BehaviorState kPoolPlaced[] = {
    {AsHandler(&PlacedObject::OnPool), kStay0, 1, "AI_NODEPOOLPLACED_OBJECT_ONLYSTATE"}};
const BehaviorState kHelper[] = {{AsHandler(&PlacedObject::Helper), kStay0, 1, "AI_GENERIC_HELPER_ONLYSTATE"}};
const BehaviorState kJustAnim[] = {{AsHandler(&PlacedObject::JustAnimation), kStay0, 1, "AI_JUSTANIM_INIT"}};
const BehaviorState kNone[] = {{AsHandler(&PlacedObject::Nothing), kStay0, 1, "AI_ENTITYNONE_NONE"}};
const BehaviorState kNone2[] = {{AsHandler(&PlacedObject::Nothing), kStay0, 1, "AI_ENTITYNONE2_NONE"}};
const BehaviorState kRotate[] = {{AsHandler(&PlacedObject::Rotate), kStay0, 1, "AI_ANIMSROTATE_STATE"}};
const BehaviorState kInRoom[] = {{AsHandler(&ObjectInRoom::Init), kStay0, 1, "AI_OBJECT_INROOM_INIT"}};
const BehaviorState kInHair[] = {{AsHandler(&AI_ObjectInFemaleHair::Init), kStay0, 1, "AI_OBJECT_FEMALEHAIR_INIT"}};

// INIT leaves for LOOP when Start agrees, LOOP (running Hold) leaves for LOOP2 when the use is
// over, LOOP2 leaves for LOOP3 when the screen is uncovered, and LOOP3 runs End and stays.
const BehaviorTransition kToysInitT[] = {{AsCondition(&DisableToysAndFood::Start), -1.0f, 1}};
const BehaviorTransition kToysLoopT[] = {{AsCondition(&DisableToysAndFood::IsUseOver), -1.0f, 2}};
const BehaviorTransition kToysLoop2T[] = {{AsCondition(&DisableToysAndFood::IsScreenUncovered), -1.0f, 3}};
const BehaviorTransition kToysLoop3T[] = {{nullptr, 0.0f, 3}};
const BehaviorState kToys[] = {{nullptr, kToysInitT, 1, "AI_CRASH_TOYS_INIT"},
                               {AsHandler(&DisableToysAndFood::Hold), kToysLoopT, 1, "AI_CRASH_TOYS_LOOP"},
                               {nullptr, kToysLoop2T, 1, "AI_CRASH_TOYS_LOOP2"},
                               {AsHandler(&DisableToysAndFood::End), kToysLoop3T, 1, "AI_CRASH_TOYS_LOOP3"}};

// INIT joins the channel, LOOP drains the signals until one carries the end bit, and END stops the
// behaviour and stays.
const BehaviorTransition kVisInitT[] = {{AsCondition(&VisibilityOnSignal::Join), -1.0f, 1}};
const BehaviorTransition kVisLoopT[] = {{AsCondition(&VisibilityOnSignal::Receive), -1.0f, 2}};
const BehaviorTransition kVisEndT[] = {{nullptr, 0.0f, 2}};
const BehaviorState kVisibility[] = {{nullptr, kVisInitT, 1, "AI_VISIBILITY_INIT"},
                                     {nullptr, kVisLoopT, 1, "AI_VISIBILITY_LOOP"},
                                     {AsHandler(&VisibilityOnSignal::End), kVisEndT, 1, "AI_VISIBILITY_END"}};

const BehaviorTransition kDummyInitT[] = {{AsCondition(&GenericEffectDummy::Start), -1.0f, 1}};
const BehaviorTransition kDummyLoopT[] = {{nullptr, 0.0f, 1}};
const BehaviorState kDummy[] = {{nullptr, kDummyInitT, 1, "AI_EFFECTDUMMY_INIT"},
                                {AsHandler(&GenericEffectDummy::Loop), kDummyLoopT, 1, "AI_EFFECTDUMMY_LOOP"}};

}  // namespace

// Each call allocates a new data object for one behaviour; the count passed is the length of the
// table it uses.
CBehavior* MakeScenePlacedObject() { return new CBehavior(kScenePlaced, 1, new PlacedObject); }
CBehavior* MakeNodePoolPlacedObject() { return new CBehavior(kPoolPlaced, 1, new PlacedObject); }
CBehavior* MakeGenericHelper() { return new CBehavior(kHelper, 1, new PlacedObject); }
CBehavior* MakeJustAnimation() { return new CBehavior(kJustAnim, 1, new PlacedObject); }
CBehavior* MakeEntityNone() { return new CBehavior(kNone, 1, new PlacedObject); }
CBehavior* MakeEntityNone2() { return new CBehavior(kNone2, 1, new PlacedObject); }
CBehavior* MakeRotateOldAI() { return new CBehavior(kRotate, 1, new PlacedObject); }
CBehavior* MakeObjectInRoom() { return new CBehavior(kInRoom, 1, new ObjectInRoom); }
CBehavior* MakeObjectInFemaleHair() { return new CBehavior(kInHair, 1, new AI_ObjectInFemaleHair); }
CBehavior* MakeDisableToysAndFood() { return new CBehavior(kToys, 4, new DisableToysAndFood); }
CBehavior* MakeVisibilityOnSignal() { return new CBehavior(kVisibility, 3, new VisibilityOnSignal); }
CBehavior* MakeGenericEffectDummy() { return new CBehavior(kDummy, 2, new GenericEffectDummy); }
