#pragma once
// The engine's own printf-like formatter.
//
// Differences from the C library's printf:
// - a conversion is '%', an optional pad character ('0' or '@'; blanks
//   otherwise), an optional width, an optional precision '.d' of exactly one
//   digit, and the conversion character; there are no length modifiers, no
//   '-', '+' or '*', and no exponent notation;
// - conversions: %% %d %u %x %X %o %c %s %f %g %F; %x and %X both write
//   upper-case digits; any other conversion character ends the call with -1;
// - the width counts the digits of a number; a negative number is written as
//   pad characters, then '-', then the digits ("   -42" for %5d of -42,
//   "000-12" for %05d of -12);
// - %s is right-aligned in width blanks whatever the pad character;
// - the precision is state of the whole call: it starts at 4 fraction digits
//   and a '.d' (or a %g, which sets 3) stays in force for later conversions;
// - %f rounds by adding half a unit of the last digit and takes the fraction
//   from the sum rounded to single precision;
// - %g writes the value divided by 256 with 3 decimals;
// - %F writes a 20.12 fixed-point value with hundredths.
//
// Widths above kFormatMaxWidth are cut to it. Integer parts of %f and %g
// saturate at 4294967295; a NaN is written as 0.
#include <cstdarg>
#include <cstddef>

#include "engine/core/Types.h"

enum { kFormatMaxWidth = 65535 };

// Writes the formatted text with its terminator into dst and returns its
// length, or -1 at an unknown conversion (the text written so far is
// terminated there). dst must hold Vsprintf_GetSize bytes.
int Vsprintf(char* dst, const char* format, va_list args);

// Bytes Vsprintf needs for the same call, terminator included (1 for an empty
// format), or -1 for an unknown conversion or a result above 2^31 bytes.
int Vsprintf_GetSize(const char* format, va_list args);

// Vsprintf with a variable argument list.
int Sprintf(char* dst, const char* format, ...);

// Bounded form: writes at most capacity - 1 characters and a terminator
// (nothing when capacity is 0) and returns the full length the text would
// have, or -1 for an unknown conversion.
int Vsnprintf(char* dst, size_t capacity, const char* format, va_list args);
int Snprintf(char* dst, size_t capacity, const char* format, ...);

// Argument kinds a format reads, in order: 'i' (int: %d %c %F),
// 'u' (unsigned: %u %x %X %o), 'f' (double: %f %g), 's' (text: %s).
// Stores at most maxKinds of them in kinds and returns how many arguments the
// formatter reads for this format (up to an unknown conversion, where it
// stops); *valid (when given) tells whether the whole format is good.
int FormatArgKinds(const char* format, char* kinds, int maxKinds, bool* valid = nullptr);
