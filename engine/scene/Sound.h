#pragma once
// Sound actors (class 7): placed sound sources.
//
// The template (NodeSound) lists the samples an actor may play and how loud,
// how high and how far it sounds. Each actor plays one sample at a time
// through private sound-engine instances (Sfx): one per template sample, or,
// for templates that load on demand (flag 0x20), a single instance taken when
// a sample is selected and given back when it stops. Its behaviour picks the
// sample (SelectSfx) and Play starts it.
//
// Positional sounds (sndStatus 0x8, with the game object's roll-off switch
// on) fade linearly between rayMin and rayMax around the camera (silent
// beyond), pan by their side of the camera (0..127, 64 centre) and, unless
// sndStatus has 0x4, shift their pitch by the approach speed:
// 88576 / (88576 - v) with v = closing speed x 0.8 units per second.
// A positional sample that went silent out of range is stopped and starts
// again when the source comes back.
//
// Template keys of the template's section (type codes of the getters):
//   "nSfx" s32 (9): sample count; a negative count or one of 255 or more is
//   refused (logged naming the template): no samples.
//   "SFX_<i>_id" text (37), "SFX_<i>_param" s32 (13, default 100; the
//   behaviours' weight of the sample).
//   "rayMin" f32 (5) 2560, "rayMax" f32 (5) 12800.
//   "pitchAdjust": stores of revision 16 on u16 (12) cents; older stores an
//   f32 (2) frequency ratio turned into cents (1200 x log2, truncated; a
//   ratio of 0 or less gives 0 cents and a warning).
//   "vol": revision 16 on f32 (2) decibels (-2); older u8 (7) 0..255 turned
//   into 20 x log10(v / 255) dB (default 127).
//   "pitchVar" u16 (12) cents, "volVar" f32 (2) dB, "priority" u8 (7) 15,
//   "sndStatus" u8 (7) 8, stored with bit 0x1 cleared.
// Revisions are the absolute value of the store's.
//
// The actor's stop countdown is its userTime (seconds).
#include "engine/core/Array.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"

class Sfx;

struct SoundInfo {
  Hash name;
  u32 param = 100;
};

// sndStatus bits.
enum : u8 {
  SND_BEHAVIOR_OFF = 0x1,  // the behaviour starts disabled
  SND_FIXED_PITCH = 0x4,   // no pitch change by speed
  SND_POSITIONAL = 0x8     // distance, pan and speed
};

// Pitch shift by speed: p = DOPPLER_SPEED / (DOPPLER_SPEED - v).
const f32 SOUND_DOPPLER_SPEED = 88576.0f;
const f32 SOUND_DOPPLER_MAX = 87690.24f;
// Speed of full volume for SetVolumeFromSpeed (units per second).
const f32 SOUND_FULL_SPEED = 10666.667f;

class NodeSound : public NodeEvent {
 public:
  NodeSound();
  void ReadClass(RDb& store, const char* section) override;

  // Appends a sample entry (the car logic builds its engine sounds so).
  void AddSfx(const char* name, u32 param);
  s32 GetSfxCount() const { return sfx.Count(); }
  const SoundInfo* GetSfxInfo(s32 i) const { return i >= 0 && i < sfx.Count() ? &sfx[i] : nullptr; }

  Array<SoundInfo> sfx;
  f32 rayMin = 2560.0f;
  f32 rayMax = 12800.0f;
  f32 vol = -2.0f;
  f32 volVar = 0.0f;
  s16 pitchAdjust = 0;
  s16 pitchVar = 0;
  u8 priority = 15;
  u8 sndStatus = SND_POSITIONAL;
  s8 lastSfx = -1;  // the sample last selected by any actor of the template
};

class Sound : public Actor {
 public:
  Sound(NodePool* pool, NodeEvent* t);
  // Gives back every instance it holds.
  ~Sound() override;

  void Update() override;

