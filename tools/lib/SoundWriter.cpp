/*
 * Reads and writes PCM WAV files, turns decoded samples into .sfx byte blobs (raw 8- or 16-bit, or
 * 4-bit ADPCM), and compiles a line-based module text into a .mus byte image with the .sfx blobs
 * it uses. ParseModuleSource makes a fresh ModuleSource whose Parse splits each line into words
 * and hands them to Statement. Statement fills the settings, sample, instrument and pattern state,
 * sending lines inside an open instrument or pattern block to InstrumentLine or RowLine. A
 * "sample" statement reads its WAV at once through ParseWav and BuildSfx. Only after the last line
 * does Build check names and references across statements and lay out the bytes.
 */
#include "tools/lib/SoundWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "tools/lib/ToolOutput.h"

namespace {

u32 Le16(const u8* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to u32 before the 24-bit shift, because a u8 otherwise becomes int and
// 0x80 << 24 would overflow a signed int.
u32 Le32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
void Put16(std::vector<u8>& out, u32 v) {
  out.push_back(u8(v));
  out.push_back(u8(v >> 8));
}
void Put32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}
// Overwrites two bytes already reserved in out, so a size or offset can be filled in after the
// data it counts has been appended.
void Set16(std::vector<u8>& out, size_t at, u32 v) {
  out[at] = u8(v);
  out[at + 1] = u8(v >> 8);
}

// A whole decimal or 0x hexadecimal number, optionally signed.
bool ToNumber(const std::string& word, s64& out) {
  // strtoll with base 0 reads decimal and 0x hexadecimal, and also takes a leading 0 as octal, so
  // "010" is 8 and "08" is refused because *end is left on '8'. Trailing text and out-of-range
  // values (errno set) are refused too.
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 0);
  if (errno || !end || *end) return false;
  out = v;
  return true;
}

bool InRange(const std::string& word, s64 lo, s64 hi, s64& out) { return ToNumber(word, out) && out >= lo && out <= hi; }

// Step sizes indexed 0..88 by ImaState::index; the std::min/std::max clamps in Decode keep the
// index inside the table.
const s16 kImaSteps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
                           25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
                           88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
                           307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
                           1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
                           3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
                           12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Index change per 3-bit magnitude: the four smallest magnitudes shrink the step index by one, the
