// The action table of the game's menus (83 entries; 30, 63 and 66 empty;
// 82, the room's shop department, is ours),
// GoToRoom, ReturnToParentCamera, SetMenuToolIcon and the shop they drive.
// An action gets its source menu M (may be null) and the template's
// parameter text P (may be null); " " stands for no level.
#include <cstring>

#include "engine/core/Platform.h"
#include "engine/core/StringUtil.h"
#include "engine/device/Keyboard.h"
#include "engine/device/Speech.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Channel.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/DisplayHelpers.h"
#include "game/model/GameMenuTables.h"
#include "game/model/GameMenus.h"
#include "game/model/GameNames.h"
#include "game/model/GameState.h"
#include "game/model/Shops.h"

namespace {

// The fade passed to every Go2Level and Go2LevelFromList call that gamemenu::Go and GoFromList
// make.
constexpr f32 kFade = 0.1367f;
// The index of A_QuitActivity in kActions. LeaveMiniGameOnEscape queues the action by this number,
// so it has to move with the table.
constexpr s8 kActionQuitActivity = 15;
// Used only by A_AfterShot's level change.
constexpr f32 kWhiteFade = 0.06666667f;
// Both level names are compared with the parameter text by strcmp, so P must match them exactly,
// case included.
const char* const kPhotoSelect = "Menu_PhotoSelect";
const char* const kPhotoSelectFull = "Menu_PhotoSelectFull";

// One static instance, created on first use through S(); ResetMenuActionState puts every field
// back.
struct ActionState {
  // The last list index passed to GoFromList by A_BookChoice, A_MicChoice or A_PlatformChoice.
  // A_GoChoice goes to it again, and GetMenuLevelChoice reports it.
  s32 levelChoice = 0;
  // A department button of the shop itself was pressed: the shop's level
  // entered again keeps the department the player chose.
  bool departmentPicked = false;
  // The shop every shop action works on; GameShop hands the same object to the checks, so
  // confirms, disables and actions see one state.
  Shops shop;
};

ActionState& S() {
  static ActionState s;
  return s;
}

GameState* G() { return GameState::Get(); }

// Null, "" and " " all mean no level. For example, GoToRoom(" ") goes to the room's level.
bool IsLevel(const char* p) { return p && p[0] && std::strcmp(p, " ") != 0; }

void StopScreenBehaviour() {
  if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT)) b->SetRunning(false);
}

void ClearAdvice(GameState& g) { g.SetNannyAdvice(0, 0.0f, true); }

Shops& Shop() { return S().shop; }

// A photo of the open group is shown: nothing while a photo is shown or the
// screen changes; a new selection poses its baby and, with go, opens the
// level (the photo level, or the delete level).
void ViewPhoto(s32 position, bool go, bool deleting) {
  GameState* g = G();
  // Nothing happens while a photo is already on view or while the current process is changing
  // levels.
  if (!g || g->GetPhotoView() || !gamemenu::Idle()) return;
  PhotoBook& book = g->Photos();
  book.SelectPhoto(position, false, false);
  // Selecting the photo already selected reports no change and stops here, so a second tap does
  // not reload the level.
  if (!book.TakeChanged()) return;
  book.GetViewedPhoto();
  g->SetPhotoView(1);
  if (deleting)
    gamemenu::Go(g->GetPhotoDeleteLevelName());
  else if (go)
    gamemenu::Go(g->GetPhotoLevelName());
}

// The photo page moves back (-1) or forward (+1) within the open group.
bool MovePhotoPage(s32 step) {
  PhotoBook& book = G()->Photos();
  // The sum is compared as unsigned, so a step below zero wraps to a huge value and fails the same
  // test as a step past the end. With first 0 and step -1 the result is 0xFFFFFFFF; with 5 photos,
  // first 4 and step +1 it is 5 ≥ 5. In both cases the index is kept.
  const u32 next = static_cast<u32>(book.GetFirstIndex() + step);
  if (next >= static_cast<u32>(book.GetPhotosInGroup())) return false;
  book.SetFirstIndex(static_cast<s32>(next));
  book.SelectPhoto(book.GetPagePosition(), false, false);
  return true;
}

// The page move's result is ignored. At either end of the group, the photo at the current page
// position is still viewed.
void PhotoPageThenView(s32 step, bool deleting) {
  GameState* g = G();
  if (!g || g->GetPhotoView() || !gamemenu::Idle()) return;
  MovePhotoPage(step);
  ViewPhoto(g->Photos().GetPagePosition(), true, deleting);
}

