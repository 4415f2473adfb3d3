/*
 * All speech state sits in one SpeechState singleton; pocketsphinx is opened with dlopen on first
 * need. Init opens the microphone, builds the decoder through BuildDictionary and BuildLanguage,
 * and starts the recognition thread. RecogStart opens an attempt and raises the event; the thread,
 * holding the decoder lock, runs RunAttempt and Listen, which feed microphone chunks to the
 * decoder and leave their outcome as status bits. The GUI thread polls RecogCheck, which turns
 * those bits into a result, matches the heard word against the word list and closes the attempt
 * with RecogStop. The lock order is decoder lock, then either the status or the parameter lock,
 * never both.
 */
#include "engine/device/Speech.h"

#include <dlfcn.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"
#include "engine/core/RMultithreading.h"
#include "engine/core/StringUtil.h"
#include "engine/device/RSound.h"

namespace {

// The acoustic model used when the data root has none.
const char kSystemAcousticModel[] = "/usr/share/pocketsphinx/model/en-us/en-us";
const u32 kAttemptEvent = 1;
const u32 kThreadPriority = 64;
const u32 kThreadStack = 8192;
// Integer division: a rate that is not a multiple of 1000 loses its remainder here and in every
// timeout set in milliseconds.
const u32 kSamplesPerMs = RSpeech::SAMPLE_RATE / 1000;
// The detector reports the start of speech this late: the loud samples of
// this many samples before it count in the voice level.
const u32 kPreSpeechSamples = RSpeech::SAMPLE_RATE / 2;
const u32 kIdleSleepMs = 20;

// The recogniser's library, opened when speech is first set up (the game
// starts without it): its entry points, or null when it cannot be had.
const char kSphinxLibrary[] = "libpocketsphinx.so.3";
struct SphinxLib {
  decltype(&::ps_args) ps_args;
  decltype(&::ps_init) ps_init;
  decltype(&::ps_free) ps_free;
  decltype(&::ps_start_utt) ps_start_utt;
  decltype(&::ps_end_utt) ps_end_utt;
  decltype(&::ps_process_raw) ps_process_raw;
  decltype(&::ps_get_in_speech) ps_get_in_speech;
  decltype(&::ps_get_hyp) ps_get_hyp;
  decltype(&::cmd_ln_init) cmd_ln_init;
  decltype(&::cmd_ln_free_r) cmd_ln_free_r;
  decltype(&::cmd_ln_float_r) cmd_ln_float_r;
  decltype(&::err_set_callback) err_set_callback;
  decltype(&::err_set_logfp) err_set_logfp;
};

// Opens the library once (later calls give the same answer); a library
// that cannot be opened, or lacks an entry point, is logged once naming it.
const SphinxLib* Sphinx() {
  // A function-local static initialised once, even across threads; a null answer is kept too, so a
  // missing library is logged only once.
  static const SphinxLib* const lib = []() -> const SphinxLib* {
    // sphinxbase comes in as pocketsphinx's own dependency; dlsym on the
    // handle looks there too.
    void* handle = dlopen(kSphinxLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      LogError(LOG_DEVICES, "RSpeech: %s: cannot be loaded (%s); speech recognition unavailable", kSphinxLibrary,
               why ? why : "unknown error");
      return nullptr;
    }
    // Static, so the pointer returned outlives the lambda.
    static SphinxLib l;
    const char* missing = nullptr;
    auto get = [&](auto& fn, const char* name) {
      // Each void* from dlsym is cast to the member's own function-pointer type; only the first
      // missing name is kept for the log.
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
      if (!fn && !missing) missing = name;
    };
    get(l.ps_args, "ps_args");
    get(l.ps_init, "ps_init");
    get(l.ps_free, "ps_free");
    get(l.ps_start_utt, "ps_start_utt");
    get(l.ps_end_utt, "ps_end_utt");
    get(l.ps_process_raw, "ps_process_raw");
    get(l.ps_get_in_speech, "ps_get_in_speech");
    get(l.ps_get_hyp, "ps_get_hyp");
    get(l.cmd_ln_init, "cmd_ln_init");
    get(l.cmd_ln_free_r, "cmd_ln_free_r");
    get(l.cmd_ln_float_r, "cmd_ln_float_r");
    get(l.err_set_callback, "err_set_callback");
    get(l.err_set_logfp, "err_set_logfp");
    if (missing) {
      LogError(LOG_DEVICES, "RSpeech: %s: has no %s; speech recognition unavailable", kSphinxLibrary, missing);
      // An incomplete library is closed, and the cached answer is null.
      dlclose(handle);
      return nullptr;
    }
    LogInfo(LOG_DEVICES, "RSpeech: %s: opened at first use", kSphinxLibrary);
    return &l;
  }();
  return lib;
}

// Decoders and settings exist only once the library is open.
struct DecoderFree {
  void operator()(ps_decoder_t* p) const { Sphinx()->ps_free(p); }
};
struct ConfigFree {
  void operator()(cmd_ln_t* p) const { Sphinx()->cmd_ln_free_r(p); }
};

struct SpeechState {
  // Locks: decoder before status or parameters; status and parameters are
  // never held together.
  RMutex statusLock;
  RMutex paramLock;
  RMutex decoderLock;

