// The music player and the module loader: row timing, tempo and speed,
// order flow at song separators, notes that cannot play, key off, note cut,
// slides in both frequency modes, and bad module files.
#include "engine/device/MusicPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/device/Mixer.h"
#include "engine/device/Module.h"
#include "engine/device/Sample.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace {

constexpr u32 kFirstTick = 32768;  // frames before a fresh mixer's first tick

class MusicPlayerTest : public ::testing::Test {
 protected:
  // Each test starts with no module and a freshly reset mixer, so the first tick falls at
  // kFirstTick and no voice is left from an earlier test. The data root is set on the temporary
  // directory before the sample files are written under it.
  void SetUp() override {
    Mod_Load(nullptr);
    Mixer_Reset();
    Music_SetVolume(127);
    root_.emplace(dir_.path);
    dir_.MakeDir("audio");
    // Sample 0: a loud constant one-byte loop; sample 1: quieter. A row's
    // instrument byte k names sample k - 1.
    SfxDesc loud;
    loud.data.assign(64, 255);
    loud.loopType = SAMPLE_LOOP_FORWARD;
    loud.loopLength = 64;
    loud.volume = 64;
    dir_.Write("audio/0.sfx", WriteSfx(loud));
    SfxDesc other = loud;
    other.data.assign(64, 192);
    other.volume = 32;
    dir_.Write("audio/1.sfx", WriteSfx(other));
    // Module and sample file names are then looked up in /audio, where the two .sfx files and any
    // later .mus files are written.
    RFile::ChangeDir("/audio", false);
  }
  // Undoes SetUp in reverse order: the module is freed and the mixer reset before the data root
  // scope ends.
  void TearDown() override {
    Mod_Load(nullptr);
    Mixer_Reset();
    root_.reset();
  }

  // Serialises the description with WriteMus and loads it from memory; the name reaches the error
  // log, as the load-error test finds it in the message.
  static const Module* Load(const MusDesc& d, const char* name = "test.mus") {
    const std::vector<u8> b = WriteMus(d);
    return Mod_LoadMemory(b.data(), b.size(), name);
  }
  // Renders frames and returns the left channel.
  static std::vector<s16> Left(u32 frames) {
    // Mixer_Render takes a byte count. Each frame is two interleaved s16 samples, 4 bytes, left
    // first, so out holds 2 × frames values and the even indices are the left channel.
    std::vector<s16> out(frames * 2), left;
    Mixer_Render(out.data(), frames * 4);
    for (u32 i = 0; i < frames; ++i) left.push_back(out[2 * i]);
    return left;
  }
  static void Skip(u32 frames) {
    // Renders at most 4096 frames per call into one reused buffer, so long skips need no buffer of
    // their full size.
    std::vector<s16> out(4096 * 2);
    while (frames) {
      const u32 n = std::min<u32>(frames, 4096);
      Mixer_Render(out.data(), n * 4);
      frames -= n;
    }
  }
  // One channel, one pattern of the rows given (channel 0 entries).
  static MusDesc OneChannel(const std::vector<std::vector<MusEntry>>& rows) {
    MusDesc d;
    // Sample list {0, 1} makes instrument bytes 1 and 2 name the loud and the quiet sample written
    // in SetUp.
    d.samples = {0, 1};
    d.channels = 1;
    d.patterns.push_back({rows});
    return d;
  }
  // Effect and volume default to -1, which leaves that column unset; the volume column test shows
  // -1 keeping the sample's volume of 64.
  static MusEntry Note(s32 note, u16 instrument, s32 effect = -1, u8 param = 0, s32 volume = -1) {
    MusEntry e;
    e.note = note;
    e.instrument = instrument;
    e.effect = effect;
    e.param = param;
    e.volume = volume;
    return e;
  }
  // Only the effect and volume columns are set; note and instrument keep MusEntry's defaults, so
  // no new note starts.
  static MusEntry Fx(s32 effect, u8 param, s32 volume = -1) {
    MusEntry e;
    e.effect = effect;
    e.param = param;
    e.volume = volume;
    return e;
  }

  TempDir dir_;
  std::optional<DataRootScope> root_;
};

