#pragma once
// RSpeech: the engine's speech recogniser, one process-wide instance.
//
// The game teaches the baby words by voice and runs blowing and shouting
// games: it starts an attempt, polls it once per frame and reads the result.
// One attempt listens for one utterance, decodes it with pocketsphinx against
// the current language's small dictionary and language model, matches the
// single word heard against the game's word list and measures how loud the
// utterance was.
//
// Models: the acoustic model is the data root's folder "/SphinxData/hub4"
// when it exists, else the system's US English model of pocketsphinx; the
// language model and the dictionary are "/SphinxData/<language file>.lm" and
// ".dic" (written by the tool speechc: upper-case words).
//
// Listening (on the recognition thread, one attempt at a time): the audio
// source is read in chunks of up to 4096 samples and fed to the decoder,
// whose voice-activity detector tells when speech starts and ends. Three
// time-outs count samples at 16 kHz (not wall time): the wait for speech to
// start (10 s from the start of the attempt), the longest utterance (5 s
// from the start of speech) and the trailing silence (0.3 s after the
// detector last heard speech). A stretch the detector took for speech that
// decodes to no word and holds no loud sample is taken for noise: listening
// goes on, within the wait for speech.
//
// Results of RecogCheck (and GetRecogState):
//   0  busy          4  recognised (match index 255 when the word is not in
//   8  error            the list)
//   16 idle or aborted  32 unclear (silence, noise, several words)
// Status bits: 1 listening, 2 speech started, 4 utterance done, 8 error,
// 32 unclear, 64 aborted.
//
// Voice level: the samples of the utterance above 26000 in magnitude (the
// 0.5 s before the detector's start included, as the detector starts late),
// counting only samples read; 1000 to 7000 is a yell, above 7000 a blow.
//
// Failures never reach a null object: without a decoder (missing model
// files, a failed set-up), without a microphone or without the thread, an
// attempt fails at once and the next poll gives 8. RecogStop and Close end
// a running attempt through a flag the thread tests between chunks, so they
// return within a chunk's decoding time.
//
// Locks: the decoder lock (decoder, source, the attempt) is held by the
// thread for a whole attempt; the status lock and the parameter lock are
// taken around single tests and changes, after the decoder lock, never
// together. The word list is not copied: the caller keeps it alive while
// it is in use (until the next BuildDictionary with a list, or Shutdown).
#include <functional>
#include <memory>

#include "engine/core/Array.h"
#include "engine/core/FastString.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/device/AudioSource.h"

class RSpeech {
 public:
  // Results.
  enum : u8 { RESULT_BUSY = 0, RESULT_RECOGNISED = 4, RESULT_ERROR = 8, RESULT_IDLE = 16, RESULT_UNCLEAR = 32 };
  // Status bits.
  enum : u16 {
    STATUS_LISTENING = 1,
    STATUS_SPEECH = 2,
    STATUS_DONE = 4,
    STATUS_ERROR = 8,
    STATUS_UNCLEAR = 32,
    STATUS_ABORTED = 64,
    STATUS_ALL = 0x7F
  };
  enum : u8 { NO_MATCH = 255, NO_LANGUAGE = 255 };
  enum : u32 { SAMPLE_RATE = 16000, CHUNK_SAMPLES = 4096 };
  enum : u16 { YELL_LEVEL = 1000, BLOW_LEVEL = 7000 };
  enum : s16 { LOUD_SAMPLE = 26000 };

  // Builds the dictionary of the word list (at least one word), opens the
  // microphone when it is not open and starts the recognition thread when
  // it is not running. False, with everything closed, when a step fails
  // (the thread, when running, keeps running).
  static bool Init(const Array<Hash>* words);
  // A list with words replaces the stored one; null keeps it (none stored:
  // false). Builds the language's model paths, then a new decoder. On
  // failure the stored list is dropped and no decoder is left.
  static bool BuildDictionary(const Array<Hash>* words);
  // Sets the model paths of the current language; true at once when they
  // are set for it. False for no current language or a missing ".lm" or
  // ".dic".
  static bool BuildLanguage();

  // Starts an attempt; with duck the sound output's gain goes to 32 of 127
  // while listening. True when the thread has been woken. False while an
  // attempt is still open (nothing changes), and when there is no decoder,
  // source or thread: the result and the next poll are then 8.
  static bool RecogStart(bool duck);
  // Polls the attempt once; the result. Results 4, 8 and 32 close the
  // attempt (RecogStop); restoreGain sets the gain back to 127 then.
  static u8 RecogCheck(bool restoreGain);
  // Ends the attempt: without a result yet it is marked aborted (the next
  // poll gives 16). Always true.
  static bool RecogStop(bool restoreGain);
  // Ends a running attempt, frees the decoder, closes the microphone. True
  // when the microphone closed without error.
  static bool Close();
  // Stops the thread, then Close; forgets the models and the word list.
  static bool Shutdown();
  static void Update() {}

  static u8 GetRecogState();
  static u8 GetMatchIndex();
  // The current language's text of the matched entry, null when none.
  static const char* GetMatchText();
  // The word last decoded (upper case), empty when none.
  static FastString<32> GetHypothesis();
  static u16 GetVoiceLevel();
  static bool IsYell();
  static bool IsBlow();
  static bool IsMicReady();
  static bool IsListening();
  // The recogniser's library (pocketsphinx, opened when speech is first set
  // up rather than with the game) can be had; without it the set-up fails,
  // after one log line naming the library, and attempts fail as without a
  // decoder.
  static bool IsAvailable();
  static u16 GetStatus();
  static u8 GetBuiltLanguage();

  // Time-outs in milliseconds (kept as samples at 16 kHz).
  static void SetListenTimeout(u32 milliseconds);
  static void SetUtteranceTimeout(u32 milliseconds);
  static void SetSilenceTimeout(u32 milliseconds);

  // Opens the sound source of Init (device name and rate from the decoder's
  // configuration); none installed: the OpenAL microphone. Tests install a
  // sample source here.
  typedef std::function<std::unique_ptr<AudioSource>(const char* device, u32 rate)> SourceOpener;
  static void SetSourceOpener(SourceOpener opener);

  // Where the recognition thread's progress lines go ("Ready...",
  // "Listening...", "Stopped listening...", the word heard, its failures):
  // the debug overlay's log, installed by the host (a higher layer). None
  // installed: they are dropped. Called on the recognition thread.
  typedef void (*ProgressLog)(const char* format, ...);
  static void SetProgressLog(ProgressLog log);
  static ProgressLog GetProgressLog();

  // The gain of the whole sound output while listening (of 127).
  enum : s32 { DUCKED_GAIN = 32, FULL_GAIN = 127 };
};
