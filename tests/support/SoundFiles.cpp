/*
 * Builds the byte images of ".sfx" samples and ".mus" modules from their descriptions, every
 * multi-byte field little endian through Put16 and Put32. WriteMus writes the pattern data first,
 * then a fixed 368-byte header, the pattern offsets, the instruments and two count bytes at the
 * very end. MusHeaderOffset finds the header again by working back from those two counts. Set16
 * patches words already reserved in the buffer, which the row index of each pattern needs.
 */
#include "tests/support/SoundFiles.h"

namespace {

void Put16(std::vector<u8>& b, u32 v) {
  b.push_back(u8(v));
  b.push_back(u8(v >> 8));
}
void Put32(std::vector<u8>& b, u32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Set16(std::vector<u8>& b, size_t at, u32 v) {
  b[at] = u8(v);
  b[at + 1] = u8(v >> 8);
}

// Each envelope is 12 slots of a node word and a slope word, then four bytes: 52 bytes in all.
// Slots past the last node stay zero.
void WriteEnvelope(std::vector<u8>& b, const MusEnvelope& e) {
  for (size_t i = 0; i < 12; ++i) {
    u32 word = 0, slope = 0;
    if (i < e.nodes.size()) {
      // The level goes above a 9-bit tick: node (10, 64) gives 64 << 9 | 10 = 32778.
      word = u32(e.nodes[i].second) << 9 | e.nodes[i].first;
      // The slope is the level change per tick times 256, set only when the next node lies later.
      // For (0, 64) to (10, 0): -16384 / 10 = -1638, stored as 63898.
      if (i + 1 < e.nodes.size() && e.nodes[i + 1].first > e.nodes[i].first)
        slope = u32(((s32(e.nodes[i + 1].second) - e.nodes[i].second) * 256) /
                    (e.nodes[i + 1].first - e.nodes[i].first)) & 0xFFFF;
    }
    Put16(b, word);
    Put16(b, slope);
  }
  // Holds the index of the last node, and 0 when there are none.
  b.push_back(u8(e.nodes.empty() ? 0 : e.nodes.size() - 1));
  b.push_back(e.sustain);
  b.push_back(e.loopStart);
  b.push_back(e.flags);
}

}  // namespace

std::vector<u8> Pcm16(const std::vector<s16>& values) {
  std::vector<u8> b;
  for (s16 v : values) Put16(b, u16(v));
  return b;
}

std::vector<u8> WriteSfx(const SfxDesc& d) {
  std::vector<u8> b;
  const u32 width = d.format == 129 ? 2 : 1;
  // A derived length counts samples, not bytes: bytes / 2 for two-byte data, bytes * 2 for ADPCM
  // (10 bytes give 20).
  u32 length = d.length >= 0 ? u32(d.length) : u32(d.format == 130 ? d.data.size() * 2 : d.data.size() / width);
  Put32(b, d.loopLength);
  Put32(b, length);
  Put16(b, d.rate);
  b.push_back(u8(d.finetune));
  b.push_back(u8(d.relativeNote));
  b.push_back(d.volume);
  b.push_back(u8(d.pan));
  b.push_back(d.loopType);
  b.push_back(d.format);
  // The header is 24 bytes, so the first channel starts at 24 and the second right after it. An
  // offset of 0 means there is no second channel.
  Put32(b, 24);
  Put32(b, d.data2.empty() ? 0 : u32(24 + d.data.size()));
  b.insert(b.end(), d.data.begin(), d.data.end());
  b.insert(b.end(), d.data2.begin(), d.data2.end());
  return b;
}

std::vector<u8> WriteMus(const MusDesc& d) {
  std::vector<u8> b;
  b.push_back(u8(d.samples.size()));
  b.insert(b.end(), d.samples.begin(), d.samples.end());
  // The count byte and the sample numbers, padded to a multiple of 4: 3 samples give 4 bytes, 5
  // samples give 8.
  const size_t dataStart = (d.samples.size() + 4) & ~size_t(3);
  b.resize(dataStart, 0);

  std::vector<u32> offsets;
  for (const MusPattern& p : d.patterns) {
    const size_t base = b.size();
    // Pattern offsets count from dataStart, not from the file start.
    offsets.push_back(u32(base - dataStart));
    // The 34-byte block is 16 row-index words followed by the row-count word.
    b.resize(base + 34, 0);
    Set16(b, base + 32, u32(p.rows.size()));
    for (size_t r = 0; r < p.rows.size(); ++r) {
      // Rows 0, 4, ..., 60 get their offset from the end of the block. Later rows are not indexed.
      if (r % 4 == 0 && r / 4 < 16) Set16(b, base + 2 * (r / 4), u32(b.size() - (base + 34)));
      for (const MusEntry& e : p.rows[r]) {
        // The channel goes in the low five bits, and the high bits flag which fields follow.
        u8 head = e.channel & 31;
        if (e.note >= 0) head |= 0x20;
        if (e.volume >= 0) head |= 0x40;
        if (e.effect >= 0) head |= 0x80;
        b.push_back(head);
        if (e.note >= 0) {
          // The high bit of the note byte marks a two-byte instrument number.
          if (e.instrument > 255) {
            b.push_back(u8(0x80 | (e.note & 0x7F)));
            Put16(b, e.instrument);
          } else {
            b.push_back(u8(e.note & 0x7F));
            b.push_back(u8(e.instrument));
          }
        }
        if (e.volume >= 0) b.push_back(u8(e.volume));
        if (e.effect >= 0) {
          b.push_back(u8(e.effect));
          b.push_back(e.param);
        }
      }
      // A zero byte ends each row, even an empty one.
      b.push_back(0);
    }
  }

  // Header.
  const size_t h = b.size();
  // The orders fill bytes 3..258, pans 259..290 and songs 291..354, the six fields 355..360. Bytes
  // 361..367 stay zero.
  b.resize(h + 368, 0);
  b[h + 0] = d.channels;
  b[h + 1] = u8(d.orders.size());
  b[h + 2] = d.restart;
  for (size_t i = 0; i < d.orders.size() && i < 256; ++i) b[h + 3 + i] = d.orders[i];
  for (size_t i = 0; i < 32; ++i) b[h + 259 + i] = u8(d.pans[i]);
  for (size_t i = 0; i < 64; ++i) b[h + 291 + i] = d.songs[i];
  b[h + 355] = d.volume;
  b[h + 356] = d.speed;
  b[h + 357] = d.tempo;
  b[h + 358] = u8(d.instrumentMode);
  b[h + 359] = d.linear;
  b[h + 360] = d.firstTickSlides;
  // Then one offset per pattern, followed by 304-byte instruments.
  for (u32 o : offsets) Put32(b, o);
  for (const MusInstrument& in : d.instruments) {
    for (u16 n : in.noteMap) Put16(b, n);
    WriteEnvelope(b, in.volume);
    WriteEnvelope(b, in.pan);
    Put16(b, u16(in.fadeOut));
    Put16(b, 0);
    b.push_back(in.vibratoDepth);
    b.push_back(in.vibratoSpeed);
    Put16(b, 0);
  }
  b.push_back(u8(d.instruments.size()));
  b.push_back(u8(d.patterns.size()));
  return b;
}

size_t MusHeaderOffset(const std::vector<u8>& file) {
  // With 1 pattern and 1 instrument, the header starts at size - (370 + 4 + 304) = size - 678.
  const size_t i = file[file.size() - 2], p = file[file.size() - 1];
  return file.size() - (370 + 4 * p + 304 * i);
}
