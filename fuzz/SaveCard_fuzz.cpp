// Any bytes as the save card: written as "Dorvelkin.sav" in the scratch
// folder (on the memory file system, so the save's flushes cost nothing),
// then the game's start (SetFileRefs: Init and a check of every
// file), a verified load of each file and one save. Besides not crashing,
// the target requires that a damaged card (too short, or no marker where
// the card ends) is never written over: its bytes must survive whole in
// "Dorvelkin.sav.bad", and the new card holds nothing but zeros and the
// damaged card's whole regions that pass their checks (checksum byte and
// CRC-32 seal, declared as the game declares them); and that a loadable card
// changes only in the region that was saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/device/EEPROM_File.h"
#include "engine/device/SaveManager.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/SaveCardFuzz.h"

using save_card_fuzz::kCard;
using save_card_fuzz::kRegion;
using save_card_fuzz::ReadWhole;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4 * kCard) return 0;
  constexpr u32 kSeal = 2992;
  static const SaveFileRef files[] = {
      {"baby1.bin", 3000, kSeal}, {"baby2.bin", 3000, kSeal}, {"baby3.bin", 3000, kSeal}, {"", 0}};
  const std::string card = fuzz_scratch::Folder() + "/Dorvelkin.sav";
  fuzz_scratch::Write("Dorvelkin.sav", data, size);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const bool damaged = size < kCard || std::memcmp(data + kCard - 4, "ZEM", 3) != 0;

  EEPROM_File::Shutdown();
  EEPROM_File::SetFileName(("host:" + card).c_str());
  std::vector<u8> buffer(3008, 0);
  {
    SaveManager manager;
    manager.SetBuffer(buffer.data(), (u32)buffer.size());
    manager.SetFileRefs(files, 3);
    if (damaged && ReadWhole(card + ".bad") != input) std::abort();  // the damaged card was lost
    const std::string start = ReadWhole(card);
    if (damaged && start.size() == kCard) {
      static const std::string kZeros(kRegion, '\0');
      for (u32 r = 0; r < 3; ++r) {
        const std::string now = start.substr(r * kRegion, kRegion);
        if (now == kZeros) continue;
        const bool whole = size >= (r + 1u) * kRegion;
        if (!whole || now != input.substr(r * kRegion, kRegion) ||
            !EEPROM_File::RegionIntact(reinterpret_cast<const u8*>(now.data()), kRegion, kSeal))
          std::abort();  // a region the damaged card did not hold whole and sound
      }
    }
    for (u8 i = 0; i < 3; ++i) {
      manager.SetCurrentFile(i);
      if (manager.StartLoad(false)) manager.Process();
    }
    // A save of a file chosen by the input changes its region only. (The
    // checks compare whole blocks: a loop of byte compares here would cost
    // more than the code under test.)
    static const std::vector<u8> kSaved = [] {
      std::vector<u8> bytes(3008);
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (u8)(i * 13 + 5);
      return bytes;
    }();
    const u8 slot = size ? data[0] % 3 : 0;
    buffer = kSaved;
    manager.SetCurrentFile(slot);
    if (manager.StartSave()) manager.Process();
    const std::string end = ReadWhole(card);
    if (end.size() != kCard || start.size() < kCard) std::abort();
    const size_t before = slot * kRegion, after = (slot + 1u) * kRegion;
    if (std::memcmp(end.data(), start.data(), before) != 0 ||
        std::memcmp(end.data() + after, start.data() + after, kCard - after) != 0)
      std::abort();
  }
  EEPROM_File::Shutdown();
  fuzz_scratch::Clear();
  return 0;
}
