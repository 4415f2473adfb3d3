/*
 * Builds the screen processes for creating the baby, the name and photo-comment keyboards, the
 * inventory and shop lists, and the quick-action minigame. Each Make function pairs a static state
 * table with a new process object through gamestates::Make. Menus read and write the racial-traits
 * and text-entry processes through the OfScreen accessors; the inventory and shop fill their lists
 * in their first state. The quick action waits in INIT for the baby, then alternates LOOP (Drift
 * pushes the baby along one axis) and MOVEHAND (Drag pulls it by touch) until Judge sends it to
 * END. position_ carries both the drift and the drag.
 */
#include "game/behaviours/EntryProcesses.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/render/RPivot.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/BabyAnims.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/LevelKeys.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/PropMechanics.h"
#include "game/model/GameMenuTables.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"
#include "game/model/Shops.h"

namespace {

// Scales the level keys into world units. A "handVel" of 0.5 becomes 128 units a second.
constexpr f32 kUnitsPerMetre = 256.0f;
// Thirty days of 86400 seconds. Dividing the baby's age by this gives whole months, so 5,184,000
// gives month 2.
constexpr u32 kSecondsPerMonth = 2592000;

// Stops the level behaviour of the current screen.
void StopLevelBehaviour() {
  // Does nothing when the current screen has no behaviour.
  if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT)) b->SetRunning(false);
}

// The level's menus in pool order: the first with the MenuID.
Menu* FindMenuById(NodePool* pool, s32 menuId) {
  // A null pool finds nothing.
  if (!pool) return nullptr;
  // The search returns the first match in pool order, so a later menu with the same MenuID is
  // never reached.
  for (Actor* a = pool->FindFirstByClass(CLASS_MENU); a; a = pool->FindNextByClass(CLASS_MENU)) {
    Menu* m = Menu_Cast(a);
    if (m && m->GetMenuTemplate()->MenuID == menuId) return m;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// "Sel-Racial Traits"

s32 AI_RacialTraits::SetParentTrait(s32 menuId, s32 option) {
  // MenuIDs -1..7 index the nine traits below. Any other MenuID is the confirm menu: it creates
  // the baby and answers 1, even when there is no GameState.
  if (menuId < -1 || menuId > 7) {
    if (GameState* game = GameState::Get()) game->CreateBaby(parentA_, parentB_);
    return 1;
  }
  // Each trait's range; ethnicity takes option 4, stored as 3.
  struct Trait {
    // The parent whose trait the menu sets.
    BabyBody::Traits* parent;
    // The trait's byte inside BabyBody::Traits, as a pointer to member, so one assignment serves
    // every trait.
    u8 BabyBody::Traits::*field;
    // The highest option accepted; 0 is always the lowest.
    s32 last;
  };
  // The table is indexed by MenuID + 1. MenuID -1 is parent B's gender, 0..3 are parent B's
  // ethnicity, hair, fourth trait and eyes, and 4..7 are the same four traits for parent A. Parent
  // A has no gender entry.
  const Trait traits[9] = {{&parentB_, &BabyBody::Traits::gender, 1}, {&parentB_, &BabyBody::Traits::ethnicity, 4},
                           {&parentB_, &BabyBody::Traits::hair, 3},   {&parentB_, &BabyBody::Traits::fourth, 2},
                           {&parentB_, &BabyBody::Traits::eyes, 3},   {&parentA_, &BabyBody::Traits::ethnicity, 4},
                           {&parentA_, &BabyBody::Traits::hair, 3},   {&parentA_, &BabyBody::Traits::fourth, 2},
                           {&parentA_, &BabyBody::Traits::eyes, 3}};
  const Trait& t = traits[menuId + 1];
  // A refused option leaves the stored trait unchanged and answers 0, the same answer as a stored
  // one.
  if (option < 0 || option > t.last) {
    LogError(LOG_BEHAVIOURS, "Sel-Racial Traits: option %d of MenuID %d is outside 0..%d: refused", option, menuId,
             t.last);
    return 0;
  }
  // Options 3 and 4 store the same value. For example, MenuID 4 with option 4 sets
  // parentA_.ethnicity to 3.
  const bool ethnicity = t.field == &BabyBody::Traits::ethnicity;
  (*t.parent).*t.field = static_cast<u8>(ethnicity && option == 4 ? 3 : option);
  return 0;
}

bool AI_RacialTraits::GetParentTrait(s32 menuId) const {
  // MenuID 1 is parent B's hair and MenuID 5 is parent A's hair. Each is locked by its own
  // parent's ethnicity, and every other MenuID is unlocked.
  if (menuId == 1) return parentB_.ethnicity != 0;
  if (menuId == 5) return parentA_.ethnicity != 0;
  return false;
}

AI_RacialTraits* RacialTraitsOfScreen() {
  // The static_cast depends on OfScreen answering null unless the running process is of the
  // racial-traits kind.
  return static_cast<AI_RacialTraits*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_RACIAL_TRAITS));
}

