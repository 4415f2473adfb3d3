#pragma once
// Tracker modules: the ".mus" file and its loaded form.
//
// File layout (little endian):
//   byte 0: N, the number of samples; bytes 1..N their numbers, each below
//   128 (sample k is the file "%d.sfx" of k in the current directory).
//   The module data begins at (N + 4) rounded down to a multiple of 4.
//   The file ends with: a 368-byte header, P u32 pattern offsets (from the
//   start of the module data), I instrument records of 304 bytes, then two
//   bytes I and P. The patterns lie between the start of the module data and
//   the header.
//
// Header: 0 channels (at most 32); 1 song length; 2 restart position;
// 3 order list (256 bytes, 254 separates songs); 259 channel pans (32 x i8);
// 291 first order of each song (64 bytes); 355 module volume; 356 speed;
// 357 tempo; 358 instrument mode when above 0; 359 linear frequencies when
// non-zero; 360 volume slides on the first tick when non-zero; 364 u32
// reserved for the instruments' address (kept as in the file; the loaded
// module holds its own pointers).
//
// Pattern: 16 u16 offsets (from byte 34 of the pattern) of rows 0, 4 ... 60;
// u16 at 32 the row count (at most 64); rows from byte 34, each a run of
// entries ended by a zero byte. Entry: byte b (bits 0-4 channel; bit 5 note
// and instrument follow: a note byte with bit 7 set means its low 7 bits are
// the note and a u16 instrument follows, else a u8 instrument; bit 6 a
// volume-column byte; bit 7 effect and parameter bytes).
//
// Instrument record (304 bytes): 96 u16 note map (sample numbers), 12 volume
// envelope nodes, last/sustain/loop-start node and flags (1 on, 2 sustain,
// 4 loop), 12 pan envelope nodes with the same four bytes, i16 fade-out
// speed, 2 bytes, auto-vibrato depth and speed, 2 bytes.
//
// The loaded Module keeps the file's bytes as they are and holds pointers
// into them beside them. Everything the player will read is checked at load:
// a file that lies about itself is refused with one error naming it.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Types.h"

struct Sample;

constexpr u32 MODULE_HEADER_SIZE = 368;
constexpr u32 MODULE_INSTRUMENT_SIZE = 304;
constexpr u32 MODULE_MAX_CHANNELS = 32;
constexpr u32 MODULE_MAX_ROWS = 64;
constexpr u32 MODULE_SAMPLE_TABLE = 128;

struct ModuleEnvelope {
  u16 level[12];  // node level (top 7 bits of the first word)
  u8 tick[12];    // envelope tick of the node
  s16 slope[12];  // added to the 8.8 level on every tick up to the next node
  u8 last = 0, sustain = 0, loopStart = 0, flags = 0;
};

struct ModuleInstrument {
  u16 noteMap[96];
  ModuleEnvelope volume;
  ModuleEnvelope pan;
  s16 fadeOut = 0;
  u8 vibratoDepth = 0;
  u8 vibratoSpeed = 0;
};

struct ModulePattern {
  const u8* base = nullptr;  // the pattern's first byte in the file block
  u16 rows = 0;
  // Addresses of rows 0, 4, 8 ... (only those below the row count are used).
  const u8* rowGroup[16] = {};
};

struct Module {
  // Header fields.
  u8 channels = 0;
  u8 songLength = 0;
  u8 restart = 0;
  u8 orders[256] = {};
  s8 channelPan[32] = {};
  u8 songs[64] = {};
  u8 volume = 0;
  u8 speed = 0;
  u8 tempo = 0;
  s8 instrumentMode = 0;
  u8 linear = 0;
  u8 firstTickSlides = 0;

  std::vector<u8> sampleNumbers;
  std::vector<ModulePattern> patterns;
  std::vector<ModuleInstrument> instruments;

  // The file's bytes.
  std::vector<u8> bytes;
};

// One entry of a pattern row.
struct ModuleEntry {
  u8 channel = 0;
  bool hasNote = false;
  u8 note = 0;
  u16 instrument = 0;
  bool hasVolume = false;
  u8 volume = 0;
  bool hasEffect = false;
  u8 effect = 0;
  u8 param = 0;
};

// The first byte of a row of a pattern (row below the pattern's row count).
const u8* Mod_FindRow(const ModulePattern& pattern, u32 row);
// Reads the entry at p into e and returns the byte after it; null at the
// row's end (p at its zero byte). Rows of a loaded module are whole.
const u8* Mod_ReadEntry(const u8* p, ModuleEntry& e);

// Frees the current module and its samples; with a name, loads the module
// and its samples ("%d.sfx" from the current directory; a missing sample
// leaves a null entry) and makes it current. Returns the current module,
// null without a name or on a refusal (one error naming the file). The
// file and the samples are read and decoded without the player's lock,
// which is taken only to replace the previous module (detached and freed
// then), so the mixer thread streams on through a long load.
const Module* Mod_Load(const char* name);
// The same from bytes in memory, the name labelling the log line.
const Module* Mod_LoadMemory(const void* bytes, size_t size, const char* name);
// The current module (null when none).
const Module* Mod_Current();
// The module's sample of a number (null when missing or out of range).
const Sample* Mod_GetSample(u32 number);

// Checks and parses a module file's bytes without loading its samples;
// false with the reason in *why. Exposed for tools and tests.
bool Mod_Parse(const u8* bytes, size_t size, Module& out, const char** why);