  // Status lock.
  u16 status = 0;

  // GUI thread only.
  u8 result = RSpeech::RESULT_IDLE;
  u8 builtLanguage = RSpeech::NO_LANGUAGE;
  const Array<Hash>* words = nullptr;
  FastString<260> acousticModel;
  FastString<260> languageModel;
  FastString<260> dictionary;
  RSpeech::SourceOpener opener;

  // Parameter lock.
  FastString<32> hypothesis;
  u8 matchIndex = RSpeech::NO_MATCH;
  // Defaults are 10 s to start speaking, 5 s of utterance and 300 ms of silence, kept in samples.
  u32 listenSamples = 10000 * kSamplesPerMs;
  u32 utteranceSamples = 5000 * kSamplesPerMs;
  u32 silenceSamples = 300 * kSamplesPerMs;
  u16 voiceLevel = 0;

  // Decoder lock.
  std::unique_ptr<cmd_ln_t, ConfigFree> config;
  std::unique_ptr<ps_decoder_t, DecoderFree> decoder;
  std::unique_ptr<AudioSource> source;
  bool attemptOpen = false;  // between RecogStart and RecogStop

  std::atomic<RSpeech::ProgressLog> progress{nullptr};
  std::atomic<bool> micReady{false};
  std::atomic<bool> abort{false};  // the running attempt ends at its next chunk
  std::atomic<bool> quit{false};   // the thread ends
  REventFlag events;
  RThread thread;
  bool threadRunning = false;

