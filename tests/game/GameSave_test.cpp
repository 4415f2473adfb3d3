// The save format of a slot, written and read by the game object on the
// game root: the block layout, the fields of the game state, the header,
// and loads that are refused without changing the game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/GameString.h"
#include "game/model/GameSave.h"
#include "game/model/SaveFields.h"
#include "tests/game/GameStateFixture.h"
#include "tests/game/SaveFlowKit.h"
#include "tests/support/Recorders.h"

using gamestate_test::GameScope;

namespace {

// Bits a field of the stream takes: n counts the values from min to max, and w is the smallest
// width with 2^w ≥ n. For example, min 0 and max 255 give n = 256 and w = 8, and min 1 and max 1
// give n = 1 and w = 0. Ranges of 0x7FFFFFFF values or more take the full 32 bits.
u32 Width(const BitStreamField& f) {
  const u64 n = static_cast<u64>(static_cast<u32>(f.max) - static_cast<u32>(f.min)) + 1;
  if (n >= 0x7FFFFFFFull) return 32;
  u32 w = 0;
  while ((1ull << w) < n) ++w;
  return w;
}

// The first bit of a field of the BABY stream.
u32 BitOf(u32 id) {
  u32 p = 0;
  // Fields are packed back to back in table order from bit 0, so field 2 starts at Width(field 0)
  // + Width(field 1).
  for (u32 i = 0; i < id; ++i) p += Width(BabyFieldTable()[i]);
  return p;
}

// Writes raw bits of a field into a stream image, then stamps its trailer
// again so that only the field is wrong.
void PutRawField(u8* stream, u32 size, u32 id, u32 bits) {
  const u32 at = BitOf(id), w = Width(BabyFieldTable()[id]);
  // Bits go least significant first: stream bit p is bit p % 8 of byte p / 8.
  for (u32 b = 0; b < w; ++b) {
    const u32 p = at + b;
    if ((bits >> b) & 1)
      stream[p / 8] |= static_cast<u8>(1u << (p % 8));
    else
      stream[p / 8] &= static_cast<u8>(~(1u << (p % 8)));
  }
  // Restamps the trailer: 0xFF XORed with every byte before the last three, stored at size - 3.
  // Without this, the load would be refused for its checksum rather than for the field.
  u8 sum = 0xFF;
  for (u32 i = 0; i + 3 < size; ++i) sum ^= stream[i];
  stream[size - 3] = sum;
}

// Little-endian: the low byte comes first.
u16 U16At(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// The game data of the current slot written into the file buffer; the
// stream stays open on the written fields.
BitStream& SaveData(GameState& game) {
  // The returned stream is the flow's own, and Field reads from it only until EndStream closes it.
  EXPECT_TRUE(game.SetDataPreSave());
  return game.SaveFlow().GetStream();
}

s32 Field(GameState& game, u32 id) { return game.SaveFlow().GetStream().Get(id); }

}  // namespace

// ---------------------------------------------------------------------------
// Layout

TEST(GameSaveFormat, BlocksMarkersAndTrailersAtTheirOffsets) {
  GameScope game;
  GameSave& save = game->SaveFlow();
  save.SetCurrentSlot(1);
  ASSERT_TRUE(game->SetDataPreSave());
  // The BABY stream sits at buffer bytes 4 to 197, and the FOTO marker at 208 starts the photo
  // stream at 212, ending at 2880.
  EXPECT_EQ(194u, save.GetStream().Size());
  save.EndStream();
  ASSERT_TRUE(game->SetPhotoPreSave());
  EXPECT_EQ(2668u, save.GetPhotoStream().Size());
  save.EndStream();
  const u8* b = save.GetDataBuffer();
  EXPECT_EQ(0, std::memcmp(b, "BABY", 4));
  EXPECT_EQ(0, std::memcmp(b + 208, "FOTO", 4));
  // The last two bytes of each stream hold its field count: 347 for BABY and 3575 for FOTO.
  EXPECT_EQ(347, U16At(b + 4 + 194 - 2));
  EXPECT_EQ(3575, U16At(b + 212 + 2668 - 2));
  // The XOR byte of each trailer.
  u8 sum = 0xFF;
  // The XOR covers stream bytes 0 to 190 and lands at stream offset 191, which is size - 3 for a
  // 194-byte stream.
  for (u32 i = 4; i < 4 + 191; ++i) sum ^= b[i];
  EXPECT_EQ(sum, b[4 + 191]);
  for (u32 i = 198; i < 208; ++i) EXPECT_EQ(0, b[i]) << "signature place " << i;
  for (u32 i = 2880; i < 3000; ++i) EXPECT_EQ(0, b[i]) << "tail " << i;
}

// ---------------------------------------------------------------------------
// The fields of the game, saved and loaded back through the slot's buffer

TEST(GameSaveFormat, FieldsOfTheGameSaveAndLoadAsTheFormatSays) {
  struct Case {
    const char* what;
    void (*set)(GameState&);
    std::vector<std::pair<u32, s32>> fields;  // saved values
    void (*check)(GameState&);                // after the load
  };
  // Money 12.345 is stored as whole 12 and cents 34, so the cents are cut and 12.34 comes back.
  // Kitchen dirt 0.25 is stored in tenths as 2 and comes back as 0.2. Each inventory entry takes
  // five fields from 64, and entry 49 is the last.
  const Case cases[] = {
      {"money 12.345", [](GameState& g) { g.Baby().SetMoney(12.345f); }, {{58, 12}, {59, 34}},
       [](GameState& g) { EXPECT_FLOAT_EQ(12.34f, g.Baby().GetMoney()); }},
      {"dirt 0.25 in the kitchen", [](GameState& g) { g.SetRoomDirt(ROOM_KITCHEN, 0.25f); }, {{315 + 3, 2}},
       [](GameState& g) { EXPECT_FLOAT_EQ(0.2f, g.GetRoomDirt(ROOM_KITCHEN)); }},
      {"the Garden at 20:00",
       [](GameState& g) {
         g.SetRoom(ROOM_GARDEN);
         // Saved at 20:00, the Garden is written as the Romper room in field 314.
         g.Baby().AddSeconds(11 * 3600);  // 09:00 + 11 h
         ASSERT_EQ(20 * 3600, g.Baby().GetTimeOfDay());
       },
       {{314, ROOM_ROMPER}}, [](GameState& g) { EXPECT_EQ(ROOM_ROMPER, g.GetRawRoom()); }},
      {"the Garden at noon",
       [](GameState& g) {
         g.SetRoom(ROOM_GARDEN);
         // At noon (09:00 + 3 h), the Garden is saved as itself.
         g.Baby().AddSeconds(3 * 3600);
       },
       {{314, ROOM_GARDEN}}, [](GameState& g) { EXPECT_EQ(ROOM_GARDEN, g.GetRawRoom()); }},
      {"an inventory of two entries",
       [](GameState& g) {
         // Cleared first, so only these two entries are saved and entry 2 onwards writes the empty
         // pattern.
         g.GetInventory().Clear();
         g.GetInventory().AddObj(Objects::Get(0, 1), 0, 2);
         g.GetInventory().AddObj(Objects::Get(1, 0), 1, 3);
       },
       // An empty entry writes 255, 0, 0, 0, 0; the quantity's range
       // starts at 1, so its 0 is stored as 1.
       {{64, 1}, {65, 0}, {66, 2}, {64 + 5, 0}, {65 + 5, 1}, {66 + 5, 3},
        {64 + 10, 255}, {65 + 10, 0}, {66 + 10, 1}, {67 + 10, 0}, {68 + 10, 0},
        {64 + 5 * 49, 255}, {68 + 5 * 49, 0}},
       [](GameState& g) { EXPECT_EQ(2, g.GetInventory().GetCount()); }},
      {"tutorials 2 and 22 done",
       [](GameState& g) {
         // Every tutorial is set, so all but 2 and 22 are stored as not done: field 321, tutorial
         // 3, reads 0.
         for (s32 t = 0; t < Nanny::kTutorials; ++t) g.GetNanny().SetTutorialDone(t, t == 2 || t == 22);
       },
       {{320, 1}, {321, 0}, {340, 1}},
       [](GameState& g) {
         EXPECT_TRUE(g.GetNanny().IsTutorialDone(2));
         EXPECT_FALSE(g.GetNanny().IsTutorialDone(3));
         EXPECT_TRUE(g.GetNanny().IsTutorialDone(22));
       }},
      {"food deadline, contest marks and volumes",
       [](GameState& g) {
         // Fields 342 to 345 take, in order, the sent-photo flags, the sent contest, the music
         // volume and the sound volume.
         g.GetContests().SetSentPhotoFlags(3);
         g.GetContests().SetSentContest(2);
         g.SetMusicVolume(81);
         g.SetSfxVolume(5);
       },
       {{342, 3}, {343, 2}, {344, 81}, {345, 5}},
       [](GameState& g) {
         EXPECT_EQ(3, g.GetContests().GetSentPhotoFlags());
         EXPECT_EQ(2, g.GetContests().GetSentContest());
         EXPECT_EQ(81, g.GetMusicVolume());
         EXPECT_EQ(5, g.GetSfxVolume());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameScope game;
    c.set(*game);
    SaveData(*game);
    for (const auto& f : c.fields) EXPECT_EQ(f.second, Field(*game, f.first)) << "field " << f.first;
    // The stream must be closed before the load, which reads the buffer the save filled.
    game->SaveFlow().EndStream();
    // Something else in between, then the load takes the saved game back.
    game->NewGame();
    game->SetRoomDirt(ROOM_KITCHEN, 0.9f);
    ASSERT_TRUE(game->GetDataPostLoad());
    c.check(*game);
    EXPECT_FALSE(game->SaveFlow().IsCurrentFileDamaged());
  }
}

TEST(GameSaveFormat, TheSavedLanguageIsReadButNotApplied) {
  GameScope game;
  // Two languages are needed so that field 346 can hold one other than the current.
  ASSERT_GE(GameString::GetLanguageCount(), 2);
  const s8 current = GameString::GetCurrentLanguage();
  BitStream& s = SaveData(*game);
  EXPECT_EQ(current, s.Get(346));
  u8* buffer = game->SaveFlow().GetDataBuffer();
  // Stores a language that differs from the current one and restamps the trailer, so the load
  // succeeds while the field disagrees.
  PutRawField(buffer + 4, 194, 346, current == 0 ? 1 : 0);
  game->SaveFlow().EndStream();
  ASSERT_TRUE(game->GetDataPostLoad());
  EXPECT_EQ(current, GameString::GetCurrentLanguage());
}

// ---------------------------------------------------------------------------
// The header

TEST(GameSaveFormat, HeaderNameAndDateAndTheNameCoding) {
  GameScope game;  // the clock reads 2026-03-10 12:00
  GameSaveUI& save = game->SaveFlow();
  save.SetCurrentSlot(0);
  game->Baby().SetName("\xC9lo\xEFse");  // Éloïse
  // With the header name empty, SaveGame names the slot from the baby's name in capitals: É stays
  // 0xC9 and ï becomes 0xCF.
  game->SaveFlow().CurrentHeader().name = "";
  ASSERT_TRUE(game->SaveGame(true));  // names the slot; the flow is not stepped here
  EXPECT_STREQ("\xC9LO\xCFSE", save.GetHeader(0).name.c_str());
  ASSERT_TRUE(game->SetDataPreSave());
  BitStream& s = save.GetStream();
  EXPECT_EQ(NameCharToIndex(0xC9), s.Get(0));
  // Letters count from A = 1, so L is 12. Fields 0 to 9 hold the name, and -1 marks the places
  // after its end.
  EXPECT_EQ(12, s.Get(1));  // L
  EXPECT_EQ(-1, s.Get(6));  // after the end
  // Fields 10 to 14 hold the date: year 26, month 3, day 10, hour 12 and minute 0.
  EXPECT_EQ(26, s.Get(10));
  EXPECT_EQ(3, s.Get(11));
  EXPECT_EQ(10, s.Get(12));
  EXPECT_EQ(12, s.Get(13));
  EXPECT_EQ(0, s.Get(14));
  save.EndStream();
  // The header is wiped, so everything checked below comes from parsing the buffer.
  save.Header(0) = GameSave::SlotHeader();
  save.ReadHeader(true);
  const GameSave::SlotHeader& h = save.GetHeader(0);
  EXPECT_STREQ("\xC9LO\xCFSE", h.name.c_str());
  EXPECT_EQ(0, h.empty);
  EXPECT_EQ(1, h.read);
  EXPECT_EQ(0, h.damaged);
  EXPECT_EQ(26, h.date.year);
  EXPECT_EQ(12, h.date.hour);
  EXPECT_FALSE(save.IsStreamOpen());  // the reader ended its stream

  // A slot without data reads empty.
  save.SetCurrentSlot(2);
  // false means the slot has no data: the header is marked both read and empty.
  save.ReadHeader(false);
  EXPECT_EQ(1, save.GetHeader(2).empty);
  EXPECT_EQ(1, save.GetHeader(2).read);
  // Only slots 0 and 2 were read here, so slot 1 keeps the check false.
  EXPECT_FALSE(save.AllHeadersRead());
}

TEST(GameSaveFormat, ALowerCaseLetterStopsTheNameAndTheWriteSaysSo) {
  BitStream s;
  s.Init(BabyFieldTable(), static_cast<u16>(kBabyFieldCount));
  LogRecorder log;
  EXPECT_TRUE(SetName(s, 0, "ANNA", 10));
  EXPECT_EQ(-1, s.Get(4));
  // The write stops at index 2: A and N are stored as 1 and 14, the lowercase n is refused, and
  // every place after them reads -1.
  EXPECT_FALSE(SetName(s, 0, "ANnA", 10));
  EXPECT_TRUE(log.Contains("SetName() Unrecognized character in name[2]!", 'E'));
  EXPECT_EQ(1, s.Get(0));
  EXPECT_EQ(14, s.Get(1));
  for (u32 i = 2; i < 10; ++i) EXPECT_EQ(-1, s.Get(i)) << i;
  // Ten characters plus the terminator.
  char name[11];
  EXPECT_TRUE(GetName(s, 0, name, 10));
  EXPECT_STREQ("AN", name);
  s.Destroy();
}

// ---------------------------------------------------------------------------
// Refused loads

TEST(GameSaveFormat, ASlotWithoutItsBabyMarkerIsRefusedAndShowsDamaged) {
  GameScope game;
  GameSaveUI& save = game->SaveFlow();
  save.SetCurrentSlot(1);
  SaveData(*game);
  save.EndStream();
  // A lowercase b keeps the marker from matching "BABY".
  save.GetDataBuffer()[0] = 'b';
  LogRecorder log;
  EXPECT_FALSE(game->GetDataPostLoad());
  EXPECT_TRUE(save.IsCurrentFileDamaged());
  EXPECT_TRUE(log.Contains("\"BABY\" block of 'baby2.bin' is refused: its marker is missing", 'E'));
  save.ReadHeader(true);
  // The header then shows the slot as present but damaged, not as empty.
  EXPECT_EQ(0, save.GetHeader(1).empty);
  EXPECT_EQ(1, save.GetHeader(1).damaged);
}

TEST(GameSaveFormat, ARefusedLoadChangesNothingOfTheGame) {
  struct Case {
    const char* what;
    void (*spoil)(u8* buffer);
  };
  // The first three cases restamp the trailer, so only the range check can refuse them. The
  // flipped byte leaves the stale checksum, and the count case changes the low byte of the stored
  // field count 347.
  const Case cases[] = {
      {"a room out of range", [](u8* b) { PutRawField(b + 4, 194, 314, 7); }},
      {"a dirt out of range", [](u8* b) { PutRawField(b + 4, 194, 317, 15); }},
      {"an inventory entry of no object", [](u8* b) { PutRawField(b + 4, 194, 64, 250); }},
      {"a flipped byte (checksum)", [](u8* b) { b[100] ^= 0x10; }},
      {"a field count of another table", [](u8* b) { b[4 + 194 - 2] ^= 1; }},
      {"no marker", [](u8* b) { b[3] = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameScope game;
    game->Baby().SetMoney(50.0f);
    game->SetRoomDirt(ROOM_BEDROOM, 0.5f);
    game->SetRoom(ROOM_KITCHEN);
    SaveData(*game);
    game->SaveFlow().EndStream();
    c.spoil(game->SaveFlow().GetDataBuffer());
    // Everything set after the save differs from the saved values, so any partial load would show
    // in the checks below.
    game->Baby().SetMoney(77.5f);
    game->Baby().SetName("KEPT");
    game->SetRoomDirt(ROOM_BEDROOM, 0.8f);
    game->SetRoom(ROOM_BATHROOM);
    const s32 entries = game->GetInventory().GetCount();
    LogRecorder log;
    EXPECT_FALSE(game->GetDataPostLoad());
    EXPECT_FLOAT_EQ(77.5f, game->Baby().GetMoney());
    EXPECT_STREQ("KEPT", game->Baby().GetName());
    EXPECT_FLOAT_EQ(0.8f, game->GetRoomDirt(ROOM_BEDROOM));
    EXPECT_EQ(ROOM_BATHROOM, game->GetRawRoom());
    EXPECT_EQ(entries, game->GetInventory().GetCount());
    EXPECT_TRUE(game->SaveFlow().IsCurrentFileDamaged());
    EXPECT_TRUE(log.Contains("GameState::GetDataPostLoad() Failed!", 'E'));
  }
}

TEST(GameSaveFormat, PhotosOfABookRoundTripThroughTheFotoBlock) {
  GameScope game;
  PhotoBook& book = game->Photos();
  book.CurrentBaby().name = "NINA";
  for (s32 i = 0; i < 3; ++i) {
    book.WorkPhoto().comment = i == 1 ? "BATH" : "";
    book.WorkPhoto().month = static_cast<u8>(3 + i);
    ASSERT_TRUE(book.AddWorkPhoto());
  }
  ASSERT_TRUE(game->SetPhotoPreSave());
  game->SaveFlow().EndStream();
  book.Reset();
  ASSERT_TRUE(game->GetPhotoPostLoad());
  EXPECT_EQ(3, book.GetPhotoCount());
  // All three photos were taken of one current baby, so they fall into a single group.
  EXPECT_EQ(1, book.GetGroupCount());
  EXPECT_STREQ("BATH", book.GetPhoto(1)->comment.c_str());
  // Without its marker the block is refused and the book is kept.
  game->SaveFlow().GetDataBuffer()[208] = 0;
  LogRecorder log;
  EXPECT_FALSE(game->GetPhotoPostLoad());
  EXPECT_EQ(3, book.GetPhotoCount());
  EXPECT_TRUE(log.Contains("GameState::GetPhotoPostLoad() Failed!", 'E'));
}
