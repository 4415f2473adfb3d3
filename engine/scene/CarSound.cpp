/*
 * Keeps the car sound table and the borrowed engine-sound and slow-motion records in one
 * function-local state. It also computes the engine loop's rate, pitch and volumes from an
 * EngineSound's ratio and curve fields. Callers register the records with the setters.
 * EngineSound_SetSlowMotion then reads the slow-motion record to scale music, effects and pitch,
 * or to restore the game's volumes.
 */
#include "engine/scene/CarSound.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/device/RSound.h"
#include "engine/scene/GameInfo.h"

namespace {

struct CarSoundState {
  CarSound table[CARSND_COUNT];
  const EngineSound* engine = nullptr;
  const SlowMotion* slowMotion = nullptr;
};
CarSoundState& State() {
  static CarSoundState s;
  return s;
}

// v of the volume curve, before the torque-off scale.
f32 CurveVolume(const EngineSound& e) {
  // Example: volumeMin 0.5, ratio 0.5 and volumeCurve 1 give 0.5 x 0.5 + 0.5 = 0.75. A negative
  // ratio (rpm under 700) is raised to volumeMin, and anything above 1 is cut to 1.
  f32 v = (1.0f - e.volumeMin) * e.ratio * e.volumeCurve + e.volumeMin;
  if (v < e.volumeMin) v = e.volumeMin;
  if (v > 1.0f) v = 1.0f;
  return v;
}

}  // namespace

f32 EngineSound::SampleRate() const {
  // Example: samplerateMin 22050, ratio 0.5 and curve 1 give 22050 x 0.5 + 22050 = 33075. With
  // those values a ratio of -1 gives 0, and any lower ratio gives a negative rate.
  const f32 rate = (44100.0f - static_cast<f32>(samplerateMin)) * ratio * samplerateCurve + static_cast<f32>(samplerateMin);
  if (rate < 0.0f) LogError(LOG_LEVELS, "ATTENTION PLEASE: samplerate<0.0f!!!");
  return rate;
}

s32 EngineSound::Volume(bool throttle) const {
  f32 v = CurveVolume(*this);
  if (!throttle) v *= volumeTorqueOff;
  // With v 0.75 and engineVolume 1 this gives 95 under throttle. Without throttle and
  // volumeTorqueOff 0.5 it gives 0.375 x 127 = 47.6, truncated to 47.
  return static_cast<s32>(v * engineVolume * 127.0f);
}

s32 EngineSound::VolumeNitro() const {
  // Truncates twice: first the full-throttle volume, then after the nitro scale, e.g. 95 x 1.2 =
  // 114.
  const s32 full = static_cast<s32>(CurveVolume(*this) * engineVolume * 127.0f);
  return static_cast<s32>(static_cast<f32>(full) * volumeNitroOn);
}

bool EngineSound::PitchFor(u32 sampleRate, f32& pitch) const {
  // A sample rate of 0 becomes infinity, so the finiteness test below refuses it instead of
  // dividing by zero.
  const f32 p = sampleRate ? SampleRate() / static_cast<f32>(sampleRate) : INFINITY;
  if (!std::isfinite(p) || p < 0.0f) {
    LogError(LOG_LEVELS, "Engine sound: pitch %f for a sample of %u Hz refused, keeping %f", static_cast<f64>(p),
             sampleRate, static_cast<f64>(pitch));
    return false;
  }
  pitch = p;
  return true;
}

CarSound* CarSound_GetTable() { return State().table; }

void CarSound_SetName(u32 entry, const char* name) {
  if (entry >= CARSND_COUNT) return;
  CarSound& s = State().table[entry];
  // A null name is stored as an empty one.
  s.name = name ? name : "";
  // The sound resolved for the old name is the table's own: give it back.
  RSound::ReleaseSfx(s.sfx);
  s.sfx = nullptr;
}

void CarSound_ClearTable() {
  for (CarSound& s : State().table) {
    RSound::ReleaseSfx(s.sfx);
    s = CarSound();
  }
}

void CarSound_SetEngineSound(const EngineSound* record) { State().engine = record; }
const EngineSound* CarSound_GetEngineSound() { return State().engine; }
void CarSound_SetSlowMotion(const SlowMotion* record) { State().slowMotion = record; }
const SlowMotion* CarSound_GetSlowMotion() { return State().slowMotion; }

void EngineSound_SetSlowMotion(bool on) {
  const SlowMotion* sm = State().slowMotion;
  if (!sm) return;
  GameInfo* game = GameInfo::Get();
  const s32 music = game ? game->GetMusicVolume() : 127;
  const s32 sfx = game ? game->GetSfxVolume() : 127;
  if (on) {
    RSound::SetMusicVolume(static_cast<s32>(static_cast<f32>(music) * sm->musicScale));
    RSound::SetSfxVolume(static_cast<s32>(static_cast<f32>(sfx) * sm->sfxScale));
    RSound::SetPitchScale(sm->pitchBend);
  } else {
    RSound::SetMusicVolume(music);
    RSound::SetSfxVolume(sfx);
    RSound::SetPitchScale(1.0f);
  }
}