// ---------------------------------------------------------------------------
// Text entries

void AI_TextEntry::Start(void*) {
  // The animation a baby shown beside the keyboard plays when tickled
  // ("Baby Tickling" plays the process's request): the level's "BabyAnim".
  if (levelkeys::Has("BabyAnim")) {
    // Read only when the key exists. The id must lie in 0..kBabyAnimIds-1; otherwise the error is
    // logged and no animation is requested.
    const s32 id = levelkeys::S32("BabyAnim", 0);
    if (id >= 0 && id < kBabyAnimIds)
      SetBabyAnim(static_cast<s16>(id), 0, 0.4f);
    else
      LogError(LOG_BEHAVIOURS, "%s: \"BabyAnim\" %d is no baby animation (0..%d): none asked for", minigame::LevelName(),
               id, kBabyAnimIds - 1);
  }
  // The photo comment stops here, so only the name entry clears the nanny's advice.
  if (kind_ != PROCESS_NAME) return;
  if (GameState* game = GameState::Get()) game->SetNannyAdvice(0, 0.0f, true);
}

AI_TextEntry* TextEntryOfScreen() {
  // Either text-entry kind is accepted; any other process, or none, gives null.
  AI_Process* p = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
  // The kind is checked before the dynamic_cast, so a process of another kind is never cast.
  if (!p || !(p->Is(PROCESS_NAME) || p->Is(PROCESS_PHOTO_COMMENT))) return nullptr;
  // Returns null if the process is not an AI_TextEntry after all.
  return dynamic_cast<AI_TextEntry*>(p);
}

// ---------------------------------------------------------------------------
// "Inventory", "Shop"

