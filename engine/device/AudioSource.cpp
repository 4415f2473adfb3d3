/*
 * Implements two sources of recorded sound: an OpenAL capture wrapper, and a sample player fed
 * from a parsed WAV image or from samples in memory. OpenMicrophone opens the capture device and
 * hands it to MicrophoneSource, which owns and closes it. OpenWav reads the host file and ParseWav
 * walks its RIFF chunks into 16-bit samples. The resulting SampleSource serves Read calls from a
 * position counter that Start rewinds. Each Read caps its count by the number asked, the optional
 * largest read, the real-time budget when paced, and the sample count when not endless.
 */
#include "engine/device/AudioSource.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/HostFile.h"
#include "engine/core/Log.h"

namespace {

// Little-endian reads, the byte order RIFF fields use. The top byte is widened to u32 before
// shifting, so the shift into bit 31 is done on an unsigned value.
u32 ReadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
u16 ReadU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// ---------------------------------------------------------------------------
// OpenAL capture. The capture buffer holds one second; Read takes what has
// arrived.
class MicrophoneSource : public AudioSource {
 public:
  // The source owns the capture device: the destructor stops a running capture and then closes the
  // device, so it must not be closed anywhere else.
  MicrophoneSource(ALCdevice* device, u32 rate) : device(device), rate(rate) {}
  ~MicrophoneSource() override {
    if (recording) alcCaptureStop(device);
    alcCaptureCloseDevice(device);
  }

  bool Start() override {
    // Starting a running capture stops it first, which also drains the unread samples, so a
    // restart records afresh.
    if (recording) Stop();
    // Reading the error first clears any pending code, so the check after alcCaptureStart sees
    // only an error raised by that call.
    alcGetError(device);
    alcCaptureStart(device);
    const ALCenum error = alcGetError(device);
    if (error != ALC_NO_ERROR) {
      LogError(LOG_DEVICES, "Microphone: capture does not start (OpenAL error 0x%x)", static_cast<u32>(error));
      return false;
    }
    recording = true;
    return true;
  }

  void Stop() override {
    if (!recording) return;
    alcCaptureStop(device);
    recording = false;
    // Drop what was recorded and not read.
    s16 scratch[1024];
    // Loops until the device reports nothing waiting, pulling at most 1024 samples at a time into
    // the scratch buffer. For example, 2500 waiting samples are taken as 1024, 1024 and 452.
    for (;;) {
      ALCint waiting = 0;
      alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &waiting);
      if (waiting <= 0) break;
      alcCaptureSamples(device, scratch, std::min<ALCint>(waiting, 1024));
    }
  }

  // Takes only what the device already holds, capped at maxSamples, so it never waits. A failed
  // count query or a failed capture gives -1 rather than a partial count.
  s32 Read(s16* out, s32 maxSamples) override {
    if (!recording) return -1;
    ALCint waiting = 0;
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &waiting);
    if (alcGetError(device) != ALC_NO_ERROR) return -1;
    const s32 n = std::min<s32>(waiting, maxSamples);
    if (n <= 0) return 0;
    alcCaptureSamples(device, out, n);
    return alcGetError(device) == ALC_NO_ERROR ? n : -1;
  }

  u32 GetRate() const override { return rate; }

 private:
  ALCdevice* device;
  u32 rate;
  bool recording = false;
};

}  // namespace

std::unique_ptr<AudioSource> AudioSource::OpenMicrophone(const char* device, u32 rate) {
  // An empty name is treated like null, which asks OpenAL for the default capture device.
  const char* name = device && *device ? device : nullptr;
  // The capture buffer is rate samples long, which is one second of mono audio. For example, 16000
  // Hz gives a buffer of 16000 samples.
  ALCdevice* capture = alcCaptureOpenDevice(name, rate, AL_FORMAT_MONO16, static_cast<ALCsizei>(rate));
  if (!capture) {
    LogError(LOG_DEVICES, "Microphone '%s': no capture device opens at %d Hz mono 16-bit",
             name ? name : "default", static_cast<s32>(rate));
    return nullptr;
  }
  return std::unique_ptr<AudioSource>(new MicrophoneSource(capture, rate));
}

// ---------------------------------------------------------------------------
SampleSource::SampleSource(std::vector<s16> samples, u32 rate, const Options& options)
    : samples(std::move(samples)), rate(rate ? rate : 1), options(options) {}

