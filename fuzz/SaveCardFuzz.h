#pragma once
// What the save card's fuzz targets share: the card's size and its regions'
// as the game declares them, and a file's whole bytes read back.
#include <cstdio>
#include <string>

#include "engine/device/EEPROM_File.h"

namespace save_card_fuzz {

constexpr u32 kCard = 9016;
constexpr u32 kRegion = 3004;

// The file's bytes ("" when it cannot be read).
inline std::string ReadWhole(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace save_card_fuzz