  ~SpeechState();
};

// Built at first use; its destructor stops the thread when the program exits.
SpeechState& S() {
  static SpeechState state;
  return state;
}

// A progress line of the recognition thread (see SetProgressLog).
template <typename... Args>
void Progress(const char* format, Args... args) {
  // The callback is read atomically, so the thread needs no lock to use it; nothing happens while
  // none is set.
  if (RSpeech::ProgressLog log = S().progress.load()) log(format, args...);
}

// ---------------------------------------------------------------------------
// Status bits, each test or change under the status lock.
u16 StatusGet() {
  RMutexLock lock(S().statusLock);
  return S().status;
}
// A test followed by a set takes the lock twice, so the pair is not one step.
bool StatusHas(u16 bits) { return (StatusGet() & bits) != 0; }
void StatusSet(u16 bits) {
  RMutexLock lock(S().statusLock);
  S().status = static_cast<u16>(S().status | bits);
}
void StatusClear(u16 bits) {
  RMutexLock lock(S().statusLock);
  S().status = static_cast<u16>(S().status & ~bits);
}

// The one place listening changes the sound output's gain.
void ApplyOutputGain(s32 gain) { RSound::SetOutputGain(gain); }

// The same bounds as IsYell and IsBlow: above BLOW_LEVEL is a blow, YELL_LEVEL up to BLOW_LEVEL a
// yell.
const char* LevelName(u16 level, const char* quiet) {
  if (level > RSpeech::BLOW_LEVEL) return "Blow";
  if (level >= RSpeech::YELL_LEVEL) return "Yell";
  return quiet;
}

// pocketsphinx's own messages: errors and worse go to our log (they name
// the model file and what is wrong with it), the rest is dropped.
void SphinxMessage(void*, err_lvl_t level, const char* format, ...) {
  if (level < ERR_ERROR) return;
  char text[512];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 511 characters; trailing line ends are stripped, and a message left
  // empty is not logged.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  size_t n = std::strlen(text);
  while (n && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
  if (n) LogWarning(LOG_DEVICES, "pocketsphinx: %s", text);
}

// The text of a word-list entry in the current language, or null.
const char* EntryText(const Hash& entry) {
  if (!GameString::texts) return nullptr;
  const RDb::KeyRef key = GameString::texts->FindKeyByHash(entry.GetHash());
  // Only a key of type 35 with a value is read as text; anything else gives null, and callers skip
  // that entry.
  if (!key || key.GetType() != 35 || !key.value) return nullptr;
  return reinterpret_cast<const char*>(key.value);
}

// ---------------------------------------------------------------------------
// The recognition thread.

u16 CountLoud(const s16* samples, s32 n) {
  u32 loud = 0;
  for (s32 i = 0; i < n; ++i) {
    const s32 v = samples[i];
    // Strictly beyond LOUD_SAMPLE on either side; a sample exactly at it is not loud.
    if (v > RSpeech::LOUD_SAMPLE || v < -RSpeech::LOUD_SAMPLE) ++loud;
  }
  return static_cast<u16>(loud);
}

// Saturating add, e.g. 65000 + 1000 gives 65535 and not a wrapped 464.
u16 AddLevel(u32 a, u32 b) { return static_cast<u16>(a + b > 0xFFFF ? 0xFFFF : a + b); }

enum class AttemptEnd { kAborted, kFailed, kTimedOut, kUtterance };

// Listens for one utterance, decoding as it goes, and ends the decoder's
// utterance before it returns. Holds the decoder lock.
AttemptEnd Listen(SpeechState& s, ps_decoder_t* ps, AudioSource& source, u16& voiceLevel) {
  // Copied once, so timeouts changed during an attempt apply to the next one.
  u32 listenSamples, utteranceSamples, silenceSamples;
  {
    RMutexLock lock(s.paramLock);
    listenSamples = s.listenSamples;
    utteranceSamples = s.utteranceSamples;
    silenceSamples = s.silenceSamples;
  }
  // Ends the decoder's utterance on every return, abort included; End after End does nothing.
  struct Utterance {
    ps_decoder_t* ps;
    bool open = false;
    bool Start() {
      open = Sphinx()->ps_start_utt(ps) >= 0;
      if (!open) Progress("ps_start_utt() failed");
      return open;
    }
    void End() {
      if (open) Sphinx()->ps_end_utt(ps);
      open = false;
    }
    ~Utterance() { End(); }
  } utterance{ps};

  s16 chunk[RSpeech::CHUNK_SAMPLES];
  std::deque<std::pair<u32, u16>> recent;  // (samples, loud samples) before speech
  u32 recentSamples = 0;
  u64 total = 0, speechStart = 0, lastSpeech = 0;
  bool started = false;
  if (!utterance.Start()) return AttemptEnd::kFailed;
  for (;;) {
    // Checked before each read, so RecogStop or a rebuild ends a running attempt within one chunk.
    if (s.abort.load()) return AttemptEnd::kAborted;
    const s32 n = source.Read(chunk, RSpeech::CHUNK_SAMPLES);
    if (n < 0) {
      Progress("Audio source read failed");
      return AttemptEnd::kFailed;
    }
    // An empty read is retried after 20 ms and does not add to total, so every timeout counts
    // samples heard, not time passed.
    if (n == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kIdleSleepMs));
      continue;
    }
    if (Sphinx()->ps_process_raw(ps, chunk, static_cast<size_t>(n), FALSE, FALSE) < 0) {
      Progress("ps_process_raw() failed");
      return AttemptEnd::kFailed;
    }
    total += static_cast<u64>(n);
    const u16 loud = CountLoud(chunk, n);
    const bool inSpeech = Sphinx()->ps_get_in_speech(ps) != 0;
    if (!started) {
      recent.emplace_back(static_cast<u32>(n), loud);
      recentSamples += static_cast<u32>(n);
      // Drops the oldest chunk while the rest would still hold at least kPreSpeechSamples. With
      // chunks of 1000 and a window of 2500, three chunks (3000) stay.
      while (recentSamples - recent.front().first >= kPreSpeechSamples) {
        recentSamples -= recent.front().first;
        recent.pop_front();
      }
      // Once speech starts, the voice level begins with the loud samples of the window, and
      // STATUS_SPEECH tells the poller that speech was heard.
      if (inSpeech) {
        started = true;
        speechStart = lastSpeech = total;
        voiceLevel = 0;
        for (const auto& r : recent) voiceLevel = AddLevel(voiceLevel, r.second);
        recent.clear();
        recentSamples = 0;
        StatusSet(RSpeech::STATUS_SPEECH);
      } else if (total > listenSamples) {
        return AttemptEnd::kTimedOut;
      }
      continue;
    }
    voiceLevel = AddLevel(voiceLevel, loud);
    if (inSpeech) lastSpeech = total;
    // The utterance cap counts from the start of speech; leaving the loop here ends as a normal
    // utterance.
    if (total - speechStart > utteranceSamples) break;
    // Goes on while the decoder hears speech or the silence is not yet longer than silenceSamples.
    if (inSpeech || total - lastSpeech <= silenceSamples) continue;
    utterance.End();
    // After the silence, any loud sample or a spent listen time counts as an utterance.
    if (voiceLevel != 0 || total > listenSamples) return AttemptEnd::kUtterance;
    const char* hyp = Sphinx()->ps_get_hyp(ps, nullptr);
    if (hyp && *hyp) return AttemptEnd::kUtterance;
    // Decoded to nothing and nothing loud: noise. Listen on.
    StatusClear(RSpeech::STATUS_SPEECH);
    started = false;
    // total is not reset, so the listen timeout still counts from the attempt's start.
    if (!utterance.Start()) return AttemptEnd::kFailed;
  }
  utterance.End();
  return AttemptEnd::kUtterance;
}

