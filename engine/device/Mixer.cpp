/*
 * Mixes 32 voices held in one static table into interleaved 16-bit stereo, in passes of up to 1024
 * frames through 32-bit accumulators. The Voice_* calls change the table by handle and
 * Mixer_Render reads it, each under the music player's mutex, so no change lands in the middle of
 * a pass. Render splits its output at tick boundaries: it mixes up to framesLeft frames, calls the
 * tick handler, then reloads framesLeft from tickLength. A stopped voice keeps mixing as a short
 * linear ramp from its current sample to zero before it is freed.
 */
#include "engine/device/Mixer.h"

#include <algorithm>
#include <cstring>

#include "engine/device/MusicPlayer.h"
#include "engine/device/Sample.h"

namespace {

// Sets the size of accL and accR; Mix splits any longer request into passes of this size.
constexpr u32 kChunk = 1024;       // frames mixed per accumulator pass
constexpr u32 kRampFrames = 128;   // de-click length
constexpr u32 kInitialFramesLeft = 32768;

// A ramping voice has handle 0, so Find no longer reaches it. MixChunk still mixes it while its
// state stays playing.
struct Voice {
  const Sample* sample = nullptr;
  const void* data = nullptr;
  bool twoByte = false;
  u8 state = VOICE_FREE;
  u8 volume = 0;
  s8 pan = 0;
  u8 group = VOICE_GROUP_SFX;
  u8 loopType = SAMPLE_LOOP_NONE;
  bool ramp = false;
  u32 length = 0;
  u32 loopStart = 0;
  u32 loopLength = 0;
  s64 pos = 0;  // 16.16 sample position
  s32 step = 0;  // 16.16 samples per frame, negative while going backwards
  u32 rate = 0;
  u32 handle = 0;
  s32 gainL = 0, gainR = 0;
  u32 rampLeft = 0;
  s32 rampLevel = 0;  // 1/128 sample units, centred
  s32 rampSlope = 0;
};

struct MixerState {
  Voice voices[MIXER_VOICES];
  u32 counter = 0;
  s32 groupVolume[2] = {128, 128};
  bool stereo = true;
  bool suspended = false;
  MixerTickHandler tick = nullptr;
  u32 tickLength = 640;
  u32 framesLeft = kInitialFramesLeft;
  s32 accL[kChunk];
  s32 accR[kChunk];
};

MixerState& M() {
  static MixerState s;
  return s;
}

RMutex& Lock() { return MusicPlayer::GetLock(); }

// The low byte of a handle is the voice index, and the full compare rejects a stale handle. Handle
// 0x305 names voice 5, but once voice 5 restarts as 0x405, 0x305 finds nothing.
Voice* Find(u32 handle) {
  if (!handle) return nullptr;
  const u32 idx = handle & 255;
  if (idx >= MIXER_VOICES) return nullptr;
  Voice& v = M().voices[idx];
  return v.handle == handle ? &v : nullptr;
}

// With group volume 128, volume 127 and pan 0, g is 16256 and both gains are 127. At pan 64 left
// is 0 and right is (128 x 16256) >> 13 = 254.
void ComputeGains(Voice& v) {
  MixerState& m = M();
  const s32 pan = m.stereo ? v.pan : 0;
  const s32 g = m.groupVolume[v.group & 1] * s32(v.volume);
  v.gainL = (64 * g - pan * g) >> 13;
  v.gainR = (64 * g + pan * g) >> 13;
}

// Rate 32000 gives 65536 (one sample a frame) and 16000 gives 32768. The clamp keeps a huge rate
// from overflowing s32.
s32 StepFor(u32 rate) { return s32(std::min<u64>((u64(rate) << 16) / MIXER_RATE, 0x7FFFFFFF)); }

void FreeVoice(Voice& v) {
  v.state = VOICE_FREE;
  v.handle = 0;
  v.ramp = false;
  v.sample = nullptr;
  v.data = nullptr;
}

// The current sample of a voice, centred, in two-byte scale.
s32 CurrentSample(const Voice& v) {
  const u32 i = u32(v.pos >> 16);
  if (!v.data || i >= v.length + SAMPLE_PAD) return 0;
  if (v.twoByte) return static_cast<const s16*>(v.data)[i];
  return (s32(static_cast<const u8*>(v.data)[i]) - 128) * 256;
}

// Interpolates between d[i] and d[i+1] by the 16-bit fraction, so it reads one sample past i. For
// one-byte data, 100 and 200 at fraction 0x8000 give 150, then (150 - 128) x 256 = 5632.
template <bool kTwoByte>
inline void MixRun(const Voice& v, s64 pos, s32 step, u32 n, s32* L, s32* R) {
  const s32 gl = v.gainL, gr = v.gainR;
  if (kTwoByte) {
    const s16* d = static_cast<const s16*>(v.data);
    for (u32 k = 0; k < n; ++k) {
      const u32 i = u32(pos >> 16);
      const s32 f = s32(pos & 0xFFFF);
      const s32 s0 = d[i];
      const s32 s = s0 + s32((s64(d[i + 1] - s0) * f) >> 16);
      L[k] += s * gl;
      R[k] += s * gr;
      pos += step;
    }
  } else {
    const u8* d = static_cast<const u8*>(v.data);
    for (u32 k = 0; k < n; ++k) {
      const u32 i = u32(pos >> 16);
      const s32 f = s32(pos & 0xFFFF);
      const s32 s0 = d[i];
      const s32 s = ((s0 + (((s32(d[i + 1]) - s0) * f) >> 16)) - 128) * 256;
      L[k] += s * gl;
      R[k] += s * gr;
      pos += step;
    }
  }
}

// Advances (and, when audible, mixes) one playing voice over n frames.
// Returns whether it added anything.
bool MixVoice(Voice& v, u32 n, s32* L, s32* R) {
  // rampLevel starts at s x 128 and falls by s each frame, so s >> 7 steps from s down to 1 and
  // the level reaches 0 after exactly 128 frames. Returning true keeps the chunk from being
  // zeroed.
  if (v.ramp) {
    const u32 run = std::min(n, v.rampLeft);
    for (u32 k = 0; k < run; ++k) {
      const s32 s = v.rampLevel >> 7;
      L[k] += s * v.gainL;
      R[k] += s * v.gainR;
      v.rampLevel += v.rampSlope;
    }
    v.rampLeft -= run;
    if (v.rampLeft == 0) FreeVoice(v);
    return true;
  }
  // A silent voice still advances its position, so it stays in time when its volume comes back.
  const bool audible = v.volume != 0 && (v.gainL | v.gainR) != 0;
  const s64 endFixed = s64(v.length) << 16;
  const s64 startFixed = s64(v.loopStart) << 16;
  const s64 loopFixed = s64(v.loopLength) << 16;
  u32 o = 0;
  while (o < n) {
    const u32 remaining = n - o;
    u32 run;
    if (v.step >= 0) {
      if (v.pos >= endFixed) {
        if (v.loopType == SAMPLE_LOOP_FORWARD) {
          // With length 1000 and loop length 200 the loop starts at 800, so a position of 1003.5
          // wraps to 803.5. The modulo also covers an overshoot longer than the loop.
          v.pos = startFixed + (v.pos - endFixed) % loopFixed;
        } else if (v.loopType == SAMPLE_LOOP_PINGPONG) {
          // Mirror about the last sample, so that it plays once per turn.
          v.pos = std::max(startFixed, 2 * (endFixed - 65536) - v.pos);
          v.step = -v.step;
        } else {
          // An unlooped voice frees itself at its end. It returns audible, because it may have
          // mixed frames earlier in this call.
          FreeVoice(v);
          return audible;
        }
        continue;
      }
      if (v.step == 0) {
        run = remaining;
      } else {
        // Rounds up so that the run reaches the end. From 999.0 at step 1.5 this gives (65536 +
        // 98304 - 1) / 98304 = 1 frame, which leaves the position at 1000.5.
        const s64 frames = (endFixed - v.pos + v.step - 1) / v.step;
        run = u32(std::min<s64>(frames, remaining));
      }
    } else {
      if (v.pos < startFixed) {
        // Mirror about the loop start.
        v.pos = std::min(endFixed - 65536, 2 * startFixed - v.pos);
        v.step = -v.step;
        continue;
      }
      // The + 1 counts the frame at the loop start itself. From start + 2.0 at step -1.0 this
      // gives 3 frames, which leave the position at start - 1.0, and the mirror then gives start +
      // 1.0.
      const s64 frames = (v.pos - startFixed) / -s64(v.step) + 1;
      run = u32(std::min<s64>(frames, remaining));
    }
    if (audible) {
      if (v.twoByte)
        MixRun<true>(v, v.pos, v.step, run, L + o, R + o);
      else
        MixRun<false>(v, v.pos, v.step, run, L + o, R + o);
    }
    // Advances whether or not the run was mixed.
    v.pos += s64(v.step) * run;
    o += run;
  }
  return audible;
}

// Shifting the sum right by 9 scales it down. One voice at sample 32767 and gain 254 sums to
// 8322818, which gives 16255, about half of full scale.
void MixChunk(s16* out, u32 n) {
  MixerState& m = M();
  std::memset(m.accL, 0, n * sizeof(s32));
  std::memset(m.accR, 0, n * sizeof(s32));
  bool any = false;
  for (Voice& v : m.voices)
    if (v.state == VOICE_PLAYING) any |= MixVoice(v, n, m.accL, m.accR);
  if (!any) {
    // 4 bytes per frame: two s16 values.
    std::memset(out, 0, n * 4);
    return;
  }
  for (u32 k = 0; k < n; ++k) {
    out[2 * k] = s16(std::clamp(m.accL[k] >> 9, -32767, 32767));
    out[2 * k + 1] = s16(std::clamp(m.accR[k] >> 9, -32767, 32767));
  }
}

void Mix(s16* out, u32 frames) {
  while (frames) {
    const u32 n = std::min(frames, kChunk);
    MixChunk(out, n);
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace

u32 Voice_Play(const Sample* sample, u32 hint, u32 rate, u32 params, u32 channel) {
  RMutexLock lock(Lock());
  if (!sample) return 0;
  const void* data = channel ? sample->data2 : sample->data;
  if (!data) return 0;
  MixerState& m = M();
  s32 idx = -1;
  // The hint's voice only comes out free when it stopped without a ramp. Otherwise the search
  // below picks another voice.
  if (hint) {
    Voice_Stop(hint);
    const u32 h = hint & 255;
    if (h < MIXER_VOICES && m.voices[h].state == VOICE_FREE) idx = s32(h);
  }
  if (idx < 0)
    for (u32 i = 0; i < MIXER_VOICES; ++i)
      if (m.voices[i].state == VOICE_FREE) {
        idx = s32(i);
        break;
      }
  // All voices busy: a voice fading out after a stop gives way (the one
  // nearest its end), so that 32 channels that all start new notes at once
  // still sound.
  if (idx < 0)
    for (u32 i = 0; i < MIXER_VOICES; ++i)
      if (m.voices[i].ramp && (idx < 0 || m.voices[i].rampLeft < m.voices[idx].rampLeft)) idx = s32(i);
  // No free voice and no fading voice.
  if (idx < 0) return 0;
  Voice& v = m.voices[idx];
  v = Voice();
  u32 handle;
  // Skips 0, which only comes up for index 0 when the counter times 256 wraps to zero.
  do handle = ++m.counter * 256u + u32(idx);
  while (handle == 0);
  v.sample = sample;
  v.data = data;
  v.twoByte = sample->IsTwoByte();
  v.length = sample->header.length;
  v.loopType = sample->EffectiveLoopType();
  v.loopLength = v.loopType ? sample->header.loopLength : 0;
  // The loop always ends at the sample's end.
  v.loopStart = v.length - v.loopLength;
  v.state = VOICE_PLAYING;
  // Volume is in the low byte, capped at 127. Bit 8 is the group and the top byte is a signed pan.
  v.volume = u8(std::min<u32>(params & 0xFF, 127));
  v.group = u8((params >> 8) & 1);
  v.pan = s8(std::clamp<s32>(s8(params >> 24), -64, 64));
  v.rate = rate;
  v.step = StepFor(rate);
  v.handle = handle;
  ComputeGains(v);
  return handle;
}

bool Voice_Stop(u32 handle) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  if (!v) return false;
  // Only a playing voice that is not already fading and is above volume 5 fades; any other is
  // freed at once. Clearing the handle makes the caller's handle stale immediately.
  if (v->state == VOICE_PLAYING && !v->ramp && v->volume > 5) {
    const s32 s = CurrentSample(*v);
    v->ramp = true;
    v->rampLevel = s * 128;
    v->rampSlope = -s;
    v->rampLeft = kRampFrames;
    v->handle = 0;
  } else {
    FreeVoice(*v);
  }
  return true;
}

bool Voice_SetRate(u32 handle, u32 rate) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  if (!v) return false;
  v->rate = rate;
  // Keeps the sign, so a ping-pong voice keeps its direction.
  v->step = v->step < 0 ? -StepFor(rate) : StepFor(rate);
  return true;
}

bool Voice_SetVolume(u32 handle, s32 volume) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  if (!v) return false;
  v->volume = u8(std::clamp(volume, 0, 127));
  ComputeGains(*v);
  return true;
}

