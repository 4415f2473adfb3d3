// Sound actors: the template reader (old and new revisions, refused counts),
// the positional fade, pan and speed pitch driven by a camera, the choice,
// play and stop of samples, and the mixer output of a source at one side.
// Samples are the build's sfxc fixtures, played through the offline output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/REventTable.h"
#include "engine/scene/Sound.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

// A template read from source text under the section "Snd".
NodeSound* ReadTemplate(const std::string& keys, s32 revision = 16) {
  RDb store;
  EXPECT_TRUE(scenetest::LoadStore(store, "[Snd]\n" + keys, revision));
  NodeSound* t = static_cast<NodeSound*>(NodeEvent::Create(CLASS_SOUND));
  NodeEvent::Read(t, store, "Snd", CLASS_SOUND, "tmpl");
  t->refCount = 1;  // the actor's reference
  return t;
}

TEST(SoundTemplate, ReadsNewAndOldRevisions) {
  struct Case {
    const char* what;
    const char* keys;
    s32 revision;
    f32 vol;
    s16 pitchAdjust;
    u8 sndStatus;
  };
  const Case cases[] = {
      {"defaults of a new store", "", 16, -2.0f, 0, 8},
      {"decibels and cents", "float vol = -12\nu16b pitchAdjust = 300\nu8 sndStatus = 0xD\n", 16, -12.0f, 300, 0xC},
      {"old level 127 and ratio 2", "u8 vol = 127\nfloat pitchAdjust = 2.0\n", 15, -6.0548f, 1200, 8},
      {"old defaults", "", 15, -6.0548f, 0, 8},
      {"old ratio one half, negative cents", "float pitchAdjust = 0.5\nu8 vol = 255\n", -15, 0.0f, -1200, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeSound* t = ReadTemplate(c.keys, c.revision);
    EXPECT_NEAR(t->vol, c.vol, 1e-3f);
    EXPECT_EQ(t->pitchAdjust, c.pitchAdjust);
    EXPECT_EQ(t->sndStatus, c.sndStatus);
    EXPECT_EQ(t->rayMin, 2560.0f);
    EXPECT_EQ(t->rayMax, 12800.0f);
    EXPECT_EQ(t->priority, 15);
    EXPECT_EQ(t->lastSfx, -1);
    delete t;
  }
}

TEST(SoundTemplate, ReadsTheSamplesAndRefusesBadCounts) {
  NodeSound* t = ReadTemplate("int nSfx = 3\nname SFX_0_id = beep\nname SFX_1_id = tick\ns32 SFX_1_param = 7\n");
  ASSERT_EQ(t->GetSfxCount(), 3);
  EXPECT_EQ(t->sfx[0].name, Hash("beep"));
  EXPECT_EQ(t->sfx[0].param, 100u);
  EXPECT_EQ(t->sfx[1].param, 7u);
  EXPECT_TRUE(t->sfx[2].name.IsEmpty());
  delete t;

  for (const char* count : {"-1", "255", "100000"}) {
    LogRecorder log;
    t = ReadTemplate(std::string("int nSfx = ") + count + "\nfloat rayMin = 10\n");
    EXPECT_EQ(t->GetSfxCount(), 0) << count;
    EXPECT_TRUE(log.Contains("Snd: nSfx", 'E')) << count;
    EXPECT_EQ(t->rayMin, 10.0f) << count;  // the other keys are still read
    delete t;
  }
  // An old ratio of 0 or less has no logarithm: 0 cents and a warning.
  for (const char* ratio : {"0", "-2"}) {
    LogRecorder log;
    t = ReadTemplate(std::string("float pitchAdjust = ") + ratio + "\n", 15);
    EXPECT_EQ(t->pitchAdjust, 0) << ratio;
    EXPECT_TRUE(log.Contains("Snd: pitchAdjust", 'W')) << ratio;
    delete t;
  }
}

TEST(SoundMath, VolumeFadesLinearlyBetweenTheRadii) {
  struct Case {
    f32 d, rayMin, rayMax;
    s32 expected;
  };
  const f32 step = 127.0f / (2560.0f - 12800.0f);
  const Case cases[] = {{0, 2560, 12800, 127},    {1000, 2560, 12800, 127}, {2560, 2560, 12800, 127},
                        {7680, 2560, 12800, 63},  {12800, 2560, 12800, 0},  {20000, 2560, 12800, 0},
                        {4999, 5000, 5000, 127},  {5000, 5000, 5000, 127},  {5001, 5000, 5000, 0}};
  for (const Case& c : cases) {
    const f32 s = c.rayMin == c.rayMax ? 0.0f : step;
    EXPECT_EQ(Sound::VolumeAt(c.d, c.rayMin, c.rayMax, 127, s), c.expected) << c.d << " " << c.rayMin;
  }
}

TEST(SoundMath, PanIsHeldToTheScaleAndDopplerFollowsTheClosingSpeed) {
  EXPECT_EQ(Sound::PanOf(5.0f, 0.0f), 64);
  EXPECT_EQ(Sound::PanOf(0.0f, 100.0f), 63);
  EXPECT_EQ(Sound::PanOf(100.0f, 100.0f), 127);
  EXPECT_EQ(Sound::PanOf(-100.0f, 100.0f), 0);
  // Beyond the approximate distance (a diagonal source): held, not 136.
  EXPECT_EQ(Sound::PanOf(1732.05f, 1500.0f), 127);
  EXPECT_EQ(Sound::PanOf(-1732.05f, 1500.0f), 0);

  EXPECT_FLOAT_EQ(Sound::DopplerOf(-1.0f, 100.0f, 0.1f), 1.0f);
  EXPECT_FLOAT_EQ(Sound::DopplerOf(200.0f, 100.0f, 0.0f), 1.0f);
  EXPECT_NEAR(Sound::DopplerOf(1100.0f, 100.0f, 1.0f), 88576.0f / (88576.0f - 800.0f), 1e-6f);
  EXPECT_NEAR(Sound::DopplerOf(100.0f, 1100.0f, 1.0f), 88576.0f / (88576.0f + 800.0f), 1e-6f);
  // The closing speed is held below the speed of sound.
  EXPECT_NEAR(Sound::DopplerOf(1e9f, 0.0f, 1.0f), 88576.0f / (88576.0f - 87690.24f), 1e-2f);
}

// The sound engine on the offline output with the sfxc fixtures, a camera
// at the origin looking along +z, a current pool and a fixed frame time.
class SoundActorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.emplace(DataRootScope::Fixture("sound"));
    savedView = BlueRoses::GetCamera();
    savedRollOff = GameInfo_GetSoundRollOff();
    GameInfo_SetSoundRollOff(1);
    BlueRoses::GetCamera().cameraMatrix.Identity();
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
    GetRandom().Seed(5);
  }
  void TearDown() override {
    pool.reset();
    RSound::ReleaseAll();
    RSound::Shutdown();
    Mixer_Reset();
    BlueRoses::GetCamera() = savedView;
    GameInfo_SetSoundRollOff(savedRollOff);
    root.reset();
  }

  Sound* Make(const std::string& keys, f32 x = 0.0f, f32 y = 0.0f, f32 z = 0.0f) {
    if (!pool) pool.emplace();
    NodeSound* t = ReadTemplate(keys);
    Sound* s = static_cast<Sound*>(pool->pool.CreateActor(t));
    s->GetTransform().transform.position.Set(x, y, z);
    s->Activate();
    return s;
  }
  void SetEye(f32 x, f32 y, f32 z) {
    f32* t = BlueRoses::GetCamera().cameraMatrix.t;
    t[0] = x;
    t[1] = y;
    t[2] = z;
  }
  // One frame of sound: the engine's requests, then 1/60 s of output.
  std::vector<s16> Render() {
    RSound::Handler();
    std::vector<s16> out(534 * 2);
    Mixer_Render(out.data(), static_cast<u32>(out.size() * sizeof(s16)));
    return out;
  }

  std::optional<DataRootScope> root;
  std::optional<scenetest::CurrentPool> pool;
  scenetest::FrameTime frame{1.0f / 60.0f};
  View savedView;
  u8 savedRollOff = 1;
};