void GroupPage(s32 step) {
  GameState* g = G();
  if (!g) return;
  PhotoBook& book = g->Photos();
  const u32 next = static_cast<u32>(book.GetFirstIndex() + step);
  // Bounded by the group count, not the photo count, and the photo is selected with the second
  // argument true, as in A_OpenGroup.
  if (next >= static_cast<u32>(book.GetGroupCount())) return;
  book.SetFirstIndex(static_cast<s32>(next));
  book.SelectPhoto(book.GetPagePosition(), true, false);
}

void Broadcast(Menu* m, s32 value) {
  // The value travels as a 4-byte payload to target -1 on the menu's channel. A null menu or no
  // channel sends nothing.
  if (Channel* c = m ? m->GetChannel() : nullptr) c->Broadcast(m, -1, &value, sizeof value);
}

// --- the entries ----------------------------------------------------------

void A_Go(Menu*, const char* p) { gamemenu::Go(p); }

void A_ToggleCamera(Menu*, const char*) {
  GameState* g = G();
  if (g && g->GetBabyActor()) g->ToggleBabyCamera();
}

void A_ParentCamera(Menu*, const char*) { ReturnToParentCamera(); }

void A_GoToRoomUnlessHidden(Menu* m, const char* p) {
  // A hidden source menu does nothing; a null one goes on.
  if (m && (m->GetFlags() & ACTOR_HIDDEN)) return;
  GoToRoom(p);
}

void A_SwapScreens(Menu*, const char* p) {
  if (!gamemenu::Idle()) return;
  // The swap is requested first. With no level in P, the action only requests the swap.
  Process_SetSwapPending(1);
  if (IsLevel(p)) gamemenu::Go(p);
}

void LoadOrStartSlot(s32 slot, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // Nanny and visits are reset before the slot is chosen, on both the new-game and the load paths.
  g->ResetNannyAndVisits();
  GameSaveUI& save = g->SaveFlow();
  save.SetCurrentSlot(slot);
  // An empty slot starts a game: it gets the default name, the level goes to entry 0 of P's list
  // and the contest mark is cleared. Otherwise P goes to the load process.
  if (save.GetHeader(slot).empty) {
    g->SetDefaultSlotName();
    gamemenu::GoFromList(p, 0);
    g->ClearContestPhotoMark();
  } else {
    g->StartSaveProcess(GameState::SAVE_OP_LOAD, p);
  }
}
void A_Slot0(Menu*, const char* p) { LoadOrStartSlot(0, p); }
void A_Slot1(Menu*, const char* p) { LoadOrStartSlot(1, p); }
void A_Slot2(Menu*, const char* p) { LoadOrStartSlot(2, p); }

void PickSlot(s32 slot, const char* p) {
  // Unlike the load actions, there is no idle check, and the level change happens even without a
  // game state.
  if (GameState* g = G()) g->SaveFlow().SetCurrentSlot(slot);
  gamemenu::Go(p);
}
void A_Pick0(Menu*, const char* p) { PickSlot(0, p); }
void A_Pick1(Menu*, const char* p) { PickSlot(1, p); }
void A_Pick2(Menu*, const char* p) { PickSlot(2, p); }

void A_DeleteSlot(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // The photos are reset before the delete process starts.
  g->Photos().Reset();
  g->StartSaveProcess(GameState::SAVE_OP_DELETE, p);
}

void A_Save(Menu*, const char* p) {
  if (GameState* g = G())
    if (gamemenu::Idle()) g->StartSaveProcess(GameState::SAVE_OP_SAVE, p);
}

void A_GoChoice(Menu*, const char* p) {
  // Reuses the index left by the last choice action, or 0 after a reset.
  if (gamemenu::Idle()) gamemenu::GoFromList(p, S().levelChoice);
}

void A_QuitActivity(Menu*, const char* p) {
  // A finished game is left as its final tap leaves it, its result booked.
  const GameMenuHooks& hooks = GetGameMenuHooks();
  // The hook is optional; only a set hook that returns true ends the action here.
  if (hooks.wayOutToEnd && hooks.wayOutToEnd()) return;
  StopScreenBehaviour();
  if (GameState* g = G()) {
    ClearAdvice(*g);
    // GoToRoom makes its own idle check. While a level is loading, the behaviour, advice and tools
    // are still cleared, but no level change happens.
    g->ResetToolsInUse();
  }
  GoToRoom(p);
}

