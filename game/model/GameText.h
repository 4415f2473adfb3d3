#pragma once
// The game's texts: localized lookups in the current language's text table
// and the one checked formatter for texts that are formats.
//
// A translation is data: a text used as a format may hold conversions its
// caller does not pass (a stray "%d", five "%s" where three are given). The
// checked formatter reads the text's conversions first (FormatArgKinds) and
// formats only when the text reads at most the arguments given, each of the
// kind given; otherwise it logs the text's key and gives the text as written,
// unformatted. Arguments are described by a kinds string: 'i' int, 'u'
// unsigned, 'f' double, 's' text (the letters of FormatArgKinds).
#include <cstddef>

#include "engine/core/Hash.h"
#include "engine/core/Types.h"

namespace GameText {

// The localized text of a key, or null when no text table is loaded or the
// key is missing.
const char* Get(const char* key);
const char* Get(const Hash& key);

// True when the text reads at most strlen(kinds) arguments, each of the kind
// at its place.
bool FitsArguments(const char* format, const char* kinds);

// Formats into out (capacity bytes, always terminated when capacity > 0) and
// returns true; a text that does not fit its arguments is logged with its key
// and copied as written (false). A null format gives the empty text (false).
bool Format(char* out, size_t capacity, const char* key, const char* format, const char* kinds, ...);

}  // namespace GameText
