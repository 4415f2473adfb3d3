// The audio outputs: OpenAL Soft's null driver pulls the mixer through the
// mixer thread, suspends and resumes, and carries the output gain; its wave
// driver (in a child process, as the driver is chosen once per process)
// writes a file that is not silent; the offline output renders on demand.
#include "engine/device/AudioOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/core/RMultithreading.h"
#include "engine/device/Mixer.h"
#include "engine/device/Module.h"
#include "engine/device/MusicPlayer.h"
#include "engine/device/Sample.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

SamplePtr Tone(u32 length, u8 loopType) {
  SfxDesc d;
  for (u32 i = 0; i < length; ++i) d.data.push_back(u8(i & 32 ? 230 : 26));
  d.loopType = loopType;
  d.loopLength = loopType ? length : 0;
  const std::vector<u8> b = WriteSfx(d);
  return Sample_LoadMemory(b.data(), b.size(), "tone.sfx");
}

// Polls until the condition holds or two seconds pass.
template <typename F>
bool Within2s(F f) {
  for (int i = 0; i < 200; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return f();
}

class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 0);
    Output_Shutdown();
    Output_Select(AudioOutputKind::OpenAL);  // whatever an earlier test chose
    Mixer_Reset();
  }
  void TearDown() override {
    Output_Shutdown();
    Output_Select(AudioOutputKind::OpenAL);
    Output_SetGain(127);
    Mixer_Reset();
  }
};

TEST_F(AudioOutputTest, ErrorTextsNameTheStandardCodes) {
  struct Case {
    s32 code;
    const char* text;
  };
  const Case cases[] = {{0, ""},
                        {0xA001, "Invalid Name parameter"},
                        {0xA002, "Invalid Enum parameter"},
                        {0xA003, "Invalid parameter Value"},
                        {0xA004, "Illegal call"},
                        {0xA005, "Out of memory"},
                        {0xA006, "Unknown OpenAL error 0xa006"},
                        {7, "Unknown OpenAL error 0x0007"}};
  for (const Case& c : cases) EXPECT_STREQ(Output_ErrorText(c.code), c.text);
}

TEST_F(AudioOutputTest, TheNullDeviceStreamsTheMixerAndSuspends) {
  LogRecorder log;
  MusicPlayer::Init(true);
  ASSERT_TRUE(Output_IsStarted());
  ASSERT_TRUE(Output_IsActive()) << "the null driver always opens";
  EXPECT_TRUE(log.Contains("OpenAL Initialized", 'I'));
  EXPECT_TRUE(log.Contains("OpenAL: EFX", 'I'));

  // A 0.1 s sound ends once the thread has pulled it through the device.
  SamplePtr shortTone = Tone(3200, SAMPLE_LOOP_NONE);
  const u32 h = Voice_Play(shortTone.get(), 0, MIXER_RATE, VoiceParams(100, VOICE_GROUP_SFX, 0));
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(Within2s([&] { return !Voice_IsPlaying(h); }));

  // Suspended, nothing is pulled; resumed, the stream goes on.
  SamplePtr longTone = Tone(32000 * 20, SAMPLE_LOOP_NONE);
  const u32 k = Voice_Play(longTone.get(), 0, MIXER_RATE, VoiceParams(100, VOICE_GROUP_SFX, 0));
  Output_Suspend();
  EXPECT_FALSE(Output_IsActive());
  const u32 left = Voice_GetRemainingBytes(k);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(Voice_GetRemainingBytes(k), left);
  Output_Resume();
  EXPECT_TRUE(Output_IsActive());
  EXPECT_TRUE(Within2s([&] { return Voice_GetRemainingBytes(k) < left; }));

  Output_Shutdown();
  EXPECT_FALSE(Output_IsStarted());
  // Voices still work without an output.
  EXPECT_TRUE(Voice_IsPlaying(k));
}

