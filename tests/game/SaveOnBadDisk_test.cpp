// The save as a player meets a bad disk: a save file that went bad between
// two games, a save folder that cannot be written, a disk that is full when
// the player saves. Each time the game goes on, says what is wrong (a
// message box asks retry or cancel, one error line names the card and the
// reason) and keeps the earlier save: its bytes stay on the disk and it
// loads back. The game runs as in the other save scenarios (menus and the
// save level, one card across game objects); the bad disks are made in a
// forked child (FullDisk, ReadOnlyFolder).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MsgBoxMgr.h"
#include "game/model/GameText.h"
#include "tests/game/GameStateFixture.h"
#include "tests/game/SaveFlowKit.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

using gamestate_test::GameScope;
using savetest::BoxAnswers;
using savetest::LevelRequests;
using savetest::ReadCard;
using savetest::RunSaveLevel;

namespace {

const char* const kLoadLevels = "Room_Romper|Menu_Loaded|Menu_NoGame|Menu_NoPhotos";
// The menu actions the slot menus use: a slot's button loads it (or starts
// a new game in a free one), a pick makes a slot current for the save.
enum : s32 { kLoadSlot0 = 6, kLoadSlot1 = 7, kPickSlot0 = 9, kPickSlot1 = 10, kSave = 13, kStartUp = 80 };

void Act(s32 index, const char* p) { Menu_GetActionCallback(index)(nullptr, p); }

// A menu action that runs through the save level; the level it left for
// ("" when it never left).
std::string ThroughSaveLevel(GameState& game, BoxAnswers& boxes, s32 action, const char* p) {
  Act(action, p);
  u8 secondPass = 0;
  if (RunSaveLevel(game, boxes, secondPass) <= 0) return "";
  LevelRequests::Settle();
  return LevelRequests::Last();
}

// Picks a slot in the slot menu (it becomes the current one).
void PickSlot(s32 pick) {
  Act(pick, "Menu_SaveSlot");
  LevelRequests::Settle();
}

// A game that names its baby and saves it into slot 0 of the card in folder.
bool SaveEarlierGame(const std::string& folder, const char* name) {
  LevelRequests levels;
  GameScope game({}, "gameroot", folder);
  BoxAnswers boxes;
  if (ThroughSaveLevel(*game, boxes, kStartUp, "Menu_Slots") != "Menu_Slots") return false;
  game->Baby().SetName(name);
  PickSlot(kPickSlot0);
  return ThroughSaveLevel(*game, boxes, kSave, "Room_Romper") == "Room_Romper" &&
         game->SaveFlow().LastOperationOk();
}

// The player's way when no save can be written: yes to every question and
// cancel to every retry through the start-up, then a save of a new baby into
// slot 0. "" when the save level came to rest each time and the save did not
// claim success, otherwise what went wrong.
std::string StartAndSaveAnsweringYes(GameState& game) {
  BoxAnswers boxes;
  for (const char* key : {"WII_FIRSTALLOCATION", "WII_REALLOCATION", "WII_NEW_SAVE", "WII_RETRY_SAVE",
                          "WII_CONFIRM_DELETE", "WII_LOAD_NOT_FOUND"})
    boxes.Set(key, MSGBOX_CODE_YES);
  boxes.Set("WII_NAND_07", MSGBOX_CODE_CANCEL);
  if (ThroughSaveLevel(game, boxes, kStartUp, "Menu_Slots").empty()) return "the start-up never ended";
  game.Baby().SetName("New");
  PickSlot(kPickSlot0);
  if (ThroughSaveLevel(game, boxes, kSave, "Room_Romper").empty()) return "the save never ended";
  if (game.SaveFlow().GetMode() != GameSaveUI::IDLE) return "the flow did not come to rest";
  if (game.SaveFlow().LastOperationOk()) return "the save claimed success";
  return "";
}

// The player's way on a card whose folder refuses the next write: start the
// game, see slot 0 (the earlier baby), save a new baby into slot 1, see the
// save fail and cancel its retry; then load slot 0. "" when all of it held.
std::string SaveIsRefusedAndTheEarlierSaveStays(const std::string& folder, const std::string& reason) {
  LevelRequests levels;
  GameScope game({}, "gameroot", folder);
  BoxAnswers boxes;
  if (ThroughSaveLevel(*game, boxes, kStartUp, "Menu_Slots") != "Menu_Slots") return "the start-up did not end";
  if (std::string(game->SaveFlow().GetHeader(0).name.c_str()) != "OLD") return "slot 0 does not show the earlier baby";
  const std::vector<u8> before = ReadCard();
  const std::string listing = FolderListing(folder);

  game->Baby().SetName("New");
  PickSlot(kPickSlot1);
  boxes.ClearShown();
  boxes.Set("WII_NAND_07", MSGBOX_CODE_CANCEL);
  LogRecorder log;
  if (ThroughSaveLevel(*game, boxes, kSave, "Room_Romper") != "Room_Romper") return "the save level never left";
  if (boxes.Shown() != std::vector<std::string>({"WII_NAND_09", "WII_NAND_07"})) {
    std::string shown;
    for (const std::string& s : boxes.Shown()) shown += s + " ";
    return "boxes shown: " + shown;
  }
  if (game->SaveFlow().GetMode() != GameSaveUI::IDLE) return "the flow did not come to rest";
  if (game->SaveFlow().LastOperationOk()) return "the save claimed success";
  if (!log.Contains(savetest::CardPath(), 'E') || !log.Contains(reason, 'E'))
    return "no error line naming " + savetest::CardPath() + " and \"" + reason + "\"";
  if (ReadCard() != before) return "the card's bytes changed";
  if (FolderListing(folder) != listing) return "the folder holds " + FolderListing(folder) + ", was " + listing;

  boxes.Clear("WII_NAND_07");
  if (ThroughSaveLevel(*game, boxes, kLoadSlot0, kLoadLevels) != "Menu_Loaded") return "slot 0 did not load";
  if (std::string(game->Baby().GetName()) != "OLD") return std::string("slot 0 loaded ") + game->Baby().GetName();
  return "";
}

TEST(SaveOnBadDisk, AFullDiskAtSaveTimeAsksRetryOrCancelAndKeepsTheEarlierSave) {
  for (const FullDiskKind kind : {FULL_DISK_FSIZE, FULL_DISK_TMPFS}) {
    SCOPED_TRACE(FullDiskName(kind));
    // The earlier game is saved while the disk has room. A file-size limit
    // lets the card that is there stay; a full tmpfs holds the card and no
    // byte more (12 KiB: the card's 9016 bytes take its three pages).
    bool saved = false;
    const FullDiskRun run = RunOnFullDisk(
        kind, kind == FULL_DISK_TMPFS ? 12288 : 4096,
        [&](const std::string& full, const std::string& scratch) -> std::string {
          std::string folder = scratch;
          if (kind == FULL_DISK_TMPFS) {
            if (!WriteText(full + "/Dorvelkin.sav", ReadAll(scratch + "/Dorvelkin.sav")))
              return "the earlier card does not fit the tmpfs";
            folder = full;
          }
          return SaveIsRefusedAndTheEarlierSaveStays(folder, FullDiskReason(kind));
        },
        [&](const std::string& scratch) { saved = SaveEarlierGame(scratch, "Old"); });
    ASSERT_TRUE(saved);
    if (!run.available) {
      std::printf("skipped %s: %s\n", FullDiskName(kind), run.failure.c_str());
      continue;
    }
    EXPECT_EQ(run.failure, "");
  }
}

TEST(SaveOnBadDisk, AReadOnlySaveFolderAsksRetryOrCancelAndKeepsTheEarlierSave) {
  for (const ReadOnlyKind kind : {READ_ONLY_MODE, READ_ONLY_MOUNT}) {
    SCOPED_TRACE(ReadOnlyName(kind));
    TempDir folder;
    ASSERT_TRUE(SaveEarlierGame(folder.path, "Old"));
    const ReadOnlyRun run = RunWithReadOnlyFolder(kind, folder.path, [&]() {
      return SaveIsRefusedAndTheEarlierSaveStays(folder.path, ReadOnlyReason(kind));
    });
    if (!run.available) {
      std::printf("skipped %s: %s\n", ReadOnlyName(kind), run.failure.c_str());
      continue;
    }
    EXPECT_EQ(run.failure, "");
  }
}

// A save file that went bad between two games (cut short, its marker lost,
// a slot's bytes changed, overwritten by something else, emptied): the next
// start says so in one error line naming the file, keeps the bad file aside
// byte for byte, and plays on a new card that holds every slot of the bad
// one that is there whole and passes its own checks. A box tells the player
// which slots were lost; the new card saves and loads.
TEST(SaveOnBadDisk, ADamagedSaveFileIsKeptAsideItsWholeSlotsKeptAndThePlayerTold) {
  struct Case {
    const char* name;
    const char* told;  // in the error line
    std::vector<u8> (*damage)(const std::vector<u8>& card);
    const char* box;   // the box that tells the player
    bool oldKept;      // slot 0, the earlier game, is there after
  };
  const Case cases[] = {
      {"cut short", "only 4508 of 9016 bytes",
       [](const std::vector<u8>& card) { return std::vector<u8>(card.begin(), card.begin() + card.size() / 2); },
       "WII_CARD_REPAIRED_4", true},
      {"short by its last byte", "only 9015 of 9016 bytes",
       [](const std::vector<u8>& card) { return std::vector<u8>(card.begin(), card.end() - 1); },
       "WII_CARD_REPAIRED_0", true},
      {"short by its marker", "only 9012 of 9016 bytes",
       [](const std::vector<u8>& card) { return std::vector<u8>(card.begin(), card.end() - 4); },
       "WII_CARD_REPAIRED_0", true},
      {"marker lost and slot 1 changed", "no card marker at its end",
       [](const std::vector<u8>& card) {
         std::vector<u8> out = card;
         out[out.size() - 4] = 'X';
         out[100] ^= 0x10;
         return out;
       },
       "WII_CARD_REPAIRED_1", false},
      {"overwritten", "no card marker at its end",
       [](const std::vector<u8>& card) {
         std::vector<u8> noise(card.size());
         u32 seed = 7;
         for (u8& b : noise) b = static_cast<u8>((seed = seed * 1664525u + 1013904223u) >> 24);
         return noise;
       },
       "WII_CARD_REPAIRED_7", false},
      {"emptied", "only 0 of 9016 bytes", [](const std::vector<u8>&) { return std::vector<u8>(); },
       "WII_CARD_REPAIRED_7", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    ASSERT_TRUE(SaveEarlierGame(folder.path, "Old"));
    const std::string card = folder.At("Dorvelkin.sav");
    const std::string earlier = ReadAll(card);
    const std::vector<u8> damaged = c.damage(std::vector<u8>(earlier.begin(), earlier.end()));
    ASSERT_TRUE(WriteText(card, std::string(damaged.begin(), damaged.end())));

    LevelRequests levels;
    LogRecorder log;
    GameScope game({}, "gameroot", folder.path);
    BoxAnswers boxes;
    boxes.Set(c.box, MSGBOX_CODE_OK);
    EXPECT_EQ("Menu_Slots", ThroughSaveLevel(*game, boxes, kStartUp, "Menu_Slots"));
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(c.box, boxes.Shown().front());
    EXPECT_NE(std::string(GameText::Get(c.box) ? GameText::Get(c.box) : ""), "");
    EXPECT_TRUE(log.Contains(card + ": the save card is damaged (" + c.told + "): kept as " + card + ".bad", 'E'));
    EXPECT_EQ(FolderListing(folder.path), "Dorvelkin.sav Dorvelkin.sav.bad");
    EXPECT_EQ(ReadAll(card + ".bad"), std::string(damaged.begin(), damaged.end()));
    EXPECT_EQ(c.oldKept ? 0 : 1, game->SaveFlow().GetHeader(0).empty);
    if (c.oldKept) {
      EXPECT_STREQ("OLD", game->SaveFlow().GetHeader(0).name.c_str());
      // The slot kept is the earlier save byte for byte.
      EXPECT_EQ(ReadAll(card).substr(0, savetest::kRegion), earlier.substr(0, savetest::kRegion));
    }
    for (s32 slot = 1; slot < GameSave::kSlots; ++slot) EXPECT_EQ(1, game->SaveFlow().GetHeader(slot).empty);
    if (c.oldKept) {
      game->Baby().SetName("Other");
      EXPECT_EQ("Menu_Loaded", ThroughSaveLevel(*game, boxes, kLoadSlot0, kLoadLevels));
      EXPECT_STREQ("OLD", game->Baby().GetName());
    }

    // The new card takes a save, which loads back.
    game->Baby().SetName("Fresh");
    PickSlot(kPickSlot1);
    EXPECT_EQ("Room_Romper", ThroughSaveLevel(*game, boxes, kSave, "Room_Romper"));
    EXPECT_TRUE(game->SaveFlow().LastOperationOk());
    game->Baby().SetName("Other");
    EXPECT_EQ("Menu_Loaded", ThroughSaveLevel(*game, boxes, kLoadSlot1, kLoadLevels));
    EXPECT_STREQ("FRESH", game->Baby().GetName());
    EXPECT_EQ(ReadAll(card + ".bad"), std::string(damaged.begin(), damaged.end()));
    // The box is told once: a second start-up of the same game asks nothing.
    boxes.ClearShown();
    EXPECT_EQ("Menu_Slots", ThroughSaveLevel(*game, boxes, kStartUp, "Menu_Slots"));
    EXPECT_FALSE(boxes.WasShown(c.box));
  }
}

// A game that ends before its first start-up (the player quits at the
// title, or the game is killed) has not told the player what the repair
// lost: the next game's start-up does, first, and the one after that says
// nothing more. Until it is told, the news waits in a note beside the card.
TEST(SaveOnBadDisk, ARepairIsToldAtTheNextStartUpWhenTheGameEndedBeforeTellingIt) {
  TempDir folder;
  ASSERT_TRUE(SaveEarlierGame(folder.path, "Old"));
  const std::string card = folder.At("Dorvelkin.sav");
  const std::string earlier = ReadAll(card);
  ASSERT_TRUE(WriteText(card, earlier.substr(0, earlier.size() / 2)));
  {
    // The first game: the card is remade, and the game ends at the title.
    LevelRequests levels;
    GameScope game({}, "gameroot", folder.path);
  }
  EXPECT_EQ(FolderListing(folder.path), "Dorvelkin.sav Dorvelkin.sav.bad Dorvelkin.sav.rescue");
  const std::string remade = ReadAll(card);
  for (const char* told : {"WII_CARD_REPAIRED_4", ""}) {
    SCOPED_TRACE(*told ? "the next game" : "the game after");
    LevelRequests levels;
    GameScope game({}, "gameroot", folder.path);
    BoxAnswers boxes;
    boxes.Set("WII_CARD_REPAIRED_4", MSGBOX_CODE_OK);
    EXPECT_EQ("Menu_Slots", ThroughSaveLevel(*game, boxes, kStartUp, "Menu_Slots"));
    if (*told) {
      ASSERT_FALSE(boxes.Shown().empty());
      EXPECT_EQ(told, boxes.Shown().front());
    } else {
      EXPECT_FALSE(boxes.WasShown("WII_CARD_REPAIRED_4"));
    }
    EXPECT_STREQ("OLD", game->SaveFlow().GetHeader(0).name.c_str());
    EXPECT_EQ(FolderListing(folder.path), "Dorvelkin.sav Dorvelkin.sav.bad");
    EXPECT_EQ(ReadAll(card), remade);
  }
}

// A save file that went bad in a folder that takes no writes cannot be kept
// aside: it is left alone, byte for byte, whatever the player answers; the
// start-up and a save come to rest with their questions, nothing written.
TEST(SaveOnBadDisk, ADamagedSaveFileInAReadOnlyFolderIsLeftAloneWhateverThePlayerAnswers) {
  TempDir folder;
  ASSERT_TRUE(SaveEarlierGame(folder.path, "Old"));
  const std::string card = folder.At("Dorvelkin.sav");
  const std::string earlier = ReadAll(card);
  const std::string damaged = earlier.substr(0, earlier.size() / 2);
  ASSERT_TRUE(WriteText(card, damaged));
  const ReadOnlyRun run = RunWithReadOnlyFolder(READ_ONLY_MODE, folder.path, [&]() -> std::string {
    LevelRequests levels;
    LogRecorder log;
    GameScope game({}, "gameroot", folder.path);
    if (!log.Contains(card + ": the save card is damaged (only 4508 of 9016 bytes) and cannot be kept aside (" +
                          ReadOnlyReason(READ_ONLY_MODE) + ")",
                      'E'))
      return "no error line naming the card, the damage and the reason";
    if (const std::string failure = StartAndSaveAnsweringYes(*game); !failure.empty()) return failure;
    if (ReadAll(card) != damaged) return "the damaged file changed";
    if (FolderListing(folder.path) != "Dorvelkin.sav") return "the folder holds " + FolderListing(folder.path);
    return "";
  });
  ASSERT_TRUE(run.available) << run.failure;
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(ReadAll(card), damaged);
}

// The very first start on a disk with no room: the new card cannot be made.
// The game says so (one error line naming the card and the reason), its
// start-up and a save come to rest whatever the player answers, and no
// half-written file stays behind.
TEST(SaveOnBadDisk, AFirstStartOnAFullDiskTellsItAndLeavesNothingBehind) {
  for (const FullDiskKind kind : {FULL_DISK_FSIZE, FULL_DISK_TMPFS}) {
    SCOPED_TRACE(FullDiskName(kind));
    const FullDiskRun run = RunOnFullDisk(kind, 4096, [&](const std::string& full, const std::string&) -> std::string {
      LevelRequests levels;
      LogRecorder log;
      GameScope game({}, "gameroot", full);
      if (!log.Contains(full + "/Dorvelkin.sav", 'E') || !log.Contains(FullDiskReason(kind), 'E'))
        return "no error line naming the card and the reason";
      if (const std::string failure = StartAndSaveAnsweringYes(*game); !failure.empty()) return failure;
      if (!FolderListing(full).empty()) return "left in the folder: " + FolderListing(full);
      return "";
    });
    if (!run.available) {
      std::printf("skipped %s: %s\n", FullDiskName(kind), run.failure.c_str());
      continue;
    }
    EXPECT_EQ(run.failure, "");
  }
}

}  // namespace
