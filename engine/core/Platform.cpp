/*
 * Keeps one process-wide state: a mode word, the system bits and the system state. The mode word's
 * low byte is the platform index and its high bits are display flags. Screen sizes are taken from
 * a per-platform table and adjusted by the flags at each call, so a changed mode changes every
 * later size. A load-time constructor applies the parallel-loop thread settings when the library
 * loads.
 */
#include "engine/core/Platform.h"

#include <omp.h>
#include <strings.h>

#include "engine/core/Assert.h"

namespace {
// What the platform module keeps: the mode word, the system bits and the system state.
struct PlatformState {
  u32 mode = 0;
  u32 systemBits = 0;
  s32 systemState = -1;
};

PlatformState& Platform() {
  static PlatformState s;
  return s;
}

struct PlatformInfo {
  const char* name;
  s32 width;
  s32 height;
};

const PlatformInfo kPlatforms[PLATFORM_COUNT] = {
    {"pc", 640, 480},     {"psp", 480, 272},  {"ds", 256, 192}, {"wii", 640, 480},
    {"iPhone", 480, 320}, {"Bada", 800, 480}, {"PS3", 960, 720},
};

void SetModeBit(u32 bit, bool flag) {
  if (flag)
    Platform().mode |= bit;
  else
    Platform().mode &= ~bit;
}

// A dual mode on a platform other than "ds" splits its one display in two.
s32 HalveForDual(s32 size, u32 index) {
  // With dual on, the "wii" width of 640 becomes 320, while "ds" stays at 256.
  if (IsDualScreen() && index != PLATFORM_DS) return (s32)((f32)size * 0.5f);
  return size;
}
}  // namespace

u32 GetPlatformMode() { return Platform().mode; }
void SetPlatformMode(u32 mode) { Platform().mode = mode; }

u32 GetPlatform() { return Platform().mode & PLATFORM_INDEX_MASK; }

// Only the index byte changes. With mode 0x2001, SetPlatform(3) gives 0x2003 and the wide flag
// stays.
void SetPlatform(u32 index) { Platform().mode = (Platform().mode & ~PLATFORM_INDEX_MASK) | (index & PLATFORM_INDEX_MASK); }

const char* GetPlatformName(u32 index) {
  return index < PLATFORM_COUNT ? kPlatforms[index].name : "";
}

u32 FindPlatform(const char* name) {
  if (!name) return PLATFORM_NOT_FOUND;
  for (u32 i = 0; i < PLATFORM_COUNT; ++i)
    if (strcasecmp(name, kPlatforms[i].name) == 0) return i;
  return PLATFORM_NOT_FOUND;
}

bool IsKeepLittleEndian() { return (Platform().mode & PLATFORM_KEEP_LITTLE) != 0; }
void SetKeepLittleEndian(bool flag) { SetModeBit(PLATFORM_KEEP_LITTLE, flag); }
bool IsWideScreen() { return (Platform().mode & PLATFORM_WIDE) != 0; }
void SetWideScreen(bool flag) { SetModeBit(PLATFORM_WIDE, flag); }
bool IsDualScreen() { return (Platform().mode & PLATFORM_DUAL) != 0 || GetPlatform() == PLATFORM_DS; }
void SetDualScreen(bool flag) { SetModeBit(PLATFORM_DUAL, flag); }

bool IsScreenRotated() {
  u32 p = GetPlatform();
  return (Platform().mode & PLATFORM_ROTATED) != 0 && p != PLATFORM_WII && p != PLATFORM_PS3;
}

void SetScreenRotated(bool flag) { SetModeBit(PLATFORM_ROTATED, flag); }

s32 GetScreenWidth(u32 index) {
  if (index >= PLATFORM_COUNT) return 0;
  // When rotated, the width is the table height, neither widened nor halved, so "psp" gives 272.
  if (IsScreenRotated()) return kPlatforms[index].height;
  s32 width = kPlatforms[index].width;
  // Widening comes before halving. "pc" wide gives 853 (640 * 1.3333334, truncated), and wide plus
  // dual gives 426.
  if (IsWideScreen()) width = (s32)((f32)width * 1.3333334f);
  return HalveForDual(width, index);
}

s32 GetScreenHeight(u32 index) {
  if (index >= PLATFORM_COUNT) return 0;
  if (!IsScreenRotated()) return kPlatforms[index].height;
  // When rotated, the height is the table width, halved for dual, so "psp" dual gives 240.
  return HalveForDual(kPlatforms[index].width, index);
}

// Returns the bit's own value, not 1: bit 5 set reads as 32, and an n of 33 addresses bit 1.
u32 GetSystemBit(u32 n) { return Platform().systemBits & (1u << (n & 31)); }

void SetSystemBit(u32 n, bool flag) {
  if (flag)
    Platform().systemBits |= 1u << (n & 31);
  else
    Platform().systemBits &= ~(1u << (n & 31));
}

void SetSystemState(s32 code) { Platform().systemState = code; }
void ResetSystemState() { Platform().systemState = -1; }

s32 GetSystemState() {
  // The stored code is kept, so a 1 or 2 reappears as soon as bit 2 is set.
  if ((Platform().systemState == 1 || Platform().systemState == 2) && !GetSystemBit(2)) return -1;
  return Platform().systemState;
}

s32 GetSystemLanguage() { return 0; }

int ParallelThreadCount(bool debuggerAttached, int processors) {
  if (debuggerAttached || processors < 1) return 1;
  return processors;
}

void ApplyStartupSettings() {
  // Dynamic adjustment is turned off first so the run time keeps the thread count set next.
  if (omp_get_dynamic()) omp_set_dynamic(0);
  omp_set_num_threads(ParallelThreadCount(IsDebuggerAttached(), omp_get_num_procs()));
}

// Runs when the Game library (or a program linking the engine) is loaded,
// before any other code of ours.
__attribute__((constructor)) static void PlatformLoadSettings() { ApplyStartupSettings(); }
