/*
 * Reads a sound template's sample list and tuning from a store, and drives a sound actor that
 * plays one selected sample with its volume, pitch, pan and Doppler shift worked out each frame.
 * NodeSound::ReadClass fills the template. The Sound constructor either fetches every sample up
 * front or, for a template with deferred assets, fetches only the one SelectSfx picks and gives it
 * back when it stops. AdoptSfx hands the actor an instance obtained elsewhere; after that,
 * selection indexes the adopted list and OnDemand is false. Play clears the started flag and calls
 * Update, which starts the current instance once per reset, counts down a delayed Stop and
 * deactivates the actor when the instance is no longer playing.
 */
#include "engine/scene/Sound.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/core/RVector.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/GameInfo.h"

namespace {

// Multiplying cents by this gives octaves, so SetPitchCents computes 2^(cents/1200): 1200 cents
// doubles the pitch and -1200 halves it.
const f32 kCentsToOctaves = 0.00083333335f;  // 1 / 1200

// RandomizePitch sums in s64, so the sum is held to ±32767 before it is narrowed.
s32 ClampCents(s64 cents) { return static_cast<s32>(cents < -32767 ? -32767 : (cents > 32767 ? 32767 : cents)); }

// A float held to an s32 range (NaN gives lo) before it is truncated.
s32 TruncClamped(f64 v, s32 lo, s32 hi) {
  // The test is written as !(v > lo) because NaN fails every comparison, so NaN takes lo.
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<s32>(v);
}

s32 Revision(const RDb& store) { return std::abs(store.GetRevision()); }

}  // namespace

// ---------------------------------------------------------------------------
// NodeSound

NodeSound::NodeSound() { eventID = CLASS_SOUND; }

void NodeSound::AddSfx(const char* name, u32 param) {
  SoundInfo info;
  info.name = name ? name : "";
  info.param = param;
  sfx.Add(info);
}

void NodeSound::ReadClass(RDb& store, const char* section) {
  // The list is cleared first, so a refused or zero count leaves no samples rather than stale
  // ones.
  sfx.Clear();
  const s32 n = store.Get<s32, 9>("nSfx", section, 0);
  // A count outside 0 to 254 is logged and read as no samples; the remaining keys of the section
  // are still read.
  if (n < 0 || n >= 255) {
    LogError(LOG_LEVELS, "%s: nSfx %d refused (0 to 254 samples): no samples", section, n);
  } else if (n > 0) {
    sfx.Realloc(n);
    char key[40];
    for (s32 i = 0; i < n; ++i) {
      SoundInfo info;
      std::snprintf(key, sizeof key, "SFX_%d_id", i);
      info.name = store.GetString(key, section, "");
      std::snprintf(key, sizeof key, "SFX_%d_param", i);
      info.param = static_cast<u32>(store.Get<s32, 13>(key, section, 100));
      sfx.Add(info);
    }
  }
  rayMin = store.Get<f32, 5>("rayMin", section, 2560.0f);
  rayMax = store.Get<f32, 5>("rayMax", section, 12800.0f);
  // Stores with a revision below 16 keep pitchAdjust as a frequency ratio and vol as a 0 to 255
  // level. For example, a ratio of 2.0 becomes 1200 cents and a ratio of 0.5 becomes -1200 cents.
  const bool current = Revision(store) >= 16;
  if (current) {
    pitchAdjust = static_cast<s16>(store.Get<u16, 12>("pitchAdjust", section, 0));
    vol = store.Get<f32, 2>("vol", section, -2.0f);
  } else {
    const f32 ratio = store.Get<f32, 2>("pitchAdjust", section, 1.0f);
    if (!(ratio > 0.0f)) {
      LogWarning(LOG_LEVELS, "%s: pitchAdjust ratio %g is not above 0: 0 cents", section, static_cast<f64>(ratio));
      pitchAdjust = 0;
    } else {
      pitchAdjust = static_cast<s16>(TruncClamped(1200.0 * std::log2(static_cast<f64>(ratio)), -32768, 32767));
    }
    const u8 level = store.Get<u8, 7>("vol", section, 127);
    // A level of 127 gives 20*log10(127/255) ≈ -6.05 dB. Level 0 takes the -64 dB floor, since
    // log10(0) has no finite value.
    vol = level ? static_cast<f32>(20.0 * std::log10(level / 255.0)) : -64.0f;
  }
  pitchVar = static_cast<s16>(store.Get<u16, 12>("pitchVar", section, 0));
  volVar = store.Get<f32, 2>("volVar", section, 0.0f);
  priority = store.Get<u8, 7>("priority", section, 15);
  // SND_BEHAVIOR_OFF is masked out of the status that is read, so a store can never set that bit
  // here.
  sndStatus = static_cast<u8>(store.Get<u8, 7>("sndStatus", section, SND_POSITIONAL) & ~SND_BEHAVIOR_OFF);
}

