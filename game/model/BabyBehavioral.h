#pragma once
// The baby's inner state (six stats, word counters, nanny alert, room mode,
// birth roll, learned words) and the tables that let the data decide how the
// baby reacts:
//   "DB_BabyAnims"   animation number per row ("AnimID")
//   "StatsOnAction"  per action: stat flags, frequency, stat deltas
//   "AnimOnStats"    animation candidates by a stat test and a frequency
//   "WordsOnStats"   word candidates the same way
//   "DB_Words"       the words (at most 20 ids, one counter each)
//   "DB_Words_Phase2", "DB_Words_Phase3"  what can be learned in phases 2, 3
// A row's position is its id. Rows naming a stat outside 0..5 or a word id
// of 20 or more are skipped with a log line. Random draws are r = 0..65535
// of the engine's generator: a fraction r / 65535, a pick among n
// ((r (n - 1) + 32768) >> 16).
//
// Save fields 31-57 (stats, birth roll, twenty word counters).
#include "engine/core/BitStream.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "game/model/BabyStats.h"

class BabyBehavioral {
 public:
  enum : s32 { kWordCount = 20, kMaxWordCounter = 60, kNoAlert = 15 };

  BabyBehavioral();

  // Stats 5, room mode 0, alert 15, counters and learned words 0, birth roll
  // 0, decay accumulators 0.
  void Reset();
  // Birth roll = ((r x 10 + 32768) >> 16) - 5.
  void RollBirthValue();

  BabyStats& Stats() { return stats_; }
  const BabyStats& Stats() const { return stats_; }
  u8 GetWordCounter(s32 word) const { return word >= 0 && word < kWordCount ? counters_[word] : 0; }
  // Adds to a counter, capped at 60.
  void AddCount(s32 word, s32 amount);
  u8 GetAlert() const { return alert_; }
  void SetAlert(u8 alert) { alert_ = alert; }
  u8 GetRoomMode() const { return roomMode_; }
  void SetRoomMode(u8 mode) { roomMode_ = mode; }
  s8 GetBirthRoll() const { return birthRoll_; }
  u8 GetLearnedWords() const { return learned_; }

  // The nanny's alert test of one row: stat >= 0 fires when its value is at
  // most the threshold, a negative stat when the truncated mean of Love,
  // Happiness and Health is at least it; on firing the alert becomes alert.
  bool CheckAlert(s32 stat, s32 threshold, u8 alert);

  // One attempt at a word in the given phase: 0 babbled, 1 said wrongly,
  // 2 said right; -1 (logged) when the phase's list lacks the word.
  s32 SayWord(s32 phase, s32 word, bool learning);
  // Words of the phase's list whose correct threshold is not 0 and reached.
  s32 CountLearned(s32 phase) const;
  // A word the baby says by itself now, or -1.
  s32 PickWord(s32 phase) const;

  bool Save(BitStream& stream) const;
  // Counts the learned words of the given phase. False on a stream error.
  bool Load(BitStream& stream, s32 phase);

 private:
  BabyStats stats_;
  u8 counters_[kWordCount];
  u8 alert_;
  u8 roomMode_;
  s8 birthRoll_;
  u8 learned_;
};

// "StatsOnAction": actions the baby behaviours try.
namespace StatsOnAction {
// Whether the action succeeds now (one draw); false outside the table.
bool Check(const BabyStats& stats, s32 action);
// Each non-zero delta applied (negated when reverse) with limit 0.
void Apply(BabyStats& stats, s32 action, bool reverse);
s32 GetCount();
bool LoadDB();
}  // namespace StatsOnAction

// "AnimOnStats" and "DB_BabyAnims".
namespace AnimOnStats {
// An animation number for the stats, or -1; one draw for the whole pick.
s32 PickAnim(const BabyStats& stats);
// "AnimID" of a "DB_BabyAnims" row, -1 outside the table.
s32 GetBabyAnim(s32 row);
bool LoadBabyAnims();
bool LoadDB();
}  // namespace AnimOnStats

// The word tables.
namespace BabyWords {
// One row of a phase's word list.
struct WordLearn {
  u8 word;
  u8 incorrect;  // "times for incorrect"
  u8 correct;    // "times for correct"
  Hash sound[3]; // for results 0, 1, 2
};
// The phase that stands for the current baby's phase (BabyData::GetPhase of
// the game object's baby) in FindWord and BabyBehavioral::SayWord.
constexpr s32 kCurrentPhase = 255;
// The row of the phase's list with that word, or null (phases below 2 are
// logged; phases above 3 have no list). kCurrentPhase: the current phase
// (none without a game object).
const WordLearn* FindWord(s32 word, s32 phase);
// The sound of the word just said (empty: none).
const Hash& GetSound();
bool ClearSound();
void SetSound(const Hash& sound);
// The "DB_Words" key of a word id, or null.
const Hash* GetWordKey(s32 word);
s32 GetWordTableCount();
s32 GetPhaseListCount(s32 phase);
// "DB_Words", "DB_Words_Phase2", "DB_Words_Phase3", "WordsOnStats".
bool LoadDB();
// Candidates of "WordsOnStats" (the baby's own words).
s32 PickWord(const BabyBehavioral& baby, s32 phase);
}  // namespace BabyWords

// Frees every behaviour table.
void UnloadBehaviourTables();