TEST_F(SoundActorTest, PositionalVolumeAndPanFollowTheCamera) {
  const char* keys = "int nSfx = 1\nname SFX_0_id = beep\nfloat vol = 0\n";
  struct Case {
    f32 x, z;
    u16 volume;
    u8 pan;
  };
  // Distances are the approximate ones: the largest axis plus a quarter of
  // the others.
  const Case cases[] = {{0, 1000, 127, 63}, {0, 7680, 63, 63}, {1000, 0, 127, 127}, {-1000, 0, 127, 0},
                        {0, 12800, 0, 63}};
  for (const Case& c : cases) {
    Sound* s = Make(keys, c.x, 0.0f, c.z);
    ASSERT_EQ(s->GetVolume(), 127);
    ASSERT_EQ(s->SelectSfx(0), 1);
    s->Play();
    Sfx* sfx = s->GetSfx();
    ASSERT_NE(sfx, nullptr);
    EXPECT_EQ(sfx->GetVolume(), c.volume) << c.x << "," << c.z;
    EXPECT_EQ(sfx->GetPan(), c.pan) << c.x << "," << c.z;
  }
  // Along a world diagonal on the camera's side axis the ratio x / d passes
  // 1: the pan is held at 127.
  BlueRoses::GetCamera().cameraMatrix.Identity();
  const f32 k = 1.0f / std::sqrt(3.0f);
  f32* row0 = BlueRoses::GetCamera().cameraMatrix.m;
  row0[0] = row0[1] = row0[2] = k;
  Sound* diagonal = Make(keys, 1000.0f, 1000.0f, 1000.0f);
  diagonal->SelectSfx(0);
  diagonal->Play();
  EXPECT_EQ(diagonal->GetSfx()->GetPan(), 127);
}

