// The sound engine over the offline output: channel slots and priorities,
// the per-frame requests, the pitch scale, two-channel samples, and music by
// name prefix with its fades. Sounds are written by our sound writer into a
// scratch data root.
#include "engine/device/Sfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/MusicPlayer.h"
#include "engine/device/RSound.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tools/lib/SoundWriter.h"

namespace {

std::vector<u8> SfxOf(u32 rate, const std::vector<s16>& left, const std::vector<s16>& right = {}) {
  WavData wav;
  wav.rate = rate;
  wav.channels = right.empty() ? 1 : 2;
  wav.bits = 16;
  wav.left = left;
  wav.right = right;
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(BuildSfx(wav, SfxOptions(), out, error)) << error;
  return out;
}

std::vector<s16> Tone(u32 count, s16 level) {
  std::vector<s16> v(count);
  for (u32 i = 0; i < count; ++i) v[i] = static_cast<s16>(level * std::sin(i * 0.3));
  return v;
}

// A module of n orders of one 4-row pattern at speed 1: n x 2560 frames.
void WriteModule(const TempDir& tmp, const std::string& name, u32 orders) {
  std::string source = "channels 1\nspeed 1\ntempo 125\nsample 0 tone.wav --loop forward\n"
                       "pattern p 4\n  row 0 | 0 C-4 s0\norders";
  for (u32 i = 0; i < orders; ++i) source += " p";
  ModuleOutput module;
  std::string error;
  ASSERT_TRUE(ParseModuleSource(source + "\n", name, tmp.path, module, error)) << error;
  tmp.Write("audio/" + name + ".mus", module.mus);
  for (const ModuleOutput::Sample& s : module.samples) tmp.Write("audio/" + std::to_string(s.number) + ".sfx", s.sfx);
}

class SoundEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.MakeDir("audio");
    // One second of tone at 32000 Hz; a short blip; a stereo sample whose
    // left channel sounds and right channel is silent.
    tmp.Write("audio/long.sfx", SfxOf(32000, Tone(32000, 12000)));
    tmp.Write("audio/blip.sfx", SfxOf(16000, Tone(200, 12000)));
    tmp.Write("audio/stereo.sfx", SfxOf(22050, std::vector<s16>(4000, 12000), std::vector<s16>(4000, 0)));
    tmp.Write("tone.wav", BuildWav(8363, 1, 8, Tone(64, 20000)));
    root.emplace(tmp.path);
    savedFrameTime = RTimer::frameTime;
    RTimer::frameTime = 1.0f / 60.0f;
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
  }
  void TearDown() override {
    RSound::ReleaseAll();
    RSound::SetPitchScale(1.0f);
    RSound::Shutdown();
    Mixer_Reset();
    RTimer::frameTime = savedFrameTime;
  }
  // Renders frames of output (stereo pairs).
  std::vector<s16> Render(u32 frames) {
    std::vector<s16> out(frames * 2);
    Mixer_Render(out.data(), frames * 4);
    return out;
  }
  static u32 PlayingSfxVoices() {
    u32 n = 0;
    for (u32 i = 0; i < MIXER_VOICES; ++i) n += Voice_IsPlaying(Voice_GetHandle(i));
    return n;
  }

  TempDir tmp;
  std::optional<DataRootScope> root;
  f32 savedFrameTime = 0;
};