// larger ones grow it.
const s8 kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Predictor and step index shared by encoder and decoder; both start at zero, so a stream decodes
// only from its first byte.
struct ImaState {
  s32 predictor = 0;
  s32 index = 0;
  // Decodes one nibble, moving the state.
  s16 Decode(u32 n) {
    // The step comes from the index before this nibble moves it. Example at index 0 (step 7) with
    // nibble 5: diff = (5*2+1)*7 >> 3 = 9, the predictor rises by 9, and the index moves to 4.
    const s32 step = kImaSteps[index];
    index = std::min(88, std::max(0, index + kImaIndex[n & 7]));
    const s32 diff = ((static_cast<s32>(n & 7) * 2 + 1) * step) >> 3;
    predictor += (n & 8) ? -diff : diff;
    predictor = std::min(32767, std::max(-32768, predictor));
    return static_cast<s16>(predictor);
  }
  // The nibble whose decoding comes nearest the sample, decoded.
  u32 Encode(s32 sample) {
    const s32 step = kImaSteps[index];
    // The sign is fixed from the predictor before the search. A sample equal to the predictor
    // counts as non-negative and gets the smallest upward step.
    const u32 sign = sample < predictor ? 8u : 0u;
    u32 best = 0;
    s32 bestError = 0x7FFFFFFF;
    // Tries all eight magnitudes in the chosen direction, clamping as Decode does. The strict <
    // keeps the smallest magnitude on a tie.
    for (u32 m = 0; m < 8; ++m) {
      const s32 diff = ((static_cast<s32>(m) * 2 + 1) * step) >> 3;
      s32 v = sign ? predictor - diff : predictor + diff;
      v = std::min(32767, std::max(-32768, v));
      const s32 error = std::abs(v - sample);
      if (error < bestError) {
        bestError = error;
        best = m;
      }
    }
    // The chosen nibble is decoded here so the encoder's state follows exactly the path the
    // decoder will take; without this the two predictors would drift apart.
    Decode(best | sign);
    return best | sign;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// WAV

bool ParseWav(const std::vector<u8>& bytes, WavData& out, std::string& error) {
  // Resets out first, so a failed parse never leaves fields from an earlier file.
  out = WavData();
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  const u8* fmt = nullptr;
  u32 fmtSize = 0;
  const u8* data = nullptr;
  u32 dataSize = 0;
  size_t at = 12;
  // Walks the chunks after the 12-byte RIFF header. Unknown chunks are skipped, and a repeated
  // "fmt " or "data" chunk replaces the earlier one.
  while (at + 8 <= bytes.size()) {
    const u8* chunk = bytes.data() + at;
    const u32 size = Le32(chunk + 4);
    // Compares against the bytes that remain after the 8-byte chunk header. The loop condition
    // keeps that subtraction from going below zero.
    if (size > bytes.size() - at - 8) {
      error = std::string("the '") + std::string(reinterpret_cast<const char*>(chunk), 4) +
              "' chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      fmt = chunk + 8;
      fmtSize = size;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = size;
    }
    // Chunks are padded to an even size: a 7-byte chunk moves the walk by 8 + 7 + 1 = 16.
    at += 8 + size + (size & 1);
  }
  if (!fmt || fmtSize < 16) {
    error = "no format chunk";
    return false;
  }
  if (!data) {
    error = "no data chunk";
    return false;
  }
  u32 tag = Le16(fmt);
  // For the extensible format the real tag is the first two bytes of the sub-format field at
  // offset 24, read only when the chunk is long enough to hold them.
  if (tag == 0xFFFE && fmtSize >= 26) tag = Le16(fmt + 24);  // extensible: the sub-format's tag
  out.channels = static_cast<u16>(Le16(fmt + 2));
  out.rate = Le32(fmt + 4);
  out.bits = static_cast<u16>(Le16(fmt + 14));
  if (tag != 1) {
    error = "not PCM (format " + std::to_string(tag) + ")";
    return false;
  }
  if (out.channels != 1 && out.channels != 2) {
    error = std::to_string(out.channels) + " channels (1 or 2 are read)";
    return false;
  }
  if (out.bits != 8 && out.bits != 16) {
    error = std::to_string(out.bits) + "-bit samples (8 or 16 are read)";
    return false;
  }
  const u32 frameBytes = out.channels * (out.bits / 8u);
  // A trailing partial frame is dropped. Stereo 16-bit data of 10 bytes has 4-byte frames, so 2
  // frames are read and 2 bytes ignored.
  const u32 frames = dataSize / frameBytes;
  out.left.resize(frames);
  if (out.channels == 2) out.right.resize(frames);
  for (u32 i = 0; i < frames; ++i) {
    for (u32 c = 0; c < out.channels; ++c) {
      const u8* p = data + i * frameBytes + c * (out.bits / 8u);
      // 8-bit WAV samples are unsigned around 128 and are scaled to 16 bits: 0 becomes -32768, 128
      // becomes 0, 255 becomes 32512. Channel 0 goes to left, channel 1 to right.
      const s16 v = out.bits == 8 ? static_cast<s16>((p[0] - 128) * 256) : static_cast<s16>(Le16(p));
      (c == 0 ? out.left : out.right)[i] = v;
    }
  }
  return true;
}

// Writes a plain 44-byte PCM header followed by interleaved samples. bits is taken as 8 or 16 and
// interleaved.size() as a whole number of frames.
std::vector<u8> BuildWav(u32 rate, u16 channels, u16 bits, const std::vector<s16>& interleaved) {
  const u32 bytesPer = bits / 8u;
  const u32 dataSize = static_cast<u32>(interleaved.size()) * bytesPer;
  std::vector<u8> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts "WAVE" (4), the fmt chunk with its header (24) and the data chunk header
  // (8), which is 36, plus the data and its pad byte.
  Put32(out, 36 + dataSize + (dataSize & 1));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, channels);
  Put32(out, rate);
  // Byte rate and then block align. For example, 22050 Hz stereo 16-bit gives 88200 bytes a second
  // and 4-byte frames.
  Put32(out, rate * channels * bytesPer);
  Put16(out, channels * bytesPer);
  Put16(out, bits);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataSize);
  for (s16 v : interleaved) {
    // Inverse of ParseWav's 8-bit scaling, keeping the top byte: -32768 becomes 0 and 32767
    // becomes 255.
    if (bits == 8)
      out.push_back(static_cast<u8>((v >> 8) + 128));
    else
      Put16(out, static_cast<u16>(v));
  }
  // The pad byte that keeps the data chunk even, matching the size written in the RIFF header.
  if (dataSize & 1) out.push_back(0);
  return out;
}

// ---------------------------------------------------------------------------
// Samples

int ParseSfxOption(const std::vector<std::string>& words, size_t at, SfxOptions& options, std::string& error) {
  // Returns the number of words used (1 for a flag, 2 for an option with a value), 0 when the word
  // is not a sample option, and -1 with error set. Callers step through words by the count
  // returned.
  const std::string& w = words[at];
  if (w == "--adpcm") {
    options.adpcm = true;
    return 1;
  }
  struct Numeric {
    const char* name;
    s64 lo, hi;
  };
  // Allowed ranges for options that take a number; the value is checked against them before it is
  // stored.
  static const Numeric kNumeric[] = {{"--loop-length", 0, 0xFFFFFFFFll}, {"--rate", 1, 65535},
                                     {"--finetune", -128, 127},          {"--note", -128, 127},
                                     {"--volume", 0, 64},                {"--pan", -64, 64}};
  const bool isLoop = w == "--loop";
  const Numeric* numeric = nullptr;
  for (const Numeric& n : kNumeric)
    if (w == n.name) numeric = &n;
  // Returning 0 lets the caller report the word as unknown in its own terms.
  if (!isLoop && !numeric) return 0;
  if (at + 1 >= words.size()) {
    error = w + " needs a value";
    return -1;
  }
  const std::string& v = words[at + 1];
  if (isLoop) {
    if (v == "none")
      options.loopType = SFX_LOOP_NONE;
    else if (v == "forward")
      options.loopType = SFX_LOOP_FORWARD;
    else if (v == "pingpong" || v == "ping-pong")
      options.loopType = SFX_LOOP_PINGPONG;
    else {
      error = "--loop takes none, forward or pingpong, not '" + v + "'";
      return -1;
    }
    return 2;
  }
  s64 value;
  // Example: "--volume 80" fails here with "--volume takes 0..64, not '80'".
  if (!InRange(v, numeric->lo, numeric->hi, value)) {
    error = w + " takes " + std::to_string(numeric->lo) + ".." + std::to_string(numeric->hi) + ", not '" + v + "'";
    return -1;
  }
  if (w == "--loop-length") options.loopLength = value;
  if (w == "--rate") options.rate = value;
  if (w == "--finetune") options.finetune = static_cast<s32>(value);
  if (w == "--note") options.relativeNote = static_cast<s32>(value);
  if (w == "--volume") options.volume = static_cast<s32>(value);
  if (w == "--pan") options.pan = static_cast<s32>(value);
  return 2;
}