TEST_F(SoundActorTest, ApproachRaisesThePitchUnlessItIsFixed) {
  for (u8 status : {0x8, 0xC}) {
    SCOPED_TRACE(status);
    BlueRoses::GetCamera().cameraMatrix.Identity();
    Sound* s = Make("int nSfx = 1\nname SFX_0_id = beep\nfloat vol = 0\nu8 sndStatus = " + std::to_string(status) +
                        "\n",
                    0.0f, 0.0f, 5000.0f);
    ASSERT_EQ(s->SelectSfx(0), 1);
    s->Play();
    const u32 rate = s->GetSampleRate();
    ASSERT_GT(rate, 0u);
    EXPECT_EQ(s->GetSfx()->GetFrequency(), rate);  // no speed known at the first frame
    // The listener moves toward the source at 1000 units per second.
    SetEye(0.0f, 0.0f, 1000.0f / 60.0f);
    s->Update();
    const f32 factor = status & 0x4 ? 1.0f : 88576.0f / (88576.0f - 800.0f);
    EXPECT_NEAR(s->GetSfx()->GetFrequency(), rate * factor, 1.0) << rate;
  }
}

TEST_F(SoundActorTest, VolumeAndPitchFromDecibelsAndCents) {
  Sound* s = Make("u8 sndStatus = 0\n");
  struct Case {
    f32 db;
    u16 volume;
  };
  for (const Case& c : {Case{0, 127}, Case{-6.0206f, 63}, Case{-64, 0}, Case{-100, 0}, Case{12, 127}}) {
    s->SetVolumeDb(c.db);
    EXPECT_EQ(s->GetVolume(), c.volume) << c.db;
  }
  s->SetPitchCents(1200);
  EXPECT_NEAR(s->GetPitch(), 2.0f, 1e-5f);
  s->SetPitchCents(-100000);
  EXPECT_NEAR(s->GetPitch(), std::pow(2.0f, -32767.0f / 1200.0f), 1e-9f);
  // The speed scales the level: half the full speed, half the decibels.
  s = Make("float vol = -20\nu8 sndStatus = 0\n");
  s->SetVolumeFromSpeed(-5333.3335f);
  EXPECT_EQ(s->GetVolume(), static_cast<u16>(std::pow(10.0f, -10.0f * 0.05f) * 127.0f));
  s->SetVolumeFromSpeed(1e6f);
  EXPECT_EQ(s->GetVolume(), static_cast<u16>(std::pow(10.0f, -20.0f * 0.05f) * 127.0f));
  // Equal radii fade nothing.
  s = Make("float rayMin = 300\nfloat rayMax = 300\n");
  EXPECT_EQ(s->GetDistStep(), 0.0f);
}