TEST_F(SoundEngine, SixteenChannelsThenPriorityDecidesWhoGivesWay) {
  std::vector<Sfx*> sounds;
  for (int i = 0; i < 17; ++i) sounds.push_back(RSound::GetSfx("long", true));
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(sounds[i]->Play()) << i;
    EXPECT_EQ(sounds[i]->GetChannel(), i);
  }
  RSound::Handler();
  EXPECT_EQ(PlayingSfxVoices(), 16u);
  // The 17th of the default priority finds no slot and does not play.
  EXPECT_FALSE(sounds[16]->Play());
  EXPECT_FALSE(sounds[16]->IsPlaying());
  EXPECT_EQ(sounds[16]->GetRequests() & Sfx::REQ_PLAY, 0);

  // Priority numbers 20 (slots 5 and 9) and 18 (slot 2): a sound of
  // priority 3 evicts the first slot of the largest number above 3.
  sounds[5]->SetPriority(20);
  sounds[9]->SetPriority(20);
  sounds[2]->SetPriority(18);
  const u32 evictedVoice = sounds[5]->GetVoice(0);
  sounds[16]->SetPriority(3);
  ASSERT_TRUE(sounds[16]->Play());
  EXPECT_EQ(sounds[16]->GetChannel(), 5);
  EXPECT_EQ(RSound::GetChannel(5), sounds[16]);
  EXPECT_EQ(sounds[5]->GetChannel(), -1);
  EXPECT_FALSE(sounds[5]->IsPlaying());
  EXPECT_FALSE(Voice_IsPlaying(evictedVoice));
  // Equal importance never evicts: a priority-20 sound finds nothing above 20.
  sounds[5]->SetPriority(20);
  EXPECT_FALSE(sounds[5]->Play());
  // Next in line: slot 9 (20) before slot 2 (18).
  Sfx* urgent = RSound::GetSfx("blip", true);
  urgent->SetPriority(0);
  ASSERT_TRUE(urgent->Play());
  EXPECT_EQ(urgent->GetChannel(), 9);
  for (Sfx* s : sounds) RSound::ReleaseSfx(s);
  RSound::ReleaseSfx(urgent);
}

TEST_F(SoundEngine, AnEvictedOneShotIsReleased) {
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(RSound::PlaySfx("long"));
  RSound::Handler();
  Sfx* important = RSound::GetSfx("long", true);
  // Every instance of "long" holds one reference on the shared sample.
  ASSERT_NE(important->GetData(), nullptr);
  EXPECT_EQ(important->GetData()->refCount, 17);
  important->SetPriority(1);
  ASSERT_TRUE(important->Play());
  EXPECT_EQ(important->GetChannel(), 0);
  // The one-shot that gave way has no other owner: it is gone.
  EXPECT_EQ(important->GetData()->refCount, 16);
  RSound::ReleaseSfx(important);
}

TEST_F(SoundEngine, PlayAndStopRequestsWithinOneFrame) {
  Sfx* s = RSound::GetSfx("long");
  // A name asked again without the new-instance flag shares the instance.
  EXPECT_EQ(RSound::GetSfx("long"), s);
  EXPECT_EQ(s->refCount, 2);
  RSound::ReleaseSfx(s);
  // Two plays in one frame take one channel and start one voice.
  ASSERT_TRUE(s->Play());
  EXPECT_TRUE(s->Play());
  EXPECT_EQ(s->GetChannel(), 0);
  EXPECT_EQ(RSound::GetChannel(1), nullptr);
  RSound::Handler();
  EXPECT_EQ(PlayingSfxVoices(), 1u);
  const u32 first = s->GetVoice(0);
  EXPECT_TRUE(Voice_IsPlaying(first));

  // Stop, then play in the same frame: the stop is carried out first and
  // the play outlives it, so the next update restarts the sound.
  s->Stop();
  EXPECT_TRUE(s->Play());
  RSound::Handler();
  EXPECT_FALSE(Voice_IsPlaying(first));
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(s->GetChannel(), 0);
  RSound::Handler();
  EXPECT_TRUE(Voice_IsPlaying(s->GetVoice(0)));
  EXPECT_NE(s->GetVoice(0), first);

  // Play, then stop in the same frame: nothing sounds and the channel frees.
  s->Stop();
  RSound::Handler();
  EXPECT_FALSE(s->IsPlaying());
  ASSERT_TRUE(s->Play());
  s->Stop();
  RSound::Handler();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(RSound::GetChannel(0), nullptr);
  EXPECT_EQ(PlayingSfxVoices(), 0u);
  RSound::ReleaseSfx(s);
}

