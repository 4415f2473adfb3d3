/*
 * Plays tracker modules and single instrument notes through the mixer's voices. Music_Play loads a
 * Module into one process-wide PlayerState and installs TickHandler. On each tick the handler
 * either decodes the next row (EntryNote, FirstTick, then EntryFinish for each entry) or runs the
 * later-tick effects, and in instrument mode it also steps envelopes, fade-out and auto-vibrato.
 * Each Channel keeps base and sounding values plus remembered effect parameters, and the helpers
 * push volume, pan and rate to its voice whenever they change. Six channels after the module's
 * serve Music_PlayInstrument and keep ticking without music; the public functions take the
 * recursive lock from MusicPlayer::GetLock first.
 */
#include "engine/device/MusicPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/Module.h"
#include "engine/device/Sample.h"

namespace {

// The Music_PlayInstrument handles 1 to 6 map to these channels, which sit after the module
// channels in PlayerState::ch.
constexpr u32 kInstrumentChannels = 6;
// Module channels occupy indices 0 to MODULE_MAX_CHANNELS-1, so StopPlaying and Music_Play can
// reset them without touching the instrument-effect channels.
constexpr u32 kChannels = MODULE_MAX_CHANNELS + kInstrumentChannels;

// ---------------------------------------------------------------------------
// Tables.

struct Tables {
  // One octave in 768 steps, each entry 2^(i/768) times a fixed base; LinearHz picks the octave
  // with a right shift, so 768 units higher doubles the rate.
  u32 linear[768];
  // Periods for notes 0 to 119, halving every 12 notes: amiga[0] is 27392 and amiga[12] is 13696.
  u16 amiga[120];
  // Multipliers in 1.15 fixed point for finetune steps -32 to 31; index 32 (step 0) is 32768, that
  // is 1.0.
  u16 finetune[64];
  // Four 64-step waveforms in -255..255, chosen by wave & 3: sine, a ramp that jumps from about
  // 247 to -255 at step 32, a square, and the fixed table below.
  s16 wave[4][64];
  Tables() {
    for (int i = 0; i < 768; ++i) linear[i] = u32(std::lround(8363.0 * 131072.0 * std::pow(2.0, i / 768.0)));
    for (int n = 0; n < 120; ++n) amiga[n] = u16(std::lround(27392.0 * std::pow(2.0, -n / 12.0)));
    amiga[109] = 51;
    amiga[112] = 43;
    // Step k scales a period by 2^(-k/384), so k = 32 would lower it by a full twelfth of an
    // octave; the table stops one step short of that.
    for (int k = -32; k < 32; ++k) finetune[k + 32] = u16(std::lround(32768.0 * std::pow(2.0, -k / 384.0)));
    static const s16 random[64] = {
        -28,  185,  162,  -32,  -161, 170, -222, -186, -177, -193, -2,   232,  -252, -133, 121,  -127,
        -131, -9,   -128, -28,  -23,  188, -144, -72,  201,  -49,  -22,  180,  -225, 152,  -232, -23,
        -254, 55,   -111, 148,  38,   241, 88,   -139, 167,  178,  -246, -219, 2,    232,  176,  220,
        70,   179,  245,  205,  198,  -227, -124, 202, -46,  -171, -168, 124,  -183, -61,  -143, 111};
    for (int i = 0; i < 64; ++i) {
      wave[0][i] = s16(std::lround(255.0 * std::sin(2.0 * M_PI * i / 64.0)));
      wave[1][i] = s16(std::lround(i < 32 ? 255.0 * i / 32.0 : 255.0 * (i - 64) / 32.0));
      wave[2][i] = s16(i < 32 ? 255 : -255);
      wave[3][i] = random[i];
    }
  }
};

// Built once on first use as a function-local static, so the pow and sin work runs only once.
const Tables& T() {
  static const Tables t;
  return t;
}

// 64 units per semitone and 768 per octave, offset by 24 semitones; finetune counts half units.
// Note 48, finetune 0 gives 72 * 64 = 4608.
s32 LinearPitch(s32 note, s32 finetune) { return (note + 24) * 64 + finetune / 2; }

// Negative pitches are treated as 0. For p = 4608: octave 6, shift 17, linear[0] >> 17 = 8363;
// note 0 (p = 1536) gives shift 21 and 522.
u32 LinearHz(s32 p) {
  if (p < 0) p = 0;
  const s32 octave = p / 768;
  const s32 shift = 23 - octave;
  const u32 v = T().linear[p % 768];
  return shift >= 0 ? (shift > 31 ? 0 : v >> shift) : v;
}

// The caller must keep note within 0..119. finetune >> 2 is clamped to -32..31 and the table
// product is scaled back by >> 15. Note 0 with finetune 0 gives 27392 * 32768 >> 15 = 27392. The
// result is never below 1.
s32 AmigaPitch(s32 note, s32 finetune) {
  const s32 k = std::clamp(finetune >> 2, -32, 31);
  return std::max<s32>(1, s32((u32(T().amiga[note]) * T().finetune[k + 32]) >> 15));
}

// A period below 1 counts as 1, so there is no division by zero; period 27392 gives 522.
u32 AmigaHz(s32 period) { return 14317456u / u32(std::max(period, 1)); }

// ---------------------------------------------------------------------------
// State.

struct Channel {
  // Handle from Voice_Play, 0 when the channel has no voice; its low 8 bits are the mixer slot
  // passed to Voice_Free and Voice_SetState.
  u32 voice = 0;
  // volume is the base 0..64 that slides change, curVolume what sounds after tremolo or tremor,
  // chanVolume a per-channel 0..64 scale; SendVolume multiplies all three with envVolume.
  s32 volume = 0, curVolume = 0, chanVolume = 64;
  // pan is the base in -64..64; curPan includes panbrello.
  s32 pan = 0, curPan = 0;
  u32 sampleOffset = 0;
  // volCmd keeps a volume-column byte of 0x61 or more so PerTick can run it on later ticks;
  // prevEffect lets ProcessRow tell when the effect changed.
  u8 effect = 0, param = 0, prevEffect = 0, volCmd = 0;
  // pitch is the slid value and sounding the one sent (pitch plus vibrato or glissando); target is
  // the tone-portamento goal, baseNote the arpeggio root, noteIndex the table index for Amiga
  // glissando.
  s32 baseNote = 0, pitch = 0, sounding = 0, target = 0, noteIndex = 0;
  const Sample* sample = nullptr;
  const ModuleInstrument* instrument = nullptr;
  // Effect memories: an effect given parameter 0 reuses the last nonzero one stored here.
  u8 volSlide = 0, fineVolSlide = 0, chanVolSlide = 0, panSlide = 0, porta = 0, finePorta = 0, extraFine = 0;
  u8 toneSpeed = 0;
  u8 vibPos = 0, vibSpeed = 0, vibDepth = 0, vibWave = 0;
  // When a retrig flag is set, a new note resets that waveform position.
  bool vibRetrig = true;
  u8 tremPos = 0, tremSpeed = 0, tremDepth = 0, tremWave = 0;
  bool tremRetrig = true;
  u8 panbPos = 0, panbSpeed = 0, panbDepth = 0, panbWave = 0;
  bool panbRetrig = false;
  u8 tremorCount = 0, tremorOn = 0, tremorOff = 0;
  u8 retrigParam = 0;
  bool glissando = false;
  bool noteStarted = false, fineDone = false, panFineDone = false;
  // The restore flags mark values bent by vibrato, arpeggio, tremor, tremolo or panbrello;
  // ProcessRow puts the base back once the effect changes. touched marks channels that had an
  // entry in the current row.
  bool restorePitch = false, restoreVolume = false, restorePan = false, touched = false;
  bool volumeSet = false;
  // Note delay.
  bool delayed = false;
  // Copy of the entry deferred by note delay until tick == param.
  ModuleEntry delayedEntry;
  // Instrument playback.
  bool active = false;
  // envState: 0 no volume envelope, 1 ended, 2 held at sustain, 3 running, 4 running after a key
  // off; 3 and 4 step the envelope. Node 255 means before the first point.
  u8 envState = 0, volNode = 255;
  // envLevel is 8.8 fixed point (64 << 8 is full); fadeLevel starts at 32767 and falls by the
  // instrument's fadeOut each tick after a key off.
  s32 envTick = 0, envNext = 0, envLevel = 0, fadeLevel = 32767;
  bool fadeOut = false;
  s32 envVolume = 64;
  u8 panEnvState = 0, panNode = 255;
  s32 panTick = 0, panNext = 0, panLevel = 0;
  s32 envPan = 0;
  // Grows by the instrument's vibratoSpeed each tick and is read >> 2, so the waveform moves a
  // quarter as fast.
  u32 autoVibPos = 0;
};

// Process-wide player state, reached through P(); the Music_* functions hold MusicPlayer::GetLock
// while they use it.
struct PlayerState {
  // Kept only to be handed out through MusicPlayer::AllocHook and FreeHook.
  MusicAllocHook alloc = std::malloc;
  MusicFreeHook free = std::free;
  MusicCallback callback = nullptr;
  u8 state = MUSIC_STOPPED;
  const Module* module = nullptr;
  // Flags MUSIC_LOOP, MUSIC_ONE_SONG and MUSIC_OVER as passed to Music_Play.
  u8 mode = 0;
  // speed is ticks per row and tick counts from 0 to speed-1; order indexes module->orders and
  // restart is where the song goes at its end.
  s32 speed = 6, tempo = 125, tick = 0, row = 0, order = 0, restart = 0;
  // 255 means no pending order jump and -1 no pending row break; ProcessRow applies both after the
  // row.
  s32 jump = 255, breakRow = -1;
  s32 loopRow = 0, loopCount = 0;
  bool loopJump = false;
  s32 globalVolume = 64;
  u8 globalSlide = 0;
  u32 totalTicks = 0;
  // 0..127, set by Music_SetVolume and combined in ApplyGroupVolume.
  s32 musicVolume = 127;
  // linear chooses pitch units (linear values or periods); firstTickSlides makes volume slides
  // also step on a row's first tick.
  bool instrumentMode = false, linear = true, firstTickSlides = false;
  Channel ch[kChannels];
  // Handles of the music voices paused while a MUSIC_OVER module plays; StopPlaying resumes them.
  std::vector<u32> held;  // voices held under a module played over the music
};

PlayerState& P() {
  static PlayerState s;
  return s;
}

// Codes raised here: 2 song end, 3 effect 36 with its parameter, 4 an order marker skipped, 5 end
// of a MUSIC_OVER module, 6 song looped.
void Event(s32 event, s32 value) {
  if (P().callback) P().callback(event, value);
}

// ---------------------------------------------------------------------------
// Voice helpers.

u32 HzOf(s32 pitch) { return P().linear ? LinearHz(pitch) : AmigaHz(pitch); }

// Handle 0 and voices that already ended are left alone; others are freed by their slot, the
// handle's low 8 bits.
void FreeVoice(u32 handle) {
  if (handle && Voice_IsActive(handle)) Voice_Free(handle & 255);
}

void StopChannel(Channel& c) {
  if (c.voice) Voice_Stop(c.voice);
  c.voice = 0;
}

// v = envVolume * chanVolume * curVolume >> 12, so 64 in all three gives 64. When the voice
// refuses the volume the channel forgets it and stops its instrument processing.
void SendVolume(Channel& c) {
  if (!c.voice) return;
  const s32 v = (c.envVolume * c.chanVolume * std::clamp(c.curVolume, 0, 64)) >> 12;
  if (!Voice_SetVolume(c.voice, v)) {
    c.voice = 0;
    c.active = false;
  }
}

void SendPan(Channel& c) {
  if (c.voice) Voice_SetPan(c.voice, std::clamp(c.envPan + c.curPan, -64, 64));
}

void SendFrequency(Channel& c, s32 value) {
  if (c.voice) Voice_SetRate(c.voice, HzOf(value));
}

void SendPitch(Channel& c) { SendFrequency(c, c.sounding); }

// Pitch slides in the musical sense: up raises the pitch. In Amiga mode the
// value is a period, which falls as the pitch rises; it stays at least 1.
void PitchUp(Channel& c, s32 amount) {
  // pitch and sounding move together, which also ends any vibrato offset.
  if (P().linear)
    c.pitch += amount;
  else
    c.pitch = std::max(1, c.pitch - amount);
  c.sounding = c.pitch;
  SendPitch(c);
}

// In linear mode a slide down to 0 or below silences the channel; in Amiga mode the period is
// capped at 0x7FFF.
void PitchDown(Channel& c, s32 amount) {
  if (P().linear) {
    c.pitch -= amount;
    if (c.pitch <= 0) {
      c.pitch = 0;
      c.sounding = 0;
      StopChannel(c);
      return;
    }
  } else {
    c.pitch = std::min(c.pitch + amount, 0x7FFF);
  }
  c.sounding = c.pitch;
  SendPitch(c);
}

// Changes the base volume, so tremolo or tremor in progress is overwritten as well.
void VolumeBy(Channel& c, s32 delta) {
  c.volume = std::clamp(c.volume + delta, 0, 64);
  c.curVolume = c.volume;
  SendVolume(c);
}

void PanBy(Channel& c, s32 delta) {
  c.pan = std::clamp(c.pan + delta, -64, 64);
  c.curPan = c.pan;
  SendPan(c);
}

// Module volume times global volume times music volume, >> 13: 128 * 64 * 127 >> 13 = 127. With no
// module it is musicVolume itself. The mixer gets at most 128.
void ApplyGroupVolume() {
  PlayerState& p = P();
  s32 v = p.module ? (s32(p.module->volume) * p.globalVolume * p.musicVolume) >> 13 : (p.musicVolume * 8192) >> 13;
  Mixer_SetMusicVolume(std::min(v, 128));
}

// The mixer's tick length follows the tempo from Music_TickLength.
void SetTempo(s32 tempo) {
  P().tempo = tempo;
  Mixer_SetTickLength(Music_TickLength(tempo));
}

// wave & 3 and pos & 63 keep any byte within the table.
s32 Waveform(u8 wave, u32 pos) { return T().wave[wave & 3][pos & 63]; }

// ---------------------------------------------------------------------------
// Effects.

void VibratoStep(Channel& c) {
  // The offset is waveform * depth >> 7: with effect 20's depth of 16 the peak is 255 * 16 >> 7 =
  // 31 units, about half a semitone in linear mode. Only sounding changes, so pitch stays the
  // base.
  c.sounding = c.pitch + ((Waveform(c.vibWave, c.vibPos) * c.vibDepth) >> 7);
  c.vibPos = u8((c.vibPos + c.vibSpeed) & 63);
  c.restorePitch = true;
  SendPitch(c);
}

// The pitch moves 4 * toneSpeed per tick towards target and stops on it. With glissando a linear
// pitch sounds rounded to whole semitones (pitch 100 sounds as 128), and a period sounds as the
// nearest table entry.
void TonePortaStep(Channel& c) {
  const s32 speed = 4 * c.toneSpeed;
  if (c.pitch < c.target)
    c.pitch = std::min(c.pitch + speed, c.target);
  else if (c.pitch > c.target)
    c.pitch = std::max(c.pitch - speed, c.target);
  c.sounding = c.pitch;
  if (c.glissando && P().linear) {
    c.sounding = ((c.pitch + 32) / 64) * 64;
  } else if (c.glissando) {
    // The nearest period of the table, stepping the note index towards the slide.
    s32 best = c.noteIndex;
    // Only a strictly closer entry replaces the current one, so ties keep noteIndex.
    for (s32 n = 0; n < 120; ++n)
      if (std::abs(T().amiga[n] - c.pitch) < std::abs(T().amiga[best] - c.pitch)) best = n;
    c.noteIndex = best;
    c.sounding = T().amiga[best];
  }
  SendPitch(c);
}

// Volume slide of effects 6 and 7 on a later tick.
void VolumeSlideStep(Channel& c) {
  // A nonzero low nibble slides down by it and the high nibble is then ignored: 0x4A lowers the
  // volume by 10 each tick.
  const u8 m = c.volSlide;
  if (m & 0x0F)
    VolumeBy(c, -(m & 0x0F));
  else
    VolumeBy(c, m >> 4);
}

void Retrigger(Channel& c);

// The action of effect e (parameter x) on the first tick of a row.
void FirstTick(Channel& c, u8 e, u8 param) {
  // x is the high nibble of param and y the low one. Most effects store a nonzero param in a
  // memory and reuse it on 0; effects with later-tick work act in LaterTick.
  PlayerState& p = P();
  const u8 x = param >> 4, y = param & 15;
  switch (e) {
    case 1:
      // 1 sets speed, 2 tempo (only above 31), 3 either: 32 or more is a tempo, 1 to 31 a speed.
      if (param) p.speed = param;
      break;
    case 2:
      if (param > 31) SetTempo(param);
      break;
    case 3:
      if (param >= 32)
        SetTempo(param);
      else if (param)
        p.speed = param;
      break;
    case 4:
      // Applied after the row by ProcessRow.
      p.jump = param;
      break;
    case 5:
      // Read as decimal digits: param 0x12 breaks to row 12.
      p.breakRow = 10 * x + y;
      break;
    case 6:
    case 23:
    case 24: {
      if (param) c.volSlide = param;
      const u8 m = c.volSlide;
      c.fineDone = false;
      // Fine slides happen once here: 0x3F raises by 3 and 0xF3 lowers by 3; 0xFF counts as a
      // raise of 15. fineDone keeps effect 6 from sliding again on later ticks.
      if ((m & 0x0F) == 0x0F && (m >> 4)) {
        VolumeBy(c, m >> 4);
        c.fineDone = true;
      } else if ((m >> 4) == 0x0F && (m & 0x0F)) {
        VolumeBy(c, -(m & 0x0F));
        c.fineDone = true;
      }
      if (!c.fineDone && p.firstTickSlides) VolumeSlideStep(c);
      break;
    }
    case 7:
    case 49:
    case 50:
      // 7, 49 and 50 only remember the slide; LaterTick applies it.
      if (param) c.volSlide = param;
      break;
    case 8:
      if (param) c.fineVolSlide = param;
      VolumeBy(c, -c.fineVolSlide);
      break;
    case 9:
      if (param) c.fineVolSlide = param;
      VolumeBy(c, c.fineVolSlide);
      break;
    case 10:
    case 14:
      if (param) c.porta = param;
      break;
    case 11:
    case 15:
      if (param) c.porta = param;
      // 0xE? is an extra-fine slide of the low nibble and 0xF? a fine one of 4 times it, both done
      // once now: 0xF2 moves 8 units. LaterTick skips these forms.
      if ((c.porta & 0xF0) == 0xE0 || (c.porta & 0xF0) == 0xF0) {
        const s32 amount = (c.porta & 0xF0) == 0xE0 ? (c.porta & 15) : 4 * (c.porta & 15);
        if (e == 11)
          PitchUp(c, amount);
        else
          PitchDown(c, amount);
      }
      break;
    case 12:
      if (param) c.finePorta = param;
      PitchDown(c, 4 * c.finePorta);
      break;
    case 16:
      if (param) c.finePorta = param;
      PitchUp(c, 4 * c.finePorta);
      break;
    case 13:
      if (param) c.extraFine = param;
      PitchDown(c, c.extraFine);
      break;
    case 17:
      if (param) c.extraFine = param;
      PitchUp(c, c.extraFine);
      break;
    case 18:
      // volumeSet lets EntryFinish send the new volume when no note starts.
      c.volume = c.curVolume = std::min<s32>(param, 64);
      c.volumeSet = true;
      break;
    case 19:
      if (param) c.toneSpeed = param;
      break;
    case 20:
      // Effect 20 scales depth by 4; effect 31 stores it unscaled for finer vibrato.
      if (y) c.vibDepth = u8(4 * y);
      if (x) c.vibSpeed = x;
      break;
    case 31:
      if (y) c.vibDepth = y;
      if (x) c.vibSpeed = x;
      break;
    case 21:
      if (param) {
        // Counted in LaterTick: silence when tremorCount reaches tremorOn and sound again at
        // tremorOff, so x+1 ticks on and y+1 off. 0x21 gives on 3 and off 5.
        c.tremorOn = u8(x + 1);
        c.tremorOff = u8(x + y + 2);
      }
      break;
    case 25:
      c.chanVolume = std::min<s32>(param, 64);
      SendVolume(c);
      break;
    case 26:
      if (param) c.chanVolSlide = param;
      break;
    case 27:
      // 0x10 gives position 4096. A note starting this row gets the offset from StartVoice, so
      // only an already sounding voice is moved here.
      c.sampleOffset = u32(param) * 256;
      if (!c.noteStarted && c.voice) Voice_SetPosition(c.voice, c.sampleOffset);
      break;
    case 28: {
      if (param) c.panSlide = param;
      const u8 m = c.panSlide;
      c.panFineDone = false;
      // Fine pan slides move twice the nibble, once: 0x3F moves left by 6 and 0xF3 right by 6.
      if ((m & 0x0F) == 0x0F && (m >> 4)) {
        PanBy(c, -2 * (m >> 4));
        c.panFineDone = true;
      } else if ((m >> 4) == 0x0F && (m & 0x0F)) {
        PanBy(c, 2 * (m & 0x0F));
        c.panFineDone = true;
      }
      break;
    }
    case 29:
      if (param) c.retrigParam = param;
      // A new note on this row starts its voice anyway, so only a held note is retriggered here.
      if (!c.noteStarted) Retrigger(c);
      break;
    case 30:
      if (y) c.tremDepth = y;
      if (x) c.tremSpeed = x;
      break;
    case 32:
      p.globalVolume = std::min<s32>(param, 64);
      ApplyGroupVolume();
      break;
    case 33:
      if (param) p.globalSlide = param;
      break;
    case 34:
      // 0..128 maps to -64..64 (0x80 gives 64); higher values centre the pan.
      c.pan = c.curPan = param <= 128 ? param - 64 : 0;
      SendPan(c);
      break;
    case 35:
      if (y) c.panbDepth = y;
      if (x) c.panbSpeed = x;
      break;
    case 36:
      Event(3, param);
      break;
    case 37:
      c.glissando = param != 0;
      break;
    case 38:
      // Effects 38 to 40: the low two bits pick the waveform, and a value of 4 or more keeps the
      // position across new notes.
      c.vibWave = param & 3;
      c.vibRetrig = param < 4;
      break;
    case 39:
      c.tremWave = param & 3;
      c.tremRetrig = param < 4;
      break;
    case 40:
      c.panbWave = param & 3;
      c.panbRetrig = param < 4;
      break;
    case 43:
      // Param 0 marks the loop start. A count n jumps back n times, so the section plays n+1
      // times: with 2 the count goes 2, 1, then 0 without a jump.
      if (param == 0) {
        p.loopRow = p.row;
      } else {
        if (p.loopCount == 0) {
          p.loopCount = param;
          p.loopJump = true;
        } else if (--p.loopCount > 0) {
          p.loopJump = true;
        }
      }
      break;
    default:
      break;
  }
}

// The action of effect e on a later tick.
void LaterTick(Channel& c, u8 e, u8 param) {
  // Runs on ticks 1 to speed-1 of a row with the effect and param stored by ProcessRow.
  PlayerState& p = P();
  const u8 x = param >> 4, y = param & 15;
  switch (e) {
    // Effect 6 after a fine slide did its only step on the first tick.
    case 6:
      if (!c.fineDone) VolumeSlideStep(c);
      break;
    case 7:
      VolumeSlideStep(c);
      break;
    case 23:
      VolumeSlideStep(c);
      VibratoStep(c);
      break;
    case 49:
      VolumeSlideStep(c);
      VibratoStep(c);
      break;
    case 24:
    case 50:
      VolumeSlideStep(c);
      TonePortaStep(c);
      break;
    case 10:
      // 10 and 14 slide 4 * porta per tick with no fine forms; 11 and 15 leave their 0xE? and 0xF?
      // forms to FirstTick.
      PitchDown(c, 4 * c.porta);
      break;
    case 14:
      PitchUp(c, 4 * c.porta);
      break;
    case 11:
      if (c.porta < 0xE0) PitchUp(c, 4 * c.porta);
      break;
    case 15:
      if (c.porta < 0xE0) PitchDown(c, 4 * c.porta);
      break;
    case 19:
      TonePortaStep(c);
      break;
    case 20:
    case 31:
      VibratoStep(c);
      break;
    case 21:
      if (c.tremorOff) {
        ++c.tremorCount;
        if (c.tremorCount == c.tremorOn) {
          c.curVolume = 0;
          c.restoreVolume = true;
          SendVolume(c);
        } else if (c.tremorCount >= c.tremorOff) {
          c.curVolume = c.volume;
          c.tremorCount = 0;
          SendVolume(c);
        }
      }
      break;
    case 22: {
      // tick % 3 picks base, +x or +y semitones, capped at note 119; the rate uses the linear
      // formulas in either pitch mode. baseNote 48 with 0x47 plays 48, 52, 55.
      const s32 step = p.tick % 3;
      const s32 note = std::min(c.baseNote + (step == 1 ? x : step == 2 ? y : 0), 119);
      const s32 finetune = c.sample ? c.sample->header.finetune : 0;
      if (c.voice) Voice_SetRate(c.voice, LinearHz(LinearPitch(note, finetune)));
      c.restorePitch = true;
      break;
    }
    case 26:
      if (c.chanVolSlide & 0x0F)
        c.chanVolume = std::max(0, c.chanVolume - (c.chanVolSlide & 0x0F));
      else
        c.chanVolume = std::min(64, c.chanVolume + (c.chanVolSlide >> 4));
      SendVolume(c);
      break;
    case 28:
      if (!c.panFineDone) {
        if (c.panSlide & 0x0F)
          PanBy(c, 2 * (c.panSlide & 0x0F));
        else
          PanBy(c, -2 * (c.panSlide >> 4));
      }
      break;
    case 29: {
      // Interval 3 retriggers on ticks 3, 6 and so on.
      const u8 interval = c.retrigParam & 15;
      // An interval of 0 ticks retriggers nothing on later ticks.
      if (interval && p.tick % interval == 0) {
        const u8 vx = c.retrigParam >> 4;
        s32 v = c.volume;
        // vx 1..5 subtracts 1, 2, 4, 8 or 16 and 9..13 adds them; 6 scales by 342/512 (48 gives
        // 32), 7 halves, 14 times 1.5, 15 doubles; 0 and 8 keep the volume.
        if (vx >= 1 && vx <= 5) v -= 1 << (vx - 1);
        else if (vx == 6) v = (v * 342) >> 9;
        else if (vx == 7) v /= 2;
        else if (vx >= 9 && vx <= 13) v += 1 << (vx - 9);
        else if (vx == 14) v = v * 3 / 2;
        else if (vx == 15) v *= 2;
        c.volume = c.curVolume = std::clamp(v, 0, 64);
        Retrigger(c);
      }
      break;
    }
    case 30:
      // The offset is waveform * depth >> 6, so depth 15 reaches 255 * 15 >> 6 = 59.
      c.curVolume = std::clamp(c.volume + ((Waveform(c.tremWave, c.tremPos) * c.tremDepth) >> 6), 0, 64);
      c.tremPos = u8((c.tremPos + c.tremSpeed) & 63);
      c.restoreVolume = true;
      SendVolume(c);
      break;
    case 33:
      if (p.globalSlide & 0x0F)
        p.globalVolume = std::max(0, p.globalVolume - (p.globalSlide & 0x0F));
      else
        p.globalVolume = std::min(64, p.globalVolume + (p.globalSlide >> 4));
      ApplyGroupVolume();
      break;
    case 35:
      // The position is read >> 2, so panbrello moves through the waveform four times slower than
      // vibrato at the same speed.
      c.curPan = std::clamp(c.pan + ((Waveform(c.panbWave, c.panbPos >> 2) * c.panbDepth) >> 6), -64, 64);
      c.panbPos = u8(c.panbPos + c.panbSpeed);
      c.restorePan = true;
      SendPan(c);
      break;
    case 44:
      // Cut on tick param; param 0 is handled by ProcessRow, where it keeps the row's note from
      // starting.
      if (param && p.tick == param) {
        c.volume = c.curVolume = 0;
        SendVolume(c);
      }
      break;
    default:
      break;
  }
}

// Volume-column command on the first tick.
void VolumeFirst(Channel& c, u8 cmd, u8 v, bool effectParam) {
  // cmd is (byte - 0x60) >> 4: 0x61..0x6F give 0, 0x70 gives 1, and so on to 9 for 0xF0. Commands
  // 2 and 3 are fine slides done once here, 0 and 1 slide in VolumeLater. 0x85 lowers the volume
  // by 5 once.
  switch (cmd) {
    case 2:
      VolumeBy(c, -v);
      break;
    case 3:
      VolumeBy(c, v);
      break;
    case 4:
      c.vibSpeed = v;
      break;
    case 5:
      if (v) c.vibDepth = u8(4 * v);
      break;
    case 6:
      // v 0..15 spreads over -64..64: 0 gives -64, 8 gives 4, 15 gives 64.
      c.pan = c.curPan = ((v * 559360) >> 16) - 64;
      SendPan(c);
      break;
    case 9:
      // Sets a portamento speed of v * 16 only when the row's effect has a nonzero parameter.
      if (effectParam) c.toneSpeed = u8(v * 16);
      break;
    default:
      break;
  }
}

// Run by PerTick on later ticks with the command kept in volCmd.
void VolumeLater(Channel& c, u8 cmd, u8 v) {
  switch (cmd) {
    case 0:
      VolumeBy(c, -v);
      break;
    case 1:
      VolumeBy(c, v);
      break;
    case 5:
      VibratoStep(c);
      break;
    case 7:
      PanBy(c, -v);
      break;
    case 8:
      PanBy(c, v);
      break;
    case 9:
      // Takes the effect column's parameter as the portamento speed.
      if (c.param) c.toneSpeed = c.param;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Notes.

void StartEnvelopes(Channel& c) {
  // Bit 0 of an envelope's flags turns it on. The volume envelope starts at level 0 before its
  // first point; the pan envelope starts at 32 << 8, which ProcessInstrument turns into centre.
  // active is set when either envelope or auto-vibrato has work.
  const ModuleInstrument* in = c.instrument;
  if (!in) return;
  if (in->volume.flags & 1) {
    c.envState = 3;
    c.volNode = 255;
    c.envTick = 0;
    c.envNext = in->volume.tick[0];
    c.envLevel = 0;
    c.active = true;
  } else {
    c.envState = 0;
    c.envVolume = 64;
  }
  c.fadeLevel = 32767;
  c.fadeOut = false;
  if (in->pan.flags & 1) {
    c.panEnvState = 3;
    c.panNode = 255;
    c.panTick = 0;
    c.panNext = in->pan.tick[0];
    c.panLevel = 32 << 8;
    c.active = true;
  } else {
    c.panEnvState = 0;
    c.envPan = 0;
  }
  c.autoVibPos = 0;
  if (in->vibratoSpeed) c.active = true;
}

// The old handle is passed back so Voice_Play can reuse the voice. The start volume is chanVolume
// * volume >> 6 without the envelope; the next SendVolume adds it.
void StartVoice(Channel& c) {
  if (!c.sample) return;
  if (P().instrumentMode) StartEnvelopes(c);
  const s32 vol = (c.chanVolume * c.volume) >> 6;
  const s32 pan = std::clamp(c.envPan + c.curPan, -64, 64);
  c.voice = Voice_Play(c.sample, c.voice, HzOf(c.sounding), VoiceParams(u8(vol), VOICE_GROUP_MUSIC, s8(pan)));
  if (c.voice && c.sampleOffset) Voice_SetPosition(c.voice, c.sampleOffset);
}

void Retrigger(Channel& c) {
  // A channel whose voice ended is not restarted.
  if (!c.sample || !c.voice) return;
  StartVoice(c);
}

// Steps 2 to 4 of a row entry: instrument or sample, volume column, note.
// Returns true when a note started.
bool EntryNote(Channel& c, const ModuleEntry& e, bool holdNote) {
  // Entry order matters: the instrument resets volume and pan before the volume column can
  // override them, and the note comes last. Retrig positions reset to 32 in instrument mode, 0
  // otherwise.
  PlayerState& p = P();
  const Module& m = *p.module;
  c.volumeSet = false;
  c.noteStarted = false;
  bool instrumentGiven = false;
  // An instrument counts only with a note. In sample mode it indexes the sample table; in
  // instrument mode a key off ignores it, and notes 1 to 96 pick a sample through noteMap.
  if (e.hasNote && e.instrument) {
    const u32 k = e.instrument - 1u;
    if (!p.instrumentMode) {
      c.sample = k < MODULE_SAMPLE_TABLE ? Mod_GetSample(k) : nullptr;
      c.instrument = nullptr;
      if (c.sample) c.volume = c.curVolume = std::min<s32>(c.sample->header.volume, 64);
      c.volumeSet = true;
    } else if (e.note != 127) {
      instrumentGiven = true;
      c.instrument = k < m.instruments.size() ? &m.instruments[k] : nullptr;
      c.sample = (c.instrument && e.note >= 1 && e.note <= 96) ? Mod_GetSample(c.instrument->noteMap[e.note - 1])
                                                                 : nullptr;
      if (c.sample) {
        c.volume = c.curVolume = std::min<s32>(c.sample->header.volume, 64);
        c.pan = c.curPan = std::clamp<s32>(c.sample->header.pan, -64, 64);
      }
      c.volumeSet = true;
    }
  }
  if (e.hasVolume && e.volume) {
    const u8 v = e.volume;
    // 0x10 to 0x50 set volume 0 to 64 (0x60 is capped at 64); 0x61 and above are commands.
    if (v < 0x61) {
      // Bytes below 0x10 name no volume: they give 0.
      c.volume = c.curVolume = v < 0x10 ? 0 : std::min(v - 0x10, 64);
      c.volumeSet = true;
      c.volCmd = 0;
    } else {
      c.volCmd = v;
      VolumeFirst(c, u8((v - 0x60) >> 4), v & 15, c.param != 0);
    }
  } else {
    c.volCmd = 0;
  }
  if (!e.hasNote || !e.note || !c.sample) return false;
  // Key off: without a running envelope (state 0 or 1) the note stops now; held at sustain (2) it
  // resumes as 3, running it becomes 4; either way the fade-out starts.
  if (e.note == 127) {
    if (c.envState == 0 || c.envState == 1) {
      c.active = false;
      StopChannel(c);
    } else {
      c.envState = c.envState == 2 ? 3 : 4;
      c.fadeOut = true;
      if (c.panEnvState >= 2) c.panEnvState = c.panEnvState == 2 ? 3 : 4;
    }
    return false;
  }
  // A cut with param 0 keeps the note from starting.
  if (holdNote) return false;
  // Without an instrument in this entry the kept instrument remaps the new note to its sample;
  // e.note is at least 1 here.
  if (p.instrumentMode && !instrumentGiven && c.instrument) {
    c.sample = e.note <= 96 ? Mod_GetSample(c.instrument->noteMap[e.note - 1]) : nullptr;
    if (!c.sample) return false;
  }
  // Note 49 with relativeNote -1 becomes table index 47.
  const s32 note = s32(e.note) - 1 + c.sample->header.relativeNote;
  // A note beyond the tables plays nothing.
  if (note < 0 || note > 119) return false;
  const s32 finetune = c.sample->header.finetune;
  const s32 value = p.linear ? LinearPitch(note, finetune) : AmigaPitch(note, finetune);
  // With tone portamento the new note becomes the target and the old one keeps sounding.
  if (c.effect == 19 || c.effect == 24 || c.effect == 50) {
    c.target = value;
    return false;
  }
  c.noteIndex = note;
  c.baseNote = note;
  c.pitch = c.sounding = value;
  c.target = value;
  c.sampleOffset = 0;
  c.tremorCount = 0;
  c.noteStarted = true;
  if (c.vibRetrig) c.vibPos = u8(p.instrumentMode ? 32 : 0);
  if (c.tremRetrig) c.tremPos = u8(p.instrumentMode ? 32 : 0);
  if (c.panbRetrig) c.panbPos = u8(p.instrumentMode ? 32 : 0);
  return true;
}

// Called after FirstTick, so a set volume or sample offset on the same row reaches the new voice.
void EntryFinish(Channel& c) {
  if (!c.noteStarted) {
    if (c.volumeSet) {
      c.curVolume = c.volume;
      SendVolume(c);
    }
  } else {
    StartVoice(c);
  }
}

// ---------------------------------------------------------------------------
// Rows and orders.

const ModulePattern* CurrentPattern() {
  // Null when the order is outside the song or names a pattern the module lacks.
  PlayerState& p = P();
  if (!p.module || p.order < 0 || p.order >= p.module->songLength) return nullptr;
  const u8 pat = p.module->orders[p.order];
  return pat < p.module->patterns.size() ? &p.module->patterns[pat] : nullptr;
}

void StopPlaying(bool over);

// Moves to the next playable order; false when the music stopped.
bool AdvanceOrder() {
  // Order 254 is a marker: it is skipped with event 4, or with MUSIC_ONE_SONG counts as the song's
  // end. At the end the song either loops to restart with event 6 or stops. The guard ends a
  // restart that finds no playable order by stopping the music.
  PlayerState& p = P();
  const Module& m = *p.module;
  ++p.order;
  for (u32 guard = 0; guard < 1024; ++guard) {
    const bool atEnd = p.order < 0 || p.order >= m.songLength;
    if (atEnd || (m.orders[p.order] == 254 && (p.mode & MUSIC_ONE_SONG))) {
      p.order = p.restart;
      if (p.mode & MUSIC_LOOP) {
        Event(6, 0);
        if (p.order < m.songLength && m.orders[p.order] != 254) return true;
        ++guard;
        if (p.order >= m.songLength || guard > 512) break;
        continue;
      }
      StopPlaying(true);
      return false;
    }
    if (m.orders[p.order] == 254) {
      Event(4, 0);
      ++p.order;
      continue;
    }
    return true;
  }
  StopPlaying(true);
  return false;
}

// A missing pattern moves on to the next playable order first; a row beyond the pattern's length
// becomes row 0.
void ProcessRow() {
  PlayerState& p = P();
  const Module& m = *p.module;
  const ModulePattern* pat = CurrentPattern();
  if (!pat && !AdvanceOrder()) return;
  pat = CurrentPattern();
  if (!pat) return;
  if (p.row >= pat->rows) p.row = 0;

  const u8* r = Mod_FindRow(*pat, u32(p.row));
  ModuleEntry e;
  while (const u8* next = Mod_ReadEntry(r, e)) {
    r = next;
    // Entries for channels the module does not have are skipped.
    if (e.channel >= m.channels) continue;
    Channel& c = p.ch[e.channel];
    c.touched = true;
    c.prevEffect = c.effect;
    c.effect = e.hasEffect ? e.effect : 0;
    c.param = e.hasEffect ? e.param : 0;
    c.delayed = false;
    const bool cut = c.effect == 44 && c.param == 0;
    // Effect 45 with a nonzero param defers the whole entry to that tick; a param of speed or more
    // never arrives, so the entry is dropped. Without a note the effect does nothing.
    const bool delay = c.effect == 45 && c.param != 0 && e.hasNote;
    if (delay) {
      c.delayed = true;
      c.delayedEntry = e;
      continue;
    }
    EntryNote(c, e, cut);
    FirstTick(c, c.effect, c.param);
    EntryFinish(c);
  }
  // Channels without an entry lose their effect, so the restore below ends their vibrato, tremolo
  // or similar.
  for (u32 i = 0; i < m.channels; ++i) {
    Channel& c = p.ch[i];
    if (!c.touched) {
      c.prevEffect = c.effect;
      c.effect = 0;
      c.param = 0;
      c.volCmd = 0;
    }
    if ((c.restorePitch || c.restoreVolume || c.restorePan) && c.effect != c.prevEffect) {
      if (c.restorePitch) {
        c.sounding = c.pitch;
        SendPitch(c);
      }
      if (c.restoreVolume) {
        c.curVolume = c.volume;
        SendVolume(c);
      }
      if (c.restorePan) {
        c.curPan = c.pan;
        SendPan(c);
      }
      c.restorePitch = c.restoreVolume = c.restorePan = false;
    }
    c.touched = false;
  }

  // Advance.
  bool newPattern = false;
  if (p.jump != 255) {
    // AdvanceOrder adds one: jump 5 sets order 4 and lands on order 5.
    p.order = p.jump - 1;
    p.jump = 255;
    newPattern = true;
  }
  // A loop jump stays in this pattern unless an order jump is pending.
  if (p.loopJump && !newPattern) {
    p.loopJump = false;
    p.row = p.loopRow;
    return;
  }
  p.loopJump = false;
  ++p.row;
  // A row break starts the next order at breakRow when that pattern has the row, else at row 0;
  // loop marks reset with each pattern.
  if (newPattern || p.row >= pat->rows || p.breakRow >= 0) {
    if (!AdvanceOrder()) return;
    const ModulePattern* next = CurrentPattern();
    p.row = (next && p.breakRow >= 0 && p.breakRow < next->rows) ? p.breakRow : 0;
    p.breakRow = -1;
    p.loopRow = 0;
    p.loopCount = 0;
  }
}

void PerTick() {
  PlayerState& p = P();
  for (u32 i = 0; i < p.module->channels; ++i) {
    Channel& c = p.ch[i];
    // A delayed entry fires on its tick, and the channel skips its other effects for that tick.
    if (c.delayed && p.tick == c.param) {
      c.delayed = false;
      EntryNote(c, c.delayedEntry, false);
      EntryFinish(c);
      continue;
    }
    if (c.volCmd) {
      const u8 cmd = u8((c.volCmd - 0x60) >> 4);
      VolumeLater(c, cmd, c.volCmd & 15);
    }
    LaterTick(c, c.effect, c.param);
  }
}

// Each tick adds the current segment's slope to level; when tick reaches next, the node advances,
// level snaps to that point and next comes from the following point (at least one tick later).
// Flag 2 holds at the sustain node (state 2) until a key off; flag 4 jumps from the last node back
// to loopStart. Without a loop the envelope ends as state 1, and a volume envelope ending below 1
// stops the voice.
void Envelope(Channel& c, const ModuleEnvelope& env, u8& state, u8& node, s32& tick, s32& next, s32& level,
              bool isVolume) {
  // Levels stay within 0..64 (8.8), whatever the slopes say.
  level = std::clamp(level + (node < 12 ? env.slope[node] : 0), 0, 64 << 8);
  ++tick;
  if (tick < next) return;
  node = node == 255 ? 0 : u8(node + 1);
  if (node > env.last || node >= 12) node = std::min<u8>(env.last, 11);
  level = std::min<s32>(env.level[node], 64) << 8;
  if (node < env.last && node + 1 < 12) {
    next = env.tick[node + 1];
    if (next <= tick) next = tick + 1;
  }
  if ((env.flags & 2) && node == env.sustain && state == 3 && !c.fadeOut) {
    state = 2;
    return;
  }
  if (node >= env.last) {
    if (env.flags & 4) {
      node = env.loopStart;
      tick = env.tick[node];
      level = std::min<s32>(env.level[node], 64) << 8;
      next = node + 1 < 12 ? env.tick[node + 1] : tick + 1;
      if (next <= tick) next = tick + 1;
    } else {
      state = 1;
      if (isVolume && env.level[node] < 1) {
        StopChannel(c);
        c.active = false;
      }
    }
  }
}

// One tick of a channel's instrument: fade-out, volume and pan envelopes and
// auto-vibrato. hz turns a pitch value into a rate (the instrument-effect
// channels always use the linear formulas).
void ProcessInstrument(Channel& c, u32 (*hz)(s32)) {
  // hz turns a pitch into a rate; the instrument-effect channels pass LinearHz and the module
  // channels HzOf.
  if (!c.active || !c.instrument) return;
  const ModuleInstrument& in = *c.instrument;
  if (c.envState) {
    if (c.fadeOut) {
      c.fadeLevel -= in.fadeOut;
      if (c.fadeLevel <= 0) {
        c.active = false;
        StopChannel(c);
        return;
      }
    }
    if (c.envState >= 3) Envelope(c, in.volume, c.envState, c.volNode, c.envTick, c.envNext, c.envLevel, true);
    if (!c.active) return;
    if (c.envState >= 3 || c.fadeOut) {
      // (fadeLevel * envLevel) >> 23: full fade and full level give 63. At sustain without
      // fade-out envVolume keeps its last value.
      c.envVolume = (c.fadeLevel * c.envLevel) >> 23;
      SendVolume(c);
      if (!c.voice) return;
    }
  }
  if (c.panEnvState >= 3) {
    Envelope(c, in.pan, c.panEnvState, c.panNode, c.panTick, c.panNext, c.panLevel, false);
    // Level 32 gives centre, 0 gives -64 and 64 gives 64.
    c.envPan = std::clamp(((c.panLevel >> 8) - 32) * 2, -64, 64);
    SendPan(c);
  }
  if (in.vibratoSpeed) {
    // Adds vibratoDepth * sine >> 8 to the sounding pitch.
    if (c.voice) Voice_SetRate(c.voice, hz(c.sounding + ((in.vibratoDepth * Waveform(0, c.autoVibPos >> 2)) >> 8)));
    c.autoVibPos += in.vibratoSpeed;
  }
}

void ProcessInstruments() {
  PlayerState& p = P();
  for (u32 i = 0; i < p.module->channels; ++i) ProcessInstrument(p.ch[i], HzOf);
}

// The instrument-effect channels: theirs is whatever module is loaded, and
// they sound whether music plays or not.
Channel& EffectChannel(u32 k) { return P().ch[MODULE_MAX_CHANNELS + k]; }

// True when any instrument-effect channel still has a live voice; that keeps ticks running without
// music.
bool EffectsSounding() {
  for (u32 k = 0; k < kInstrumentChannels; ++k) {
    const Channel& c = EffectChannel(k);
    if (c.voice && Voice_IsActive(c.voice)) return true;
  }
  return false;
}

void ProcessEffectChannels() {
  for (u32 k = 0; k < kInstrumentChannels; ++k) {
    Channel& c = EffectChannel(k);
    // A voice whose sample ended is forgotten here.
    if (c.voice && !Voice_IsActive(c.voice)) c.voice = 0;  // its sample ended
    if (c.voice) ProcessInstrument(c, LinearHz);
  }
}

void TickHandler();

// Ticks run while music plays or an instrument effect sounds.
void UpdateTickHandler() {
  // Without music or a sounding effect the mixer gets no handler, so ticks stop until Music_Play
  // or Music_PlayInstrument installs one.
  PlayerState& p = P();
  const bool music = p.module && p.state == MUSIC_PLAYING;
  Mixer_SetTickHandler(music || EffectsSounding() ? TickHandler : nullptr);
}

void TickHandler() {
  PlayerState& p = P();
  if (p.module && p.state == MUSIC_PLAYING) {
    ++p.totalTicks;
    // Music_Play sets tick to speed, so the first call reaches speed and decodes row 0 at once.
    ++p.tick;
    if (p.tick >= p.speed) {
      p.tick = 0;
      ProcessRow();
    } else {
      PerTick();
    }
    // ProcessRow may have stopped the song, hence the second state check.
    if (p.state == MUSIC_PLAYING && p.instrumentMode) ProcessInstruments();
  }
  ProcessEffectChannels();
  UpdateTickHandler();
}

void StopPlaying(bool fromSongEnd) {
  PlayerState& p = P();
  // Event 5 ends a MUSIC_OVER module, 2 any other.
  if (fromSongEnd) Event((p.mode & MUSIC_OVER) ? 5 : 2, 0);
  p.state = MUSIC_STOPPED;
  UpdateTickHandler();
  // Only module channels lose their voices; the instrument effects keep sounding.
  for (u32 i = 0; i < MODULE_MAX_CHANNELS; ++i) {
    FreeVoice(p.ch[i].voice);
    p.ch[i].voice = 0;
  }
  // The music held under a module played over it comes back.
  if (p.mode & MUSIC_OVER) {
    for (u32 h : p.held)
      if (Voice_IsActive(h)) Voice_SetState(h & 255, VOICE_PLAYING);
    p.held.clear();
  }
}

}  // namespace

// ---------------------------------------------------------------------------

RMutex& MusicPlayer::GetLock() {
  // Recursive, so a locked function may call others that lock it again.
  static RMutex lock;
  return lock;
}

void MusicPlayer::Init(bool stereo, MusicAllocHook alloc, MusicFreeHook free) {
  {
    RMutexLock lock(GetLock());
    P().alloc = alloc ? alloc : std::malloc;
    P().free = free ? free : std::free;
    Mixer_SetStereo(stereo);
    Mixer_SetSfxVolume(Mixer_GetSfxVolume());
    // Resets the instrument-effect channels only; module channels are reset by Music_Play.
    for (u32 i = MODULE_MAX_CHANNELS; i < kChannels; ++i) P().ch[i] = Channel();
  }
  // Output starts after the lock is released.
  Output_Start(Output_Selected());
}

MusicAllocHook MusicPlayer::AllocHook() { return P().alloc; }
MusicFreeHook MusicPlayer::FreeHook() { return P().free; }

// A new plain module drops held voices and the old music. MUSIC_OVER while nothing plays is
// treated as plain; over a MUSIC_OVER module it replaces it and keeps the held voices; over plain
// music the music voices are held for StopPlaying to resume.
void Music_Play(const Module* module, u8 mode, s32 position) {
  RMutexLock lock(MusicPlayer::GetLock());
  PlayerState& p = P();
  // Voices left paused by Music_Pause are freed first.
  for (u32 i = 0; i < MIXER_VOICES; ++i) {
    const u8 st = Voice_GetState(i);
    if (st == VOICE_MUSIC_PAUSED || st == VOICE_MUSIC_PAUSED_OVER) Voice_Free(i);
  }
  if (!(mode & MUSIC_OVER)) {
    for (u32 h : p.held) FreeVoice(h);
    p.held.clear();
    p.mode &= u8(~MUSIC_OVER);
    StopPlaying(false);
  } else if (p.state != MUSIC_PLAYING) {
    mode &= u8(~MUSIC_OVER);
    StopPlaying(false);
  } else if (p.mode & MUSIC_OVER) {
    StopPlaying(false);
  } else {
    for (u32 i = 0; i < MODULE_MAX_CHANNELS; ++i) {
      Channel& c = p.ch[i];
      if (c.voice && Voice_IsActive(c.voice)) {
        Voice_SetState(c.voice & 255, VOICE_HELD);
        p.held.push_back(c.voice);
      }
      c.voice = 0;
    }
    p.state = MUSIC_STOPPED;
  }
  // A null or oversized module leaves nothing playing after the stop above.
  if (!module || module->channels > MODULE_MAX_CHANNELS) return;

  p.module = module;
  p.mode = mode;
  p.speed = std::max<s32>(module->speed, 1);
  p.tick = p.speed;
  p.globalVolume = 64;
  p.globalSlide = 0;
  ApplyGroupVolume();
  SetTempo(module->tempo);

  s32 first;
  // A negative position is an order index (-3 starts at order 3, out of range gives 0); otherwise
  // it picks a song start from module->songs, with 64 or more meaning song 0.
  if (position < 0)
    first = -position < module->songLength ? -position : 0;
  else
    first = module->songs[position < 64 ? position : 0];
  p.order = first;
  // MUSIC_ONE_SONG restarts at the song's own first order; otherwise the module's restart order
  // when valid, else 0.
  p.restart = (mode & MUSIC_ONE_SONG) ? first : (module->restart < module->songLength ? module->restart : 0);
  p.row = 0;
  p.breakRow = -1;
  p.jump = 255;
  p.loopRow = 0;
  p.loopCount = 0;
  p.loopJump = false;
  p.instrumentMode = module->instrumentMode > 0;
  p.firstTickSlides = module->firstTickSlides != 0;
  p.linear = module->linear != 0;
  const u8 waveStart = p.instrumentMode ? 32 : 0;
  for (u32 i = 0; i < MODULE_MAX_CHANNELS; ++i) p.ch[i] = Channel();
  for (u32 i = 0; i < module->channels; ++i) {
    Channel& c = p.ch[i];
    c.vibPos = c.tremPos = c.panbPos = waveStart;
    c.vibRetrig = c.tremRetrig = true;
    c.panbRetrig = false;
    c.pan = c.curPan = module->channelPan[i];
    c.chanVolume = 64;
    c.envVolume = 64;
    c.envPan = 0;
  }
  // A first order that is a marker moves to the next playable one through AdvanceOrder.
  if (module->orders[first] == 254) {
    p.order = first - 1;
    if (!AdvanceOrder()) return;
  }
  p.state = MUSIC_PLAYING;
  p.totalTicks = 0;
  Mixer_SetTickHandler(TickHandler);
}

void Music_Stop() {
  RMutexLock lock(MusicPlayer::GetLock());
  StopPlaying(false);
}

// Also stops the music and forgets the module.
void Music_DetachModule() {
  RMutexLock lock(MusicPlayer::GetLock());
  // The instrument effects play the module's instruments and samples, which
  // go with it: they end at once.
  for (u32 k = 0; k < kInstrumentChannels; ++k) {
    Channel& c = EffectChannel(k);
    FreeVoice(c.voice);
    c = Channel();
  }
  StopPlaying(false);
  P().module = nullptr;
}

void Music_Pause() {
  RMutexLock lock(MusicPlayer::GetLock());
  PlayerState& p = P();
  if (p.state != MUSIC_PLAYING) return;
  p.state = MUSIC_PAUSED;
  // A separate paused state for MUSIC_OVER lets Music_Resume wake only voices of the matching
  // kind; Music_Play frees both kinds.
  const u8 to = (p.mode & MUSIC_OVER) ? VOICE_MUSIC_PAUSED_OVER : VOICE_MUSIC_PAUSED;
  for (u32 i = 0; i < MODULE_MAX_CHANNELS; ++i) {
    const u32 h = p.ch[i].voice;
    // Only voices actually playing are paused, so held voices stay held.
    if (h && Voice_IsActive(h) && Voice_GetState(h & 255) == VOICE_PLAYING) Voice_SetState(h & 255, to);
  }
  UpdateTickHandler();
}

void Music_Resume() {
  RMutexLock lock(MusicPlayer::GetLock());
  PlayerState& p = P();
  if (p.state != MUSIC_PAUSED) return;
  p.state = MUSIC_PLAYING;
  const u8 from = (p.mode & MUSIC_OVER) ? VOICE_MUSIC_PAUSED_OVER : VOICE_MUSIC_PAUSED;
  for (u32 i = 0; i < MODULE_MAX_CHANNELS; ++i) {
    const u32 h = p.ch[i].voice;
    if (h && Voice_IsActive(h) && Voice_GetState(h & 255) == from) Voice_SetState(h & 255, VOICE_PLAYING);
  }
  // The handler is installed directly; the next UpdateTickHandler keeps or removes it.
  Mixer_SetTickHandler(TickHandler);
}

void Music_SetVolume(s32 volume) {
  RMutexLock lock(MusicPlayer::GetLock());
  P().musicVolume = std::clamp(volume, 0, 127);
  ApplyGroupVolume();
}

s32 Music_GetVolume() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().musicVolume;
}

bool Music_IsPlaying() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().state == MUSIC_PLAYING;
}

