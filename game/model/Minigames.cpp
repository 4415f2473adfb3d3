/*
 * Reads the "Minigames" table into one process-wide array of MiniGame rows, one row per activity,
 * and applies a row's success changes to a BabyStats. TableRead::Read calls BeginRows once with
 * the row count, which empties and sizes the array, then ReadRow for each row, which appends, so
 * an activity's id is its position in table order. The stat column keys are built once, on first
 * use, and every later read shares them.
 */
#include "game/model/Minigames.h"

#include "engine/core/Array.h"
#include "engine/core/FastString.h"
#include "game/model/BabyStats.h"
#include "game/model/TableRead.h"

namespace {

const char* const kStatFormats[6] = {"%s Nourishment", "%s Love",        "%s Happines",
                                     "%s Health",      "%s Cleanliness", "%s Energy"};

// A function-local static, built on the first call and kept for the whole process; LoadDB, Clear,
// GetCount and Get all reach the same array through it.
Array<MiniGame, 4>& Rows() {
  static Array<MiniGame, 4> rows;
  return rows;
}

void BeginRows(s32 rows, void*) {
  // Emptying before sizing makes a second LoadDB replace the rows instead of appending to them.
  Rows().Reset();
  if (rows > 0) Rows().Realloc(rows);
}

// The stat columns "<prefix> <stat>" of the three prefixes, hashed once.
struct StatColumns {
  FastString<32> names[3][6];
  DBKey keys[3][6];
  StatColumns() {
    static const char* const kPrefixes[3] = {"Enter", "Var", "Limit"};
    for (s32 p = 0; p < 3; ++p)
      for (s32 i = 0; i < 6; ++i) {
        // For example, prefix "Var" with the format "%s Love" gives the column name "Var Love".
        names[p][i].Printf(kStatFormats[i], kPrefixes[p]);
        keys[p][i] = DBKey(names[p][i].c_str());
      }
  }
  StatColumns(const StatColumns&) = delete;
  StatColumns& operator=(const StatColumns&) = delete;
};

const StatColumns& Columns() {
  static const StatColumns columns;
  return columns;
}

template <class T>
void ReadStats(T* out, DBRecord* row, s32 prefix) {
  for (s32 i = 0; i < 6; ++i) {
    const DBKey& key = Columns().keys[prefix][i];
    // A column the row lacks leaves the value already in out[i], so the default set by ReadRow
    // stays.
    if (row->HasKey(key)) out[i] = static_cast<T>(row->Get<s32, 13>(key));
  }
}

// Minutes as seconds, kept within 0 .. the largest age a save holds.
s32 MinutesToSeconds(s32 minutes) {
  // The product is taken in 64 bits so that a large minute count cannot overflow before the clamp;
  // 5 minutes gives 300, and a negative count gives 0.
  const s64 s = static_cast<s64>(minutes) * 60;
  return s < 0 ? 0 : (s > 48211200 ? 48211200 : static_cast<s32>(s));
}

void ReadRow(DBRecord* row, void*) {
  MiniGame* m = Rows().AddNew();
  // If AddNew gives no row, this table row is dropped and later rows still get their own calls.
  if (!m) return;
  // Every stat starts at 5, so a level, change or limit missing from the row reads as 5.
  for (s32 i = 0; i < 6; ++i) m->enter[i] = m->var[i] = m->limit[i] = 5;
  ReadStats(m->enter, row, 0);
  ReadStats(m->var, row, 1);
  ReadStats(m->limit, row, 2);
  static const DBKey kSuccess("Success elapsed time"), kFailed("Failed elapsed time");
  m->successTime = MinutesToSeconds(row->Get<s32, 13>(kSuccess));
  m->failedTime = MinutesToSeconds(row->Get<s32, 13>(kFailed));
}

}  // namespace

namespace Minigames {

bool LoadDB() { return TableRead::Read("Minigames", BeginRows, ReadRow, nullptr); }

void Clear() { Rows().Reset(); }

s32 GetCount() { return Rows().Count(); }

const MiniGame* Get(s32 id) { return Rows().At(id); }

void ApplySuccess(s32 id, BabyStats& stats) {
  const MiniGame* m = Get(id);
  if (!m) return;
  // Stat i follows the order of kStatFormats (0 Nourishment to 5 Energy), and each gets the row's
  // change together with its limit.
  for (s32 i = 0; i < 6; ++i) stats.Change(i, m->var[i], m->limit[i]);
}

}  // namespace Minigames
