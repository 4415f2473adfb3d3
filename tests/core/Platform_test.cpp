#include <gtest/gtest.h>
#include <omp.h>

#include "engine/core/Platform.h"

namespace {
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetPlatformMode(); }
  void TearDown() override {
    SetPlatformMode(saved_);
    SetSystemBit(2, false);
    ResetSystemState();
  }
  u32 saved_ = 0;
};
}  // namespace

TEST_F(PlatformTest, LogicalScreenSizeForEveryModeAndFlag) {
  struct Case {
    u32 mode;
    u32 index;
    s32 width;
    s32 height;
  };
  const Case cases[] = {
      // Plain platforms.
      {0, 0, 640, 480},
      {1, 1, 480, 272},
      {2, 2, 256, 192},
      {3, 3, 640, 480},
      {4, 4, 480, 320},
      {5, 5, 800, 480},
      {6, 6, 960, 720},
      {0, 7, 0, 0},
      {0, 200, 0, 0},
      // Wide: widths stretched by 4/3 (single precision, truncated).
      {0x2000, 0, 853, 480},
      {0x2000 | 4, 4, 640, 320},
      {0x2000 | 5, 5, 1066, 480},
      // Wide and dual: the stretched width halved.
      {0x2000 | 0x4000, 0, 426, 480},
      {0x2000 | 0x4000 | 5, 5, 533, 480},
      // Dual splits one display, but "ds" keeps two full screens.
      {0x4000, 0, 320, 480},
      {2, 0, 320, 480},
      {0x4000 | 2, 2, 256, 192},
      {0x2000 | 0x4000, 2, 341, 192},
      // Rotated: width and height exchanged, no stretch on the width.
      {0x8000 | 1, 1, 272, 480},
      {0x8000 | 0x4000 | 1, 1, 272, 240},
      {0x8000 | 0x2000, 0, 480, 640},
      {0x8000 | 0x4000, 2, 192, 256},
      {0x8000 | 2, 2, 192, 256},
      // Rotation is decided on the current platform: never on "wii" or "PS3".
      {0x8000 | 3, 3, 640, 480},
      {0x8000 | 6, 6, 960, 720},
      {0x8000 | 3, 1, 480, 272},
      {0x8000 | 0x4000 | 6, 6, 480, 720},
      // Keep-little-endian changes no size.
      {0x1000 | 3, 3, 640, 480},
  };
  for (const Case& c : cases) {
    SetPlatformMode(c.mode);
    EXPECT_EQ(GetScreenWidth(c.index), c.width) << std::hex << c.mode << " index " << c.index;
    EXPECT_EQ(GetScreenHeight(c.index), c.height) << std::hex << c.mode << " index " << c.index;
  }
}

TEST_F(PlatformTest, ModeBitsAndPlatformIndex) {
  SetPlatformMode(0);
  SetPlatform(PLATFORM_DS);
  EXPECT_EQ(GetPlatform(), 2u);
  EXPECT_TRUE(IsDualScreen());  // "ds" is dual without the bit
  EXPECT_EQ(GetPlatformMode() & PLATFORM_DUAL, 0u);

  SetPlatform(PLATFORM_PSP);
  EXPECT_FALSE(IsDualScreen());
  SetDualScreen(true);
  SetWideScreen(true);
  SetScreenRotated(true);
  SetKeepLittleEndian(true);
  EXPECT_EQ(GetPlatformMode(), 0xF000u | 1);
  EXPECT_TRUE(IsDualScreen() && IsWideScreen() && IsScreenRotated() && IsKeepLittleEndian());
  SetPlatform(PLATFORM_WII);  // flags kept, only the low byte replaced
  EXPECT_EQ(GetPlatformMode(), 0xF000u | 3);
  EXPECT_FALSE(IsScreenRotated());
  SetDualScreen(false);
  SetWideScreen(false);
  SetScreenRotated(false);
  SetKeepLittleEndian(false);
  EXPECT_EQ(GetPlatformMode(), 3u);
}

TEST_F(PlatformTest, NamesAndLookup) {
  const char* names[] = {"pc", "psp", "ds", "wii", "iPhone", "Bada", "PS3"};
  for (u32 i = 0; i < 7; ++i) {
    EXPECT_STREQ(GetPlatformName(i), names[i]);
    EXPECT_EQ(FindPlatform(names[i]), i);
  }
  EXPECT_STREQ(GetPlatformName(7), "");
  EXPECT_EQ(FindPlatform("IPHONE"), 4u);
  EXPECT_EQ(FindPlatform("ps3"), 6u);
  EXPECT_EQ(FindPlatform("xbox"), 4096u);
  EXPECT_EQ(FindPlatform(""), 4096u);
  EXPECT_EQ(FindPlatform("pcx"), 4096u);
  EXPECT_EQ(FindPlatform(nullptr), 4096u);
}

TEST_F(PlatformTest, SystemBitsAndStateCode) {
  EXPECT_EQ(GetSystemState(), -1);
  SetSystemState(1);
  EXPECT_EQ(GetSystemState(), -1);  // gated by system bit 2
  SetSystemState(2);
  EXPECT_EQ(GetSystemState(), -1);
  SetSystemBit(2, true);
  EXPECT_NE(GetSystemBit(2), 0u);
  EXPECT_EQ(GetSystemState(), 2);
  SetSystemState(1);
  EXPECT_EQ(GetSystemState(), 1);
  SetSystemBit(2, false);
  SetSystemState(4);  // codes other than 1 and 2 are never gated
  EXPECT_EQ(GetSystemState(), 4);
  ResetSystemState();
  EXPECT_EQ(GetSystemState(), -1);

  SetSystemBit(33, true);  // bit index taken modulo 32
  EXPECT_EQ(GetSystemBit(1), 2u);
  SetSystemBit(1, false);
  EXPECT_EQ(GetSystemBit(33), 0u);
  EXPECT_EQ(GetSystemLanguage(), 0);
}

TEST_F(PlatformTest, StartupSettingsFixParallelThreadCount) {
  EXPECT_EQ(ParallelThreadCount(false, 8), 8);
  EXPECT_EQ(ParallelThreadCount(true, 8), 1);
  EXPECT_EQ(ParallelThreadCount(false, 0), 1);
  // The load constructor has already applied them (no debugger under test).
  EXPECT_EQ(omp_get_dynamic(), 0);
  EXPECT_EQ(omp_get_max_threads(), omp_get_num_procs());
  omp_set_dynamic(1);
  omp_set_num_threads(1);
  ApplyStartupSettings();
  EXPECT_EQ(omp_get_dynamic(), 0);
  EXPECT_EQ(omp_get_max_threads(), omp_get_num_procs());
}
