#include "game/model/Minigames.h"

#include "engine/core/Array.h"
#include "engine/core/FastString.h"
#include "game/model/BabyStats.h"
#include "game/model/TableRead.h"

namespace {

const char* const kStatFormats[6] = {"%s Nourishment", "%s Love",        "%s Happines",
                                     "%s Health",      "%s Cleanliness", "%s Energy"};

Array<MiniGame, 4>& Rows() {
  static Array<MiniGame, 4> rows;
  return rows;
}

void BeginRows(s32 rows, void*) {
  Rows().Reset();
  if (rows > 0) Rows().Realloc(rows);
}

template <class T>
void ReadStats(T* out, DBRecord* row, const char* prefix) {
  for (s32 i = 0; i < 6; ++i) {
    FastString<64> key(kStatFormats[i], prefix);
    if (row->record && row->record->FindKey(key)) out[i] = static_cast<T>(row->Get<s32, 13>(key));
  }
}

// Minutes as seconds, kept within 0 .. the largest age a save holds.
s32 MinutesToSeconds(s32 minutes) {
  const s64 s = static_cast<s64>(minutes) * 60;
  return s < 0 ? 0 : (s > 48211200 ? 48211200 : static_cast<s32>(s));
}

void ReadRow(DBRecord* row, void*) {
  MiniGame* m = Rows().AddNew();
  if (!m) return;
  for (s32 i = 0; i < 6; ++i) m->enter[i] = m->var[i] = m->limit[i] = 5;
  ReadStats(m->enter, row, "Enter");
  ReadStats(m->var, row, "Var");
  ReadStats(m->limit, row, "Limit");
  m->successTime = MinutesToSeconds(row->Get<s32, 13>("Success elapsed time"));
  m->failedTime = MinutesToSeconds(row->Get<s32, 13>("Failed elapsed time"));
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
  for (s32 i = 0; i < 6; ++i) stats.Change(i, m->var[i], m->limit[i]);
}

}  // namespace Minigames