TEST_F(SoundActorTest, SelectPlayAndStop) {
  Sound* s = Make("int nSfx = 2\nname SFX_0_id = beep\nname SFX_1_id = tick\nu8 sndStatus = 0\n");
  NodeSound* t = s->GetSoundTemplate();
  EXPECT_EQ(s->GetSampleCount(), 2);
  EXPECT_EQ(s->SelectSfx(2), 0);
  EXPECT_EQ(s->GetSfx(), nullptr);
  EXPECT_EQ(s->SelectSfx(-1), 0);
  EXPECT_EQ(t->lastSfx, -1);
  ASSERT_EQ(s->SelectSfx(1), 1);
  EXPECT_EQ(t->lastSfx, 1);
  s->Play();
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_TRUE(s->IsStarted());
  // A timed stop counts down while the sample plays.
  s->Stop(0.04f);
  EXPECT_TRUE(s->IsPlaying());
  for (int f = 0; f < 2; ++f) s->Update();
  EXPECT_TRUE(s->IsPlaying());
  s->Update();
  EXPECT_FALSE(s->IsStarted());
  EXPECT_EQ(s->userTime, 0.0f);

  // A sample that ends deactivates its actor.
  ASSERT_EQ(s->SelectSfx(0), 1);
  s->Play();
  ASSERT_TRUE(s->IsActive());
  for (int f = 0; f < 60 && s->IsActive(); ++f) {
    Render();
    s->Update();
  }
  EXPECT_FALSE(s->IsActive());
  EXPECT_FALSE(s->IsPlaying());
}

// A sound behaviour that selects the second sample at its first step.
struct PickData : BehaviorData {
  void Pick(void* owner) { static_cast<Sound*>(owner)->SelectSfx(1); }
};
CBehavior* MakePick() {
  static const BehaviorTransition stay[] = {{nullptr, -1.0f, -1}};
  static const BehaviorState states[] = {{AsHandler(&PickData::Pick), stay, 1, "PICK"}};
  return new CBehavior(states, 1, new PickData);
}

TEST_F(SoundActorTest, PlayRunsTheBehaviourAndLogsTheSampleItChose) {
  scenetest::CleanRegistry registry;
  RegisterAI(MakePick, Hash("AI_TestPick"), CLASS_SOUND);
  Sound* s = Make("int nSfx = 2\nname SFX_0_id = beep\nname SFX_1_id = tick\nu8 sndStatus = 0\nname bhv = AI_TestPick\n");
  ASSERT_NE(s->GetBehavior(), nullptr);
  s->SelectSfx(0);
  s->GetBehavior()->SetRunning(false);
  LogRecorder log;
  s->Play();
  EXPECT_TRUE(s->GetBehavior()->IsRunning());
  EXPECT_EQ(s->GetSfx()->name, Hash("tick"));
  EXPECT_TRUE(log.Contains(" tick [-2 db,0 cs]", 'I'));
  EXPECT_TRUE(s->IsPlaying());
  // The same choice again logs nothing.
  log.clear();
  s->Play();
  EXPECT_TRUE(log.records().empty());
}

TEST_F(SoundActorTest, OnDemandTemplatesHoldOneInstance) {
  Sound* s = Make("u16 flag0 = 0x21\nint nSfx = 2\nname SFX_0_id = beep\nname SFX_1_id = tick\nu8 sndStatus = 0\n");
  EXPECT_EQ(s->GetSampleCount(), 0);
  ASSERT_EQ(s->SelectSfx(0), 1);
  Sfx* first = s->GetSfx();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, Hash("beep"));
  ASSERT_EQ(s->SelectSfx(1), 1);
  EXPECT_EQ(s->GetSfx()->name, Hash("tick"));
  s->Play();
  s->Stop(0.0f);
  EXPECT_EQ(s->GetSfx(), nullptr);
}

