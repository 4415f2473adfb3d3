#pragma once
// Sound instances (Sfx) and the loaded samples they share (SfxData).
//
// An Sfx is one playable instance of a named sound, listed in the sound
// engine's instance list (RSound.h) by its name hash. Its asks (play, stop,
// pause, resume, volume, pan, frequency) are request flags that
// RSound::Handler carries out once per frame; Play takes one of the 16
// channel slots at once (evicting a less important sound when all are
// taken), so IsPlaying holds from the ask on. A sample with a second channel
// plays as two voices, hard left and hard right.
//
// An SfxData is one loaded ".sfx" sample, shared by the instances of its
// name through the engine's sample list and freed with its last instance.
// It cannot be copied ("Clone not allowed for SfxData").
//
// Failures: a sound whose sample cannot be loaded still gets its instance
// ("<name>: Error loading sound" logged once); it never plays ("<name>: Error
// playing sound" at each Play).
#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/device/Sample.h"

class SfxData {
 public:
  Hash name;
  u16 refCount = 0;

  explicit SfxData(SamplePtr sample) : m_sample(std::move(sample)) {}
  SfxData(const SfxData&) = delete;
  SfxData& operator=(const SfxData&) = delete;

  const Sample* GetSample() const { return m_sample.get(); }

  // The sample list's entry points: Load reads "<name>.sfx" from
  // "/audio/<language folder>", else from "/audio"; null when it cannot.
  static SfxData* Load(const Hash& key, u16 flags);
  static SfxData* Clone(SfxData* source, u16 flags);

 private:
  SamplePtr m_sample;
};

class Sfx {
 public:
  Hash name;
  u16 refCount = 0;

  // Request flags.
  enum : u8 {
    REQ_VOLUME = 1,
    REQ_PAN = 2,
    REQ_FREQUENCY = 4,
    REQ_AUTO_RELEASE = 8,
    REQ_PLAY = 16,
    REQ_STOP = 32,
    REQ_PAUSE = 64,
    REQ_RESUME = 128
  };
  // Follow mask bit: the rate follows the global pitch scale.
  enum : u8 { FOLLOW_PITCH = 16 };

  Sfx() = default;
  ~Sfx();  // releases its sample from the sample list
  Sfx(const Sfx&) = delete;
  Sfx& operator=(const Sfx&) = delete;

  // The instance list's entry points: Load makes a new instance of a name
  // (Create), Clone one more sharing a listed instance's sample (Duplicate).
  static Sfx* Load(const Hash& key, u16 flags);
  static Sfx* Clone(Sfx* source, u16 flags);
  // Null for the empty name; an instance without data when the sample
  // cannot be loaded (logged).
  static Sfx* Create(const Hash& name);
  static Sfx* Duplicate(Sfx* source);

  // Asks to play; true when it holds a channel. False when effects are
  // disabled, it has no data, or no channel could be had (the ask dropped).
  bool Play();
  // Asks to stop when it plays or is about to.
  void Stop();
  // Pauses (on) or resumes (off) its voices at once.
  void Pause(bool on);
  // Gives the instance back: a stopped one leaves the list at once, a
  // playing one is stopped and released when it ends.
  void Release();

  void SetVolume(s32 volume);  // clamped to 0..127
  void SetPan(s32 pan);        // clamped to 0..127, 64 centre
  void SetFrequency(s32 hz);
  // Frequency = the sample's rate x factor, truncated.
  void SetPitch(f32 factor);
  void SetAutoRelease(bool on);
  void SetPriority(u8 priority) { m_priority = priority; }
  void SetFollowMask(u8 mask) { m_follow = mask; }

  // It holds a channel or a play ask is pending.
  bool IsPlaying() const { return m_channel >= 0 || (m_requests & REQ_PLAY); }
  bool IsStopped() const { return !IsPlaying(); }
  // It has data whose sample holds samples.
  bool IsLoaded() const;
  u32 GetSampleRate() const;
  u32 GetLength() const;

  u16 GetVolume() const { return m_volume; }
  u8 GetPan() const { return m_pan; }
  u16 GetFrequency() const { return m_frequency; }
  u8 GetPriority() const { return m_priority; }
  u8 GetRequests() const { return m_requests; }
  s8 GetChannel() const { return m_channel; }
  u32 GetVoice(s32 which) const { return which == 0 ? m_voice1 : m_voice2; }
  const SfxData* GetData() const { return m_data; }

 private:
  friend class RSound;
  // The Handler's update of one instance on a channel.
  void Update();
  // Stops both voices and clears the play and stop asks.
  void StopVoices();
  void StartVoices();
  u32 RateOf(u32 hz) const;

  SfxData* m_data = nullptr;
  u16 m_frequency = 0;
  u16 m_volume = 127;
  u8 m_pan = 64;
  u8 m_priority = 15;
  u8 m_requests = 0;
  u8 m_follow = 255;
  s8 m_channel = -1;
  bool m_playAfterStop = false;  // a play asked after a stop in this frame
  u32 m_voice1 = 0, m_voice2 = 0;
};