void RunAttempt(SpeechState& s) {
  ps_decoder_t* ps = s.decoder.get();
  AudioSource* source = s.source.get();
  if (!ps || !source) {
    StatusSet(RSpeech::STATUS_ERROR);
    return;
  }
  Progress("Listening...");
  u16 voiceLevel = 0;
  const AttemptEnd end = Listen(s, ps, *source, voiceLevel);
  // Stopped after every ending, abort included.
  source->Stop();
  Progress("Stopped listening...");
  {
    RMutexLock lock(s.paramLock);
    // A timeout reports a voice level of 0.
    s.voiceLevel = end == AttemptEnd::kTimedOut ? 0 : voiceLevel;
  }
  switch (end) {
    case AttemptEnd::kAborted:
      // An abort sets no bit: RecogStop has already set the bits the poller sees.
      return;
    case AttemptEnd::kFailed:
      // A failure after speech was heard reads as an unclear result; before speech, as an error.
      StatusSet(StatusHas(RSpeech::STATUS_SPEECH) ? RSpeech::STATUS_UNCLEAR | RSpeech::STATUS_DONE
                                                  : RSpeech::STATUS_ERROR);
      return;
    case AttemptEnd::kTimedOut:
      // SPEECH is set too, so RecogCheck reaches its done branch and reports unclear instead of
      // idle or busy.
      StatusSet(RSpeech::STATUS_SPEECH | RSpeech::STATUS_DONE | RSpeech::STATUS_UNCLEAR);
      return;
    case AttemptEnd::kUtterance:
      break;
  }
  const char* hyp = Sphinx()->ps_get_hyp(ps, nullptr);
  const size_t length = hyp ? std::strlen(hyp) : 0;
  // One word: not empty, under 32 characters so it fits the hypothesis field, and no space;
  // anything else is unclear with an empty hypothesis.
  const bool oneWord = length > 0 && length < 32 && !std::strchr(hyp, ' ');
  Progress("Heard '%s'", hyp ? hyp : "");
  {
    RMutexLock lock(s.paramLock);
    s.hypothesis = oneWord ? hyp : "";
  }
  StatusSet(oneWord ? RSpeech::STATUS_DONE : RSpeech::STATUS_DONE | RSpeech::STATUS_UNCLEAR);
}

u32 RecognitionThread(uintptr_t) {
  SpeechState& s = S();
  Progress("Ready...");
  while (!s.quit.load()) {
    // StopThread raises the event to wake this wait; quit is checked again after waking and after
    // the lock is taken.
    if (!s.events.Wait(kAttemptEvent) || s.quit.load()) break;
    // Held for the whole attempt; RecogStop, BuildDictionary and Close set abort before taking it,
    // so they wait only for the current chunk.
    RMutexLock lock(s.decoderLock);
    if (s.quit.load()) break;
    // The attempt runs only if it is still open and not aborted; clearing the event afterwards
    // uses up the RecogStart that raised it.
    if (s.attemptOpen && !s.abort.load()) RunAttempt(s);
    s.events.Clear(kAttemptEvent);
  }
  return 0;
}

