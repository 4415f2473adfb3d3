/*
 * Implements the sound engine as static functions over one shared SoundState. Effects live on
 * channel slots that TakeChannel hands out by priority, and Handler empties them each frame once
 * their sound has ended. Music changes go through PlayMusic, which either switches at once or sets
 * a pending name that Handler fades out to before calling StartMusic. Voices, the instance list
 * and the slots are changed under the music player's lock, which is always taken before the list's
 * own lock. Init and Shutdown are counted, and only the outermost pair does the work.
 */
#include "engine/device/RSound.h"

#include <cstring>

#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/Module.h"
#include "engine/device/MusicPlayer.h"
#include "engine/device/Sfx.h"

namespace {

// The engine's state: channel slots, lists, switches and the music's fade.
struct SoundState {
  RResourceList<Sfx*> instances{1024};
  RResourceList<SfxData*> samples{1024};
  // A slot and its Sfx's m_channel must agree; Handler empties any slot whose sound's m_channel
  // now names another slot.
  Sfx* slots[RSound::kChannels] = {};
  bool sfxEnabled = false;
  bool musicEnabled = false;
  // Init calls not yet matched by Shutdown.
  u32 starts = 0;
  Hash currentMusic;
  Hash pendingMusic;
  // While set, Handler lowers fadeLevel by fadeSpeed per second and, at 0, switches to
  // pendingMusic (the empty name stops the music).
  bool changePending = false;
  f32 fadeLevel = 1.0f;
  f32 fadeSpeed = 0.0f;
  u16 musicVolume = 127;
  f32 musicScale = 1.0f;
  f32 pitchScale = 1.0f;
};

// A function-local static is built on first use, so the state exists whatever the order of static
// initialisation.
SoundState& S() {
  static SoundState s;
  return s;
}

// The part of a name up to and including its first '_'.
bool HasPrefix(const char* name, const char* prefix) {
  const char* bar = std::strchr(name, '_');
  if (!bar) return false;
  const size_t n = static_cast<size_t>(bar - name) + 1;
  return std::strlen(prefix) == n && std::strncmp(name, prefix, n) == 0;
}

void PauseSlots(bool pause) {
  for (Sfx* s : S().slots) {
    if (!s) continue;
    // Each sound has two voices, 0 and 1.
    for (s32 which = 0; which < 2; ++which) {
      const u32 voice = s->GetVoice(which);
      if (!voice) continue;  // handle 0 would name every voice
      if (pause)
        Voice_Pause(voice);
      else
        Voice_Resume(voice);
    }
  }
}

}  // namespace

RResourceList<Sfx*>& RSound::InstanceList() { return S().instances; }
RResourceList<SfxData*>& RSound::SampleList() { return S().samples; }

// ---------------------------------------------------------------------------
// Start and stop

void RSound::Init(s32 stereo) {
  SoundState& s = S();
  // Only the first call resets the state; later calls just count.
  if (s.starts++ > 0) return;
  s.currentMusic = "";
  s.pendingMusic = "";
  s.changePending = false;
  LogInfo(LOG_SOUND, "Init Sound Engine");
  for (Sfx*& slot : s.slots) slot = nullptr;
  s.sfxEnabled = true;
  s.musicEnabled = true;
  MusicPlayer::Init(stereo != 0);
  s.pitchScale = 1.0f;
  s.musicScale = 1.0f;
  s.fadeLevel = 1.0f;
  s.musicVolume = 127;
  // With fade level 1 and scale 1, this equals what ApplyMusicVolume would give.
  Music_SetVolume(127);
  Mixer_SetSfxVolume(127);
}

void RSound::Shutdown() {
  SoundState& s = S();
  // A call with no start pending does nothing; only the call that brings the count to 0 stops the
  // engine.
  if (s.starts == 0 || --s.starts > 0) return;
  StopMusic();
  s.changePending = false;
  s.pendingMusic = "";
  StopAllSfx();
  Output_Shutdown();
  s.sfxEnabled = false;
  s.musicEnabled = false;
  LogInfo(LOG_SOUND, "SoundEngine shutted down");
}