  // Selects sample n: 1 (and the template's lastSfx = n), or 0 with no
  // sample selected for an index outside the template's samples.
  s32 SelectSfx(s32 n);
  // Makes an instance current; 0 for null. The actor does not hold it.
  s32 SetSfx(Sfx* sfx);
  // Takes over an instance the game got from the sound engine (RSound::
  // GetSfx) and may have played: the instances the actor held are given
  // back, the instance becomes its one sample, selected, and is given back
  // (RSound::ReleaseSfx) with the actor or at the next adoption. The
  // caller's reference is always taken over: given an instance it holds
  // already, the actor drops its older reference without stopping it. One
  // that plays already is not started again; the actor then follows it as
  // it follows its own samples. 0 for null (nothing changes).
  s32 AdoptSfx(Sfx* sfx);
  bool HasAdoptedSfx() const { return m_adopted; }
  // Restarts and enables the behaviour, then one Update: the sample plays.
  void Play();
  // After that many seconds (an active actor, seconds above 0) or at once.
  void Stop(f32 seconds);
  bool IsPlaying();
  Sfx* GetSfx();
  u32 GetSampleRate();

  // volume = 10^(dB / 20) x 127 (dB clamped to -64..0); positional sounds
  // get their fade per unit.
  void SetVolumeDb(f32 db);
  // pitch = 2^(cents / 1200), cents clamped to +-32767.
  void SetPitchCents(s32 cents);
  // Volume (0..127) and pitch factor set directly (the car's engine loop).
  void SetVolume(u16 volume) { m_volume = volume; }
  void SetPitch(f32 pitch) { m_pitch = pitch; }
  // The next update takes no speed from the last distance.
  void ResetLastDist() { m_lastDist = -1.0f; }
  void RandomizeVolume();
  void RandomizePitch();
  // vol x min(1, |speed| / SOUND_FULL_SPEED) decibels.
  void SetVolumeFromSpeed(f32 speed);

  // The template when it is of the class (set once at construction).
  NodeSound* GetSoundTemplate() const { return m_node; }
  // Sample entries of the template (what SelectSfx takes), and the
  // instances the actor holds (none for on-demand templates; the adopted
  // one after AdoptSfx, which SelectSfx (0) then takes).
  s32 GetSfxCount() const;
  s32 GetSampleCount() const { return m_samples.Count(); }
  u16 GetVolume() const { return m_volume; }
  f32 GetPitch() const { return m_pitch; }
  f32 GetDistStep() const { return m_distStep; }
  f32 GetLastDist() const { return m_lastDist; }
  bool IsStarted() const { return m_started != 0; }
  bool IsPositional() const;

  // The pan of a source at distance d and x along the camera's first axis:
  // 64 at d 0, else (x / d x 0.5 + 0.5) x 127 truncated and held to 0..127.
  static s32 PanOf(f32 x, f32 d);
  // The volume at distance d of a sound at full volume v with its radii and
  // fade per unit.
  static s32 VolumeAt(f32 d, f32 rayMin, f32 rayMax, s32 v, f32 distStep);
  // The speed factor: 88576 / (88576 - v), v = (lastDist - d) x 0.8 / dt
  // held to SOUND_DOPPLER_MAX; 1 when lastDist < 0 or dt is 0.
  static f32 DopplerOf(f32 lastDist, f32 d, f32 dt);

 private:
  bool OnDemand() const;
  // Stops the current instance (on demand: gives it back).
  void StopCurrent();
  // Gives back every instance the actor holds; none is current.
  void ReleaseHeld();

  Sfx* m_current = nullptr;
  f32 m_distStep = 0.0f;
  f32 m_lastDist = -1.0f;
  u16 m_volume = 0;
  f32 m_pitch = 1.0f;
  u8 m_started = 0;
  bool m_adopted = false;  // m_samples holds the one adopted instance
  Array<Sfx*> m_samples;
 private:
  NodeSound* m_node = nullptr;
};
