// Speech recognition speed: one attempt on a 1.5 s recording of one word
// ("banana", tests/data/speech), from RecogStart to the result, against the
// length of the utterance. The source is unpaced, so the attempt runs as
// fast as the recogniser decodes; it includes the trailing silence the
// recogniser needs to end the utterance (as a microphone would give it).
//
// The counter "x_realtime" is the wall time of an attempt divided by 1.5 s:
// the recogniser keeps up with a microphone below 1, and the aim is 0.2.
// The result is polled without the pause of a frame loop between polls.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "engine/core/GameString.h"
#include "engine/device/AudioSource.h"
#include "engine/device/Speech.h"
#include "tests/support/DataRootScope.h"

namespace {

const double kUtteranceSeconds = 1.5;

struct Recogniser {
  DataRootScope root{DataRootScope::Fixture("speech")};
  Array<Hash> words;
  bool ready = false;

  Recogniser() {
    GameString::Init();
    if (!GameString::LoadLanguages("LangSets")) return;
    GameString::InitTexts();
    for (const char* id : {"WORD_APPLE", "WORD_BANANA", "WORD_HELLO"}) words.Add(Hash(id));
    const std::string path = std::string(DVK_TEST_DATA_DIR) + "/speech/banana-1500.wav";
    RSpeech::SetSourceOpener([path](const char*, u32 rate) -> std::unique_ptr<AudioSource> {
      return SampleSource::OpenWav(path.c_str(), {}, rate);
    });
    ready = RSpeech::Init(&words);
  }
  ~Recogniser() {
    RSpeech::Shutdown();
    RSpeech::SetSourceOpener(nullptr);
    GameString::Release();
    GameString::Init();
  }
};

void BM_RecogniseUtterance(benchmark::State& state) {
  Recogniser recogniser;
  if (!recogniser.ready) {
    state.SkipWithError("no speech models (build the fixtures)");
    return;
  }
  for (auto _ : state) {
    if (!RSpeech::RecogStart(false)) {
      state.SkipWithError("RecogStart failed");
      return;
    }
    u8 result;
    while ((result = RSpeech::RecogCheck(false)) == RSpeech::RESULT_BUSY) std::this_thread::yield();
    if (result != RSpeech::RESULT_RECOGNISED || RSpeech::GetMatchIndex() != 1) {
      state.SkipWithError("the word was not recognised");
      return;
    }
  }
  const double attempts = static_cast<double>(state.iterations());
  state.counters["x_realtime"] =
      benchmark::Counter(attempts * kUtteranceSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecogniseUtterance)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
