// The confirm, disable, value and change tables of the game's menus, the
// behaviours' hooks and the install of all six tables.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/device/Speech.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Channel.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/render/RImage.h"
#include "engine/render/RPivot.h"
#include "engine/render/RTexture.h"
#include "game/model/DisplayHelpers.h"
#include "game/model/GameMenuTables.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"
#include "game/model/Shops.h"

namespace {

constexpr f32 kPi = 3.14159265358979f;
// Thirty days of 86400 seconds. The baby's age in seconds is divided by it to get months: 5184000
// seconds gives 2.
constexpr u32 kSecondsPerMonth = 2592000;
// The shop's preview turns its object at this speed (radians a second).
constexpr f32 kShopPreviewTurnSpeed = 1.2f;

// One static instance through S(), shared by the change entries. lastShopSelection 255 forces the
// next H_ShopPreview to load a model, shopPreviewTurn holds the preview's angle, and hooks holds
// the copy SetGameMenuHooks stores.
struct ChangeState {
  s32 lastHoveredAdvice = 0;
  u8 lastShopSelection = 255;
  f32 shopPreviewTurn = 0.0f;
  GameMenuHooks hooks;
};

ChangeState& S() {
  static ChangeState s;
  return s;
}

GameState* G() { return GameState::Get(); }

// Phase 0 when there is no game state.
s32 Phase() {
  GameState* g = G();
  return g ? g->Baby().GetPhase() : 0;
}

u32 SexCode(const GameState& g) { return g.Baby().Body().GetTraits().gender + 1u; }

// The inventory's listed entry at the page position, selected; null (and
// nothing selected) past the list.
const GameObject* SelectListedEntry(GameState& g) {
  Inventory& inv = g.GetInventory();
  // The entry shown at the page position is the listed entry at first listed + page position;
  // selecting it is a side effect of every check that calls this.
  const s32 entry = inv.GetListedEntry(inv.GetFirstListed() + inv.GetPagePosition());
  const InventoryData* d = inv.GetEntry(entry);
  if (!d) return nullptr;
  inv.Select(entry);
  return d->Object();
}

// The shared test of disable entries 5, 6 and 16.
bool Busy(GameState& g) {
  // Hours 22 to 7 count as busy: hour 22 or 7 disables, hour 8 or 21 does not.
  const u8 hour = g.Baby().GetClock().hour;
  return g.IsEventPending() || hour > 21 || hour < 8 || !gamemenu::Idle() || g.GetShownAdvice() != 0 ||
         g.GetNanny().IsShowing();
}

// "first index + add" of a page, compared unsigned with a count.
bool PastCount(s32 first, s32 add, s32 count) { return static_cast<u32>(first + add) >= static_cast<u32>(count); }

// --- confirm ----------------------------------------------------------------

s32 Check(s32 activity, const char* food) {
  GameState* g = G();
  return g ? g->CheckActivity(activity, food) : 0;
}
s32 C_Activity0(Menu*) { return Check(0, ""); }
s32 C_Activity1(Menu*) { return Check(1, ""); }
s32 C_Activity2(Menu*) { return Check(2, ""); }
s32 C_Dirt(Menu*) {
  GameState* g = G();
  if (!g) return 0;
  // A room dirt of at least 0.1 confirms; below it, advice 88 is shown and the action is refused.
  if (g->GetRoomDirt(g->GetRoom()) >= 0.1f) return 1;
  g->SetNannyAdvice(88, 0.0f, true);
  return 0;
}
s32 C_Activity3(Menu*) { return Check(3, ""); }
s32 C_Activity4(Menu*) { return Check(4, ""); }
// The lullaby rocks the baby with a toy placed in the bedroom, the two
// rows of the toys its level links: the teddy bear (row 1), or the cradle's
// mobile (row 7), whose cradle the baby is rocked in. Played only once
// either is placed, else the nanny says what is missing.
constexpr s32 kToysShop = 0, kAdviceNoLullabyToy = 69;
constexpr s32 kLullabyToys[] = {1, 7};
// Whether the inventory's entry stands placed in its room.
bool Placed(const Inventory& inventory, s32 entry) {
  const InventoryData* d = inventory.GetEntry(entry);
  return d && d->inRoom;
}
// 1 when the toy a game wants is placed; else the nanny's advice that says
// what is missing, and 0.
s32 PlacedOrAdvise(GameState& g, bool placed, s32 advice) {
  if (placed) return 1;
  g.SetNannyAdvice(advice, 0.0f, true);
  return 0;
}
s32 C_Activity5(Menu*) {
  // A refused activity returns 0 with no advice from here. Check returns 0 without a game, so g
  // below is not null.
  if (!Check(5, "")) return 0;
  GameState* g = G();
  const Inventory& inventory = g->GetInventory();
  bool placed = false;
  // The || stops the lookups once one toy is placed. An entry GetEntry does not find counts as not
  // placed.
  for (s32 row : kLullabyToys) placed = placed || Placed(inventory, inventory.FindEntry(Objects::Get(kToysShop, row)));
  return PlacedOrAdvise(*g, placed, kAdviceNoLullabyToy);
}
s32 C_Activity6(Menu*) { return Check(6, "f"); }
// From phase 2 on, activity 9 is checked with "dish"; before it, activity 8.
s32 C_Dish(Menu*) { return Phase() >= 2 ? Check(9, "dish") : Check(8, ""); }
s32 C_InventoryRoom(Menu*) {
  GameState* g = G();
  const GameObject* o = g ? SelectListedEntry(*g) : nullptr;
  // rooms holds one bit per room index, so room 2 tests bit 4. A slot past the list selects
  // nothing and refuses.
  return o && (o->rooms & (1u << g->GetRoom())) ? 1 : 0;
}
// From phase 3 on the food is "meat", before it "tapioc"; C_Fish follows the same rule.
s32 C_Meat(Menu*) { return Check(7, Phase() >= 3 ? "meat" : "tapioc"); }
s32 C_Fish(Menu*) { return Check(7, Phase() >= 3 ? "fish" : "rice"); }
s32 C_ShopCategory(Menu* m) {
  GameState* g = G();
  if (!g) return 0;
  const s32 id = gamemenu::MenuId(m);
  // The menu's MenuID is the shop category asked about, with the baby's age in months and the sex
  // code.
  const bool any = GameShop().HasItemsForSale(id, g->Baby().GetAge() / kSecondsPerMonth, SexCode(*g),
                                              g->GetInventory());
  // Set on every call, whatever the result.
  g->SetPendingTime(3600);
  if (!any && m && m->GetChannel()) {
    // With nothing for sale, id + 1 is broadcast on the menu's channel, when it has one.
    const s32 value = id + 1;
    m->GetChannel()->Broadcast(m, -1, &value, sizeof value);
  }
  return any ? 1 : 0;
}
s32 C_ContestFee(Menu*) {
  GameState* g = G();
  return g && g->CanPayContestFee() ? 1 : 0;
}
s32 C_Afford(Menu*) {
  GameState* g = G();
  return g && GameShop().CanAfford(g->Baby(), g->GetInventory()) ? 1 : 0;
}

// The garden's swing: played only on a swing the player has bought and
// placed in the garden (an object of category 2 in the room); else the
// nanny says what is missing (an advice with her face: the balloon of a
// faceless one stays hidden).
constexpr s32 kSwingCategory = 2, kAdviceNoSwing = 76;
s32 C_SwingPlaced(Menu*) {
  GameState* g = G();
  if (!g) return 0;
  const Inventory& inventory = g->GetInventory();
  return PlacedOrAdvise(*g, Placed(inventory, inventory.FindEntryOfObjCategory(kSwingCategory)), kAdviceNoSwing);
}

const MenuConfirmCallback kConfirms[kGameMenuConfirms] = {
    C_Activity0, C_Activity1, C_Activity2, C_Dirt,      C_Activity3, C_Activity4,  C_Activity5, C_Activity6,
    C_Dish,      C_InventoryRoom, C_Meat,  C_Fish,      C_ShopCategory, C_ContestFee, C_Afford, C_SwingPlaced};

// --- disable (1 disables) -------------------------------------------------

s32 D_ShopPageBack(s32) { return PastCount(GameShop().GetPage(), -1, GameShop().GetPages()); }
s32 D_ShopPageNext(s32) { return PastCount(GameShop().GetPage(), 1, GameShop().GetPages()); }
bool Affords() {
  GameState* g = G();
  return g && GameShop().CanAfford(g->Baby(), g->GetInventory());
}
// Disabled when the player cannot afford the item, or when one less would fall below 1.
s32 D_QuantityDown(s32) { return !Affords() || GameShop().GetQuantity() - 1 < 1; }
s32 D_QuantityUp(s32) {
  GameState* g = G();
  // Affords() is false without a game, so the || stops before g is read.
  return !Affords() || GameShop().GetQuantity() + 1 > GameShop().GetMaxQuantity(g->Baby(), g->GetInventory());
}
s32 D_Afford(s32) { return !Affords(); }
s32 D_Talk(s32) {
  GameState* g = G();
  return !g || Busy(*g) || RSpeech::IsListening() || g->GetRoomMode() == ROOM_MODE_GIVING;
}
s32 D_Microphone(s32) {
  GameState* g = G();
  if (!g || !RSpeech::IsMicReady() || Busy(*g)) return 1;
  const u8 mode = g->GetRoomMode();
  // Disabled while giving or speaking, or when the near view is 0.
  if (mode == ROOM_MODE_GIVING || mode == ROOM_MODE_SPEAKING || g->GetNearView() == 0) return 1;
  Actor* baby = g->GetBabyActor();
  if (!baby) return 1;
  const GameMenuHooks& hooks = GetGameMenuHooks();
  const u32 flags = hooks.babyFlags ? hooks.babyFlags(baby) : 0;
  // The hook's flags are 0 when no hook is set; either bit 2 or bit 16 disables.
  return (flags & (2u | 16u)) ? 1 : 0;
}
s32 D_InventoryBack(s32) {
  GameState* g = G();
  return !g || !g->GetInventory().HasPrevPage();
}
s32 D_InventoryNext(s32) {
  GameState* g = G();
  return !g || !g->GetInventory().HasNextPage();
}
s32 D_NoPhoto(s32) {
  GameState* g = G();
  return !g || g->Photos().GetPhotoCount() == 0;
}
// Slot entries: MenuIDs 0..2 only; any other id reads nothing and disables.
const GameSave::SlotHeader* SlotOf(s32 id) {
  GameState* g = G();
  return g && GameSave::IsSlot(id) ? &g->SaveFlow().GetHeader(id) : nullptr;
}
s32 D_SlotEmpty(s32 id) {
  const GameSave::SlotHeader* h = SlotOf(id);
  return !h || h->empty;
}
const PhotoBook* Book() {
  GameState* g = G();
  return g ? &g->Photos() : nullptr;
}
s32 D_GroupAt(s32 id) {
  const PhotoBook* b = Book();
  // A slot is disabled once first + MenuID reaches the group count: with 5 groups and first 3,
  // slot 2 gives 5 ≥ 5 and is disabled.
  return !b || PastCount(b->GetFirstIndex(), id, b->GetGroupCount());
}
s32 D_GroupBack(s32) {
  const PhotoBook* b = Book();
  return !b || PastCount(b->GetFirstIndex(), -1, b->GetGroupCount());
}
s32 D_GroupNext(s32) {
  const PhotoBook* b = Book();
  // Next is disabled once first + 3 reaches the group count: 4 groups, first 1 gives 4 ≥ 4.
  return !b || PastCount(b->GetFirstIndex(), 3, b->GetGroupCount());
}
s32 D_PhotoAt(s32 id) {
  const PhotoBook* b = Book();
  return !b || PastCount(b->GetFirstIndex(), id, b->GetPhotosInGroup());
}
s32 D_Girl(s32) {
  GameState* g = G();
  // Without a game this one is enabled (0), unlike most entries here.
  return g && g->GetBabyGender() == 1;
}
s32 D_BusyOrListening(s32) {
  GameState* g = G();
  return !g || Busy(*g) || RSpeech::IsListening();
}
s32 D_PhotoBack(s32) {
  const PhotoBook* b = Book();
  return !b || PastCount(b->GetFirstIndex(), -1, b->GetPhotosInGroup());
}
s32 D_PhotoNext(s32) {
  const PhotoBook* b = Book();
  return !b || PastCount(b->GetFirstIndex(), 1, b->GetPhotosInGroup());
}
s32 D_PhotoOnPage(s32) {
  const PhotoBook* b = Book();
  // Uses the page position as the offset, so it disables when no photo is left at the current
  // position.
  return !b || PastCount(b->GetFirstIndex(), b->GetPagePosition(), b->GetPhotosInGroup());
}
// Ours: Replace is for a full book's pick (mode 2) of a photo of the book;
// a photo opened to be deleted has nothing to be replaced by.
s32 D_NotReplacing(s32) {
  const PhotoBook* b = Book();
  return !b || b->GetMode() != 2 || !b->PeekViewedPhoto();
}
s32 D_NoBabyGroup(s32) {
  GameState* g = G();
  return !g || !g->Photos().FindCurrentBabyGroup();
}
s32 D_Night(s32) {
  GameState* g = G();
  // Treated as night, disabled, when there is no game.
  if (!g) return 1;
  const u8 hour = g->Baby().GetClock().hour;
  return hour > 21 || hour < 8;
}
s32 D_Never(s32) { return 0; }
s32 D_Contest(s32) {
  GameState* g = G();
  return !g || !g->CanEnterContest();
}
s32 D_InventoryUse(s32) {
  GameState* g = G();
  const GameObject* o = g ? SelectListedEntry(*g) : nullptr;
  // Category 26 and an empty slot both disable. Reading the slot also selects its entry.
  return !o || o->category == 26;
}
s32 D_Listening(s32) { return RSpeech::IsListening(); }
s32 D_SlotDamaged(s32 id) {
  const GameSave::SlotHeader* h = SlotOf(id);
  return !h || h->damaged;
}
s32 D_SlotSound(s32 id) {
  const GameSave::SlotHeader* h = SlotOf(id);
  // The inverse of D_SlotDamaged: enabled only for a damaged slot.
  return !h || !h->damaged;
}

// The table index is the disable id; entries with a MenuID-driven test read that id as their
// argument.
const MenuDisableCallback kDisables[kGameMenuDisables] = {
    D_ShopPageBack, D_ShopPageNext, D_QuantityDown,   D_QuantityUp,  D_Afford,      D_Talk,          // 0-5
    D_Microphone,   D_InventoryBack, D_InventoryNext, D_NoPhoto,     D_SlotEmpty,   D_GroupAt,       // 6-11
    D_GroupBack,    D_GroupNext,    D_PhotoAt,        D_Girl,        D_BusyOrListening, D_PhotoBack, // 12-17
    D_PhotoNext,    D_PhotoOnPage,  D_NoBabyGroup,    D_Night,       D_Never,       D_Contest,       // 18-23
    D_InventoryUse, D_Listening,    D_SlotDamaged,    D_SlotSound,   D_NotReplacing};                // 24-28

// --- values -----------------------------------------------------------------

// A volume setter and getter: v = -1 asks (m x volume / 127), any other v
// sets v x 127 / m, kept within 0..127.
f32 Volume(f32 v, f32 m, const char* what, s32 (GameInfo::*get)() const, void (GameInfo::*set)(s32)) {
  GameState* g = G();
  // A zero scale is logged and returns 0 before the game is looked up.
  if (m == 0.0f) {
    LogError(LOG_GAME, "%s() maxVal==0", what);
    return 0.0f;
  }
  if (!g) return 0.0f;
  // Reading scales the stored volume to m: volume 127 with m 100 gives 100.
  if (v == -1.0f) return m * static_cast<f32>((g->*get)()) / 127.0f;
  const f32 wanted = v * 127.0f / m;
  // Zero, negatives and NaN all store 0, values at or above 127 store 127, and the rest are
  // truncated: v 50 with m 100 gives 63.5, stored as 63.
  const s32 volume = !(wanted > 0.0f) ? 0 : wanted >= 127.0f ? 127 : static_cast<s32>(wanted);
  (g->*set)(volume);
  // Returns the stored volume on the 0..127 scale, not on the scale of m.
  return static_cast<f32>(volume);
}
f32 V_Music(f32 v, f32 m) {
  return Volume(v, m, "OnValueVolMusic", &GameInfo::GetMusicVolume, &GameInfo::SetMusicVolume);
}
f32 V_Sfx(f32 v, f32 m) { return Volume(v, m, "OnValueVolSfx", &GameInfo::GetSfxVolume, &GameInfo::SetSfxVolume); }
f32 Stat(s32 i) {
  GameState* g = G();
  return g ? static_cast<f32>(g->Baby().Stats().Get(i)) : 0.0f;
}
f32 V_Stat0(f32, f32) { return Stat(0); }
f32 V_Stat1(f32, f32) { return Stat(1); }
f32 V_Stat2(f32, f32) { return Stat(2); }
f32 V_Stat3(f32, f32) { return Stat(3); }
f32 V_Stat4(f32, f32) { return Stat(4); }
f32 V_Stat5(f32, f32) { return Stat(5); }
f32 V_HourHand(f32, f32 m) {
  GameState* g = G();
  if (!g) return 0.0f;
  const RDate& c = g->Baby().GetClock();
  const f32 hours = static_cast<f32>(c.hour) + static_cast<f32>(c.minute) / 60.0f;
  // An hour fraction times m, in degrees, turned into negative radians. With m 360 at 3:30 the
  // hand turns 105°, returning about -1.833. The hour is not reduced modulo 12.
  return -(hours / 12.0f) * m * kPi / 180.0f;
}
f32 V_MinuteHand(f32, f32 m) {
  GameState* g = G();
  if (!g) return 0.0f;
  // With m 360, 45 minutes gives -270°, about -4.712 radians.
  return -(static_cast<f32>(g->Baby().GetClock().minute) / 60.0f) * m * kPi / 180.0f;
}
f32 V_ShopItem(f32 v, f32) {
  // v is truncated to the item position; the return is always 1.
  if (GameState* g = G()) GameShop().SelectItem(static_cast<s32>(v), g->Baby(), g->GetInventory());
  return 1.0f;
}
f32 V_InventoryPos(f32 v, f32) {
  GameState* g = G();
  // Returns the position SelectPos reports; 0 without a game.
  return g ? static_cast<f32>(g->GetInventory().SelectPos(static_cast<s32>(v))) : 0.0f;
}

// The table index is the value id.
const MenuValueCallback kValues[kGameMenuValues] = {V_Music,  V_Sfx,    V_Stat0,     V_Stat1,
                                                    V_Stat2,  V_Stat3,  V_Stat4,     V_Stat5,
                                                    V_HourHand, V_MinuteHand, V_ShopItem, V_InventoryPos};

// --- change (1 when the menu's look changed) ------------------------------

// The selection marker (the menu's parent) moves to the menu.
void MoveMarker(Menu* m) {
  Actor* marker = m->GetParent();
  if (!marker) return;
  // The menu's local position is copied into the marker's transform.
  const RVector& at = m->GetTransform().transform.position;
  marker->GetTransform().SetPosition(at.x, at.y, at.z);
}

s32 H_ShopSlot(Menu* m) {
  if (!m) return 0;
  const s32 id = gamemenu::MenuId(m);
  Shops& shop = GameShop();
  if (id == shop.GetPosition()) MoveMarker(m);
  // From an icon counter of 5 on, the slot keeps its picture and reports no change.
  if (shop.GetIconCounter() >= 5) return 0;
  const char* icon = shop.GetIconAt(id);
  // A slot with no icon gets the empty name, which disables and hides it.
  SetMenuPicture(m, Hash(icon ? icon : ""));
  return 1;
}

s32 H_AdviceHover(Menu* m) {
  GameState* g = G();
  if (!g || !m || m->GetImageState() != MENU_LOOK_SELECTED) return 0;
  const s32 id = gamemenu::MenuId(m);
  // Only a change of the hovered MenuID clears the advice; hovering the same one again does
  // nothing.
  if (id == S().lastHoveredAdvice) return 0;
  S().lastHoveredAdvice = id;
  g->SetNannyAdvice(0, 0.0f, true);
  return 0;
}

s32 H_ShopPreview(Menu* m) {
  Shops& shop = GameShop();
  if (!m) return 0;
  // With an unchanged selection, the loaded model only turns.
  if (shop.GetSelected() == S().lastShopSelection) {
    // The object shown turns about its upright axis.
    if (m->GetScene()) {
      // The angle grows by frame time × speed and wraps within 0..2π: a 0.5 s frame adds 0.6 rad.
      S().shopPreviewTurn = std::fmod(S().shopPreviewTurn + RTimer::frameTime * kShopPreviewTurnSpeed, 2.0f * kPi);
      RPivot& pivot = m->GetTransform();
      pivot.transform.rotation.SetRotY(S().shopPreviewTurn);
      // Both valid bits are cleared because the rotation changes the local matrix and therefore
      // the world one.
      pivot.flags &= static_cast<u16>(~(PIVOT_LOCAL_VALID | PIVOT_WORLD_VALID));
      pivot.UpdateWorld();
    }
    return 0;
  }
  // Stored before the model is loaded, so the next frames only turn it.
  S().lastShopSelection = static_cast<u8>(shop.GetSelected());
  const GameObject* o = shop.GetSelectedObject();
  const char* model = shop.GetSelectedModel();
  const Hash name(model ? model : "");
  SetGfx3D(m, name, o);
  // displayPercent 80 fits the mesh at 0.8 of the menu's width; with no model or object the fit is
  // skipped.
  if (!name.IsEmpty() && o) FitMenuMesh(m, static_cast<f32>(o->displayPercent) / 100.0f);
  return 1;
}

s32 H_InventorySlot(Menu* m) {
  GameState* g = G();
  if (!g || !m) return 0;
  Inventory& inv = g->GetInventory();
  const s32 id = gamemenu::MenuId(m);
  if (id == inv.GetPagePosition()) MoveMarker(m);
  // Outside a refresh, only a disabled slot gets its disabled look, and no picture is set.
  if (!inv.IsRefreshing()) {
    if (!m->IsEnabled()) m->SetImageState(MENU_LOOK_DISABLED);
    return 0;
  }
  SetMenuPicture(m, Hash(inv.GetSlotIcon(id)));
  return 1;
}

s32 H_NannyBalloon(Menu* m) {
  GameState* g = G();
  if (!g || !m) return 0;
  const NodeMenu* t = m->GetMenuTemplate();
  GameState::NannySounds sounds;
  sounds.alert1 = t->actionSfx;
  sounds.alert2 = t->wrongActionSfx;
  sounds.knock = t->selectionSfx;
  // The payment sound reuses the template's action sound.
  sounds.payment = t->actionSfx;
  const char* face = "";
  // A face shown by the nanny is drawn and shown, an empty face hides the balloon, and both report
  // a change.
  if (g->GetNannyFace(&face, sounds)) {
    if (face && face[0]) {
      SetMenuPicture(m, Hash(face));
      m->Show(true, true);
    } else {
      m->Hide(true);
    }
    return 1;
  }
  const char* advice = g->GetAdviceText();
  // With no face, the balloon is hidden only when there is no advice text either.
  if (!advice || !advice[0]) m->Hide(true);
  return 0;
}

s32 H_PhaseChooser(Menu* m) {
  GameState* g = G();
  if (!g || !m || m->GetImageState() != MENU_LOOK_SELECTED) return 0;
  Actor* baby = g->GetBabyActor();
  if (!baby) return 0;
  // The baby's behaviour stops before its phase is set to the selected menu's MenuID.
  if (CBehavior* b = baby->GetBehavior()) b->SetRunning(false);
  g->Baby().SetPhase(gamemenu::MenuId(m));
  return 0;
}

s32 H_GroupMarker(Menu* m) {
  GameState* g = G();
  if (!g || !m) return 0;
  if (gamemenu::MenuId(m) == g->Photos().GetPagePosition()) {
    // Only a normal look is raised to selected, so a disabled look is left as it is.
    if (m->GetImageState() == MENU_LOOK_NORMAL) m->SetImageState(MENU_LOOK_SELECTED);
  } else if (m->GetImageState() == MENU_LOOK_SELECTED) {
    m->SetImageState(MENU_LOOK_NORMAL);
  }
  return 0;
}

s32 H_WakeParents(Menu* m) {
  if (!m) return 0;
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  s32 n = 0;
  // Walks up at most kParentChainLimit parents; active ones are skipped but the walk goes on past
  // them.
  for (Actor* a = m->GetParent(); a && n < Actor::kParentChainLimit; a = a->GetParent(), ++n) {
    if (a->IsActive()) continue;
    if (pool) pool->AddActivate(a);
    a->Activate();
    // A behaviour with no states is not started.
    if (CBehavior* b = a->GetBehavior())
      if (b->GetStateCount() > 0) b->SetRunning(true);
  }
  // The menu deactivates itself once its parents are awake.
  m->Deactivate();
  return 1;
}

s32 H_InventoryPreview(Menu* m) {
  GameState* g = G();
  if (!g || !m) return 0;
  Inventory& inv = g->GetInventory();
  // Redraws only when the inventory reports a change.
  if (!inv.IsChanged()) return 0;
  const char* model = inv.GetSelectedModel();
  const InventoryData* d = inv.GetEntry(inv.GetSelected());
  const GameObject* o = d ? d->Object() : nullptr;
  const Hash name(model ? model : "");
  SetGfx3D(m, name, o);
  if (!name.IsEmpty()) {
    m->Show(true, false);
    // With no object, the mesh is fitted at factor 1.
    FitMenuMesh(m, o ? static_cast<f32>(o->displayPercent) / 100.0f : 1.0f);
  } else {
    m->Hide(false);
  }
  return 1;
}

// The flag picture of a language: "s_flag<prefix>".
Hash FlagOf(s32 language) {
  char name[32];
  std::snprintf(name, sizeof name, "s_flag%s", GameString::GetLanguagePrefix(static_cast<s8>(language), 0));
  return Hash(name);
}

s32 H_LanguageFlag(Menu* m) {
  GameState* g = G();
  if (!g || !m) return 0;
  const s32 current = GameString::GetCurrentLanguage();
  const s32 count = GameString::GetLanguageCount();
  // With no languages, StepBySignals still runs with count 0, and its result is ignored.
  if (count <= 0) {
    s32 none = 0;
    gamemenu::StepBySignals(m, &none, 0, nullptr, nullptr);
    return 0;
  }
  const RTexture* shown = m->GetLookTexture(MENU_LOOK_NORMAL);
  const RImage* image = shown ? shown->GetImage() : nullptr;
  // A flag that differs from the current language is redrawn first, and no step is taken that
  // frame.
  if (image && !image->name.IsEmpty() && image->name.GetHash() != FlagOf(current).GetHash()) {
    SetMenuPicture(m, FlagOf(current));
    return 1;
  }
  s32 index = current;
  // When StepBySignals reports nothing, the change entry returns 0; a new index sets the language
  // and its flag.
  if (!gamemenu::StepBySignals(m, &index, count, nullptr, nullptr)) return 0;
  if (index != current) {
    g->SetLanguage(index);
    SetMenuPicture(m, FlagOf(index));
  }
  return 1;
}

// The table index is the change id.
const MenuChangeCallback kChanges[kGameMenuChanges] = {
    H_ShopSlot,    H_AdviceHover, H_ShopPreview, H_InventorySlot,    H_NannyBalloon,
    H_PhaseChooser, H_GroupMarker, H_WakeParents, H_InventoryPreview, H_LanguageFlag};

// Installed by InstallLoadAbortCheck, so level loads are never aborted.
s32 NeverAbort() { return 0; }


}  // namespace

