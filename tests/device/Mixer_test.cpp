// The sample loader and the software mixer: loop ends, ADPCM decoding, the
// mixing arithmetic, de-click, handles and bad sample files.
#include "engine/device/Mixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/Sample.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace {

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { Mixer_Reset(); }
  void TearDown() override { Mixer_Reset(); }

  static std::vector<s16> Render(u32 frames) {
    std::vector<s16> out(frames * 2, 0x5555);
    Mixer_Render(out.data(), frames * 4);
    return out;
  }
  static SamplePtr Load(const SfxDesc& d, const char* name = "test.sfx") {
    const std::vector<u8> bytes = WriteSfx(d);
    return Sample_LoadMemory(bytes.data(), bytes.size(), name);
  }
  static SamplePtr Constant(u8 value, u32 length = 64, u8 loopType = SAMPLE_LOOP_FORWARD) {
    SfxDesc d;
    d.data.assign(length, value);
    d.loopType = loopType;
    d.loopLength = loopType ? length : 0;
    return Load(d);
  }
};

// A one-byte ramp 0, 16, 32 ... played at one sample per frame: the left
// output names the index played, as value (s - 128) * 256 * 127 >> 9.
s32 OutFor(s32 byteValue) { return ((byteValue - 128) * 256 * 127) >> 9; }

TEST_F(MixerTest, LoopEndsPlayEachKindOfLoopInOrder) {
  struct Case {
    const char* name;
    u8 loopType;
    u32 loopLength;
    std::vector<int> indices;  // sample index heard on each frame, -1 silence
    bool freeAfter;
  };
  const Case cases[] = {
      {"none", SAMPLE_LOOP_NONE, 0, {0, 1, 2, 3, 4, 5, 6, 7, -1, -1, -1, -1, -1, -1}, true},
      {"forward", SAMPLE_LOOP_FORWARD, 3, {0, 1, 2, 3, 4, 5, 6, 7, 5, 6, 7, 5, 6, 7}, false},
      {"ping-pong", SAMPLE_LOOP_PINGPONG, 4, {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 5, 6, 7, 6, 5, 4, 5}, false},
      // A loop of length 0 plays as no loop, whatever its type says.
      {"forward of length 0", SAMPLE_LOOP_FORWARD, 0, {0, 1, 2, 3, 4, 5, 6, 7, -1, -1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer_Reset();
    SfxDesc d;
    for (int i = 0; i < 8; ++i) d.data.push_back(u8(16 * i + 8));
    d.loopType = c.loopType;
    d.loopLength = c.loopLength;
    SamplePtr s = Load(d);
    ASSERT_TRUE(s);
    const u32 h = Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 0));
    ASSERT_NE(h, 0u);
    // Rendered in two buffers, so that the end falls between renders too.
    std::vector<s16> out = Render(8);
    EXPECT_TRUE(Voice_IsPlaying(h)) << "the last sample ends the buffer; the voice is free only in the next render";
    const std::vector<s16> rest = Render(u32(c.indices.size() - 8));
    out.insert(out.end(), rest.begin(), rest.end());
    for (size_t f = 0; f < c.indices.size(); ++f) {
      const s32 want = c.indices[f] < 0 ? 0 : OutFor(16 * c.indices[f] + 8);
      EXPECT_EQ(out[2 * f], want) << "frame " << f;
      EXPECT_EQ(out[2 * f + 1], want) << "frame " << f;
    }
    EXPECT_EQ(Voice_IsPlaying(h), !c.freeAfter);
  }
}

TEST_F(MixerTest, HighRatesStayInsideTheSampleForEveryLoopKind) {
  // Steps far larger than the loop: positions wrap or reflect back inside
  // (a read past the padding fails under the address sanitizer).
  for (u8 loop : {SAMPLE_LOOP_NONE, SAMPLE_LOOP_FORWARD, SAMPLE_LOOP_PINGPONG}) {
    for (u32 loopLength : {1u, 2u, 5u}) {
      SCOPED_TRACE(testing::Message() << "loop " << int(loop) << " length " << loopLength);
      Mixer_Reset();
      SfxDesc d;
      d.data.assign(5, 200);
      d.loopType = loop;
      d.loopLength = loop ? loopLength : 0;
      SamplePtr s = Load(d);
      ASSERT_TRUE(s);
      const u32 h = Voice_Play(s.get(), 0, 7 * MIXER_RATE + 123, VoiceParams(127, VOICE_GROUP_SFX, 0));
      const std::vector<s16> out = Render(3000);
      EXPECT_EQ(Voice_IsPlaying(h), loop != SAMPLE_LOOP_NONE);
      if (loop) {
        EXPECT_EQ(out[2 * 2999], OutFor(200));
      }
    }
  }
}