TEST_F(SoundEngine, RequestsTakeEffectOnTheNextUpdates) {
  Sfx* s = RSound::GetSfx("long");
  s->SetVolume(200);  // clamped
  s->SetPan(-5);      // clamped
  EXPECT_EQ(s->GetVolume(), 127);
  EXPECT_EQ(s->GetPan(), 0);
  s->SetVolume(90);
  s->SetFrequency(16000);
  ASSERT_TRUE(s->Play());
  RSound::Handler();
  const u32 v = s->GetVoice(0);
  EXPECT_EQ(Voice_GetVolume(v), 90);
  EXPECT_EQ(Voice_GetPan(v), -64);  // the pan asked before the play
  EXPECT_EQ(Voice_GetRate(v), 16000u);
  // The change flags stay for one more update, which clears them; a play
  // without changes then takes the defaults again.
  RSound::Handler();
  EXPECT_EQ(s->GetRequests(), 0);
  s->Stop();
  RSound::Handler();
  ASSERT_TRUE(s->Play());
  RSound::Handler();
  EXPECT_EQ(Voice_GetVolume(s->GetVoice(0)), 127);
  EXPECT_EQ(Voice_GetPan(s->GetVoice(0)), 0);
  EXPECT_EQ(Voice_GetRate(s->GetVoice(0)), 32000u);
  s->SetPitch(0.25f);
  s->SetPan(100);
  RSound::Handler();
  EXPECT_EQ(Voice_GetRate(s->GetVoice(0)), 8000u);
  EXPECT_EQ(Voice_GetPan(s->GetVoice(0)), 36);
  RSound::ReleaseSfx(s);
}

TEST_F(SoundEngine, HalfPitchScaleHalvesEveryFollowingEffect) {
  Sfx* plain = RSound::GetSfx("long");
  Sfx* tuned = RSound::GetSfx("blip");
  Sfx* deaf = RSound::GetSfx("long", true);
  tuned->SetFrequency(20000);
  deaf->SetFollowMask(0xFF & ~Sfx::FOLLOW_PITCH);
  ASSERT_TRUE(plain->Play());
  ASSERT_TRUE(tuned->Play());
  ASSERT_TRUE(deaf->Play());
  ASSERT_TRUE(RSound::PlaySfx("long"));
  Sfx* oneShot = RSound::GetChannel(3);
  ASSERT_NE(oneShot, nullptr);
  RSound::Handler();
  RSound::Handler();  // the change flags left by the play are applied
  EXPECT_EQ(Voice_GetRate(tuned->GetVoice(0)), 20000u);
  RSound::SetPitchScale(0.5f);
  RSound::Handler();
  EXPECT_EQ(Voice_GetRate(plain->GetVoice(0)), 16000u);
  EXPECT_EQ(Voice_GetRate(tuned->GetVoice(0)), 8000u);  // half the sample's rate, not its own frequency
  EXPECT_EQ(Voice_GetRate(oneShot->GetVoice(0)), 16000u);
  EXPECT_EQ(Voice_GetRate(deaf->GetVoice(0)), 32000u);
  RSound::SetPitchScale(1.0f);
  for (Sfx* s : {plain, tuned, deaf}) RSound::ReleaseSfx(s);
}

TEST_F(SoundEngine, TwoChannelSampleSoundsHardLeftAndHardRight) {
  Sfx* s = RSound::GetSfx("stereo");
  s->SetPan(100);
  ASSERT_TRUE(s->Play());
  RSound::Handler();
  const u32 right = s->GetVoice(0), left = s->GetVoice(1);
  ASSERT_NE(left, 0u);
  EXPECT_EQ(Voice_GetPan(right), 64);
  EXPECT_EQ(Voice_GetPan(left), -64);
  // The file's left channel (loud) comes out on the left only.
  const std::vector<s16> out = Render(256);
  for (u32 i = 8; i < 256; ++i) {
    EXPECT_GT(out[2 * i], 5000) << i;
    EXPECT_EQ(out[2 * i + 1], 0) << i;
  }
  // A pan reaches voice 1 alone.
  s->SetPan(10);
  RSound::Handler();
  EXPECT_EQ(Voice_GetPan(right), -54);
  EXPECT_EQ(Voice_GetPan(left), -64);
  RSound::ReleaseSfx(s);
}