void StopThread(SpeechState& s) {
  if (!s.threadRunning) return;
  // Abort ends a running attempt and the event wakes the wait; after the join, quit and the event
  // are reset so a later Init can start a new thread.
  s.quit = true;
  s.abort = true;
  s.events.Set(kAttemptEvent);
  s.thread.Join();
  s.threadRunning = false;
  s.quit = false;
  s.events.Clear(kAttemptEvent);
}

SpeechState::~SpeechState() { StopThread(*this); }

}  // namespace

// ---------------------------------------------------------------------------
bool RSpeech::Init(const Array<Hash>* words) {
  SpeechState& s = S();
  // The event flag is built at the first Init only.
  if (!s.threadRunning && s.events.Bits() == 0) s.events.Build(1, 0);
  if (!words || words->Count() < 1) {
    LogError(LOG_DEVICES, "RSpeech::Init() need a dictionary with one or more words");
    return false;
  }
  // The microphone first: without one nothing is heard, and the recogniser's
  // library and models (a good share of a second and tens of megabytes) are
  // not loaded for nothing.
  if (!s.micReady.load()) {
    u32 rate = SAMPLE_RATE;
    {
      RMutexLock lock(s.decoderLock);
      // A config from an earlier build sets the rate asked of the microphone; otherwise
      // SAMPLE_RATE.
      if (s.config) rate = static_cast<u32>(Sphinx()->cmd_ln_float_r(s.config.get(), "-samprate"));
    }
    // An opener given to SetSourceOpener is used instead of the default microphone.
    std::unique_ptr<AudioSource> source = s.opener ? s.opener(nullptr, rate) : AudioSource::OpenMicrophone(nullptr, rate);
    // A source that cannot be opened, or runs at another rate, is refused and everything is
    // closed.
    if (!source || source->GetRate() != rate) {
      LogError(LOG_DEVICES, "RSpeech::Init() Microphone device initialization failed");
      Close();
      return false;
    }
    {
      RMutexLock lock(s.decoderLock);
      s.source = std::move(source);
    }
    LogInfo(LOG_DEVICES, "RSpeech::Init() Microphone initialized.");
    s.micReady = true;
  }
  // A failed build also closes the microphone just opened.
  if (!BuildDictionary(words)) {
    Close();
    return false;
  }
  // The microphone was opened at the rate models are made for; a model of
  // another rate would hear it wrongly.
  u32 wanted = SAMPLE_RATE, given = SAMPLE_RATE;
  {
    RMutexLock lock(s.decoderLock);
    if (s.config) wanted = static_cast<u32>(Sphinx()->cmd_ln_float_r(s.config.get(), "-samprate"));
    given = s.source ? s.source->GetRate() : wanted;
  }
  // Checked again after the build, because the new config may want a rate other than the one the
  // microphone was opened at.
  if (wanted != given) {
    LogError(LOG_DEVICES, "RSpeech::Init() the acoustic model wants %u Hz, the microphone gives %u Hz", wanted, given);
    Close();
    return false;
  }
  // The thread is started once; later Init calls reuse it.
  if (!s.threadRunning) {
    s.quit = false;
    if (!s.thread.Create(&RecognitionThread, kThreadPriority, kThreadStack, 0, 0, "speech") || !s.thread.Resume()) {
      LogError(LOG_DEVICES, "RSpeech::Init() the recognition thread does not start");
      Close();
      return false;
    }
    s.threadRunning = true;
  }
  return true;
}

bool RSpeech::BuildLanguage() {
  SpeechState& s = S();
  const s8 current = GameString::GetCurrentLanguage();
  // A negative language index becomes NO_LANGUAGE.
  const u8 language = current < 0 ? static_cast<u8>(NO_LANGUAGE) : static_cast<u8>(current);
  // The language already built is taken as ready without checking its files again; builtLanguage
  // is set before the checks and reset when a file is missing.
  if (language != NO_LANGUAGE && language == s.builtLanguage) return true;
  s.builtLanguage = language;
  if (language == NO_LANGUAGE) {
    LogError(LOG_DEVICES, "RSpeech::BuildLanguage() language can't be MUTE");
    return false;
  }
  std::string host;
  // The data root's "hub4" model is used when it exists and maps to a host path; otherwise the
  // system model is used.
  if (RFile::DirExists("/SphinxData/hub4") && RFile::MapToHost("/SphinxData/hub4", host)) {
    s.acousticModel = host.c_str();
  } else {
    s.acousticModel = kSystemAcousticModel;
  }
  const std::string base = std::string("/SphinxData/") + GameString::GetLanguageFile(current);
  const std::string names[2] = {base + ".lm", base + ".dic"};
  FastString<260>* paths[2] = {&s.languageModel, &s.dictionary};
  for (int i = 0; i < 2; ++i) {
    // Both the ".lm" and the ".dic" file must exist, map to a host path, and fit the 260-character
    // fields.
    if (!RFile::FileExists(names[i].c_str()) || !RFile::MapToHost(names[i].c_str(), host) || host.size() >= 260) {
      LogInfo(LOG_DEVICES, "RSpeech::BuildLanguage(): '%s' not found.", names[i].c_str());
      s.builtLanguage = NO_LANGUAGE;
      return false;
    }
    *paths[i] = host.c_str();
  }
  return true;
}