TEST_F(MixerTest, CentredFullScaleVoicesGiveTheExpectedValuesAndClip) {
  // Gains 127 and 127; one-byte 255 and 0 give 8064 and -8128; five voices
  // in phase clip at 32767 and -32767.
  struct Case {
    u8 value;
    int voices;
    s16 want;
  };
  const Case cases[] = {{255, 1, 8064}, {0, 1, -8128}, {128, 1, 0}, {255, 4, 32258}, {255, 5, 32767}, {0, 5, -32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << int(c.value) << " voices " << c.voices);
    Mixer_Reset();
    SamplePtr s = Constant(c.value);
    for (int i = 0; i < c.voices; ++i) ASSERT_NE(Voice_Play(s.get(), 0, 22050, VoiceParams(127, VOICE_GROUP_SFX, 0)), 0u);
    const std::vector<s16> out = Render(64);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], c.want) << "value " << i;
  }
}

TEST_F(MixerTest, TwoByteSamplesAreAsLoudAsOneByteOnes) {
  SfxDesc d;
  d.format = SAMPLE_FORMAT_16BIT;
  d.data = Pcm16(std::vector<s16>(16, 32512));  // (255 - 128) * 256
  d.loopType = SAMPLE_LOOP_FORWARD;
  d.loopLength = 16;
  SamplePtr s = Load(d);
  ASSERT_TRUE(s);
  Voice_Play(s.get(), 0, 12345, VoiceParams(127, VOICE_GROUP_SFX, 0));
  const std::vector<s16> out = Render(32);
  EXPECT_EQ(out[0], 8064);
  EXPECT_EQ(out[63], 8064);
}

TEST_F(MixerTest, PanAndGroupVolumesSetTheGains) {
  // Gains (64v -/+ pan v) >> 13 with v = group volume x voice volume; the
  // output of a constant 255 is 256 x 127 x gain >> 9 per side... here with
  // the sample at 255: out = (32512 x gain) >> 9.
  struct Case {
    s8 pan;
    u8 volume;
    s32 sfxVolume;
    bool stereo;
    s32 gainL, gainR;
  };
  const Case cases[] = {
      {0, 127, 128, true, 127, 127},   {-64, 127, 128, true, 254, 0}, {64, 127, 128, true, 0, 254},
      {32, 127, 128, true, 63, 190},   {0, 127, 64, true, 63, 63},    {-64, 127, 128, false, 127, 127},
      {0, 127, 500, true, 127, 127},  // group volumes clamp at 128
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pan " << int(c.pan) << " group " << c.sfxVolume);
    Mixer_Reset();
    Mixer_SetStereo(c.stereo);
    Mixer_SetSfxVolume(c.sfxVolume);
    SamplePtr s = Constant(255);
    Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(c.volume, VOICE_GROUP_SFX, c.pan));
    const std::vector<s16> out = Render(4);
    EXPECT_EQ(out[0], (32512 * c.gainL) >> 9);
    EXPECT_EQ(out[1], (32512 * c.gainR) >> 9);
  }
}

TEST_F(MixerTest, GroupVolumeChangesReachPlayingVoicesOfThatGroupOnly) {
  SamplePtr s = Constant(255);
  Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_MUSIC, -64));
  Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 64));
  Mixer_SetMusicVolume(0);
  std::vector<s16> out = Render(4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], (32512 * 254) >> 9);
  Mixer_SetMusicVolume(128);
  Mixer_SetSfxVolume(0);
  out = Render(4);
  EXPECT_EQ(out[0], (32512 * 254) >> 9);
  EXPECT_EQ(out[1], 0);
}