void A_ToggleParent(Menu* m, const char*) {
  Actor* parent = m ? m->GetParent() : nullptr;
  Actor* grand = parent ? parent->GetParent() : nullptr;
  // Acts only when the grandparent exists and is hidden; then the parent's own hidden bit is
  // passed to Show, toggling it.
  if (!grand || !(grand->GetFlags() & ACTOR_HIDDEN)) return;
  parent->Show((parent->GetFlags() & ACTOR_HIDDEN) != 0, true);
}

bool OnShopScreen() {
  const LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  // The current level's name is compared without regard to case.
  return level && StrCmpNoCase(level->GetLevelName().GetName(), "Menu_Shop") == 0;
}

void ShopCategory(u32 c, const char* p) {
  if (GameState* g = G()) g->SetShopCategory(c);
  // The mark is set only on the shop's own screen while idle, so A_RoomDepartment skips its next
  // run exactly once and keeps this department.
  if (OnShopScreen() && gamemenu::Idle()) S().departmentPicked = true;
  gamemenu::Go(p);
}
void A_ShopToys(Menu*, const char* p) { ShopCategory(0, p); }
void A_ShopFood(Menu*, const char* p) { ShopCategory(1, p); }
void A_ShopClothes(Menu*, const char* p) { ShopCategory(3, p); }
void A_ShopWellness(Menu*, const char* p) { ShopCategory(2, p); }

void ShopPage(s32 step) {
  // The current page plus the step goes to SelectPage, with the baby and inventory it needs.
  if (GameState* g = G()) Shop().SelectPage(Shop().GetPage() + step, g->Baby(), g->GetInventory());
}
void A_ShopPageBack(Menu*, const char*) { ShopPage(-1); }
void A_ShopPageNext(Menu*, const char*) { ShopPage(1); }

// Positions 0 to 4 come from A_Item0..A_Item3 and A_Item4, which sits at table entry 75.
void ShopItem(s32 position) {
  if (GameState* g = G()) Shop().SelectItem(position, g->Baby(), g->GetInventory());
}
void A_Item0(Menu*, const char*) { ShopItem(0); }
void A_Item1(Menu*, const char*) { ShopItem(1); }
void A_Item2(Menu*, const char*) { ShopItem(2); }
void A_Item3(Menu*, const char*) { ShopItem(3); }
void A_Item4(Menu*, const char*) { ShopItem(4); }

void A_Bottle(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // Phases 0 and 1 go to a fixed bottle level; later phases go to P.
  gamemenu::Go(g->Baby().GetPhase() < 2 ? "MiniG_CkBottle" : p);
}

void A_Feed(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  const s32 phase = g->Baby().GetPhase();
  // Phase 0 and phase 1 each have their own level; any later phase goes to P.
  gamemenu::Go(phase == 0 ? "MiniG_Bottle0" : phase == 1 ? "MiniG_Bottle" : p);
}

void A_KeepShot(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  PhotoBook& book = g->Photos();
  // A full book takes no shot: the mode is reset and P is opened, with nothing saved.
  if (book.GetPhotoCount() >= PhotoBook::kMaxPhotos) {
    book.SetMode(false);
    gamemenu::Go(p);
    return;
  }
  // The shot is added first; the save process then returns to the room's level.
  book.AddWorkPhoto();
  g->StartSaveProcess(GameState::SAVE_OP_PHOTOS, g->GetRoomLevelName());
}

void ShopQuantity(s32 step) {
  if (GameState* g = G()) Shop().SetQuantity(Shop().GetQuantity() + step, g->Baby(), g->GetInventory());
}
void A_QuantityDown(Menu*, const char*) { ShopQuantity(-1); }
void A_QuantityUp(Menu*, const char*) { ShopQuantity(1); }

void A_Buy(Menu*, const char*) {
  if (GameState* g = G()) Shop().Buy(g->Baby(), g->GetInventory());
}

void A_OpenBook(Menu*, const char*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // The current baby's group is opened before the level change, so the room menu shows it.
  g->Photos().OpenCurrentBabyGroup();
  gamemenu::Go(g->GetRoomMenuName());
}