bool RSound::IsStarted() { return S().starts > 0; }

void RSound::Suspend() {
  if (!IsStarted()) return;
  RMutexLock hold(MusicPlayer::GetLock());
  // Voices are paused before the flags are cleared, and Resume sets the flags before resuming,
  // both under the player's lock.
  PauseSlots(true);
  Output_Suspend();
  S().sfxEnabled = false;
  S().musicEnabled = false;
}

void RSound::Resume() {
  if (!IsStarted()) return;
  RMutexLock hold(MusicPlayer::GetLock());
  S().sfxEnabled = true;
  S().musicEnabled = true;
  PauseSlots(false);
  Output_Resume();
}

void RSound::EnableSfx(bool on) {
  RMutexLock hold(MusicPlayer::GetLock());
  S().sfxEnabled = on;
  PauseSlots(!on);
}

void RSound::EnableMusic(bool on) {
  // Turning music off pauses it but keeps it loaded; while off, StartMusic refuses new music.
  S().musicEnabled = on;
  if (on)
    Music_Resume();
  else
    Music_Pause();
}

bool RSound::IsSfxEnabled() { return S().sfxEnabled; }
bool RSound::IsMusicEnabled() { return S().musicEnabled; }

// ---------------------------------------------------------------------------
// Volumes

void RSound::SetSfxVolume(s32 volume) { Mixer_SetSfxVolume(volume); }
s32 RSound::GetSfxVolume() { return Mixer_GetSfxVolume(); }

void RSound::SetMusicVolume(s32 volume) {
  // Example: 200 becomes 127 and -5 becomes 0.
  S().musicVolume = static_cast<u16>(volume < 0 ? 0 : volume > 127 ? 127 : volume);
  ApplyMusicVolume();
}

s32 RSound::GetMusicVolume() { return S().musicVolume; }

void RSound::ApplyMusicVolume() {
  const SoundState& s = S();
  // Example: fade 0.5, scale 1, volume 127 gives 63.5, truncated to 63.
  Music_SetVolume(static_cast<s32>(s.fadeLevel * s.musicScale * static_cast<f32>(s.musicVolume)));
}

void RSound::SetMusicScale(f32 scale) { S().musicScale = scale; }
void RSound::SetPitchScale(f32 scale) { S().pitchScale = scale; }
f32 RSound::GetPitchScale() { return S().pitchScale; }

void RSound::SetOutputGain(s32 gain) { Output_SetGain(gain); }
s32 RSound::GetOutputGain() { return Output_GetGain(); }

// ---------------------------------------------------------------------------
// Effects

s32 RSound::TakeChannel(Sfx* sound) {
  SoundState& s = S();
  if (!s.sfxEnabled || !sound) return -1;
  s32 slot = -1;
  // The first free slot wins, and the loop stops there.
  for (s32 i = 0; i < kChannels && slot < 0; ++i)
    if (!s.slots[i]) slot = i;
  if (slot < 0) {
    // The least important sound below this one's importance gives way.
    s32 worst = sound->GetPriority();
    for (s32 i = 0; i < kChannels; ++i) {
      if (s.slots[i]->GetPriority() > worst) {
        worst = s.slots[i]->GetPriority();
        slot = i;
      }
    }
    if (slot < 0) return -1;
    Sfx* evicted = s.slots[slot];
    s.slots[slot] = nullptr;
    // The evicted sound is unmarked before its voices stop, so nothing treats it as still on a
    // channel.
    evicted->m_channel = -1;
    {
      RMutexLock hold(MusicPlayer::GetLock());
      evicted->StopVoices();
    }
    // A one-shot has no other owner: it goes with its channel.
    if (evicted->m_requests & Sfx::REQ_AUTO_RELEASE) s.instances.Release(evicted);
  }
  s.slots[slot] = sound;
  // Slots run 0..15, so they fit in s8.
  sound->m_channel = static_cast<s8>(slot);
  return slot;
}

Sfx* RSound::GetChannel(s32 slot) { return slot >= 0 && slot < kChannels ? S().slots[slot] : nullptr; }

