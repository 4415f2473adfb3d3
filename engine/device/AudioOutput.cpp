/*
 * Routes the mixer's output either to an OpenAL stream or to an offline mode where the owner pulls
 * Mixer_Render itself, behind free functions over one static OutputState. On Resume, the OpenAL
 * variant primes a queue of four silent buffers. A worker thread then refills each buffer the
 * source has finished with, using Mixer_Render output and calling Sleep(15) between passes. The
 * OpenAL output takes MusicPlayer's lock for its state changes and for each refill, but joins the
 * worker without holding it. Output_Start replaces any running output and hands the new one the
 * stored gain.
 */
#include "engine/device/AudioOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/RMultithreading.h"
#include "engine/core/RTimer.h"
#include "engine/device/Mixer.h"
#include "engine/device/Module.h"
#include "engine/device/MusicPlayer.h"

namespace {

// Each buffer is 4000 bytes, which at 16-bit stereo is 1000 frames.
constexpr u32 kBuffers = 4;
constexpr u32 kBufferBytes = 4000;
constexpr ALint kAuxSends = 0x20003;  // ALC_MAX_AUXILIARY_SENDS

const char* AlcErrorText(ALCdevice* device) { return Output_ErrorText(s32(alcGetError(device))); }

// Streams Mixer_Render through one OpenAL source.
class OpenALOutput final : public AudioOutput {
 public:
  ~OpenALOutput() override { Shutdown(); }

  bool Start() override {
    // nullptr opens the default device.
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
      LogError(LOG_SOUND, "OpenAL Initialization failed (%s)", AlcErrorText(nullptr));
      LogError(LOG_SOUND, "Failed to initialize OpenAL");
      return false;
    }
    LogInfo(LOG_SOUND, "OpenAL Initialized");
    if (alcIsExtensionPresent(device_, "ALC_EXT_EFX")) {
      // An attribute list of pairs ended by 0, asking for four auxiliary sends.
      const ALCint attributes[] = {kAuxSends, 4, 0};
      context_ = alcCreateContext(device_, attributes);
      LogInfo(LOG_SOUND, "OpenAL: EFX Supported and Enabled.");
    } else {
      context_ = alcCreateContext(device_, nullptr);
      LogInfo(LOG_SOUND, "OpenAL: EFX isn't supported");
    }
    // A failed context is only logged and Start still returns true. While context_ is null, later
    // calls skip every source operation.
    if (!context_) LogError(LOG_SOUND, "OpenAL Context creation failed (%s)", AlcErrorText(device_));
    alcMakeContextCurrent(context_);
    {
      RMutexLock lock(MusicPlayer::GetLock());
      // Cleared so that the Resume below passes its active_ test and primes the queue.
      active_ = false;
      Mixer_SetSuspended(true);
      if (context_) {
        alGenBuffers(kBuffers, buffers_);
        alGenSources(1, &source_);
        // One error check judges both the buffers and the source. Without them, Resume, Refill and
        // the gain calls leave OpenAL alone.
        haveSource_ = alGetError() == AL_NO_ERROR;
        if (haveSource_) alSourcef(source_, AL_GAIN, gain_ / 127.0f);
      }
    }
    running_ = true;
    // If the thread cannot be created, running_ stays false and nothing ever refills the queue.
    if (!thread_.Create(&OpenALOutput::StreamThread, 40, 8192, reinterpret_cast<uintptr_t>(this), 0, "mixer"))
      running_ = false;
    Resume();
    thread_.Resume();
    return true;
  }

  void Resume() override {
    RMutexLock lock(MusicPlayer::GetLock());
    if (active_ || !device_) return;
    active_ = true;
    Mixer_SetSuspended(false);
    if (!context_) return;
    alcMakeContextCurrent(context_);
    CheckAlc();
    alcProcessContext(context_);
    CheckAlc();
    if (!haveSource_) return;
    // The queue starts with silence so the source has something to play until Refill replaces
    // processed buffers with mixed audio.
    static const u8 silence[kBufferBytes] = {};
    for (ALuint b : buffers_) alBufferData(b, AL_FORMAT_STEREO16, silence, kBufferBytes, MIXER_RATE);
    alSourceQueueBuffers(source_, kBuffers, buffers_);
    alSourcef(source_, AL_GAIN, gain_ / 127.0f);
    alSourcePlay(source_);
    CheckAl();
  }

