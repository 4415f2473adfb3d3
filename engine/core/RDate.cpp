/*
 * Gives the current time through a swappable clock held in an atomic, and fills an RDate from its
 * local broken-down form.
 */
#include "engine/core/RDate.h"

#include <atomic>

namespace {

std::time_t SystemClock() { return std::time(nullptr); }

// The clock "now" reads; never null.
std::atomic<RDate::Clock>& CurrentClock() {
  static std::atomic<RDate::Clock> clock(&SystemClock);
  return clock;
}

}  // namespace

void RDate::SetClock(Clock clock) { CurrentClock().store(clock ? clock : &SystemClock); }

std::time_t RDate::Now() { return CurrentClock().load()(); }

void RDate::Reset() {
  year = 0;
  month = 1;
  day = 1;
  hour = 0;
  minute = 0;
  second = 0;
}

void RDate::SetNow() {
  Reset();
  std::time_t now = Now();
  std::tm local;
  // If the local conversion fails, the date stays at Reset's 2000-01-01.
  if (localtime_r(&now, &local)) SetFrom(local);
}

void RDate::SetFrom(const std::tm& local) {
  // Years wrap modulo 256: 2024 gives 24 and 1999 gives 255.
  year = (u8)(u32)(local.tm_year + 1900 - 2000);
  month = (u8)(local.tm_mon + 1);
  day = (u8)local.tm_mday;
  hour = (u8)local.tm_hour;
  minute = (u8)local.tm_min;
  second = (u8)local.tm_sec;
}
