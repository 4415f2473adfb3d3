// The save of a played game through the menus and the save level, on one
// save card across game objects: a game with photos played some days and
// saved to slot 2 in two passes leaves the other slots as they were; a fresh
// game object reads it back and saves it again bit for bit; a flipped byte
// shows the slot damaged and its load asks retry or cancel without touching
// card or game; a card that refuses writes keeps the old save; without the
// message boxes nothing is deleted or allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MsgBoxMgr.h"
#include "game/model/GameText.h"
#include "tests/game/GameStateFixture.h"
#include "tests/game/SaveFlowKit.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

using gamestate_test::GameScope;
using gamestate_test::RunRoomSeconds;
using savetest::BoxAnswers;
using savetest::LevelRequests;
using savetest::ReadCard;
using savetest::RunSaveLevel;
using savetest::Slot;
using savetest::SlotChecksum;

namespace {

const char* const kLoadLevels = "Room_Romper|Menu_Loaded|Menu_NoGame|Menu_NoPhotos";

void Act(s32 index, const char* p) { Menu_GetActionCallback(index)(nullptr, p); }

// A menu action that starts a save-level operation, then the save level's
// frames until it has left; the level it left for.
std::string ThroughSaveLevel(GameState& game, BoxAnswers& boxes, s32 action, const char* p, u8* pass = nullptr) {
  const size_t before = savetest::Entered().size();
  Act(action, p);
  u8 secondPass = 0;
  EXPECT_GT(RunSaveLevel(game, boxes, secondPass), 0);
  if (pass) *pass = secondPass;
  LevelRequests::Settle();
  const std::vector<std::string>& entered = savetest::Entered();
  EXPECT_TRUE(entered.size() > before && entered[before] == "Menu_SaveGameProcess");
  return LevelRequests::Last();
}

// A slot's save button (its menu action) pressed, then the save level run
// through; the level it left for.
std::string SaveToSlot(GameState& game, BoxAnswers& boxes, s32 slotAction, u8* pass = nullptr) {
  Act(slotAction, "Menu_SaveSlot");
  LevelRequests::Settle();
  return ThroughSaveLevel(game, boxes, 13, "Room_Romper", pass);
}

void StartUp(GameState& game, BoxAnswers& boxes) {
  EXPECT_EQ("Menu_Slots", ThroughSaveLevel(game, boxes, 80, "Menu_Slots"));
}

// Some days of play: room time, pending time, nights, shopping and photos.
void PlayDays(GameState& g, s32 days) {
  PhotoBook& book = g.Photos();
  book.CurrentBaby().name = g.Baby().GetName();
  book.CurrentBaby().traits = g.Baby().Body().GetTraits();
  for (s32 day = 0; day < days; ++day) {
    RunRoomSeconds(g, 40.0f);
    g.Baby().Stats().Change(BabyStats::kHappiness, 2, 8);
    g.GetInventory().AddObj(Objects::Get(0, day % 3), 0, 1);
    g.Baby().AddMoney(-1.25f);
    g.SetRoomDirt(day % ROOM_COUNT, 0.1f * static_cast<f32>(day + 2));
    book.WorkPhoto().date = g.Baby().GetClock();
    book.WorkPhoto().month = static_cast<u8>(g.Baby().GetMonth());
    book.WorkPhoto().room = static_cast<u8>(g.GetRoom());
    book.WorkPhoto().comment = day == 1 ? "FIRST STEPS" : "";
    ASSERT_TRUE(book.AddWorkPhoto());
    g.SetPendingTime(6 * 3600);
    g.ApplyPendingTime(1);
    g.StartNight();
  }
  g.GetNanny().SetTutorialDone(5, true);
  g.GetContests().SetSentPhotoFlags(1);
  g.SetMusicVolume(90);
}

}  // namespace