bool RSpeech::BuildDictionary(const Array<Hash>* words) {
  SpeechState& s = S();
  if (words && words->Count() > 0) {
    s.words = words;
  } else if (!s.words) {
    LogError(LOG_DEVICES, "RSpeech::BuildDictionary() need a dictionary with one or more words");
    return false;
  }
  // Computed before the decoder is touched; when it fails, the old decoder is still dropped below
  // and the build fails with no decoder.
  const bool paths = BuildLanguage();
  // An open attempt is closed before its decoder goes away.
  if (s.attemptOpen) RecogStop(false);
  if (!Sphinx()) {
    // Logged once, naming the library, when it was first asked for.
    s.words = nullptr;
    return false;
  }
  // pocketsphinx's messages are routed once per process.
  static bool messagesRouted = false;
  if (!messagesRouted) {
    Sphinx()->err_set_callback(&SphinxMessage, nullptr);
    Sphinx()->err_set_logfp(nullptr);  // nor its tables of settings
    messagesRouted = true;
  }
  // Set before the decoder lock is taken, so a running attempt ends and lets it go.
  s.abort = true;
  RMutexLock lock(s.decoderLock);
  // The decoder is freed before the config it was made from.
  s.decoder.reset();
  s.config.reset();
  if (paths) {
    // A null-terminated list of name and value pairs; TRUE makes the parse strict.
    s.config.reset(Sphinx()->cmd_ln_init(nullptr, Sphinx()->ps_args(), TRUE, "-hmm", s.acousticModel.c_str(),
                                         "-lm", s.languageModel.c_str(), "-dict", s.dictionary.c_str(), nullptr));
  }
  if (!s.config) {
    LogError(LOG_DEVICES, "RSpeech::BuildDictionary() Configuration settings failed");
    s.words = nullptr;
    return false;
  }
  s.decoder.reset(Sphinx()->ps_init(s.config.get()));
  if (!s.decoder) {
    LogError(LOG_DEVICES, "RSpeech::BuildDictionary() CMUSphinx initialization failed");
    s.config.reset();
    s.words = nullptr;
    return false;
  }
  LogInfo(LOG_DEVICES, "RSpeech::BuildDictionary(): success");
  return true;
}

bool RSpeech::RecogStart(bool duck) {
  SpeechState& s = S();
  // The ABORTED bit left by a stop while busy is cleared here; the result reads as an error unless
  // the start below succeeds.
  if (StatusHas(STATUS_ABORTED)) {
    StatusClear(STATUS_ALL);
    s.result = RESULT_ERROR;
  }
  RMutexLock lock(s.decoderLock);
  if (s.attemptOpen) {
    LogWarning(LOG_DEVICES, "RSpeech::RecogStart() an attempt is still open");
    return false;
  }
  // Checked in order (decoder, microphone, thread); the first failure names the message.
  const char* failure = !s.decoder                        ? "RSpeech::RecogStart() no decoder"
                        : !s.source || !s.micReady.load() ? "RSpeech::RecogStart() no microphone"
                        : !s.threadRunning                ? "RSpeech::RecogStart() no recognition thread"
                                                          : nullptr;
  // Ducked before the microphone starts, and restored if the start fails.
  if (duck) ApplyOutputGain(DUCKED_GAIN);
  if (!failure && !s.source->Start()) failure = "RSpeech::RecogStart() the microphone does not start";
  if (failure) {
    LogError(LOG_DEVICES, "%s", failure);
    if (duck) ApplyOutputGain(FULL_GAIN);
    StatusClear(STATUS_LISTENING);
    StatusSet(STATUS_ERROR);
    s.result = RESULT_ERROR;
    return false;
  }
  // A new attempt: bits of an earlier one that was never polled go.
  StatusClear(STATUS_ALL);
  StatusSet(STATUS_LISTENING);
  {
    RMutexLock params(s.paramLock);
    s.hypothesis = "";
    s.matchIndex = NO_MATCH;
    s.voiceLevel = 0;
  }
  // Set under the decoder lock before the event is raised, so the woken thread sees an open
  // attempt.
  s.abort = false;
  s.attemptOpen = true;
  s.events.Set(kAttemptEvent);
  s.result = RESULT_BUSY;
  return true;
}

