// The musc program: module sources in, ".mus" and numbered ".sfx" out,
// checked byte for byte, and the sources it refuses (naming file and line,
// writing nothing).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tools/lib/SoundWriter.h"

namespace {

ToolRun Tool(const std::string& args) { return RunTool(args); }

void Put16(std::vector<u8>& v, size_t at, u32 x) {
  v[at] = u8(x);
  v[at + 1] = u8(x >> 8);
}

// A pattern as the module holds it: 16 row-group offsets, the row count and
// the rows.
std::vector<u8> PatternBytes(u32 rows, const std::vector<u16>& groupOffsets, const std::vector<u8>& rowBytes) {
  std::vector<u8> p(34, 0);
  for (size_t g = 0; g < 16; ++g) Put16(p, 2 * g, groupOffsets[g]);
  Put16(p, 32, rows);
  p.insert(p.end(), rowBytes.begin(), rowBytes.end());
  while (p.size() % 4) p.push_back(0);
  return p;
}

void WriteWaves(const TempDir& tmp) {
  tmp.Write("a.wav", BuildWav(8363, 1, 8, {0, 8192, 16384, 8192}));
  tmp.Write("b.wav", BuildWav(16000, 1, 16, {100, -100, 50}));
}

TEST(Musc, SampleModeModuleIsLaidOutForTheLoader) {
  TempDir tmp;
  WriteWaves(tmp);
  tmp.MakeDir("out");
  tmp.WriteText("song.txt",
                "# two patterns, two songs\n"
                "channels 2\nspeed 4\ntempo 140\nvolume 50\nfrequencies amiga\nfirst-tick-slides 1\n"
                "pan -10 10\nsongs 0 2\nrestart 1\n"
                "sample 9 b.wav --volume 30\n"
                "sample 5 a.wav --loop forward\n"
                "pattern p 5\n"
                "  row 0 | 0 C-4 s5 v0x40 fx 20 0x44 | 1 off\n"
                "  row 4 | 1 n127 s9\n"
                "pattern q 1\n"
                "  row 0 | 1 fx 15 0xE2\n"
                "orders p 254 q\n");
  const ToolRun r = Tool("musc -o '" + tmp.At("out/song.mus") + "' '" + tmp.At("song.txt") + "'");
  ASSERT_EQ(r.code, 0) << r.out;

  // Sample numbers ascending, filler to (N + 4) & ~3 = 4.
  std::vector<u8> expected = {2, 5, 9, 0};
  // Pattern p: row 0 (channel 0 note, sample 5 + 1, volume, effect; channel
  // 1 key off), rows 1-3 empty, row 4 at 13; groups past the rows point at
  // the end.
  std::vector<u16> groups(16, 17);
  groups[0] = 0;
  groups[1] = 13;
  const std::vector<u8> p = PatternBytes(5, groups,
                                         {0xE0, 49, 6, 0x40, 20, 0x44, 0x21, 127, 0, 0,  // row 0
                                          0, 0, 0,                                       // rows 1-3
                                          0x21, 127, 10, 0});                            // row 4
  ASSERT_EQ(p.size(), 52u);
  expected.insert(expected.end(), p.begin(), p.end());
  const std::vector<u8> q = PatternBytes(1, std::vector<u16>{0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
                                         {0x81, 15, 0xE2, 0});
  expected.insert(expected.end(), q.begin(), q.end());
  std::vector<u8> header(368, 0);
  header[0] = 2;
  header[1] = 3;
  header[2] = 1;
  header[3] = 0;
  header[4] = 254;
  header[5] = 1;
  header[259] = 0xF6;
  header[260] = 10;
  header[291] = 0;
  header[292] = 2;
  header[355] = 50;
  header[356] = 4;
  header[357] = 140;
  header[358] = 0;  // no instruments
  header[359] = 0;  // Amiga periods
  header[360] = 1;
  expected.insert(expected.end(), header.begin(), header.end());
  for (u32 off : {0u, 52u})
    for (int i = 0; i < 4; ++i) expected.push_back(u8(off >> (8 * i)));
  expected.push_back(0);  // I
  expected.push_back(2);  // P
  const std::vector<u8> mus = tmp.Read("out/song.mus");
  EXPECT_EQ(mus, expected);
  // The header stands 370 + 4P + 304I bytes before the end.
  ASSERT_EQ(mus.size(), expected.size());
  EXPECT_EQ(mus.size() - (370 + 4 * 2), 4u + 52u + 40u);

  // The numbered samples are what sfxc makes of the same WAV and options.
  ASSERT_EQ(Tool("sfxc --loop forward '" + tmp.At("a.wav") + "' '" + tmp.At("a.sfx") + "'").code, 0);
  ASSERT_EQ(Tool("sfxc --volume 30 '" + tmp.At("b.wav") + "' '" + tmp.At("b.sfx") + "'").code, 0);
  EXPECT_EQ(tmp.Read("out/5.sfx"), tmp.Read("a.sfx"));
  EXPECT_EQ(tmp.Read("out/9.sfx"), tmp.Read("b.sfx"));
}

TEST(Musc, InstrumentsCarryNoteMapsEnvelopesAndFadeOut) {
  TempDir tmp;
  WriteWaves(tmp);
  tmp.WriteText("inst.txt",
                "channels 1\n"
                "sample 1 a.wav\n"
                "sample 2 b.wav\n"
                "instrument lead\n"
                "  map 1\n"
                "  map C-1..B-1 2\n"
                "  volume-envelope 0:0 4:64 12:32 sustain 1 loop 0\n"
                "  fadeout 1024\n"
                "  vibrato 8 3\n"
                "instrument pad\n"
                "  map 2\n"
                "  pan-envelope 0:16 10:48\n"
                "pattern p 1\n"
                "  row 0 | 0 C-4 ipad\n"
                "orders p\n");
  const ToolRun r = Tool("musc '" + tmp.At("inst.txt") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<u8> mus = tmp.Read("inst.mus");
  ASSERT_GE(mus.size(), 2u + 2 * 304 + 4 + 368);
  EXPECT_EQ(mus[mus.size() - 2], 2);  // I
  EXPECT_EQ(mus[mus.size() - 1], 1);  // P
  const size_t headerAt = mus.size() - (370 + 4 + 2 * 304);
  EXPECT_EQ(mus[headerAt + 358], 1);  // instrument mode
  EXPECT_EQ(mus[headerAt + 359], 1);  // linear by default
  // The row names the second instrument by name: instrument 2.
  const size_t row0 = 4 + 34;
  EXPECT_EQ(std::vector<u8>(mus.begin() + row0, mus.begin() + row0 + 4), (std::vector<u8>{0x20, 49, 2, 0}));

  auto u16At = [&](size_t at) { return mus[at] | (mus[at + 1] << 8); };
  const size_t lead = mus.size() - 2 - 2 * 304, pad = lead + 304;
  // Note map: notes C-1..B-1 (indices 12..23) play sample 2, the rest 1.
  for (u32 n = 0; n < 96; ++n) EXPECT_EQ(u16At(lead + 2 * n), n >= 12 && n < 24 ? 2 : 1) << n;
  for (u32 n = 0; n < 96; ++n) EXPECT_EQ(u16At(pad + 2 * n), 2) << n;
  // Nodes: level in the top 7 bits, tick in the low byte, then the slope
  // in 1/256 level units per tick up to the next node.
  struct Node {
    u32 word, slope;
  };
  const Node volume[] = {{(0u << 9) | 0, 64 * 256 / 4}, {(64u << 9) | 4, 0x10000 - 32 * 256 / 8}, {(32u << 9) | 12, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(u16At(lead + 192 + 4 * i), volume[i].word) << i;
    EXPECT_EQ(u16At(lead + 194 + 4 * i), volume[i].slope) << i;
  }
  EXPECT_EQ(std::vector<u8>(mus.begin() + lead + 240, mus.begin() + lead + 244), (std::vector<u8>{2, 1, 0, 1 | 2 | 4}));
  EXPECT_EQ(mus[lead + 295], 0);  // no pan envelope
  EXPECT_EQ(u16At(lead + 296), 1024);
  EXPECT_EQ(mus[lead + 300], 8);
  EXPECT_EQ(mus[lead + 301], 3);
  EXPECT_EQ(mus[pad + 243], 0);  // no volume envelope
  EXPECT_EQ(u16At(pad + 244), (16u << 9) | 0);
  EXPECT_EQ(u16At(pad + 246), 32u * 256 / 10);
  EXPECT_EQ(u16At(pad + 248), (48u << 9) | 10);
  EXPECT_EQ(std::vector<u8>(mus.begin() + pad + 292, mus.begin() + pad + 296), (std::vector<u8>{1, 0, 0, 1}));
  EXPECT_TRUE(tmp.Exists("1.sfx"));
  EXPECT_TRUE(tmp.Exists("2.sfx"));
}

TEST(Musc, BadSourcesNameFileAndLineAndWriteNothing) {
  TempDir tmp;
  WriteWaves(tmp);
  const std::string head = "channels 2\nsample 3 a.wav\n";  // lines 1-2
  const std::string body = "pattern p 4\n  row 0 | 0 C-4 s3\norders p\n";
  struct Case {
    std::string source;
    const char* says;
  };
  const std::vector<Case> cases = {
      {head + "tempo fast\n" + body, "line 3: tempo takes 1..255, not 'fast'"},
      {head + "channels 33\n" + body, "line 3: channels takes 1..32"},
      {head + "sample 128 a.wav\n" + body, "line 3: sample number takes 0..127"},
      {head + "sample 3 b.wav\n" + body, "line 3: sample 3 is given twice"},
      {head + "sample 4 none.wav\n" + body, "line 3: cannot read none.wav"},
      {head + "sample 4 a.wav --loop-length 9\n" + body, "line 3: a.wav: a loop length without a loop type"},
      {head + "frobnicate 1\n" + body, "line 3: unknown statement 'frobnicate'"},
      {head + "pattern p 65\n", "line 3: pattern rows takes 1..64"},
      {head + "pattern p 4\n  row 4 | 0 C-4\n", "line 4: row takes 0..3"},
      {head + "pattern p 4\n  row 0 | 2 C-4\n", "line 4: channel takes 0..1"},
      {head + "pattern p 4\n  row 0 | 0 C-4 | 0 D-4\n", "line 4: channel 0 twice in one row"},
      {head + "pattern p 4\n  row 0 | 0 H-4\n", "line 4: unknown entry word 'H-4'"},
      {head + "pattern p 4\n  row 0 | 0 C-4 s7\norders p\n", "line 4: sample 7 is not given"},
      {head + "pattern p 4\n  row 0 | 0 fx 20\norders p\n", "line 4: fx takes an effect and a parameter"},
      {head + "row 0 | 0 C-4\n", "line 3: row outside a pattern"},
      {head + "pattern p 4\norders p q\n", "line 4: orders names an unknown pattern 'q'"},
      {head + "pattern p 4\norders p\nrestart 1\n", "line 5: restart is past the order list"},
      {head + "pattern p 4\norders p\nsongs 0 3\n", "line 5: a song starts past the order list"},
      {head + "instrument x\n  map 9\n" + body, "instrument x maps a note to sample 9"},
      {head + "instrument x\n  volume-envelope 0:10 5:70\n", "line 4: envelope node '5:70' is not tick:level"},
      {head + "instrument x\n  volume-envelope 0:10 5:20 5:30\n", "line 4: envelope node '5:30' does not come after"},
      {head + "instrument x\n  volume-envelope 0:10 5:20 sustain 2\n", "line 4: sustain or loop names a node"},
      {head + "instrument x\n  map 3\n" + body, "line 6: sample entries are for modules without instruments"},
      {head + "pattern p 4\n  row 0 | 0 C-4 ilead\norders p\n", "line 4: instrument entries need instruments"},
      {head + "pan 0 0 0\n" + body, "more pans than channels"},
  };
  for (const Case& c : cases) {
    TempDir out;
    tmp.WriteText("bad.txt", c.source);
    const ToolRun r = Tool("musc -o '" + out.At("bad.mus") + "' '" + tmp.At("bad.txt") + "'");
    EXPECT_EQ(r.code, 1) << c.source;
    EXPECT_NE(r.out.find(tmp.At("bad.txt") + ":line "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.source << "\n" << r.out;
    EXPECT_FALSE(out.Exists("bad.mus")) << c.source;
    EXPECT_FALSE(out.Exists("3.sfx")) << c.source;
  }
  EXPECT_EQ(Tool("musc").code, 2);
  EXPECT_EQ(Tool("musc -w").code, 2);
}

// "-w" names the folder the WAVs are read from (the game's samples are made
// in the build, its module sources stay in the content): the samples come
// from there, not from the source's folder, and a WAV missing there fails
// naming the source's line.
TEST(Musc, WavFolderGivenIsWhereTheSamplesAreRead) {
  TempDir tmp;
  tmp.MakeDir("wavs");
  tmp.MakeDir("out");
  tmp.Write("wavs/a.wav", BuildWav(8363, 1, 8, {0, 8192, 16384, 8192}));
  tmp.Write("a.wav", BuildWav(8363, 1, 8, {1, 2}));  // beside the source: not read
  tmp.WriteText("song.txt", "sample 3 a.wav\npattern p 1\n  row 0 | 0 C-4 s3\norders p\n");
  ToolRun r = Tool("musc -w '" + tmp.At("wavs") + "' -o '" + tmp.At("out/song.mus") + "' '" + tmp.At("song.txt") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  WavData wav;
  std::string error;
  ASSERT_TRUE(ParseWav(tmp.Read("wavs/a.wav"), wav, error)) << error;
  std::vector<u8> sfx;
  ASSERT_TRUE(BuildSfx(wav, SfxOptions(), sfx, error)) << error;
  EXPECT_EQ(tmp.Read("out/3.sfx"), sfx);

  tmp.WriteText("song.txt", "sample 3 b.wav\npattern p 1\n  row 0 | 0 C-4 s3\norders p\n");
  r = Tool("musc -w '" + tmp.At("wavs") + "' -o '" + tmp.At("out/other.mus") + "' '" + tmp.At("song.txt") + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(tmp.At("song.txt") + ":line 1"), std::string::npos) << r.out;
  EXPECT_FALSE(tmp.Exists("out/other.mus"));
}

}  // namespace
