#include "engine/core/Platform.h"

#include <omp.h>
#include <strings.h>

#include "engine/core/Assert.h"

namespace {
u32 g_mode = 0;
u32 g_systemBits = 0;
s32 g_systemState = -1;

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
    g_mode |= bit;
  else
    g_mode &= ~bit;
}

// A dual mode on a platform other than "ds" splits its one display in two.
s32 HalveForDual(s32 size, u32 index) {
  if (IsDualScreen() && index != PLATFORM_DS) return (s32)((f32)size * 0.5f);
  return size;
}
}  // namespace

u32 GetPlatformMode() { return g_mode; }
void SetPlatformMode(u32 mode) { g_mode = mode; }

u32 GetPlatform() { return g_mode & PLATFORM_INDEX_MASK; }

void SetPlatform(u32 index) { g_mode = (g_mode & ~PLATFORM_INDEX_MASK) | (index & PLATFORM_INDEX_MASK); }

const char* GetPlatformName(u32 index) {
  return index < PLATFORM_COUNT ? kPlatforms[index].name : "";
}

u32 FindPlatform(const char* name) {
  if (!name) return PLATFORM_NOT_FOUND;
  for (u32 i = 0; i < PLATFORM_COUNT; ++i)
    if (strcasecmp(name, kPlatforms[i].name) == 0) return i;
  return PLATFORM_NOT_FOUND;
}

bool IsKeepLittleEndian() { return (g_mode & PLATFORM_KEEP_LITTLE) != 0; }
void SetKeepLittleEndian(bool flag) { SetModeBit(PLATFORM_KEEP_LITTLE, flag); }
bool IsWideScreen() { return (g_mode & PLATFORM_WIDE) != 0; }
void SetWideScreen(bool flag) { SetModeBit(PLATFORM_WIDE, flag); }
bool IsDualScreen() { return (g_mode & PLATFORM_DUAL) != 0 || GetPlatform() == PLATFORM_DS; }
void SetDualScreen(bool flag) { SetModeBit(PLATFORM_DUAL, flag); }

bool IsScreenRotated() {
  u32 p = GetPlatform();
  return (g_mode & PLATFORM_ROTATED) != 0 && p != PLATFORM_WII && p != PLATFORM_PS3;
}

void SetScreenRotated(bool flag) { SetModeBit(PLATFORM_ROTATED, flag); }

s32 GetScreenWidth(u32 index) {
  if (index >= PLATFORM_COUNT) return 0;
  if (IsScreenRotated()) return kPlatforms[index].height;
  s32 width = kPlatforms[index].width;
  if (IsWideScreen()) width = (s32)((f32)width * 1.3333334f);
  return HalveForDual(width, index);
}

s32 GetScreenHeight(u32 index) {
  if (index >= PLATFORM_COUNT) return 0;
  if (!IsScreenRotated()) return kPlatforms[index].height;
  return HalveForDual(kPlatforms[index].width, index);
}

u32 GetSystemBit(u32 n) { return g_systemBits & (1u << (n & 31)); }

void SetSystemBit(u32 n, bool flag) {
  if (flag)
    g_systemBits |= 1u << (n & 31);
  else
    g_systemBits &= ~(1u << (n & 31));
}

void SetSystemState(s32 code) { g_systemState = code; }
void ResetSystemState() { g_systemState = -1; }

s32 GetSystemState() {
  if ((g_systemState == 1 || g_systemState == 2) && !GetSystemBit(2)) return -1;
  return g_systemState;
}

s32 GetSystemLanguage() { return 0; }

int ParallelThreadCount(bool debuggerAttached, int processors) {
  if (debuggerAttached || processors < 1) return 1;
  return processors;
}

void ApplyStartupSettings() {
  if (omp_get_dynamic()) omp_set_dynamic(0);
  omp_set_num_threads(ParallelThreadCount(IsDebuggerAttached(), omp_get_num_procs()));
}

// Runs when the Game library (or a program linking the engine) is loaded,
// before any other code of ours.
__attribute__((constructor)) static void PlatformLoadSettings() { ApplyStartupSettings(); }