namespace {

// The inventory and the shop both answer the single kind PROCESS_MENU_SCREEN, so an accessor
// asking for that kind finds whichever of the two is running.
class MenuScreenProcess : public AI_Process {
 public:
  bool Is(s32 kind) const override { return kind == PROCESS_MENU_SCREEN; }
};

class AI_Inventory final : public MenuScreenProcess {
 public:
  // Fills the list for the shop category, the baby's month, the room and the gender. Then it stops
  // the level behaviour even when there is no GameState.
  void SetUp(void*) {
    GameState* game = GameState::Get();
    if (game) {
      const u32 month = game->Baby().GetAge() / kSecondsPerMonth;
      // Gender plus one, as unsigned, so gender 0 is passed as 1.
      const s32 listed =
          game->GetInventory().FillCategory(game->GetShopCategory(), month, game->GetRoom(), game->GetBabyGender() + 1u);
      // An empty list shows the note menu (-2) instead of the list menu (-3). The note takes
      // option 1 for a negative count and option 0 for zero.
      if (listed <= 0) {
        NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
        if (Menu* note = FindMenuById(pool, -2)) {
          note->SetOption(listed < 0 ? 1 : 0, false);
          // The text is refreshed after SetOption, so the note shows the new option's text.
          note->RefreshText(false);
          pool->AddActivate(note);
        }
        if (Menu* list = FindMenuById(pool, -3)) list->Deactivate();
      }
    }
    StopLevelBehaviour();
  }
};

class AI_Shop final : public MenuScreenProcess {
 public:
  // The shop's list is reset when the process is destroyed, so the next shop screen starts from an
  // empty list.
  ~AI_Shop() override { GameShop().Reset(); }
  // Fills the shop list, leaving out what the inventory already holds, and clears the shop
  // preview. It then sets 3600 seconds as pending time; without a GameState nothing is filled.
  void Init(void*) {
    GameState* game = GameState::Get();
    if (!game) return;
    const u32 month = game->Baby().GetAge() / kSecondsPerMonth;
    GameShop().FillCategory(game->GetShopCategory(), month, game->GetBabyGender() + 1u, game->GetInventory());
    ForgetShopPreview();
    game->SetPendingTime(3600);
  }
};

class AI_Name final : public AI_TextEntry {
 public:
  // Name entry: at most 10 characters.
  AI_Name() : AI_TextEntry(PROCESS_NAME, 10) {}
};

class AI_PhotoComment final : public AI_TextEntry {
 public:
  // Photo comment: at most 16 characters.
  AI_PhotoComment() : AI_TextEntry(PROCESS_PHOTO_COMMENT, 16) {}
};

}  // namespace

// ---------------------------------------------------------------------------
// "Quick Action"

namespace {

// The actor's local axis in world space (unit length), from its node.
RVector LocalAxis(const Actor* actor, s32 axis) {
  // Row "axis" of the world rotation matrix (elements 3*axis to 3*axis+2) is the local axis in
  // world space.
  const Rotmatrix& m = actor->GetTransform().world;
  RVector v{m.m[3 * axis], m.m[3 * axis + 1], m.m[3 * axis + 2]};
  const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A scaled row is normalised, so (0, 2, 0) gives (0, 1, 0). A near-zero row falls back to the
  // matching unit world axis.
  if (len > 1e-6f) {
    v.x /= len;
    v.y /= len;
    v.z /= len;
  } else {
    v.Set(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
  }
  return v;
}

// Clearing the flag marks the pivot's world transform as stale after a position change.
void Reposition(Actor* actor) { actor->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID); }

// True only for a valid touch position that lands on the baby.
bool TouchHitsBaby(Actor* baby) {
  RTouchPos p;
  RTouch::GetPos(&p);
  const s32 point[2] = {p.x, p.y};
  return RTouch::IsValid(p) && GameTouch::HitsPoint(baby, point);
}

}  // namespace