bool Voice_SetPan(u32 handle, s32 pan) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  if (!v) return false;
  v->pan = s8(std::clamp(pan, -64, 64));
  ComputeGains(*v);
  return true;
}

bool Voice_SetPosition(u32 handle, u32 index) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  if (!v || index >= v->length) return false;
  v->pos = s64(index) << 16;
  // A backward voice placed before the loop start turns forward, so it plays on from the index
  // instead of being mirrored back into the loop.
  if (v->step < 0 && index < v->loopStart) v->step = -v->step;
  return true;
}

// Handle 0 matches every voice with a handle, so fading voices (handle 0) keep fading. Music
// voices are never paused here.
void Voice_Pause(u32 handle) {
  RMutexLock lock(Lock());
  for (Voice& v : M().voices)
    if ((handle == 0 ? v.handle != 0 : v.handle == handle) && v.state == VOICE_PLAYING &&
        v.group == VOICE_GROUP_SFX)
      v.state = VOICE_SFX_PAUSED;
}

void Voice_Resume(u32 handle) {
  RMutexLock lock(Lock());
  for (Voice& v : M().voices)
    if ((handle == 0 ? v.handle != 0 : v.handle == handle) && v.state == VOICE_SFX_PAUSED)
      v.state = VOICE_PLAYING;
}