TEST_F(MixerTest, StoppingDeClicksOnlyAboveVolumeFive) {
  SamplePtr s = Constant(255);
  for (u8 volume : {5, 6, 127}) {
    SCOPED_TRACE(testing::Message() << "volume " << int(volume));
    Mixer_Reset();
    const u32 h = Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(volume, VOICE_GROUP_SFX, 0));
    Render(8);
    ASSERT_TRUE(Voice_Stop(h));
    // The handle is released at once either way.
    EXPECT_FALSE(Voice_IsPlaying(h));
    EXPECT_FALSE(Voice_Stop(h));
    const u32 index = h & 255;
    const std::vector<s16> out = Render(200);
    if (volume <= 5) {
      EXPECT_EQ(out[0], 0);
    } else {
      // A ramp of 128 frames from the sample to the midpoint.
      const s32 full = (32512 * ((128 * volume * 64) >> 13)) >> 9;
      EXPECT_EQ(out[0], full);
      EXPECT_GT(out[2 * 64], 0);
      EXPECT_LT(out[2 * 64], full);
      EXPECT_EQ(out[2 * 127 + 1] >= 0 && out[2 * 127 + 1] < full / 64 + 1, true);
      EXPECT_EQ(out[2 * 128], 0);
    }
    EXPECT_EQ(Voice_GetState(index), VOICE_FREE);
  }
}

TEST_F(MixerTest, HandlesNameOneStartOfOneVoice) {
  SamplePtr s = Constant(255);
  const u32 a = Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(3, VOICE_GROUP_SFX, 0));
  ASSERT_NE(a, 0u);
  // The hint's voice is stopped and, being free at once (volume 3), reused.
  const u32 b = Voice_Play(s.get(), a, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 0));
  EXPECT_EQ(b & 255, a & 255);
  EXPECT_NE(a, b);
  EXPECT_FALSE(Voice_SetVolume(a, 10));
  EXPECT_FALSE(Voice_SetRate(a, 100));
  EXPECT_TRUE(Voice_SetVolume(b, 10));
  EXPECT_EQ(Voice_GetVolume(b), 10);
  // A hint whose voice fades out (de-click) gets another voice.
  Voice_SetVolume(b, 100);
  const u32 c = Voice_Play(s.get(), b, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 0));
  EXPECT_NE(c & 255, b & 255);
  // 32 voices at most.
  Mixer_Reset();
  for (u32 i = 0; i < MIXER_VOICES; ++i) ASSERT_NE(Voice_Play(s.get(), 0, MIXER_RATE, 127), 0u);
  EXPECT_EQ(Voice_Play(s.get(), 0, MIXER_RATE, 127), 0u);
  // Voices fading out after a stop give way to new starts: 32 channels that
  // restart their notes at once all sound again.
  std::vector<u32> handles;
  for (u32 i = 0; i < MIXER_VOICES; ++i) handles.push_back(Voice_GetHandle(i));
  std::vector<u32> again;
  for (u32 h : handles) again.push_back(Voice_Play(s.get(), h, MIXER_RATE, 127));
  for (u32 h : again) EXPECT_TRUE(Voice_IsActive(h));
  EXPECT_EQ(Voice_Play(s.get(), 0, MIXER_RATE, 127), 0u);
  // The second channel of a one-channel sample, or no sample: nothing.
  Mixer_Reset();
  EXPECT_EQ(Voice_Play(s.get(), 0, MIXER_RATE, 127, 1), 0u);
  EXPECT_EQ(Voice_Play(nullptr, 0, MIXER_RATE, 127), 0u);
}

TEST_F(MixerTest, FreeingASampleStopsEveryVoiceOnIt) {
  SamplePtr kept = Constant(255);
  SamplePtr dropped = Constant(0);
  const u32 a = Voice_Play(kept.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 0));
  const u32 b = Voice_Play(dropped.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 0));
  const u32 c = Voice_Play(dropped.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 0));
  Voice_Stop(c);  // fading out, still reading its sample
  dropped.reset();
  EXPECT_TRUE(Voice_IsPlaying(a));
  EXPECT_FALSE(Voice_IsPlaying(b));
  EXPECT_EQ(Voice_GetState(c & 255), VOICE_FREE);
  EXPECT_EQ(Render(4)[0], 8064);
}

TEST_F(MixerTest, PausedSoundEffectsAreSilentAndResumeWhereTheyWere) {
  SfxDesc d;
  for (int i = 0; i < 8; ++i) d.data.push_back(u8(16 * i + 8));
  SamplePtr s = Load(d);
  const u32 h = Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 0));
  Render(3);
  Voice_Pause(0);
  EXPECT_EQ(Voice_GetState(h & 255), VOICE_SFX_PAUSED);
  EXPECT_TRUE(Voice_IsPlaying(h));
  EXPECT_EQ(Render(4)[0], 0);
  Voice_Resume(h);
  EXPECT_EQ(Render(1)[0], OutFor(16 * 3 + 8));
}

