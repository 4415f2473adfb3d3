#pragma once
// The music player: one tracker module at a time, ticked by the mixer.
//
// Patterns of rows, each row holding per channel a note, an instrument or
// sample, a volume-column command and an effect. Ticks fall on exact output
// frames inside Mixer_Render: a tick lasts (480000 / max(tempo x 24, 384))
// x 4 frames (640 at tempo 125), a row lasts speed ticks. Every note is a
// mixer voice in the music group.
//
// The player's lock is one recursive mutex shared with the mixer and the
// sound effects engine; every operation here takes it.
#include <cstddef>

#include "engine/core/RMultithreading.h"
#include "engine/core/Types.h"

struct Module;

// Play mode bits.
enum : u8 {
  MUSIC_LOOP = 1,
  MUSIC_ONE_SONG = 2,
  MUSIC_OVER = 4,  // play over the current music
};

// Player states.
enum : u8 {
  MUSIC_STOPPED = 0,
  MUSIC_PAUSED = 1,
  MUSIC_PLAYING = 2,
};

typedef void* (*MusicAllocHook)(size_t);
typedef void (*MusicFreeHook)(void*);
// Song events: 1 volume fade reached, 2 song stopped, 3 effect 36, 4 song
// separator passed, 5 interruption ended, 6 song looped.
typedef void (*MusicCallback)(s32 event, s32 value);

class MusicPlayer {
 public:
  // Starts the audio output and its mixer thread (see AudioOutput.h); the
  // stereo flag allows panning. Hooks default to malloc and free; samples
  // loaded afterwards allocate through them. Called without holding the
  // player's lock.
  static void Init(bool stereo, MusicAllocHook alloc = nullptr, MusicFreeHook free = nullptr);
  // The player's lock.
  static RMutex& GetLock();
  static MusicAllocHook AllocHook();
  static MusicFreeHook FreeHook();
};

// mode: 2 one song once, 3 one song looping, | 4 over the current music.
// position 0..63 picks a song of the song table (64 or more: song 0); -k
// starts at order k.
void Music_Play(const Module* module, u8 mode, s32 position);
void Music_Stop();
// Stops the music and forgets its module (Mod_Load calls it before freeing).
void Music_DetachModule();
void Music_Pause();
void Music_Resume();
void Music_SetVolume(s32 volume);  // 0..127
s32 Music_GetVolume();
bool Music_IsPlaying();
bool Music_IsPaused();
u8 Music_GetState();
void Music_SetTempo(s32 tempo);
s32 Music_GetTempo();
void Music_SetSpeed(s32 speed);
s32 Music_GetSpeed();
u32 Music_GetTotalTicks();
// Position, for tests and tools: order position, row, tick within the row.
s32 Music_GetOrder();
s32 Music_GetRow();
s32 Music_GetTick();
// The tick length in frames for a tempo.
u32 Music_TickLength(s32 tempo);
void Music_SetCallback(MusicCallback callback);
// The voice of a module channel (0 when none).
u32 Music_GetChannelVoice(u32 channel);

// Instrument effects on the 6 extra channels: a note (1..96) of an
// instrument of the loaded module, at a volume 0..64 and pan -64..64, in
// the music group; a handle (1..6), 0 when all six are audible or the note
// cannot play. Their envelopes, fade-out and auto-vibrato step with the
// player's ticks whether music plays or not (ticks run while any of them
// sounds). Release is a key off: with a volume envelope the note fades out
// by the instrument's fade-out speed and ends; without one it ends at once.
// Unloading the module ends them.
u32 Music_PlayInstrument(u32 instrument, u32 note, s32 volume, s32 pan);
void Music_ReleaseInstrument(u32 handle);
void Music_StopInstrument(u32 handle);
// The voice of an instrument-effect handle (0 when it no longer sounds).
u32 Music_GetInstrumentVoice(u32 handle);