bool Music_IsPaused() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().state == MUSIC_PAUSED;
}

u8 Music_GetState() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().state;
}

void Music_SetTempo(s32 tempo) {
  RMutexLock lock(MusicPlayer::GetLock());
  SetTempo(tempo);
}

s32 Music_GetTempo() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().tempo;
}

void Music_SetSpeed(s32 speed) {
  RMutexLock lock(MusicPlayer::GetLock());
  // Zero or negative speeds are ignored.
  if (speed > 0) P().speed = speed;
}

s32 Music_GetSpeed() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().speed;
}

u32 Music_GetTotalTicks() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().totalTicks;
}

s32 Music_GetOrder() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().order;
}

s32 Music_GetRow() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().row;
}

s32 Music_GetTick() {
  RMutexLock lock(MusicPlayer::GetLock());
  return P().tick;
}

// Tempo 125 gives 480000 / 3000 * 4 = 640; tempos below 16 are treated as 16 (5000). The result is
// always a multiple of 4.
u32 Music_TickLength(s32 tempo) { return u32(480000 / std::max(tempo * 24, 384)) * 4; }

void Music_SetCallback(MusicCallback callback) {
  RMutexLock lock(MusicPlayer::GetLock());
  P().callback = callback;
}

u32 Music_GetChannelVoice(u32 channel) {
  RMutexLock lock(MusicPlayer::GetLock());
  // A channel whose voice ended reports 0.
  return channel < MODULE_MAX_CHANNELS && Voice_IsActive(P().ch[channel].voice) ? P().ch[channel].voice : 0;
}

