#pragma once
// Sound samples: the ".sfx" file and its loaded form.
//
// File layout (little endian): a 24-byte header, then the sample data.
//   0  u32 loop length in samples (the loop always ends at the sample's end)
//   4  u32 length in samples
//   8  u16 base rate in Hz
//  10  i8  finetune
//  11  i8  relative note (semitones added to a module note)
//  12  u8  default volume 0..64 (module notes)
//  13  i8  default pan -64..64 (module notes)
//  14  u8  loop type: 0 none, 1 forward, 2 ping-pong
//  15  u8  format: 129 two-byte signed samples, 130 4-bit IMA ADPCM, any
//          other value one-byte unsigned samples (128 silence)
//  16  u32 offset of the sample data from the start of the file
//  20  u32 offset of the second channel's data, 0 for one channel
//
// A loaded Sample keeps the 24 header bytes as they were in the file and
// holds, beside them, its own copy of each channel's data, padded at the end
// so that the mixer's interpolation may read a few samples past the last one
// (the padding repeats the loop start for a forward loop, else the last
// sample). ADPCM data is decoded at load into two-byte samples (format 129):
// each data byte gives two samples, low nibble first, from predictor 0 and
// step index 0.
//
// A file that lies about itself (offsets or lengths outside the file, a loop
// longer than the sample, an unknown loop type, ADPCM with a second channel)
// is refused: Sample_Load returns null and logs one error naming the file.
#include <cstddef>
#include <memory>

#include "engine/core/Types.h"

enum : u8 {
  SAMPLE_LOOP_NONE = 0,
  SAMPLE_LOOP_FORWARD = 1,
  SAMPLE_LOOP_PINGPONG = 2,
};

enum : u8 {
  SAMPLE_FORMAT_16BIT = 129,
  SAMPLE_FORMAT_ADPCM = 130,
};

constexpr u32 SAMPLE_HEADER_SIZE = 24;
// Samples of padding after each channel's last sample.
constexpr u32 SAMPLE_PAD = 8;

// The header's fields as read from the file.
struct SampleHeader {
  u32 loopLength = 0;
  u32 length = 0;
  u16 rate = 0;
  s8 finetune = 0;
  s8 relativeNote = 0;
  u8 volume = 0;
  s8 pan = 0;
  u8 loopType = 0;
  u8 format = 0;
  u32 dataOffset = 0;
  u32 data2Offset = 0;
};

struct SampleDeleter {
  void operator()(struct Sample* s) const;
};

struct Sample {
  // The 24 header bytes as in the file (for ADPCM: the format byte stays 130
  // here; header.format below says 129).
  u8 fileHeader[SAMPLE_HEADER_SIZE] = {};
  SampleHeader header;  // decoded fields; format is 129 after ADPCM decoding
  // Channel data, each followed by SAMPLE_PAD padding samples; data2 is null
  // for a one-channel sample. One-byte samples are u8, two-byte ones s16.
  const void* data = nullptr;
  const void* data2 = nullptr;

  bool IsTwoByte() const { return header.format == SAMPLE_FORMAT_16BIT; }
  bool IsStereo() const { return data2 != nullptr; }
  u32 BytesPerSample() const { return IsTwoByte() ? 2u : 1u; }
  // Loop type in effect: a loop of length 0 plays as no loop.
  u8 EffectiveLoopType() const { return header.loopLength ? header.loopType : u8(SAMPLE_LOOP_NONE); }
  // The first header word (loop length) as the file held it.
  u32 FirstHeaderWord() const;

 private:
  friend struct SampleAccess;
  std::unique_ptr<u8, void (*)(void*)> block1{nullptr, nullptr};
  std::unique_ptr<u8, void (*)(void*)> block2{nullptr, nullptr};
};

using SamplePtr = std::unique_ptr<Sample, SampleDeleter>;

// Loads a ".sfx" file through the file layer (mounted archives first). Null,
// with one error logged naming the file, when it cannot be read, is
// malformed or memory runs out. Does not take the player's lock: the new
// sample is the caller's alone, and the mixer streams on while it loads.
SamplePtr Sample_Load(const char* name);
// The same from bytes in memory; the name only labels the log line.
SamplePtr Sample_LoadMemory(const void* bytes, size_t size, const char* name);
// Frees a sample (null does nothing); voices still playing it stop at once.
void Sample_Free(Sample* sample);
