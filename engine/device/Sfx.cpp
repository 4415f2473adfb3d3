/*
 * SfxData::Load finds a ".sfx" sample for the sample list; Sfx instances made by Create or
 * Duplicate share one SfxData through the list's reference count. Play, Stop and the setters only
 * set request bits (Play also takes a channel at once). Update, called once per frame for an
 * instance on a channel, carries out at most one of stop, pause, resume or play per call, in that
 * order; volume, pan and frequency are applied together only when none of those four is pending.
 * Release and Pause take the player's lock themselves.
 */
#include "engine/device/Sfx.h"

#include "engine/core/Assert.h"
#include "engine/core/FastString.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/device/Mixer.h"
#include "engine/device/MusicPlayer.h"
#include "engine/device/RSound.h"

// ---------------------------------------------------------------------------
// SfxData

SfxData* SfxData::Load(const Hash& key, u16) {
  if (key.IsEmpty()) return nullptr;
  FastString<64> file;
  file = key.GetName();
  file += ".sfx";
  // Pushed here and popped before the null check, so the caller's directory comes back on every
  // path.
  RFile::PushDir(true);
  // The language's folder first; language 0's sounds stand in /audio itself.
  const s8 language = GameString::GetLanguageCount() > 0 ? GameString::GetCurrentLanguage() : s8(-1);
  FastString<64> folder;
  folder = "/audio/";
  if (GameString::GetLanguageCount() > 0) folder += GameString::GetLanguageFolder(-1);
  RFile::ChangeDir(folder.c_str(), false);
  // The plain "/audio" folder is tried only when the file is missing and the current language is
  // above 0. With no languages the folder is just "/audio/".
  if (!RFile::Exists(file.c_str()) && language > 0) RFile::ChangeDir("/audio", false);
  SamplePtr sample = Sample_Load(file.c_str());
  RFile::PopDir(true);
  if (!sample) return nullptr;
  return new SfxData(std::move(sample));
}

SfxData* SfxData::Clone(SfxData*, u16) {
  R_ASSERT_MSG(false, "Clone not allowed for SfxData");
  return nullptr;
}

// ---------------------------------------------------------------------------
// Sfx: making and giving back

Sfx::~Sfx() {
  // Given back through the sample list, which keeps the shared count.
  if (m_data) RSound::SampleList().Release(m_data);
}

Sfx* Sfx::Load(const Hash& key, u16) { return Create(key); }

Sfx* Sfx::Clone(Sfx* source, u16) { return Duplicate(source); }

Sfx* Sfx::Create(const Hash& key) {
  if (key.IsEmpty()) return nullptr;
  Sfx* sound = new Sfx;
  sound->name.Copy(key);
  // The instance is kept even without data; Play then fails and logs each time.
  sound->m_data = RSound::SampleList().Get(key);
  if (!sound->m_data) LogError(LOG_SOUND, "%s: Error loading sound", key.GetName());
  return sound;
}

Sfx* Sfx::Duplicate(Sfx* source) {
  if (!source) return nullptr;
  Sfx* sound = new Sfx;
  sound->name.Copy(source->name);
  if (source->m_data) {
    // The shared count is raised under the sample list's lock.
    RMutexLock hold(RSound::SampleList().Lock());
    ++source->m_data->refCount;
    sound->m_data = source->m_data;
  }
  return sound;
}

void Sfx::Release() {
  RMutexLock hold(MusicPlayer::GetLock());  // before the instance list's (see RSound::GetSfx)
  // A playing instance is only given a stop ask and the auto-release flag here; it leaves the list
  // later.
  if (IsStopped()) {
    RSound::InstanceList().Release(this);
    return;
  }
  Stop();
  m_requests |= REQ_AUTO_RELEASE;
}

// ---------------------------------------------------------------------------
// Sfx: asks

bool Sfx::Play() {
  if (!RSound::IsSfxEnabled()) return false;
  if (!m_data) {
    LogError(LOG_SOUND, "%s: Error playing sound", name.GetName());
    return false;
  }
  // A play asked after a stop of this frame outlives the stop.
  if (m_requests & REQ_STOP) m_playAfterStop = true;
  m_requests |= REQ_PLAY;
  // Already on a channel: the play ask alone restarts the voices at the next Update.
  if (m_channel >= 0) return true;
  if (RSound::TakeChannel(this) < 0) {
    // Both the play ask and the play-after-stop mark are undone, so IsPlaying is false again.
    m_requests &= static_cast<u8>(~REQ_PLAY);
    m_playAfterStop = false;
    return false;
  }
  return true;
}

void Sfx::Stop() {
  // Nothing when it neither holds a channel nor has a play ask pending. The mark is cleared so
  // only a Play after this Stop keeps its ask alive.
  if (!IsPlaying()) return;
  m_requests |= REQ_STOP;
  m_playAfterStop = false;
}

void Sfx::Pause(bool on) {
  RMutexLock hold(MusicPlayer::GetLock());
  // Handle 0 would name every voice: only the voices this instance holds.
  for (u32 voice : {m_voice1, m_voice2}) {
    if (!voice) continue;
    if (on)
      Voice_Pause(voice);
    else
      Voice_Resume(voice);
  }
}

void Sfx::SetVolume(s32 volume) {
  // Clamped, e.g. 200 gives 127 and -5 gives 0.
  m_volume = static_cast<u16>(volume < 0 ? 0 : volume > 127 ? 127 : volume);
  m_requests |= REQ_VOLUME;
}

void Sfx::SetPan(s32 pan) {
  m_pan = static_cast<u8>(pan < 0 ? 0 : pan > 127 ? 127 : pan);
  m_requests |= REQ_PAN;
}