TEST(GameSaveScenario, APlayedGameSavesToSlotTwoAndLoadsBackBitForBit) {
  TempDir card;
  LevelRequests levels;
  std::vector<u8> fresh, saved;
  f32 money = 0.0f;
  s32 photos = 0, entries = 0;
  {
    GameScope game({}, "gameroot", card.path);
    BoxAnswers boxes;
    StartUp(*game, boxes);
    EXPECT_EQ(std::vector<std::string>({"WII_LOADING"}), boxes.Shown());
    fresh = ReadCard();
    ASSERT_EQ(9016u, fresh.size());
    game->Baby().SetName("Lou");
    PlayDays(*game, 4);
    money = game->Baby().GetMoney();
    photos = game->Photos().GetPhotoCount();
    entries = game->GetInventory().GetCount();
    ASSERT_EQ(4, photos);
    u8 pass = 0;
    EXPECT_EQ("Room_Romper", SaveToSlot(*game, boxes, 11, &pass));  // slot 2
    EXPECT_EQ(1, pass);
    saved = ReadCard();
    ASSERT_EQ(fresh.size(), saved.size());
    EXPECT_EQ(Slot(fresh, 0), Slot(saved, 0));
    EXPECT_EQ(Slot(fresh, 1), Slot(saved, 1));
    EXPECT_NE(Slot(fresh, 2), Slot(saved, 2));
    EXPECT_EQ(std::vector<u8>(fresh.end() - 4, fresh.end()), std::vector<u8>(saved.end() - 4, saved.end()));
  }
  GameScope game({}, "gameroot", card.path);
  BoxAnswers boxes;
  StartUp(*game, boxes);
  const GameSave::SlotHeader& h = game->SaveFlow().GetHeader(2);
  EXPECT_EQ(0, h.empty);
  EXPECT_STREQ("LOU", h.name.c_str());
  EXPECT_EQ(1, game->SaveFlow().GetHeader(0).empty);
  u8 pass = 0;
  EXPECT_EQ("Menu_Loaded", ThroughSaveLevel(*game, boxes, 8, kLoadLevels, &pass));
  EXPECT_EQ(1, pass);
  // The slot's name, the baby's in capitals, is the name saved.
  EXPECT_STREQ("LOU", game->Baby().GetName());
  EXPECT_FLOAT_EQ(money, game->Baby().GetMoney());
  EXPECT_EQ(photos, game->Photos().GetPhotoCount());
  EXPECT_EQ(entries, game->GetInventory().GetCount());
  EXPECT_TRUE(game->GetNanny().IsTutorialDone(5));
  EXPECT_EQ(90, game->GetMusicVolume());
  // Saved again (the clock is fixed): the same bytes.
  EXPECT_EQ("Room_Romper", ThroughSaveLevel(*game, boxes, 13, "Room_Romper", &pass));
  EXPECT_EQ(1, pass);
  EXPECT_EQ(saved, ReadCard());
}

TEST(GameSaveScenario, AFlippedByteShowsTheSlotDamagedAndItsLoadChangesNothing) {
  TempDir card;
  LevelRequests levels;
  {
    GameScope game({}, "gameroot", card.path);
    BoxAnswers boxes;
    StartUp(*game, boxes);
    game->Baby().SetName("Lou");
    PlayDays(*game, 2);
    SaveToSlot(*game, boxes, 11);
  }
  std::vector<u8> bytes = ReadCard();
  bytes[2 * savetest::kRegion + 100] ^= 0x04;
  savetest::WriteCard(bytes);

  GameScope game({}, "gameroot", card.path);
  BoxAnswers boxes;
  StartUp(*game, boxes);
  EXPECT_EQ(0, game->SaveFlow().GetHeader(2).empty);
  EXPECT_EQ(1, game->SaveFlow().GetHeader(2).damaged);
  EXPECT_EQ(std::string(GameText::Get("SLOT_DAMAGED")), Menu_GetTextCallback(40)(nullptr));
  EXPECT_EQ(0, Menu_GetDisableCallback(27)(2));  // the damaged slot's own button
  const std::string babyName = game->Baby().GetName();
  const f32 money = game->Baby().GetMoney();

  // Retry asks again; cancel ends it.
  boxes.ClearShown();
  boxes.Set("WII_NAND_07", MSGBOX_CODE_RETRY);
  Act(8, kLoadLevels);
  u8 pass = 0;
  s32 asked = 0;
  for (s32 i = 0; i < 400 && asked < 2; ++i) {
    savetest::SaveLevelFrame(*game, boxes, pass);
    asked = static_cast<s32>(std::count(boxes.Shown().begin(), boxes.Shown().end(), "WII_NAND_07"));
  }
  EXPECT_EQ(2, asked);
  boxes.Set("WII_NAND_07", MSGBOX_CODE_CANCEL);
  EXPECT_GT(RunSaveLevel(*game, boxes, pass), 0);
  LevelRequests::Settle();
  EXPECT_EQ("Menu_NoGame", LevelRequests::Last());
  EXPECT_EQ(0, pass);
  EXPECT_EQ(bytes, ReadCard());
  EXPECT_EQ(babyName, game->Baby().GetName());
  EXPECT_FLOAT_EQ(money, game->Baby().GetMoney());
  EXPECT_EQ(0, game->Photos().GetPhotoCount());
  EXPECT_FALSE(boxes.WasShown("WII_CONFIRM_DELETE"));

  // Without message boxes the load of the damaged slot ends at rest and
  // nothing is deleted or allocated.
  MsgBoxMgr::UnloadGUIs();
  LogRecorder log;
  Act(8, kLoadLevels);
  EXPECT_GT(RunSaveLevel(*game, boxes, pass), 0);
  EXPECT_EQ(GameSaveUI::IDLE, game->SaveFlow().GetMode());
  EXPECT_TRUE(log.Contains("no box to ask retry or cancel with", 'W'));
  EXPECT_EQ(bytes, ReadCard());
}

