// Any bytes as the save card: written as "Dorvelkin.sav" in a scratch
// folder, then the game's start (SetFileRefs: Init and a check of every
// file), a verified load of each file and one save. Besides not crashing,
// the target requires that a damaged card (too short, or no marker where
// the card ends) is never written over: its bytes must survive whole in
// "Dorvelkin.sav.bad"; and that a loadable card changes only in the region
// that was saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/device/EEPROM_File.h"
#include "engine/device/SaveManager.h"
#include "fuzz/FuzzScratch.h"

namespace {

constexpr u32 kCard = 9016;
constexpr u32 kRegion = 3004;

std::string ReadWhole(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4 * kCard) return 0;
  static const SaveFileRef files[] = {{"baby1.bin", 3000}, {"baby2.bin", 3000}, {"baby3.bin", 3000}, {"", 0}};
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
    for (u8 i = 0; i < 3; ++i) {
      manager.SetCurrentFile(i);
      if (manager.StartLoad(false)) manager.Process();
    }
    // A save of a file chosen by the input changes its region only.
    const u8 slot = size ? data[0] % 3 : 0;
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = (u8)(i * 13 + 5);
    manager.SetCurrentFile(slot);
    if (manager.StartSave()) manager.Process();
    const std::string end = ReadWhole(card);
    if (end.size() != kCard || start.size() < kCard) std::abort();
    for (u32 i = 0; i < kCard; ++i)
      if ((i < slot * kRegion || i >= (slot + 1u) * kRegion) && end[i] != start[i]) std::abort();
  }
  EEPROM_File::Shutdown();
  fuzz_scratch::Clear();
  return 0;
}