  void Suspend() override {
    RMutexLock lock(MusicPlayer::GetLock());
    if (!active_) return;
    active_ = false;
    Mixer_SetSuspended(true);
    if (!context_) return;
    if (haveSource_) {
      alSourceStop(source_);
      // Setting the buffer to 0 on a stopped source unqueues every buffer, so the next Resume can
      // queue all four again.
      alSourcei(source_, AL_BUFFER, 0);
    }
    alcMakeContextCurrent(nullptr);
    alcSuspendContext(context_);
  }

  void Shutdown() override {
    if (!device_) return;
    Suspend();
    Mod_Load(nullptr);
    running_ = false;
    // running_ is cleared first so StreamThread leaves its loop. The join happens before the lock
    // is taken, because Refill takes the same lock.
    if (thread_.IsCreated()) thread_.Join();
    RMutexLock lock(MusicPlayer::GetLock());
    if (context_) {
      alcMakeContextCurrent(context_);
      if (haveSource_) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        alDeleteBuffers(kBuffers, buffers_);
      }
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    alcCloseDevice(device_);
    context_ = nullptr;
    // Clearing device_ makes a second Shutdown, such as the one from the destructor, return at
    // once.
    device_ = nullptr;
    haveSource_ = false;
  }

  void SetGain(s32 gain) override {
    RMutexLock lock(MusicPlayer::GetLock());
    // The range 0..127 maps to AL_GAIN 0..1 by division by 127.
    gain_ = std::clamp(gain, 0, 127);
    if (haveSource_ && active_) alSourcef(source_, AL_GAIN, gain_ / 127.0f);
  }

  s32 GetGain() const override {
    RMutexLock lock(MusicPlayer::GetLock());
    if (haveSource_ && active_) {
      ALfloat g = 0;
      alGetSourcef(source_, AL_GAIN, &g);
      // Converted back by truncation, so a gain of 0.5 gives 63.
      if (alGetError() == AL_NO_ERROR) return s32(g * 127.0f);
    }
    return gain_;
  }

 private:
  static void CheckAl() {
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) LogError(LOG_SOUND, "Error buffering: %s", Output_ErrorText(s32(e)));
  }
  void CheckAlc() {
    const ALCenum e = alcGetError(device_);
    if (e != ALC_NO_ERROR) LogError(LOG_SOUND, "Error buffering: %s", Output_ErrorText(s32(e)));
  }

  // One pass: refill the processed buffers and restart a starved source.
  void Refill() {
    RMutexLock lock(MusicPlayer::GetLock());
    if (!active_ || !haveSource_) return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    u8 pcm[kBufferBytes];
    // Each finished buffer is unqueued, filled with the next 4000 mixed bytes and queued at the
    // back, keeping four in flight.
    while (processed-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source_, 1, &b);
      Mixer_Render(pcm, kBufferBytes);
      alBufferData(b, AL_FORMAT_STEREO16, pcm, kBufferBytes, MIXER_RATE);
      alSourceQueueBuffers(source_, 1, &b);
      CheckAl();
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source that runs dry stops. Replaying it while buffers are queued resumes the stream
    // instead of leaving it silent.
    if (state != AL_PLAYING) {
      LogWarning(LOG_SOUND, "Error sound restore: state: %x", unsigned(state));
      ALint queued = 0;
      alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
      if (queued > 0) alSourcePlay(source_);
    }
  }

  static u32 StreamThread(uintptr_t arg) {
    OpenALOutput* self = reinterpret_cast<OpenALOutput*>(arg);
    // running_ is atomic because Shutdown writes it from another thread while this loop reads it.
    while (self->running_ && !RThread::StopRequested()) {
      self->Refill();
      RTimer::Sleep(15);
    }
    return 0;
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint buffers_[kBuffers] = {};
  ALuint source_ = 0;
  bool haveSource_ = false;
  bool active_ = false;
  std::atomic<bool> running_{false};
  s32 gain_ = 127;
  RThread thread_;
};