TEST_F(MixerTest, TicksFallOnExactFrames) {
  // Each tick toggles a loud voice on or off, so the output shows the frame
  // on which it ran: 32768 frames to the first, then one each 640 frames,
  // however the renders cut the stream.
  SamplePtr s = Constant(255);
  static u32 voice;
  voice = Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(0, VOICE_GROUP_SFX, 0));
  Mixer_SetTickLength(640);
  Mixer_SetTickHandler([] { Voice_SetVolume(voice, Voice_GetVolume(voice) ? 0 : 127); });
  std::vector<s16> all;
  for (u32 piece : {1000u, 31767u, 1u, 641u, 1279u, 2u, 640u}) {
    const std::vector<s16> out = Render(piece);
    all.insert(all.end(), out.begin(), out.end());
  }
  Mixer_SetTickHandler(nullptr);
  std::vector<u32> changes;
  for (u32 f = 1; f < all.size() / 2; ++f)
    if (all[2 * f] != all[2 * f - 2]) changes.push_back(f);
  EXPECT_EQ(all[0], 0);
  const std::vector<u32> want = {32768, 32768 + 640, 32768 + 1280, 32768 + 1920, 32768 + 2560};
  EXPECT_EQ(changes, want);
  EXPECT_EQ(Mixer_GetFramesLeft(), 32768u + 3200u - u32(all.size() / 2));
}

TEST_F(MixerTest, SuspendedOrTinyRendersWriteNothing) {
  SamplePtr s = Constant(255);
  Voice_Play(s.get(), 0, MIXER_RATE, 127);
  std::vector<s16> out(8, 77);
  Mixer_Render(out.data(), 3);
  EXPECT_EQ(out[0], 77);
  Mixer_SetSuspended(true);
  Mixer_Render(out.data(), 16);
  EXPECT_EQ(out[0], 77);
  Mixer_SetSuspended(false);
  Mixer_Render(out.data(), 16);
  EXPECT_EQ(out[0], 8064);
}

// ---------------------------------------------------------------------------
// Loading.

TEST_F(MixerTest, AdpcmBytesDecodeToTwoSamplesEachLowNibbleFirst) {
  // From predictor 0 and step index 0: nibble 7 adds (15 x 7) >> 3 = 13 and
  // moves the index by 8 (step 16); nibble 0 then adds 16 >> 3 = 2; nibble 8
  // subtracts (1 x step) >> 3.
  struct Case {
    std::vector<u8> bytes;
    std::vector<s16> samples;
  };
  const Case cases[] = {
      {{0x07}, {13, 15}},
      {{0x00, 0x00}, {0, 0, 0, 0}},
      {{0x88}, {0, 0}},  // -(7 >> 3) = 0, and the index stays at 0
      {{0x77, 0x77, 0x77}, {13, 43, 106, 242, 536, 1167}},
  };
  for (const Case& c : cases) {
    SfxDesc d;
    d.format = SAMPLE_FORMAT_ADPCM;
    d.data = c.bytes;
    SamplePtr s = Load(d);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->header.length, 2 * c.bytes.size());
    EXPECT_TRUE(s->IsTwoByte());
    const s16* v = static_cast<const s16*>(s->data);
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_EQ(v[i], c.samples[i]) << "sample " << i;
  }
  // k bytes give 2k samples.
  SfxDesc d;
  d.format = SAMPLE_FORMAT_ADPCM;
  d.data.assign(1001, 0x3C);
  SamplePtr s = Load(d);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->header.length, 2002u);
}

TEST_F(MixerTest, TwoChannelSamplesKeepBothChannelsApart) {
  SfxDesc d;
  d.data.assign(8, 255);
  d.data2.assign(8, 0);
  SamplePtr s = Load(d);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->IsStereo());
  Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 64), 0);
  Voice_Play(s.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, -64), 1);
  const std::vector<s16> out = Render(8);
  EXPECT_EQ(out[0], (-32768 * 254) >> 9);
  EXPECT_EQ(out[1], (32512 * 254) >> 9);
  EXPECT_EQ(out[14], (-32768 * 254) >> 9);
  EXPECT_EQ(out[15], (32512 * 254) >> 9);
}

