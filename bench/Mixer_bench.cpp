// The software mixer against real time: 60 s of a 32-channel module whose
// 32 voices all sound, rendered offline in the output thread's 4000-byte
// buffers. The "realtime" counter is seconds of sound made per second (aim:
// 250 on one core).
//
// Beside it, the same 32 voices without the player (what the player's ticks
// cost), and a baseline mixing the same 32 looping voices with the same
// integer arithmetic in its plainest form: one tight loop per voice over a
// buffer, no handles, no loop bookkeeping beyond a wrap.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/device/Mixer.h"
#include "engine/device/Module.h"
#include "engine/device/MusicPlayer.h"
#include "engine/device/Sample.h"
#include "tests/support/SoundFiles.h"

namespace {

constexpr u32 kSeconds = 60;
constexpr u32 kBufferFrames = 1000;  // 4000 bytes
constexpr u32 kSampleLength = 4096;

SfxDesc Wave(u32 k) {
  SfxDesc d;
  d.loopType = SAMPLE_LOOP_FORWARD;
  d.loopLength = kSampleLength / 2;
  d.volume = 48;
  if (k & 1) {
    std::vector<s16> v;
    for (u32 i = 0; i < kSampleLength; ++i) v.push_back(s16(((i * (k + 3) * 37) & 0xFFFF) - 32768));
    d.format = SAMPLE_FORMAT_16BIT;
    d.data = Pcm16(v);
  } else {
    for (u32 i = 0; i < kSampleLength; ++i) d.data.push_back(u8((i * (k + 5)) & 0xFF));
  }
  return d;
}

// A module of 32 channels: every channel starts a note on row 0 and keeps
// sounding; later rows change notes and run vibrato, volume and pitch slides.
MusDesc BusyModule() {
  MusDesc d;
  d.channels = 32;
  for (u8 k = 0; k < 8; ++k) d.samples.push_back(k);
  MusPattern p;
  p.rows.resize(64);
  for (u32 r = 0; r < 64; ++r)
    for (u8 c = 0; c < 32; ++c) {
      MusEntry e;
      e.channel = c;
      if (r % 16 == 0) {
        e.note = 37 + s32((c * 5 + r) % 36);
        e.instrument = u16(1 + (c % 8));
        e.volume = 0x50;
      }
      static const s32 effects[] = {20, 6, 14, 10, 30, 35, -1, 22};
      e.effect = effects[(c + r) % 8];
      e.param = (e.effect == 14 || e.effect == 10) ? 0x01 : e.effect == 6 ? 0x10 : 0x24;
      p.rows[r].push_back(e);
    }
  d.patterns.push_back(p);
  d.orders = {0};
  return d;
}

struct Fixture {
  std::string dir;
  Fixture() {
    char templ[] = "/tmp/dvkmixbench.XXXXXX";
    dir = mkdtemp(templ);
    for (u32 k = 0; k < 8; ++k) {
      const std::vector<u8> b = WriteSfx(Wave(k));
      const std::string name = dir + "/" + std::to_string(k) + ".sfx";
      FILE* f = std::fopen(name.c_str(), "wb");
      std::fwrite(b.data(), 1, b.size(), f);
      std::fclose(f);
    }
    RFile::SetRootDir(dir.c_str());
    RFile::InitDirStack();
  }
  ~Fixture() {
    Mod_Load(nullptr);
    for (u32 k = 0; k < 8; ++k) std::remove((dir + "/" + std::to_string(k) + ".sfx").c_str());
    std::remove(dir.c_str());
  }
};

void Render60s(benchmark::State& state) {
  std::vector<s16> out(kBufferFrames * 2);
  for (auto _ : state) {
    for (u32 n = 0; n < kSeconds * MIXER_RATE / kBufferFrames; ++n) Mixer_Render(out.data(), kBufferFrames * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

u32 SoundingVoices() {
  u32 n = 0;
  for (u32 i = 0; i < MIXER_VOICES; ++i) n += Voice_GetState(i) == VOICE_PLAYING;
  return n;
}

void BM_Module32Channels(benchmark::State& state) {
  Fixture fx;
  Mixer_Reset();
  const std::vector<u8> bytes = WriteMus(BusyModule());
  const Module* m = Mod_LoadMemory(bytes.data(), bytes.size(), "busy.mus");
  if (!m) {
    state.SkipWithError("module refused");
    return;
  }
  Music_Play(m, MUSIC_LOOP | MUSIC_ONE_SONG, 0);
  std::vector<s16> warm(33000 * 2);
  Mixer_Render(warm.data(), u32(warm.size() * 2));
  if (SoundingVoices() != 32) {
    state.SkipWithError("not all 32 voices sound");
    return;
  }
  Render60s(state);
  state.counters["voices"] = SoundingVoices();
  Music_Stop();
  Mixer_Reset();
}
BENCHMARK(BM_Module32Channels)->Unit(benchmark::kMillisecond);

void BM_Voices32NoPlayer(benchmark::State& state) {
  Mixer_Reset();
  std::vector<SamplePtr> samples;
  for (u32 k = 0; k < 8; ++k) {
    const std::vector<u8> b = WriteSfx(Wave(k));
    samples.push_back(Sample_LoadMemory(b.data(), b.size(), "wave.sfx"));
  }
  for (u32 v = 0; v < 32; ++v)
    Voice_Play(samples[v % 8].get(), 0, 8363 + 997 * v, VoiceParams(64, VOICE_GROUP_MUSIC, s8(int(v * 4) - 64)));
  Render60s(state);
  state.counters["voices"] = SoundingVoices();
  Mixer_Reset();
}
BENCHMARK(BM_Voices32NoPlayer)->Unit(benchmark::kMillisecond);

// The same work in its plainest form: 32 looping voices (the same data,
// rates, gains and interpolation) summed into 32-bit accumulators, shifted
// and clamped to 16-bit stereo.
void BM_BaselinePlainLoop(benchmark::State& state) {
  struct V {
    std::vector<s16> d;  // centred two-byte scale, padded by one
    s64 pos = 0;
    s32 step;
    s32 gl, gr;
    s64 end, loop;
  };
  std::vector<V> voices(32);
  for (u32 v = 0; v < 32; ++v) {
    const SfxDesc w = Wave(v % 8);
    V& x = voices[v];
    for (u32 i = 0; i < kSampleLength; ++i)
      x.d.push_back(w.format ? s16(w.data[2 * i] | w.data[2 * i + 1] << 8) : s16((w.data[i] - 128) << 8));
    x.d.push_back(x.d[kSampleLength / 2]);
    x.step = s32((u64(8363 + 997 * v) << 16) / MIXER_RATE);
    const s32 g = 128 * 64, pan = s32(v * 4) - 64;
    x.gl = (64 * g - pan * g) >> 13;
    x.gr = (64 * g + pan * g) >> 13;
    x.end = s64(kSampleLength) << 16;
    x.loop = s64(kSampleLength / 2) << 16;
  }
  std::vector<s32> L(kBufferFrames), R(kBufferFrames);
  std::vector<s16> out(kBufferFrames * 2);
  for (auto _ : state) {
    for (u32 n = 0; n < kSeconds * MIXER_RATE / kBufferFrames; ++n) {
      std::fill(L.begin(), L.end(), 0);
      std::fill(R.begin(), R.end(), 0);
      for (V& x : voices) {
        const s16* d = x.d.data();
        for (u32 k = 0; k < kBufferFrames; ++k) {
          const u32 i = u32(x.pos >> 16);
          const s32 s0 = d[i];
          const s32 s = s0 + s32((s64(d[i + 1] - s0) * (x.pos & 0xFFFF)) >> 16);
          L[k] += s * x.gl;
          R[k] += s * x.gr;
          x.pos += x.step;
          if (x.pos >= x.end) x.pos -= x.loop;
        }
      }
      for (u32 k = 0; k < kBufferFrames; ++k) {
        out[2 * k] = s16(std::clamp(L[k] >> 9, -32767, 32767));
        out[2 * k + 1] = s16(std::clamp(R[k] >> 9, -32767, 32767));
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BaselinePlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
