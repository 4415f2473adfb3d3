#pragma once
// The mini-game and activity table "Minigames": per activity (its row) the
// stat levels to start it ("Enter <stat>"), the stat changes of a success
// ("Var <stat>") with their limits ("Limit <stat>"), and the game time that
// passes after a success or a failure (minutes in the table, seconds here).
// The Happiness columns of this table are spelt "Happines".
#include "engine/core/Types.h"

class BabyStats;

struct MiniGame {
  u8 enter[6];
  s8 var[6];
  s8 limit[6];
  s32 successTime = 0;  // seconds
  s32 failedTime = 0;   // seconds
};

namespace Minigames {
enum : s32 { kNoActivity = 17 };
bool LoadDB();
void Clear();
s32 GetCount();
const MiniGame* Get(s32 id);
// The success's stat changes of an activity on the stats (nothing outside
// the table).
void ApplySuccess(s32 id, BabyStats& stats);
}  // namespace Minigames