// The instance list and the samples it loads and frees are always entered
// with the player's lock held first (loading and freeing a sample take it
// too), so the two locks are only ever taken in that order.
Sfx* RSound::GetSfx(const char* name, bool newInstance) {
  if (!name || !name[0]) return nullptr;
  RMutexLock hold(MusicPlayer::GetLock());
  return S().instances.Get(Hash(name), newInstance ? 1u : 0u);
}

bool RSound::PlaySfx(const char* name) { return PlaySfx(name, 127, 64, -1); }

bool RSound::PlaySfx(const char* name, s32 volume, s32 pan, s32 frequency) {
  if (!S().sfxEnabled) return false;
  RMutexLock hold(MusicPlayer::GetLock());
  Sfx* sound = GetSfx(name, true);
  if (!sound) return false;
  // The flag is set before Play, so eviction or Handler's end sweep can release the one-shot.
  sound->SetAutoRelease(true);
  if (volume != 127) sound->SetVolume(volume);
  if (pan != 64) sound->SetPan(pan);
  if (frequency != -1) sound->SetFrequency(frequency);
  if (sound->Play()) return true;
  // Nobody else holds a one-shot that did not start: give it back now.
  S().instances.Release(sound);
  return false;
}

void RSound::ReleaseSfx(Sfx* sound) {
  RMutexLock hold(MusicPlayer::GetLock());
  // A pointer that is no longer listed is ignored.
  if (sound && S().instances.Contains(sound)) sound->Release();
}

bool RSound::DropSfxReference(Sfx* sound) {
  RMutexLock hold(MusicPlayer::GetLock());
  // The last reference is never dropped here; only a Release that leaves the instance listed
  // counts as success.
  if (!sound || !S().instances.Contains(sound) || sound->refCount < 2) return false;
  return S().instances.Release(sound) == RResourceList<Sfx*>::RELEASE_KEPT;
}

void RSound::StopAllSfx() {
  RMutexLock hold(MusicPlayer::GetLock());
  for (Sfx* s : S().slots)
    if (s) s->Stop();
  // Running Handler at once carries out the stop requests and empties the ended slots now rather
  // than next frame.
  Handler();
}

void RSound::ReleaseAll() {
  RMutexLock hold(MusicPlayer::GetLock());
  StopAllSfx();
  SoundState& s = S();
  // Slots are cleared before the instances are freed, so no slot points at a deleted instance.
  for (Sfx*& slot : s.slots) {
    if (slot) slot->m_channel = -1;
    slot = nullptr;
  }
  RResourceList<Sfx*>& instances = s.instances;
  {
    RMutexLock list(instances.Lock());
    while (instances.Count() > 0) {
      Sfx* sound = instances.At(instances.Count() - 1);
      // Forcing the count to 1 makes this Release the last, whoever still holds the instance.
      sound->refCount = 1;
      instances.Release(sound);
    }
  }
  RResourceList<SfxData*>& samples = s.samples;
  RMutexLock list(samples.Lock());
  while (samples.Count() > 0) {
    SfxData* data = samples.At(samples.Count() - 1);
    data->refCount = 1;
    samples.Release(data);
  }
}

// ---------------------------------------------------------------------------
// The frame