void A_OpenBookAndSave(Menu*, const char*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  g->Photos().OpenCurrentBabyGroup();
  // Same as A_OpenBook, but the room menu is reached through the save process.
  g->StartSaveProcess(GameState::SAVE_OP_SAVE_BOOK, g->GetRoomMenuName());
}

void A_InventoryBack(Menu*, const char*) {
  if (GameState* g = G()) g->GetInventory().PrevPage();
}
void A_InventoryNext(Menu*, const char*) {
  if (GameState* g = G()) g->GetInventory().NextPage();
}

void A_UseObject(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // A result of 2 goes to the swing level; any other result goes to the room (or P) through
  // GoToRoom.
  if (g->UseInventoryObj() == 2)
    gamemenu::Go(gamenames::LevelName(gamenames::LEVEL_SWING));
  else
    GoToRoom(p);
}

void A_BookGroups(Menu*, const char* p) {
  // The mode is set and the level changed with no idle check.
  if (GameState* g = G()) g->Photos().SetMode(true);
  gamemenu::Go(p);
}

void A_GroupPageBack(Menu*, const char*) { GroupPage(-1); }
void A_GroupPageNext(Menu*, const char*) { GroupPage(1); }

// A group of the book's list opens on its first photo: in the photo view
// (browsed as the current baby's are, so that its photos page and go to the
// contest), or in the delete view of a full book's pick. A slot past the
// groups opens nothing and goes nowhere.
void A_OpenGroup(Menu* m, const char* p) {
  GameState* g = G();
  if (!g) return;
  PhotoBook& book = g->Photos();
  // The menu's MenuID is the slot (-1 for a null menu). When SelectPhoto refuses it, nothing else
  // happens.
  if (!book.SelectPhoto(gamemenu::MenuId(m), true, true)) return;
  if (p && std::strcmp(p, kPhotoSelect) == 0) {
    if (!gamemenu::Idle()) return;
    book.BrowseOpenGroup();
    g->SetPhotoView(1);
    gamemenu::Go(g->GetPhotoLevelName());
  } else if (p && std::strcmp(p, kPhotoSelectFull) == 0) {
    // Entry 76 is A_ShowDeletePhoto, which makes its own idle check before opening the delete
    // view.
    GameMenuActionTable()[76](m, p);
  }
}

void A_OpenGroupGo(Menu* m, const char* p) {
  // Selects with the third argument false and goes to P whether or not the selection took.
  if (GameState* g = G()) g->Photos().SelectPhoto(gamemenu::MenuId(m), true, false);
  gamemenu::Go(p);
}

void A_DeleteGroup(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // The group is deleted before the save starts, so the saved book no longer holds it.
  g->Photos().DeleteGroup();
  g->StartSaveProcess(GameState::SAVE_OP_DELETE_GROUP, p);
}

void A_EmptyBook(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // The pending room is cleared and the book emptied. The save then returns to P, or to the room's
  // level when P names none.
  g->SetPendingRoom(0);
  g->Photos().Reset();
  g->StartSaveProcess(GameState::SAVE_OP_PHOTOS, IsLevel(p) ? p : g->GetRoomLevelName());
}

void A_GameStatus(Menu*, const char*) {
  if (!gamemenu::Idle()) return;
  const LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  const char* name = level ? level->GetLevelName().GetName() : "";
  const char* status = gamenames::LevelName(gamenames::LEVEL_GAME_STATUS);
  // An empty name when no level is loaded; a status level already shown is not entered again.
  if (StrCmpNoCase(name, status) != 0) gamemenu::Go(status);
}

// The photo just taken in the place of the full book's photo picked, then
// saved. Refused (the book as it was, the shot kept as the work photo,
// nothing saved): a full book's pick goes back to its list to pick again.
void A_ReplacePhoto(Menu*, const char*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  PhotoBook& book = g->Photos();
  // On refusal only mode 2 goes back to the full book's list; any other mode just returns.
  if (!book.ReplaceViewedPhoto()) {
    if (book.GetMode() == 2) {
      book.SetMode(false);
      gamemenu::Go(kPhotoSelectFull);
    }
    return;
  }
  g->StartSaveProcess(GameState::SAVE_OP_PHOTOS, g->GetRoomLevelName());
}

void A_AfterShot(Menu*, const char*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  g->DoPostShotPhoto();
  g->SetPhotoView(1);
  // Go2Level is called directly, so this change uses its own fade and 1 as its third argument,
  // unlike gamemenu::Go.
  Go2Level(g->GetPhotoCommentKey(), PROCESS_SELECT_CURRENT, 1, kWhiteFade);
}

