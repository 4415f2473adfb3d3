/*
 * Reads numeric keys from the AI data record of the level on the current screen. Find locates a
 * key, and Number turns the stored value, whatever its code, into a double. Value logs when a
 * present key holds no finite number. F32 and S32 then narrow the result to the requested type,
 * falling back to the caller's default.
 */
#include "game/behaviours/LevelKeys.h"

#include <cmath>

#include "engine/core/DB.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ProcessManager.h"

namespace levelkeys {

namespace {

// Returns an empty KeyRef when there is no level, no AI data record or no key, which callers test
// as false.
RDb::KeyRef Find(const char* key) {
  LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  DBRecord* data = level ? level->GetAiData() : nullptr;
  if (!data || !data->record || !key) return RDb::KeyRef();
  return data->record->FindKey(key);
}

const char* LevelName() {
  LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  return level && !level->GetLevelName().IsEmpty() ? level->GetLevelName().GetName() : "?";
}

template <class T>
T Read(const RDb::KeyRef& k) {
  T v;
  RDb::ReadValue(k, &v, sizeof v);
  return v;
}

// The key's value as a number; false for a key of another kind.
bool Number(const RDb::KeyRef& k, double& out) {
  const u8 code = k.GetType();
  if (code >= 1 && code <= 6) {
    if (k.size < sizeof(f32)) return false;
    out = Read<f32>(k);
    return true;
  }
  switch (code) {
    case 7:
    case 14:
    case 15:
      out = Read<u8>(k);
      return true;
    case 11:
      out = Read<s8>(k);
      return true;
    case 8:
    case 12:
    case 16:
    case 18:
      out = Read<u16>(k);
      return true;
    case 9:
    case 13:
      out = Read<s32>(k);
      return true;
    case 10:
    case 17:
      out = Read<u32>(k);
      return true;
    default:
      return false;
  }
}

// A missing key gives false without logging. A present key that is not numeric, or that holds NaN
// or an infinity, logs an error and also gives false.
bool Value(const char* key, double& out) {
  const RDb::KeyRef k = Find(key);
  if (!k) return false;
  if (!Number(k, out) || !std::isfinite(out)) {
    LogError(LOG_BEHAVIOURS, "Level %s: the key \"%s\" holds no number (code %d): its default is used", LevelName(),
             key, static_cast<s32>(k.GetType()));
    return false;
  }
  return true;
}

}  // namespace

bool Has(const char* key) { return static_cast<bool>(Find(key)); }

f32 F32(const char* key, f32 def) {
  double v;
  if (!Value(key, v)) return def;
  // Values past the f32 range are rejected before the cast, so the result is never infinite.
  if (std::fabs(v) > 3.4e38) {
    LogError(LOG_BEHAVIOURS, "Level %s: the key \"%s\" is out of range: its default is used", LevelName(), key);
    return def;
  }
  return static_cast<f32>(v);
}

s32 S32(const char* key, s32 def) {
  double v;
  if (!Value(key, v)) return def;
  // Out-of-range values are clamped without logging; for example, a u32 of 3000000000 gives
  // 2147483647. Within range the cast truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<s32>(v);
}

}  // namespace levelkeys