// instrument counts from 0 and note from 1 to 96. The note takes the first slot with no voice or
// an inaudible one, always with linear pitch. Returns the handle 1 to 6, or 0 when every slot is
// audible or the note cannot play.
u32 Music_PlayInstrument(u32 instrument, u32 note, s32 volume, s32 pan) {
  RMutexLock lock(MusicPlayer::GetLock());
  PlayerState& p = P();
  const Module* m = Mod_Current();
  if (!m || instrument >= m->instruments.size() || note < 1 || note > 96) return 0;
  const ModuleInstrument& in = m->instruments[instrument];
  const Sample* s = Mod_GetSample(in.noteMap[note - 1]);
  if (!s) return 0;
  const s32 n = s32(note) - 1 + s->header.relativeNote;
  if (n < 0 || n > 119) return 0;
  // Read before the note starts, to learn whether ticks were already running.
  const bool ticking = (p.module && p.state == MUSIC_PLAYING) || EffectsSounding();
  for (u32 k = 0; k < kInstrumentChannels; ++k) {
    Channel& c = EffectChannel(k);
    if (c.voice && Voice_IsAudible(c.voice)) continue;
    const u32 previous = c.voice;  // an inaudible note gives way (its voice is reused)
    c = Channel();
    c.instrument = &in;
    c.sample = s;
    c.volume = c.curVolume = std::clamp(volume, 0, 64);
    c.pan = c.curPan = std::clamp(pan, -64, 64);
    c.pitch = c.sounding = LinearPitch(n, s->header.finetune);
    StartEnvelopes(c);
    c.voice = Voice_Play(s, previous, LinearHz(c.sounding),
                         VoiceParams(u8((c.chanVolume * c.volume) >> 6), VOICE_GROUP_MUSIC, s8(c.curPan)));
    if (!c.voice) return 0;
    // Its envelopes step with the ticks, music or not; without music the
    // first tick comes one tick length (of the last tempo) after the note.
    if (!ticking) {
      // Restarts the tick clock so the envelopes' first step comes a full tick after the note.
      SetTempo(p.tempo);
      Mixer_SetFramesLeft(Music_TickLength(p.tempo));
    }
    UpdateTickHandler();
    return k + 1;
  }
  return 0;
}

