/*
 * Turns the bytes of a sample file into a Sample that owns its own copy of the sound data.
 * Sample_Load gets the file's bytes and passes them to Sample_LoadMemory. That function reads and
 * checks the 24-byte header, then either decodes ADPCM or copies each channel into memory from the
 * player's allocation hook. It pads each channel and only then hands the blocks to the Sample,
 * paired with the player's free hook. Sample_Free undoes this under the player's lock.
 */
#include "engine/device/Sample.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/device/Mixer.h"
#include "engine/device/MusicPlayer.h"

// Sample keeps its owning block pointers private and befriends this struct, so only the loader can
// install them. Memory that came from AllocHook is then released through FreeHook when the Sample
// is destroyed.
struct SampleAccess {
  static void SetBlocks(Sample& s, u8* b1, u8* b2) {
    MusicFreeHook freeHook = MusicPlayer::FreeHook();
    s.block1 = std::unique_ptr<u8, void (*)(void*)>(b1, freeHook);
    s.block2 = std::unique_ptr<u8, void (*)(void*)>(b2, freeHook);
  }
};

void SampleDeleter::operator()(Sample* s) const { Sample_Free(s); }

void Sample_Free(Sample* sample) {
  if (!sample) return;
  // The lock is held across both the voices forgetting the sample and the delete. Any other holder
  // of the player's lock therefore sees the sample either still fully present or already gone.
  RMutexLock lock(MusicPlayer::GetLock());
  Voice_ForgetSample(sample);
  delete sample;
}

u32 Sample::FirstHeaderWord() const {
  // This is rebuilt from the raw copied bytes, not from header, so it shows the word exactly as
  // the file stored it.
  return u32(fileHeader[0]) | u32(fileHeader[1]) << 8 | u32(fileHeader[2]) << 16 | u32(fileHeader[3]) << 24;
}

namespace {

u32 Le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 Le16(const u8* p) { return u16(p[0] | p[1] << 8); }

const s16 kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const s8 kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct ImaState {
  s32 predictor = 0;
  s32 index = 0;
  // Takes one 4-bit code: bit 3 is the sign and bits 0..2 the magnitude. For example, n = 0xA has
  // magnitude 2, so it moves index by kImaIndex[2] = -1, clamped at 0. It then subtracts (5 *
  // step) >> 3 from predictor, using the step from before the index moved.
  s16 Decode(u32 n) {
    const s32 step = kImaSteps[index];
    index += kImaIndex[n & 7];
    if (index < 0) index = 0;
    if (index > 88) index = 88;
    const s32 diff = ((s32(n & 7) * 2 + 1) * step) >> 3;
    predictor += (n & 8) ? -diff : diff;
    // The predictor is clamped to the s16 range, so a long run of same-sign codes saturates
    // instead of wrapping.
    if (predictor < -32768) predictor = -32768;
    if (predictor > 32767) predictor = 32767;
    return s16(predictor);
  }
};

// Allocates one channel's data plus padding through the player's hook.
u8* AllocChannel(u32 length, u32 width) {
  // The width is applied to length plus padding. For example, 1000 two-byte samples need (1000 +
  // 8) * 2 = 2016 bytes. The length is widened to size_t before adding, so the sum does not wrap
  // in 32 bits.
  const size_t bytes = (size_t(length) + SAMPLE_PAD) * width;
  return static_cast<u8*>(MusicPlayer::AllocHook()(bytes));
}

// Fills the padding after the last sample: the loop start for a forward
// loop (so interpolation across the loop joins), else the last sample (or
// silence for an empty sample).
template <typename T>
void Pad(T* data, const SampleHeader& h, T silence) {
  for (u32 i = 0; i < SAMPLE_PAD; ++i) {
    T v = silence;
    if (h.length) {
      if (h.loopType == SAMPLE_LOOP_FORWARD && h.loopLength) {
        // For example, with length 10 and loopLength 4 the loop starts at 6, and the eight pad
        // slots read 6,7,8,9,6,7,8,9. Load has already refused loopLength > length, so start never
        // underflows.
        const u32 start = h.length - h.loopLength;
        v = data[start + (i % h.loopLength)];
      } else {
        v = data[h.length - 1];
      }
    }
    data[h.length + i] = v;
  }
}

void PadChannel(u8* data, const SampleHeader& h) {
  // ADPCM has already been rewritten to the 16-bit format when this runs, so it takes the s16 path
  // with silence 0. Every other format pads with 128.
  if (h.format == SAMPLE_FORMAT_16BIT)
    Pad(reinterpret_cast<s16*>(data), h, s16(0));
  else
    Pad(data, h, u8(128));
}

SamplePtr Refuse(const char* name, const char* why) {
  LogError(LOG_SOUND, "%s: bad sample file: %s", name, why);
  return nullptr;
}

}  // namespace