TEST_F(SoundEngine, PausingOneEffectLeavesTheOthersPlaying) {
  Sfx* a = RSound::GetSfx("long");
  Sfx* b = RSound::GetSfx("blip");
  ASSERT_TRUE(a->Play());
  ASSERT_TRUE(b->Play());
  RSound::Handler();
  a->Pause(true);
  EXPECT_EQ(Voice_GetState(a->GetVoice(0) & 255), VOICE_SFX_PAUSED);
  EXPECT_EQ(Voice_GetState(b->GetVoice(0) & 255), VOICE_PLAYING);
  a->Pause(false);
  EXPECT_EQ(Voice_GetState(a->GetVoice(0) & 255), VOICE_PLAYING);
  // Effects off: every effect's voices pause and nothing new plays.
  RSound::EnableSfx(false);
  EXPECT_EQ(Voice_GetState(a->GetVoice(0) & 255), VOICE_SFX_PAUSED);
  EXPECT_EQ(Voice_GetState(b->GetVoice(0) & 255), VOICE_SFX_PAUSED);
  EXPECT_FALSE(RSound::PlaySfx("blip"));
  RSound::EnableSfx(true);
  EXPECT_EQ(Voice_GetState(b->GetVoice(0) & 255), VOICE_PLAYING);
  RSound::ReleaseSfx(a);
  RSound::ReleaseSfx(b);
}

TEST_F(SoundEngine, OneShotsAndReleasedInstancesLeaveWhenTheyEnd) {
  ASSERT_TRUE(RSound::PlaySfx("blip", 60, 200, 32000));
  Sfx* oneShot = RSound::GetChannel(0);
  ASSERT_NE(oneShot, nullptr);
  const SfxData* data = oneShot->GetData();
  RSound::Handler();
  EXPECT_EQ(Voice_GetVolume(oneShot->GetVoice(0)), 60);
  EXPECT_EQ(Voice_GetPan(oneShot->GetVoice(0)), 63);
  Sfx* kept = RSound::GetSfx("blip", true);
  EXPECT_EQ(data->refCount, 2);
  ASSERT_TRUE(kept->Play());
  RSound::Handler();
  // A playing instance given back is stopped and released when it ends.
  RSound::ReleaseSfx(kept);
  EXPECT_TRUE(kept->GetRequests() & Sfx::REQ_AUTO_RELEASE);
  Render(1000);  // 200 samples at 32000 Hz: both ended
  RSound::Handler();
  EXPECT_EQ(RSound::GetChannel(0), nullptr);
  EXPECT_EQ(RSound::GetChannel(1), nullptr);
  // Both instances are gone and, with them, the sample: loading it again
  // makes a new one.
  Sfx* again = RSound::GetSfx("blip");
  EXPECT_EQ(again->GetData()->refCount, 1);
  RSound::ReleaseSfx(again);
}

TEST_F(SoundEngine, MissingSoundsAreLoggedAndNeverPlay) {
  LogRecorder log;
  Sfx* missing = RSound::GetSfx("nothing");
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(log.Contains("nothing: Error loading sound", 'E'));
  EXPECT_FALSE(missing->IsLoaded());
  EXPECT_FALSE(missing->Play());
  EXPECT_TRUE(log.Contains("nothing: Error playing sound", 'E'));
  RSound::ReleaseSfx(missing);
  // A one-shot that cannot play is given back at once: the next one is a
  // new instance, which tries the load again.
  log.clear();
  EXPECT_FALSE(RSound::PlaySfx("nothing"));
  EXPECT_FALSE(RSound::PlaySfx("nothing"));
  u32 loads = 0;
  for (const LogRecord& r : log.records()) loads += r.text.find("Error loading sound") != std::string::npos;
  EXPECT_EQ(loads, 2u);
  EXPECT_EQ(RSound::GetSfx(""), nullptr);
}

