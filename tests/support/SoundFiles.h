#pragma once
// Small writers of sound files for tests: a ".sfx" sample and a ".mus"
// module described field by field, written as bytes (the layouts are in
// engine/device/Sample.h and engine/device/Module.h). Tests corrupt the
// bytes afterwards to make bad files.
#include <utility>
#include <vector>

#include "engine/core/Types.h"

struct SfxDesc {
  u32 loopLength = 0;
  u8 loopType = 0;
  u16 rate = 8363;
  s8 finetune = 0;
  s8 relativeNote = 0;
  u8 volume = 64;
  s8 pan = 0;
  u8 format = 0;           // 0 one-byte, 129 two-byte, 130 ADPCM
  std::vector<u8> data;    // the data bytes as stored (s16 little endian for 129)
  std::vector<u8> data2;   // second channel (empty: none)
  s64 length = -1;         // -1: derived from the data
};

std::vector<u8> WriteSfx(const SfxDesc& d);
// Two-byte sample data from values.
std::vector<u8> Pcm16(const std::vector<s16>& values);

struct MusEntry {
  u8 channel = 0;
  s32 note = -1;        // -1: no note (and no instrument)
  u16 instrument = 0;   // 1-based; 0 none
  s32 volume = -1;      // volume-column byte, -1 none
  s32 effect = -1;      // -1 none
  u8 param = 0;
};

struct MusPattern {
  std::vector<std::vector<MusEntry>> rows;  // the row count is rows.size()
};

struct MusEnvelope {
  std::vector<std::pair<u8, u8>> nodes;  // (tick, level 0..64)
  u8 sustain = 0, loopStart = 0, flags = 0;
};

struct MusInstrument {
  u16 noteMap[96] = {};
  MusEnvelope volume, pan;
  s16 fadeOut = 0;
  u8 vibratoDepth = 0, vibratoSpeed = 0;
};

struct MusDesc {
  std::vector<u8> samples;  // sample numbers
  u8 channels = 4;
  std::vector<u8> orders = {0};
  u8 restart = 0;
  s8 pans[32] = {};
  u8 songs[64] = {};
  u8 volume = 64, speed = 6, tempo = 125;
  s8 instrumentMode = 0;
  u8 linear = 1;
  u8 firstTickSlides = 0;
  std::vector<MusPattern> patterns;
  std::vector<MusInstrument> instruments;
};

std::vector<u8> WriteMus(const MusDesc& d);
// Where the header of a written module starts (for tests that corrupt it).
size_t MusHeaderOffset(const std::vector<u8>& file);
