#pragma once
// The software mixer: 32 voices mixed into one 16-bit stereo stream of
// 32000 Hz.
//
// A voice plays one channel of a Sample from its start at a rate in Hz, with
// a volume 0..127, a pan -64..64 and a group (0 music, 1 sound effects).
// Each group has its own volume 0..128 (128 at start). With v = group volume
// x voice volume, the gains are left = (64v - pan v) >> 13 and right =
// (64v + pan v) >> 13; without the stereo flag (MusicPlayer::Init) every
// voice is centred.
//
// Voices are named by handles: (a counter bumped by every start) x 256 + the
// voice's index, never 0. An operation whose handle no longer names its voice
// does nothing and returns false (or 0).
//
// Mixing is integer only: 16.16 positions, 8-bit gains, 32-bit accumulation.
// Samples are interpolated linearly; a one-byte sample counts 256 times its
// value with 128 as silence, a two-byte one as itself. Each output value is
// (sum of sample x gain) >> 9 clamped to -32767..32767. A voice never reads
// past its sample's padding.
//
// Stopping a voice above volume 5 while it plays fades it to silence over 128
// frames (a de-click ramp); its handle is released at once.
//
// Every operation takes the player's lock (MusicPlayer::GetLock) for its
// whole duration. Mixer_Render calls the music player's tick handler between
// exact output frames.
#include <cstddef>

#include "engine/core/Types.h"

struct Sample;

constexpr u32 MIXER_RATE = 32000;
constexpr u32 MIXER_VOICES = 32;

enum : u8 {
  VOICE_GROUP_MUSIC = 0,
  VOICE_GROUP_SFX = 1,
};

// Voice states.
enum : u8 {
  VOICE_FREE = 0,
  VOICE_PLAYING = 1,
  VOICE_MUSIC_PAUSED = 2,
  VOICE_MUSIC_PAUSED_OVER = 3,  // paused with a module played over the music
  VOICE_HELD = 4,               // music held under a module played over it
  VOICE_SFX_PAUSED = 5,
};

// The parameter word of Voice_Play.
inline u32 VoiceParams(u8 volume, u8 group, s8 pan) {
  return u32(volume) | (u32(group & 1) << 8) | (u32(u8(pan)) << 24);
}

// Starts a voice on one channel of a sample (channel 1 plays the second
// channel's data; without one nothing starts). The hint's voice is stopped
// first (with de-click) and reused when it is free afterwards; otherwise the
// first free voice is taken, else the voice fading out after a stop that is
// nearest its end. Returns the handle, 0 when every voice is busy or the
// sample is null.
u32 Voice_Play(const Sample* sample, u32 hint, u32 rate, u32 params, u32 channel = 0);
bool Voice_Stop(u32 handle);
bool Voice_SetRate(u32 handle, u32 rate);
bool Voice_SetVolume(u32 handle, s32 volume);  // clamped to 0..127
bool Voice_SetPan(u32 handle, s32 pan);        // clamped to -64..64
// Moves to a sample index inside the sample and clears the fraction; false
// (nothing moved) outside it.
bool Voice_SetPosition(u32 handle, u32 index);
// Handle 0: every voice. A playing sound-effect voice pauses (state 5);
// Voice_Resume brings state 5 back to playing.
void Voice_Pause(u32 handle);
void Voice_Resume(u32 handle);
// A sound-effect voice with that handle is not free.
bool Voice_IsPlaying(u32 handle);
// A voice of any group with that handle is not free.
bool Voice_IsActive(u32 handle);
u32 Voice_GetRate(u32 handle);
s32 Voice_GetVolume(u32 handle);
s32 Voice_GetPan(u32 handle);
// Bytes of sample data left before the end (0 for a stale handle).
u32 Voice_GetRemainingBytes(u32 handle);
bool Voice_IsAudible(u32 handle);
// The state of a voice by index (VOICE_*), and its handle (0 when free).
u8 Voice_GetState(u32 index);
u32 Voice_GetHandle(u32 index);
// Voice state changes used by the music player.
void Voice_SetState(u32 index, u8 state);
// Frees a voice at once, without de-click.
void Voice_Free(u32 index);
// Frees at once every voice that plays the sample (Sample_Free calls it, so
// no voice outlives its sample).
void Voice_ForgetSample(const Sample* sample);

void Mixer_SetMusicVolume(s32 volume);  // 0..128, clamped
void Mixer_SetSfxVolume(s32 volume);    // 0..128, clamped
s32 Mixer_GetMusicVolume();
s32 Mixer_GetSfxVolume();
// Stereo off centres every voice; recomputes all gains.
void Mixer_SetStereo(bool stereo);
bool Mixer_IsStereo();

// Fills output with bytes / 4 stereo frames (signed 16-bit, left first),
// ticking the music player between frames. Nothing while suspended or for
// fewer than 4 bytes.
void Mixer_Render(void* output, u32 bytes);
void Mixer_SetSuspended(bool suspended);
bool Mixer_IsSuspended();

// The tick handler called between frames, and its length in frames. The
// frames left until the next tick survive a removal of the handler.
typedef void (*MixerTickHandler)();
void Mixer_SetTickHandler(MixerTickHandler handler);
void Mixer_SetTickLength(u32 frames);
u32 Mixer_GetFramesLeft();
void Mixer_SetFramesLeft(u32 frames);

// Frees every voice at once and restores the group volumes and the frames
// left (32768): a fresh mixer, for start-up and tests.
void Mixer_Reset();