void Sfx::SetFrequency(s32 hz) {
  m_frequency = static_cast<u16>(hz < 0 ? 0 : hz > 65535 ? 65535 : hz);
  m_requests |= REQ_FREQUENCY;
}

// For example a 22050 Hz sample at factor 0.5 gives 11025; without data the rate is 0, so the
// frequency becomes 0.
void Sfx::SetPitch(f32 factor) { SetFrequency(static_cast<s32>(static_cast<f32>(GetSampleRate()) * factor)); }

void Sfx::SetAutoRelease(bool on) {
  if (on)
    m_requests |= REQ_AUTO_RELEASE;
  else
    m_requests &= static_cast<u8>(~REQ_AUTO_RELEASE);
}

bool Sfx::IsLoaded() const { return m_data && m_data->GetSample() && m_data->GetSample()->header.length != 0; }

u32 Sfx::GetSampleRate() const { return m_data && m_data->GetSample() ? m_data->GetSample()->header.rate : 0; }

u32 Sfx::GetLength() const { return m_data && m_data->GetSample() ? m_data->GetSample()->header.length : 0; }

// ---------------------------------------------------------------------------
// Sfx: the per-frame update (RSound::Handler, under the player's lock)

u32 Sfx::RateOf(u32 hz) const {
  // The global pitch scale applies to every rate passed to a voice; a zero or negative result
  // gives 0.
  const f32 rate = static_cast<f32>(hz) * RSound::GetPitchScale();
  return rate > 0.0f ? static_cast<u32>(rate) : 0u;
}

void Sfx::StopVoices() {
  if (m_voice1) Voice_Stop(m_voice1);
  if (m_voice2) Voice_Stop(m_voice2);
  m_requests &= static_cast<u8>(~REQ_STOP);
  // A play asked after the stop keeps REQ_PLAY, so a later Update starts the voices again.
  if (!m_playAfterStop) m_requests &= static_cast<u8>(~REQ_PLAY);
  m_playAfterStop = false;
}

void Sfx::StartVoices() {
  // Settings not asked for go back to their defaults: volume 127, pan 64 (centre), and the
  // sample's own rate.
  const u8 changed = m_requests;
  if (!(changed & REQ_VOLUME)) m_volume = 127;
  if (!(changed & REQ_PAN)) m_pan = 64;
  if (!(changed & REQ_FREQUENCY)) m_frequency = static_cast<u16>(GetSampleRate());
  const Sample* sample = m_data ? m_data->GetSample() : nullptr;
  if (!sample) return;
  const u32 rate = RateOf(m_frequency);
  const u8 volume = static_cast<u8>(m_volume);
  if (sample->IsStereo()) {
    // Stereo uses two voices: channel 1 at pan -64 in m_voice2, channel 0 at pan +64 in m_voice1.
    // The instance's pan is not used.
    m_voice2 = Voice_Play(sample, m_voice2, rate, VoiceParams(volume, VOICE_GROUP_SFX, -64), 1);
    m_voice1 = Voice_Play(sample, m_voice1, rate, VoiceParams(volume, VOICE_GROUP_SFX, 64), 0);
  } else {
    m_voice2 = 0;
    // Mono maps pan 0..127 to -64..63, e.g. 64 gives 0 and 0 gives -64.
    m_voice1 = Voice_Play(sample, m_voice1, rate, VoiceParams(volume, VOICE_GROUP_SFX, static_cast<s8>(m_pan - 64)), 0);
  }
}

void Sfx::Update() {
  const u8 r = m_requests;
  // With no asks, or only auto-release, only the pitch follow runs. It sets the rate from the
  // sample's own rate times the scale, not from m_frequency.
  if ((r & static_cast<u8>(~REQ_AUTO_RELEASE)) == 0) {
    const f32 pitch = RSound::GetPitchScale();
    if ((m_follow & FOLLOW_PITCH) && pitch != 1.0f) {
      const u32 rate = RateOf(GetSampleRate());
      Voice_SetRate(m_voice1, rate);
      if (m_voice2) Voice_SetRate(m_voice2, rate);
    }
    return;
  }
  // A stop takes the whole call; any other ask still pending waits for later frames.
  if (r & REQ_STOP) {
    StopVoices();
    return;
  }
  if (r & REQ_PAUSE) {
    if (m_voice1) Voice_Pause(m_voice1);
    if (m_voice2) Voice_Pause(m_voice2);
    m_requests &= static_cast<u8>(~REQ_PAUSE);
    return;
  }
  if (r & REQ_RESUME) {
    if (m_voice1) Voice_Resume(m_voice1);
    if (m_voice2) Voice_Resume(m_voice2);
    m_requests &= static_cast<u8>(~REQ_RESUME);
    return;
  }
  if (r & REQ_PLAY) {
    m_requests &= static_cast<u8>(~REQ_PLAY);
    StartVoices();
    return;
  }
  if (r & REQ_VOLUME) {
    Voice_SetVolume(m_voice1, m_volume);
    if (m_voice2) Voice_SetVolume(m_voice2, m_volume);
    m_requests &= static_cast<u8>(~REQ_VOLUME);
  }
  if (r & REQ_PAN) {
    // Pan reaches only the first voice.
    Voice_SetPan(m_voice1, m_pan - 64);
    m_requests &= static_cast<u8>(~REQ_PAN);
  }
  if (r & REQ_FREQUENCY) {
    const u32 rate = RateOf(m_frequency);
    Voice_SetRate(m_voice1, rate);
    if (m_voice2) Voice_SetRate(m_voice2, rate);
    m_requests &= static_cast<u8>(~REQ_FREQUENCY);
  }
}