bool Voice_IsPlaying(u32 handle) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  // A paused sound effect counts as playing.
  return v && v->group == VOICE_GROUP_SFX && v->state != VOICE_FREE;
}

bool Voice_IsActive(u32 handle) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  return v && v->state != VOICE_FREE;
}

u32 Voice_GetRate(u32 handle) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  return v ? v->rate : 0;
}

s32 Voice_GetVolume(u32 handle) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  return v ? v->volume : 0;
}

s32 Voice_GetPan(u32 handle) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  return v ? v->pan : 0;
}

u32 Voice_GetRemainingBytes(u32 handle) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  if (!v) return 0;
  const u32 i = u32(v->pos >> 16);
  // Counts from the position to the end whatever the direction. A two-byte voice of length 1000 at
  // index 400 gives 1200.
  return i < v->length ? (v->length - i) * (v->twoByte ? 2 : 1) : 0;
}

bool Voice_IsAudible(u32 handle) {
  RMutexLock lock(Lock());
  Voice* v = Find(handle);
  return v && v->volume > 0;
}

u8 Voice_GetState(u32 index) {
  RMutexLock lock(Lock());
  return index < MIXER_VOICES ? M().voices[index].state : u8(VOICE_FREE);
}

u32 Voice_GetHandle(u32 index) {
  RMutexLock lock(Lock());
  return index < MIXER_VOICES ? M().voices[index].handle : 0;
}