// No device: the owner pulls Mixer_Render itself.
class OfflineOutput final : public AudioOutput {
 public:
  bool Start() override {
    // With no device to open, starting only unsuspends the mixer and always succeeds.
    Mixer_SetSuspended(false);
    active_ = true;
    return true;
  }
  void Suspend() override {
    active_ = false;
    Mixer_SetSuspended(true);
  }
  void Resume() override {
    active_ = true;
    Mixer_SetSuspended(false);
  }
  void Shutdown() override {
    Suspend();
    Mod_Load(nullptr);
  }
  // The gain is only stored; this class never applies it.
  void SetGain(s32 gain) override { gain_ = std::clamp(gain, 0, 127); }
  s32 GetGain() const override { return gain_; }

 private:
  bool active_ = false;
  s32 gain_ = 127;
};

struct OutputState {
  // Output_Select only records the kind. Output_Start takes its own kind argument.
  AudioOutputKind kind = AudioOutputKind::OpenAL;
  std::unique_ptr<AudioOutput> output;
  s32 gain = 127;  // kept while no output is started
  bool active = false;
};

OutputState& O() {
  static OutputState s;
  return s;
}

}  // namespace

void Output_Select(AudioOutputKind kind) { O().kind = kind; }
AudioOutputKind Output_Selected() { return O().kind; }

void Output_Start(AudioOutputKind kind) {
  // Shuts down before taking the lock, because Output_Shutdown takes the lock itself and joins the
  // old worker without it.
  Output_Shutdown();
  RMutexLock lock(MusicPlayer::GetLock());
  OutputState& o = O();
  if (kind == AudioOutputKind::OpenAL)
    o.output.reset(new OpenALOutput);
  else
    o.output.reset(new OfflineOutput);
  // Set before Start, because the OpenAL output applies gain_ when Start creates its source.
  o.output->SetGain(o.gain);
  // False only for OpenAL, and only when no device opens.
  o.active = o.output->Start();
}

bool Output_IsStarted() {
  RMutexLock lock(MusicPlayer::GetLock());
  return O().output != nullptr;
}

bool Output_IsActive() {
  RMutexLock lock(MusicPlayer::GetLock());
  return O().output && O().active;
}

void Output_Suspend() {
  RMutexLock lock(MusicPlayer::GetLock());
  if (!O().output) return;
  O().output->Suspend();
  O().active = false;
}

void Output_Resume() {
  RMutexLock lock(MusicPlayer::GetLock());
  if (!O().output) return;
  O().output->Resume();
  O().active = true;
}

void Output_Shutdown() {
  std::unique_ptr<AudioOutput> out;
  {
    RMutexLock lock(MusicPlayer::GetLock());
    // Moving the pointer out under the lock makes Output_IsStarted and the gain calls see no
    // output before the old one is torn down.
    out = std::move(O().output);
    O().active = false;
  }
  // The mixer thread takes the player's lock: join it without holding it.
  if (out) out->Shutdown();
}

void Output_SetGain(s32 gain) {
  RMutexLock lock(MusicPlayer::GetLock());
  // The clamped gain is kept even without an output, ready for the next Output_Start.
  O().gain = std::clamp(gain, 0, 127);
  if (O().output) O().output->SetGain(O().gain);
}

s32 Output_GetGain() {
  RMutexLock lock(MusicPlayer::GetLock());
  return O().output ? O().output->GetGain() : O().gain;
}

const char* Output_ErrorText(s32 code) {
  switch (code) {
    case 0:
      // 0 is the no-error value of both AL and ALC, and gives an empty text.
      return "";
    case AL_INVALID_NAME:
      return "Invalid Name parameter";
    case AL_INVALID_ENUM:
      return "Invalid Enum parameter";
    case AL_INVALID_VALUE:
      return "Invalid parameter Value";
    case AL_INVALID_OPERATION:
      return "Illegal call";
    case AL_OUT_OF_MEMORY:
      return "Out of memory";
    default: {
      // A shared buffer: each unknown code overwrites the text returned for the previous one.
      static char text[32];
      std::snprintf(text, sizeof text, "Unknown OpenAL error 0x%04x", unsigned(code));
      return text;
    }
  }
}