// Two samples per byte, the first in the low nibble. An odd count encodes its last sample twice so
// the final high nibble is filled: 5 samples give 3 bytes.
std::vector<u8> EncodeImaAdpcm(const std::vector<s16>& samples) {
  std::vector<u8> out((samples.size() + 1) / 2);
  ImaState state;
  for (size_t i = 0; i < samples.size(); i += 2) {
    const u32 lo = state.Encode(samples[i]);
    const u32 hi = state.Encode(i + 1 < samples.size() ? samples[i + 1] : samples[i]);
    out[i / 2] = static_cast<u8>(lo | (hi << 4));
  }
  return out;
}

// Mirrors EncodeImaAdpcm, low nibble first, and always yields two samples per byte, so an
// odd-length source comes back one sample longer.
std::vector<s16> DecodeImaAdpcm(const std::vector<u8>& bytes) {
  std::vector<s16> out;
  out.reserve(bytes.size() * 2);
  ImaState state;
  for (u8 b : bytes) {
    out.push_back(state.Decode(b & 15));
    out.push_back(state.Decode(b >> 4));
  }
  return out;
}

// Lays out a 24-byte header followed by one sample block, or two for stereo; ADPCM takes mono
// only.
bool BuildSfx(const WavData& wav, const SfxOptions& options, std::vector<u8>& out, std::string& error) {
  out.clear();
  if (wav.left.empty()) {
    error = "no samples";
    return false;
  }
  const bool stereo = !wav.right.empty();
  if (options.adpcm && stereo) {
    error = "ADPCM samples are mono; the file has two channels";
    return false;
  }
  // A negative option rate means the file's own rate is used, so a 96000 Hz WAV fails here unless
  // --rate is given.
  const s64 rate = options.rate >= 0 ? options.rate : wav.rate;
  if (rate < 1 || rate > 65535) {
    error = "base rate " + std::to_string(rate) + " Hz does not fit 1..65535 (give --rate)";
    return false;
  }
  std::vector<u8> first, second;
  u8 format;
  u32 length = static_cast<u32>(wav.left.size());
  if (options.adpcm) {
    format = SFX_FORMAT_ADPCM;
    first = EncodeImaAdpcm(wav.left);
    // The length counts nibbles, so it is even: 5 source samples give 3 bytes and a length of 6.
    length = static_cast<u32>(first.size() * 2);
  } else if (wav.bits == 8) {
    format = SFX_FORMAT_BYTE;
    // In stereo the first block holds the right channel and the second the left; in mono the first
    // block holds the only channel.
    for (s16 v : stereo ? wav.right : wav.left) first.push_back(static_cast<u8>((v >> 8) + 128));
    if (stereo)
      for (s16 v : wav.left) second.push_back(static_cast<u8>((v >> 8) + 128));
  } else {
    format = SFX_FORMAT_WORD;
    for (s16 v : stereo ? wav.right : wav.left) Put16(first, static_cast<u16>(v));
    if (stereo)
      for (s16 v : wav.left) Put16(second, static_cast<u16>(v));
  }
  s64 loopLength = 0;
  if (options.loopType != SFX_LOOP_NONE) {
    // A negative loop length loops the whole sample. Without a loop type only a positive length is
    // refused, so 0 passes.
    loopLength = options.loopLength < 0 ? length : options.loopLength;
    if (loopLength < 1 || loopLength > length) {
      error = "loop length " + std::to_string(loopLength) + " does not fit the sample's " + std::to_string(length) +
              " samples";
      return false;
    }
  } else if (options.loopLength > 0) {
    error = "a loop length without a loop type (give --loop)";
    return false;
  }
  out.reserve(24 + first.size() + second.size());
  // Header: loop length and length (4 bytes each), rate (2), then finetune, relative note, volume,
  // pan, loop type and format (1 each) make 16 bytes. Then come the offsets of the two blocks (8),
  // so the first block starts at 24.
  Put32(out, static_cast<u32>(loopLength));
  Put32(out, length);
  Put16(out, static_cast<u32>(rate));
  // Signed values are stored as two's-complement bytes: a finetune of -1 is written 0xFF.
  out.push_back(static_cast<u8>(static_cast<s8>(options.finetune)));
  out.push_back(static_cast<u8>(static_cast<s8>(options.relativeNote)));
  out.push_back(static_cast<u8>(options.volume));
  out.push_back(static_cast<u8>(static_cast<s8>(options.pan)));
  out.push_back(options.loopType);
  out.push_back(format);
  Put32(out, 24);
  // The second block's offset comes right after the first block; 0 marks a mono sample.
  Put32(out, stereo ? static_cast<u32>(24 + first.size()) : 0u);
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  return true;
}

// ---------------------------------------------------------------------------
// Modules