// A non-free state is applied only to a voice in use, so a free voice with no data never starts
// playing.
void Voice_SetState(u32 index, u8 state) {
  RMutexLock lock(Lock());
  if (index >= MIXER_VOICES) return;
  Voice& v = M().voices[index];
  if (state == VOICE_FREE)
    FreeVoice(v);
  else if (v.state != VOICE_FREE)
    v.state = state;
}

void Voice_Free(u32 index) { Voice_SetState(index, VOICE_FREE); }

// Matches by pointer and frees fading voices too, without a ramp.
void Voice_ForgetSample(const Sample* sample) {
  RMutexLock lock(Lock());
  if (!sample) return;
  for (Voice& v : M().voices)
    if (v.sample == sample) FreeVoice(v);
}

// Recomputes the whole group, fading voices included, since the ramp mixes with these gains.
void Mixer_SetMusicVolume(s32 volume) {
  RMutexLock lock(Lock());
  M().groupVolume[VOICE_GROUP_MUSIC] = std::clamp(volume, 0, 128);
  for (Voice& v : M().voices)
    if (v.group == VOICE_GROUP_MUSIC) ComputeGains(v);
}

void Mixer_SetSfxVolume(s32 volume) {
  RMutexLock lock(Lock());
  M().groupVolume[VOICE_GROUP_SFX] = std::clamp(volume, 0, 128);
  for (Voice& v : M().voices)
    if (v.group == VOICE_GROUP_SFX) ComputeGains(v);
}

