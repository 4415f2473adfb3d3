#pragma once
// The sound engine: named sound effects on 16 channel slots with priorities,
// and one piece of music at a time with fades, over the music player and the
// mixer's voices.
//
// Callers ask for an Sfx by name (Sfx.h), set its volume, pan and frequency
// and ask it to play, stop, pause or resume. Those asks are request flags
// that Handler carries out once per frame on the GUI thread; the host calls
// Handler at the start of every frame, starts the engine with Init and stops
// it with Shutdown (both counted), and suspends it while its window is
// inactive.
//
// Samples load from "/audio/<language folder>/<name>.sfx", else from
// "/audio/<name>.sfx"; music from "/audio/<name>.mus". A name's prefix up to
// its first '_' picks how music plays: "A_" an ambience (a random order
// position, looping, faded in over 0.3 s), "J_" a jingle (once), anything
// else looping from the start.
//
// Ownership: the engine's instance list owns every listed Sfx, the sample
// list every SfxData (shared by the instances of one name). A one-shot of
// PlaySfx releases itself when it stops, is evicted or cannot play.
//
// Failures: a sound that cannot be loaded is logged once when its instance
// is made and at each play, and stays silent; a music file that cannot be
// loaded leaves no music. Nothing is retried.
//
// Threads: everything here runs on the GUI thread; the mixer thread only
// renders the voices, under the player's lock, which the engine holds while
// it changes them.
#include "engine/core/RResourceList.h"
#include "engine/core/Types.h"

class Sfx;
class SfxData;

class RSound {
 public:
  enum : s32 { kChannels = 16 };

  // Counted start: only the first call starts the engine and the output
  // (stereo: panning allowed; the host passes 1).
  static void Init(s32 stereo);
  // Counted stop: the last call stops music and effects and the output.
  static void Shutdown();
  static bool IsStarted();

  // The per-frame update: music fades, then each channel's requests, then
  // channels whose sound ended are emptied (auto-release instances released).
  static void Handler();

  // Host window deactivated / activated (only while started).
  static void Suspend();
  static void Resume();

  static void EnableSfx(bool on);
  static void EnableMusic(bool on);
  static bool IsSfxEnabled();
  static bool IsMusicEnabled();

  // Sound-effect group volume 0..128 (larger values clamp).
  static void SetSfxVolume(s32 volume);
  // The sound-effect group volume as set (clamped to 0..128).
  static s32 GetSfxVolume();
  // Music volume 0..127 (larger values clamp); the player gets
  // fade level x music scale x music volume, truncated.
  static void SetMusicVolume(s32 volume);
  static s32 GetMusicVolume();
  static void SetMusicScale(f32 scale);
  // Global pitch factor of every effect that follows it (slow motion).
  static void SetPitchScale(f32 scale);
  static f32 GetPitchScale();

  // Gain of the whole output 0..127 (larger values clamp).
  static void SetOutputGain(s32 gain);
  static s32 GetOutputGain();

  // One-shot: a new instance of the named sound, released when it stops.
  // False when effects are disabled, the sound is missing or no channel
  // could be had. The second form applies a volume other than 127, a pan
  // other than 64 (clamped to 0..127) and a frequency other than -1.
  static bool PlaySfx(const char* name);
  static bool PlaySfx(const char* name, s32 volume, s32 pan, s32 frequency);
  // The named instance, shared (newInstance false) or a further instance
  // sharing its sample (true); null for the empty name. Give it back with
  // ReleaseSfx.
  static Sfx* GetSfx(const char* name, bool newInstance = false);
  // Sfx::Release, only when the instance is still listed.
  static void ReleaseSfx(Sfx* sound);
  // Gives back one of several references to a listed instance without
  // stopping it (ReleaseSfx stops a playing instance, whoever else holds
  // it). False, and nothing changes, for the last reference, null or an
  // instance no longer listed.
  static bool DropSfxReference(Sfx* sound);
  // Stops every effect on a channel, then runs Handler once.
  static void StopAllSfx();
  // Stops all effects, then deletes every instance and sample.
  static void ReleaseAll();
  // The instance on a channel slot, or null.
  static Sfx* GetChannel(s32 slot);

  // Music. A fade time above 0 fades the current music out first (the empty
  // name: then no music); 0 or less changes at once.
  static void PlayMusic(const char* name, f32 fadeTime);
  static bool IsMusicPlaying(const char* name);
  static void StopMusic();
  // The current music's name ("" for none) and the fade level 0..1.
  static const char* GetCurrentMusic();
  static f32 GetFadeLevel();
  // The playing module's tempo and speed (forwards to the music player).
  static s32 GetMusicTempo();
  static void SetMusicTempo(s32 tempo);
  static s32 GetMusicSpeed();

 private:
  friend class Sfx;
  friend class SfxData;
  static RResourceList<Sfx*>& InstanceList();
  static RResourceList<SfxData*>& SampleList();
  // A channel slot for a sound of this priority (evicting a less important
  // one), or -1.
  static s32 TakeChannel(Sfx* sound);
  static void StartMusic(const char* name);
  static void ApplyMusicVolume();
};
