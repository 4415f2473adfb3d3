// The game object on the game root: level names and rooms, start-up words,
// the room clock and pending time, advice, nights, alerts, activities and
// their tools, inventory objects, prepared food, contests and the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/DB.h"
#include "engine/core/GameString.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/scene/Actor.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/NodePool.h"
#include "game/model/GameNames.h"
#include "game/model/GameState.h"
#include "game/model/Minigames.h"
#include "tests/game/GameStateFixture.h"
#include "tests/support/Recorders.h"

using gamestate_test::GameScope;
using gamestate_test::RunRoomSeconds;
using gamestate_test::SetStats;

namespace {

const GameObject* Food(s32 id) { return Objects::Get(1, id); }

// Wellness rows of the tools (content/root/database/Wellness.txt).
enum : s32 { kNappies = 2, kTowel, kNappyCream, kBathTub, kThermometer, kBathSoap, kSponge, kHandTowel, kHairDryer,
             kBottle, kFormula, kSterilizer, kWarmer, kSpoon, kPot, kKnife, kOil, kRice, kTapioca, kMeat,
             kFish };
// Food rows.
enum : s32 { kMilk = 0, kWarmBottle1 = 4, kWarmBottle2, kEmptyBottle, kRiceDish, kTapiocaDish, kMeatDish };

void Give(GameState& g, s32 shop, s32 id, s32 n = 1) { g.GetInventory().AddObj(Objects::Get(shop, id), shop, n); }

s32 Select(GameState& g, s32 shop, s32 id) {
  const s32 e = g.GetInventory().FindEntry(Objects::Get(shop, id));
  g.GetInventory().Select(e);
  return e;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

TEST(GameStateNames, BabyLevelsCameraLevelsAndRooms) {
  const char* const baby[] = {"Room_Bathroom", "Room_Night", "MiniG_Bottle0", "MgQA_Romper01", "MiniG_ChNappy",
                              "Photo_Garden", "PhtCom_Bathroom", "DelPhoto_Kitchen", "MGWlk_Romper"};
  for (const char* n : baby) {
    EXPECT_TRUE(GameState::IsBabyLevel(n)) << n;
    EXPECT_TRUE(GameState::IsDefaultCameraLevel(n)) << n;
  }
  const char* const cameraOnly[] = {"Clean_bathroom", "Clean_bedroom", "Clean_Kitchen", "Clean_romper",
                                    "MiniG_CkBottle", "MiniG_Cook_9_12"};
  for (const char* n : cameraOnly) {
    EXPECT_FALSE(GameState::IsBabyLevel(n)) << n;
    EXPECT_TRUE(GameState::IsDefaultCameraLevel(n)) << n;
  }
  EXPECT_FALSE(GameState::IsBabyLevel("room_garden"));  // exact and case-sensitive
  EXPECT_FALSE(GameState::IsDefaultCameraLevel("Title"));
  EXPECT_FALSE(GameState::IsBabyLevel(nullptr));

  struct Case {
    const char* name;
    s32 room;
  } const rooms[] = {{"Room_Bathroom", 0}, {"Room_Night", 1},     {"Room_Bedroom", 1},    {"Room_Romper", 2},
                     {"Room_Name", 2},     {"Room_Kitchen", 3},   {"room_garden", 4},     {"Photo_Kitchen", 3},
                     {"DelPhoto_Garden", 4}, {"PhtCom_bedroom", 1}, {"Photo_Attic", -1},  {"Menu_Romper", -1},
                     {"", -1},
                     // The photo screens' prefixes compare without case too.
                     {"PHOTO_ROMPER", 2}, {"delphoto_Bathroom", 0}, {"phtcom_KITCHEN", 3}, {"Phot", -1},
                     {"DelPhoto_", -1}, {"XPhoto_Romper", -1}};
  for (const Case& c : rooms) EXPECT_EQ(c.room, GameState::GetRoomFromLevelName(c.name)) << c.name;
}

// The levels the game goes to by name are levels of its content, but for
// the second screen's (a two-screen system's), which the desktop content
// does not have; each constant's hash is that of its text.
TEST(GameStateNames, TheNamedLevelsAreTheContents) {
  GameScope game;
  for (s32 l = 0; l < gamenames::LEVEL_COUNT; ++l) {
    const auto level = static_cast<gamenames::Level>(l);
    const std::string name = gamenames::LevelName(level);
    SCOPED_TRACE(name);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(Hash(name.c_str()).hash, gamenames::Get(level).hash);
    EXPECT_EQ(!gamenames::IsSecondScreenLevel(level), RFile::Exists(("/levels/" + name + ".bin").c_str()));
  }
  EXPECT_STREQ("", gamenames::LevelName(gamenames::LEVEL_COUNT));
  EXPECT_STREQ("elem_tapioc", gamenames::Get(gamenames::FOOD_TAPIOCA).name.c_str());
  EXPECT_STREQ("MsgBox_Modal_NoBtn", gamenames::Get(gamenames::LAYOUT_MODAL).name.c_str());
}

TEST(GameStateNames, StartupWords) {
  struct Case {
    std::vector<const char*> words;
    s32 phase;
    const char* lang;
    bool warned;
  } const cases[] = {
      {{"-phase", "3", "-lang", "fr"}, 3, "fr", false},
      {{"-lang", "fr", "-phase", "3"}, -1, "fr", false},  // "-lang" ends the scan
      // The host's words and the levels they name pass silently, even a
      // level that looks like an option of the game.
      {{"-up", "Room_Romper", "-phase", "2"}, 2, nullptr, false},
      {{"-dn", "-phase", "-phase", "1"}, 1, nullptr, false},
      {{"-fullscreen", "-force_texturefilter", "-phase", "0"}, 0, nullptr, false},
      {{"-tools", "-phase", "1"}, 1, nullptr, false},
      {{"-Tools"}, -1, nullptr, true},  // the host's words are case-sensitive too
      {{"-up"}, -1, nullptr, false},
      {{"-title", "x", "-phase", "1"}, 1, nullptr, true},  // not the host's start-up word
      {{"phase", "1"}, -1, nullptr, false},                // no dash: skipped
      {{"-phase"}, -1, nullptr, true},                     // no value: ignored
      {{"-lang"}, -1, nullptr, true},
      {{"-Phase", "2"}, -1, nullptr, true},  // case-sensitive
      {{"-phase", "99999999999999999999"}, -1, nullptr, true},
      {{"-phase", "7"}, -1, nullptr, true},
      {{"-phase", "two"}, -1, nullptr, true},
      {{"-phase", "1", "-phase", "2"}, 2, nullptr, false},
  };
  for (const Case& c : cases) {
    LogRecorder log;
    const char* lang = "unset";
    EXPECT_EQ(c.phase, GameState::ScanStartupWords(static_cast<s32>(c.words.size()), c.words.data(), &lang))
        << c.words[0];
    bool warned = false;
    for (const LogRecord& r : log.records()) warned |= r.severity == 'W';
    EXPECT_EQ(c.warned, warned) << c.words[0];
    if (c.lang)
      EXPECT_STREQ(c.lang, lang);
    else
      EXPECT_EQ(nullptr, lang);
  }
  EXPECT_EQ(-1, GameState::ScanStartupWords(3, nullptr, nullptr));
}

TEST(GameStateInit, WordsPickPhaseAndLanguageAndBadWordsAreLogged) {
  {
    GameScope game({"-phase", "3", "-lang", "fr"});
    EXPECT_EQ(3, game->GetStartPhase());
    EXPECT_STREQ("BEBE", BabyData::GetDefaultName());
    EXPECT_FALSE(game->GetInitResult());  // no microphone here
    EXPECT_EQ(ROOM_ROMPER, game->GetRawRoom());
  }
  LogRecorder log;
  GameScope game({"-phase", "123456789012", "-colour", "-lang", "zz"});
  EXPECT_EQ(-1, game->GetStartPhase());
  EXPECT_TRUE(log.Contains("-phase 123456789012", 'W'));
  EXPECT_TRUE(log.Contains("-colour", 'W'));
  EXPECT_TRUE(log.Contains("-lang zz", 'W'));
  EXPECT_STREQ("BABY", BabyData::GetDefaultName());  // the first language
  EXPECT_EQ(22, game->GetNanny().GetTutorialId());
}

TEST(GameStateInit, TablesAreReadAndNoRowsRemainLoaded) {
  GameScope game;
  EXPECT_EQ(17, Minigames::GetCount());
  EXPECT_EQ(110, Nanny::GetAdviceCount());
  EXPECT_EQ(3, FiguresDB::GetCount());
  EXPECT_EQ(4, Contests::GetCount());
  EXPECT_GT(BabyBody::GetPartCount(), 80);
  EXPECT_EQ(3, game->GetInventory().GetCount());  // "InventoryInit"
  s32 tables = 0;
  for (DB* t = DB::GetList().first; t; t = t->next, ++tables) EXPECT_FALSE(DB::IsLoaded(t)) << tables;
  EXPECT_GT(tables, 30);
  EXPECT_EQ(GameState::kMenuActionCount, Menu_GetActionCount());
}

TEST(GameStateInit, MissingTablesAreLoggedAndPlayGoesOn) {
  LogRecorder log;
  GameScope game({}, "gameroot2");  // no contest rows, the doctor alone
  EXPECT_EQ(0, Contests::GetCount());
  EXPECT_FALSE(game->GetContests().HasContest());
  game->UpdateTime(0.1f);
  EXPECT_EQ(1, FiguresDB::GetCount());
}

// ---------------------------------------------------------------------------
// Rooms and time

// What each stat's decay receives is checked against a copy of the stats
// given the seconds by hand: a step taken on the way counts the same.
static void ExpectDecayOf(const BabyStats& before, const BabyStats& after, const f32 seconds[BabyStats::kCount]) {
  BabyStats expect = before;
  for (s32 i = 0; i < BabyStats::kCount; ++i) expect.ApplyDecay(i, seconds[i]);
  for (s32 i = 0; i < BabyStats::kCount; ++i) {
    EXPECT_FLOAT_EQ(expect.GetAccumulator(i), after.GetAccumulator(i)) << i;
    EXPECT_EQ(expect.Get(i), after.Get(i)) << i;
  }
}

TEST(GameStateTime, FrameGivesThirtyGameSecondsAndDirtSpeedsCleanliness) {
  GameScope game;
  game->SetRoomDirt(ROOM_ROMPER, 1.0f);
  const u32 age = game->Baby().GetAge();
  BabyStats before = game->Baby().Stats();
  game->UpdateTime(0.1f);
  EXPECT_EQ(age + 3u, game->Baby().GetAge());
  const f32 frame[BabyStats::kCount] = {3.0f, 3.0f, 3.0f, 3.0f, 9.0f, 3.0f};
  ExpectDecayOf(before, game->Baby().Stats(), frame);
  // The garden flag runs Health's decay backwards.
  Give(*game, 0, 2);  // blocks: object category 6
  Select(*game, 0, 2);
  EXPECT_EQ(6, game->UseInventoryObj());
  EXPECT_EQ(91, game->GetQueuedAdvice());
  game->SetRoom(ROOM_GARDEN);
  ASSERT_EQ(1, game->GetGardenFlag());
  game->SetRoomDirt(ROOM_GARDEN, 0.5f);
  before = game->Baby().Stats();
  game->UpdateTime(0.1f);
  const f32 garden[BabyStats::kCount] = {3.0f, 3.0f, 3.0f, -3.0f, 6.0f, 3.0f};
  ExpectDecayOf(before, game->Baby().Stats(), garden);
  game->SetRoom(ROOM_KITCHEN);
  EXPECT_EQ(0, game->GetGardenFlag());
}

TEST(GameStateTime, PendingTimeInTheGardenTriplesHealth) {
  GameScope game;
  game->SetRoom(ROOM_GARDEN);
  ASSERT_EQ(ROOM_GARDEN, game->GetRoom());  // 09:00
  const u32 age = game->Baby().GetAge();
  const BabyStats before = game->Baby().Stats();
  game->SetPendingTime(3600);
  game->ApplyPendingTime(1);
  EXPECT_EQ(age + 3600u, game->Baby().GetAge());
  EXPECT_EQ(0u, game->GetPendingTime());
  const f32 pending[BabyStats::kCount] = {3600.0f, 3600.0f, 3600.0f, 10800.0f, 3600.0f * 1.6f, 3600.0f};
  ExpectDecayOf(before, game->Baby().Stats(), pending);
  // Without decay only the clock moves; nothing pending does nothing.
  const BabyStats kept = game->Baby().Stats();
  game->SetPendingTime(600);
  game->ApplyPendingTime(0);
  EXPECT_EQ(age + 4200u, game->Baby().GetAge());
  const f32 none[BabyStats::kCount] = {0, 0, 0, 0, 0, 0};
  ExpectDecayOf(kept, game->Baby().Stats(), none);
  game->ApplyPendingTime(1);
  EXPECT_EQ(age + 4200u, game->Baby().GetAge());
}

TEST(GameStateTime, GardenReadsAsRomperAtNightAndRandomActivities) {
  GameScope game;
  game->SetRoom(ROOM_GARDEN);
  game->Baby().AddSeconds(11 * 3600);  // 20:00
  ASSERT_EQ(20, game->Baby().GetClock().hour);
  EXPECT_EQ(ROOM_ROMPER, game->GetRoom());
  EXPECT_STREQ("Room_Romper", game->GetRoomLevelName());
  EXPECT_STREQ("Menu_Romper", game->GetRoomMenuName());
  EXPECT_TRUE(game->IsGardenAtNight());
  for (s32 i = 0; i < 50; ++i) EXPECT_STREQ("MgQA_Romper01", game->GetRandomRoomLevel());
  game->SetRoom(ROOM_KITCHEN);
  EXPECT_EQ(nullptr, game->GetRandomRoomLevel());
  EXPECT_STREQ("Photo_Bathroom", game->GetPhotoLevelName());  // no photo viewed
}

TEST(GameStateTime, NightsRaiseDirtPayMoneyAndDressForTheNight) {
  GameScope game;
  Give(*game, 3, 1);  // pyjamas, night wear
  const f32 money = game->Baby().GetMoney();
  const f32 expected[] = {0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f, 1.0f};
  for (f32 dirt : expected) {
    game->StartNight();
    for (s32 r = 0; r < ROOM_COUNT; ++r) EXPECT_NEAR(dirt, game->GetRoomDirt(r), 1e-5f);
  }
  EXPECT_NEAR(money + 9 * 25.0f, game->Baby().GetMoney(), 1e-3f);
  EXPECT_EQ(ROOM_MODE_NIGHT, game->GetRoomMode());
  EXPECT_EQ(Objects::Get(3, 1), game->GetInventory().GetInRoom(47));
  // Money stays within its bound.
  game->Baby().SetMoney(999990.0f);
  game->StartNight();
  EXPECT_EQ(BabyData::kMaxMoneyCents, game->Baby().GetMoneyCents());
}

TEST(GameStateTime, TutorialsOfRoomsAndPhaseFourKeepsTheCurrentOne) {
  GameScope game;
  game->OnRoomChange(64, "Room_Kitchen;extra");
  EXPECT_EQ(ROOM_KITCHEN, game->GetRawRoom());
  EXPECT_EQ(5, game->GetNanny().GetTutorialId());
  game->OnRoomChange(32, "Room_Garden");  // other events: nothing
  EXPECT_EQ(ROOM_KITCHEN, game->GetRawRoom());
  game->OnRoomChange(64, "Menu_Shop");  // no room: nothing
  EXPECT_EQ(5, game->GetNanny().GetTutorialId());
  game->Baby().SetPhase(3);
  game->Baby().AddSeconds(11 * 86400);
  ASSERT_EQ(4, game->Baby().GetPhase());
  LogRecorder log;
  game->OnRoomChange(64, "Room_Bedroom");  // tutorial 23 does not exist
  EXPECT_EQ(ROOM_BEDROOM, game->GetRawRoom());
  EXPECT_EQ(5, game->GetNanny().GetTutorialId());
  EXPECT_TRUE(log.Contains("invalid tutorial ID 23", 'E'));
  game->SetPhaseTutorial();
  EXPECT_EQ(5, game->GetNanny().GetTutorialId());
}

// ---------------------------------------------------------------------------
// Advice

TEST(GameStateAdvice, TimerQueueAndClose) {
  GameScope game;
  game->SetNannyAdvice(12, 2.0f, true);
  EXPECT_TRUE(game->TakeAdviceChanged());
  game->SetNannyAdvice(12, 9.0f, false);  // the same id: only may-close
  EXPECT_FLOAT_EQ(2.0f, game->GetAdviceTimer());
  EXPECT_FALSE(game->MayCloseAdvice());
  EXPECT_FALSE(game->TakeAdviceChanged());
  game->CloseNannyAdvice();  // may not close
  EXPECT_EQ(12, game->GetShownAdvice());
  EXPECT_TRUE(game->TakeAdviceChanged());
  game->UpdateAdviceTimer(1.5f);
  EXPECT_EQ(12, game->GetShownAdvice());
  game->UpdateAdviceTimer(0.6f);  // runs out
  EXPECT_EQ(0, game->GetShownAdvice());
  EXPECT_TRUE(game->MayCloseAdvice());
  // Time 0: stays until closed.
  game->SetNannyAdvice(40, 0.0f, true);
  game->UpdateAdviceTimer(1000.0f);
  EXPECT_EQ(40, game->GetShownAdvice());
  game->CloseNannyAdvice();
  EXPECT_EQ(0, game->GetShownAdvice());
  // The queue.
  game->QueueNannyAdvice(30, 5.0f, false);
  EXPECT_EQ(0, game->GetShownAdvice());
  game->ShowQueuedNannyAdvice();
  EXPECT_EQ(30, game->GetShownAdvice());
  EXPECT_FLOAT_EQ(5.0f, game->GetAdviceTimer());
  EXPECT_FALSE(game->MayCloseAdvice());
  EXPECT_EQ(0, game->GetQueuedAdvice());
  EXPECT_EQ(nullptr, GameState::GetAdviceRow(0));
  EXPECT_EQ(nullptr, GameState::GetAdviceRow(110));
  EXPECT_NE(nullptr, GameState::GetAdviceRow(109));
}

TEST(GameStateAdvice, PickNannyAlertNumbersRowsWithAThreshold) {
  GameScope game;
  struct Case {
    s32 stat;
    s32 value;
    u8 alert;
  } const cases[] = {{-1, 5, 15}, {3, 2, 0}, {0, 2, 1}, {5, 1, 5}, {0, 4, 6},
                     {4, 3, 8},   {3, 4, 9}, {1, 1, 2}};
  for (const Case& c : cases) {
    SetStats(*game, 5);
    if (c.stat >= 0) game->Baby().Stats().Change(c.stat, c.value - 5, 0);
    game->PickNannyAlert();
    EXPECT_EQ(c.alert, game->Baby().Behaviour().GetAlert()) << c.stat << " " << c.value;
  }
  // The mean of Love, Happiness and Health at 8 or more: row 11.
  SetStats(*game, 9);
  game->PickNannyAlert();
  EXPECT_EQ(11, game->Baby().Behaviour().GetAlert());
}

TEST(GameStateAdvice, ContestPrizeIsPaidOnceWhateverRebuildsTheText) {
  GameScope game;
  game->Photos().WorkPhoto().flags = 2;
  game->Photos().CurrentBaby().name = "BABY";
  ASSERT_TRUE(game->Photos().AddWorkPhoto());
  game->GetContests().SetSentPhotoFlags(2);
  game->GetContests().SetSentContest(0);  // prize 100
  const f32 money = game->Baby().GetMoney();
  game->SetNannyAdvice(105, 5.0f, false);
  EXPECT_STREQ("Your photo won the beauty contest! Prize: 100.00", game->GetAdviceText());
  EXPECT_NEAR(money + 100.0f, game->Baby().GetMoney(), 1e-3f);
  EXPECT_EQ(nullptr, game->Photos().FindContestPhoto());
  EXPECT_EQ(0, game->GetContests().GetSentPhotoFlags());
  game->GetAdviceText();
  game->SetLanguage(1);
  EXPECT_STREQ("Votre photo a gagne le concours de beaute ! Prix : 100.00", game->GetAdviceText());
  game->CheckActivity(11, nullptr);
  game->SetNannyAdvice(105, 5.0f, false);
  game->GetAdviceText();
  EXPECT_NEAR(money + 100.0f, game->Baby().GetMoney(), 1e-3f);
}

TEST(GameStateAdvice, HostileTextsOfValuesAreShownAsWritten) {
  GameScope game({"-lang", "xx"});
  // The hostile language keeps the content's texts here: the prize format
  // of 105 and the name of 107 format through the checked formatter.
  game->GetContests().SetSentPhotoFlags(2);
  game->SetNannyAdvice(105, 5.0f, false);
  EXPECT_NE(nullptr, std::strstr(game->GetAdviceText(), "100.00"));
}

// ---------------------------------------------------------------------------
// Activities

TEST(GameStateActivity, ToolsByActivityPhaseAndFood) {
  GameScope game;
  for (s32 id = kBathTub; id <= kHairDryer; ++id) Give(*game, 2, id);
  // Phase 0: five tools for activity 1.
  EXPECT_EQ(1, game->CheckActivity(1, nullptr));
  EXPECT_EQ(1, game->GetActivity());
  EXPECT_EQ(5, game->GetToolCount());
  for (s32 j = 1; j < game->GetToolCount(); ++j) EXPECT_GT(game->GetToolSlot(j - 1), game->GetToolSlot(j));
  game->Baby().SetPhase(1);
  EXPECT_EQ(1, game->CheckActivity(1, nullptr));
  EXPECT_EQ(6, game->GetToolCount());
  EXPECT_GE(game->GetToolInUse(25), 0);
  // Age rules and no-tool activities.
  EXPECT_EQ(1, game->CheckActivity(2, nullptr));
  EXPECT_EQ(0, game->CheckActivity(3, nullptr));
  EXPECT_EQ(82, game->GetShownAdvice());
  EXPECT_EQ(1, game->CheckActivity(5, nullptr));
  EXPECT_EQ(1, game->CheckActivity(13, nullptr));
  // "meat" in phase 2: four cooking tools, rice and meat.
  game->Baby().SetPhase(2);
  for (s32 id = kSpoon; id <= kOil; ++id) Give(*game, 2, id);
  Give(*game, 2, kRice);
  Give(*game, 2, kMeat);
  EXPECT_EQ(1, game->CheckActivity(7, "meat"));
  EXPECT_EQ(6, game->GetToolCount());
  EXPECT_STREQ("meat", game->GetPreparedFoodSuffix());
  EXPECT_EQ(1, game->CheckActivity(7, "soup"));  // a name not in the list
  EXPECT_EQ(4, game->GetToolCount());
  EXPECT_EQ(0, game->CheckActivity(7, "fish"));  // no fish
  EXPECT_EQ(81, game->GetShownAdvice());
  EXPECT_STREQ("You still need: fish", game->GetNannyText());
  EXPECT_STREQ("You still need: fish", game->GetAdviceText());
  // Cooking bottles is for phases 0 and 1.
  EXPECT_EQ(0, game->CheckActivity(6, "milk1"));
  EXPECT_EQ(79, game->GetShownAdvice());
}

TEST(GameStateActivity, TwoMissingToolsAreNamedAndEntryTestRefuses) {
  GameScope game;
  Give(*game, 2, kNappies);
  EXPECT_EQ(0, game->CheckActivity(0, nullptr));
  EXPECT_STREQ("You still need: towel, nappy cream", game->GetNannyText());
  EXPECT_EQ(-1, game->GetToolSlot(1));
  EXPECT_EQ(81, game->GetShownAdvice());
  EXPECT_EQ(0.0f, game->GetAdviceTimer());
  // A baby fed to 10 refuses food: advice 88.
  game->Baby().Stats().Change(BabyStats::kNourishment, 10, 0);
  EXPECT_EQ(0, game->CheckActivity(13, nullptr));
  EXPECT_EQ(88, game->GetShownAdvice());
}

TEST(GameStateActivity, InventoryObjectsByCategory) {
  GameScope game;
  struct Case {
    s32 shop, id;
    s32 category;
    u8 mode;
    s32 queued;
  } const cases[] = {
      {1, kMilk, 1, ROOM_MODE_GIVING, 0},   // food given
      {0, 0, 4, ROOM_MODE_GIVING, 0},       // rattle
      {0, 1, 5, ROOM_MODE_FREE, 0},         // bear: placed in the room
      {2, 1, 8, ROOM_MODE_FREE, 89},        // cream: the temperature
      {2, 0, 7, ROOM_MODE_FREE, 90},        // soap: the weight
      {2, kBathTub, 20, ROOM_MODE_FREE, 92},
      {1, kEmptyBottle, 0, ROOM_MODE_FREE, 0},
  };
  for (const Case& c : cases) {
    game->SetRoomMode(ROOM_MODE_NIGHT);
    game->QueueNannyAdvice(0, 0.0f, true);
    Give(*game, c.shop, c.id);
    const s32 entry = Select(*game, c.shop, c.id);
    const s32 result = game->UseInventoryObj();
    EXPECT_EQ(c.category == 0 ? 0 : c.category, result) << c.shop << "/" << c.id;
    if (c.category != 7 && c.category != 8) {
      EXPECT_EQ(c.mode, game->GetRoomMode()) << c.shop << "/" << c.id;
    }
    EXPECT_EQ(c.queued, game->GetQueuedAdvice()) << c.shop << "/" << c.id;
    if (c.category == 5 || c.category == 20) {
      EXPECT_EQ(1, game->GetInventory().GetEntry(entry)->inRoom);
    }
  }
  EXPECT_EQ(0, std::strncmp(game->GetNannyText(), "Weight: ", 8));
  EXPECT_NE(nullptr, std::strstr(game->GetNannyText(), " kg"));
  // Refused food: advice 35 and the free room.
  game->Baby().Stats().Change(BabyStats::kNourishment, 10, 0);
  Select(*game, 1, kMilk);
  EXPECT_EQ(1, game->UseInventoryObj());
  EXPECT_EQ(35, game->GetQueuedAdvice());
  EXPECT_EQ(ROOM_MODE_FREE, game->GetRoomMode());
}

TEST(GameStateActivity, PuttingOnClothesTakesOthersOff) {
  GameScope game;
  Give(*game, 3, 1);  // pyjamas, 47
  Give(*game, 3, 0);  // bodysuit, 14 (given at start too)
  Select(*game, 3, 1);
  EXPECT_EQ(47, game->UseInventoryObj());
  EXPECT_EQ(Objects::Get(3, 1), game->GetInventory().GetInRoom(47));
  Select(*game, 3, 0);
  EXPECT_EQ(14, game->UseInventoryObj());  // 14 takes off 10..13 and 47
  EXPECT_EQ(nullptr, game->GetInventory().GetInRoom(47));
  EXPECT_EQ(Objects::Get(3, 0), game->GetInventory().GetInRoom(14));
  EXPECT_EQ(game->Baby().Body().GetSlotPart(BabyBody::kBody), game->Baby().Body().GetStoredPart(BabyBody::kBody));
  Select(*game, 3, 0);
  EXPECT_EQ(14, game->UseInventoryObj());  // again: off
  EXPECT_EQ(nullptr, game->GetInventory().GetInRoom(14));
}

TEST(GameStateActivity, FeedingUsesTheObjectAndTellsTheFood) {
  GameScope game;
  SetStats(*game, 5);
  game->GetInventory().Clear();
  Give(*game, 1, kMilk, 1);
  const s32 before = game->Baby().Stats().Get(BabyStats::kNourishment);
  Select(*game, 1, kMilk);
  EXPECT_EQ(1, game->UseInventoryObj());
  ASSERT_EQ(ROOM_MODE_GIVING, game->GetRoomMode());
  // Three uses of 20 wear a unit (60) out: the third says the food's name.
  for (s32 i = 0; i < 3; ++i) {
    Select(*game, 1, kMilk);
    game->UseSelectedObj(true);
  }
  EXPECT_GT(game->Baby().Stats().Get(BabyStats::kNourishment), before);
  EXPECT_EQ(107, game->GetShownAdvice());
  EXPECT_STREQ("The baby enjoyed the Milk. None left!", game->GetNannyText());
  EXPECT_EQ(-1, game->GetInventory().FindEntry(Food(kMilk)));
  LogRecorder log;
  game->GetInventory().Select(40);
  game->UseSelectedObj(true);  // an invalid selection
  EXPECT_TRUE(log.Contains("UseSelectedObj", 'E'));
}

TEST(GameStateActivity, CookedBottleSpoilsTwoGameHoursLater) {
  GameScope game;
  for (s32 id = kBottle; id <= kWarmer; ++id) Give(*game, 2, id);
  ASSERT_EQ(1, game->CheckActivity(6, "milk1"));
  const u32 age = game->Baby().GetAge();
  game->UpdateBabyStatusAfterMinigame(6, 1);
  EXPECT_EQ(static_cast<u32>(Minigames::Get(6)->successTime), game->GetPendingTime());
  EXPECT_EQ(age + 7200u, game->GetFoodDeadline());
  EXPECT_GE(game->GetInventory().FindEntry(Food(kWarmBottle1)), 0);
  EXPECT_EQ(0, game->GetToolCount());
  RunRoomSeconds(*game, 7200.0f / 30.0f - 1.0f);
  EXPECT_GE(game->GetInventory().FindEntry(Food(kWarmBottle1)), 0);
  RunRoomSeconds(*game, 2.0f);
  EXPECT_EQ(-1, game->GetInventory().FindEntry(Food(kWarmBottle1)));
  EXPECT_GE(game->GetInventory().FindEntry(Food(kEmptyBottle)), 0);  // the model less its last character
  EXPECT_EQ(78, game->GetShownAdvice());
  EXPECT_EQ(0u, game->GetFoodDeadline());
  // Feeding the warm bottle (activity 8) leaves the empty bottle, no deadline.
  Give(*game, 1, kWarmBottle2);
  ASSERT_EQ(1, game->CheckActivity(8, nullptr));
  game->UpdateBabyStatusAfterMinigame(8, 1);
  EXPECT_EQ(0u, game->GetFoodDeadline());
  EXPECT_EQ(2, game->GetInventory().GetEntry(game->GetInventory().FindEntry(Food(kEmptyBottle)))->quantity);
}

TEST(GameStateActivity, BrokenToolsAndDishesAreSkippedWithALogLine) {
  GameScope game;
  LogRecorder log;
  // A failure only books its time.
  game->UpdateBabyStatusAfterMinigame(4, 0);
  EXPECT_EQ(static_cast<u32>(Minigames::Get(4)->failedTime), game->GetPendingTime());
  // A tool slot left empty by a refused check.
  EXPECT_EQ(0, game->CheckActivity(0, nullptr));
  game->UpdateBabyStatusAfterMinigame(0, 1);
  EXPECT_TRUE(log.Contains("toolsInUse NONE", 'E'));
  // A dish whose food row is missing ("potsoup") is not made.
  game->Baby().SetPhase(2);
  for (s32 id = kSpoon; id <= kOil; ++id) Give(*game, 2, id);
  ASSERT_EQ(1, game->CheckActivity(7, "soup"));
  const s32 count = game->GetInventory().GetCount();
  game->UpdateBabyStatusAfterMinigame(7, 1);
  EXPECT_TRUE(log.Contains("\"potsoup\"", 'E'));
  EXPECT_EQ(count, game->GetInventory().GetCount());
  EXPECT_EQ(nullptr, game->MakePreparedFood(30));  // no tool of that category in use
  EXPECT_EQ(nullptr, Minigames::Get(40));
  game->UpdateBabyStatusAfterMinigame(40, 1);
  EXPECT_TRUE(log.Contains("no row 40", 'E'));
}

// ---------------------------------------------------------------------------
// Photos and contests

TEST(GameStateContest, RatingsAndGrowth) {
  GameScope game;
  // A draw of r gives ((r x 10 + 32768) >> 16) - 5: find seeds for -5 and 0.
  auto seedFor = [](s32 draw) {
    for (u32 seed = 1; seed < 100000; ++seed) {
      RRandom r;
      r.Seed(seed);
      if (static_cast<s32>((r.Get(65535) * 10u + 32768u) / 65536u) - 5 == draw) return seed;
    }
    return 0u;
  };
  game->GetInventory().Clear();  // dress score 0
  SetStats(*game, 1);
  Photo photo;
  GetRandom().Seed(seedFor(-5));
  EXPECT_EQ(-4, game->RatePhotoForContest(photo));
  EXPECT_EQ(0, photo.flags);
  SetStats(*game, 4);
  Give(*game, 3, 0);  // the bodysuit, worn: beauty 4
  Select(*game, 3, 0);
  game->GetInventory().SetInvObjInRoom(game->GetInventory().GetSelected());
  ASSERT_EQ(4, game->GetInventory().GetDressScore());
  GetRandom().Seed(seedFor(-5));
  EXPECT_EQ(3, game->RatePhotoForContest(photo));  // 4 + 4 - 5
  EXPECT_EQ(0, photo.flags);
  SetStats(*game, 10);
  GetRandom().Seed(seedFor(-3));
  EXPECT_EQ(11, game->RatePhotoForContest(photo));
  EXPECT_EQ(1, photo.flags);  // phase 0's contest wants 9

  const u32 day = BabyData::kSecondsPerDay;
  EXPECT_EQ(0.0f, GameState::GetGrowthAtAge(149 * day));
  EXPECT_FLOAT_EQ(0.6f, GameState::GetGrowthAtAge(150 * day));
  EXPECT_FLOAT_EQ(1.6f, GameState::GetGrowthAtAge(420 * day));
  EXPECT_FLOAT_EQ(2.0f, GameState::GetGrowthAtAge(600 * day));
  EXPECT_EQ(0.0f, game->GetBabyGrowth());  // 90 days
  EXPECT_EQ(0, GameState::GetPhotoPhase(4));
  EXPECT_EQ(1, GameState::GetPhotoPhase(5));
  EXPECT_EQ(2, GameState::GetPhotoPhase(12));
  EXPECT_EQ(3, GameState::GetPhotoPhase(13));
}

TEST(GameStateContest, EnterPaysTheFeeAndEndClearsTheMark) {
  GameScope game;
  game->Photos().CurrentBaby().name = "BABY";
  game->Photos().WorkPhoto().month = 3;
  ASSERT_TRUE(game->Photos().AddWorkPhoto());
  game->Photos().SetMode(false);
  game->Photos().OpenCurrentBabyGroup();
  const f32 money = game->Baby().GetMoney();
  ASSERT_NE(nullptr, game->Photos().GetViewedPhoto());
  EXPECT_TRUE(game->CanEnterContest());  // a photo of phase 0, the contest open
  EXPECT_TRUE(game->CanPayContestFee());
  game->EnterContest();
  EXPECT_NEAR(money - 10.0f, game->Baby().GetMoney(), 1e-3f);
  EXPECT_EQ(2, game->GetContests().GetSentPhotoFlags() & 2);
  EXPECT_FALSE(game->CanEnterContest());  // one photo at a time
  ASSERT_NE(nullptr, game->Photos().FindContestPhoto());
  game->SetNannyAdvice(106, 5.0f, false);  // lost
  game->GetAdviceText();
  EXPECT_EQ(nullptr, game->Photos().FindContestPhoto());
  EXPECT_NEAR(money - 10.0f, game->Baby().GetMoney(), 1e-3f);
}

// A contest entry the screen should not have sent: with no photo viewed, a
// second time (its button greyed after the first), or with the fee beyond
// the money: one line, no fee taken, no photo marked.
TEST(GameStateContest, EntriesThatCannotBeMadeAreRefusedWithoutAFee) {
  struct Case {
    const char* what;
    bool viewed;
    bool sentBefore;
    f32 money;
  } cases[] = {{"no photo viewed", false, false, 100.0f},
               {"a second send", true, true, 100.0f},
               {"the fee beyond the money", true, false, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameScope game;
    game->Photos().CurrentBaby().name = "BABY";
    game->Photos().WorkPhoto().month = 3;
    ASSERT_TRUE(game->Photos().AddWorkPhoto());
    game->Baby().SetMoney(100.0f);
    game->Photos().SetMode(false);
    game->Photos().OpenCurrentBabyGroup();
    if (!c.viewed) game->Photos().Reset();  // the book emptied: nothing to view
    ASSERT_EQ(c.viewed, game->Photos().FindViewedBookPhoto() != nullptr);
    if (c.sentBefore) {
      ASSERT_TRUE(game->EnterContest());
    }
    game->Baby().SetMoney(c.money);
    const u8 sentFlags = game->GetContests().GetSentPhotoFlags();
    const Photo* photo = game->Photos().GetPhoto(0);
    const u8 photoFlags = photo ? photo->flags : 0;
    LogRecorder log;
    EXPECT_FALSE(game->EnterContest());
    ASSERT_EQ(1u, log.records().size());
    EXPECT_EQ('E', log.records()[0].severity);
    EXPECT_NE(std::string::npos, log.records()[0].text.find("EnterContest")) << log.records()[0].text;
    EXPECT_EQ(c.money, game->Baby().GetMoney());
    EXPECT_EQ(sentFlags, game->GetContests().GetSentPhotoFlags());
    if (photo) {
      EXPECT_EQ(photoFlags, photo->flags);
    }
  }
}

// ---------------------------------------------------------------------------
// Room objects (the templates of tests/data/game/gameroot/template)

namespace {

Actor* RoomActor(NodePool& pool, const char* name, u32 classId = CLASS_ENTITY) {
  Actor* a = pool.CreateActorFromTemplate(name, classId);
  EXPECT_NE(nullptr, a) << name;
  return a;
}

// Lists the entry's shop category on the inventory screen (in a room that
// shows it) and puts the cursor on the entry.
bool PointAt(GameState& g, s32 shop, s32 entry) {
  Inventory& inv = g.GetInventory();
  for (s32 room = 0; room < ROOM_COUNT; ++room) {
    inv.FillCategory(shop, g.Baby().GetMonth(), room, g.Baby().Body().GetTraits().gender + 1u);
    for (s32 i = 0; i < inv.GetListedCount(); ++i)
      if (inv.GetListedEntry(i) == entry) return inv.SelectPos(i) == i;
  }
  return false;
}

}  // namespace

// The entry under the cursor becomes the selection; the first active entity
// that shows its object gives the four reactions, which a later search that
// finds no actor clears.
TEST(GameStateRoomObjects, SelectedObjectsActorGivesTheReactions) {
  GameScope game;
  scenetest::CurrentPool cp;
  game->Baby().AddSeconds(30 * 86400);  // four months: the bear is listed
  Give(*game, 0, 0);  // rattle
  Give(*game, 0, 1);  // bear
  const s32 rattleEntry = game->GetInventory().FindEntry(Objects::Get(0, 0));
  const s32 bearEntry = game->GetInventory().FindEntry(Objects::Get(0, 1));
  RoomActor(cp.pool, "obj_rattle", CLASS_GENERIC);  // another class: not a room object
  Actor* rattle = RoomActor(cp.pool, "obj_rattle");
  Actor* shelf = RoomActor(cp.pool, "obj_bear_shelf");
  ASSERT_TRUE(rattle && shelf);

  struct Case {
    s32 entry;
    Actor* actor;
    u8 anims[4];
  } const cases[] = {{rattleEntry, rattle, {12, 40, 0, 0}}, {bearEntry, shelf, {5, 0, 0, 0}}};
  for (const Case& c : cases) {
    game->GetInventory().Select(-1);
    ASSERT_TRUE(PointAt(*game, 0, c.entry)) << c.entry;
    EXPECT_EQ(c.actor, game->FindSelectedObjActor()) << c.entry;
    EXPECT_EQ(c.entry, game->GetInventory().GetSelected());
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(c.anims[i], game->GetObjectReactionAnims()[i]) << c.entry << " " << i;
  }
  // The rattle leaves the room: no actor, no reactions (the bear's are gone).
  rattle->Deactivate();
  cp.pool.Update();
  ASSERT_TRUE(PointAt(*game, 0, rattleEntry));
  EXPECT_EQ(nullptr, game->FindSelectedObjActor());
  EXPECT_EQ(rattleEntry, game->GetInventory().GetSelected());
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(0, game->GetObjectReactionAnims()[i]) << i;
}

TEST(GameStateRoomObjects, ActorInventoryEntryAndPhotoObjects) {
  GameScope game;
  scenetest::CurrentPool cp;
  Give(*game, 0, 0);  // rattle; the milk (Food 0) is held from the start
  struct Case {
    const char* name;
    s32 entry;
  } const cases[] = {
      {"obj_rattle", game->GetInventory().FindEntry(Objects::Get(0, 0))},
      {"obj_milk", game->GetInventory().FindEntry(Objects::Get(1, 0))},
      {"obj_bear_bed", -1},  // the bear is not held
      {"obj_plain", -1},     // names no object
  };
  for (const Case& c : cases) {
    Actor* a = RoomActor(cp.pool, c.name);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(c.entry, game->GetActorInvEntry(a)) << c.name;
  }
  ASSERT_GE(cases[0].entry, 0);
  ASSERT_GE(cases[1].entry, 0);
  EXPECT_EQ(-1, game->GetActorInvEntry(nullptr));

  // Taking a photo: the held object is recorded by its kind; an object not
  // held answers 0 and records nothing.
  game->BeginPhotoRecord();
  Actor* rattle = RoomActor(cp.pool, "obj_rattle");
  Actor* milk = RoomActor(cp.pool, "obj_milk");
  Actor* bear = RoomActor(cp.pool, "obj_bear_bed");
  EXPECT_EQ(0, game->CheckPhotoHandObj(bear));
  EXPECT_EQ(-1, game->Photos().WorkPhoto().heldToy);
  EXPECT_EQ(1, game->CheckPhotoHandObj(rattle));
  EXPECT_EQ(0, game->Photos().WorkPhoto().heldToy);
  EXPECT_EQ(-1, game->Photos().WorkPhoto().roomObjects[3]);
  EXPECT_EQ(1, game->CheckPhotoHandObj(milk));
  EXPECT_EQ(0, game->Photos().WorkPhoto().roomObjects[3]);
  game->AddPhotoRoomObj(1);  // the bear stood in the room
  game->SetPhotoCloth(0);
  game->Photos().CurrentBaby().name = "BABY";
  ASSERT_TRUE(game->Photos().AddWorkPhoto());
  game->Photos().SetMode(false);
  game->Photos().OpenCurrentBabyGroup();

  // Viewing it: the photo answers, whatever the inventory holds now.
  game->GetInventory().Clear();
  game->SetPhotoView(1);
  game->SetRoomMode(ROOM_MODE_PHOTO);
  game->LoadViewedPhoto();
  EXPECT_EQ(1, game->CheckPhotoHandObj(rattle));  // its held toy
  EXPECT_EQ(1, game->CheckPhotoHandObj(milk));    // its held food
  EXPECT_EQ(0, game->CheckPhotoHandObj(bear));
  EXPECT_TRUE(game->WasObjInPhoto(bear));
  EXPECT_FALSE(game->WasObjInPhoto(rattle));
  EXPECT_FALSE(game->WasObjInPhoto(nullptr));
  Actor* plain = RoomActor(cp.pool, "obj_plain");
  EXPECT_FALSE(game->WasClothInPhoto(plain));
  Actor* clothes = RoomActor(cp.pool, "obj_mislinked");  // Clothes row 2
  EXPECT_FALSE(game->WasClothInPhoto(clothes));
  EXPECT_TRUE(game->ViewedPhotoHasHeldObj());
}

// ---------------------------------------------------------------------------
// Gender codes: the objects' "Sex" is 0 for both, 1 for a girl (gender 0), 2
// for a boy (gender 1): every validity test passes gender + 1, once. Each
// case below holds one object of each gender, so a code off by one either way
// picks the other gender's object or none.

namespace {

enum : s32 { kPinkPyjamas = 4, kBluePyjamas, kBow, kCap };  // Clothes rows

void SetGender(GameState& g, u8 gender) {
  BabyBody::Traits t = g.Baby().Body().GetTraits();
  t.gender = gender;
  g.Baby().Body().SetTraits(t);
}

}  // namespace

TEST(GameStateGender, NightWearAndWornObjectsFollowTheBabysGender) {
  struct Case {
    u8 gender;
    s32 pyjamas;  // the night wear the night puts on
    s32 worn;     // the worn object valid for the baby
  } const cases[] = {{0, kPinkPyjamas, kBow}, {1, kBluePyjamas, kCap}};
  for (const Case& c : cases) {
    GameScope game;
    SetGender(*game, c.gender);
    ASSERT_EQ(nullptr, game->GetInventory().GetInRoom(47));
    Give(*game, 3, kPinkPyjamas);
    Give(*game, 3, kBluePyjamas);
    game->StartNight();
    EXPECT_EQ(Objects::Get(3, c.pyjamas), game->GetInventory().GetInRoom(47)) << +c.gender;

    // A worn object of the other gender in the room does not count.
    const s32 other = c.worn == kBow ? kCap : kBow;
    Give(*game, 3, other);
    game->GetInventory().SetInvObjInRoom(game->GetInventory().FindEntry(Objects::Get(3, other)));
    game->UpdateWornClothFlags();
    EXPECT_EQ(0, game->GetClothInRoom()) << +c.gender;
    Give(*game, 3, c.worn);
    game->GetInventory().SetInvObjInRoom(game->GetInventory().FindEntry(Objects::Get(3, c.worn)));
    game->UpdateWornClothFlags();
    EXPECT_EQ(1, game->GetClothInRoom()) << +c.gender;
  }
}

// In photo view with no photo viewed the worn-cloth flags are both 0, not
// those of the photo being taken (which here wears a cloth).
TEST(GameStateGender, PhotoViewWithoutAViewedPhotoWearsNothing) {
  GameScope game;
  SetGender(*game, 1);
  BabyBody::Traits t = game->Baby().Body().GetTraits();
  t.fourth = 2;
  game->Baby().Body().SetTraits(t);
  Give(*game, 3, kCap);
  game->GetInventory().SetInvObjInRoom(game->GetInventory().FindEntry(Objects::Get(3, kCap)));
  game->UpdateWornClothFlags();
  ASSERT_EQ(1, game->GetClothInRoom());
  ASSERT_EQ(2, game->GetBodyMorph());
  ASSERT_EQ(nullptr, game->Photos().PeekViewedPhoto());
  game->Photos().GetViewedPhotoToEdit()->wornObject = static_cast<s8>(kCap);
  game->SetPhotoView(1);
  game->LoadViewedPhoto();
  game->UpdateWornClothFlags();
  EXPECT_EQ(0, game->GetClothInRoom());
  EXPECT_EQ(0, game->GetBodyMorph());
}

// A relative's gift must suit the baby: both relatives hold one gift, the
// pink pyjamas; the draw that brings it to a girl brings a boy money.
TEST(GameStateGender, ARelativesGiftSuitsTheBabysGender) {
  // What the visitor brings: 1 the pyjamas, 0 money, -1 anything else.
  auto visit = [](u8 gender, u32 seed) -> s32 {
    GameScope game;
    SetGender(*game, gender);
    for (s32 r = 1; r < FiguresDB::GetCount(); ++r) {
      Figures* row = FiguresDB::GetRow(r);
      for (s32& gift : row->gifts) gift = -1;
      row->gifts[3] = kPinkPyjamas;
      row->giftMask = 7;  // Toys, Food and Wellness: nothing left
    }
    GetRandom().Seed(seed);
    for (s32 time = 1; time <= 3; ++time) {
      SetStats(*game, 7);
      game->PickNannyAlert();
      game->UpdateAlertsAndVisits();
      SetStats(*game, 5);
      game->PickNannyAlert();
      if (time < 3) game->UpdateAlertsAndVisits();
    }
    EXPECT_EQ(FiguresDB::kAnnounced, game->Relatives().GetDoorState());
    const GameObject* gift = game->Relatives().GetGift();
    return gift == Objects::Get(3, kPinkPyjamas) ? 1 : gift ? -1 : 0;
  };
  s32 girlsGifts = 0;
  for (u32 seed = 1; seed <= 20; ++seed) {
    if (visit(0, seed) != 1) continue;
    ++girlsGifts;
    EXPECT_EQ(0, visit(1, seed)) << seed;  // money instead
  }
  EXPECT_GT(girlsGifts, 0);
}

// ---------------------------------------------------------------------------
// A new game's first alerts (the content's "Nanny" and doctor rows)

// A hungry or dirty baby gets the nanny's word; a sick one (Health 2) calls
// the doctor, whose bill for a baby at 3 in every other need a new game's
// money pays, with money left.
TEST(GameStateNewGame, OnlyASickBabyCallsTheDoctorAndANewGameCanPay) {
  struct Case {
    s32 stat;
    bool doctor;
  } const cases[] = {{BabyStats::kNourishment, false}, {BabyStats::kCleanliness, false},
                     {BabyStats::kEnergy, false},      {BabyStats::kHealth, true}};
  for (const Case& c : cases) {
    GameScope game;
    SetStats(*game, 3);
    game->Baby().Stats().Change(c.stat, -1, 0);  // 2: the alert of that need
    const f32 money = game->Baby().GetMoney();
    game->PickNannyAlert();
    game->UpdateAlertsAndVisits();
    EXPECT_EQ(c.doctor, game->Relatives().GetDoorState() == FiguresDB::kAnnounced) << c.stat;
    if (!c.doctor) continue;
    EXPECT_TRUE(game->IsVisitorDoctor());
    EXPECT_FALSE(game->Relatives().DoesRelativePay());
    EXPECT_FALSE(game->GetNanny().IsAway());
    const f32 bill = -game->Relatives().GetVisitMoney();
    EXPECT_GT(bill, 0.0f);
    EXPECT_LT(bill, money);
  }
}

// An activity without tools keeps none of the check before it: the bath
// after a nappy check uses up no nappies, the nap after a refused cleaning
// finds no empty tool slot.
TEST(GameStateActivity, AnActivityWithoutToolsTakesNoneOfAnEarlierCheck) {
  GameScope game;
  for (s32 id = kBathTub; id <= kHairDryer; ++id) Give(*game, 2, id, 2);
  ASSERT_EQ(1, game->CheckActivity(1, nullptr));
  ASSERT_EQ(5, game->GetToolCount());
  ASSERT_EQ(1, game->CheckActivity(10, nullptr));
  EXPECT_EQ(0, game->GetToolCount());
  const s32 nappies = game->GetInventory().GetQuantityOfObject(Objects::Get(2, kThermometer));
  game->UpdateBabyStatusAfterMinigame(10, 1);
  EXPECT_EQ(nappies, game->GetInventory().GetQuantityOfObject(Objects::Get(2, kThermometer)));

  LogRecorder log;
  SetStats(*game, 5);
  ASSERT_EQ(0, game->CheckActivity(0, nullptr));  // no nappies, towel nor nappy cream
  ASSERT_EQ(1, game->CheckActivity(5, nullptr));
  game->UpdateBabyStatusAfterMinigame(5, 1);
  EXPECT_FALSE(log.Contains("toolsInUse NONE"));
}