// Answers 0 and moves nothing for a null actor, an axis outside 0..2, an axis seen end-on, or a
// non-finite length. For example, a screen width of 480 with tan(halfFov) = 1 gives focal 240; at
// depth 960 the scale is 4, so a move of (10, 0) becomes 40 units. If the axis appears as (1, 0)
// on screen, the actor moves 40 units along it.
f32 MoveAlongAxis(Actor* actor, const s32 screenMove[2], s32 axis) {
  if (!actor || axis < 0 || axis > 2) return 0.0f;
  const View& view = BlueRoses::GetCamera();
  f32 world[3];
  actor->GetTransform().GetWorldPosition(world);
  // The actor's camera-space z; the fabs below ignores its sign.
  const f32 depth = GetLocalZ(&view.viewMatrix, world);
  // The projection's focal factor: half the drawn screen's width (the
  // touch point's pixels) over the tangent of its half angle (the angle the
  // level's camera gave it), so the actor moves as far as the touch does on
  // the picture at the actor's depth.
  const f32 halfFov = BlueRoses::GetFov();
  const f32 focal = static_cast<f32>(BlueRoses::GetScreenWidth()) * 0.5f /
                    (std::tan(halfFov) > 1e-4f ? std::tan(halfFov) : 1e-4f);
  const f32 scale = std::fabs(depth) / focal;
  const f32 mx = static_cast<f32>(screenMove[0]) * scale;
  const f32 my = static_cast<f32>(screenMove[1]) * scale;
  // The axis as the camera sees it, its depth dropped.
  const RVector a = LocalAxis(actor, axis);
  const Rotmatrix& r = view.viewMatrix;
  // The axis is rotated into camera space by the view matrix. Only x and y are kept, giving its
  // direction on screen.
  f32 ax = a.x * r.m[0] + a.y * r.m[3] + a.z * r.m[6];
  f32 ay = a.x * r.m[1] + a.y * r.m[4] + a.z * r.m[7];
  const f32 len = std::sqrt(ax * ax + ay * ay);
  // The negated test also rejects NaN.
  if (!(len > 1e-6f)) return 0.0f;
  ax /= len;
  ay /= len;
  // The part of the pixel move that lies along the axis's on-screen direction, in world units.
  const f32 length = mx * ax + my * ay;
  if (!std::isfinite(length)) return 0.0f;
  RVector& pos = actor->GetTransform().transform.position;
  pos.x += a.x * length;
  pos.y += a.y * length;
  pos.z += a.z * length;
  Reposition(actor);
  return length;
}

void AI_QuickAction::Start() {
  // Everything is cleared first, so missing keys read as 0.
  speed_ = position_ = failed_ = success_ = 0.0f;
  axis_ = 0;
  speed_ = levelkeys::F32("handVel", 0.0f) * kUnitsPerMetre;
  failed_ = levelkeys::F32("deltaFailed", 0.0f) * kUnitsPerMetre;
  success_ = levelkeys::F32("deltaSuccess", 0.0f) * kUnitsPerMetre;
  const s32 axis = levelkeys::S32("axis", 0);
  // Clamped, so 5 reads 2 and -1 reads 0.
  axis_ = axis < 0 ? 0 : axis > 2 ? 2 : axis;
  // Any non-finite value is replaced by 0 after a single log line.
  if (!std::isfinite(speed_) || !std::isfinite(failed_) || !std::isfinite(success_)) {
    LogError(LOG_BEHAVIOURS, "Quick Action: \"handVel\", \"deltaFailed\" or \"deltaSuccess\" out of range: 0 used");
    if (!std::isfinite(speed_)) speed_ = 0.0f;
    if (!std::isfinite(failed_)) failed_ = 0.0f;
    if (!std::isfinite(success_)) success_ = 0.0f;
  }
  GameState* game = GameState::Get();
  Actor* baby = game ? game->GetBabyActor() : nullptr;
  // Without a baby the values are kept, but no animation or advice starts.
  if (!baby) return;
  // Stops the baby's own behaviour, so only this process places the baby while the game runs.
  if (CBehavior* b = baby->GetBehavior()) b->SetRunning(false);
  PlayBabyActivityAnim(baby, 24, 0.4f);
  game->SetActivity(10);
  // The balloon says what to do from the start.
  minigame::Advice(kAdviceStart);
}

// The INIT condition. It answers 0 until the baby actor exists with a behaviour, then runs Start
// once and moves to LOOP.
s32 AI_QuickAction::BabyReady(void*) {
  GameState* game = GameState::Get();
  Actor* baby = game ? game->GetBabyActor() : nullptr;
  if (!baby || !baby->GetBehavior()) return 0;
  Start();
  return 1;
}

