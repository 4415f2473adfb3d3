/*
 * Fetches localized texts through GameString and formats a text only after its conversions match
 * the caller's kinds string. FitsArguments compares, place by place, the kinds that FormatArgKinds
 * reads from the text; Format logs the key of a text that does not fit and copies that text
 * unformatted.
 */
#include "game/model/GameText.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/Format.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"

namespace GameText {

const char* Get(const char* key) {
  if (!key || !*key) return nullptr;
  return GameString::GetText(key);
}

const char* Get(const Hash& key) { return Get(key.GetName()); }

bool FitsArguments(const char* format, const char* kinds) {
  if (!format || !kinds) return false;
  enum { kMaxKinds = 16 };
  char read[kMaxKinds];
  bool valid = false;
  const int n = FormatArgKinds(format, read, kMaxKinds, &valid);
  const int given = static_cast<int>(std::strlen(kinds));
  // A text may read fewer arguments than are given, never more. "%d of %s" fits kinds "is" but not
  // "i", since it reads 2 where only 1 is given.
  if (!valid || n < 0 || n > given || n > kMaxKinds) return false;
  for (int i = 0; i < n; ++i)
    if (read[i] != kinds[i]) return false;
  return true;
}

bool Format(char* out, size_t capacity, const char* key, const char* format, const char* kinds, ...) {
  if (!out || capacity == 0) return false;
  // The output is emptied first, so every later failure still leaves terminated text.
  out[0] = 0;
  if (!format) return false;
  if (!FitsArguments(format, kinds)) {
    LogError(LOG_GAME, "GameText: text \"%s\" does not fit its arguments (%s): shown unformatted", key ? key : "",
             kinds ? kinds : "");
    std::strncpy(out, format, capacity - 1);
    out[capacity - 1] = 0;
    return false;
  }
  va_list args;
  va_start(args, kinds);
  const int n = Vsnprintf(out, capacity, format, args);
  va_end(args);
  return n >= 0;
}

}  // namespace GameText
