#pragma once
// Engine sound of the cars: how the engine loop's pitch and volume follow
// the engine's rpm, the slow-motion mix, and the table of the car's named
// sounds.
//
// Ratio r = (rpm - 700) / 10300 (SetRpm). The loop plays at
//   rate = (44100 - SamplerateMin) x r x SamplerateCurve + SamplerateMin
// samples per second, i.e. at pitch rate / (the sample's own rate); a pitch
// that is negative or not finite (a sample rate of 0) is logged and the
// loop keeps the pitch it had. Volume (0..127):
//   v = clamp((1 - VolumeMin) x r x VolumeCurve + VolumeMin, VolumeMin, 1),
//   times VolumeTorqueOff without throttle; truncate(v x EngineVolume x 127);
// with nitro truncate(that x VolumeNitroOn) (v at full throttle).
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class RDb;
class Sfx;

struct EngineSound {
  Hash engineSfx;
  Hash idleSfx;
  f32 ratio = 0.0f;
  f32 engineVolume = 1.0f;
  f32 volumeMin = 0.5f;
  f32 volumeCurve = 1.0f;
  f32 volumeTorqueOff = 1.0f;
  f32 volumeNitroOn = 1.0f;
  f32 samplerateCurve = 1.0f;
  s32 samplerateMin = 22050;

  void SetRpm(f32 rpm) { ratio = (rpm - 700.0f) * 9.708738e-05f; }
  // A negative rate is logged and returned as it is.
  f32 SampleRate() const;
  s32 Volume(bool throttle) const;
  s32 VolumeNitro() const;
  // The loop's pitch for its sample's own rate: true and pitch set, or
  // false (logged, pitch unchanged) when the result is negative or not
  // finite.
  bool PitchFor(u32 sampleRate, f32& pitch) const;
};

// The mix while the race runs in slow motion.
struct SlowMotion {
  Hash sfx;
  Hash sfxExit;
  f32 musicScale = 1.0f;
  f32 sfxScale = 1.0f;
  f32 pitchBend = 0.15f;
  f32 rolloffMax = 51200.0f;
  f32 rolloffMin = 2560.0f;
};

// Entries of the car sound table.
enum : u32 {
  CARSND_SKID = 1,       // entry 1: skid / handbrake
  CARSND_CONTACT = 2,    // terrain contact
  CARSND_COLLISION = 3,  // collision with another car
  CARSND_GEAR_UP = 4,
  CARSND_GEAR_DOWN = 5,
  CARSND_REVERSE = 6,    // reverse beep
  CARSND_NITRO = 7,
  CARSND_RUNNING = 8,
  CARSND_LANDING = 9,
  CARSND_COUNT = 14
};

struct CarSound {
  Hash name;
  Sfx* sfx = nullptr;  // the resolved sound, not owned
};

// The car sound table, the engine-sound and slow-motion records the cars
// use (null: none). The records are borrowed; the caller keeps them.
CarSound* CarSound_GetTable();
void CarSound_SetName(u32 entry, const char* name);
void CarSound_ClearTable();
void CarSound_SetEngineSound(const EngineSound* record);
const EngineSound* CarSound_GetEngineSound();
void CarSound_SetSlowMotion(const SlowMotion* record);
const SlowMotion* CarSound_GetSlowMotion();
// Slow motion on: music and effects volumes scaled, engine-wide pitch
// Pitch Bend; off: the game object's volumes and pitch 1. Nothing without
// a slow-motion record.
void EngineSound_SetSlowMotion(bool on);
