#pragma once
// Shared ground of the save tests: a card file in a fresh temporary folder,
// the process-wide card freed before and after each test, the platform and
// the card writer put back, and card images built by hand (so the tests
// check the layout, not the code's own idea of it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/device/EEPROM_File.h"
#include "engine/device/SaveManager.h"
#include "tests/support/TempDir.h"

namespace save_test {

constexpr u32 kCard = 9016;
constexpr u32 kRegion = 3004;
constexpr u32 kData = 3000;

inline const SaveFileRef* GameFiles() {
  static const SaveFileRef files[] = {{"baby1.bin", kData}, {"baby2.bin", kData}, {"baby3.bin", kData}, {"", 0}};
  return files;
}

inline u8 Checksum(const u8* region, u32 size) {
  u8 sum = 0xFF;
  for (u32 i = 0; i + 1 < size; ++i) sum ^= region[i];
  return sum;
}

// A formatted card: zeros, then "ZEM" and a zero byte.
inline std::vector<u8> FormattedCard(u32 size = kCard) {
  std::vector<u8> card(size, 0);
  card[size - 4] = 'Z';
  card[size - 3] = 'E';
  card[size - 2] = 'M';
  return card;
}

// Bytes of one version of a save: a version word, then bytes derived from it.
inline std::vector<u8> Pattern(u32 version, u32 n = kRegion) {
  std::vector<u8> out(n);
  for (u32 i = 0; i < n; ++i) out[i] = i < 4 ? (u8)(version >> (8 * i)) : (u8)(version * 31u + i * 7u + 1u);
  return out;
}

// Places data (at most a region's data bytes) into region i of a card with
// its checksum.
inline void PutRegion(std::vector<u8>& card, u32 i, const std::vector<u8>& data) {
  u8* r = card.data() + i * kRegion;
  std::fill(r, r + kRegion, 0);
  std::copy(data.begin(), data.begin() + std::min<size_t>(data.size(), kRegion - 1), r);
  r[kRegion - 1] = Checksum(r, kRegion);
}

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode_ = GetPlatformMode();
    SetPlatform(PLATFORM_PC);
    EEPROM_File::Shutdown();
    EEPROM_File::SetCardWriter(nullptr);
    SetCardAt(tmp_.At("Dorvelkin.sav"));
  }
  void TearDown() override {
    EEPROM_File::Shutdown();
    EEPROM_File::SetCardWriter(nullptr);
    EEPROM_File::SetFileName("");
    SetPlatformMode(savedMode_);
  }

  void SetCardAt(const std::string& hostPath) {
    cardPath_ = hostPath;
    EEPROM_File::SetFileName(("host:" + hostPath).c_str());
  }
  std::vector<u8> CardBytes() const { return ReadFile(cardPath_); }
  void WriteCard(const std::vector<u8>& bytes) const { WriteFile(cardPath_, bytes); }

  static std::vector<u8> ReadFile(const std::string& path) {
    std::vector<u8> out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      u8 buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
      std::fclose(f);
    }
    return out;
  }
  static void WriteFile(const std::string& path, const std::vector<u8>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  TempDir tmp_;
  std::string cardPath_;

 private:
  u32 savedMode_ = 0;
};

// A manager set up as the game sets it up, with a buffer rounded as the
// game's save block rounds it.
struct GameSave {
  std::vector<u8> buffer = std::vector<u8>((kRegion + 31) & ~31u, 0);
  SaveManager manager;
  explicit GameSave(bool setUp = true) {
    if (!setUp) return;
    manager.SetBuffer(buffer.data(), (u32)buffer.size());
    manager.SetFileRefs(GameFiles(), 3);
  }
  // Selects, queues and processes; the error class.
  int Save(u8 file, const std::vector<u8>& data) {
    std::fill(buffer.begin(), buffer.end(), 0);
    std::copy(data.begin(), data.end(), buffer.begin());
    manager.SetCurrentFile(file);
    if (!manager.StartSave()) return -1;
    manager.Process();
    return manager.GetLastError(false);
  }
  int Load(u8 file, bool tolerateMissing = false) {
    manager.SetCurrentFile(file);
    if (!manager.StartLoad(tolerateMissing)) return -1;
    manager.Process();
    return manager.GetLastError(false);
  }
  u8 Flags(u8 file) const { return manager.GetFileProperty(file)->flags; }
};

}  // namespace save_test
