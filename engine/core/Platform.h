#pragma once
// Platform mode and start-up settings.
//
// One process-wide mode word says which console is imitated and how its
// screens are arranged; every module derives the logical screen size from it.
// Beside it live the system bits and the system state code through which the
// game talks to the host, and the settings applied when the library loads.
#include "engine/core/Types.h"

enum : u32 {
  PLATFORM_INDEX_MASK   = 0x000000FF,
  PLATFORM_KEEP_LITTLE  = 0x1000,  // files written on "wii" stay little-endian
  PLATFORM_WIDE         = 0x2000,  // logical widths stretched by 4/3
  PLATFORM_DUAL         = 0x4000,  // two screens ("ds" is dual without the bit)
  PLATFORM_ROTATED      = 0x8000,  // width and height exchanged (not on "wii"/"PS3")
  PLATFORM_NOT_FOUND    = 4096     // FindPlatform: no such name
};

enum {
  PLATFORM_PC = 0,
  PLATFORM_PSP = 1,
  PLATFORM_DS = 2,
  PLATFORM_WII = 3,
  PLATFORM_IPHONE = 4,
  PLATFORM_BADA = 5,
  PLATFORM_PS3 = 6,
  PLATFORM_COUNT = 7
};

// The whole mode word (0 at library load: "pc" without flags).
u32 GetPlatformMode();
void SetPlatformMode(u32 mode);

u32 GetPlatform();
// Replaces the low byte of the mode word; the caller passes a valid index.
void SetPlatform(u32 index);
// The platform's name, "" for an index of 7 or more.
const char* GetPlatformName(u32 index);
// The index whose name equals name ignoring case, PLATFORM_NOT_FOUND otherwise.
u32 FindPlatform(const char* name);

bool IsKeepLittleEndian();
void SetKeepLittleEndian(bool flag);
bool IsWideScreen();
void SetWideScreen(bool flag);
bool IsDualScreen();
void SetDualScreen(bool flag);
bool IsScreenRotated();
void SetScreenRotated(bool flag);

// Logical size of one screen of platform index under the current mode word;
// 0 for an index of 7 or more.
s32 GetScreenWidth(u32 index);
s32 GetScreenHeight(u32 index);

// System bits, addressed by bit index (taken modulo 32).
u32 GetSystemBit(u32 n);
void SetSystemBit(u32 n, bool flag);

// System state code: -1 when none. Codes 1 and 2 read as -1 while system
// bit 2 is clear. The host closes its window on code 4.
void SetSystemState(s32 code);
void ResetSystemState();
s32 GetSystemState();

// No system language on this platform: always 0.
s32 GetSystemLanguage();

// Start-up settings, applied by the library's load constructor: dynamic
// thread adjustment of the parallel-loop run time off, and its thread count
// set to ParallelThreadCount(IsDebuggerAttached(), processors).
void ApplyStartupSettings();
int ParallelThreadCount(bool debuggerAttached, int processors);
