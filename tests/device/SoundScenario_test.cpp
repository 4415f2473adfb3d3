// The sound engine as the game drives it: sounds and music made by sfxc and
// musc, packed by pakc into Sound.pak (the build's sound fixture), mounted,
// and the engine's Handler run at 1/60 s with the offline output pulled one
// frame's worth at a time. A second run streams through OpenAL Soft's wave
// writer and checks the file it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/PakDAT.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/MusicPlayer.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TempDir.h"
#include "tools/lib/SoundWriter.h"

namespace {

// 1/60 s of output is 533 frames and a third: frames of 532 and 536 alternate.
class SoundScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    root.emplace(DataRootScope::Fixture("soundpak"));
    ASSERT_NE(PakDAT::Mount("Sound"), nullptr);
    // Nothing of the sounds lies on disk here: every load comes from the archive.
    ASSERT_FALSE(RFile::FileExists("/audio/beep.sfx"));
    savedFrameTime = RTimer::frameTime;
    RTimer::frameTime = 1.0f / 60.0f;
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
  }
  void TearDown() override {
    RSound::ReleaseAll();
    RSound::Shutdown();
    Mixer_Reset();
    PakDAT::UnmountAll();
    RTimer::frameTime = savedFrameTime;
  }
  // One frame of the game: the engine's update, then the frame's sound.
  // Returns the frame's peak level.
  s32 Frame() {
    RSound::Handler();
    const u32 frames = (frame++ % 3 == 2) ? 536 : 532;
    std::vector<s16> out(frames * 2);
    Mixer_Render(out.data(), frames * 4);
    s32 peak = 0;
    for (s16 v : out) peak = std::max<s32>(peak, std::abs(v));
    return peak;
  }

  std::optional<DataRootScope> root;
  f32 savedFrameTime = 0;
  u32 frame = 0;
};

TEST_F(SoundScenario, AmbienceFadesInJingleEndsOneShotFreesItsChannel) {
  GetRandom().Seed(1);
  RSound::PlayMusic("A_wind", 0.0f);
  ASSERT_TRUE(RSound::IsMusicPlaying("A_wind"));
  // The ambience fades in over 0.3 s: the player's volume climbs each frame.
  s32 volume = Music_GetVolume();
  EXPECT_EQ(volume, 0);
  for (int f = 0; f < 18; ++f) {
    Frame();
    EXPECT_GT(Music_GetVolume(), volume) << f;
    volume = Music_GetVolume();
  }
  EXPECT_EQ(Music_GetVolume(), 127);
  // It sounds once its first row is reached, and keeps looping.
  s32 loudest = 0;
  for (int f = 0; f < 300; ++f) loudest = std::max(loudest, Frame());
  EXPECT_GT(loudest, 1000);
  EXPECT_TRUE(RSound::IsMusicPlaying("A_wind"));

  // A one-shot takes a channel and frees it when it has sounded (0.1 s).
  ASSERT_TRUE(RSound::PlaySfx("beep"));
  ASSERT_NE(RSound::GetChannel(0), nullptr);
  int framesOn = 0;
  while (RSound::GetChannel(0) && framesOn < 60) {
    Frame();
    ++framesOn;
  }
  EXPECT_EQ(RSound::GetChannel(0), nullptr);
  EXPECT_GE(framesOn, 6);
  EXPECT_LE(framesOn, 8);
  // The ADPCM and the two-channel sounds load from the archive and play.
  for (const char* name : {"beep_adpcm", "chirp"}) {
    ASSERT_TRUE(RSound::PlaySfx(name)) << name;
    Sfx* s = RSound::GetChannel(0);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsLoaded()) << name;
    Frame();
    EXPECT_TRUE(Voice_IsPlaying(s->GetVoice(0))) << name;
    EXPECT_EQ(s->GetVoice(1) != 0, std::string(name) == "chirp");
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_EQ(RSound::GetChannel(0), nullptr) << name;
  }

  // The jingle takes over after a fade of 0.3 s, plays once and ends.
  RSound::PlayMusic("J_fanfare", 0.3f);
  int f = 0;
  while (!RSound::IsMusicPlaying("J_fanfare") && f < 60) {
    Frame();
    ++f;
  }
  EXPECT_GE(f, 17);
  EXPECT_LE(f, 19);
  ASSERT_TRUE(RSound::IsMusicPlaying("J_fanfare"));
  EXPECT_EQ(Music_GetVolume(), 127);
  while (Music_IsPlaying() && f < 60 * 10) {
    Frame();
    ++f;
  }
  EXPECT_FALSE(Music_IsPlaying());
  EXPECT_FALSE(RSound::IsMusicPlaying("J_fanfare"));
  // The music in instrument mode loads and plays too.
  RSound::PlayMusic("theme", 0.0f);
  loudest = 0;
  for (int k = 0; k < 120; ++k) loudest = std::max(loudest, Frame());
  EXPECT_TRUE(RSound::IsMusicPlaying("theme"));
  EXPECT_GT(loudest, 1000);
}

// OpenAL Soft's "wave" backend writes what the device plays to a file. The
// backend is chosen through a configuration file named by ALSOFT_CONF, which
// OpenAL reads once per process: the engine plays in a child run of this
// program (a fork would inherit a driver an earlier test chose).
TEST(SoundWaveOutputChild, PlaysBeeps) {
  if (!IsChildRole("sound-wave")) GTEST_SKIP() << "runs as a child of SoundWaveOutput.StreamsAnAudibleWaveFile";
  RFile::SetRootDir(DataRootScope::Fixture("sound").c_str());
  RFile::InitDirStack();
  Output_Select(AudioOutputKind::OpenAL);
  RSound::Init(1);
  ASSERT_TRUE(Output_IsStarted()) << "the OpenAL output did not start";
  RTimer::frameTime = 1.0f / 60.0f;
  for (int f = 0; f < 30; ++f) {
    if (f % 10 == 0) {
      ASSERT_TRUE(RSound::PlaySfx("beep"));
    }
    RSound::Handler();
    usleep(16667);
  }
  RSound::ReleaseAll();
  RSound::Shutdown();
}

TEST(SoundWaveOutput, StreamsAnAudibleWaveFile) {
  TempDir tmp;
  const std::string wav = tmp.At("out.wav");
  tmp.WriteText("alsoft.conf", "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\n"
                               "[wave]\nfile = " + wav + "\n");
  ASSERT_EQ(RunTestInChild("SoundWaveOutputChild.PlaysBeeps", "sound-wave",
                           {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + tmp.At("alsoft.conf")}),
            0);
  WavData written;
  std::string error;
  ASSERT_TRUE(ParseWav(tmp.Read("out.wav"), written, error)) << error;
  EXPECT_EQ(written.channels, 2);
  EXPECT_GT(written.left.size(), 4000u);
  s32 peak = 0;
  for (s16 v : written.left) peak = std::max<s32>(peak, std::abs(v));
  for (s16 v : written.right) peak = std::max<s32>(peak, std::abs(v));
  EXPECT_GT(peak, 1000);
}

}  // namespace
