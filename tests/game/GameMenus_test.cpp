// The game's menu callback tables on the game object: the actions that
// change levels, start the save flow and page the photo book; confirmations,
// disable tests, values, texts and change callbacks; the bounds they keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/core/RDb.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/scene/Channel.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/NodePool.h"
#include "game/behaviours/GameMenuHooks.h"
#include "game/model/GameMenus.h"
#include "game/model/GameText.h"
#include "game/model/Minigames.h"
#include "game/model/Shops.h"
#include "tests/game/GameStateFixture.h"
#include "tests/game/SaveFlowKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

using gamestate_test::GameScope;
using savetest::LevelRequests;

namespace {

void Act(s32 index, Menu* m, const char* p) { Menu_GetActionCallback(index)(m, p); }
s32 Confirm(s32 index, Menu* m) { return Menu_GetConfirmCallback(index)(m); }
s32 Disabled(s32 index, s32 id) { return Menu_GetDisableCallback(index)(id); }
f32 Value(s32 index, f32 v, f32 m) { return Menu_GetValueCallback(index)(v, m); }
std::string Text(s32 index, Menu* m = nullptr) {
  const char* t = Menu_GetTextCallback(index)(m);
  return t ? t : "<none>";
}
s32 Change(s32 index, Menu* m) { return Menu_GetChangeCallback(index)(m); }

// The level the screen went to (its change run to its end).
std::string Went() {
  LevelRequests::Settle();
  return LevelRequests::Last();
}

// Menus of inline templates in a pool of their own.
class Menus {
 public:
  Menu* Make(const std::string& keys) {
    RDb store;
    EXPECT_TRUE(scenetest::LoadStore(store, "[M]\n" + keys, 20, "inline"));
    NodeEvent* t = NodeEvent::Create(CLASS_MENU);
    NodeEvent::Read(t, store, "M", CLASS_MENU, "inline");
    t->refCount = 1;
    Actor* a = current_.pool.CreateActor(t);
    store.Unload();
    return Menu_Cast(a);
  }
  Menu* WithId(s32 id) { return Make("s8 MenuID = " + std::to_string(id) + "\n"); }
  // A member of a channel: flags 1 sends, 2 receives.
  Menu* OnChannel(s32 id, const char* channel, s32 flags) {
    return Make("s8 MenuID = " + std::to_string(id) + "\nname ChannelName = " + channel + "\nu8 ChnType = " +
                std::to_string(flags) + "\n");
  }
  ~Menus() { current_.pool.Clear(); }
  NodePool& Pool() { return current_.pool; }

 private:
  scenetest::CurrentPool current_;
};

// Book of n photos of one baby (or a second baby from photo split on).
void FillBook(GameState& g, s32 n, s32 split = 1000) {
  PhotoBook& book = g.Photos();
  for (s32 i = 0; i < n; ++i) {
    book.CurrentBaby().name = i < split ? "ANA" : "BEN";
    book.WorkPhoto().month = 3;
    ASSERT_TRUE(book.AddWorkPhoto());
  }
  book.CurrentBaby().name = "ANA";
}

}  // namespace

// ---------------------------------------------------------------------------
// Install

TEST(GameMenus, InitInstallsSixTablesAndANeverAbortingLoadCheck) {
  GameScope game;
  // 82 actions, then one of ours (the shop's department by room).
  EXPECT_EQ(83, game->GetMenuActionCount());
  const MenuCallbackTables& t = Menu_GetCallbackTables();
  EXPECT_EQ(41, t.textCount);
  EXPECT_EQ(83, t.actionCount);
  EXPECT_EQ(16, t.confirmCount);  // 15, the garden's swing placed, is ours
  EXPECT_EQ(29, t.disableCount);  // 28, Replace outside a full book's pick, is ours
  EXPECT_EQ(12, t.valueCount);
  EXPECT_EQ(10, t.changeCount);
  for (s32 i = 0; i < 83; ++i) EXPECT_EQ(i == 30 || i == 63 || i == 66, t.action[i] == nullptr) << i;
  for (s32 i = 0; i < 41; ++i) EXPECT_NE(nullptr, t.text[i]) << i;
  EXPECT_FALSE(LevelData::IsLoadAborted());
}

// ---------------------------------------------------------------------------
// Actions

TEST(GameMenus, GoToRoomTakesTheRoomLevelForNoneOrABlank) {
  struct Case {
    const char* level;
    const char* went;
  };
  const Case cases[] = {{" ", "Room_Romper"}, {nullptr, "Room_Romper"}, {"", "Room_Romper"}, {"Menu_Shop", "Menu_Shop"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level ? c.level : "(none)");
    LevelRequests levels;
    GameScope game;
    game->SetPendingRoom(1);
    GoToRoom(c.level);
    EXPECT_EQ(c.went, Went());
    EXPECT_EQ(0, game->GetPendingRoom());
  }
}