// ---------------------------------------------------------------------------
// Sound

Sound::Sound(NodePool* pool, NodeEvent* t) : Actor(pool) {
  Setup(t, GetClassSceneName(CLASS_SOUND, t), CLASS_SOUND);
  m_node = dynamic_cast<NodeSound*>(t);
  NodeSound* ts = GetSoundTemplate();
  // Each fetched sample takes the template's priority. A failed fetch still adds a null slot, so
  // the indices keep matching the template's list.
  if (ts && !OnDemand()) {
    m_samples.Realloc(ts->sfx.Count());
    for (s32 i = 0; i < ts->sfx.Count(); ++i) {
      Sfx* s = RSound::GetSfx(ts->sfx[i].name.GetName(), true);
      if (s) s->SetPriority(ts->priority);
      m_samples.Add(s);
    }
  }
  RandomizeVolume();
  RandomizePitch();
  EnableBehavior(!(ts && (ts->sndStatus & SND_BEHAVIOR_OFF)), false);
  if (CBehavior* b = GetBehavior()) b->Restart(this);
  // -1 means there is no previous distance yet, which DopplerOf turns into a factor of 1.
  m_lastDist = -1.0f;
  userTime = 0.0f;
  m_started = 0;
}

Sound::~Sound() { ReleaseHeld(); }

// An on-demand actor holds only its current instance, while the others hold every fetched sample.
// Clearing m_adopted makes OnDemand follow the template again.
void Sound::ReleaseHeld() {
  if (OnDemand()) {
    if (m_current) RSound::ReleaseSfx(m_current);
  } else {
    for (s32 i = 0; i < m_samples.Count(); ++i)
      if (m_samples[i]) RSound::ReleaseSfx(m_samples[i]);
  }
  m_current = nullptr;
  m_samples.Clear();
  m_adopted = false;
}

s32 Sound::AdoptSfx(Sfx* sfx) {
  if (!sfx) return 0;
  // The caller's reference becomes the actor's. The references the actor
  // held to the same instance (the same word given again) are dropped
  // without stopping it, as the caller's keeps it alive; the last one is
  // never dropped here, so an instance handed over without a reference of
  // its own stays held. The other instances are given back as usual,
  // which stops them.
  if (OnDemand()) {
    if (m_current == sfx) {
      RSound::DropSfxReference(sfx);
      m_current = nullptr;
    }
  } else {
    for (s32 i = 0; i < m_samples.Count(); ++i)
      if (m_samples[i] == sfx) {
        RSound::DropSfxReference(sfx);
        m_samples[i] = nullptr;
      }
  }
  ReleaseHeld();
  m_samples.Add(sfx);
  m_adopted = true;
  m_current = sfx;
  // The adopted instance is now the only held sample and the current one. If it is already
  // playing, it is marked as started, so Update does not call Play on it again.
  m_started = sfx->IsPlaying() ? 1 : 0;
  m_lastDist = -1.0f;
  return 1;
}

s32 Sound::GetSfxCount() const {
  const NodeSound* t = GetSoundTemplate();
  return t ? t->GetSfxCount() : 0;
}

bool Sound::OnDemand() const {
  const NodeEvent* t = GetTemplate();
  // Adoption overrides the template's deferred-assets flag.
  return !m_adopted && t && (t->flag0 & TEMPLATE_DEFERRED_ASSETS);
}

bool Sound::IsPositional() const {
  const NodeSound* t = GetSoundTemplate();
  return GameInfo_GetSoundRollOff() && t && (t->sndStatus & SND_POSITIONAL);
}

s32 Sound::SelectSfx(s32 n) {
  NodeSound* t = GetSoundTemplate();
  // The previous on-demand instance is given back before another is fetched, so at most one is
  // held at a time.
  if (OnDemand() && m_current) {
    RSound::ReleaseSfx(m_current);
    m_current = nullptr;
  }
  m_current = nullptr;
  // After adoption, n indexes the adopted list (only index 0 after AdoptSfx), not the template's
  // samples.
  if (m_adopted) {
    if (n < 0 || n >= m_samples.Count()) return 0;
    m_current = m_samples[n];
    return m_current ? 1 : 0;
  }
  if (!t || n < 0 || n >= t->sfx.Count()) return 0;
  if (OnDemand()) {
    m_current = RSound::GetSfx(t->sfx[n].name.GetName(), true);
    if (m_current) m_current->SetPriority(t->priority);
  } else if (n < m_samples.Count()) {
    m_current = m_samples[n];
  }
  if (!m_current) return 0;
  // The choice is recorded on the template, not on the actor.
  t->lastSfx = static_cast<s8>(n);
  return 1;
}

