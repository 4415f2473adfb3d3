// The speech recogniser against recorded words: the models come from speechc
// (the fixture data root "speech"), the recordings from
// tests/data/speech/make-wavs.sh, played by a sample source in place of the
// microphone. Unpaced sources decode faster than real time and always in
// the same chunks, so the results do not depend on the machine's speed.
#include "engine/device/Speech.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/device/AudioSource.h"
#include "engine/device/RSound.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/LiveThreads.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Recording(const char* name) { return std::string(DVK_TEST_DATA_DIR) + "/speech/" + name; }

std::vector<s16> Samples(const char* name) {
  std::unique_ptr<SampleSource> source = SampleSource::OpenWav(Recording(name).c_str(), {});
  std::vector<s16> out;
  if (!source) return out;
  out.resize(source->GetSampleCount());
  source->Start();
  source->Read(out.data(), static_cast<s32>(out.size()));
  return out;
}

// The recognition thread's progress lines, kept under a lock of their own
// while a ProgressScope lasts.
struct ProgressLines {
  std::mutex lock;
  std::vector<std::string> lines;
  static ProgressLines& Get() {
    static ProgressLines p;
    return p;
  }
  static void Sink(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(Get().lock);
    Get().lines.push_back(text);
  }
  static bool Contains(const std::string& line) {
    std::lock_guard<std::mutex> hold(Get().lock);
    for (const std::string& l : Get().lines)
      if (l == line) return true;
    return false;
  }
};
class ProgressScope {
 public:
  ProgressScope() : previous_(RSpeech::GetProgressLog()) {
    {
      std::lock_guard<std::mutex> hold(ProgressLines::Get().lock);
      ProgressLines::Get().lines.clear();
    }
    RSpeech::SetProgressLog(&ProgressLines::Sink);
  }
  ~ProgressScope() { RSpeech::SetProgressLog(previous_); }

 private:
  RSpeech::ProgressLog previous_;
};

// The recognition threads of this process that still run: the threads named
// "speech" (the count of all threads would take in those a sanitizer starts
// on its own).
int CountThreads() { return LiveThreadCount("speech"); }

class SpeechTest : public ::testing::Test {
 protected:
  SpeechTest() : root(DataRootScope::Fixture("speech")) {}

  void SetUp() override {
    GameString::Init();
    ASSERT_TRUE(GameString::LoadLanguages("LangSets"));
    GameString::InitTexts();
    // The last entry's text is far longer than any word heard.
    for (const char* id : {"WORD_APPLE", "WORD_BANANA", "WORD_HELLO", "WORD_LONG"}) words.Add(Hash(id));
  }
  void TearDown() override {
    RSpeech::Shutdown();
    RSpeech::SetSourceOpener(nullptr);
    RSpeech::SetListenTimeout(10000);
    RSpeech::SetUtteranceTimeout(5000);
    RSpeech::SetSilenceTimeout(300);
    RSound::SetOutputGain(127);
    GameString::Release();
    GameString::Init();
  }

  // Init with the source in place of the microphone; the source stays
  // reachable through the returned pointer until Shutdown.
  SampleSource* InitWith(std::unique_ptr<SampleSource> source, bool expect = true) {
    SampleSource* raw = source.get();
    std::shared_ptr<std::unique_ptr<SampleSource>> held = std::make_shared<std::unique_ptr<SampleSource>>(std::move(source));
    RSpeech::SetSourceOpener([held](const char*, u32) -> std::unique_ptr<AudioSource> { return std::move(*held); });
    EXPECT_EQ(RSpeech::Init(&words), expect);
    return raw;
  }
  SampleSource* InitWithRecording(const char* name, SampleSource::Options options = {}) {
    std::unique_ptr<SampleSource> source = SampleSource::OpenWav(Recording(name).c_str(), options, 16000);
    EXPECT_NE(source, nullptr) << name;
    return InitWith(std::move(source));
  }

  // Polls as the game does, once a frame, until a result other than busy.
  static u8 Poll(double seconds = 30.0) {
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
      const u8 result = RSpeech::RecogCheck(true);
      if (result != RSpeech::RESULT_BUSY) return result;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no result within " << seconds << " s";
    return RSpeech::RESULT_BUSY;
  }