const MenuConfirmCallback* GameMenuConfirmTable() { return kConfirms; }
const MenuDisableCallback* GameMenuDisableTable() { return kDisables; }
const MenuValueCallback* GameMenuValueTable() { return kValues; }
const MenuChangeCallback* GameMenuChangeTable() { return kChanges; }

// The shop preview's angle is kept; the selection 255 forces the next preview to reload its model.
void ResetMenuChangeState() {
  S().lastHoveredAdvice = 0;
  S().lastShopSelection = 255;
}

// The next H_ShopPreview reloads the model even when the selection is unchanged.
void ForgetShopPreview() { S().lastShopSelection = 255; }

// A null pointer stores default hooks. The struct is copied, so the caller's copy need not outlive
// the call.
void SetGameMenuHooks(const GameMenuHooks* hooks) { S().hooks = hooks ? *hooks : GameMenuHooks(); }

const GameMenuHooks& GetGameMenuHooks() { return S().hooks; }

// The state of the action, text and change entries is reset before the six tables are handed over
// with their counts. Returns 0 when the menus refuse them, otherwise the menus' action count.
u16 InstallMenuCallbacks() {
  ResetMenuActionState();
  ResetMenuTextState();
  ResetMenuChangeState();
  MenuCallbackTables t;
  t.text = GameMenuTextTable();
  t.textCount = kGameMenuTexts;
  t.action = GameMenuActionTable();
  t.actionCount = kGameMenuActions;
  t.confirm = GameMenuConfirmTable();
  t.confirmCount = kGameMenuConfirms;
  t.disable = GameMenuDisableTable();
  t.disableCount = kGameMenuDisables;
  t.value = GameMenuValueTable();
  t.valueCount = kGameMenuValues;
  t.change = GameMenuChangeTable();
  t.changeCount = kGameMenuChanges;
  if (!Menu_SetCallbackTables(&t)) {
    LogError(LOG_GAME, "InstallMenuCallbacks: the menu callback tables were refused");
    return 0;
  }
  return Menu_GetActionCount();
}

void InstallLoadAbortCheck() { LevelData::SetLoadAbortCallback(NeverAbort); }