// Deactivating a sound actor stops its sound at once, whether its template
// holds its samples or takes one on demand; an inactive actor stays so.
TEST_F(SoundActorTest, DeactivatingStopsTheSoundAtOnce) {
  for (const char* flag0 : {"", "u16 flag0 = 0x21\n"}) {
    SCOPED_TRACE(*flag0 ? "on demand" : "own samples");
    Sound* s = Make(std::string(flag0) + "int nSfx = 1\nname SFX_0_id = beep\nu8 sndStatus = 0\n");
    ASSERT_EQ(s->SelectSfx(0), 1);
    s->Play();
    Sfx* sfx = s->GetSfx();
    RSound::Handler();
    ASSERT_TRUE(sfx->IsPlaying());
    ASSERT_TRUE(s->IsActive());
    s->Deactivate();
    EXPECT_FALSE(s->IsActive());
    EXPECT_FALSE(s->IsStarted());
    if (!*flag0) {
      RSound::Handler();
      EXPECT_FALSE(sfx->IsPlaying());
    } else {
      EXPECT_EQ(s->GetSfx(), nullptr);  // given back
    }
    s->Deactivate();
    EXPECT_FALSE(s->IsActive());
  }
}

// The game plays an instance and hands it over: the actor holds it as its
// one sample, does not start it again, follows it to its end and gives it
// back when it goes. A behaviour may adopt in its step ("Baby Speak").
struct AdoptData : BehaviorData {
  void Adopt(void* owner) {
    Sound* s = static_cast<Sound*>(owner);
    s->AdoptSfx(RSound::GetSfx("chirp"));
    s->EnableBehavior(false, false);
  }
};
CBehavior* MakeAdopt() {
  static const BehaviorTransition stay[] = {{nullptr, -1.0f, -1}};
  static const BehaviorState states[] = {{AsHandler(&AdoptData::Adopt), stay, 1, "ADOPT"}};
  return new CBehavior(states, 1, new AdoptData);
}

TEST_F(SoundActorTest, AnAdoptedInstanceIsTheActorsOneSample) {
  for (const char* flag0 : {"", "u16 flag0 = 0x21\n"}) {
    SCOPED_TRACE(*flag0 ? "on demand" : "own samples");
    Sound* s = Make(std::string(flag0) + "int nSfx = 2\nname SFX_0_id = beep\nname SFX_1_id = tick\nu8 sndStatus = 0\n");
    ASSERT_EQ(s->SelectSfx(1), 1);
    EXPECT_EQ(s->AdoptSfx(nullptr), 0);
    EXPECT_FALSE(s->HasAdoptedSfx());
    Sfx* word = RSound::GetSfx("chirp");
    ASSERT_NE(word, nullptr);
    const u16 refs = word->refCount;
    ASSERT_TRUE(word->Play());
    const s8 channel = word->GetChannel();
    ASSERT_EQ(s->AdoptSfx(word), 1);
    EXPECT_TRUE(s->HasAdoptedSfx());
    EXPECT_EQ(s->GetSampleCount(), 1);
    EXPECT_EQ(s->GetSfx(), word);
    EXPECT_TRUE(s->IsStarted());
    s->Update();
    EXPECT_EQ(word->GetChannel(), channel);  // not started again
    EXPECT_EQ(s->SelectSfx(1), 0);
    EXPECT_EQ(s->SelectSfx(0), 1);
    EXPECT_EQ(s->GetSfx(), word);
    EXPECT_EQ(s->AdoptSfx(word), 1);  // its own instance again: still one reference
    EXPECT_EQ(word->refCount, refs);
    for (int f = 0; f < 600 && s->IsActive(); ++f) {
      Render();
      s->Update();
    }
    EXPECT_FALSE(s->IsActive());  // followed to its end
    ASSERT_EQ(RSound::GetSfx("chirp"), word);  // the test's own reference
    pool->pool.Delete(s);
    EXPECT_EQ(word->refCount, refs);  // the actor's went with it
    RSound::ReleaseSfx(word);
  }

  scenetest::CleanRegistry registry;
  RegisterAI(MakeAdopt, Hash("AI_TestAdopt"), CLASS_SOUND);
  Sound* speaker = Make("u8 sndStatus = 0\nname bhv = AI_TestAdopt\n");
  speaker->Play();  // the behaviour adopts, the update plays it
  ASSERT_TRUE(speaker->HasAdoptedSfx());
  EXPECT_EQ(speaker->GetSfx()->name, Hash("chirp"));
  EXPECT_TRUE(speaker->IsPlaying());
  EXPECT_FALSE(speaker->GetBehavior()->IsRunning());
}