// A sample being loaded is nobody else's until its caller hands it on, so
// neither the decoding nor the file's reading takes the player's lock: the
// mixer thread streams on meanwhile.
SamplePtr Sample_LoadMemory(const void* bytesIn, size_t size, const char* name) {
  if (!name) name = "(null)";
  const u8* bytes = static_cast<const u8*>(bytesIn);
  if (!bytes || size < SAMPLE_HEADER_SIZE) return Refuse(name, "shorter than its header");
  if (size > 0x7FFFFFFF) return Refuse(name, "too large");

  // From here on s is a SamplePtr, so each Refuse below frees it through Sample_Free.
  SamplePtr s(new (std::nothrow) Sample);
  if (!s) return Refuse(name, "out of memory");
  std::memcpy(s->fileHeader, bytes, SAMPLE_HEADER_SIZE);
  SampleHeader& h = s->header;
  h.loopLength = Le32(bytes + 0);
  h.length = Le32(bytes + 4);
  h.rate = Le16(bytes + 8);
  h.finetune = s8(bytes[10]);
  h.relativeNote = s8(bytes[11]);
  h.volume = bytes[12];
  h.pan = s8(bytes[13]);
  h.loopType = bytes[14];
  h.format = bytes[15];
  h.dataOffset = Le32(bytes + 16);
  h.data2Offset = Le32(bytes + 20);

  if (h.loopType > SAMPLE_LOOP_PINGPONG) return Refuse(name, "unknown loop type");
  // The loop always ends at the last sample, so this check keeps the loop start, length -
  // loopLength, from going negative.
  if (h.loopLength > h.length) return Refuse(name, "loop longer than the sample");
  const u64 dataBytes = size - SAMPLE_HEADER_SIZE;

  u8* b1 = nullptr;
  u8* b2 = nullptr;
  // ADPCM data is read straight after the header; dataOffset is not consulted. Each byte holds two
  // samples, so 100 data bytes allow a length of up to 200.
  if (h.format == SAMPLE_FORMAT_ADPCM) {
    if (h.data2Offset != 0) return Refuse(name, "ADPCM data with a second channel");
    if (u64(h.length) > dataBytes * 2) return Refuse(name, "length beyond the file's data");
    b1 = AllocChannel(h.length, 2);
    if (!b1) return Refuse(name, "out of memory");
    s16* out = reinterpret_cast<s16*>(b1);
    ImaState ima;
    for (u32 i = 0; i < h.length; ++i) {
      const u8 byte = bytes[SAMPLE_HEADER_SIZE + i / 2];
      // Even i takes the low nibble and odd i the high one, so samples 0 and 1 both come from the
      // first data byte.
      out[i] = ima.Decode((i & 1) ? byte >> 4 : byte & 15);
    }
    // This rewrite makes IsTwoByte and PadChannel treat the decoded data as s16, while fileHeader
    // still holds the file's own format byte.
    h.format = SAMPLE_FORMAT_16BIT;
  } else {
    const u32 width = h.format == SAMPLE_FORMAT_16BIT ? 2 : 1;
    const u64 channelBytes = u64(h.length) * width;
    // Each offset is first held within size, so the subtraction size - offset cannot wrap.
    // channelBytes is 64-bit, so length * width cannot overflow either.
    if (h.dataOffset < SAMPLE_HEADER_SIZE || h.dataOffset > size || channelBytes > size - h.dataOffset)
      return Refuse(name, "sample data outside the file");
    if (h.data2Offset != 0 &&
        (h.data2Offset < SAMPLE_HEADER_SIZE || h.data2Offset > size || channelBytes > size - h.data2Offset))
      return Refuse(name, "second channel outside the file");
    b1 = AllocChannel(h.length, width);
    if (!b1) return Refuse(name, "out of memory");
    std::memcpy(b1, bytes + h.dataOffset, size_t(channelBytes));
    if (h.data2Offset) {
      b2 = AllocChannel(h.length, width);
      // b1 is not yet owned by any smart pointer, so it must be freed by hand here or it would
      // leak.
      if (!b2) {
        MusicPlayer::FreeHook()(b1);
        return Refuse(name, "out of memory");
      }
      std::memcpy(b2, bytes + h.data2Offset, size_t(channelBytes));
    }
  }
  // Padding reads the copied or decoded data, so it must come after the channel is filled.
  PadChannel(b1, h);
  if (b2) PadChannel(b2, h);
  // Ownership is only handed over once every refusal is behind us. data and data2 then point into
  // those owned blocks for the Sample's lifetime.
  SampleAccess::SetBlocks(*s, b1, b2);
  s->data = b1;
  s->data2 = b2;
  return s;
}

SamplePtr Sample_Load(const char* name) {
  if (!name || !*name) return Refuse(name ? name : "(null)", "no file name");
  RFileMEM file;
  if (file.Open(name, RFILE_READ) != 0) {
    LogError(LOG_SOUND, "%s: cannot open sample file", name);
    return nullptr;
  }
  const u32 size = file.Length();
  std::vector<u8> bytes;
  // The file layer may expose the bytes directly. Otherwise they are read into the local vector.
  // Either buffer outlives the call below, which copies everything it keeps.
  const u8* data = file.GetData();
  if (!data) {
    bytes.resize(size);
    // An empty file skips the read, and Sample_LoadMemory then refuses it as shorter than its
    // header.
    if (size && !file.ReadExact(bytes.data(), size)) {
      LogError(LOG_SOUND, "%s: cannot read sample file", name);
      return nullptr;
    }
    data = bytes.data();
  }
  return Sample_LoadMemory(data, size, name);
}