TEST_F(SoundEngine, MusicPlaysByItsNamePrefix) {
  for (const char* name : {"A_amb", "J_jin", "theme", "X_A_odd"}) WriteModule(tmp, name, 4);
  struct Case {
    const char* name;
    bool fadesIn;
    bool loops;
    bool randomStart;
  };
  const Case cases[] = {{"A_amb", true, true, true},
                        {"J_jin", false, false, false},
                        {"theme", false, true, false},
                        {"X_A_odd", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetRandom().Seed(12345);
    RRandom copy(12345);
    const s32 expectedOrder = c.randomStart ? static_cast<s32>((copy.Get(65535) * 3 + 32768) >> 16) : 0;
    RSound::PlayMusic(c.name, 0.0f);
    EXPECT_STREQ(RSound::GetCurrentMusic(), c.name);
    EXPECT_TRUE(RSound::IsMusicPlaying(c.name));
    EXPECT_EQ(Music_GetOrder(), expectedOrder);
    EXPECT_EQ(RSound::GetFadeLevel(), c.fadesIn ? 0.0f : 1.0f);
    if (c.randomStart) {
      EXPECT_NE(expectedOrder, 0);
    }
    // 0.3 s at 60 frames a second fades an ambience fully in.
    for (int f = 0; f < 9; ++f) RSound::Handler();
    if (c.fadesIn) {
      EXPECT_NEAR(RSound::GetFadeLevel(), 0.5f, 0.01f);
    }
    for (int f = 0; f < 9; ++f) RSound::Handler();
    EXPECT_FLOAT_EQ(RSound::GetFadeLevel(), 1.0f);
    EXPECT_EQ(Music_GetVolume(), 127);
    // The orders visited, a tick at a time: a loop comes back to the order
    // it started at, a jingle ends after its last.
    std::vector<s32> visited = {Music_GetOrder()};
    for (int tick = 0; tick < 400 && visited.size() < 6 && Music_IsPlaying(); ++tick) {
      Render(640);
      if (Music_IsPlaying() && Music_GetOrder() != visited.back()) visited.push_back(Music_GetOrder());
    }
    std::vector<s32> expected;
    if (c.loops) {
      for (s32 i = 0; i < 6; ++i) expected.push_back(expectedOrder + i % (4 - expectedOrder));
    } else {
      expected = {0, 1, 2, 3};
    }
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(Music_IsPlaying(), c.loops);
  }
}

TEST_F(SoundEngine, MusicToTheEmptyNameFadesOutOrStopsAtOnce) {
  WriteModule(tmp, "theme", 2);
  RSound::PlayMusic("theme", 0.0f);
  ASSERT_TRUE(RSound::IsMusicPlaying("theme"));
  RSound::PlayMusic("", 0.3f);
  for (int f = 0; f < 9; ++f) RSound::Handler();
  EXPECT_TRUE(RSound::IsMusicPlaying("theme"));
  EXPECT_NEAR(Music_GetVolume(), 63, 1);  // halfway out
  for (int f = 0; f < 8; ++f) RSound::Handler();
  EXPECT_TRUE(RSound::IsMusicPlaying("theme"));
  for (int f = 0; f < 2; ++f) RSound::Handler();
  EXPECT_FALSE(Music_IsPlaying());
  EXPECT_STREQ(RSound::GetCurrentMusic(), "");
  EXPECT_EQ(Music_GetVolume(), 127);  // the level is back at rest for the next music

  RSound::PlayMusic("theme", 0.0f);
  ASSERT_TRUE(RSound::IsMusicPlaying("theme"));
  RSound::PlayMusic("", 0.0f);
  EXPECT_FALSE(Music_IsPlaying());
  EXPECT_STREQ(RSound::GetCurrentMusic(), "");
  // A fade to another music starts it once the level reaches 0; a change
  // asked at once drops a pending fade.
  WriteModule(tmp, "other", 1);
  RSound::PlayMusic("theme", 0.0f);
  RSound::PlayMusic("other", 0.1f);
  for (int f = 0; f < 7; ++f) RSound::Handler();
  EXPECT_TRUE(RSound::IsMusicPlaying("other"));
  RSound::PlayMusic("missing", 0.5f);
  RSound::PlayMusic("theme", 0.0f);
  for (int f = 0; f < 60; ++f) RSound::Handler();
  EXPECT_TRUE(RSound::IsMusicPlaying("theme"));
  // A module that cannot be loaded leaves no music.
  RSound::PlayMusic("missing", 0.0f);
  EXPECT_FALSE(Music_IsPlaying());
  EXPECT_STREQ(RSound::GetCurrentMusic(), "");
}

}  // namespace