// Only the current pointer changes; the held list and the started flag stay as they were.
s32 Sound::SetSfx(Sfx* sfx) {
  if (!sfx) return 0;
  m_current = sfx;
  return 1;
}

Sfx* Sound::GetSfx() { return m_current; }

bool Sound::IsPlaying() { return m_current && m_current->IsPlaying(); }

u32 Sound::GetSampleRate() { return m_current ? m_current->GetSampleRate() : 0; }

void Sound::Play() {
  if (CBehavior* b = GetBehavior()) {
    b->SetRunning(true);
    // The behaviour restarts at its first state. The log below is written only when the current
    // instance after Update differs from the one before it.
    if (b->GetStateCount()) b->SetState(0);
  }
  m_lastDist = -1.0f;
  m_started = 0;
  Sfx* before = m_current;
  Update();
  if (m_current == before) return;
  if (m_current) {
    // Volume is logged in dB relative to 127 (0 is shown as -64), and the pitch factor back in
    // cents (a factor of 2 shows as 1200).
    const s32 db = m_volume ? static_cast<s32>(20.0 * std::log10(m_volume / 127.0)) : -64;
    const s32 cs = static_cast<s32>(1200.0 * std::log2(static_cast<f64>(m_pitch)));
    LogInfo(LOG_SOUND, " %s [%d db,%d cs]", m_current->name.GetName(), db, cs);
  } else {
    LogInfo(LOG_SOUND, " sfx: %s", "<void>");
  }
}

void Sound::StopCurrent() {
  if (!m_current) return;
  // An on-demand instance is given back, which stops it; a held sample is only stopped, so it can
  // be played again.
  if (OnDemand()) {
    RSound::ReleaseSfx(m_current);
    m_current = nullptr;
  } else {
    m_current->Stop();
  }
}

void Sound::Stop(f32 seconds) {
  // An active actor given a positive delay keeps playing, and Update counts userTime down and
  // stops it when it runs out.
  if (IsActive() && seconds > 0.0f) {
    userTime = seconds;
    return;
  }
  StopCurrent();
  m_started = 0;
  m_lastDist = -1.0f;
}

void Sound::SetVolumeDb(f32 db) {
  // The dB value is held to -64 to 0 (NaN gives -64), then made linear on 0 to 127: -6 dB gives
  // 10^-0.3*127 ≈ 63.6, stored as 63.
  if (!(db > -64.0f)) db = -64.0f;
  if (db > 0.0f) db = 0.0f;
  m_volume = static_cast<u16>(std::pow(10.0f, db * 0.05f) * 127.0f);
  if (IsPositional()) {
    const NodeSound* t = GetSoundTemplate();
    // m_distStep is the change per distance unit from full volume at rayMin to 0 at rayMax. With
    // the defaults (2560, 12800) and volume 127 it is 127/-10240 ≈ -0.0124. Equal rays give 0
    // instead of dividing by zero.
    m_distStep = t->rayMin == t->rayMax ? 0.0f : m_volume / (t->rayMin - t->rayMax);
  }
}

void Sound::SetPitchCents(s32 cents) {
  cents = ClampCents(cents);
  m_pitch = std::pow(2.0f, static_cast<f32>(cents) * kCentsToOctaves);
}

void Sound::RandomizeVolume() {
  const NodeSound* t = GetSoundTemplate();
  const f32 r = static_cast<f32>(GetRandom().Get(65535));
  if (!t) {
    SetVolumeDb(-2.0f);
    return;
  }
  // This adds between 0 and volVar dB: r=0 adds all of volVar and r=65535 adds none.
  SetVolumeDb(t->vol + t->volVar * (1.0f - r / 65535.0f));
}

void Sound::RandomizePitch() {
  const NodeSound* t = GetSoundTemplate();
  const s64 r = GetRandom().Get(65535);
  if (!t) {
    SetPitchCents(0);
    return;
  }
  const s64 var = t->pitchVar;
  // The offset is round(2*var*r/65536) - var, which spans -var to +var. With var 100, r=0 gives
  // -100 and r=65535 gives (13107000+32768)>>16 = 200, so the offset is +100.
  SetPitchCents(ClampCents(t->pitchAdjust + (((2 * var * r + 32768) >> 16) - var)));
}