// LOOP's handler. position_ grows by speed times frame time even without a baby: at 128 units a
// second and 1/30 s frames, that is about 4.27 units a frame.
void AI_QuickAction::Drift(void*) {
  GameState* game = GameState::Get();
  Actor* baby = game ? game->GetBabyActor() : nullptr;
  position_ += speed_ * RTimer::frameTime;
  if (!baby) return;
  const RVector a = LocalAxis(baby, axis_);
  const RVector& rest = baby->GetRest().position;
  // The baby is placed absolutely, from its rest position, so a distance dragged into position_
  // stays in place as the drift goes on.
  baby->GetTransform().transform.position.Set(rest.x + a.x * position_, rest.y + a.y * position_,
                                               rest.z + a.z * position_);
  Reposition(baby);
}

// MOVEHAND's handler. It moves the baby by the touch's movement since the last frame and adds the
// answered length to position_, so Drift continues from where the drag left the baby.
void AI_QuickAction::Drag(void*) {
  GameState* game = GameState::Get();
  Actor* baby = game ? game->GetBabyActor() : nullptr;
  if (!baby || !RTouch::IsTouching()) return;
  RTouchPos p;
  RTouch::GetPos(&p);
  // The delta is measured from lastTouch_, which TouchOnBaby set at the press. The first drag
  // frame therefore does not jump.
  const s32 move[2] = {p.x - lastTouch_[0], p.y - lastTouch_[1]};
  lastTouch_[0] = p.x;
  lastTouch_[1] = p.y;
  position_ += MoveAlongAxis(baby, move, axis_);
}

// Example: a speed of 128, "deltaFailed" 512 and "deltaSuccess" -256 end the game lost at p >= 512
// and caught at p <= -256. When both tests hold, lost wins. Without a GameState it still answers
// 1, going to END with nothing booked.
s32 AI_QuickAction::Judge(void*) {
  // The drift carries the baby toward "deltaFailed" (ahead of it, in the
  // direction of the speed); the player drags it back to "deltaSuccess"
  // (behind its start). Each distance books what it is named after.
  const bool forward = speed_ > 0.0f;
  const bool lost = forward ? position_ >= failed_ : position_ <= failed_;
  const bool caught = forward ? position_ <= success_ : position_ >= success_;
  if (!lost && !caught) return 0;
  const s32 success = lost ? 0 : 1;
  const s32 advice = success ? kAdviceCaught : kAdviceLost;
  GameState* game = GameState::Get();
  if (!game) return 1;
  minigame::Advice(advice);
  minigame::Result(success != 0);
  game->UpdateBabyStatusAfterMinigame(10, success);
  // Clears only the TIMELINE_RUNNING bit of the baby's timeline state.
  if (Actor* baby = game->GetBabyActor()) baby->SetTimelineState(baby->GetTimelineState() & ~TIMELINE_RUNNING);
  return 1;
}

// LOOP's condition for MOVEHAND. A new press must land on the baby; its point becomes the base of
// the first drag delta.
s32 AI_QuickAction::TouchOnBaby(void*) {
  GameState* game = GameState::Get();
  Actor* baby = game ? game->GetBabyActor() : nullptr;
  if (!baby || !GameTouch::IsNewPress() || !TouchHitsBaby(baby)) return 0;
  RTouchPos p;
  RTouch::GetPos(&p);
  lastTouch_[0] = p.x;
  lastTouch_[1] = p.y;
  return 1;
}

s32 AI_QuickAction::TouchLeft(void*) {
  // A touch that took the baby keeps it until it is let go. The baby is not
  // looked for under the touch again: the level's process steps before the
  // actors, so the baby's nodes still stand where the last frame drew it,
  // behind the point the drag has just moved it to; a fast drag (or a slow
  // frame) put the point beside an arm or between the legs of that outline,
  // and the held baby was dropped though it followed the touch.
  GameState* game = GameState::Get();
  // Answers 1, back to LOOP, once the GameState or the baby is gone or the touch is no longer
  // held.
  return !game || !game->GetBabyActor() || !GameTouch::IsHeld();
}

