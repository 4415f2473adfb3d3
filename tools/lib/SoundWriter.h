#pragma once
// Writing the sound files the game plays: samples (".sfx") from WAV files,
// and modules (".mus", with their numbered ".sfx" samples) from a readable
// module source. Used by the sfxc and musc tools, by tests and by the fuzz
// seeds; the readers are the mixer's sample and module loaders.
//
// Sample file ".sfx" (little endian): a 24-byte header
//   0 u32 loop length (the loop always ends at the sample's end)
//   4 u32 length in samples      8 u16 base rate in Hz
//  10 i8 finetune               11 i8 relative note
//  12 u8 default volume 0..64   13 i8 default pan -64..64
//  14 u8 loop type (0 none, 1 forward, 2 ping-pong)
//  15 u8 format: 0 one-byte unsigned samples (128 silence), 129 two-byte
//        signed samples, 130 4-bit IMA ADPCM (two samples a byte, low nibble
//        first, from predictor 0 and step index 0; mono only)
//  16 u32 offset of the data (24)  20 u32 offset of the second channel's
//        data (right after the first's), 0 for one channel
// A stereo WAV gives two channels: the engine plays the first hard right and
// the second hard left, so the first holds the WAV's right channel and the
// second its left. ADPCM refuses two channels.
//
// Module file ".mus": byte 0 N, bytes 1..N the sample numbers (below 128,
// files "<number>.sfx"), zero filler up to (N + 4) rounded down to 4, where
// the module data begins: the patterns, then the 368-byte header, the P
// pattern offsets (u32, from the start of the module data), I instrument
// records of 304 bytes and two bytes I and P, so that the header stands
// 370 + 4P + 304I bytes before the end of the file.
// A pattern: 16 u16 offsets (from byte 34) of rows 0, 4 ... 60, u16 row
// count at 32, from byte 34 the rows, each a run of entries ended by 0. An
// entry: byte b (bits 0-4 channel; bit 5 a note byte and an instrument byte
// follow, the instrument a u16 when the note byte has bit 7; bit 6 a volume
// byte; bit 7 an effect byte and its parameter).
//
// The module source (musc) is described at ParseModuleSource.
#include <string>
#include <vector>

#include "engine/core/Types.h"

// A WAV file's PCM data: 8-bit values widened to 16 bits ((b - 128) << 8).
struct WavData {
  u32 rate = 0;
  u16 channels = 0;
  u16 bits = 0;                    // 8 or 16 as stored
  std::vector<s16> left, right;    // right empty for mono
};

// Reads a RIFF/WAVE file of 8- or 16-bit PCM, one or two channels. False
// with the reason in error.
bool ParseWav(const std::vector<u8>& bytes, WavData& out, std::string& error);
// A canonical 44-byte-header PCM WAV (for tests and examples); bits 8 or 16,
// samples interleaved as given (16-bit values; 8-bit files store v / 256 + 128).
std::vector<u8> BuildWav(u32 rate, u16 channels, u16 bits, const std::vector<s16>& interleaved);

enum SfxLoopType : u8 { SFX_LOOP_NONE = 0, SFX_LOOP_FORWARD = 1, SFX_LOOP_PINGPONG = 2 };
enum : u8 { SFX_FORMAT_BYTE = 0, SFX_FORMAT_WORD = 129, SFX_FORMAT_ADPCM = 130 };

struct SfxOptions {
  u8 loopType = SFX_LOOP_NONE;
  s64 loopLength = -1;  // -1: the whole sample when a loop is asked
  s64 rate = -1;        // -1: the WAV's rate
  s32 finetune = 0;     // -128..127
  s32 relativeNote = 0; // -128..127
  s32 volume = 64;      // 0..64
  s32 pan = 0;          // -64..64
  bool adpcm = false;
};

// One option in the form both tools take: "--loop none|forward|pingpong",
// "--loop-length N", "--rate HZ", "--finetune N", "--note N", "--volume N",
// "--pan N" (these take the next word as value) and "--adpcm". Returns the
// number of words used (1 or 2), 0 when the word is no option of ours, -1
// with error set for a bad value or a missing one.
int ParseSfxOption(const std::vector<std::string>& words, size_t at, SfxOptions& options, std::string& error);

// The ".sfx" bytes of a WAV's data. False with the reason when an option is
// out of range for it.
bool BuildSfx(const WavData& wav, const SfxOptions& options, std::vector<u8>& out, std::string& error);

// IMA ADPCM of 16-bit samples from predictor 0 and step index 0, two a byte,
// low nibble first (an odd count repeats its last sample), and its decoding.
std::vector<u8> EncodeImaAdpcm(const std::vector<s16>& samples);
std::vector<s16> DecodeImaAdpcm(const std::vector<u8>& bytes);

// A compiled module: the ".mus" bytes and its samples by number.
struct ModuleOutput {
  std::vector<u8> mus;
  struct Sample {
    u32 number;
    std::vector<u8> sfx;
  };
  std::vector<Sample> samples;
};

// Reads a module source (text) and builds the module. Sample WAV names are
// read relative to baseDir. False with error "<sourceName>:line N: reason".
//
// The source, one statement a line, '#' starting a comment:
//   channels N               module channels 1..32 (default 4)
//   speed N / tempo N        initial ticks per row (6) / beats per minute (125)
//   volume N                 module volume 0..64 (64)
//   frequencies linear|amiga (linear)
//   first-tick-slides 0|1    volume slides act on a row's first tick too
//   pan P...                 initial pan of channels 0, 1 ... (-64..64)
//   restart N                restart order
//   songs O...               first order of songs 0, 1 ... (default 0)
//   orders NAME|254...       the order list: pattern names, 254 separates songs
//   sample NUM FILE.wav [sfxc options]    a sample numbered 0..127
//   instrument NAME          begins an instrument (instrument mode), then:
//     map SAMPLE | map NOTE[..NOTE] SAMPLE   note map (all notes, or a range)
//     volume-envelope T:L... [sustain K] [loop A B]   level 0..64 at tick T
//     pan-envelope T:L... [sustain K] [loop A B]      level 0..64, 32 centre
//     fadeout N | vibrato DEPTH SPEED
//   pattern NAME ROWS        begins a pattern of 1..64 rows, then:
//     row R | ENTRY | ENTRY ...   entries of row R, each
//        CH [NOTE] [sNUM | iNAME] [vBYTE] [fx EFFECT PARAM]
// NOTE is C-4, C#4 ... (octaves 0..9, C-0 = 1), "off" (key off) or nN; sNUM
// names a sample (sample mode), iNAME an instrument by name or 1-based number.
bool ParseModuleSource(const std::string& text, const std::string& sourceName, const std::string& baseDir,
                       ModuleOutput& out, std::string& error);

// Writes files whole or not at all, as one set (WriteToolOutputs,
// ToolOutput.h): every file is written first, then all are flushed and
// named, and only then are they put in place. False with the reason.
bool WriteFilesAtomically(const std::vector<std::pair<std::string, const std::vector<u8>*>>& files,
                          std::string& error);