u8 RSpeech::RecogCheck(bool restoreGain) {
  SpeechState& s = S();
  u8 result = RESULT_BUSY;
  bool gainRestored = false;
  const u16 status = StatusGet();
  // An aborted attempt reads as idle; its bits stay until the next RecogStart.
  if (status & STATUS_ABORTED) {
    s.result = RESULT_IDLE;
    return s.result;
  }
  // No speech yet: an error closes the attempt; otherwise busy while listening, idle when not.
  if (!(status & STATUS_SPEECH)) {
    if (status & STATUS_ERROR) {
      StatusClear(STATUS_ALL);
      if (restoreGain) ApplyOutputGain(FULL_GAIN);
      LogError(LOG_DEVICES, "RSpeech recognition error");
      s.result = RESULT_ERROR;
      // An attempt the thread gave up on is closed too.
      RecogStop(false);
      return s.result;
    }
    s.result = (status & STATUS_LISTENING) ? RESULT_BUSY : RESULT_IDLE;
    return s.result;
  }
  // Speech heard but not finished: busy, unless the thread has set an error.
  if (!(status & STATUS_DONE)) {
    if (status & STATUS_ERROR) {
      StatusClear(STATUS_ERROR);
      if (restoreGain) ApplyOutputGain(FULL_GAIN);
      LogError(LOG_DEVICES, "RSpeech recognition error");
      s.result = RESULT_ERROR;
      RecogStop(false);
      return s.result;
    }
    s.result = RESULT_BUSY;
    return s.result;
  }
  // DONE is cleared at once; RecogStop below then clears every bit, since the result is no longer
  // busy.
  StatusClear(STATUS_DONE);
  if (restoreGain) {
    ApplyOutputGain(FULL_GAIN);
    gainRestored = true;
  }
  if (!(status & STATUS_UNCLEAR)) {
    // Without a word list the result is unclear.
    if (!s.words) {
      result = RESULT_UNCLEAR;
    } else {
      RMutexLock params(s.paramLock);
      s.matchIndex = NO_MATCH;
      char hyp[64];
      // Both the hypothesis and each entry are upper-cased into 64-byte buffers, so the match
      // ignores case.
      std::snprintf(hyp, sizeof hyp, "%s", s.hypothesis.c_str());
      StrCopyUpper(hyp, hyp);
      // Only entries below NO_MATCH can match; entries of 64 characters or more are skipped.
      for (s32 i = 0; i < s.words->Count() && i < NO_MATCH; ++i) {
        const char* text = EntryText((*s.words)[i]);
        if (!text) continue;
        char upper[64];
        if (std::strlen(text) >= sizeof upper) continue;
        std::snprintf(upper, sizeof upper, "%s", text);
        StrCopyUpper(upper, upper);
        if (!std::strcmp(upper, hyp)) {
          s.matchIndex = static_cast<u8>(i);
          LogInfo(LOG_DEVICES, "Match in list at #%d:%s = %s", i, text, hyp);
          break;
        }
      }
      if (s.matchIndex == NO_MATCH)
        LogWarning(LOG_DEVICES, "RSpeech::RecogCheck() Can't find a match for: %s! Please check word list DB!", hyp);
      LogInfo(LOG_DEVICES, "Loud Voice Level %d (%s)", static_cast<s32>(s.voiceLevel),
              LevelName(s.voiceLevel, "Speech"));
      // Recognised even without a match; GetMatchIndex then gives NO_MATCH.
      result = RESULT_RECOGNISED;
    }
  } else {
    StatusClear(STATUS_UNCLEAR);
    result = RESULT_UNCLEAR;
    // Read through GetVoiceLevel, which takes the parameter lock itself; it is not held here.
    const u16 level = GetVoiceLevel();
    LogInfo(LOG_DEVICES, "Unclear: Loud Voice Level %d (%s)", static_cast<s32>(level), LevelName(level, "Silence"));
  }
  s.result = result;
  // The gain is restored here only when it was asked for and not yet done.
  RecogStop(restoreGain && !gainRestored);
  return result;
}