namespace {

// Nodes are kept in strictly rising tick order and start at tick 0. sustain and loop are node
// indexes, with -1 meaning unused.
struct Envelope {
  std::vector<std::pair<u32, u32>> nodes;  // tick, level
  s32 sustain = -1, loop = -1;
};

struct Instrument {
  std::string name;
  // Sample number for each of the 96 notes, indexed by note - 1. All entries start at 0, so sample
  // 0 is needed unless every note is remapped.
  u16 map[96] = {};
  Envelope volume, pan;
  s32 fadeout = 0;
  u32 vibratoDepth = 0, vibratoSpeed = 0;
};

// One channel's event in a row. instrument holds a name or a number resolved by Build, sample and
// instrument are never both set, and -1 marks a missing volume or effect.
struct Entry {
  u32 channel = 0;
  u32 note = 0;            // 0: none
  std::string instrument;  // iNAME, resolved at the end
  s32 sample = -1;         // sNUM
  s32 volume = -1;
  s32 effect = -1, param = 0;
  u32 line = 0;
};

// Rows are 1..64, and only rows that were given appear in entries.
struct Pattern {
  std::string name;
  u32 rows = 0;
  std::map<u32, std::vector<Entry>> entries;  // by row
};

// Holds everything one module text sets, statement by statement. Build needs the whole text before
// it can check cross-references, so it runs only at the end.
class ModuleSource {
 public:
  ModuleSource(const std::string& source, const std::string& base) : sourceName(source), baseDir(base) {}

  bool Parse(const std::string& text, ModuleOutput& out, std::string& error);

 private:
  // Stores the message with the current line and returns false, so a failing path can end with a
  // single "return Fail(...)".
  bool Fail(const std::string& reason) {
    message = sourceName + ":line " + std::to_string(line) + ": " + reason;
    return false;
  }
  bool Number(const std::string& word, s64 lo, s64 hi, s64& out, const char* what) {
    if (InRange(word, lo, hi, out)) return true;
    return Fail(std::string(what) + " takes " + std::to_string(lo) + ".." + std::to_string(hi) + ", not '" + word +
                "'");
  }
  bool Statement(const std::vector<std::string>& w);
  bool InstrumentLine(const std::vector<std::string>& w);
  bool EnvelopeLine(const std::vector<std::string>& w, Envelope& env);
  bool RowLine(const std::vector<std::string>& w);
  bool ParseEntry(const std::vector<std::string>& w, Entry& e);
  bool Build(ModuleOutput& out);

  std::string sourceName, baseDir, message;
  u32 line = 0;
  // Defaults used when the text never sets these values.
  s64 channels = 4, speed = 6, tempo = 125, volume = 64, restart = 0;
  bool linear = true, firstTickSlides = false;
  std::vector<s64> pans, songs;
  std::vector<std::string> orders;
  u32 ordersLine = 0, songsLine = 0, restartLine = 0;
  // Sorted by number, which fixes the order of the sample list in the .mus image and in
  // ModuleOutput.
  std::map<u32, std::vector<u8>> samples;  // number -> .sfx bytes
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  // The open block. Statement closes it whenever a line does not belong to it.
  enum { NONE, IN_INSTRUMENT, IN_PATTERN } block = NONE;
};

// Reads "off" as 127, "nN" as note N (1..127), or a name like "C#4" as octave*12 + semitone + 1.
// For example, C-4 is 4*12 + 0 + 1 = 49 and B-7 is 96. The first letter may be lower case.
bool ParseNote(const std::string& w, u32& note) {
  static const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (w == "off") {
    note = 127;
    return true;
  }
  // Checked before the note-name form, so "n12" is never read as a name.
  if (w.size() > 1 && w[0] == 'n') {
    s64 v;
    if (!InRange(w.substr(1), 1, 127, v)) return false;
    note = static_cast<u32>(v);
    return true;
  }
  if (w.size() != 3 || w[2] < '0' || w[2] > '9') return false;
  std::string name = w.substr(0, 2);
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  for (u32 i = 0; i < 12; ++i) {
    if (name == kNames[i]) {
      note = static_cast<u32>(w[2] - '0') * 12 + i + 1;
      return true;
    }
  }
  return false;
}

// Stops at the first failing statement. Build runs only when every line was accepted.
bool ModuleSource::Parse(const std::string& text, ModuleOutput& out, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++line;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    // '|' separates a row's entries: keep it a word of its own.
    std::string spaced;
    for (char c : raw) {
      if (c == '|')
        spaced += " | ";
      else
        spaced += c;
    }
    std::istringstream words(spaced);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    if (!Statement(w)) {
      error = message;
      return false;
    }
  }
  if (!Build(out)) {
    error = message;
    return false;
  }
  return true;
}

