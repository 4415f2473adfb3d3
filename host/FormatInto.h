#pragma once
// printf-style formatting into a 1024-character string, for the host's
// status texts. A result that does not fit is refused (the string keeps its
// text, the formatter reports the overrun).
#include "engine/core/FastString.h"

FastString<1024>& FormatInto(FastString<1024>& destination, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
