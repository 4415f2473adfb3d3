// The sfxc program: WAV in, ".sfx" out, checked byte for byte, and the
// inputs it refuses without writing anything.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tools/lib/SoundWriter.h"

namespace {

// Runs the sfxc tool with the given argument text; the returned ToolRun carries the exit code in
// `code` and the tool's output in `out`.
ToolRun Sfxc(const std::string& args) { return RunTool("sfxc " + args); }

// Packs each (value, byte count) pair little-endian, keeping the lowest bytes. For example,
// {11025, 2} gives 0x11 0x2B, and {-16 as 0xF0, 1} gives one byte.
std::vector<u8> Le(std::initializer_list<std::pair<u32, int>> fields) {
  std::vector<u8> out;
  for (const auto& f : fields)
    for (int i = 0; i < f.second; ++i) out.push_back(static_cast<u8>(f.first >> (8 * i)));
  return out;
}

// Each case builds an 11025 Hz WAV, converts it, and compares the whole file with a 24-byte header
// followed by the sample data.
TEST(Sfxc, WritesHeaderAndDataForEachInputKind) {
  TempDir tmp;
  struct Case {
    const char* what;
    u16 channels, bits;
    std::vector<s16> interleaved;
    std::string args;
    std::vector<u8> expected;
  };
  // The 8-bit samples are the high byte of each s16 sample plus 128. For example, 256 gives 0x81,
  // -256 gives 0x7F, and 32512 gives 0xFF. The last header field is 0 for mono. For stereo it is
  // where the second channel starts: 24 plus 4 for 16-bit, 24 plus 1 for 8-bit.
  const std::vector<Case> cases = {
      {"8-bit mono, defaults: one-byte samples, the WAV's rate, no loop",
       1, 8, {0, 256, -256, 32767 & ~255}, "",
       Le({{0, 4}, {4, 4}, {11025, 2}, {0, 1}, {0, 1}, {64, 1}, {0, 1}, {0, 1}, {0, 1}, {24, 4}, {0, 4},
           {0x80, 1}, {0x81, 1}, {0x7F, 1}, {0xFF, 1}})},
      {"16-bit mono with every header option",
       1, 16, {1, -2, 300},
       "--loop pingpong --loop-length 2 --rate 8363 --finetune -16 --note 12 --volume 40 --pan -64",
       Le({{2, 4}, {3, 4}, {8363, 2}, {0xF0, 1}, {12, 1}, {40, 1}, {0xC0, 1}, {2, 1}, {129, 1}, {24, 4}, {0, 4},
           {1, 2}, {0xFFFE, 2}, {300, 2}})},
      {"16-bit stereo: the right channel first, the left as the second channel; a loop is the whole sample",
       2, 16, {10, -10, 20, -20}, "--loop forward",
       Le({{2, 4}, {2, 4}, {11025, 2}, {0, 1}, {0, 1}, {64, 1}, {0, 1}, {1, 1}, {129, 1}, {24, 4}, {28, 4},
           {0xFFF6, 2}, {0xFFEC, 2}, {10, 2}, {20, 2}})},
      {"8-bit stereo keeps one-byte samples for both channels",
       2, 8, {512, -512}, "",
       Le({{0, 4}, {1, 4}, {11025, 2}, {0, 1}, {0, 1}, {64, 1}, {0, 1}, {0, 1}, {0, 1}, {24, 4}, {25, 4},
           {0x7E, 1}, {0x82, 1}})},
  };
  // Every case overwrites the same in.wav and out.sfx, so a case can only pass on what it wrote
  // itself.
  for (const Case& c : cases) {
    tmp.Write("in.wav", BuildWav(11025, c.channels, c.bits, c.interleaved));
    const ToolRun r = Sfxc(c.args + " '" + tmp.At("in.wav") + "' '" + tmp.At("out.sfx") + "'");
    ASSERT_EQ(r.code, 0) << c.what << ": " << r.out;
    EXPECT_EQ(tmp.Read("out.sfx"), c.expected) << c.what;
  }
}

TEST(Sfxc, AdpcmPacksTwoSamplesAByteLowNibbleFirstAndFollowsTheSignal) {
  TempDir tmp;
  // A full-scale step up then down: from predictor 0 and step 7 the first
  // sample takes the largest positive nibble (7), the second the largest
  // negative one (15), so the first byte reads 0xF7 only when the low nibble
  // comes first.
  std::vector<s16> samples = {30000, -30000};
  // Then a slow sine the encoder must follow; 1001 samples, an odd count.
  for (int i = 0; i < 999; ++i) samples.push_back(static_cast<s16>(8000 * std::sin(i * 0.05)));
  // The two step samples plus 999 sine samples make 1001 mono samples.
  tmp.Write("in.wav", BuildWav(22050, 1, 16, samples));
  const ToolRun r = Sfxc("--adpcm --loop forward --loop-length 100 '" + tmp.At("in.wav") + "' '" +
                         tmp.At("out.sfx") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<u8> sfx = tmp.Read("out.sfx");
  // The 1001 samples, at two per byte, round up to 501 bytes, so the last byte holds a padding
  // nibble.
  ASSERT_EQ(sfx.size(), 24u + 501u);
  const std::vector<u8> header(sfx.begin(), sfx.begin() + 24);
  // k = 501 data bytes: 2k = 1002 samples in the length field.
  EXPECT_EQ(header, Le({{100, 4}, {1002, 4}, {22050, 2}, {0, 1}, {0, 1}, {64, 1}, {0, 1}, {1, 1}, {130, 1},
                        {24, 4}, {0, 4}}));
  EXPECT_EQ(sfx[24], 0xF7);
  // The decoder turns every nibble into a sample, the padding one included, which is why it gives
  // 1002 samples and not 1001.
  const std::vector<s16> decoded = DecodeImaAdpcm(std::vector<u8>(sfx.begin() + 24, sfx.end()));
  ASSERT_EQ(decoded.size(), 1002u);
  // After the step has settled, the decoded sine stays close to the input.
  for (size_t i = 200; i < 1001; ++i) EXPECT_NEAR(decoded[i], samples[i], 700) << i;
}

TEST(Sfxc, RefusesBadInputWithoutWritingAndSaysWhy) {
  TempDir tmp;
  tmp.Write("mono.wav", BuildWav(8000, 1, 16, {1, 2, 3, 4}));
  tmp.Write("stereo.wav", BuildWav(8000, 2, 8, {1, 2, 3, 4}));
  tmp.Write("empty.wav", BuildWav(8000, 1, 8, {}));
  std::vector<u8> wide = BuildWav(8000, 1, 16, {1, 2});
  // Only the sample width in the format chunk changes to 24, so the refusal can only come from
  // that field.
  wide[34] = 24;  // bits per sample
  tmp.Write("wide.wav", wide);
  std::vector<u8> cut = BuildWav(8000, 1, 16, {1, 2, 3, 4});
  // Dropping 3 bytes leaves the data chunk declaring more bytes than the file holds.
  cut.resize(cut.size() - 3);
  tmp.Write("cut.wav", cut);
  tmp.WriteText("text.wav", "hello");
  struct Case {
    std::string args;
    int code;
    const char* says;
  };
  // Faults in the input files end with exit code 1. Faults in the options end with code 2. `says`
  // only has to appear somewhere in the output.
  const std::vector<Case> cases = {
      {"--adpcm stereo.wav", 1, "mono"},
      {"--loop forward --loop-length 5 mono.wav", 1, "loop length 5"},
      {"--loop-length 2 mono.wav", 1, "without a loop type"},
      {"empty.wav", 1, "no samples"},
      {"wide.wav", 1, "24-bit"},
      {"cut.wav", 1, "past the end"},
      {"text.wav", 1, "not a RIFF/WAVE file"},
      {"missing.wav", 1, "No such file"},
      {"--volume 65 mono.wav", 2, "--volume takes 0..64"},
      {"--loop sideways mono.wav", 2, "--loop takes"},
      {"--rate mono.wav", 2, "--rate takes"},
      {"--bogus mono.wav", 2, "unknown option"},
  };
  for (const Case& c : cases) {
    std::string args;
    // Splits the arguments on single spaces and quotes each word ending in ".wav" as a path inside
    // tmp. Other words pass through unchanged, and missing.wav stays a path that does not exist.
    for (size_t at = 0, next; at < c.args.size(); at = next + 1) {
      next = c.args.find(' ', at);
      if (next == std::string::npos) next = c.args.size();
      const std::string w = c.args.substr(at, next - at);
      args += (w.size() > 4 && w.compare(w.size() - 4, 4, ".wav") == 0 ? "'" + tmp.At(w) + "'" : w) + " ";
    }
    const ToolRun r = Sfxc(args + "'" + tmp.At("out.sfx") + "'");
    EXPECT_EQ(r.code, c.code) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    // A refused run must leave no output file, not even a partial one.
    EXPECT_FALSE(tmp.Exists("out.sfx")) << c.args;
  }
}

}  // namespace