bool ModuleSource::Statement(const std::vector<std::string>& w) {
  const std::string& k = w[0];
  // InstrumentLine returns false with no message for a line it does not know; that line then ends
  // the instrument and is read here as an ordinary statement.
  if (block == IN_INSTRUMENT && InstrumentLine(w)) return true;
  // A message here means InstrumentLine did fail, and the statement must not be read again.
  if (!message.empty()) return false;
  if (block == IN_PATTERN && k == "row") return RowLine(w);
  s64 v;
  auto one = [&](s64 lo, s64 hi, s64& field) {
    if (w.size() != 2) return Fail(k + " takes one value");
    if (!Number(w[1], lo, hi, v, k.c_str())) return false;
    field = v;
    return true;
  };
  // Any statement other than a row closes an open block, so a pattern's rows must come straight
  // after its "pattern" line.
  block = NONE;
  if (k == "channels") return one(1, 32, channels);
  if (k == "speed") return one(1, 255, speed);
  if (k == "tempo") return one(1, 255, tempo);
  if (k == "volume") return one(0, 64, volume);
  if (k == "restart") {
    restartLine = line;
    return one(0, 255, restart);
  }
  if (k == "first-tick-slides") {
    s64 flag = 0;
    if (!one(0, 1, flag)) return false;
    firstTickSlides = flag != 0;
    return true;
  }
  if (k == "frequencies") {
    if (w.size() != 2 || (w[1] != "linear" && w[1] != "amiga")) return Fail("frequencies takes linear or amiga");
    linear = w[1] == "linear";
    return true;
  }
  if (k == "pan") {
    if (w.size() < 2 || w.size() > 33) return Fail("pan takes 1 to 32 values");
    pans.clear();
    for (size_t i = 1; i < w.size(); ++i) {
      if (!Number(w[i], -64, 64, v, "pan")) return false;
      pans.push_back(v);
    }
    return true;
  }
  if (k == "songs") {
    if (w.size() < 2 || w.size() > 65) return Fail("songs takes 1 to 64 orders");
    songs.clear();
    songsLine = line;
    for (size_t i = 1; i < w.size(); ++i) {
      if (!Number(w[i], 0, 255, v, "songs")) return false;
      songs.push_back(v);
    }
    return true;
  }
  // Keeps the pattern names as words. Build resolves them against all patterns, so orders may name
  // patterns defined later.
  if (k == "orders") {
    if (w.size() < 2 || w.size() > 256) return Fail("orders takes 1 to 255 entries");
    orders.assign(w.begin() + 1, w.end());
    ordersLine = line;
    return true;
  }
  if (k == "sample") {
    if (w.size() < 3) return Fail("sample takes a number and a WAV file");
    if (!Number(w[1], 0, 127, v, "sample number")) return false;
    const u32 number = static_cast<u32>(v);
    if (samples.count(number)) return Fail("sample " + w[1] + " is given twice");
    SfxOptions options;
    for (size_t i = 3; i < w.size();) {
      std::string why;
      const int used = ParseSfxOption(w, i, options, why);
      if (used < 0) return Fail(why);
      if (used == 0) return Fail("unknown sample option '" + w[i] + "'");
      i += static_cast<size_t>(used);
    }
    // Relative WAV paths are taken from baseDir, and an absolute path is used as given.
    const std::string path = w[2][0] == '/' || baseDir.empty() ? w[2] : baseDir + "/" + w[2];
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail("cannot read " + w[2] + ": " + std::strerror(errno));
    std::vector<u8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    WavData wav;
    std::string why;
    if (!ParseWav(bytes, wav, why)) return Fail(w[2] + ": " + why);
    std::vector<u8> sfx;
    if (!BuildSfx(wav, options, sfx, why)) return Fail(w[2] + ": " + why);
    samples[number] = std::move(sfx);
    return true;
  }
  if (k == "instrument") {
    if (w.size() != 2) return Fail("instrument takes a name");
    for (const Instrument& i : instruments)
      if (i.name == w[1]) return Fail("instrument " + w[1] + " is given twice");
    // Instruments are numbered 1..255 in entries, so at most 255 of them fit.
    if (instruments.size() == 255) return Fail("more than 255 instruments");
    instruments.emplace_back();
    instruments.back().name = w[1];
    block = IN_INSTRUMENT;
    return true;
  }
  if (k == "pattern") {
    if (w.size() != 3) return Fail("pattern takes a name and a row count");
    for (const Pattern& p : patterns)
      if (p.name == w[1]) return Fail("pattern " + w[1] + " is given twice");
    // Pattern indices therefore stay within 0..253, which keeps them apart from the literal order
    // value 254 that Build accepts.
    if (patterns.size() == 254) return Fail("more than 254 patterns");
    if (!Number(w[2], 1, 64, v, "pattern rows")) return false;
    patterns.emplace_back();
    patterns.back().name = w[1];
    patterns.back().rows = static_cast<u32>(v);
    block = IN_PATTERN;
    return true;
  }
  if (k == "row") return Fail("row outside a pattern");
  return Fail("unknown statement '" + k + "'");
}

// Statements of an instrument block; false without a message for a line that
// belongs to no instrument (it ends the block).
bool ModuleSource::InstrumentLine(const std::vector<std::string>& w) {
  Instrument& ins = instruments.back();
  const std::string& k = w[0];
  s64 v;
  if (k == "map") {
    if (w.size() == 2) {
      if (!Number(w[1], 0, 127, v, "map")) return false;
      // A single value maps every note to one sample.
      std::fill(ins.map, ins.map + 96, static_cast<u16>(v));
      return true;
    }
    if (w.size() != 3) return Fail("map takes a sample, or notes and a sample");
    // Accepts "LO..HI" or a single note. Without "..", find returns npos and substr(0, npos) is
    // the whole word, so lo and hi are the same note.
    const std::string range = w[1];
    const size_t dots = range.find("..");
    u32 lo, hi;
    if (!ParseNote(range.substr(0, dots), lo) ||
        !ParseNote(dots == std::string::npos ? range : range.substr(dots + 2), hi) || lo == 127 || hi == 127)
      return Fail("bad note range '" + range + "'");
    // Note-off (127) and notes above B-7 are refused, because the map has only 96 slots.
    if (lo > hi || hi > 96) return Fail("note range '" + range + "' is outside C-0..B-7 or reversed");
    if (!Number(w[2], 0, 127, v, "map")) return false;
    for (u32 n = lo; n <= hi; ++n) ins.map[n - 1] = static_cast<u16>(v);
    return true;
  }
  if (k == "volume-envelope") return EnvelopeLine(w, ins.volume);
  if (k == "pan-envelope") return EnvelopeLine(w, ins.pan);
  if (k == "fadeout") {
    if (w.size() != 2) return Fail("fadeout takes one value");
    if (!Number(w[1], 0, 32767, v, "fadeout")) return false;
    ins.fadeout = static_cast<s32>(v);
    return true;
  }
  if (k == "vibrato") {
    s64 speed;
    if (w.size() != 3) return Fail("vibrato takes a depth and a speed");
    if (!Number(w[1], 0, 255, v, "vibrato depth") || !Number(w[2], 0, 255, speed, "vibrato speed")) return false;
    ins.vibratoDepth = static_cast<u32>(v);
    ins.vibratoSpeed = static_cast<u32>(speed);
    return true;
  }
  return false;
}