// Returns early until there is a new press or TakeWayOut is true. Then it frees the room mode,
// stops the level behaviour and leaves for the room.
void AI_QuickAction::End(void*) {
  MarkEnd();
  const bool wayOut = TakeWayOut();
  if (!GameTouch::IsNewPress() && !wayOut) return;
  if (GameState* game = GameState::Get()) game->SetRoomMode(ROOM_MODE_FREE);
  StopLevelBehaviour();
  GoToRoom(nullptr);
}

// ---------------------------------------------------------------------------
// State tables

namespace {

// No handlers: the menus do all the work through RacialTraitsOfScreen.
const BehaviorState kRacialTraits[] = {{nullptr, gamestates::kTo<1>, 1, "P_AI_RACIALTRAITS_INIT"},
                                       {nullptr, gamestates::kStay, 1, "P_AI_RACIALTRAITS_LOOP"}};

// Both text-entry tables run the same AI_TextEntry::Start; kind_ makes it behave differently.
const BehaviorState kName[] = {{AsHandler(&AI_TextEntry::Start), gamestates::kTo<1>, 1, "P_AI_SETNAME_INIT"},
                               {nullptr, gamestates::kStay, 1, "P_AI_SETNAME_LOOP"}};
const BehaviorState kPhotoComment[] = {
    {AsHandler(&AI_TextEntry::Start), gamestates::kTo<1>, 1, "P_AI_SETPHOTONAME_INIT"},
    {nullptr, gamestates::kStay, 1, "P_AI_SETPHOTONAME_LOOP"}};

// A single state that stays put.
const BehaviorState kInventory[] = {{AsHandler(&AI_Inventory::SetUp), gamestates::kStay, 1, "P_AI_INVENTORY_INIT"}};

const BehaviorState kShop[] = {{AsHandler(&AI_Shop::Init), gamestates::kTo<1>, 1, "P_AI_SHOP_INIT"},
                               {nullptr, gamestates::kStay, 1, "P_AI_SHOP_LOOP"}};

// Each transition's last number is its target state. The count after each table in kQuickAction is
// that table's length. INIT goes to LOOP (1). LOOP goes to END (3) or MOVEHAND (2). MOVEHAND goes
// to END (3) or back to LOOP (1).
typedef AI_QuickAction Qa;
const BehaviorTransition kQaInit[] = {{AsCondition(&Qa::BabyReady), -1.0f, 1}};
const BehaviorTransition kQaLoop[] = {{AsCondition(&Qa::Judge), -1.0f, 3}, {AsCondition(&Qa::TouchOnBaby), -1.0f, 2}};
const BehaviorTransition kQaMove[] = {{AsCondition(&Qa::Judge), -1.0f, 3}, {AsCondition(&Qa::TouchLeft), -1.0f, 1}};
const BehaviorState kQuickAction[] = {{nullptr, kQaInit, 1, "P_AI_QUICKACTION_INIT"},
                                      {AsHandler(&Qa::Drift), kQaLoop, 2, "P_AI_QUICKACTION_LOOP"},
                                      {AsHandler(&Qa::Drag), kQaMove, 2, "P_AI_QUICKACTION_MOVEHAND"},
                                      {AsHandler(&Qa::End), gamestates::kStay, 1, "P_AI_QUICKACTION_END"}};

}  // namespace

// Each factory pairs its table with a fresh process object.
CBehavior* MakeRacialTraitsProcess() { return gamestates::Make(kRacialTraits, new AI_RacialTraits); }
CBehavior* MakeNameProcess() { return gamestates::Make(kName, new AI_Name); }
CBehavior* MakePhotoCommentProcess() { return gamestates::Make(kPhotoComment, new AI_PhotoComment); }
CBehavior* MakeInventoryProcess() { return gamestates::Make(kInventory, new AI_Inventory); }
CBehavior* MakeShopProcess() { return gamestates::Make(kShop, new AI_Shop); }
CBehavior* MakeQuickActionProcess() { return gamestates::Make(kQuickAction, new AI_QuickAction); }