// Damage that the slot's checksum byte and the streams' XOR trailers cannot
// see (the same bit flipped in two bytes) is caught by the slot's CRC-32
// seal: the slot shows damaged and does not load. A slot saved before the
// seal existed (zeros in its place) loads as it did; its next save seals it.
TEST(GameSaveScenario, TwoFlippedBitsShowTheSlotDamagedAndASlotSavedBeforeTheSealLoads) {
  const u32 kSeal = GameSave::kSealOffset;
  TempDir card;
  LevelRequests levels;
  {
    GameScope game({}, "gameroot", card.path);
    BoxAnswers boxes;
    StartUp(*game, boxes);
    game->Baby().SetName("Lou");
    game->Baby().SetMoney(100.0f);
    SaveToSlot(*game, boxes, 11);
  }
  const std::vector<u8> saved = ReadCard();
  const u32 slot2 = 2 * savetest::kRegion;
  ASSERT_EQ(std::string("CRC1"), std::string(saved.begin() + slot2 + kSeal, saved.begin() + slot2 + kSeal + 4));

  struct Flip {
    u32 at;  // in the slot
    u8 bits;
  };
  struct Case {
    const char* name;
    std::vector<Flip> flips;
  } const cases[] = {
      {"bit 3 of bytes 44 and 45 (the money)", {{44, 0x08}, {45, 0x08}}},
      {"bit 7 of the two marker bytes", {{0, 0x80}, {1, 0x80}}},
      {"a photo byte and the seal's tag", {{1000, 0x01}, {kSeal, 0x01}}},
      {"two bits of the stored CRC", {{kSeal + 4, 0x01}, {kSeal + 5, 0x01}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> bytes = saved;
    for (const Flip& f : c.flips) bytes[slot2 + f.at] ^= f.bits;
    // The slot's checksum byte still matches: only the seal sees it.
    ASSERT_EQ(SlotChecksum(bytes, 2), bytes[slot2 + savetest::kRegion - 1]);
    savetest::WriteCard(bytes);
    GameScope game({}, "gameroot", card.path);
    BoxAnswers boxes;
    LogRecorder log;
    StartUp(*game, boxes);
    EXPECT_EQ(0, game->SaveFlow().GetHeader(2).empty);
    EXPECT_EQ(1, game->SaveFlow().GetHeader(2).damaged);
    EXPECT_TRUE(log.Contains("fails its CRC-32 seal", 'E'));
    EXPECT_EQ(bytes, ReadCard());
  }

  // The card as a game without the seal wrote it: zeros in the seal's place
  // and the checksum byte to match.
  std::vector<u8> old = saved;
  std::fill(old.begin() + slot2 + kSeal, old.begin() + slot2 + kSeal + 8, 0);
  old[slot2 + savetest::kRegion - 1] = SlotChecksum(old, 2);
  savetest::WriteCard(old);
  GameScope game({}, "gameroot", card.path);
  BoxAnswers boxes;
  StartUp(*game, boxes);
  EXPECT_EQ(0, game->SaveFlow().GetHeader(2).damaged);
  EXPECT_STREQ("LOU", game->SaveFlow().GetHeader(2).name.c_str());
  game->Baby().SetMoney(5.0f);
  EXPECT_EQ("Menu_Loaded", ThroughSaveLevel(*game, boxes, 8, kLoadLevels));
  EXPECT_FLOAT_EQ(100.0f, game->Baby().GetMoney());
  EXPECT_EQ("Room_Romper", ThroughSaveLevel(*game, boxes, 13, "Room_Romper"));
  EXPECT_EQ(saved, ReadCard());
}

TEST(GameSaveScenario, ACardThatRefusesWritesKeepsTheOldSave) {
  TempDir card;
  LevelRequests levels;
  GameScope game({}, "gameroot", card.path);
  BoxAnswers boxes;
  StartUp(*game, boxes);
  game->Baby().SetName("Old");
  SaveToSlot(*game, boxes, 9);
  const std::vector<u8> before = ReadCard();
  game->Baby().SetName("New");
  boxes.ClearShown();
  boxes.Set("WII_NAND_07", MSGBOX_CODE_CANCEL);
  struct Refuse {
    Refuse() { EEPROM_File::SetCardWriter([](const char*, const u8*, u32) { return false; }); }
    ~Refuse() { EEPROM_File::SetCardWriter(nullptr); }
  } refuse;
  LogRecorder log;
  EXPECT_EQ("Room_Romper", ThroughSaveLevel(*game, boxes, 13, "Room_Romper"));
  EXPECT_EQ(std::vector<std::string>({"WII_NAND_09", "WII_NAND_07"}), boxes.Shown());
  EXPECT_EQ(GameSaveUI::IDLE, game->SaveFlow().GetMode());
  EXPECT_EQ(before, ReadCard());
  // A save the card refused is never told done.
  EXPECT_FALSE(log.Contains("save done"));
}

// The text after "Game summary: " of the log's lines that hold it, in order.
static std::vector<std::string> Summaries(const LogRecorder& log) {
  std::vector<std::string> out;
  for (const LogRecord& r : log.records()) {
    const size_t at = r.text.find("Game summary: ");
    if (at != std::string::npos) out.push_back(r.text.substr(at));
  }
  return out;
}

// The save and its load each log the game in one line, the same line; the
// save is told done once both of its passes are on the card.
TEST(GameSaveScenario, TheSaveAndItsLoadLogTheSameSummary) {
  TempDir card;
  LevelRequests levels;
  std::vector<std::string> saved;
  {
    GameScope game({}, "gameroot", card.path);
    BoxAnswers boxes;
    StartUp(*game, boxes);
    game->Baby().SetName("ANN");
    PlayDays(*game, 2);
    game->Baby().Stats().Change(BabyStats::kEnergy, -3, 1);
    LogRecorder log;
    SaveToSlot(*game, boxes, 9);  // slot 0
    saved = Summaries(log);
    ASSERT_EQ(1u, saved.size());
    EXPECT_EQ(0u, saved[0].find("Game summary: name \"ANN\" phase 0 age "));
    char stats[64];
    const BabyStats& st = game->Baby().Stats();
    std::snprintf(stats, sizeof stats, " stats %d %d %d %d %d %d ", st.Get(0), st.Get(1), st.Get(2), st.Get(3),
                  st.Get(4), st.Get(5));
    EXPECT_NE(std::string::npos, saved[0].find(stats)) << saved[0];
    s32 whole = 0, cents = 0;
    BabyData::SplitMoney(game->Baby().GetMoney(), &whole, &cents);
    ASSERT_NE(0, cents);  // the cents are kept
    char money[64];
    std::snprintf(money, sizeof money, " money %d.%02d inventory %d", whole, cents, game->GetInventory().GetCount());
    EXPECT_NE(std::string::npos, saved[0].find(money)) << saved[0];
    EXPECT_EQ(1, std::count_if(log.records().begin(), log.records().end(), [](const LogRecord& r) {
                return r.text.find("save done: 'baby1.bin'") != std::string::npos;
              }));
  }
  GameScope game({}, "gameroot", card.path);
  BoxAnswers boxes;
  LogRecorder log;
  StartUp(*game, boxes);
  EXPECT_TRUE(Summaries(log).empty());  // reading the slots' headers loads no game
  EXPECT_EQ("Menu_Loaded", ThroughSaveLevel(*game, boxes, 6, kLoadLevels));
  EXPECT_EQ(saved, Summaries(log));
  EXPECT_FALSE(log.Contains("save done"));
}