// Replaces the whole envelope, so a second envelope line for the same instrument discards the
// first.
bool ModuleSource::EnvelopeLine(const std::vector<std::string>& w, Envelope& env) {
  env = Envelope();
  for (size_t i = 1; i < w.size(); ++i) {
    s64 v;
    if (w[i] == "sustain" || w[i] == "loop") {
      if (i + 1 >= w.size()) return Fail(w[i] + " takes a node");
      if (!Number(w[i + 1], 0, 11, v, w[i].c_str())) return false;
      (w[i] == "sustain" ? env.sustain : env.loop) = static_cast<s32>(v);
      ++i;
      continue;
    }
    const size_t colon = w[i].find(':');
    s64 tick, level;
    if (colon == std::string::npos || !InRange(w[i].substr(0, colon), 0, 255, tick) ||
        !InRange(w[i].substr(colon + 1), 0, 64, level))
      return Fail("envelope node '" + w[i] + "' is not tick:level (tick 0..255, level 0..64)");
    // Ticks must rise strictly. This also keeps the slope division in Build from dividing by zero.
    if (!env.nodes.empty() && tick <= env.nodes.back().first)
      return Fail("envelope node '" + w[i] + "' does not come after the one before");
    if (env.nodes.empty() && tick != 0) return Fail("an envelope starts at tick 0");
    if (env.nodes.size() == 12) return Fail("more than 12 envelope nodes");
    env.nodes.emplace_back(static_cast<u32>(tick), static_cast<u32>(level));
  }
  if (env.nodes.empty()) return Fail("an envelope needs nodes");
  const s32 last = static_cast<s32>(env.nodes.size()) - 1;
  // Checked after all words are read, so "sustain" may come before the nodes it names.
  if (env.sustain > last || env.loop > last) return Fail("sustain or loop names a node the envelope lacks");
  return true;
}

bool ModuleSource::ParseEntry(const std::vector<std::string>& w, Entry& e) {
  s64 v;
  if (w.empty()) return Fail("empty entry");
  // The channel range uses the channel count at the time of the row, so "channels" must come
  // before the patterns that use higher channels.
  if (!Number(w[0], 0, static_cast<s64>(channels) - 1, v, "channel")) return false;
  e.channel = static_cast<u32>(v);
  e.line = line;
  // After the channel, the words may come in any order. A later note, sample, volume or effect
  // overrides an earlier one, and "---" is a placeholder that sets nothing. Note forms are tried
  // before the s, i and v prefixes.
  for (size_t i = 1; i < w.size(); ++i) {
    const std::string& t = w[i];
    u32 note;
    if (t == "fx") {
      s64 param;
      if (i + 2 >= w.size()) return Fail("fx takes an effect and a parameter");
      if (!Number(w[i + 1], 0, 255, v, "effect") || !Number(w[i + 2], 0, 255, param, "effect parameter"))
        return false;
      e.effect = static_cast<s32>(v);
      e.param = static_cast<s32>(param);
      i += 2;
    } else if (t == "---") {
    } else if (ParseNote(t, note)) {
      e.note = note;
    } else if (t.size() > 1 && t[0] == 's') {
      if (!Number(t.substr(1), 0, 127, v, "sample")) return false;
      e.sample = static_cast<s32>(v);
    } else if (t.size() > 1 && t[0] == 'i') {
      e.instrument = t.substr(1);
    } else if (t.size() > 1 && t[0] == 'v') {
      if (!Number(t.substr(1), 0, 255, v, "volume byte")) return false;
      e.volume = static_cast<s32>(v);
    } else {
      return Fail("unknown entry word '" + t + "'");
    }
  }
  // An entry names its sound either by sample (modules without instruments) or by instrument,
  // never both.
  if (e.sample >= 0 && !e.instrument.empty()) return Fail("an entry names a sample and an instrument");
  return true;
}

bool ModuleSource::RowLine(const std::vector<std::string>& w) {
  Pattern& p = patterns.back();
  s64 row;
  if (w.size() < 2) return Fail("row takes a row number");
  // Row numbers go from 0 to rows - 1 of the open pattern, and each row may be given only once.
  if (!Number(w[1], 0, static_cast<s64>(p.rows) - 1, row, "row")) return false;
  if (p.entries.count(static_cast<u32>(row))) return Fail("row " + w[1] + " is given twice");
  std::vector<Entry>& entries = p.entries[static_cast<u32>(row)];
  std::vector<std::string> part;
  // Turns the words collected since the last '|' into one entry. Empty runs such as "||" or a
  // trailing '|' add nothing.
  auto flush = [&]() {
    if (part.empty()) return true;
    Entry e;
    if (!ParseEntry(part, e)) return false;
    for (const Entry& other : entries)
      if (other.channel == e.channel) return Fail("channel " + std::to_string(e.channel) + " twice in one row");
    entries.push_back(e);
    part.clear();
    return true;
  };
  for (size_t i = 2; i < w.size(); ++i) {
    if (w[i] == "|") {
      if (!flush()) return false;
    } else {
      part.push_back(w[i]);
    }
  }
  return flush();
}