bool RSpeech::RecogStop(bool restoreGain) {
  SpeechState& s = S();
  // Set before the lock so a running attempt stops at its next chunk and lets the lock go.
  s.abort = true;
  RMutexLock lock(s.decoderLock);
  if (!s.attemptOpen) return true;
  if (restoreGain) ApplyOutputGain(FULL_GAIN);
  // A stop after a result clears every bit; a stop while busy leaves ABORTED, so the next
  // RecogCheck reports idle.
  if (s.result != RESULT_BUSY) {
    StatusClear(STATUS_ALL);
  } else {
    StatusSet(STATUS_ABORTED);
    StatusClear(STATUS_LISTENING);
  }
  if (s.source) s.source->Stop();
  s.attemptOpen = false;
  // Cleared so an attempt the thread has not picked up yet does not run.
  s.events.Clear(kAttemptEvent);
  return true;
}

// Keeps the thread and the word list; returns whether a microphone was open.
bool RSpeech::Close() {
  SpeechState& s = S();
  if (s.attemptOpen) RecogStop(false);
  s.abort = true;
  RMutexLock lock(s.decoderLock);
  s.micReady = false;
  s.decoder.reset();
  s.config.reset();
  const bool hadSource = s.source != nullptr;
  s.source.reset();
  return hadSource;
}

bool RSpeech::Shutdown() {
  SpeechState& s = S();
  // The thread stops first, so no attempt holds the decoder while it is freed.
  StopThread(s);
  const bool closed = Close();
  s.words = nullptr;
  s.builtLanguage = NO_LANGUAGE;
  StatusClear(STATUS_ALL);
  s.result = RESULT_IDLE;
  {
    // A stopped recogniser has heard nothing: the last attempt's word and
    // voice level (a yell or a blow) are not reported after it.
    RMutexLock params(s.paramLock);
    s.hypothesis = "";
    s.matchIndex = NO_MATCH;
    s.voiceLevel = 0;
  }
  return closed;
}

u8 RSpeech::GetRecogState() { return S().result; }

u8 RSpeech::GetMatchIndex() {
  RMutexLock lock(S().paramLock);
  return S().matchIndex;
}

const char* RSpeech::GetMatchText() {
  SpeechState& s = S();
  const u8 index = GetMatchIndex();
  // The index is checked against the current word list, which a later build may have replaced.
  if (index == NO_MATCH || !s.words || index >= s.words->Count()) return nullptr;
  return EntryText((*s.words)[index]);
}

FastString<32> RSpeech::GetHypothesis() {
  RMutexLock lock(S().paramLock);
  return S().hypothesis;
}

u16 RSpeech::GetVoiceLevel() {
  RMutexLock lock(S().paramLock);
  return S().voiceLevel;
}

bool RSpeech::IsYell() {
  const u16 level = GetVoiceLevel();
  // Equal to BLOW_LEVEL is still a yell; only above it is a blow.
  return level >= YELL_LEVEL && level <= BLOW_LEVEL;
}
bool RSpeech::IsBlow() { return GetVoiceLevel() > BLOW_LEVEL; }
bool RSpeech::IsMicReady() { return S().micReady.load(); }
bool RSpeech::IsListening() { return StatusHas(STATUS_LISTENING); }
u16 RSpeech::GetStatus() { return StatusGet(); }
u8 RSpeech::GetBuiltLanguage() { return S().builtLanguage; }

void RSpeech::SetListenTimeout(u32 milliseconds) {
  RMutexLock lock(S().paramLock);
  // Stored in samples; the next attempt reads it.
  S().listenSamples = milliseconds * kSamplesPerMs;
}
void RSpeech::SetUtteranceTimeout(u32 milliseconds) {
  RMutexLock lock(S().paramLock);
  S().utteranceSamples = milliseconds * kSamplesPerMs;
}
void RSpeech::SetSilenceTimeout(u32 milliseconds) {
  RMutexLock lock(S().paramLock);
  S().silenceSamples = milliseconds * kSamplesPerMs;
}

// Applies the next time the microphone is opened, that is at an Init with no microphone ready.
void RSpeech::SetSourceOpener(SourceOpener opener) { S().opener = std::move(opener); }

void RSpeech::SetProgressLog(ProgressLog log) { S().progress = log; }
RSpeech::ProgressLog RSpeech::GetProgressLog() { return S().progress.load(); }

// The first call opens the library; the answer is kept.
bool RSpeech::IsAvailable() { return Sphinx() != nullptr; }