void A_PhotoBack(Menu*, const char*) { PhotoPageThenView(-1, false); }
void A_PhotoNext(Menu*, const char*) { PhotoPageThenView(1, false); }
void A_ViewPhoto(Menu* m, const char*) { ViewPhoto(gamemenu::MenuId(m), true, false); }

// Delete of the delete view. On a full book's pick the photo deleted makes
// room for the shot just taken, which takes its place as Replace puts it:
// a Delete there never drops the shot.
void A_DeleteViewed(Menu* m, const char* p) {
  GameState* g = G();
  if (!g) return;
  PhotoBook& book = g->Photos();
  // Delegates with the same M and P; A_ReplacePhoto does the idle check this action itself lacks.
  if (book.GetMode() == 2 && book.PeekViewedPhoto()) {
    A_ReplacePhoto(m, p);
    return;
  }
  if (!book.DeletePhoto()) return;
  // With no P, the current baby's group is reopened and the save returns to the room menu.
  if (!p || !p[0]) {
    book.OpenCurrentBabyGroup();
    g->StartSaveProcess(GameState::SAVE_OP_PHOTOS, g->GetRoomMenuName());
    return;
  }
  const char* next = p;
  // After a delete in the photo view, the photo now at the page position is viewed, when one is
  // left, and the save returns to the photo level. Example: 3 photos, first 0, page 2: after the
  // delete 0 + 2 < 2 fails, so the save goes to P.
  if (std::strcmp(p, kPhotoSelect) == 0 &&
      book.GetFirstIndex() + book.GetPagePosition() < book.GetPhotosInGroup()) {
    ViewPhoto(book.GetPagePosition(), false, false);
    next = g->GetPhotoLevelName();
  }
  g->StartSaveProcess(GameState::SAVE_OP_PHOTOS, next);
}

void A_ResetVolumes(Menu*, const char* p) {
  if (GameState* g = G()) g->ResetVolumes();
  gamemenu::Go(p);
}

void A_ChannelDown(Menu* m, const char*) { Broadcast(m, -1); }
void A_ChannelUp(Menu* m, const char*) { Broadcast(m, 1); }

void A_ShowPhoto(Menu*, const char*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  g->SetPhotoView(1);
  gamemenu::Go(g->GetPhotoLevelName());
}

void A_BookChoice(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  const PhotoBook& book = g->Photos();
  const PhotoGroup* open = book.GetGroup(book.GetOpenGroup());
  s32 choice = 0;
  // The later tests override the earlier ones: mode 1 wins over a single group, which wins over an
  // open group of one photo. For example, mode 0 with one group holding one photo gives 2.
  if (open && open->photos.Count() == 1) choice = 1;
  if (book.GetGroupCount() == 1) choice = 2;
  if (book.GetMode() == 1) choice = 3;
  S().levelChoice = choice;
  gamemenu::GoFromList(p, choice);
}

void A_ShowBabyPhotos(Menu*, const char*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  g->Photos().OpenCurrentBabyGroup();
  g->SetPhotoView(1);
  gamemenu::Go(g->GetPhotoLevelName());
}

void A_BookBack(Menu* m, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  PhotoBook& book = g->Photos();
  if (book.GetMode() == 1) {
    // Entry 34 is A_OpenBook, which reopens the current baby's group and goes to the room menu.
    GameMenuActionTable()[34](m, p);
    return;
  }
  // Mode 0 passes true and mode 2 passes false before going to P.
  book.SetMode(book.GetMode() == 0);
  gamemenu::Go(p);
}

void A_BookLeave(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // Modes above 2 do nothing.
  switch (g->Photos().GetMode()) {
    case 0: gamemenu::Go(p); break;
    case 1: GoToRoom(nullptr); break;
    case 2:
      g->SetPhotoView(1);
      gamemenu::Go(g->GetPhotoCommentKey());
      break;
    default: break;
  }
}

void A_MicChoice(Menu*, const char* p) {
  if (!gamemenu::Idle()) return;
  // A ready microphone takes entry 1 of P's list, otherwise entry 0; the choice is kept for
  // A_GoChoice.
  S().levelChoice = RSpeech::IsMicReady() ? 1 : 0;
  gamemenu::GoFromList(p, S().levelChoice);
}

void A_CloseSpeech(Menu*, const char* p) {
  if (!gamemenu::Idle()) return;
  RSpeech::Close();
  gamemenu::Go(p);
}