void Sound::SetVolumeFromSpeed(f32 speed) {
  const NodeSound* t = GetSoundTemplate();
  const f32 vol = t ? t->vol : -2.0f;
  // k is the fraction of SOUND_FULL_SPEED, capped at 1 (NaN gives 1). The template volume is
  // scaled by k and truncated toward zero, so vol -20 at half speed gives -10 dB.
  f32 k = std::fabs(speed) / SOUND_FULL_SPEED;
  if (!(k < 1.0f)) k = 1.0f;
  SetVolumeDb(std::trunc(vol * k));
}

s32 Sound::PanOf(f32 x, f32 d) {
  // A distance of zero centres the pan at 64. Otherwise x/d maps -1..1 onto 0..127, so x=d gives
  // 127 and x=-d gives 0.
  if (d == 0.0f) return 64;
  return TruncClamped((x / d * 0.5f + 0.5f) * 127.0f, 0, 127);
}

s32 Sound::VolumeAt(f32 d, f32 rayMin, f32 rayMax, s32 v, f32 distStep) {
  if (d <= rayMin) return v;
  // The volume falls off linearly, since distStep is negative. With the defaults, v 127 and d
  // 7680, this gives 5120*-0.0124+127 ≈ 63.5, stored as 63.
  if (d <= rayMax) return TruncClamped((d - rayMin) * distStep + static_cast<f32>(v), 0, 127);
  return 0;
}

f32 Sound::DopplerOf(f32 lastDist, f32 d, f32 dt) {
  if (lastDist < 0.0f || dt == 0.0f) return 1.0f;
  // The closing speed is the drop in distance per second times 0.8, capped at SOUND_DOPPLER_MAX.
  // Approaching gives a factor above 1, and receding gives a factor below 1.
  f32 v = (lastDist - d) * 0.8f / dt;
  if (v > SOUND_DOPPLER_MAX) v = SOUND_DOPPLER_MAX;
  return SOUND_DOPPLER_SPEED / (SOUND_DOPPLER_SPEED - v);
}

void Sound::Update() {
  Actor::Update();
  if (!m_current) return;
  const f32 dt = RTimer::frameTime;
  const NodeSound* t = GetSoundTemplate();
  if (!IsPositional()) {
    m_current->SetVolume(m_volume);
    m_current->SetPitch(m_pitch);
  } else {
    const View& camera = BlueRoses::GetCamera();
    const f32* eye = camera.GetPosition();
    const f32* at = GetTransform().world.t;
    RVector a, b;
    a.Set(at[0], at[1], at[2]);
    b.Set(eye[0], eye[1], eye[2]);
    f32 d = RVector::ApproxDistance(a, b);
    // When the sound is out of range and already silent, it is stopped and marked as not started,
    // so it starts again once it comes back in range. The distance is still kept for the Doppler
    // shift.
    if (d >= t->rayMax && m_current->GetVolume() == 0) {
      m_current->Stop();
      m_lastDist = d;
      m_started = 0;
      return;
    }
    m_current->SetVolume(VolumeAt(d, t->rayMin, t->rayMax, m_volume, m_distStep));
    m_current->SetPan(PanOf(RMatrix::GetLocalX(&camera.cameraMatrix, at), d));
    f32 p = m_pitch;
    if (!(t->sndStatus & SND_FIXED_PITCH)) {
      const GameInfo* game = GameInfo::Get();
      // A pending camera change resets both distances, so the camera's jump gives a factor of 1
      // now and on the next frame.
      if (game && game->IsCameraChangePending()) {
        m_lastDist = -1.0f;
        d = -1.0f;
      }
      p = DopplerOf(m_lastDist, d, dt) * m_pitch;
    }
    m_current->SetPitch(p);
    m_lastDist = d;
  }
  if (!m_started) {
    m_current->Play();
    m_started = 1;
  }
  if (m_current->IsPlaying()) {
    // userTime is above 0 only after a delayed Stop on an active actor.
    if (userTime > 0.0f) {
      userTime -= dt;
      if (userTime <= 0.0f) {
        userTime = 0.0f;
        StopCurrent();
        m_lastDist = -1.0f;
        m_started = 0;
      }
    }
  } else {
    if (IsActive()) Deactivate();  // which stops the instance too
  }
}