bool ModuleSource::Build(ModuleOutput& out) {
  if (patterns.empty()) {
    line = 0;
    return Fail("no pattern");
  }
  line = ordersLine;
  if (orders.empty()) return Fail("no orders");
  std::vector<u8> orderBytes;
  for (const std::string& o : orders) {
    s32 index = -1;
    for (size_t i = 0; i < patterns.size(); ++i)
      if (patterns[i].name == o) index = static_cast<s32>(i);
    // A literal "254" that names no pattern is written as byte 254.
    if (index < 0 && o == "254") index = 254;
    if (index < 0) return Fail("orders names an unknown pattern '" + o + "'");
    orderBytes.push_back(static_cast<u8>(index));
  }
  line = restartLine;
  if (restart >= static_cast<s64>(orderBytes.size())) return Fail("restart is past the order list");
  line = songsLine;
  for (s64 s : songs)
    if (s >= static_cast<s64>(orderBytes.size())) return Fail("a song starts past the order list");
  if (pans.size() > static_cast<size_t>(channels)) {
    line = 0;
    return Fail("more pans than channels");
  }
  const bool instrumentMode = !instruments.empty();
  for (const Instrument& ins : instruments) {
    // Every map slot is checked, including the zero defaults, so sample 0 must be given unless
    // every note is mapped elsewhere.
    for (u16 s : ins.map)
      if (!samples.count(s)) {
        line = 0;
        return Fail("instrument " + ins.name + " maps a note to sample " + std::to_string(s) + ", which is not given");
      }
  }

  // The sample list and the filler.
  std::vector<u8>& mus = out.mus;
  mus.clear();
  mus.push_back(static_cast<u8>(samples.size()));
  for (const auto& s : samples) mus.push_back(static_cast<u8>(s.first));
  // The count byte and sample numbers are padded to a multiple of 4: 3 samples take 4 bytes, 4
  // samples take 5 bytes padded to 8, and none take 4.
  const size_t base = (samples.size() + 4) & ~size_t(3);
  mus.resize(base, 0);

  // Patterns, each at a multiple of 4 from the module data.
  std::vector<u32> patternOffsets;
  // Pattern offsets count from base, and the zero fill after each pattern keeps the next one on a
  // multiple of 4.
  for (const Pattern& p : patterns) {
    patternOffsets.push_back(static_cast<u32>(mus.size() - base));
    const size_t start = mus.size();
    // A 34-byte head: sixteen 16-bit offsets, one for every fourth row (0, 4 .. 60), counted from
    // the end of the head, then the row count at byte 32.
    mus.resize(start + 34, 0);
    Set16(mus, start + 32, p.rows);
    for (u32 r = 0; r < 64; ++r) {
      // Offsets are written for all 64 rows, so for rows past the pattern's end they point at the
      // end of its data.
      if (r % 4 == 0) Set16(mus, start + 2 * (r / 4), static_cast<u32>(mus.size() - start - 34));
      if (r >= p.rows) continue;
      const auto it = p.entries.find(r);
      if (it != p.entries.end()) {
        for (const Entry& e : it->second) {
          line = e.line;
          u32 instrument = 0;
          if (e.sample >= 0) {
            if (instrumentMode) return Fail("sample entries are for modules without instruments");
            if (!samples.count(static_cast<u32>(e.sample))) return Fail("sample " + std::to_string(e.sample) + " is not given");
            instrument = static_cast<u32>(e.sample) + 1;
          } else if (!e.instrument.empty()) {
            if (!instrumentMode) return Fail("instrument entries need instruments");
            s64 number = -1;
            for (size_t i = 0; i < instruments.size(); ++i)
              if (instruments[i].name == e.instrument) number = static_cast<s64>(i) + 1;
            if (number < 0 && (!InRange(e.instrument, 1, static_cast<s64>(instruments.size()), number)))
              return Fail("unknown instrument '" + e.instrument + "'");
            instrument = static_cast<u32>(number);
          }
          // Sample entries are written as sample + 1, and instrument entries by name or by number
          // 1..count. An entry with an instrument but no note writes note 0.
          const bool hasNote = e.note != 0 || instrument != 0;
          // Flag byte: channel in the low 5 bits (channels ≤ 32), 0x20 note and instrument follow,
          // 0x40 volume byte follows, 0x80 effect and parameter follow.
          u8 b = static_cast<u8>(e.channel);
          if (hasNote) b |= 0x20;
          if (e.volume >= 0) b |= 0x40;
          if (e.effect >= 0) b |= 0x80;
          mus.push_back(b);
          if (hasNote) {
            if (instrument > 255) {
              mus.push_back(static_cast<u8>(e.note | 0x80));
              Put16(mus, instrument);
            } else {
              mus.push_back(static_cast<u8>(e.note));
              mus.push_back(static_cast<u8>(instrument));
            }
          }
          if (e.volume >= 0) mus.push_back(static_cast<u8>(e.volume));
          if (e.effect >= 0) {
            mus.push_back(static_cast<u8>(e.effect));
            mus.push_back(static_cast<u8>(e.param));
          }
        }
      }
      // Each row, empty or not, ends with a zero byte.
      mus.push_back(0);
    }
    while ((mus.size() - base) % 4) mus.push_back(0);
  }

  // Header.
  const size_t header = mus.size();
  // A 368-byte header: channels, order count and restart at 0..2, order bytes from 3 (up to 256),
  // pans from 259 (32), song starts from 291 (64), then volume, speed, tempo and three mode flags
  // at 355..360; the rest stays zero.
  mus.resize(header + 368, 0);
  mus[header + 0] = static_cast<u8>(channels);
  mus[header + 1] = static_cast<u8>(orderBytes.size());
  mus[header + 2] = static_cast<u8>(restart);
  std::copy(orderBytes.begin(), orderBytes.end(), mus.begin() + static_cast<long>(header + 3));
  for (size_t i = 0; i < pans.size(); ++i) mus[header + 259 + i] = static_cast<u8>(static_cast<s8>(pans[i]));
  for (size_t i = 0; i < songs.size(); ++i) mus[header + 291 + i] = static_cast<u8>(songs[i]);
  mus[header + 355] = static_cast<u8>(volume);
  mus[header + 356] = static_cast<u8>(speed);
  mus[header + 357] = static_cast<u8>(tempo);
  mus[header + 358] = instrumentMode ? 1 : 0;
  mus[header + 359] = linear ? 1 : 0;
  mus[header + 360] = firstTickSlides ? 1 : 0;
  // One 32-bit offset per pattern, in definition order, counted from the end of the sample list.
  for (u32 off : patternOffsets) Put32(mus, off);

  // Instruments.
  for (const Instrument& ins : instruments) {
    const size_t at = mus.size();
    // 304 bytes per instrument: the 96-entry note map (192 bytes), volume nodes at 192 and their
    // info at 240, pan nodes at 244 and their info at 292, fadeout at 296, vibrato depth and speed
    // at 300 and 301.
    mus.resize(at + 304, 0);
    for (u32 n = 0; n < 96; ++n) Set16(mus, at + 2 * n, ins.map[n]);
    // Writes up to 12 four-byte nodes and a 4-byte info block. An instrument without this envelope
    // leaves both zero, so its enable bit is clear.
    auto envelope = [&](const Envelope& env, size_t nodes, size_t info) {
      for (size_t i = 0; i < env.nodes.size(); ++i) {
        const u32 tick = env.nodes[i].first, level = env.nodes[i].second;
        s32 slope = 0;
        if (i + 1 < env.nodes.size()) {
          const s32 dl = static_cast<s32>(env.nodes[i + 1].second) - static_cast<s32>(level);
          // Level change per tick in 1/256 units, truncated toward zero. From 0:64 to 10:32: (32 -
          // 64) * 256 / 10 = -819. The last node's slope stays 0.
          slope = dl * 256 / static_cast<s32>(env.nodes[i + 1].first - tick);
        }
        // Level 0..64 fills bits 9..15 and tick 0..255 bits 0..8, so 64:255 packs to 0x80FF.
        Set16(mus, nodes + 4 * i, (level << 9) | tick);
        Set16(mus, nodes + 4 * i + 2, static_cast<u16>(static_cast<s16>(slope)));
      }
      if (env.nodes.empty()) return;
      mus[info + 0] = static_cast<u8>(env.nodes.size() - 1);
      mus[info + 1] = static_cast<u8>(env.sustain < 0 ? 0 : env.sustain);
      mus[info + 2] = static_cast<u8>(env.loop < 0 ? 0 : env.loop);
      // Bit 0 turns the envelope on, bit 1 marks a sustain node and bit 2 a loop; their index
      // bytes are 0 when unused.
      mus[info + 3] = static_cast<u8>(1 | (env.sustain >= 0 ? 2 : 0) | (env.loop >= 0 ? 4 : 0));
    };
    envelope(ins.volume, at + 192, at + 240);
    envelope(ins.pan, at + 244, at + 292);
    Set16(mus, at + 296, static_cast<u32>(ins.fadeout));
    mus[at + 300] = static_cast<u8>(ins.vibratoDepth);
    mus[at + 301] = static_cast<u8>(ins.vibratoSpeed);
  }
  // The instrument and pattern counts go at the very end of the image, after the instruments.
  mus.push_back(static_cast<u8>(instruments.size()));
  mus.push_back(static_cast<u8>(patterns.size()));

  out.samples.clear();
  // Samples are listed in ascending number, the same order as the list at the start of the image.
  for (auto& s : samples) out.samples.push_back({s.first, s.second});
  return true;
}

}  // namespace

// A fresh ModuleSource per call keeps settings and blocks from one text out of the next; out is
// cleared even when parsing fails.
bool ParseModuleSource(const std::string& text, const std::string& sourceName, const std::string& baseDir,
                       ModuleOutput& out, std::string& error) {
  ModuleSource source(sourceName, baseDir);
  out = ModuleOutput();
  return source.Parse(text, out, error);
}

// Only data pointers and sizes are passed on, so the byte vectors must stay alive until
// WriteToolOutputs returns.
bool WriteFilesAtomically(const std::vector<std::pair<std::string, const std::vector<u8>*>>& files,
                          std::string& error) {
  std::vector<ToolOutputFile> outputs;
  for (const auto& f : files) outputs.push_back({f.first, f.second->data(), f.second->size()});
  return WriteToolOutputs(outputs, error);
}