  static bool WaitForStatus(u16 bits, double seconds = 10.0) {
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
      if (RSpeech::GetStatus() & bits) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  DataRootScope root;
  Array<Hash> words;
};

TEST_F(SpeechTest, OneWordIsMatchedAgainstTheWordListOthersAreUnclear) {
  struct Case {
    const char* recording;
    u8 result;
    u8 index;
    const char* heard;
    const char* text;  // the matched entry's text
    const char* log;
  };
  const Case cases[] = {
      {"hello.wav", RSpeech::RESULT_RECOGNISED, 2, "HELLO", "hello", "Match in list at #2:hello = HELLO"},
      {"water.wav", RSpeech::RESULT_RECOGNISED, RSpeech::NO_MATCH, "WATER", nullptr,
       "Can't find a match for: WATER!"},
      {"apple-water.wav", RSpeech::RESULT_UNCLEAR, RSpeech::NO_MATCH, "", nullptr, "Unclear: Loud Voice Level 0 (Silence)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recording);
    LogRecorder log;
    ProgressScope progress;
    InitWithRecording(c.recording);
    EXPECT_TRUE(RSpeech::IsMicReady());
    ASSERT_TRUE(RSpeech::RecogStart(true));
    EXPECT_TRUE(RSpeech::IsListening());
    EXPECT_EQ(Poll(), c.result);
    EXPECT_EQ(RSpeech::GetRecogState(), c.result);
    EXPECT_EQ(RSpeech::GetMatchIndex(), c.index);
    EXPECT_STREQ(RSpeech::GetHypothesis().c_str(), c.heard);
    if (c.text) {
      EXPECT_STREQ(RSpeech::GetMatchText(), c.text);
    } else {
      EXPECT_EQ(RSpeech::GetMatchText(), nullptr);
    }
    EXPECT_TRUE(log.Contains(c.log)) << c.log;
    EXPECT_TRUE(ProgressLines::Contains("Listening..."));
    EXPECT_TRUE(ProgressLines::Contains(std::string("Heard '") + (*c.heard ? c.heard : "APPLE WATER") + "'"));
    // The result closed the attempt: nothing is left listening, the next
    // poll finds the recogniser idle, and a new attempt may start.
    EXPECT_FALSE(RSpeech::IsListening());
    EXPECT_EQ(RSpeech::GetStatus(), 0);
    EXPECT_EQ(RSpeech::RecogCheck(true), RSpeech::RESULT_IDLE);
    EXPECT_TRUE(RSpeech::RecogStart(false));
    EXPECT_EQ(Poll(), c.result);
    RSpeech::Shutdown();
  }
}

// Listening with duck lowers the whole sound output to 32 of 127; the gain
// comes back when the caller asks for it at the end of the attempt.
TEST_F(SpeechTest, ListeningDucksTheSoundOutput) {
  struct Case {
    const char* name;
    bool restore;
    bool stop;  // RecogStop in place of polling the result
    s32 after;
  };
  const Case cases[] = {
      {"result, gain restored", true, false, 127},
      {"result, gain kept", false, false, 32},
      {"stopped, gain restored", true, true, 127},
      {"stopped, gain kept", false, true, 32},
  };
  InitWithRecording("hello.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RSound::SetOutputGain(127);
    ASSERT_TRUE(RSpeech::RecogStart(true));
    EXPECT_EQ(RSound::GetOutputGain(), 32);
    if (c.stop) {
      RSpeech::RecogStop(c.restore);
    } else {
      u8 result;
      while ((result = RSpeech::RecogCheck(c.restore)) == RSpeech::RESULT_BUSY)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_EQ(result, RSpeech::RESULT_RECOGNISED);
    }
    EXPECT_EQ(RSound::GetOutputGain(), c.after);
    RSpeech::RecogCheck(true);
  }
  // A start that fails gives the gain back at once; without duck it is not
  // touched.
  RSpeech::Shutdown();
  RSound::SetOutputGain(127);
  EXPECT_FALSE(RSpeech::RecogStart(true));
  EXPECT_EQ(RSound::GetOutputGain(), 127);
  RSound::SetOutputGain(100);
  InitWithRecording("hello.wav");
  ASSERT_TRUE(RSpeech::RecogStart(false));
  EXPECT_EQ(RSound::GetOutputGain(), 100);
  EXPECT_EQ(Poll(), RSpeech::RESULT_RECOGNISED);
  EXPECT_EQ(RSound::GetOutputGain(), 127);
}

// The wait for speech counts samples heard, not time: it ends after the
// time-out's samples and not many more, however fast they come.
TEST_F(SpeechTest, SilenceEndsUnclearAfterTheWaitForSpeech) {
  for (u32 timeoutMs : {10000u, 2000u}) {
    SCOPED_TRACE(timeoutMs);
    RSpeech::SetListenTimeout(timeoutMs);
    SampleSource* source = InitWith(std::unique_ptr<SampleSource>(new SampleSource({}, 16000, {})));
    ASSERT_TRUE(RSpeech::RecogStart(true));
    EXPECT_EQ(Poll(), RSpeech::RESULT_UNCLEAR);
    EXPECT_EQ(RSpeech::GetVoiceLevel(), 0);
    EXPECT_FALSE(RSpeech::IsYell());
    EXPECT_FALSE(RSpeech::IsBlow());
    const u64 wait = timeoutMs * 16ull;
    EXPECT_GT(source->GetSamplesGiven(), wait);
    EXPECT_LE(source->GetSamplesGiven(), wait + RSpeech::CHUNK_SAMPLES);
    RSpeech::Shutdown();
  }
}

// The voice level counts the utterance's samples above 26000 in magnitude,
// only those read: the source gives 1000 samples a read, so a count over the
// whole 4096-sample buffer would add stale samples of earlier reads.
TEST_F(SpeechTest, VoiceLevelCountsLoudSamplesReadTellingYellsFromBlows) {
  const std::vector<s16> voice = Samples("hello.wav");
  ASSERT_FALSE(voice.empty());
  struct Case {
    s32 gain;
    bool yell;
    bool blow;
  };
  const Case cases[] = {{1, false, false}, {8, true, false}, {64, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    std::vector<s16> loud(voice);
    u32 expected = 0;
    for (s16& v : loud) {
      const s32 x = std::max(-32768, std::min(32767, v * c.gain));
      v = static_cast<s16>(x);
      expected += x > 26000 || x < -26000;
    }
    SampleSource::Options options;
    options.maxRead = 1000;
    InitWith(std::unique_ptr<SampleSource>(new SampleSource(loud, 16000, options)));
    ASSERT_TRUE(RSpeech::RecogStart(false));
    const u8 result = Poll();
    EXPECT_TRUE(result == RSpeech::RESULT_RECOGNISED || result == RSpeech::RESULT_UNCLEAR) << int(result);
    EXPECT_EQ(RSpeech::GetVoiceLevel(), expected);
    EXPECT_EQ(RSpeech::IsYell(), c.yell);
    EXPECT_EQ(RSpeech::IsBlow(), c.blow);
    RSpeech::Shutdown();
    // Stopped, the recogniser reports no voice of its last attempt.
    EXPECT_EQ(RSpeech::GetVoiceLevel(), 0);
    EXPECT_FALSE(RSpeech::IsYell() || RSpeech::IsBlow());
  }
}

TEST_F(SpeechTest, StopBeforeTheResultAbortsTheAttempt) {
  InitWithRecording("hello.wav");
  ASSERT_TRUE(RSpeech::RecogStart(true));
  EXPECT_TRUE(RSpeech::RecogStop(true));
  EXPECT_FALSE(RSpeech::IsListening());
  EXPECT_EQ(RSpeech::RecogCheck(true), RSpeech::RESULT_IDLE);
  EXPECT_EQ(RSpeech::RecogCheck(true), RSpeech::RESULT_IDLE);
  EXPECT_EQ(RSpeech::GetMatchIndex(), RSpeech::NO_MATCH);
  // The next attempt clears the abort and hears the word again.
  ASSERT_TRUE(RSpeech::RecogStart(true));
  EXPECT_EQ(Poll(), RSpeech::RESULT_RECOGNISED);
  EXPECT_EQ(RSpeech::GetMatchIndex(), 2);
}

// The thread tests the stop between chunks: no waiting for the utterance (or
// the decoder) to finish.
TEST_F(SpeechTest, StopDuringSpeechReturnsAtOnce) {
  SampleSource::Options paced;
  paced.paced = true;
  InitWithRecording("hello.wav", paced);
  ASSERT_TRUE(RSpeech::RecogStart(true));
  ASSERT_TRUE(WaitForStatus(RSpeech::STATUS_SPEECH));
  EXPECT_EQ(RSpeech::RecogCheck(true), RSpeech::RESULT_BUSY);
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(RSpeech::RecogStop(true));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 0.3);
  EXPECT_EQ(RSpeech::RecogCheck(true), RSpeech::RESULT_IDLE);
}

TEST_F(SpeechTest, WithoutModelsOrMicrophoneAnAttemptGivesError) {
  // A data root like the fixture's whose acoustic model folder is empty.
  TempDir emptyModel;
  for (const char* folder : {"languages", "SphinxData", "SphinxData/hub4"}) emptyModel.MakeDir(folder);
  const std::string fixture = DataRootScope::Fixture("speech");
  for (const char* file : {"LangSets.bin", "languages/English.bin", "SphinxData/English.lm", "SphinxData/English.dic"}) {
    FILE* in = std::fopen((fixture + "/" + file).c_str(), "rb");
    ASSERT_NE(in, nullptr) << file;
    std::vector<u8> bytes;
    u8 buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    emptyModel.Write(file, bytes);
  }
  struct Case {
    const char* name;
    void (*arrange)(DataRootScope& root, const std::string& emptyModelRoot);
    const char* log;
  };
  const Case cases[] = {
      {"no models for the language",
       [](DataRootScope&, const std::string&) { GameString::SelectLanguage(1, true, false); },
       "'/SphinxData/French.lm' not found."},
      {"no language", [](DataRootScope&, const std::string&) { GameString::Init(); },
       "RSpeech::BuildLanguage() language can't be MUTE"},
      {"an acoustic model that does not load",
       [](DataRootScope& scope, const std::string& r) { scope.Set(r); },
       "RSpeech::BuildDictionary() CMUSphinx initialization failed"},
      {"no microphone",
       [](DataRootScope&, const std::string&) {
         RSpeech::SetSourceOpener([](const char*, u32) { return std::unique_ptr<AudioSource>(); });
       },
       "RSpeech::Init() Microphone device initialization failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RSpeech::SetSourceOpener([](const char*, u32) {
      return std::unique_ptr<AudioSource>(new SampleSource({}, 16000, {}));
    });
    c.arrange(root, emptyModel.path);
    LogRecorder log;
    EXPECT_FALSE(RSpeech::Init(&words));
    EXPECT_TRUE(log.Contains(c.log)) << c.log;
    EXPECT_FALSE(RSpeech::IsMicReady());
    EXPECT_FALSE(RSpeech::RecogStart(true));
    EXPECT_EQ(RSpeech::GetRecogState(), RSpeech::RESULT_ERROR);
    EXPECT_EQ(RSpeech::RecogCheck(true), RSpeech::RESULT_ERROR);
    EXPECT_EQ(RSpeech::RecogCheck(true), RSpeech::RESULT_IDLE);
    EXPECT_FALSE(RSpeech::IsListening());
    RSpeech::Shutdown();
    root.Set(fixture);
    GameString::Release();
    GameString::Init();
    ASSERT_TRUE(GameString::LoadLanguages("LangSets"));
    GameString::InitTexts();
  }
}

// The OpenAL microphone, where the machine has one; without one (as under
// the null sound driver of the test runs) Init fails as for any missing
// microphone. Either way an attempt ends cleanly.
TEST_F(SpeechTest, TheMicrophoneOpensOrInitFailsCleanly) {
  LogRecorder log;
  if (RSpeech::Init(&words)) {
    EXPECT_TRUE(RSpeech::IsMicReady());
    EXPECT_TRUE(log.Contains("RSpeech::Init() Microphone initialized.", 'I'));
    ASSERT_TRUE(RSpeech::RecogStart(false));
    EXPECT_TRUE(RSpeech::RecogStop(false));
    EXPECT_EQ(RSpeech::RecogCheck(false), RSpeech::RESULT_IDLE);
  } else {
    EXPECT_FALSE(RSpeech::IsMicReady());
    EXPECT_TRUE(log.Contains("no capture device opens at 16000 Hz mono 16-bit", 'E'));
    EXPECT_TRUE(log.Contains("RSpeech::Init() Microphone device initialization failed", 'E'));
    EXPECT_FALSE(RSpeech::RecogStart(false));
    EXPECT_EQ(RSpeech::RecogCheck(false), RSpeech::RESULT_ERROR);
  }
}

TEST_F(SpeechTest, WithoutAMicrophoneTheRecogniserIsNotBuilt) {
  // The models cost time and memory at start-up; with nothing to hear they
  // stay unloaded, and a later Init with a microphone builds them.
  RSpeech::SetSourceOpener([](const char*, u32) { return std::unique_ptr<AudioSource>(); });
  LogRecorder log;
  EXPECT_FALSE(RSpeech::Init(&words));
  EXPECT_TRUE(log.Contains("RSpeech::Init() Microphone device initialization failed", 'E'));
  EXPECT_FALSE(log.Contains("RSpeech::BuildDictionary")) << "the recogniser was built for no microphone";
  RSpeech::SetSourceOpener([](const char*, u32 rate) {
    return std::unique_ptr<AudioSource>(new SampleSource({}, rate, {}));
  });
  EXPECT_TRUE(RSpeech::Init(&words));
  EXPECT_TRUE(log.Contains("RSpeech::BuildDictionary(): success", 'I'));
  EXPECT_TRUE(RSpeech::IsMicReady());
  RSpeech::Shutdown();
}

TEST_F(SpeechTest, InitRefusesAnEmptyWordList) {
  LogRecorder log;
  Array<Hash> none;
  EXPECT_FALSE(RSpeech::Init(&none));
  EXPECT_FALSE(RSpeech::Init(nullptr));
  EXPECT_TRUE(log.Contains("RSpeech::Init() need a dictionary with one or more words", 'E'));
  EXPECT_FALSE(RSpeech::BuildDictionary(nullptr));
  EXPECT_TRUE(log.Contains("RSpeech::BuildDictionary() need a dictionary with one or more words", 'E'));
}

// One recognition thread however often Init runs; Shutdown ends it even in
// the middle of an utterance, and Init starts one again.
TEST_F(SpeechTest, OneThreadWhicheverInitAndShutdownStopsIt) {
  const int before = CountThreads();
  SampleSource::Options paced;
  paced.paced = true;
  SampleSource* source = InitWithRecording("hello.wav", paced);
  EXPECT_EQ(CountThreads(), before + 1);
  EXPECT_TRUE(RSpeech::Init(&words));
  EXPECT_TRUE(RSpeech::Init(nullptr) == false);
  EXPECT_TRUE(RSpeech::Init(&words));
  EXPECT_EQ(CountThreads(), before + 1);
  // The microphone is opened once: the second Init kept the same source.
  ASSERT_TRUE(RSpeech::RecogStart(false));
  ASSERT_TRUE(WaitForStatus(RSpeech::STATUS_SPEECH));
  EXPECT_GT(source->GetSamplesGiven(), 0u);
  const Clock::time_point start = Clock::now();
  RSpeech::Shutdown();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  EXPECT_EQ(CountThreads(), before);
  EXPECT_FALSE(RSpeech::IsMicReady());
  EXPECT_FALSE(RSpeech::RecogStart(false));

  InitWithRecording("hello.wav");
  EXPECT_EQ(CountThreads(), before + 1);
  ASSERT_TRUE(RSpeech::RecogStart(false));
  EXPECT_EQ(Poll(), RSpeech::RESULT_RECOGNISED);
}

// A second start while an attempt is open changes nothing.
TEST_F(SpeechTest, StartWhileListeningIsRefused) {
  SampleSource::Options paced;
  paced.paced = true;
  InitWithRecording("hello.wav", paced);
  ASSERT_TRUE(RSpeech::RecogStart(false));
  EXPECT_FALSE(RSpeech::RecogStart(false));
  EXPECT_TRUE(RSpeech::IsListening());
  EXPECT_EQ(RSpeech::GetRecogState(), RSpeech::RESULT_BUSY);
  EXPECT_EQ(Poll(), RSpeech::RESULT_RECOGNISED);
}

// Switching the language builds the paths and the decoder again; back to a
// language with models, recognition works again.
TEST_F(SpeechTest, LanguageChangeRebuildsTheDecoder) {
  InitWithRecording("hello.wav");
  EXPECT_EQ(RSpeech::GetBuiltLanguage(), 0);
  GameString::SelectLanguage(1, true, false);
  LogRecorder log;
  EXPECT_FALSE(RSpeech::BuildDictionary(nullptr));
  EXPECT_TRUE(log.Contains("'/SphinxData/French.lm' not found."));
  EXPECT_EQ(RSpeech::GetBuiltLanguage(), RSpeech::NO_LANGUAGE);
  EXPECT_FALSE(RSpeech::RecogStart(false));
  EXPECT_EQ(RSpeech::RecogCheck(false), RSpeech::RESULT_ERROR);
  // The failure dropped the word list: it must be given again.
  GameString::SelectLanguage(0, true, false);
  EXPECT_FALSE(RSpeech::BuildDictionary(nullptr));
  EXPECT_TRUE(RSpeech::BuildDictionary(&words));
  EXPECT_EQ(RSpeech::GetBuiltLanguage(), 0);
  ASSERT_TRUE(RSpeech::RecogStart(false));
  EXPECT_EQ(Poll(), RSpeech::RESULT_RECOGNISED);
  EXPECT_STREQ(RSpeech::GetMatchText(), "hello");
}

}  // namespace