TEST(GameMenus, SlotActionsStartANewGameInAnEmptySlotAndLoadAFullOne) {
  LevelRequests levels;
  GameScope game;
  GameSaveUI& flow = game->SaveFlow();
  Act(6, nullptr, "Menu_NewBaby|Menu_Other");
  EXPECT_EQ("Menu_NewBaby", Went());
  EXPECT_STREQ("SLOT 0", flow.GetHeader(0).name.c_str());
  EXPECT_EQ(GameSaveUI::IDLE, flow.GetMode());  // nothing to load
  // A slot with a header loads: the save level, operation 1.
  flow.Header(1).empty = 0;
  Act(7, nullptr, "Room_Romper|Menu_Ok|Menu_NoGame|Menu_NoPhotos");
  EXPECT_EQ("Menu_SaveGameProcess", Went());
  EXPECT_EQ(GameState::SAVE_OP_LOAD, game->GetSaveOperation());
  EXPECT_EQ(1, flow.GetCurrentSlot());
  EXPECT_EQ(GameSaveUI::LOADING, flow.GetMode());
}

TEST(GameMenus, KeepingAShotSavesThePhotosUnlessTheBookIsFull) {
  {
    LevelRequests levels;
    GameScope game;
    FillBook(*game, PhotoBook::kMaxPhotos);
    Act(29, nullptr, "Menu_Book");
    EXPECT_EQ("Menu_Book", Went());
    EXPECT_EQ(2, game->Photos().GetMode());
    EXPECT_EQ(PhotoBook::kMaxPhotos, game->Photos().GetPhotoCount());
    EXPECT_EQ(GameSaveUI::IDLE, game->SaveFlow().GetMode());
  }
  LevelRequests levels;
  GameScope game;
  FillBook(*game, 3);
  Act(29, nullptr, "Menu_Book");
  EXPECT_EQ("Menu_SaveGameProcess", Went());
  EXPECT_EQ(4, game->Photos().GetPhotoCount());
  EXPECT_EQ(GameState::SAVE_OP_PHOTOS, game->GetSaveOperation());
  EXPECT_TRUE(game->IsPhotoData());
  EXPECT_STREQ("Room_Romper", game->GetSaveNextLevel());
}