s32 Mixer_GetMusicVolume() {
  RMutexLock lock(Lock());
  return M().groupVolume[VOICE_GROUP_MUSIC];
}

s32 Mixer_GetSfxVolume() {
  RMutexLock lock(Lock());
  return M().groupVolume[VOICE_GROUP_SFX];
}

void Mixer_SetStereo(bool stereo) {
  RMutexLock lock(Lock());
  M().stereo = stereo;
  for (Voice& v : M().voices) ComputeGains(v);
}

bool Mixer_IsStereo() {
  RMutexLock lock(Lock());
  return M().stereo;
}

// With framesLeft 100, tickLength 640 and 1024 bytes (256 frames), it mixes 100, ticks, mixes 156
// and leaves framesLeft at 484. When framesLeft equals the request, the tick falls at the end of
// the call. Without a handler, framesLeft counts down to 0 and stays there.
void Mixer_Render(void* output, u32 bytes) {
  RMutexLock lock(Lock());
  MixerState& m = M();
  if (m.suspended || bytes < 4 || !output) return;
  s16* out = static_cast<s16*>(output);
  u32 frames = bytes / 4;
  while (frames) {
    if (!m.tick || m.framesLeft > frames) {
      Mix(out, frames);
      m.framesLeft = m.framesLeft > frames ? m.framesLeft - frames : 0;
      return;
    }
    const u32 n = m.framesLeft;
    Mix(out, n);
    out += 2 * n;
    frames -= n;
    m.tick();
    m.framesLeft = m.tickLength;
  }
}

void Mixer_SetSuspended(bool suspended) {
  RMutexLock lock(Lock());
  M().suspended = suspended;
}

bool Mixer_IsSuspended() {
  RMutexLock lock(Lock());
  return M().suspended;
}

void Mixer_SetTickHandler(MixerTickHandler handler) {
  RMutexLock lock(Lock());
  M().tick = handler;
}

void Mixer_SetTickLength(u32 frames) {
  RMutexLock lock(Lock());
  // At least 4 frames, so each tick is followed by some mixing.
  M().tickLength = std::max<u32>(frames, 4);
}

void Mixer_SetFramesLeft(u32 frames) {
  RMutexLock lock(Lock());
  M().framesLeft = frames;
}

u32 Mixer_GetFramesLeft() {
  RMutexLock lock(Lock());
  return M().framesLeft;
}

// Voices are wiped without ramps.
void Mixer_Reset() {
  RMutexLock lock(Lock());
  MixerState& m = M();
  for (Voice& v : m.voices) v = Voice();
  m.groupVolume[0] = m.groupVolume[1] = 128;
  m.stereo = true;
  m.suspended = false;
  m.tick = nullptr;
  m.tickLength = 640;
  m.framesLeft = kInitialFramesLeft;
}