void RSound::Handler() {
  RMutexLock hold(MusicPlayer::GetLock());
  SoundState& s = S();
  // fadeSpeed is per second. Example: a fade time of 0.5 s gives speed 2, so a 0.016 frame lowers
  // the level by 0.032.
  const f32 dt = RTimer::frameTime;
  if (s.changePending) {
    s.fadeLevel -= s.fadeSpeed * dt;
    if (s.fadeLevel <= 0.0f) {
      // The level is reset before the switch; StartMusic sets it to 0 again only for an ambience,
      // so other music starts at full volume.
      s.fadeLevel = 1.0f;
      const Hash next = s.pendingMusic;
      s.pendingMusic = "";
      s.changePending = false;
      if (next.IsEmpty())
        StopMusic();
      else
        StartMusic(next.GetName());
    }
    ApplyMusicVolume();
  } else if (s.fadeLevel != 1.0f) {
    s.fadeLevel += s.fadeSpeed * dt;
    if (s.fadeLevel > 1.0f) s.fadeLevel = 1.0f;
    ApplyMusicVolume();
  }

  for (s32 slot = 0; slot < kChannels; ++slot) {
    Sfx* sound = s.slots[slot];
    if (!sound) continue;
    if (sound->m_channel != slot) {
      s.slots[slot] = nullptr;
      continue;
    }
    sound->Update();
    // A sound has ended when its first voice is silent and no play request is pending.
    if (!Voice_IsPlaying(sound->m_voice1) && !(sound->m_requests & Sfx::REQ_PLAY)) {
      s.slots[slot] = nullptr;
      sound->m_channel = -1;
      if (sound->m_requests & Sfx::REQ_AUTO_RELEASE) s.instances.Release(sound);
    }
  }
}

// ---------------------------------------------------------------------------
// Music

void RSound::StartMusic(const char* name) {
  SoundState& s = S();
  // When music is disabled or the name is empty, the current music stays as it is.
  if (!s.musicEnabled || !name || !name[0]) return;
  Music_Stop();
  FastString<64> file;
  file = name;
  file += ".mus";
  // The directory is pushed and popped, so the caller's current directory comes back after loading
  // from /audio.
  RFile::PushDir(true);
  RFile::ChangeDir("/audio", false);
  const Module* module = Mod_Load(file.c_str());
  RFile::PopDir(true);
  if (!module) {
    s.currentMusic = "";
    return;
  }
  if (HasPrefix(name, "A_")) {
    // An ambience: a random order of its song, looping, faded in over 0.3 s.
    s.fadeLevel = 0.0f;
    // At 3.333 per second, the level goes from 0 to 1 in 0.3 s.
    s.fadeSpeed = 3.3333333f;
    const u32 r = GetRandom().Get(65535);
    const u32 n = module->songLength;
    // The value is r scaled to 0..n-1, rounded and negated. Example: r = 32768 and n = 5 give
    // (131072 + 32768) >> 16 = 2, so -2.
    const s32 position = -static_cast<s32>((r * (n > 0 ? n - 1 : 0) + 32768) >> 16);
    Music_Play(module, MUSIC_ONE_SONG | MUSIC_LOOP, position);
    ApplyMusicVolume();
  } else if (HasPrefix(name, "J_")) {
    Music_Play(module, MUSIC_ONE_SONG, 0);
  } else {
    Music_Play(module, MUSIC_ONE_SONG | MUSIC_LOOP, 0);
  }
  s.currentMusic = name;
}

void RSound::PlayMusic(const char* name, f32 fadeTime) {
  SoundState& s = S();
  // A null name is treated as the empty name, meaning no music.
  if (!name) name = "";
  if (fadeTime <= 0.0f) {
    s.pendingMusic = "";
    s.changePending = false;
    if (name[0])
      StartMusic(name);
    else
      StopMusic();
    return;
  }
  // A fade always starts from full level, whatever the current level is.
  s.fadeLevel = 1.0f;
  s.fadeSpeed = 1.0f / fadeTime;
  s.pendingMusic = name;
  s.changePending = true;
}

bool RSound::IsMusicPlaying(const char* name) {
  // The name is compared by hash, and false is returned while no music is current.
  return name && !S().currentMusic.IsEmpty() && S().currentMusic == Hash(name) && Music_IsPlaying();
}

void RSound::StopMusic() {
  Music_Stop();
  Mod_Load(nullptr);
  S().currentMusic = "";
}

const char* RSound::GetCurrentMusic() { return S().currentMusic.GetName(); }
f32 RSound::GetFadeLevel() { return S().fadeLevel; }
s32 RSound::GetMusicTempo() { return Music_GetTempo(); }
void RSound::SetMusicTempo(s32 tempo) { Music_SetTempo(tempo); }
s32 RSound::GetMusicSpeed() { return Music_GetSpeed(); }