TEST_F(AudioOutputTest, TheOutputGainIsTheSourceGainOutOf127) {
  MusicPlayer::Init(true);
  struct Case {
    s32 set, get;
  };
  for (const Case& c : {Case{127, 127}, Case{0, 0}, Case{200, 127}, Case{-3, 0}, Case{64, s32(64 / 127.0f * 127.0f)}}) {
    Output_SetGain(c.set);
    EXPECT_EQ(Output_GetGain(), c.get) << "set " << c.set;
  }
  // The gain survives a suspension and a restart of the output.
  Output_SetGain(30);
  Output_Suspend();
  Output_Resume();
  EXPECT_EQ(Output_GetGain(), s32(30 / 127.0f * 127.0f));
  Output_Shutdown();
  EXPECT_EQ(Output_GetGain(), 30);
}

// Whether another thread takes the player's lock within two seconds; the
// try stays alive in the list until the caller lets go of the lock.
std::vector<std::future<void>>& LockTries() {
  static std::vector<std::future<void>> tries;
  return tries;
}
bool LockFreeForAnotherThread() {
  LockTries().push_back(std::async(std::launch::async, [] { RMutexLock hold(MusicPlayer::GetLock()); }));
  return LockTries().back().wait_for(std::chrono::seconds(2)) == std::future_status::ready;
}

// Each sample block a module's load allocates asks whether the mixer thread
// could take the player's lock meanwhile.
struct LoadProbe {
  int blocks = 0;
  int lockedOut = 0;
};
LoadProbe& Probe() {
  static LoadProbe probe;
  return probe;
}
void* ProbingAlloc(size_t bytes) {
  ++Probe().blocks;
  if (!LockFreeForAnotherThread()) ++Probe().lockedOut;
  return std::malloc(bytes);
}

// A module's load (its file, its samples read and decoded) leaves the
// player's lock free: the mixer thread streams on while a slow archive or a
// loaded machine makes the load long, and no buffer runs dry. The lock
// held through the whole load starved the source of a loaded machine (four
// buffers hold 125 ms): "Error sound restore: state: 1014", the source
// stopped. The new module and its samples are in place once it returns.
TEST_F(AudioOutputTest, LoadingAModuleLeavesTheMixerStreaming) {
  TempDir dir;
  DataRootScope root(dir.path);
  dir.MakeDir("audio");
  SfxDesc tone;
  for (u32 i = 0; i < 32000; ++i) tone.data.push_back(u8(i & 32 ? 230 : 26));
  MusDesc song;
  song.samples = {0, 1, 2, 3};
  song.channels = 1;
  MusEntry note;
  note.note = 49;
  note.instrument = 1;
  song.patterns.push_back({{{note}, {}}});
  for (int n = 0; n < 4; ++n) dir.Write("audio/" + std::to_string(n) + ".sfx", WriteSfx(tone));
  dir.Write("audio/song.mus", WriteMus(song));
  RFile::ChangeDir("/audio", false);

  MusicPlayer::Init(true, ProbingAlloc, std::free);
  // The default hooks back for the tests after this one, however it ends.
  struct DefaultHooks {
    ~DefaultHooks() {
      Output_Shutdown();
      Output_Select(AudioOutputKind::Offline);
      MusicPlayer::Init(true);
    }
  } defaultHooks;
  ASSERT_TRUE(Output_IsActive());
  SamplePtr playing = Tone(32000 * 20, SAMPLE_LOOP_NONE);
  const u32 h = Voice_Play(playing.get(), 0, MIXER_RATE, VoiceParams(100, VOICE_GROUP_SFX, 0));
  ASSERT_NE(h, 0u);
  Probe() = LoadProbe();
  LogRecorder log;
  const Module* m = Mod_Load("song.mus");
  for (std::future<void>& f : LockTries()) f.get();
  LockTries().clear();
  ASSERT_TRUE(m);
  EXPECT_EQ(Mod_Current(), m);
  for (u32 n = 0; n < 4; ++n) EXPECT_TRUE(Mod_GetSample(n)) << n;
  EXPECT_EQ(Probe().blocks, 4);
  EXPECT_EQ(Probe().lockedOut, 0) << "the load held the player's lock";
  // The voice playing meanwhile is still pulled through the device.
  const u32 left = Voice_GetRemainingBytes(h);
  EXPECT_TRUE(Within2s([&] { return Voice_GetRemainingBytes(h) < left; }));
  // A module that cannot be read leaves none, as before.
  EXPECT_FALSE(Mod_Load("missing.mus"));
  EXPECT_FALSE(Mod_Current());
  EXPECT_FALSE(Mod_GetSample(0));
  EXPECT_TRUE(log.Contains("missing.mus", 'E'));
}