void A_Tutorial(Menu*, const char* p) {
  GameState* g = G();
  if (!g) return;
  Nanny& nanny = g->GetNanny();
  // A finished tutorial leads to the room (or P); an unfinished one leads to its own level.
  if (nanny.IsTutorialDone(nanny.GetTutorialId()))
    GoToRoom(p);
  else
    gamemenu::Go(nanny.GetTutorialLevel());
}

void A_TutorialEnd(Menu* m, const char* p) {
  GameState* g = G();
  if (!g) return;
  Nanny& nanny = g->GetNanny();
  // When the countdown ends, the current tutorial is marked done and the bedroom opens. On a dual
  // screen, the other process gets the status level at the same time.
  if (nanny.CountDown()) {
    nanny.SetTutorialDone(nanny.GetTutorialId(), true);
    gamemenu::Go(gamenames::LevelName(gamenames::LEVEL_BEDROOM));
    if (IsDualScreen())
      Go2Level(gamenames::LevelName(gamenames::LEVEL_GAME_STATUS), PROCESS_SELECT_OTHER, 0, kFade);
    return;
  }
  // Tutorial 22 not yet done takes its own path: it is marked done, the phase tutorial is set and
  // a fixed level opens.
  if (nanny.GetTutorialId() == 22 && !nanny.IsTutorialDone(22)) {
    nanny.SetTutorialDone(22, true);
    g->SetPhaseTutorial();
    gamemenu::Go("Menu_GlobHome");
    return;
  }
  nanny.SetTutorialDone(nanny.GetTutorialId(), true);
  // On a dual screen, the swap action runs with the same M and P; otherwise the room (or P) opens.
  if (IsDualScreen())
    A_SwapScreens(m, p);
  else
    GoToRoom(p);
}

void A_SwingEnd(Menu*, const char* p) {
  // The behaviour stops first, so it is stopped even when the progress hook is missing or fails
  // and the action returns with no level change.
  StopScreenBehaviour();
  GameState* g = G();
  const GameMenuHooks& hooks = GetGameMenuHooks();
  f32 progress = 0.0f;
  if (!g || !hooks.swingProgress || !hooks.swingProgress(&progress)) return;
  // The result hook, when set, learns whether any progress was made.
  if (hooks.miniGameResult) hooks.miniGameResult(progress > 0.0f);
  if (progress > 0.0f) {
    g->SetMinigameTime(15, 1);
    // The swing placed from the inventory is its selected entry; a swing
    // started from the garden's button has none to use (no error line).
    if (g->GetInventory().GetSelected() >= 0) g->UseSelectedObj(false);
  } else {
    g->SetMinigameTime(15, 0);
    ClearAdvice(*g);
  }
  GoToRoom(p);
}

void A_BathFill(Menu*, const char*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // Phase 0 has its own bath level; every later phase shares the other.
  gamemenu::Go(g->Baby().GetPhase() == 0 ? "MiniG_BathFill0" : "MiniG_BathFill");
}

void A_TutorialOrGo(Menu*, const char* p) {
  GameState* g = G();
  if (!g) return;
  Nanny& nanny = g->GetNanny();
  if (nanny.IsTutorialDone(nanny.GetTutorialId())) {
    gamemenu::Go(p);
    return;
  }
  // The current tutorial is set to 22 before its level is looked up, when 22 is current and not
  // done.
  if (nanny.GetTutorialId() == 22 && !nanny.IsTutorialDone(22)) nanny.SetTutorial(22);
  gamemenu::Go(nanny.GetTutorialLevel());
}

// The contest's announcement brought up to date, then P. The book's list of
// babies (a photo's Book) starts at its first baby, the photo's group
// closed: on a photo the first index counts the group's photos.
void A_ContestMessage(Menu*, const char* p) {
  if (GameState* g = G()) {
    g->UpdateContestMessage();
    // The mode changes only when P is the photo list and no level change is under way; P is opened
    // in every case.
    if (p && std::strcmp(p, kPhotoSelect) == 0 && gamemenu::Idle()) g->Photos().SetMode(true);
  }
  gamemenu::Go(p);
}

void A_SendToContest(Menu*, const char*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // A refused entry does nothing; an accepted one turns the photo view on and saves back to the
  // photo level.
  if (!g->EnterContest()) return;
  g->SetPhotoView(1);
  g->StartSaveProcess(GameState::SAVE_OP_PHOTOS, g->GetPhotoLevelName());
}