// Handles outside 1 to 6 are ignored.
void Music_ReleaseInstrument(u32 handle) {
  RMutexLock lock(MusicPlayer::GetLock());
  if (handle < 1 || handle > kInstrumentChannels) return;
  Channel& c = EffectChannel(handle - 1);
  // As a key off in a pattern: with its volume envelope running the note
  // fades out on the ticks that follow; otherwise it ends at once.
  if (c.envState >= 2) {
    c.envState = c.envState == 2 ? 3 : 4;
    c.fadeOut = true;
    if (c.panEnvState >= 2) c.panEnvState = c.panEnvState == 2 ? 3 : 4;
  } else {
    c.active = false;
    StopChannel(c);
  }
}

u32 Music_GetInstrumentVoice(u32 handle) {
  RMutexLock lock(MusicPlayer::GetLock());
  if (handle < 1 || handle > kInstrumentChannels) return 0;
  const u32 v = EffectChannel(handle - 1).voice;
  // A handle whose voice ended gives 0.
  return Voice_IsActive(v) ? v : 0;
}

void Music_StopInstrument(u32 handle) {
  RMutexLock lock(MusicPlayer::GetLock());
  if (handle < 1 || handle > kInstrumentChannels) return;
  Channel& c = EffectChannel(handle - 1);
  // Unlike Music_ReleaseInstrument, no fade: the voice stops now.
  c.active = false;
  StopChannel(c);
}
