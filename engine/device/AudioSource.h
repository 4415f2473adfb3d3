#pragma once
// Sources of recorded sound for the speech recogniser: 16-bit signed mono
// samples at a fixed rate.
//
// A source records between Start and Stop. Read never waits: it gives the
// samples recorded since Start that were not read yet, in order, up to the
// number asked (0 when nothing new has arrived), or -1 once the source has
// failed or has run out. Stop ends the recording and drops what was not
// read; a later Start records afresh.
//
// Two kinds:
//   the microphone   OpenAL capture of a device (the default one when no
//                    name is given), mono 16-bit at the rate asked;
//   samples          a WAV file (PCM, mono, 16-bit; chunks other than "fmt "
//                    and "data" are skipped) or samples in memory. Start
//                    plays them from the beginning. After the last sample
//                    the source gives silence (zeros), as a quiet
//                    microphone would, or -1 when built with endless off.
//                    Paced, it gives no more than real time at its rate has
//                    recorded since Start; unpaced, every Read gives all it
//                    is asked for. A largest read may be set, as a
//                    microphone gives only what has arrived.
//
// Opening fails with null and one error (LOG_DEVICES) naming the device or
// the file and the reason. A source is used by one thread at a time; the
// sample source's counter may be read from any thread.
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Types.h"

class AudioSource {
 public:
  virtual ~AudioSource() = default;

  // Starts recording; false when the device refuses (reported).
  virtual bool Start() = 0;
  // Stops recording and drops the samples not read.
  virtual void Stop() = 0;
  // Up to maxSamples recorded samples into out: the count, 0 when none is
  // waiting, -1 when the source failed or ran out.
  virtual s32 Read(s16* out, s32 maxSamples) = 0;
  // Samples per second.
  virtual u32 GetRate() const = 0;

  // The microphone: OpenAL capture of the named device (null or empty: the
  // default device) at rate samples per second. Null when no capture device
  // opens.
  static std::unique_ptr<AudioSource> OpenMicrophone(const char* device, u32 rate);
};

// Samples from a WAV file or from memory, played like a recording.
class SampleSource : public AudioSource {
 public:
  struct Options {
    bool paced = false;   // no faster than real time
    bool endless = true;  // silence after the last sample, else -1
    u32 maxRead = 0;      // when not 0: at most this many samples a Read
  };

  SampleSource(std::vector<s16> samples, u32 rate, const Options& options);

  // Reads a WAV file (a host path); null, with one error naming the file
  // and the reason, when it is missing, damaged, not 16-bit PCM mono, or
  // (when wantedRate is not 0) of another rate.
  static std::unique_ptr<SampleSource> OpenWav(const char* path, const Options& options, u32 wantedRate = 0);
  // Parses a WAV image; false with one error naming label and the reason.
  static bool ParseWav(const u8* data, size_t size, const char* label, std::vector<s16>& samples, u32& rate);

  bool Start() override;
  void Stop() override;
  s32 Read(s16* out, s32 maxSamples) override;
  u32 GetRate() const override { return rate; }

  // Samples given by Read since construction (silence included).
  u64 GetSamplesGiven() const { return given.load(); }
  size_t GetSampleCount() const { return samples.size(); }

 private:
  std::vector<s16> samples;
  u32 rate;
  Options options;
  bool recording = false;
  u64 position = 0;  // samples given since Start
  std::chrono::steady_clock::time_point startTime;
  std::atomic<u64> given{0};
};