void A_Wear(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // The selected entry is removed before DressBaby, then P opens.
  g->GetInventory().RemoveSelected();
  g->DressBaby();
  gamemenu::Go(p);
}

void A_PendingTime(Menu*, const char* p) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  // The pending time is applied before the level change.
  g->ApplyPendingTime(1);
  gamemenu::Go(p);
}

void A_PlatformChoice(Menu*, const char* p) {
  if (!gamemenu::Idle()) return;
  SetSystemBit(1, true);
  // The PC platform takes entry 1 of P's list, others entry 0; the index is kept for A_GoChoice.
  S().levelChoice = GetPlatform() == PLATFORM_PC ? 1 : 0;
  gamemenu::GoFromList(p, S().levelChoice);
}

void A_ShowDeletePhoto(Menu*, const char*) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  g->SetPhotoView(1);
  gamemenu::Go(g->GetPhotoDeleteLevelName());
}

void A_DeletePageBack(Menu*, const char*) { PhotoPageThenView(-1, true); }
void A_DeletePageNext(Menu*, const char*) { PhotoPageThenView(1, true); }
void A_DeleteView(Menu* m, const char*) { ViewPhoto(gamemenu::MenuId(m), true, true); }

void A_StartUp(Menu*, const char* p) {
  // No idle check: the startup save process gets P whenever a game state exists.
  if (GameState* g = G()) g->StartSaveProcess(GameState::SAVE_OP_STARTUP, p);
}

void A_Quit(Menu*, const char*) { SetSystemState(4); }

// Ours: the shop opens on the department of the room it was entered from
// (bathroom: care, bedroom: clothes, kitchen: food, the others: toys),
// refilled where it stands: no level change, so it is safe as the shop's
// screen is still coming in (queued by the screen's start). A department
// the player picked in the shop is kept; a room's department with nothing
// for sale leaves the offer as it is.
void A_RoomDepartment(Menu*, const char*) {
  GameState* g = G();
  if (!g) return;
  // One-shot: a department picked in the shop cancels this run only and clears the mark.
  if (S().departmentPicked) {
    S().departmentPicked = false;
    return;
  }
  // Indexed by GetRoom; the range check below keeps other values out of the table.
  static const s32 kDepartment[ROOM_COUNT] = {2, 3, 0, 1, 0};
  const s32 room = g->GetRoom();
  if (room < 0 || room >= ROOM_COUNT) return;
  const s32 c = kDepartment[room];
  // Nothing is done when both the game's category and the shop's already match.
  if (c == g->GetShopCategory() && c == Shop().GetShopCategory()) return;
  const u32 month = g->Baby().GetMonth();
  // The sex code is gender + 1, the same code SexCode builds in the checks.
  const u32 sex = g->GetBabyGender() + 1u;
  bool forSale = false;
  // The scan stops at the first object CanBuy accepts for this month, sex and inventory.
  for (s32 i = 0; i < Objects::GetCount(c) && !forSale; ++i)
    forSale = Shops::CanBuy(Objects::Get(c, i), month, sex, g->GetInventory());
  if (!forSale) return;
  g->SetShopCategory(static_cast<u32>(c));
  Shop().FillCategory(c, month, sex, g->GetInventory());
}