TEST_F(MusicPlayerTest, RowsLastSpeedTicksOfTheTempoTickLength) {
  // Row 0 starts a loud note and may change tempo or speed; row 1 silences it
  // through the volume column. The frame of silence gives the row length.
  struct Case {
    const char* name;
    s32 effect;
    u8 param;
    // Frames from the first tick to the start of row 1, which is speed × tick length.
    u32 rowFrames;
    s32 tempo, speed;
  };
  // Worked lengths: 6 × 640 = 3840 at the defaults, 6 × 2500 at tempo 32, 31 × 640 at speed 31, 6
  // × 320 at tempo 250. Effect 3 sets the tempo for params of 32 and up and the speed below that.
  // Effect 1 ignores 0, and effect 2 ignores values under 32.
  const Case cases[] = {
      {"tempo 125, speed 6", -1, 0, 3840, 125, 6},
      {"effect 3 with 32 sets the tempo", 3, 32, 6 * 2500, 32, 6},
      {"effect 3 with 31 sets the speed", 3, 31, 31 * 640, 125, 31},
      {"effect 1 sets the speed", 1, 3, 3 * 640, 125, 3},
      {"effect 1 with 0 keeps it", 1, 0, 3840, 125, 6},
      {"effect 2 below 32 keeps the tempo", 2, 31, 3840, 125, 6},
      {"effect 2 sets the tempo", 2, 250, 6 * 320, 250, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer_Reset();
    // Row 0's volume byte 0x50 gives full voice volume and row 1's 0x10 gives 0, as the volume
    // column test shows. The output therefore drops to zero on the very frame row 1 starts.
    const Module* m = Load(OneChannel({{Note(49, 1, c.effect, c.param, 0x50)}, {Fx(-1, 0, 0x10)}, {}, {}}));
    ASSERT_TRUE(m);
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    const std::vector<s16> out = Left(kFirstTick + c.rowFrames + 8);
    // The frame before the first tick is silent and the one after it sounds. The note sounds
    // through the row's last frame and is silent on the next.
    EXPECT_EQ(out[kFirstTick - 1], 0);
    EXPECT_GT(out[kFirstTick], 0);
    EXPECT_GT(out[kFirstTick + c.rowFrames - 1], 0);
    EXPECT_EQ(out[kFirstTick + c.rowFrames], 0);
    // Tempo and speed are read once row 1 has begun, so they are the values row 0 left.
    EXPECT_EQ(Music_GetTempo(), c.tempo);
    EXPECT_EQ(Music_GetSpeed(), c.speed);
  }
}

TEST_F(MusicPlayerTest, TickLengthsFollowTheTempo) {
  struct Case {
    s32 tempo;
    u32 frames;
  };
  // At tempo 125 a tick is 640 frames and at 32 it is 2500. Tempos 16 and 1 both give 5000 frames,
  // so very low tempos share one length, and tempo 255 gives 312.
  for (const Case& c : {Case{125, 640}, Case{32, 2500}, Case{16, 1250 * 4}, Case{1, 1250 * 4}, Case{255, 312}})
    EXPECT_EQ(Music_TickLength(c.tempo), c.frames) << "tempo " << c.tempo;
}

TEST_F(MusicPlayerTest, PatternBreaksPastTheNextPatternsRowsStartItAtRowZero) {
  struct Case {
    u8 param;
    s32 row;
  };
  // Pattern 1 has rows 0 to 3. Breaks naming row 2 or 3 land there, while 0x04, 0x10 and 0x99 all
  // land on row 0.
  for (const Case& c : {Case{0x02, 2}, Case{0x03, 3}, Case{0x04, 0}, Case{0x10, 0}, Case{0x99, 0}}) {
    SCOPED_TRACE(testing::Message() << "break " << std::hex << int(c.param));
    Mixer_Reset();
    MusDesc d = OneChannel({{Fx(5, c.param)}, {}});
    d.patterns.push_back({{{}, {}, {}, {}}});
    d.orders = {0, 1};
    const Module* m = Load(d);
    ASSERT_TRUE(m);
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    // By the end of the first tick the break on row 0 has already moved the position to order 1.
    Skip(kFirstTick);
    EXPECT_EQ(Music_GetOrder(), 1);
    EXPECT_EQ(Music_GetRow(), c.row);
  }
}

TEST_F(MusicPlayerTest, SongSeparatorsEndOrLoopTheSong) {
  // Orders 0, 1, separator, 2; song 1 starts at order 3. Each pattern has one
  // row, so after each row the order position names the next row's order.
  struct Case {
    const char* name;
    u8 mode;
    s32 position;
    std::vector<s32> orders;  // order position after each row, -1 stopped
  };
  // Song 0 plays orders 0 and 1 and then meets the separator: played once it stops, looping it
  // returns to order 0. Song 1 holds only order 3 before the list ends, so looping keeps it at 3
  // and once stops it after one row.
  const Case cases[] = {
      {"once: ends at the separator", MUSIC_ONE_SONG, 0, {1, -1, -1}},
      {"looping: back to the song's first order", MUSIC_ONE_SONG | MUSIC_LOOP, 0, {1, 0, 1, 0}},
      {"looping ambience from order 1: back to order 1", MUSIC_ONE_SONG | MUSIC_LOOP, -1, {1, 1, 1}},
      {"looping song 1: the list's end returns to its start", MUSIC_ONE_SONG | MUSIC_LOOP, 1, {3, 3, 3}},
      {"once, song 1", MUSIC_ONE_SONG, 1, {-1, -1}},
      {"song 64 or more plays song 0", MUSIC_ONE_SONG | MUSIC_LOOP, 70, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer_Reset();
    MusDesc d = OneChannel({{}});
    d.patterns.push_back({{{}}});
    d.patterns.push_back({{{}}});
    // Order value 254 is the separator; songs[1] = 3 makes song 1 begin at the order after it.
    d.orders = {0, 1, 254, 2};
    d.songs[1] = 3;
    const Module* m = Load(d);
    ASSERT_TRUE(m);
    Music_Play(m, c.mode, c.position);
    // Readings begin after the first tick and then follow one per 3840-frame row (speed 6 at 640
    // frames a tick).
    Skip(kFirstTick);
    std::vector<s32> seen;
    for (size_t i = 0; i < c.orders.size(); ++i) {
      seen.push_back(Music_IsPlaying() ? Music_GetOrder() : -1);
      Skip(3840);
    }
    EXPECT_EQ(seen, c.orders);
  }
}

TEST_F(MusicPlayerTest, JumpsAndPatternLoopsMoveThePosition) {
  // Speed 1: one row per 640-frame tick. After each row the position names
  // the next row to play, as order * 100 + row.
  struct Case {
    const char* name;
    std::vector<std::vector<MusEntry>> rows;
    std::vector<s32> positions;
  };
  // Plain play runs through three orders of three rows and wraps to 0. A jump with a break row
  // combines order 1 and row 2 into 102. In the pattern loop, row 0's effect 43 with 0 marks the
  // start and row 1's 43 with 2 sends play back twice, giving 1, 0, 1, 0, 1 before play falls
  // through to row 2 and then order 1.
  const Case cases[] = {
      {"plain", {{}, {}, {}}, {1, 2, 100, 101, 102, 200, 201, 202, 0}},
      {"jump to order 2", {{Fx(4, 2)}, {}, {}}, {200, 201, 202, 0}},
      {"jump with a break row", {{Fx(4, 1), Fx(5, 0x02)}, {}, {}}, {102, 200}},
      {"pattern loop twice", {{Fx(43, 0)}, {Fx(43, 2)}, {}}, {1, 0, 1, 0, 1, 2, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer_Reset();
    MusDesc d = OneChannel(c.rows);
    // With two channels, any second entry of a row is moved to channel 1, so the jump and the
    // break share a row in separate channels.
    d.channels = 2;
    for (auto& row : d.patterns[0].rows)
      if (row.size() > 1) row[1].channel = 1;
    d.patterns.push_back({{{}, {}, {}}});
    d.patterns.push_back({{{}, {}, {}}});
    d.orders = {0, 1, 2};
    // At speed 1 each row is a single 640-frame tick, so one reading per tick sees every row.
    d.speed = 1;
    const Module* m = Load(d);
    ASSERT_TRUE(m);
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    Skip(kFirstTick);
    std::vector<s32> seen;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      seen.push_back(Music_GetOrder() * 100 + Music_GetRow());
      Skip(640);
    }
    EXPECT_EQ(seen, c.positions);
  }
}

TEST_F(MusicPlayerTest, NoteDelayHoldsTheNoteUntilItsTick) {
  // Effect 45 with 3 holds the note until tick 3, 3 × 640 frames into the row: silent on the frame
  // before, sounding on that frame.
  const Module* m = Load(OneChannel({{Note(49, 1, 45, 3)}, {}}));
  Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
  const std::vector<s16> out = Left(kFirstTick + 4 * 640);
  EXPECT_EQ(out[kFirstTick + 3 * 640 - 1], 0);
  EXPECT_GT(out[kFirstTick + 3 * 640], 0);
}

TEST_F(MusicPlayerTest, VolumeEnvelopesShapeTheNoteAndFadeItAfterKeyOff) {
  // Envelope 64 -> 0 over 8 ticks, sustained at node 0 until key off on row
  // 1; then the fade-out of 8192 a tick ends the note within 4 ticks.
  MusDesc d = OneChannel({{Note(49, 1)}, {Note(127, 0)}, {}, {}});
  d.instrumentMode = 1;
  MusInstrument in;
  for (u16& n : in.noteMap) n = 0;
  in.volume.nodes = {{0, 64}, {8, 0}};
  in.volume.flags = 1 | 2;
  in.volume.sustain = 0;
  in.fadeOut = 8192;
  d.instruments = {in};
  const Module* m = Load(d);
  ASSERT_TRUE(m);
  Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
  // One frame past the first tick the note has started, so the channel's voice handle is set; 0
  // would mean no voice.
  Skip(kFirstTick + 1);
  const u32 voice = Music_GetChannelVoice(0);
  ASSERT_NE(voice, 0u);
  // Five more ticks stay within row 0's six ticks, before the key off.
  Skip(5 * 640);
  // Held at the sustain node, reached on the first tick: the envelope
  // volume keeps its start value 64.
  EXPECT_EQ(Voice_GetVolume(voice), 64);
  // One tick reaches row 1's key off and two more ticks of fade-out follow, so the volume sits
  // strictly between zero and full.
  Skip(640 + 2 * 640);
  const s32 fading = Voice_GetVolume(voice);
  EXPECT_GT(fading, 0);
  EXPECT_LT(fading, 63);
  // At 8192 a tick the fade covers 32767 within four ticks (4 × 8192 = 32768), so three more ticks
  // after the first fading ones end the voice.
  Skip(3 * 640);
  EXPECT_FALSE(Voice_IsActive(voice));
}

TEST_F(MusicPlayerTest, NotesThatNameNothingPlayNothing) {
  struct Case {
    const char* name;
    MusEntry entry;
    s8 instrumentMode;
    bool plays;
  };
  // Byte 200 names sample 199, past the table, and byte 9 names sample 8, which the module does
  // not list. In instrument mode only one instrument exists, so byte 3 names nothing. Effect 44
  // with 0 cuts on tick 0, so the note never starts.
  const Case cases[] = {
      {"a plain note plays", Note(49, 1), 0, true},
      {"sample number beyond the table", Note(49, 200), 0, false},
      {"sample missing from the module", Note(49, 9), 0, false},
      {"note beyond the tables", Note(121, 1), 0, false},
      {"instrument beyond the module's", Note(49, 3), 1, false},
      {"an instrument's note plays", Note(49, 1), 1, true},
      {"effect 44 with 0 keeps the note from starting", Note(49, 1, 44, 0), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer_Reset();
    MusDesc d = OneChannel({{c.entry}});
    d.instrumentMode = c.instrumentMode;
    // Each case gets the one instrument, mapping every note to sample 0; it is used only when
    // instrumentMode is 1.
    MusInstrument in;
    for (u16& n : in.noteMap) n = 0;
    d.instruments = {in};
    const Module* m = Load(d);
    ASSERT_TRUE(m);
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    const std::vector<s16> out = Left(kFirstTick + 16);
    // The channel's voice handle and the output a few frames after the first tick must both agree
    // with plays.
    EXPECT_EQ(Music_GetChannelVoice(0) != 0, c.plays);
    EXPECT_EQ(out[kFirstTick + 8] != 0, c.plays);
  }
}

TEST_F(MusicPlayerTest, NotesPlayAtTheirPitchInBothFrequencyModes) {
  struct Case {
    u8 linear;
    s32 note;
    s8 relative;
    u32 hz;
  };
  // In both modes note 49 plays at 8363 Hz and each 12 notes double or halve the rate. A relative
  // note of -3 brings note 52 back to 8363.
  const Case cases[] = {
      {1, 49, 0, 8363}, {1, 61, 0, 16726}, {1, 37, 0, 4181}, {1, 52, -3, 8363},
      {0, 49, 0, 8363}, {0, 61, 0, 16726},  // 14317456 / 856
      {0, 37, 0, 4181},                      // 14317456 / 3424
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "linear " << int(c.linear) << " note " << c.note);
    Mixer_Reset();
    SfxDesc s;
    // A fresh unlooped 16-byte sample 3, rewritten for each case with its relative note;
    // instrument byte 4 names it.
    s.data.assign(16, 255);
    s.relativeNote = c.relative;
    dir_.Write("audio/3.sfx", WriteSfx(s));
    MusDesc d = OneChannel({{Note(c.note, 4)}});
    d.samples = {3};
    d.linear = c.linear;
    const Module* m = Load(d);
    ASSERT_TRUE(m);
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    Skip(kFirstTick + 1);
    EXPECT_NEAR(double(Voice_GetRate(Music_GetChannelVoice(0))), double(c.hz), 1.0);
  }
}

TEST_F(MusicPlayerTest, PortamentoUpRaisesThePitchInBothModesAndPeriodsStayPositive) {
  struct Case {
    u8 linear;
    s32 effect;
    u8 param;
    bool higher;
  };
  // Effects 14, 11 and 17 raise the rate and 10, 15 and 13 lower it, in each mode tested. The rate
  // is read one frame into tick 5 of row 0.
  const Case cases[] = {
      {1, 14, 0x10, true}, {0, 14, 0x10, true}, {1, 10, 0x10, false}, {0, 10, 0x10, false},
      {1, 11, 0x08, true}, {0, 11, 0x08, true}, {1, 15, 0x08, false}, {0, 15, 0x08, false},
      {0, 11, 0xF4, true},  // fine form on the first tick only
      {0, 17, 0x0F, true},  {0, 13, 0x0F, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "linear " << int(c.linear) << " effect " << c.effect);
    Mixer_Reset();
    MusDesc d = OneChannel({{Note(49, 1, c.effect, c.param)}, {}});
    d.linear = c.linear;
    const Module* m = Load(d);
    ASSERT_TRUE(m);
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    Skip(kFirstTick + 5 * 640 + 1);
    const u32 rate = Voice_GetRate(Music_GetChannelVoice(0));
    ASSERT_NE(rate, 0u);
    if (c.higher)
      EXPECT_GT(rate, 8363u);
    else
      EXPECT_LT(rate, 8363u);
  }
  // A slide far past the top: the Amiga period stops at 1 and the note goes on.
  Mixer_Reset();
  // Note 100 followed by 20 rows of the largest upward slide at speed 31; reading after three rows
  // leaves 93 ticks of slide behind.
  std::vector<std::vector<MusEntry>> rows = {{Note(100, 1, 14, 0xFF)}};
  for (int i = 0; i < 20; ++i) rows.push_back({Fx(14, 0xFF)});
  MusDesc d = OneChannel(rows);
  d.linear = 0;
  d.speed = 31;
  Music_Play(Load(d), MUSIC_LOOP | MUSIC_ONE_SONG, 0);
  Skip(kFirstTick + 31 * 640 * 3);
  // With the period held at 1, the rate is the constant divided by 1.
  EXPECT_EQ(Voice_GetRate(Music_GetChannelVoice(0)), 14317456u);
}

TEST_F(MusicPlayerTest, ArpeggioAndTonePortamentoReachTheirNotes) {
  // Arpeggio 0x47 on note 49 (8363 Hz) plays 4 and 7 semitones up on ticks 1
  // and 2, in both modes (arpeggio always uses linear pitches); tone
  // portamento from note 49 towards note 61 arrives and stops there.
  for (u8 linear : {1, 0}) {
    SCOPED_TRACE(linear ? "linear" : "Amiga");
    Mixer_Reset();
    // Row 0 plays the arpeggio. Row 1 names note 61 with no instrument and slides towards it at
    // 0xFF. Row 2's param 0 keeps that slide running.
    MusDesc d = OneChannel({{Note(49, 1, 22, 0x47)}, {Note(61, 0, 19, 0xFF)}, {Fx(19, 0)}, {}});
    d.linear = linear;
    const Module* m = Load(d);
    ASSERT_TRUE(m);
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    std::vector<u32> rates;
    Skip(kFirstTick + 1);
    for (int t = 0; t < 4; ++t) {
      rates.push_back(Voice_GetRate(Music_GetChannelVoice(0)));
      Skip(640);
    }
    EXPECT_EQ(rates[0], 8363u);
    // 1.2599 and 1.4983 are 2^(4/12) and 2^(7/12), the equal-tempered ratios of 4 and 7 semitones.
    EXPECT_NEAR(rates[1], 8363 * 1.2599, 2.0);
    EXPECT_NEAR(rates[2], 8363 * 1.4983, 2.0);
    EXPECT_EQ(rates[3], 8363u);
    // Row 1 starts no new note: the slide runs on its later ticks and row 2's.
    Skip(2 * 640 + 6 * 640 * 2);
    // 16726 is note 61's rate, twice 8363, so the slide ends exactly on the target rather than
    // past it.
    EXPECT_EQ(Voice_GetRate(Music_GetChannelVoice(0)), 16726u);
  }
}

TEST_F(MusicPlayerTest, VolumeColumnSetsVolumesAndLowBytesGiveZero) {
  struct Case {
    s32 volume;
    s32 voiceVolume;  // channel volume 64 x volume >> 6
  };
  // The cases fit the byte less 0x10, capped at 64: 0x50 gives 64, 0x30 gives 32, and 0x60 would
  // give 80 but stays 64. Bytes up to 0x10 give 0, and no volume column leaves 64.
  for (const Case& c : {Case{0x50, 64}, Case{0x30, 32}, Case{0x10, 0}, Case{0x05, 0}, Case{0x0F, 0}, Case{0x60, 64},
                        Case{-1, 64}}) {
    SCOPED_TRACE(testing::Message() << "volume byte " << std::hex << c.volume);
    Mixer_Reset();
    const Module* m = Load(OneChannel({{Note(49, 1, -1, 0, c.volume)}}));
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    Skip(kFirstTick + 1);
    EXPECT_EQ(Voice_GetVolume(Music_GetChannelVoice(0)), c.voiceVolume);
  }
}

TEST_F(MusicPlayerTest, KeyOffStopsAtOnceOnlyWithoutAVolumeEnvelope) {
  for (bool envelope : {false, true}) {
    SCOPED_TRACE(envelope ? "with envelope" : "without envelope");
    Mixer_Reset();
    MusDesc d = OneChannel({{Note(49, 1)}, {Note(127, 0)}, {}, {}});
    d.instrumentMode = 1;
    MusInstrument in;
    for (u16& n : in.noteMap) n = 0;
    if (envelope) {
      // A flat envelope at 64 with no sustain and a fade-out of 0: after key off nothing lowers
      // the volume, so the voice stays active.
      in.volume.nodes = {{0, 64}, {10, 64}};
      in.volume.flags = 1;
      in.fadeOut = 0;
    }
    d.instruments = {in};
    const Module* m = Load(d);
    ASSERT_TRUE(m);
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    Skip(kFirstTick + 1);
    const u32 voice = Music_GetChannelVoice(0);
    ASSERT_NE(voice, 0u);
    // One 3840-frame row carries play past row 1's key off.
    Skip(3840);
    EXPECT_EQ(Voice_IsActive(voice), envelope);
  }
}

TEST_F(MusicPlayerTest, NoteCutSilencesOnItsTick) {
  Mixer_Reset();
  // Effect 44 with 2 cuts on tick 2. The volume is positive one frame into tick 1 and zero one
  // frame into tick 2.
  const Module* m = Load(OneChannel({{Note(49, 1, 44, 2)}, {}}));
  Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
  Skip(kFirstTick + 640 + 1);
  EXPECT_GT(Voice_GetVolume(Music_GetChannelVoice(0)), 0);
  Skip(640);
  EXPECT_EQ(Voice_GetVolume(Music_GetChannelVoice(0)), 0);
}

TEST_F(MusicPlayerTest, RetriggerWithoutAnIntervalNeverDivides) {
  // Each param plays on both rows and three rows' worth of frames are rendered. The player must
  // still run and the channel must keep a voice.
  for (u8 param : {0x30, 0x00, 0xF0, 0x32}) {
    Mixer_Reset();
    const Module* m = Load(OneChannel({{Note(49, 1, 29, param)}, {Fx(29, param)}}));
    Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
    Skip(kFirstTick + 3840 * 3);
    EXPECT_TRUE(Music_IsPlaying());
    EXPECT_NE(Music_GetChannelVoice(0), 0u);
  }
}

TEST_F(MusicPlayerTest, PauseHoldsTheMusicAndResumeContinuesIt) {
  const Module* m = Load(OneChannel({{Note(49, 1)}, {}}));
  Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
  Skip(kFirstTick + 100);
  const u32 voice = Music_GetChannelVoice(0);
  // The tick count taken before pausing must be unchanged while the mixer keeps rendering paused.
  const u32 ticks = Music_GetTotalTicks();
  Music_Pause();
  EXPECT_TRUE(Music_IsPaused());
  // Voice_GetState takes the low byte of the channel's voice handle.
  EXPECT_EQ(Voice_GetState(voice & 255), VOICE_MUSIC_PAUSED);
  const std::vector<s16> out = Left(3000);
  EXPECT_EQ(out[100], 0);
  EXPECT_EQ(Music_GetTotalTicks(), ticks);
  Music_Resume();
  EXPECT_EQ(Voice_GetState(voice & 255), VOICE_PLAYING);
  // Resume sounds again at once, on the first frame rendered.
  EXPECT_GT(Left(8)[0], 0);
  Music_Stop();
  EXPECT_FALSE(Voice_IsActive(voice));
}

TEST_F(MusicPlayerTest, FreeingTheModuleStopsItsVoices) {
  const Module* m = Load(OneChannel({{Note(49, 1)}, {}}));
  Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
  Skip(kFirstTick + 100);
  const u32 voice = Music_GetChannelVoice(0);
  ASSERT_NE(voice, 0u);
  Music_Pause();
  // Freeing the module while paused ends both play and pause and frees the voice, so the later
  // Resume has nothing to bring back.
  Mod_Load(nullptr);
  EXPECT_FALSE(Music_IsPlaying());
  EXPECT_FALSE(Music_IsPaused());
  EXPECT_EQ(Voice_GetState(voice & 255), VOICE_FREE);
  Music_Resume();
  EXPECT_EQ(Left(8)[0], 0);
}

TEST_F(MusicPlayerTest, MusicGroupVolumeFollowsModuleGlobalAndMusicVolumes) {
  MusDesc d = OneChannel({{Fx(32, 32)}, {}});
  d.volume = 64;
  const Module* m = Load(d);
  Music_SetVolume(127);
  Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
  // Read before the first tick: 64 × 64 × 127 >> 13 = 63. After the tick, effect 32 with 32 gives
  // 64 × 32 × 127 >> 13 = 31. Music volume 40 then gives 64 × 32 × 40 >> 13 = 10.
  EXPECT_EQ(Mixer_GetMusicVolume(), (64 * 64 * 127) >> 13);
  Skip(kFirstTick + 1);
  EXPECT_EQ(Mixer_GetMusicVolume(), (64 * 32 * 127) >> 13);
  Music_SetVolume(40);
  EXPECT_EQ(Mixer_GetMusicVolume(), (64 * 32 * 40) >> 13);
}

// ---------------------------------------------------------------------------
// Instrument effects.

class InstrumentEffects : public MusicPlayerTest {
 protected:
  // A module that is loaded but not played, with one instrument on the loud
  // looping sample: its volume envelope holds at 64 until released, then
  // fades out by 8192 a tick.
  const Module* LoadInstrument(bool envelope) {
    MusDesc d = OneChannel({{}});
    d.instrumentMode = 1;
    MusInstrument in;
    for (u16& n : in.noteMap) n = 0;
    // Without an envelope the instrument only maps every note to sample 0.
    if (envelope) {
      in.volume.nodes = {{0, 64}, {8, 64}};
      in.volume.flags = 1 | 2;
      in.volume.sustain = 0;
      in.fadeOut = 8192;
    }
    d.instruments = {in};
    return Load(d);
  }
  static s32 Peak(const std::vector<s16>& v) {
    s32 m = 0;
    // The value is widened to s32 before abs, so -32768 does not overflow.
    for (s16 x : v) m = std::max(m, std::abs(s32(x)));
    return m;
  }
};

TEST_F(InstrumentEffects, AReleasedNoteFadesOutAndEndsWithoutMusic) {
  ASSERT_TRUE(LoadInstrument(true));
  ASSERT_FALSE(Music_IsPlaying());
  const u32 handle = Music_PlayInstrument(0, 49, 64, 0);
  // Handles count from 1; 0 is the refusal value, as the next test shows.
  ASSERT_EQ(handle, 1u);
  // Held at its sustain node: it sounds on, tick after tick.
  Skip(10 * 640);
  const s32 held = Peak(Left(640));
  EXPECT_GT(held, 1000);
  Skip(20 * 640);
  // Twenty ticks later the peak is unchanged, so the sustain node holds the volume steady.
  EXPECT_EQ(Peak(Left(640)), held);

  // Released: each tick takes 8192 of 32767 off, so the note is quieter
  // after two ticks and gone after four (plus its de-click ramp).
  Music_ReleaseInstrument(handle);
  Skip(640);
  const s32 fading = Peak(Left(640));
  EXPECT_LT(fading, held);
  EXPECT_GT(fading, 0);
  Skip(4 * 640);
  // After the fade the handle maps to no voice.
  EXPECT_EQ(Music_GetInstrumentVoice(handle), 0u);
  EXPECT_EQ(Peak(Left(2048)), 0);
}

TEST_F(InstrumentEffects, WithoutAnEnvelopeAReleaseEndsAtOnceAndSixSoundAtMost) {
  ASSERT_TRUE(LoadInstrument(false));
  u32 handles[6];
  for (u32 i = 0; i < 6; ++i) {
    handles[i] = Music_PlayInstrument(0, 49, 64, 0);
    EXPECT_EQ(handles[i], i + 1);
  }
  // A seventh note gets handle 0 while six sound.
  EXPECT_EQ(Music_PlayInstrument(0, 49, 64, 0), 0u);  // all six audible
  EXPECT_EQ(Music_PlayInstrument(0, 97, 64, 0), 0u);  // no such note
  Music_ReleaseInstrument(handles[2]);
  EXPECT_EQ(Music_GetInstrumentVoice(handles[2]), 0u);
  // The released note freed handle 3 at once, and the next note takes that number.
  EXPECT_EQ(Music_PlayInstrument(0, 49, 64, 0), 3u);  // its channel is free again
  for (u32 h : handles) Music_StopInstrument(h);
  Skip(1024);
  EXPECT_EQ(Peak(Left(512)), 0);
}

TEST_F(InstrumentEffects, InaudibleNotesGiveWayWithoutKeepingTheirVoices) {
  // Notes at volume 0 are inaudible, so each new note takes a channel over;
  // the note it replaces must not go on in a voice of its own.
  ASSERT_TRUE(LoadInstrument(false));
  // Every one of the 40 silent notes gets a nonzero handle.
  for (int i = 0; i < 40; ++i) ASSERT_NE(Music_PlayInstrument(0, 49, 0, 0), 0u) << i;
  Skip(1024);
  u32 active = 0;
  for (u32 v = 0; v < MIXER_VOICES; ++v)
    if (Voice_GetState(v) != VOICE_FREE) ++active;
  // Across all MIXER_VOICES at most six voices remain in use after the 40 takeovers.
  EXPECT_LE(active, 6u);
}

TEST_F(InstrumentEffects, UnloadingTheModuleEndsThem) {
  // The notes play the module's instruments: once it goes, ticks must not
  // step them (its memory is freed).
  ASSERT_TRUE(LoadInstrument(true));
  const u32 handle = Music_PlayInstrument(0, 49, 64, 0);
  ASSERT_NE(handle, 0u);
  Skip(3 * 640);
  Mod_Load(nullptr);
  // Unloading frees the note at once: its handle maps to no voice and no sound follows.
  EXPECT_EQ(Music_GetInstrumentVoice(handle), 0u);
  Skip(10 * 640);
  EXPECT_EQ(Peak(Left(640)), 0);
}

// ---------------------------------------------------------------------------
// Loading.

TEST_F(MusicPlayerTest, ModuleFilesThatLieAboutThemselvesAreRefused) {
  // The good module uses an effect, the volume column, a second sample and an instrument with a
  // three-node envelope, so each spoiled byte lands on a real structure.
  MusDesc good = OneChannel({{Note(49, 1, 6, 0x10, 0x40)}, {Note(50, 2)}, {}, {}, {}});
  good.instrumentMode = 1;
  MusInstrument in;
  for (u16& n : in.noteMap) n = 0;
  in.volume.nodes = {{0, 64}, {5, 32}, {10, 0}};
  in.volume.flags = 1;
  good.instruments = {in};
  const std::vector<u8> goodBytes = WriteMus(good);
  // Loading the good bytes first leaves a current module; Mod_Current being null below shows that
  // a refused load leaves none.
  ASSERT_TRUE(Mod_LoadMemory(goodBytes.data(), goodBytes.size(), "good.mus"));

  struct Case {
    const char* name;
    void (*spoil)(std::vector<u8>& b, size_t header);
  };
  // Offsets count from the file start or from h, the header position MusHeaderOffset finds in the
  // good bytes. Each change breaks the one rule its case names.
  const Case cases[] = {
      {"empty", [](std::vector<u8>& b, size_t) { b.clear(); }},
      {"sample list beyond the file", [](std::vector<u8>& b, size_t) { b.resize(3), b[0] = 200; }},
      {"sample number of 128", [](std::vector<u8>& b, size_t) { b[1] = 128; }},
      {"trailing counts too large", [](std::vector<u8>& b, size_t) { b[b.size() - 1] = 200; }},
      {"header before the module data", [](std::vector<u8>& b, size_t) { b[b.size() - 2] = 2; }},
      {"no channels", [](std::vector<u8>& b, size_t h) { b[h] = 0; }},
      {"33 channels", [](std::vector<u8>& b, size_t h) { b[h] = 33; }},
      {"empty order list", [](std::vector<u8>& b, size_t h) { b[h + 1] = 0; }},
      {"order names a missing pattern", [](std::vector<u8>& b, size_t h) { b[h + 3] = 1; }},
      {"song table beyond the order list", [](std::vector<u8>& b, size_t h) { b[h + 291 + 5] = 1; }},
      {"pattern offset beyond the file", [](std::vector<u8>& b, size_t h) { b[h + 368 + 3] = 0x70; }},
      {"row count above 64", [](std::vector<u8>& b, size_t) { b[4 + 32] = 65; }},
      {"row count 0", [](std::vector<u8>& b, size_t) { b[4 + 32] = 0; }},
      {"rows beyond their data", [](std::vector<u8>& b, size_t) { b[4 + 32] = 40; }},
      {"row offset beyond the file", [](std::vector<u8>& b, size_t) { b[4 + 1] = 0xF0; }},
      {"entry of a channel the module lacks", [](std::vector<u8>& b, size_t) { b[4 + 34] |= 5; }},
      {"note map names sample 128", [](std::vector<u8>& b, size_t h) { b[h + 368 + 4 + 10] = 128; }},
      {"volume envelope's last node beyond 11", [](std::vector<u8>& b, size_t h) { b[h + 368 + 4 + 240] = 12; }},
      {"volume envelope's sustain node beyond 11", [](std::vector<u8>& b, size_t h) { b[h + 368 + 4 + 241] = 200; }},
      {"loop start beyond the last node", [](std::vector<u8>& b, size_t h) { b[h + 368 + 4 + 242] = 3; }},
      {"pan envelope node beyond 11", [](std::vector<u8>& b, size_t h) {
         b[h + 368 + 4 + 295] = 1;
         b[h + 368 + 4 + 292] = 12;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> b = goodBytes;
    c.spoil(b, MusHeaderOffset(goodBytes));
    LogRecorder log;
    EXPECT_FALSE(Mod_LoadMemory(b.data(), b.size(), "bad.mus"));
    EXPECT_FALSE(Mod_Current());
    // A refusal logs exactly one error record, and it names the file.
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].severity, 'E');
    EXPECT_NE(log.records()[0].text.find("bad.mus"), std::string::npos);
  }
}

TEST_F(MusicPlayerTest, SpoiledModulesAreRefusedOrPlayWithinTheirBytes) {
  // Random bytes changed in a module that uses every part of the format:
  // each file either loads and plays for a second inside its own bytes (the
  // address sanitizer watches), or is refused with one error.
  MusDesc d;
  d.samples = {0, 1};
  d.channels = 3;
  d.instrumentMode = 1;
  d.linear = 0;
  MusInstrument in;
  // The note map alternates samples 0 and 1 across the 96 notes.
  for (size_t n = 0; n < 96; ++n) in.noteMap[n] = u16(n & 1);
  in.volume.nodes = {{0, 64}, {4, 20}, {9, 40}};
  in.volume.flags = 1 | 2 | 4;
  in.volume.sustain = 1;
  in.pan.nodes = {{0, 0}, {6, 64}};
  in.pan.flags = 1;
  in.fadeOut = 900;
  in.vibratoDepth = 8;
  in.vibratoSpeed = 3;
  d.instruments = {in, in};
  MusPattern p;
  p.rows.resize(9);
  for (u8 r = 0; r < 9; ++r) {
    MusEntry e;
    e.channel = r % 3;
    // Rows spread over three channels with rising notes, volumes, effects and params; row 5 plays
    // note 127, the key off used elsewhere.
    e.note = r == 5 ? 127 : 30 + r;
    e.instrument = u16(1 + r % 2);
    e.volume = 0x20 + r * 0x11;
    e.effect = s32(r * 6 + 3);
    e.param = u8(r * 29 + 1);
    p.rows[r].push_back(e);
  }
  d.patterns = {p, p};
  // The separator gives the order list two songs to start from.
  d.orders = {0, 1, 254, 1, 0};
  const std::vector<u8> base = WriteMus(d);
  ASSERT_TRUE(Mod_LoadMemory(base.data(), base.size(), "base.mus"));

  u32 seed = 12345;
  // A linear congruential generator with the well-known 1103515245 and 12345 constants; the shift
  // drops its weakest low bits.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  std::vector<s16> out(8000 * 2);
  u32 loaded = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<u8> b = base;
    // One to four bytes are overwritten at random positions, and one round in eight also truncates
    // the file.
    for (int k = 0, n = 1 + next() % 4; k < n; ++k) b[next() % b.size()] = u8(next());
    if (next() % 8 == 0) b.resize(next() % b.size());
    LogRecorder log;
    const Module* m = Mod_LoadMemory(b.data(), b.size(), "spoiled.mus");
    if (!m) {
      // A refused file must log exactly one record.
      ASSERT_EQ(log.records().size(), 1u);
      continue;
    }
    ++loaded;
    Mixer_Reset();
    // Mode is 2 or 3 and position runs from -3 to 66, covering negative and song-64-or-more
    // values.
    Music_Play(m, u8(2 + next() % 2), s32(next() % 70) - 3);
    // out.size() × 2 bytes is 8000 frames per call, 64000 frames over the eight calls.
    for (int i = 0; i < 8; ++i) Mixer_Render(out.data(), u32(out.size() * 2));
  }
  // At least one spoiled file must load, so the play path is exercised.
  EXPECT_GT(loaded, 0u);
}

TEST_F(MusicPlayerTest, LoadingAModuleLoadsItsSamplesAfresh) {
  MusDesc d = OneChannel({{Note(49, 1)}});
  dir_.Write("audio/song.mus", WriteMus(d));
  const Module* m = Mod_Load("song.mus");
  ASSERT_TRUE(m);
  ASSERT_TRUE(Mod_GetSample(1));
  // Sample 1 is the 64-byte file written in SetUp.
  EXPECT_EQ(Mod_GetSample(1)->header.length, 64u);
  // The same sample number in the next module comes from the file again.
  SfxDesc changed;
  changed.data.assign(10, 1);
  dir_.Write("audio/1.sfx", WriteSfx(changed));
  ASSERT_TRUE(Mod_Load("song.mus"));
  // Rewriting 1.sfx and loading the same module again gives the new 10-byte length.
  EXPECT_EQ(Mod_GetSample(1)->header.length, 10u);
  // A missing sample leaves a null entry; the module still loads.
  MusDesc missing = d;
  // No 5.sfx exists.
  missing.samples = {1, 5};
  dir_.Write("audio/missing.mus", WriteMus(missing));
  LogRecorder log;
  EXPECT_TRUE(Mod_Load("missing.mus"));
  EXPECT_FALSE(Mod_GetSample(5));
  // The failed sample is logged as an error naming its file.
  EXPECT_TRUE(log.Contains("5.sfx", 'E'));
  // Null frees the module.
  EXPECT_FALSE(Mod_Load(nullptr));
  EXPECT_FALSE(Mod_Current());
  EXPECT_FALSE(Mod_GetSample(1));
}

}  // namespace
