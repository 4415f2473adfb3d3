// One save slot of the game on arbitrary bytes: the input's first byte
// chooses what the harness mends (bit 0 the "BABY" marker, bit 1 the BABY
// stream's trailer, bit 2 the "FOTO" marker, bit 3 the FOTO trailer), the
// next 3000 bytes (zero-padded) are the slot as the save manager loaded it.
// The game object, initialised once on the game tables of the test root
// (fuzz/FuzzGameRoot.h: DVK_GAMEROOT, else the build's fixtures), reads the slot's
// header, then its game data and its photos (GameSave::ReadHeader,
// GameState::GetDataPostLoad, GameState::GetPhotoPostLoad). Checked:
//  - nothing crashes or reads out of bounds;
//  - a refused load changes nothing: the game saved before and after it
//    gives the same block (BABY for the game data, FOTO for the photos);
//  - an accepted game data load leaves the slot marked sound.
// Before each input the game is put back to the same reference game.
// With DVK_GAMESLOT_SEED set to a path, the reference game's own slot is
// written there once (a seed of the corpus: every field valid).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RDate.h"
#include "engine/core/RFile.h"
#include "engine/device/EEPROM_File.h"
#include "fuzz/FuzzGameRoot.h"
#include "fuzz/FuzzScratch.h"
#include "game/model/GameState.h"
#include "game/model/SaveFields.h"

namespace {

constexpr u32 kSlot = GameSave::kSlotBytes;
constexpr u32 kBabyEnd = GameSave::kBabyOffset + 4 + GameSave::kBabyStreamBytes;
constexpr u32 kPhotoEnd = GameSave::kPhotoOffset + 4 + GameSave::kPhotoStreamBytes;

std::time_t FixedNow() { return 1773144000; }  // 2026-03-10

struct Harness {
  std::unique_ptr<GameState> game;
  BabyData baby;
  Inventory inventory;
  PhotoBook book;

  Harness() {
    fuzz_gameroot::Enter();
    RDate::SetClock(&FixedNow);
    EEPROM_File::SetFileName(("host:" + fuzz_scratch::Folder() + "/Dorvelkin.sav").c_str());
    game.reset(new GameState);
    const char* words[] = {nullptr};
    game->Init(0, reinterpret_cast<uintptr_t>(words));
    // Something in each part of the game, so that a change shows.
    GameState& g = *game;
    g.Baby().SetName("ZOE");
    g.Baby().SetMoney(321.5f);
    g.Baby().AddSeconds(200000);
    if (const GameObject* o = Objects::Get(0, 1)) g.GetInventory().AddObj(o, 0, 2);
    g.SetRoomDirt(ROOM_KITCHEN, 0.7f);
    g.GetNanny().SetTutorialDone(9, true);
    g.GetContests().SetSentPhotoFlags(1);
    g.SetMusicVolume(77);
    g.Photos().CurrentBaby().name = "ZOE";
    g.Photos().WorkPhoto().comment = "GARDEN";
    g.Photos().WorkPhoto().month = 4;
    g.Photos().AddWorkPhoto();
    baby = g.Baby();
    inventory = g.GetInventory();
    book = g.Photos();
    if (const char* seed = std::getenv("DVK_GAMESLOT_SEED")) WriteSeed(seed);
  }

  void Restore() {
    GameState& g = *game;
    g.Baby() = baby;
    g.GetInventory() = inventory;
    g.Photos() = book;
    g.SetRoomDirt(ROOM_KITCHEN, 0.7f);
    g.SetRoom(ROOM_ROMPER);
    g.SetMusicVolume(77);
    g.GetContests().SetSentPhotoFlags(1);
    // A slot without data on the card: selecting it again clears a damaged
    // mark an earlier input left.
    g.SaveFlow().SetCurrentSlot(1);
    g.SaveFlow().SetCurrentSlot(0);
  }

  // The game as slot 0 would hold it.
  std::vector<u8> Saved() {
    GameState& g = *game;
    GameSaveUI& s = g.SaveFlow();
    s.CurrentHeader().name = "ZOE";
    std::memset(s.GetDataBuffer(), 0, s.GetDataBufferSize());
    if (!g.SetDataPreSave()) std::abort();
    s.EndStream();
    if (!g.SetPhotoPreSave()) std::abort();
    s.EndStream();
    return std::vector<u8>(s.GetDataBuffer(), s.GetDataBuffer() + kSlot);
  }

  void WriteSeed(const char* path) {
    Restore();
    const std::vector<u8> slot = Saved();
    if (FILE* f = std::fopen(path, "wb")) {
      const u8 mode = 0;
      std::fwrite(&mode, 1, 1, f);
      std::fwrite(slot.data(), 1, slot.size(), f);
      std::fclose(f);
    }
  }
};

Harness& H() {
  static Harness h;
  return h;
}

void PutU32(u8* p, u32 v) {
  for (s32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// The trailer of the stream at [begin, end): XOR byte and field count.
void Stamp(u8* begin, u8* end, u16 fields) {
  u8 sum = 0xFF;
  for (u8* p = begin; p + 3 < end; ++p) sum ^= *p;
  end[-3] = sum;
  end[-2] = static_cast<u8>(fields);
  end[-1] = static_cast<u8>(fields >> 8);
}

bool Same(const std::vector<u8>& a, const std::vector<u8>& b, u32 from, u32 to) {
  return std::memcmp(a.data() + from, b.data() + from, to - from) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = H();
  GameState& g = *h.game;
  GameSaveUI& save = g.SaveFlow();
  h.Restore();
  const std::vector<u8> before = h.Saved();

  std::vector<u8> slot(kSlot, 0);
  const u8 mode = size > 0 ? data[0] : 0;
  if (size > 1) std::memcpy(slot.data(), data + 1, size - 1 < kSlot ? size - 1 : kSlot);
  if (mode & 1) PutU32(&slot[GameSave::kBabyOffset], GameSave::kBabyMarker);
  if (mode & 2) Stamp(&slot[GameSave::kBabyOffset + 4], &slot[kBabyEnd], kBabyFieldCount);
  if (mode & 4) PutU32(&slot[GameSave::kPhotoOffset], GameSave::kPhotoMarker);
  if (mode & 8) Stamp(&slot[GameSave::kPhotoOffset + 4], &slot[kPhotoEnd], kPhotoFieldCount);

  std::memcpy(save.GetDataBuffer(), slot.data(), kSlot);
  save.ReadHeader(true);
  std::memcpy(save.GetDataBuffer(), slot.data(), kSlot);
  const bool dataOk = g.GetDataPostLoad();
  if (dataOk && save.IsCurrentFileDamaged()) std::abort();
  std::memcpy(save.GetDataBuffer(), slot.data(), kSlot);
  const bool photosOk = g.GetPhotoPostLoad();

  const std::vector<u8> after = h.Saved();
  if (!dataOk && !Same(before, after, 0, kBabyEnd)) {
    std::fprintf(stderr, "GameSlot: a refused game load changed the game\n");
    std::abort();
  }
  if (!photosOk && !Same(before, after, GameSave::kPhotoOffset, kPhotoEnd)) {
    std::fprintf(stderr, "GameSlot: a refused photo load changed the book\n");
    std::abort();
  }
  return 0;
}