// The position in the table is the action id the menus use. Entries 34 and 76 are called by index
// from other actions and 15 is queued by number, so moving entries breaks those.
const MenuActionCallback kActions[kGameMenuActions] = {
    A_Go,              A_ToggleCamera,   A_Go,              A_ParentCamera,    A_GoToRoomUnlessHidden,  // 0-4
    A_SwapScreens,     A_Slot0,          A_Slot1,           A_Slot2,           A_Pick0,                 // 5-9
    A_Pick1,           A_Pick2,          A_DeleteSlot,      A_Save,            A_GoChoice,              // 10-14
    A_QuitActivity,    A_ToggleParent,   A_ShopToys,        A_ShopFood,        A_ShopClothes,           // 15-19
    A_ShopWellness,    A_ShopPageBack,   A_ShopPageNext,    A_Item0,           A_Item1,                 // 20-24
    A_Item2,           A_Item3,          A_Bottle,          A_Feed,            A_KeepShot,              // 25-29
    nullptr,           A_QuantityDown,   A_QuantityUp,      A_Buy,             A_OpenBook,              // 30-34
    A_OpenBookAndSave, A_InventoryBack,  A_InventoryNext,   A_UseObject,       A_BookGroups,            // 35-39
    A_GroupPageBack,   A_GroupPageNext,  A_OpenGroup,       A_OpenGroupGo,     A_DeleteGroup,           // 40-44
    A_EmptyBook,       A_GameStatus,     A_ReplacePhoto,    A_AfterShot,       A_PhotoBack,             // 45-49
    A_PhotoNext,       A_ViewPhoto,      A_DeleteViewed,    A_ResetVolumes,    A_ChannelDown,           // 50-54
    A_ChannelUp,       A_ShowPhoto,      A_BookChoice,      A_ShowBabyPhotos,  A_BookBack,              // 55-59
    A_BookLeave,       A_MicChoice,      A_CloseSpeech,     nullptr,           A_Tutorial,              // 60-64
    A_TutorialEnd,     nullptr,          A_SwingEnd,        A_BathFill,        A_TutorialOrGo,          // 65-69
    A_ContestMessage,  A_SendToContest,  A_Wear,            A_PendingTime,     A_PlatformChoice,        // 70-74
    A_Item4,           A_ShowDeletePhoto, A_DeletePageBack, A_DeletePageNext,  A_DeleteView,            // 75-79
    A_StartUp,         A_Quit,           A_RoomDepartment};                                                  // 80-82

}  // namespace

const MenuActionCallback* GameMenuActionTable() { return kActions; }

// Called by InstallMenuCallbacks before the tables are handed to the menus.
void ResetMenuActionState() {
  S().levelChoice = 0;
  S().departmentPicked = false;
  S().shop.Reset();
}

s32 GetMenuLevelChoice() { return S().levelChoice; }

Shops& GameShop() { return S().shop; }

namespace gamemenu {

// All gamemenu helpers act on the current process.
bool Idle() { return Process_IsIdle(PROCESS_SELECT_CURRENT); }

void Go(const char* level) { Go2Level(level, PROCESS_SELECT_CURRENT, 0, kFade); }

void GoFromList(const char* list, s32 n) { Go2LevelFromList(list, n, PROCESS_SELECT_CURRENT, 0, kFade); }

// A null menu has id -1, which callers pass on as their slot or position.
s32 MenuId(const Menu* menu) { return menu ? menu->GetMenuTemplate()->MenuID : -1; }

s32 SignalValue(const void* payload) {
  s32 v = 0;
  // memcpy reads the 4 bytes with no alignment demand on the payload; a null payload reads as 0.
  if (payload) std::memcpy(&v, payload, sizeof v);
  return v;
}

}  // namespace gamemenu

void LeaveMiniGameOnEscape() {
  constexpr s32 kKeyEscape = 27;
  // Only a pressed escape while the keyboard is enabled and the hook reports a running mini game
  // leads on.
  if (!RKEYBOARD::IsEnabled() || !RKEYBOARD::IsPressed(kKeyEscape)) return;
  const GameMenuHooks& hooks = GetGameMenuHooks();
  if (!hooks.miniGameRunning || !hooks.miniGameRunning()) return;
  // Queued as the Back button's press is, so that it runs after the
  // level's actors have had their frame.
  if (MenuProps* props = MenuProps::Get(PROCESS_SELECT_CURRENT)) props->QueueAction(kActionQuitActivity, nullptr, " ", true);
}

// Also the room path of many actions: it does nothing while a level is loading, clears the pending
// room and goes to the level given, or to the room's level when none is named.
void GoToRoom(const char* level) {
  GameState* g = G();
  if (!g || !gamemenu::Idle()) return;
  g->SetPendingRoom(0);
  gamemenu::Go(IsLevel(level) ? level : g->GetRoomLevelName());
}

void ReturnToParentCamera() {
  // The qualified call runs GameInfo's own member, not this free function, with no virtual
  // dispatch.
  if (GameState* g = G()) g->GameInfo::ReturnToParentCamera();
}

// Returns 1 whenever a tool is in use, even when the menu is null or of another class and gets no
// icon.
s32 SetMenuToolIcon(Menu* menu, s32 category) {
  const GameObject* tool = GetToolObjectInUse(category);
  if (!tool) return 0;
  if (menu && menu->GetClassId() == CLASS_MENU) ShowToolIcon(menu, tool);
  return 1;
}