// Walks the chunks after the 12-byte RIFF/WAVE header. The format chunk must come before the data
// chunk, and parsing ends at the first data chunk, so chunks after it are never examined.
bool SampleSource::ParseWav(const u8* data, size_t size, const char* label, std::vector<s16>& out, u32& outRate) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    LogError(LOG_DEVICES, "'%s': not a WAV file (no RIFF/WAVE header)", label);
    return false;
  }
  bool haveFormat = false;
  u16 format = 0, channels = 0, bits = 0;
  u32 rate = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const u8* chunk = data + pos;
    const u32 length = ReadU32(chunk + 4);
    const size_t body = pos + 8;
    // Written as length > size - body rather than body + length > size, so a huge length cannot
    // wrap around; the loop condition keeps body <= size.
    if (length > size - body) {
      LogError(LOG_DEVICES, "'%s': chunk at byte %d runs past the end of the file", label, static_cast<s32>(pos));
      return false;
    }
    if (!std::memcmp(chunk, "fmt ", 4)) {
      if (length < 16) {
        LogError(LOG_DEVICES, "'%s': format chunk of %d bytes is too short", label, static_cast<s32>(length));
        return false;
      }
      // Reads four fields from the fmt body: the format tag at offset 0, channels at 2, rate at 4
      // and bits per sample at 14. The byte rate and block align between them are ignored. A later
      // fmt chunk overwrites these values.
      format = ReadU16(data + body);
      channels = ReadU16(data + body + 2);
      rate = ReadU32(data + body + 4);
      bits = ReadU16(data + body + 14);
      haveFormat = true;
    } else if (!std::memcmp(chunk, "data", 4)) {
      if (!haveFormat) {
        LogError(LOG_DEVICES, "'%s': sample data before the format chunk", label);
        return false;
      }
      if (format != 1 || channels != 1 || bits != 16 || rate == 0) {
        LogError(LOG_DEVICES, "'%s': format %d, %d channels, %d bits at %d Hz; 16-bit PCM mono wanted", label,
                 static_cast<s32>(format), static_cast<s32>(channels), static_cast<s32>(bits),
                 static_cast<s32>(rate));
        return false;
      }
      // An odd data length drops its last byte; for example, 1001 bytes give 500 samples.
      out.resize(length / 2);
      for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<s16>(ReadU16(data + body + 2 * i));
      outRate = rate;
      return true;
    }
    // Chunks are padded to an even length. For example, a 5-byte chunk at pos 12 moves pos to 12 +
    // 8 + 5 + 1 = 26.
    pos = body + length + (length & 1);
  }
  LogError(LOG_DEVICES, "'%s': no sample data", label);
  return false;
}

std::unique_ptr<SampleSource> SampleSource::OpenWav(const char* path, const Options& options, u32 wantedRate) {
  std::string bytes;
  const int rc = ReadHostFile(path, bytes);
  if (rc != 0) {
    // A -1 from ReadHostFile is reported as the file not opening; any other nonzero code is
    // reported as a read failure.
    LogError(LOG_DEVICES, rc == -1 ? "'%s': cannot open" : "'%s': cannot read", path);
    return nullptr;
  }
  std::vector<s16> samples;
  u32 rate = 0;
  if (!ParseWav(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), path, samples, rate)) return nullptr;
  // A wantedRate of 0 accepts any rate.
  if (wantedRate && rate != wantedRate) {
    LogError(LOG_DEVICES, "'%s': recorded at %d Hz, %d Hz wanted", path, static_cast<s32>(rate),
             static_cast<s32>(wantedRate));
    return nullptr;
  }
  return std::unique_ptr<SampleSource>(new SampleSource(std::move(samples), rate, options));
}

// Resets position and the pacing clock, so a restart replays from sample 0 and paced reads count
// time from now. The given counter keeps counting across restarts.
bool SampleSource::Start() {
  recording = true;
  position = 0;
  startTime = std::chrono::steady_clock::now();
  return true;
}

void SampleSource::Stop() { recording = false; }

s32 SampleSource::Read(s16* out, s32 maxSamples) {
  if (!recording || maxSamples < 0) return -1;
  u64 limit = position + static_cast<u64>(maxSamples);
  if (options.maxRead) limit = std::min<u64>(limit, position + options.maxRead);
  if (options.paced) {
    const auto elapsed = std::chrono::steady_clock::now() - startTime;
    // Counts the samples due since Start as elapsed microseconds times rate, divided by a million.
    // For example, 250000 µs at 16000 Hz gives 4000. Position also counts from Start, so limit is
    // capped at due directly.
    const u64 due = static_cast<u64>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) *
                    rate / 1000000u;
    limit = std::min(limit, due);
  }
  if (!options.endless) {
    // Without endless, a read at or past the end fails with -1; otherwise the limit stops at the
    // last sample.
    if (position >= samples.size()) return -1;
    limit = std::min<u64>(limit, samples.size());
  }
  if (limit <= position) return 0;
  const s32 n = static_cast<s32>(limit - position);
  // With endless, positions past the end are filled with zeros, so the source gives silence after
  // its samples.
  for (s32 i = 0; i < n; ++i) {
    const u64 at = position + static_cast<u64>(i);
    out[i] = at < samples.size() ? samples[at] : 0;
  }
  position = limit;
  // given is atomic so GetSamplesGiven can be called from another thread while this one reads.
  given += static_cast<u64>(n);
  return n;
}