TEST(GameMenus, TheBookChoiceOverridesByEachLaterTest) {
  struct Case {
    const char* what;
    s32 photos, split;
    bool open;
    s32 choice;
  };
  const Case cases[] = {{"one photo, one group, open (mode 1)", 1, 1000, true, 3},
                        {"one photo, one group, groups shown (mode 0)", 1, 1000, false, 2},
                        {"two groups, groups shown", 3, 2, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelRequests levels;
    GameScope game;
    FillBook(*game, c.photos, c.split);
    if (c.open)
      game->Photos().OpenCurrentBabyGroup();
    else
      game->Photos().SetMode(true);
    Act(57, nullptr, "L0|L1|L2|L3");
    EXPECT_EQ(c.choice, GetMenuLevelChoice());
    EXPECT_EQ("L" + std::to_string(c.choice), Went());
  }
}

TEST(GameMenus, TheSwingsEndBooksItsResultByTheProgress) {
  struct Case {
    f32 progress;
    bool success;
  };
  for (const Case& c : {Case{0.0f, false}, Case{0.5f, true}}) {
    SCOPED_TRACE(c.progress);
    LevelRequests levels;
    GameScope game;
    static f32 progress;
    progress = c.progress;
    GameMenuHooks hooks;
    hooks.swingProgress = [](f32* p) {
      *p = progress;
      return true;
    };
    SetGameMenuHooks(&hooks);
    game->SetNannyAdvice(5, 0.0f, true);
    Act(67, nullptr, "Room_Garden");
    const MiniGame* swing = Minigames::Get(15);
    ASSERT_NE(nullptr, swing);
    EXPECT_EQ(static_cast<u32>(c.success ? swing->successTime : swing->failedTime), game->GetPendingTime());
    EXPECT_EQ(c.success ? 5 : 0, game->GetShownAdvice());
    EXPECT_EQ("Room_Garden", Went());
    InstallGameMenuHooks();
  }
  // Without a swing process the action only stops the screen's behaviour.
  LevelRequests levels;
  GameScope game;
  InstallGameMenuHooks();
  Act(67, nullptr, "Room_Garden");
  EXPECT_EQ(0u, game->GetPendingTime());
  EXPECT_EQ("", LevelRequests::Last());
}

TEST(GameMenus, QuitAndSaveAndStartUpActions) {
  LevelRequests levels;
  GameScope game;
  ResetSystemState();
  Act(81, nullptr, nullptr);
  EXPECT_EQ(4, GetSystemState());
  ResetSystemState();
  Act(13, nullptr, "Room_Romper");
  EXPECT_EQ("Menu_SaveGameProcess", Went());
  EXPECT_EQ(GameState::SAVE_OP_SAVE, game->GetSaveOperation());
  EXPECT_EQ(GameSaveUI::SAVING, game->SaveFlow().GetMode());
}

// ---------------------------------------------------------------------------
// Confirm, disable and values

TEST(GameMenus, ConfirmingAnEmptyShopCategoryRefusesTellsItsChannelAndCostsAnHour) {
  GameScope game;
  Menus menus;
  Menu* button = menus.OnChannel(5, "shop", CHANNEL_SEND);  // a category with no object table
  Menu* marker = menus.OnChannel(-1, "shop", CHANNEL_RECEIVE);
  ASSERT_NE(nullptr, button->GetChannel());
  EXPECT_EQ(0, Confirm(12, button));
  EXPECT_EQ(3600u, game->GetPendingTime());
  Signal* s = button->GetChannel()->GetSignal(marker);
  ASSERT_NE(nullptr, s);
  s32 value;
  std::memcpy(&value, s->GetData(), sizeof value);
  EXPECT_EQ(6, value);
  // A category with toys for sale confirms and sends nothing more.
  Menu* toys = menus.WithId(0);
  game->SetPendingTime(0);
  EXPECT_EQ(1, Confirm(12, toys));
  EXPECT_EQ(3600u, game->GetPendingTime());
}

// The shop's department by the room it was entered from: a department with
// objects for sale fills the shop with them and becomes the game's (so the
// shop's own fill at its start takes it too); one with nothing for sale
// leaves the shop as it was.
TEST(GameMenus, TheRoomsShopDepartmentFillsTheShopWhenItHasObjectsForSale) {
  GameScope game;
  game->SetShopCategory(0);
  const struct {
    GameRoom room;
    s32 department;
  } cases[] = {{ROOM_BEDROOM, 3}, {ROOM_KITCHEN, 1}, {ROOM_BATHROOM, 2}, {ROOM_GARDEN, 0}, {ROOM_ROMPER, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    game->SetRoom(c.room);
    Act(82, nullptr, nullptr);
    EXPECT_EQ(c.department, game->GetShopCategory());
    EXPECT_EQ(c.department, GameShop().GetShopCategory());
    ASSERT_GT(GameShop().GetOfferCount(), 0);
    const GameObject* o = GameShop().GetSelectedObject();
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(c.department, o->shopCategory);
  }
  // The baby holds every garment as many times as it may: the bedroom's
  // clothes have nothing for sale, the toys stay.
  for (s32 i = 0; i < Objects::GetCount(3); ++i)
    if (const GameObject* o = Objects::Get(3, i)) game->GetInventory().AddObj(o, 3, o->maxQuantity);
  game->SetRoom(ROOM_BEDROOM);
  Act(82, nullptr, nullptr);
  EXPECT_EQ(0, game->GetShopCategory());
  EXPECT_EQ(0, GameShop().GetShopCategory());
}

TEST(GameMenus, DisableTestsAtTheEdges) {
  GameScope game;
  GameShop().Reset();  // page 0 of 1
  EXPECT_EQ(1, Disabled(0, 0));  // page - 1 read unsigned
  EXPECT_EQ(1, Disabled(1, 0));
  EXPECT_EQ(0, Disabled(22, 0));
  EXPECT_EQ(1, Disabled(9, 0));  // no photo
  // Slots answer for MenuIDs 0..2; other ids read nothing and disable.
  for (s32 id : {-1, 3, 100}) {
    EXPECT_EQ(1, Disabled(10, id)) << id;
    EXPECT_EQ(1, Disabled(26, id)) << id;
    EXPECT_EQ(1, Disabled(27, id)) << id;
  }
  EXPECT_EQ(1, Disabled(10, 0));  // empty
  EXPECT_EQ(0, Disabled(26, 0));  // not damaged
  EXPECT_EQ(1, Disabled(27, 0));
  game->SaveFlow().Header(2).damaged = 1;
  game->SaveFlow().Header(2).empty = 0;
  EXPECT_EQ(0, Disabled(10, 2));
  EXPECT_EQ(1, Disabled(26, 2));
  EXPECT_EQ(0, Disabled(27, 2));
  // Night hours: above 21 or below 8.
  game->Baby().AddSeconds(13 * 3600);  // 22:00
  EXPECT_EQ(1, Disabled(21, 0));
}

TEST(GameMenus, InventorySelectionsStayWithinTheList) {
  GameScope game;
  Inventory& inv = game->GetInventory();
  // Nothing listed: no entry is taken, the confirmation refuses and the use
  // button is disabled.
  inv.Select(-1);
  inv.FillCategory(3, 0, ROOM_KITCHEN, 1);
  ASSERT_EQ(0, inv.GetListedCount());
  EXPECT_EQ(0, Confirm(9, nullptr));
  EXPECT_EQ(1, Disabled(24, 0));
  EXPECT_EQ(-1, inv.GetSelected());
  // The milk of the starting inventory, listed in the kitchen, is selected;
  // it may be given in the Romper, not in the bathroom.
  ASSERT_GT(inv.FillCategory(1, game->Baby().GetMonth(), ROOM_KITCHEN, game->GetBabyGender() + 1u), 0);
  inv.SelectPos(0);
  EXPECT_EQ(1, Confirm(9, nullptr));
  EXPECT_EQ(inv.GetListedEntry(0), inv.GetSelected());
  EXPECT_EQ(0, Disabled(24, 0));
  game->SetRoom(ROOM_BATHROOM);
  EXPECT_EQ(0, Confirm(9, nullptr));
}

// The garden menu's swing: refused, with the nanny's advice of what is
// missing, until a swing is bought and placed; a swing only bought is not
// placed.
TEST(GameMenus, TheGardensSwingWantsASwingPlacedThere) {
  GameScope game;
  Inventory& inv = game->GetInventory();
  const GameObject* swing = nullptr;
  for (s32 i = 0; i < Objects::GetCount(0) && !swing; ++i)
    if (Objects::Get(0, i) && Objects::Get(0, i)->category == 2) swing = Objects::Get(0, i);
  ASSERT_NE(nullptr, swing) << "no toy of the swing's category";
  game->SetRoom(ROOM_GARDEN);
  EXPECT_EQ(0, Confirm(15, nullptr));
  EXPECT_EQ(76, game->GetShownAdvice());
  inv.AddObj(swing, 0, 1);
  const s32 entry = inv.FindEntry(swing);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(0, Confirm(15, nullptr));
  inv.SetInvObjInRoom(entry);
  EXPECT_EQ(1, Confirm(15, nullptr));
}

// The bedroom menu's lullaby: refused, with the nanny's advice of what is
// missing, until a toy the lullaby rocks with (the teddy bear, the toys' row
// 1, or the cradle's mobile, row 7) is bought and placed; a toy only bought
// is not placed, and another toy placed does not do; a tired baby's refusal
// (its energy) stays the one it had.
TEST(GameMenus, TheBedroomsLullabyWantsTheBearOrTheMobilePlaced) {
  struct Case {
    const char* what;
    s32 row;  // the toy bought (-1: none)
    bool placed;
    bool plays;
  };
  const Case cases[] = {
      {"nothing", -1, false, false},          {"the bear bought", 1, false, false},
      {"the bear placed", 1, true, true},     {"the mobile bought", 7, false, false},
      {"the mobile placed", 7, true, true},   {"the blocks placed", 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameScope game;
    Inventory& inv = game->GetInventory();
    game->SetRoom(ROOM_BEDROOM);
    game->Baby().Stats().Change(BabyStats::kEnergy, -10, 1);
    if (c.row >= 0) {
      const GameObject* toy = Objects::Get(0, c.row);
      ASSERT_NE(nullptr, toy) << "no toy of the toys' row " << c.row;
      inv.AddObj(toy, 0, 1);
      const s32 entry = inv.FindEntry(toy);
      ASSERT_GE(entry, 0);
      if (c.placed) inv.SetInvObjInRoom(entry);
    }
    game->SetNannyAdvice(0, 0.0f, true);
    EXPECT_EQ(c.plays ? 1 : 0, Confirm(6, nullptr));
    if (!c.plays) {
      EXPECT_EQ(69, game->GetShownAdvice());
      continue;
    }
    game->Baby().Stats().Change(BabyStats::kEnergy, 10, 10);
    game->SetNannyAdvice(0, 0.0f, true);
    EXPECT_EQ(0, Confirm(6, nullptr));
    EXPECT_EQ(88, game->GetShownAdvice());
  }
}

TEST(GameMenus, VolumesAnswerAndStayWithinTheirRange) {
  GameScope game;
  LogRecorder log;
  game->SetMusicVolume(127);
  EXPECT_FLOAT_EQ(100.0f, Value(0, -1.0f, 100.0f));
  EXPECT_FLOAT_EQ(81.0f, Value(0, 64.0f, 100.0f));
  EXPECT_EQ(81, game->GetMusicVolume());
  EXPECT_FLOAT_EQ(127.0f, Value(0, 250.0f, 100.0f));
  EXPECT_EQ(127, game->GetMusicVolume());
  EXPECT_FLOAT_EQ(0.0f, Value(1, -40.0f, 100.0f));
  EXPECT_EQ(0, game->GetSfxVolume());
  EXPECT_FLOAT_EQ(0.0f, Value(1, 50.0f, 0.0f));
  EXPECT_TRUE(log.Contains("OnValueVolSfx() maxVal==0", 'E'));
  EXPECT_EQ(0, game->GetSfxVolume());
}

TEST(GameMenus, ClockHandsAndStats) {
  GameScope game;
  game->Baby().AddSeconds(18 * 3600 + 30 * 60);  // 09:00 + 18:30 = 03:30
  ASSERT_EQ(3 * 3600 + 30 * 60, game->Baby().GetTimeOfDay());
  EXPECT_NEAR(-105.0f * 3.14159265f / 180.0f, Value(8, 0.0f, 360.0f), 1e-4f);
  EXPECT_NEAR(-1.8326f, Value(8, 0.0f, 360.0f), 1e-4f);
  EXPECT_NEAR(-3.14159265f, Value(9, 0.0f, 360.0f), 1e-5f);
  for (s32 i = 0; i < BabyStats::kCount; ++i)
    EXPECT_FLOAT_EQ(static_cast<f32>(game->Baby().Stats().Get(i)), Value(2 + i, 0.0f, 0.0f)) << i;
}

// ---------------------------------------------------------------------------
// Texts

TEST(GameMenus, TextsOfWordsSlotsAndTheBook) {
  GameScope game;
  // Words of the phase 2 and 3 lists, said until each is learned.
  BabyBehavioral& b = game->Baby().Behaviour();
  EXPECT_EQ("0/20", Text(3));
  LogRecorder quiet;
  for (s32 phase = 2; phase <= 3; ++phase)
    for (s32 w = 0; w < 20; ++w)
      for (s32 k = 0; k < 70; ++k) b.SayWord(phase, w, true);
  ASSERT_GE(b.GetLearnedWords(), 2);
  EXPECT_EQ(std::to_string(b.GetLearnedWords()) + "/20", Text(3));
  EXPECT_EQ(GameText::Get("EMPTY_SLOT"), Text(0));
  GameSave::SlotHeader& h = game->SaveFlow().Header(1);
  h.empty = 0;
  h.name = "ANA";
  h.date.year = 26;
  h.date.month = 3;
  h.date.day = 9;
  h.date.hour = 7;
  h.date.minute = 5;
  EXPECT_EQ(std::string("ANA\n") + GameString::FormatDate(9, 3, 2026, 3) + " 07:05", Text(1));
  EXPECT_EQ("", Text(39));
  h.damaged = 1;
  EXPECT_EQ("", Text(1));
  EXPECT_EQ(GameText::Get("SLOT_DAMAGED"), Text(39));
  // Groups past the book read "EMPTY_SLOT"; the caption needs a viewed photo.
  EXPECT_EQ(GameText::Get("EMPTY_SLOT"), Text(23));
  EXPECT_EQ("", Text(27));
  FillBook(*game, 2);
  game->Photos().OpenCurrentBabyGroup();
  EXPECT_EQ("ANA", Text(23));
  EXPECT_EQ("ANA", Text(26));
  EXPECT_EQ("1", Text(20));
  EXPECT_NE("", Text(27));
}

// The money text and the money's bound, 999,999.99: kept in hundredths, so
// the top shows as itself (a float would hold 1,000,000.00) and a cent
// taken from it shows.
TEST(GameMenus, TheMoneyTextShowsTheBoundAndEveryCentBelowIt) {
  GameScope game;
  BabyData& baby = game->Baby();
  EXPECT_EQ("100.00", Text(8));
  struct Step {
    f32 set;   // NaN: none
    f32 add;
    const char* shown;
    s32 cents;
  } const steps[] = {
      {2e6f, 0.0f, "999999.99", BabyData::kMaxMoneyCents},
      {999999.99f, 0.0f, "999999.99", BabyData::kMaxMoneyCents},
      {NAN, -0.01f, "999999.98", 99999998},
      {NAN, 25.0f, "999999.99", BabyData::kMaxMoneyCents},
      {NAN, -999000.0f, "999.99", 99999},
      {NAN, -1000.0f, "0.00", 0},
      {12.345f, 0.0f, "12.34", 1234},
      {NAN, 5.99f, "18.33", 1833},
      {-3.0f, 0.0f, "0.00", 0},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.shown);
    if (st.set == st.set) baby.SetMoney(st.set);
    if (st.add != 0.0f) baby.AddMoney(st.add);
    EXPECT_EQ(st.shown, Text(8));
    EXPECT_EQ(st.cents, baby.GetMoneyCents());
  }
}

TEST(GameMenus, TheMenuTextBufferCutsALongText) {
  std::string longText(300, 'x');
  const char* t = FormatMenuText("%s", longText.c_str());
  EXPECT_EQ(255u, std::strlen(t));
  EXPECT_EQ("ab", std::string(FormatMenuText("%s", "ab")));
}

// A full book (65 photos: 40 of ANA, 25 of BEN) and a new shot: the full
// book's list, a baby picked (action 42 by its slot), the delete view paged
// to each of its photos (78) and Replace (47) or Delete (52): 65 photos, the
// new one among them, the one picked gone and the others kept, the book
// saved and the game back in the room (a Delete there does not drop the
// shot). A slot past the babies opens nothing, and Replace or Delete then
// changes nothing: the book saves as it was, field for field, and Replace
// goes back to the list to pick again.
TEST(GameMenus, AFullBooksReplaceKeepsEveryPhotoOrChangesNothing) {
  LevelRequests levels;
  GameScope game;
  Menus menus;
  PhotoBook& book = game->Photos();
  const auto fill = [&] {
    book.Reset();
    for (s32 i = 0; i < PhotoBook::kMaxPhotos; ++i) {
      book.CurrentBaby().name = i < 40 ? "ANA" : "BEN";
      book.WorkPhoto() = Photo();
      book.WorkPhoto().comment = ("P" + std::to_string(i)).c_str();
      ASSERT_TRUE(book.AddWorkPhoto());
    }
    book.CurrentBaby().name = "ANA";
    book.WorkPhoto() = Photo();
    book.WorkPhoto().comment = "NEW";
    book.WorkPhoto().month = 7;
  };
  const auto saved = [&] {
    PhotoStream stream;
    EXPECT_TRUE(book.Save(stream.s));
    std::vector<s32> fields;
    for (u32 f = 0; f < kPhotoFieldCount; ++f) fields.push_back(static_cast<s32>(stream.s.Get(f)));
    return fields;
  };
  const auto comments = [&] {
    std::vector<std::string> all;
    for (s32 i = 0; i < book.GetPhotoCount(); ++i) all.push_back(book.GetPhoto(i)->comment.c_str());
    std::sort(all.begin(), all.end());
    return all;
  };
  struct Group {
    s32 slot, first, count;
  };
  for (const Group& group : {Group{0, 0, 40}, Group{1, 40, 25}}) {
    Menu* slot = menus.WithId(group.slot);
    for (s32 k = 0; k < group.count; ++k)
      for (const s32 action : {47, 52}) {
      SCOPED_TRACE("slot " + std::to_string(group.slot) + ", photo " + std::to_string(k) +
                   (action == 47 ? ", Replace" : ", Delete"));
      ASSERT_NO_FATAL_FAILURE(fill());
      Act(29, nullptr, "Menu_PhotoSelectFull");
      ASSERT_EQ("Menu_PhotoSelectFull", Went());
      Act(42, slot, "Menu_PhotoSelectFull");
      ASSERT_EQ("DelPhoto_Bathroom", Went());
      for (s32 step = 0; step < k; ++step) {
        game->SetPhotoView(0);  // the baby posed
        Act(78, nullptr, nullptr);
        Went();
      }
      ASSERT_EQ(0, Disabled(28, 0));
      const std::string picked = "P" + std::to_string(group.first + k);
      ASSERT_STREQ(picked.c_str(), book.PeekViewedPhoto()->comment.c_str());
      std::vector<std::string> expected = comments();
      expected.erase(std::find(expected.begin(), expected.end(), picked));
      expected.push_back("NEW");
      std::sort(expected.begin(), expected.end());
      Act(action, nullptr, nullptr);
      EXPECT_EQ("Menu_SaveGameProcess", Went());
      EXPECT_EQ(PhotoBook::kMaxPhotos, book.GetPhotoCount());
      EXPECT_EQ(expected, comments());
      EXPECT_EQ(GameState::SAVE_OP_PHOTOS, game->GetSaveOperation());
      EXPECT_TRUE(game->IsPhotoData());
      EXPECT_STREQ(game->GetRoomLevelName(), game->GetSaveNextLevel());
    }
  }
  // The third slot: no third baby.
  ASSERT_NO_FATAL_FAILURE(fill());
  Act(29, nullptr, "Menu_PhotoSelectFull");
  ASSERT_EQ("Menu_PhotoSelectFull", Went());
  const std::vector<s32> before = saved();
  EXPECT_EQ(1, Disabled(11, 2));
  LogRecorder log;
  Act(42, menus.WithId(2), "Menu_PhotoSelectFull");
  EXPECT_EQ("Menu_PhotoSelectFull", Went());
  EXPECT_EQ(-1, book.GetOpenGroup());
  EXPECT_EQ(1, Disabled(28, 0));
  Act(52, nullptr, nullptr);  // Delete, nothing open
  Act(47, nullptr, nullptr);  // Replace, nothing open
  EXPECT_EQ("Menu_PhotoSelectFull", Went());
  EXPECT_TRUE(log.Contains("nothing deleted", 'W'));
  EXPECT_TRUE(log.Contains("nothing replaced", 'W'));
  EXPECT_EQ(before, saved());
  EXPECT_STREQ("NEW", book.WorkPhoto().comment.c_str());
  // Replace on a photo opened to be deleted (not a full book's pick) is
  // greyed and refused too.
  book.CurrentBaby().name = "ANA";
  book.OpenCurrentBabyGroup();
  EXPECT_EQ(1, Disabled(28, 0));
  Act(47, nullptr, nullptr);
  EXPECT_EQ(before, saved());
}

// Delete (52) outside a full book's pick deletes the photo viewed and
// nothing more, whatever the book holds: the photo view's delete (the
// current baby's photos, mode 1) and the book's list (mode 0) save the book
// and go to the room's menu, or with "Menu_PhotoSelect" to the photo now at
// that place; the photo just taken stays out of the book; a group's last
// photo takes its group with it.
TEST(GameMenus, DeleteOutsideAFullBooksPickDeletesThePhotoAlone) {
  struct Case {
    const char* what;
    s32 photos;
    bool fromList;  // the book's list (mode 0), else the photo view (mode 1)
    const char* p;
    s32 groupsAfter;
  };
  const Case cases[] = {{"the photo view's delete", 3, false, nullptr, 1},
                        {"the book's list", 3, true, nullptr, 1},
                        {"the book's list, back to the photo", 3, true, "Menu_PhotoSelect", 1},
                        {"a full book viewed", PhotoBook::kMaxPhotos, false, nullptr, 1},
                        {"a group's last photo", 1, false, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelRequests levels;
    GameScope game;
    PhotoBook& book = game->Photos();
    for (s32 i = 0; i < c.photos; ++i) {
      book.WorkPhoto() = Photo();
      book.WorkPhoto().comment = ("P" + std::to_string(i)).c_str();
      ASSERT_TRUE(book.AddWorkPhoto());
    }
    book.WorkPhoto() = Photo();
    book.WorkPhoto().comment = "NEW";
    if (c.fromList) {
      book.SetMode(true);
      ASSERT_TRUE(book.SelectPhoto(0, true, true));
    } else {
      book.OpenCurrentBabyGroup();
    }
    const s32 picked = c.photos > 1 ? 1 : 0;
    book.SelectPhoto(picked, false, false);
    ASSERT_STREQ(("P" + std::to_string(picked)).c_str(), book.PeekViewedPhoto()->comment.c_str());
    ASSERT_EQ(1, Disabled(28, 0)) << "Replace greyed";
    Act(52, nullptr, c.p);
    EXPECT_EQ("Menu_SaveGameProcess", Went());
    EXPECT_EQ(c.photos - 1, book.GetPhotoCount());
    EXPECT_EQ(c.groupsAfter, book.GetGroupCount());
    for (s32 i = 0; i < book.GetPhotoCount(); ++i) {
      EXPECT_STRNE("NEW", book.GetPhoto(i)->comment.c_str());
      EXPECT_NE("P" + std::to_string(picked), book.GetPhoto(i)->comment.c_str());
    }
    EXPECT_EQ(GameState::SAVE_OP_PHOTOS, game->GetSaveOperation());
    EXPECT_STREQ(c.p ? game->GetPhotoLevelName() : game->GetRoomMenuName(), game->GetSaveNextLevel());
  }
}

TEST(GameMenus, PhotoSelectionsPastTheBookAreIgnored) {
  GameScope game;
  FillBook(*game, 2);
  PhotoBook& book = game->Photos();
  book.SetMode(true);
  LogRecorder log;
  book.SelectPhoto(5, true, true);  // only one group
  EXPECT_EQ(-1, book.GetOpenGroup());
  EXPECT_TRUE(log.Contains("PhotoBook::SelectPhoto: group 5 is past the groups: ignored", 'W'));
  book.OpenCurrentBabyGroup();
  book.SelectPhoto(1, false, false);
  EXPECT_EQ(1, book.GetSelected());
  book.SelectPhoto(2, false, false);  // two photos
  EXPECT_EQ(1, book.GetSelected());
  // The group page does not move past the groups.
  book.SetMode(true);
  Act(41, nullptr, nullptr);
  EXPECT_EQ(0, book.GetFirstIndex());
}

// ---------------------------------------------------------------------------
// Change callbacks and pickers

TEST(GameMenus, HoverMarkersAndTheLanguageFlag) {
  GameScope game;
  Menus menus;
  // Hovering an advice menu clears the advice once per menu.
  Menu* tip = menus.WithId(3);
  tip->SetImageState(MENU_LOOK_SELECTED);
  game->SetNannyAdvice(5, 0.0f, true);
  EXPECT_EQ(0, Change(1, tip));
  EXPECT_EQ(0, game->GetShownAdvice());
  game->SetNannyAdvice(7, 0.0f, true);
  Change(1, tip);
  EXPECT_EQ(7, game->GetShownAdvice());
  // The group marker at the page position is selected, the others not.
  Menu* here = menus.WithId(0);
  Menu* there = menus.WithId(1);
  there->SetImageState(MENU_LOOK_SELECTED);
  Change(6, here);
  Change(6, there);
  EXPECT_EQ(MENU_LOOK_SELECTED, here->GetImageState());
  EXPECT_EQ(MENU_LOOK_NORMAL, there->GetImageState());
  // The flag moves through the languages by its channel's signals, wrapping.
  Menu* flag = menus.OnChannel(-1, "lang", CHANNEL_RECEIVE);
  Menu* arrow = menus.OnChannel(-1, "lang", CHANNEL_SEND);
  const s32 last = GameString::GetLanguageCount() - 1;
  ASSERT_GE(last, 1);
  ASSERT_EQ(0, GameString::GetCurrentLanguage());
  EXPECT_EQ(0, Change(9, flag));  // no signal
  Act(54, arrow, nullptr);        // -1 from the first: the last
  EXPECT_EQ(1, Change(9, flag));
  EXPECT_EQ(last, GameString::GetCurrentLanguage());
  Act(55, arrow, nullptr);  // +1 from the last: the first
  EXPECT_EQ(1, Change(9, flag));
  EXPECT_EQ(0, GameString::GetCurrentLanguage());
  // Without languages a signal is taken and nothing moves.
  GameString::Release();
  GameString::Init();
  Act(55, arrow, nullptr);
  EXPECT_EQ(0, Change(9, flag));
  EXPECT_EQ(nullptr, arrow->GetChannel()->GetSignal(flag));
}

// The level's musics ("Music_N", "Music_<i>") from a level file of a data
// root with the sound fixture's musics, the sound engine on the offline
// output.
class MusicLevel {
 public:
  explicit MusicLevel(s32 musics) {
    dir_.MakeDir("audio");
    for (const char* m : {"theme", "A_wind", "J_fanfare"}) {
      const std::string from = std::string(DVK_FIXTURE_DIR) + "/sound/audio/" + m + ".mus";
      std::ifstream in(from, std::ios::binary);
      std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_FALSE(bytes.empty()) << from;
      dir_.Write(std::string("audio/") + m + ".mus", bytes);
    }
    std::string level = "[LEVEL]\ns32 Music_N = " + std::to_string(musics) + "\n";
    const char* names[] = {"theme", "A_wind", "J_fanfare"};
    for (s32 i = 0; i < musics; ++i) level += "name Music_" + std::to_string(i) + " = " + names[i] + "\n";
    dir_.Write("Tunes.bin", scenetest::Compile(level, 20));
    root_.emplace(dir_.path);
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
    EXPECT_EQ(1, data_.Load("Tunes"));
    Process_SetLevelData(&data_, 0);
    Process_SetCurrentScreen(0);
  }
  ~MusicLevel() {
    Process_SetLevelData(nullptr, 0);
    Process_SetCurrentScreen(0);
    RSound::StopMusic();
    RSound::Shutdown();
    Mixer_Reset();
  }
  // Sound frames until a pending music change is done.
  static void Settle() {
    for (s32 i = 0; i < 60; ++i) RSound::Handler();
  }

 private:
  TempDir dir_;
  std::optional<DataRootScope> root_;
  scenetest::CurrentPool current_;
  LevelData data_;
};

TEST(GameMenus, TheMusicPickerCountsAndStartsTheLevelsMusics) {
  scenetest::FrameTime dt(1.0f / 60.0f);
  InstallMenuCallbacks();
  {
    MusicLevel level(3);
    Menus menus;
    Menu* picker = menus.OnChannel(-1, "music", CHANNEL_RECEIVE);
    Menu* arrow = menus.OnChannel(-1, "music", CHANNEL_SEND);
    RSound::PlayMusic("J_fanfare", 0.0f);
    ASSERT_STREQ("J_fanfare", RSound::GetCurrentMusic());
    EXPECT_EQ("3/3", Text(29, picker));
    Act(55, arrow, nullptr);
    EXPECT_EQ("1/3", Text(29, picker));
    MusicLevel::Settle();
    EXPECT_STREQ("theme", RSound::GetCurrentMusic());
    EXPECT_EQ("1/3", Text(29, picker));
  }
  {
    // No musics: a signal starts nothing.
    MusicLevel level(0);
    Menus menus;
    Menu* picker = menus.OnChannel(-1, "music", CHANNEL_RECEIVE);
    Menu* arrow = menus.OnChannel(-1, "music", CHANNEL_SEND);
    Act(55, arrow, nullptr);
    EXPECT_EQ("0/0", Text(29, picker));
    MusicLevel::Settle();
    EXPECT_STREQ("", RSound::GetCurrentMusic());
  }
  Menu_SetCallbackTables(nullptr);
}

// The picker takes any word on its channel as its step, the extremes of s32
// too (with nothing playing, a plain sum of -1 and INT_MIN would overflow):
// past the last music the first, before the first the last.
TEST(GameMenus, TheMusicPickerTakesAnyStep) {
  scenetest::FrameTime dt(1.0f / 60.0f);
  InstallMenuCallbacks();
  {
    MusicLevel level(3);
    Menus menus;
    Menu* picker = menus.OnChannel(-1, "music", CHANNEL_RECEIVE);
    Menu* sender = menus.OnChannel(-1, "music", CHANNEL_SEND);
    ASSERT_NE(nullptr, sender->GetChannel());
    const struct {
      const char* playing;  // "": none
      s32 step;
      const char* shown;
      const char* started;
    } cases[] = {
        {"", INT32_MIN, "3/3", "J_fanfare"},       {"theme", INT32_MIN, "3/3", "J_fanfare"},
        {"A_wind", INT32_MIN + 1, "3/3", "J_fanfare"}, {"", INT32_MAX, "1/3", "theme"},
        {"J_fanfare", INT32_MAX, "1/3", "theme"},  {"A_wind", INT32_MAX - 1, "1/3", "theme"},
        {"A_wind", -1, "1/3", "theme"},            {"A_wind", 0, "2/3", "A_wind"},
        {"theme", 2, "3/3", "J_fanfare"},          {"A_wind", 2, "1/3", "theme"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.playing) + " " + std::to_string(c.step));
      if (*c.playing)
        RSound::PlayMusic(c.playing, 0.0f);
      else
        RSound::StopMusic();
      MusicLevel::Settle();
      ASSERT_STREQ(c.playing, RSound::GetCurrentMusic());
      ASSERT_TRUE(sender->GetChannel()->Broadcast(sender, -1, &c.step, sizeof c.step));
      EXPECT_EQ(c.shown, Text(29, picker));
      EXPECT_EQ(nullptr, sender->GetChannel()->GetSignal(picker));  // taken
      MusicLevel::Settle();
      EXPECT_STREQ(c.started, RSound::GetCurrentMusic());
    }
  }
  Menu_SetCallbackTables(nullptr);
}
