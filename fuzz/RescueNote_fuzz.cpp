// Any bytes as the save card's rescue note ("Dorvelkin.sav.rescue", the
// news of a repair the player has not been told yet), read two ways: by the
// note reader alone, and by the card's Init beside a sound card whose three
// regions are declared as the game declares them. Besides not crashing, the
// target requires that a note read is one the game could have written (it
// reads back the same once written again, each region kept, empty or lost,
// no control character in the name of the damaged card), and that Init
// reports a rescue exactly when the reader takes the note and it tells of
// the three regions; Init never touches the note or the card.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/device/EEPROM_File.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/SaveCardFuzz.h"

using save_card_fuzz::kCard;
using save_card_fuzz::kRegion;
using save_card_fuzz::ReadWhole;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2 * EEPROM_File::kRescueNoteMax) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  EEPROM_File::Rescue parsed;
  const bool read = EEPROM_File::ParseRescueNote(text, size, "note", parsed);
  if (read) {
    if (!parsed.happened) std::abort();
    for (u8 fate : parsed.fates)
      if (fate > EEPROM_File::REGION_LOST) std::abort();
    for (char c : parsed.keptAs)
      if ((unsigned char)c < 0x20 || c == 0x7F) std::abort();
    const std::string again = EEPROM_File::FormatRescueNote(parsed);
    EEPROM_File::Rescue reread;
    if (!EEPROM_File::ParseRescueNote(again.data(), again.size(), "again", reread) ||
        reread.keptAs != parsed.keptAs || reread.fates != parsed.fates)
      std::abort();
  }

  // Beside a sound card.
  std::string card(kCard, '\0');
  card.replace(kCard - 4, 3, "ZEM");
  fuzz_scratch::Write("Dorvelkin.sav", reinterpret_cast<const uint8_t*>(card.data()), card.size());
  fuzz_scratch::Write("Dorvelkin.sav.rescue", data, size);
  const std::string path = fuzz_scratch::Folder() + "/Dorvelkin.sav";
  const EEPROM_File::Region regions[] = {{0, kRegion, 2992}, {kRegion, kRegion, 2992}, {2 * kRegion, kRegion, 2992}};
  EEPROM_File::Shutdown();
  EEPROM_File::SetFileName(("host:" + path).c_str());
  EEPROM_File::SetRegions(regions, 3);
  if (!EEPROM_File::Init(kCard)) std::abort();
  const EEPROM_File::Rescue& rescue = EEPROM_File::GetRescue();
  if (rescue.happened != (read && parsed.fates.size() == 3)) std::abort();
  if (rescue.happened && (rescue.fates != parsed.fates || rescue.keptAs != parsed.keptAs)) std::abort();
  if (ReadWhole(path) != card || ReadWhole(path + ".rescue") != std::string(text, size)) std::abort();
  EEPROM_File::Shutdown();
  fuzz_scratch::Clear();
  return 0;
}
