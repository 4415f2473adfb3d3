/*
 * Holds the baby's behaviour model and the tables that drive it. One static BehaviourTables is
 * filled by the LoadDB readers, each a TableRead pass in which a begin callback sizes an array and
 * a row callback adds to it, and is emptied by UnloadBehaviourTables. The tables serve three
 * namespaces. StatsOnAction tests and changes stats for actions. AnimOnStats and BabyWords pick
 * animations and words whose stat tests pass. BabyWords also holds the word names, the learning
 * rows for phases 2 and 3, and the sound to play. BabyBehavioral keeps the stats, one counter per
 * word, a learned count and a birth roll, and saves them to and loads them from BitStream fields.
 */
#include "game/model/BabyBehavioral.h"

#include "engine/core/Array.h"
#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "game/model/GameState.h"
#include "game/model/GameText.h"
#include "game/model/SaveFields.h"
#include "game/model/TableRead.h"

namespace {

// Indexed like the BabyStats stats. ReadAction builds the column names "On <name>" and "Var
// <name>" from these.
const char* const kStatNames[BabyStats::kCount] = {"Nourishment", "Love", "Happiness", "Health", "Cleanliness",
                                                   "Energy"};

// on marks the stats that Check averages. var holds the per-stat changes that Apply adds.
// frequency is the table's percent divided by 100.
struct ActionStats {
  u8 on[BabyStats::kCount];
  f32 frequency;
  s8 var[BabyStats::kCount];
};

// A row of "AnimOnStats" or "WordsOnStats": what it yields (an animation row
// or a word id) and its stat test.
struct StatTest {
  s32 target;
  s32 stat;
  s32 limit;
  // Nonzero makes the test pass above the limit, zero below it.
  u32 upper;
  f32 frequency;
};

// The learning rows of one phase, capped at kWordCount entries by the readers.
struct PhaseList {
  Array<BabyWords::WordLearn, 4> rows;
};

// The behaviour tables and the word sound, one set for the process.
struct BehaviourTables {
  Array<u8, 4> babyAnims;
  Array<ActionStats, 4> actions;
  Array<StatTest, 4> animStats;
  Array<StatTest, 4> wordStats;
  Array<Hash, 4> words;
  PhaseList phases[2];
  Hash sound;
};

// A function-local static shared by every reader and query in the process.
BehaviourTables& Tables() {
  static BehaviourTables t;
  return t;
}

// Scales a draw of GetRandom().Get(65535) by 1/65535. One draw serves a whole query.
f32 DrawFraction() { return static_cast<f32>(GetRandom().Get(65535)) / 65535.0f; }

// Maps a draw r to (r·(n−1)+32768)>>16. With n=3 and r=40000, this is (80000+32768)>>16 = 1. With
// n=1 it is always 0.
s32 DrawPick(s32 n) { return static_cast<s32>((GetRandom().Get(65535) * static_cast<u32>(n - 1) + 32768u) >> 16); }

// Strict comparisons against the limit. With limit 30 and upper 0, a value of 29 passes and 30
// fails. A stat index outside 0..kCount−1 never passes.
bool StatPasses(const BabyStats& stats, const StatTest& row) {
  if (row.stat < 0 || row.stat >= BabyStats::kCount) return false;
  const s32 v = stats.Get(row.stat);
  return row.upper ? row.limit < v : v < row.limit;
}

// ---- table readers

template <class T>
void BeginArray(s32 rows, void* user) {
  // Empties the target array and reserves the row count before the row callbacks add to it.
  Array<T, 4>* a = static_cast<Array<T, 4>*>(user);
  a->Reset();
  if (rows > 0) a->Realloc(rows);
}

void ReadBabyAnim(DBRecord* row, void*) { Tables().babyAnims.Add(static_cast<u8>(row->Get<s32, 13>("AnimID"))); }

void ReadAction(DBRecord* row, void*) {
  ActionStats* a = Tables().actions.AddNew();
  if (!a) return;
  for (s32 i = 0; i < BabyStats::kCount; ++i) {
    a->on[i] = row->Get<bool, 14>(FastString<32>("On %s", kStatNames[i])) ? 1 : 0;
    a->var[i] = static_cast<s8>(row->Get<s32, 13>(FastString<32>("Var %s", kStatNames[i])));
  }
  // A Frequency of 25 becomes 0.25, which is compared against the drawn fraction.
  a->frequency = static_cast<f32>(row->Get<s32, 13>("Frequency")) / 100.0f;
}

void ReadStatTest(DBRecord* row, StatTest& t) {
  t.stat = TableRead::LinkRow(*row, "Stats");
  // The u8 cast keeps the limit within 0..255.
  t.limit = static_cast<u8>(row->Get<s32, 13>("Limit"));
  t.upper = row->Get<bool, 14>("As Upper limit") ? 1 : 0;
  t.frequency = static_cast<f32>(row->Get<s32, 13>("Frequency")) / 100.0f;
}

void ReadAnimStats(DBRecord* row, void*) {
  StatTest t;
  t.target = TableRead::LinkRow(*row, "Anim");
  ReadStatTest(row, t);
  Tables().animStats.Add(t);
}

void ReadWordStats(DBRecord* row, void*) {
  StatTest t;
  t.target = TableRead::LinkRow(*row, "Word");
  // Rows naming a word outside 0..kWordCount−1 are logged and left out, so PickWord never returns
  // such an id.
  if (t.target < 0 || t.target >= BabyBehavioral::kWordCount) {
    LogError(LOG_GAME, "BabySpeak::LoadDB() \"WordsOnStats\" row %d names word %d (ids 0..19): skipped",
             Tables().wordStats.Count(), t.target);
    return;
  }
  ReadStatTest(row, t);
  Tables().wordStats.Add(t);
}

void ReadWord(DBRecord* row, void*) { Tables().words.Add(TableRead::Name(*row, "Word")); }

void InitPhaseList(s32 rows, void* user) {
  PhaseList* list = static_cast<PhaseList*>(user);
  // A phase list holds at most kWordCount rows. A larger count is logged and cut down.
  if (rows > BabyBehavioral::kWordCount) {
    LogError(LOG_GAME, "BabyWords::InitPhaseList Too much words... max %d, requested %d",
             static_cast<s32>(BabyBehavioral::kWordCount), rows);
    rows = BabyBehavioral::kWordCount;
  }
  list->rows.Reset();
  if (rows > 0) list->rows.Realloc(rows);
}

void LoadPhaseList(DBRecord* row, void* user) {
  PhaseList* list = static_cast<PhaseList*>(user);
  const s32 word = TableRead::LinkRow(*row, "Word");
  // Once the list is full, further rows are logged by the word's text, or by its key name, and
  // skipped.
  if (list->rows.Count() >= BabyBehavioral::kWordCount) {
    const Hash* key = BabyWords::GetWordKey(word);
    const char* text = key ? GameText::Get(*key) : nullptr;
    LogError(LOG_GAME, "BabyWords::LoadPhaseList max words number reached (%d), skipping word '%s'",
             static_cast<s32>(BabyBehavioral::kWordCount), text ? text : (key ? key->GetName() : ""));
    return;
  }
  if (word < 0 || word >= BabyBehavioral::kWordCount) {
    LogError(LOG_GAME, "BabyWords::LoadPhaseList row names word %d (ids 0..19): skipped", word);
    return;
  }
  BabyWords::WordLearn* w = list->rows.AddNew();
  if (!w) return;
  w->word = static_cast<u8>(word);
  w->incorrect = static_cast<u8>(row->Get<s32, 13>("times for incorrect"));
  w->correct = static_cast<u8>(row->Get<s32, 13>("times for correct"));
  w->sound[0] = TableRead::Name(*row, "sound while learning");
  w->sound[1] = TableRead::Name(*row, "sound incorrect");
  // The three sounds are indexed by SayWord's result: 0 while learning, 1 incorrect, 2 correct.
  w->sound[2] = TableRead::Name(*row, "sound correct");
}

// The phase's list row of a word, without logging.
const BabyWords::WordLearn* FindInPhase(s32 word, s32 phase) {
  // Phases 2 and 3 map to phases[0] and phases[1]. Any other phase finds nothing.
  if (phase < 2 || phase > 3) return nullptr;
  for (const BabyWords::WordLearn& w : Tables().phases[phase - 2].rows)
    if (w.word == word) return &w;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// BabyBehavioral

BabyBehavioral::BabyBehavioral() { Reset(); }

// Clears the stats and their decay, the room mode, the alert, every word counter, the learned
// count and the birth roll.
void BabyBehavioral::Reset() {
  stats_.Reset();
  stats_.ResetDecay();
  roomMode_ = 0;
  alert_ = kNoAlert;
  for (u8& c : counters_) c = 0;
  learned_ = 0;
  birthRoll_ = 0;
}

void BabyBehavioral::RollBirthValue() {
  // (r·10+32768)>>16 lies in 0..10, so the roll is −5..5. r=0 gives −5, and r=65535 gives
  // 688118>>16 = 10, so 5.
  birthRoll_ = static_cast<s8>(static_cast<s32>((GetRandom().Get(65535) * 10u + 32768u) >> 16) - 5);
}

// Ids outside the word range are ignored. The sum is clamped to 0..kMaxWordCounter, so −3 on a
// counter of 2 leaves 0.
void BabyBehavioral::AddCount(s32 word, s32 amount) {
  if (word < 0 || word >= kWordCount) return;
  s32 v = counters_[word] + amount;
  if (v > kMaxWordCounter) v = kMaxWordCounter;
  if (v < 0) v = 0;
  counters_[word] = static_cast<u8>(v);
}

// With a stat index, the alert fires when that stat (read as u8) is at or below the threshold.
// With a negative index it fires when the integer mean of Love, Happiness and Health reaches the
// threshold; 50, 61 and 70 give 181/3 = 60. alert_ changes only when the alert fires.
bool BabyBehavioral::CheckAlert(s32 stat, s32 threshold, u8 alert) {
  bool fires;
  if (stat >= 0) {
    if (stat >= BabyStats::kCount) return false;
    fires = static_cast<u8>(stats_.Get(stat)) <= threshold;
  } else {
    const s32 mean =
        (stats_.Get(BabyStats::kLove) + stats_.Get(BabyStats::kHappiness) + stats_.Get(BabyStats::kHealth)) / 3;
    fires = mean >= threshold;
  }
  if (fires) alert_ = alert;
  return fires;
}

s32 BabyBehavioral::SayWord(s32 phase, s32 word, bool learning) {
  const BabyWords::WordLearn* w = BabyWords::FindWord(word, phase);
  if (!w) {
    LogWarning(LOG_GAME, "BabyWords::SayWord baby can't say/learn word '%d'", word);
    return -1;
  }
  // Counters are indexed by the row's word, the same value as the id asked for.
  s32 counter = counters_[w->word];
  bool progress = false;
  if (learning) {
    // Learning raises the counter by one toward correct, or toward incorrect when correct is 0,
    // and never past kMaxWordCounter.
    const s32 target = w->correct ? w->correct : w->incorrect;
    if (counter < target && counter < kMaxWordCounter) {
      ++counter;
      counters_[w->word] = static_cast<u8>(counter);
      progress = true;
    }
  }
  s32 result;
  // With incorrect 2 and correct 5, counter 1 gives 0, counter 3 gives 1 and counter 5 gives 2.
  // learned_ grows only on the step that moved the counter.
  if (counter < w->incorrect) {
    result = 0;
  } else if (counter >= w->correct) {
    result = 2;
    if (progress) ++learned_;
  } else {
    result = 1;
  }
  BabyWords::SetSound(w->sound[result]);
  return result;
}

// Counts the phase's words whose counter equals their nonzero correct count. Load uses this to
// rebuild learned_.
s32 BabyBehavioral::CountLearned(s32 phase) const {
  if (phase < 2 || phase > 3) return 0;
  s32 n = 0;
  for (const BabyWords::WordLearn& w : Tables().phases[phase - 2].rows)
    if (w.correct != 0 && counters_[w.word] == w.correct) ++n;
  return n;
}

s32 BabyBehavioral::PickWord(s32 phase) const { return BabyWords::PickWord(*this, phase); }

bool BabyBehavioral::Save(BitStream& stream) const {
  if (!stats_.Save(stream)) return false;
  // The s8 roll is widened to s32 before the u32 cast, so −3 is stored as the 32-bit pattern of −3
  // and is read back as an s32.
  stream.Set(kFieldBirthRoll, static_cast<u32>(static_cast<s32>(birthRoll_)));
  for (s32 i = 0; i < kWordCount; ++i) stream.Set(kFieldWords + i, counters_[i]);
  LogInfo(LOG_GAME, "BabyBehavioral::Save() OK!");
  return true;
}

// Any field that fails to read makes the load return false, leaving the fields already read in
// place.
bool BabyBehavioral::Load(BitStream& stream, s32 phase) {
  if (!stats_.Load(stream)) return false;
  s32 roll;
  if (!ReadField(stream, kFieldBirthRoll, roll)) return false;
  birthRoll_ = static_cast<s8>(roll);
  learned_ = 0;
  for (s32 i = 0; i < kWordCount; ++i) {
    s32 v;
    if (!ReadField(stream, kFieldWords + i, v)) return false;
    counters_[i] = static_cast<u8>(v);
  }
  // learned_ is not saved; it is derived from the loaded counters for the given phase.
  learned_ = static_cast<u8>(CountLearned(phase));
  LogInfo(LOG_GAME, "BabyBehavioral::Load() OK!");
  return true;
}

// ---------------------------------------------------------------------------
// StatsOnAction

namespace StatsOnAction {

// An action row outside the table fails. One fraction f serves both tests.
bool Check(const BabyStats& stats, s32 action) {
  const ActionStats* a = Tables().actions.At(action);
  if (!a) return false;
  const f32 f = DrawFraction();
  s32 sum = 0, n = 0;
  for (s32 i = 0; i < BabyStats::kCount; ++i)
    if (a->on[i]) {
      sum += stats.Get(i);
      ++n;
    }
  // The enabled stats are averaged and divided by 10. Two stats at 4 and 6 give 10/20 = 0.5, so
  // any f above 0.5 fails. With no enabled stat, only the frequency test is made.
  if (n > 0) {
    const f32 mean = static_cast<f32>(sum) / static_cast<f32>(n * 10);
    if (mean < f) return false;
  }
  // Passes when the row's frequency is at least f.
  return !(a->frequency < f);
}

// Adds each nonzero var to its stat, or subtracts it when reverse is set, so reverse undoes a
// matching apply.
void Apply(BabyStats& stats, s32 action, bool reverse) {
  const ActionStats* a = Tables().actions.At(action);
  if (!a) return;
  for (s32 i = 0; i < BabyStats::kCount; ++i)
    if (a->var[i]) stats.Change(i, reverse ? -a->var[i] : a->var[i], 0);
}

s32 GetCount() { return Tables().actions.Count(); }

bool LoadDB() {
  return TableRead::Read("StatsOnAction", BeginArray<ActionStats>, ReadAction, &Tables().actions);
}

}  // namespace StatsOnAction

// ---------------------------------------------------------------------------
// AnimOnStats

namespace AnimOnStats {

// A row is a candidate when its stat test passes and its frequency is at least the drawn fraction.
// DrawPick chooses among up to 256 candidates. The row's target is then looked up in DB_BabyAnims.
// Gives −1 when no row qualifies.
s32 PickAnim(const BabyStats& stats) {
  const Array<StatTest, 4>& rows = Tables().animStats;
  const f32 f = DrawFraction();
  s32 candidates[256];
  s32 n = 0;
  for (s32 i = 0; i < rows.Count() && n < 256; ++i)
    if (StatPasses(stats, rows[i]) && rows[i].frequency >= f) candidates[n++] = i;
  if (n == 0) return -1;
  return GetBabyAnim(rows[candidates[DrawPick(n)]].target);
}

s32 GetBabyAnim(s32 row) {
  const u8* a = Tables().babyAnims.At(row);
  return a ? *a : -1;
}

bool LoadBabyAnims() {
  return TableRead::Read("DB_BabyAnims", BeginArray<u8>, ReadBabyAnim, &Tables().babyAnims);
}

bool LoadDB() { return TableRead::Read("AnimOnStats", BeginArray<StatTest>, ReadAnimStats, &Tables().animStats); }

}  // namespace AnimOnStats

// ---------------------------------------------------------------------------
// BabyWords

namespace BabyWords {

// kCurrentPhase takes the phase from the game's baby. Without a game state the result is null.
const WordLearn* FindWord(s32 word, s32 phase) {
  if (phase == kCurrentPhase) {
    const GameState* game = GameState::Get();
    if (!game) return nullptr;
    phase = game->Baby().GetPhase();
  }
  // Phases below 2 are logged. Phases above 3 return null without a log.
  if (phase < 2) {
    LogError(LOG_GAME, "BabyWords::SayWord error, don't support baby phase %d", phase);
    return nullptr;
  }
  return FindInPhase(word, phase);
}

const Hash& GetSound() { return Tables().sound; }

bool ClearSound() {
  Tables().sound = Hash();
  return true;
}

// Holds the sound chosen by the last SayWord until ClearSound or UnloadBehaviourTables.
void SetSound(const Hash& sound) { Tables().sound.Copy(sound); }

const Hash* GetWordKey(s32 word) { return Tables().words.At(word); }

s32 GetWordTableCount() { return Tables().words.Count(); }

s32 GetPhaseListCount(s32 phase) { return phase >= 2 && phase <= 3 ? Tables().phases[phase - 2].rows.Count() : 0; }

// Every table is read even after a failure. The result is true only when all four reads succeed.
bool LoadDB() {
  BehaviourTables& t = Tables();
  bool ok = TableRead::Read("DB_Words", BeginArray<Hash>, ReadWord, &t.words);
  ok &= TableRead::Read("DB_Words_Phase2", InitPhaseList, LoadPhaseList, &t.phases[0]);
  ok &= TableRead::Read("DB_Words_Phase3", InitPhaseList, LoadPhaseList, &t.phases[1]);
  ok &= TableRead::Read("WordsOnStats", BeginArray<StatTest>, ReadWordStats, &t.wordStats);
  return ok;
}

// Only words in the phase's list are eligible, and only once their counter has reached incorrect.
// They are then filtered by the stat test and the drawn fraction like the animations.
s32 PickWord(const BabyBehavioral& baby, s32 phase) {
  const Array<StatTest, 4>& rows = Tables().wordStats;
  const f32 f = DrawFraction();
  s32 candidates[256];
  s32 n = 0;
  for (s32 i = 0; i < rows.Count() && n < 256; ++i) {
    const WordLearn* w = FindInPhase(rows[i].target, phase);
    if (!w || baby.GetWordCounter(w->word) < w->incorrect) continue;
    if (StatPasses(baby.Stats(), rows[i]) && rows[i].frequency >= f) candidates[n++] = i;
  }
  if (n == 0) return -1;
  return rows[candidates[DrawPick(n)]].target;
}

}  // namespace BabyWords

// Empties every table and the sound. The word counters belong to BabyBehavioral and are kept.
void UnloadBehaviourTables() {
  BehaviourTables& t = Tables();
  t.babyAnims.Reset();
  t.actions.Reset();
  t.animStats.Reset();
  t.wordStats.Reset();
  t.words.Reset();
  t.phases[0].rows.Reset();
  t.phases[1].rows.Reset();
  t.sound = Hash();
}