TEST_F(AudioOutputTest, TheOfflineOutputRendersOnlyWhenAsked) {
  Output_Select(AudioOutputKind::Offline);
  MusicPlayer::Init(true);
  EXPECT_TRUE(Output_IsActive());
  SamplePtr tone = Tone(64, SAMPLE_LOOP_FORWARD);
  const u32 h = Voice_Play(tone.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 0));
  const u32 left = Voice_GetRemainingBytes(h);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Voice_GetRemainingBytes(h), left);
  std::vector<s16> out(2 * 10, 0);
  Mixer_Render(out.data(), 40);
  EXPECT_NE(out[0], 0);
  EXPECT_EQ(Voice_GetRemainingBytes(h), left - 10);
  Output_Suspend();
  std::vector<s16> none(2 * 10, 7);
  Mixer_Render(none.data(), 40);
  EXPECT_EQ(none[0], 7);
}

TEST(AudioOutputChild, PlaysThroughTheWaveDriver) {
  if (!IsChildRole("wave")) GTEST_SKIP() << "runs as a child of AudioOutputDevices.WaveDriverWritesASoundingFile";
  Mixer_Reset();
  MusicPlayer::Init(true);
  ASSERT_TRUE(Output_IsActive());
  SamplePtr tone = Tone(64, SAMPLE_LOOP_FORWARD);
  Voice_Play(tone.get(), 0, 440 * 64, VoiceParams(127, VOICE_GROUP_SFX, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Output_Shutdown();
}

TEST(AudioOutputChild, StartsWithoutADevice) {
  if (!IsChildRole("nodevice")) GTEST_SKIP() << "runs as a child of AudioOutputDevices.NoDeviceLeavesTheOutputSilent";
  Mixer_Reset();
  LogRecorder log;
  MusicPlayer::Init(true);
  EXPECT_FALSE(Output_IsActive());
  EXPECT_TRUE(log.Contains("OpenAL Initialization failed", 'E'));
  EXPECT_TRUE(log.Contains("Failed to initialize OpenAL", 'E'));
  // The voices still work, pulled by hand.
  SamplePtr tone = Tone(64, SAMPLE_LOOP_FORWARD);
  const u32 h = Voice_Play(tone.get(), 0, MIXER_RATE, VoiceParams(127, VOICE_GROUP_SFX, 0));
  EXPECT_TRUE(Voice_IsPlaying(h));
  Output_SetGain(50);
  EXPECT_EQ(Output_GetGain(), 50);
  Output_Suspend();
  Output_Resume();
  Output_Shutdown();
}

TEST(AudioOutputDevices, WaveDriverWritesASoundingFile) {
  TempDir dir;
  const std::string wav = dir.At("out.wav");
  dir.WriteText("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile = " + wav + "\n");
  ASSERT_EQ(RunTestInChild("AudioOutputChild.PlaysThroughTheWaveDriver", "wave",
                           {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + dir.At("alsoft.conf")}),
            0);
  const std::vector<u8> bytes = dir.Read("out.wav");
  ASSERT_GT(bytes.size(), 44u + 1000u);
  size_t loud = 0;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const s16 v = s16(bytes[i] | bytes[i + 1] << 8);
    if (v > 1000 || v < -1000) ++loud;
  }
  EXPECT_GT(loud, 100u);
}

TEST(AudioOutputDevices, NoDeviceLeavesTheOutputSilent) {
  TempDir dir;
  dir.WriteText("alsoft.conf", "[general]\ndrivers = nosuchdriver\n");
  EXPECT_EQ(RunTestInChild("AudioOutputChild.StartsWithoutADevice", "nodevice",
                           {"ALSOFT_DRIVERS=nosuchdriver", "ALSOFT_CONF=" + dir.At("alsoft.conf")}),
            0);
}

}  // namespace
