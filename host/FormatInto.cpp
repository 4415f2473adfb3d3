/*
 * Forwards printf-style arguments to the destination's PrintfV and returns the same string, so
 * calls can be chained.
 */
#include "host/FormatInto.h"

#include <cstdarg>

FastString<1024>& FormatInto(FastString<1024>& destination, const char* format, ...) {
  va_list args;
  va_start(args, format);
  destination.PrintfV(format, args);
  va_end(args);
  return destination;
}
