#pragma once
// The audio output: where Mixer_Render's stream goes.
//
// Two outputs stand behind one interface. The OpenAL output opens the
// default device (with EFX attributes when "ALC_EXT_EFX" is there), streams
// through one source fed by four queued 4000-byte buffers of 16-bit stereo at
// 32000 Hz, refilled by a mixer thread (RThread, priority 40) every 15 ms
// under the player's lock. The offline output has no device and no thread:
// its owner pulls Mixer_Render itself (tests, tools, benchmarks).
//
// MusicPlayer::Init starts the output chosen by Output_Select (OpenAL unless
// told otherwise). A device that fails to open leaves the output silent;
// every voice operation still works.
#include "engine/core/Types.h"

enum class AudioOutputKind : u8 { OpenAL, Offline };

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // False when no device could be opened (the output is then silent).
  virtual bool Start() = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual void Shutdown() = 0;
  virtual void SetGain(s32 gain) = 0;  // 0..127
  virtual s32 GetGain() const = 0;
};

// The output MusicPlayer::Init starts next (OpenAL by default).
void Output_Select(AudioOutputKind kind);
AudioOutputKind Output_Selected();
// True once MusicPlayer::Init started an output and until Output_Shutdown.
bool Output_IsStarted();
// True while the output streams (started and not suspended).
bool Output_IsActive();
void Output_Suspend();
void Output_Resume();
// Suspends, frees the module, ends the mixer thread and closes the device.
// Called without holding the player's lock (the mixer thread takes it).
void Output_Shutdown();
// Whole output's gain 0..127 (larger values clamp): gain / 127 of the source.
void Output_SetGain(s32 gain);
// The gain x 127, truncated.
s32 Output_GetGain();

// The text of an OpenAL error code: "" for 0, the five standard codes by
// name, others "Unknown OpenAL error 0x%04x".
const char* Output_ErrorText(s32 code);

// Starts the output of the kind given (used by MusicPlayer::Init), shutting
// down one started before; called without holding the player's lock.
void Output_Start(AudioOutputKind kind);