TEST_F(MixerTest, SampleFilesThatLieAboutThemselvesAreRefused) {
  struct Case {
    const char* name;
    void (*spoil)(std::vector<u8>& b);
  };
  auto put32 = [](std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (8 * i));
  };
  static decltype(put32) P = put32;
  const Case cases[] = {
      {"shorter than the header", [](std::vector<u8>& b) { b.resize(23); }},
      {"data offset beyond the file", [](std::vector<u8>& b) { P(b, 16, u32(b.size() + 1)); }},
      {"data offset inside the header", [](std::vector<u8>& b) { P(b, 16, 4); }},
      {"length beyond the data", [](std::vector<u8>& b) { P(b, 4, 41); }},
      {"huge length", [](std::vector<u8>& b) { P(b, 4, 0xFFFFFFFFu); }},
      {"second channel beyond the file", [](std::vector<u8>& b) { P(b, 20, 40); }},
      {"second channel offset wraps", [](std::vector<u8>& b) { P(b, 20, 0xFFFFFFF0u); }},
      {"loop longer than the sample", [](std::vector<u8>& b) { P(b, 0, 41); }},
      {"unknown loop type", [](std::vector<u8>& b) { b[14] = 3; }},
      {"ADPCM with a second channel", [](std::vector<u8>& b) {
         b[15] = SAMPLE_FORMAT_ADPCM;
         P(b, 20, 30);
       }},
      {"ADPCM length beyond its bytes", [](std::vector<u8>& b) {
         b[15] = SAMPLE_FORMAT_ADPCM;
         P(b, 4, 81);
       }},
      {"two-byte data beyond the file", [](std::vector<u8>& b) { b[15] = SAMPLE_FORMAT_16BIT; }},
  };
  SfxDesc good;
  good.data.assign(40, 100);
  good.loopType = SAMPLE_LOOP_FORWARD;
  good.loopLength = 10;
  {
    const std::vector<u8> b = WriteSfx(good);
    EXPECT_TRUE(Sample_LoadMemory(b.data(), b.size(), "good.sfx"));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> b = WriteSfx(good);
    c.spoil(b);
    LogRecorder log;
    EXPECT_FALSE(Sample_LoadMemory(b.data(), b.size(), "bad.sfx"));
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].severity, 'E');
    EXPECT_NE(log.records()[0].text.find("bad.sfx"), std::string::npos);
  }
}

TEST_F(MixerTest, SpoiledSampleFilesAreRefusedOrPlayWithinTheirData) {
  // Random header fields and lengths: each file either loads and plays
  // through its loop ends inside its own data (the address sanitizer
  // watches), or is refused with one error.
  SfxDesc d;
  for (int i = 0; i < 50; ++i) d.data.push_back(u8(i * 5));
  d.data2 = d.data;
  d.loopType = SAMPLE_LOOP_PINGPONG;
  d.loopLength = 20;
  const std::vector<u8> base = WriteSfx(d);
  u32 seed = 777;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  std::vector<s16> out(2000 * 2);
  u32 loaded = 0;
  for (int round = 0; round < 500; ++round) {
    std::vector<u8> b = base;
    for (int k = 0, n = 1 + next() % 3; k < n; ++k) b[next() % 24] = u8(next() % 4 ? next() % 64 : next());
    if (next() % 6 == 0) b.resize(next() % b.size());
    LogRecorder log;
    SamplePtr s = Sample_LoadMemory(b.data(), b.size(), "spoiled.sfx");
    if (!s) {
      ASSERT_EQ(log.records().size(), 1u);
      continue;
    }
    ++loaded;
    Mixer_Reset();
    Voice_Play(s.get(), 0, next() % 200000, VoiceParams(127, VOICE_GROUP_SFX, 0), 0);
    Voice_Play(s.get(), 0, next() % 200000, VoiceParams(127, VOICE_GROUP_SFX, 0), 1);
    Mixer_Render(out.data(), u32(out.size() * 2));
  }
  EXPECT_GT(loaded, 50u);
}

TEST_F(MixerTest, SampleFilesLoadThroughTheFileLayer) {
  TempDir dir;
  DataRootScope root(dir.path);
  dir.MakeDir("audio");
  SfxDesc d;
  d.data.assign(12, 255);
  d.rate = 22050;
  d.relativeNote = -3;
  dir.Write("audio/7.sfx", WriteSfx(d));
  SamplePtr s = Sample_Load("/audio/7.sfx");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->header.rate, 22050);
  EXPECT_EQ(s->header.relativeNote, -3);
  EXPECT_EQ(s->header.length, 12u);
  LogRecorder log;
  EXPECT_FALSE(Sample_Load("/audio/missing.sfx"));
  EXPECT_TRUE(log.Contains("missing.sfx", 'E'));
}

}  // namespace