// The same word given again while it plays (a speaking animation played
// once more): each hand-over brings the caller's own reference, which the
// actor takes over, so the count stays where one adoption left it and the
// word goes on without being stopped or started again.
TEST_F(SoundActorTest, TheSameInstanceAdoptedAgainTakesOverTheCallersReference) {
  for (const char* flag0 : {"", "u16 flag0 = 0x21\n"}) {
    SCOPED_TRACE(*flag0 ? "on demand" : "own samples");
    Sound* s = Make(std::string(flag0) + "int nSfx = 1\nname SFX_0_id = beep\nu8 sndStatus = 0\n");
    Sfx* word = RSound::GetSfx("chirp");  // the test's own reference
    ASSERT_NE(word, nullptr);
    const u16 refs = word->refCount;
    ASSERT_EQ(s->AdoptSfx(RSound::GetSfx("chirp")), 1);
    s->Play();
    RSound::Handler();
    ASSERT_TRUE(word->IsPlaying());
    const s8 channel = word->GetChannel();
    for (int n = 0; n < 5; ++n) {
      SCOPED_TRACE(n);
      ASSERT_EQ(s->AdoptSfx(RSound::GetSfx("chirp")), 1);
      EXPECT_EQ(word->refCount, refs + 1);
      s->Update();
      RSound::Handler();
      EXPECT_TRUE(word->IsPlaying());
      EXPECT_EQ(word->GetChannel(), channel);
      EXPECT_EQ(s->GetSfx(), word);
    }
    Render();
    EXPECT_TRUE(word->IsPlaying());  // mixed on, never stopped
    pool->pool.Delete(s);  // stops the word; its reference goes once stopped
    RSound::Handler();
    EXPECT_FALSE(word->IsPlaying());
    EXPECT_EQ(word->refCount, refs);
    RSound::ReleaseSfx(word);
  }
}

TEST_F(SoundActorTest, TimelineKeysPlayAndStopTheActor) {
  Sound* s = Make("int nSfx = 1\nname SFX_0_id = beep\nu8 sndStatus = 0\n");
  ASSERT_EQ(s->SelectSfx(0), 1);
  const TimelineSoundHooks& hooks = Timeline_GetSoundHooks();
  hooks.playSoundActor(s);
  EXPECT_TRUE(s->IsPlaying());
  hooks.stopSoundActor(s, 0.0f);
  RSound::Handler();
  EXPECT_FALSE(s->IsPlaying());
}

// Energy of the left and right channels of interleaved stereo.
void Energy(const std::vector<s16>& out, f64* left, f64* right) {
  *left = *right = 0.0;
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    *left += static_cast<f64>(out[i]) * out[i];
    *right += static_cast<f64>(out[i + 1]) * out[i + 1];
  }
}

TEST_F(SoundActorTest, TheMixerIsLouderOnTheSourcesSide) {
  for (f32 side : {1.0f, -1.0f}) {
    Sound* s = Make("int nSfx = 1\nname SFX_0_id = beep\nfloat vol = 0\n", 2000.0f * side, 0.0f, 500.0f);
    ASSERT_EQ(s->SelectSfx(0), 1);
    s->Play();
    f64 left = 0, right = 0;
    Energy(Render(), &left, &right);
    ASSERT_GT(left + right, 0.0);
    if (side > 0)
      EXPECT_GT(right, 4.0 * left);
    else
      EXPECT_GT(left, 4.0 * right);
    s->Stop(0.0f);
    Render();
  }
}

}  // namespace
