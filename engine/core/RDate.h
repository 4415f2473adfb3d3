#pragma once
// Local date and time in six bytes: year - 2000, month, day, hour, minute,
// second. No day of week, no milliseconds.
//
// "Now" comes from one replaceable clock (a function giving the current
// time_t): the system clock unless a caller installed another. Every "now" of
// the engine and the game reads RDate::Now (or SetNow), so tests fix the date
// by installing a clock and restore the system clock by installing null.
// The clock is process-wide; install it before the threads that read it.
#include <ctime>

#include "engine/core/Types.h"

struct RDate {
  u8 year;    // years since 2000, modulo 256
  u8 month;   // 1 to 12
  u8 day;     // 1 to 31
  u8 hour;
  u8 minute;
  u8 second;

  RDate() { Reset(); }
  RDate(const RDate&) = default;
  RDate& operator=(const RDate& other) = default;

  // 2000-01-01 00:00:00.
  void Reset();
  // The local date and time now (the installed clock's time, local).
  void SetNow();

  typedef std::time_t (*Clock)();
  // Installs the clock every "now" reads; null restores the system clock.
  static void SetClock(Clock clock);
  // The installed clock's current time.
  static std::time_t Now();
  // The fields of a broken-down local time (tm_year counts from 1900,
  // tm_mon from 0).
  void SetFrom(const std::tm& local);
};
static_assert(sizeof(RDate) == 6, "a date is six bytes");
