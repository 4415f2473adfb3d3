/*
 * Implements the game clock. RTimer::Update runs once per frame: it reads the millisecond clock
 * through a replaceable RTimerClock kept in a function-local static, takes frameTime from
 * frameTimeBase, sleeps off any time left under the frame cap, then adds the frame to gameTime and
 * feeds the fps meter. SetClock rebuilds that static from the system clock and replaces only the
 * members the caller supplies. The conversion helpers round seconds to whole display units.
 */
#include "engine/core/RTimer.h"

#include <cerrno>
#include <cmath>
#include <ctime>

#include "engine/core/FastMath.h"

namespace {
u64 MonotonicNanos() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (u64)ts.tv_sec * 1000000000ull + (u64)ts.tv_nsec;
}

// Milliseconds since an arbitrary start, offset by one so that a reading is
// never the "no base" value 0.
u64 SystemMillis() { return MonotonicNanos() / 1000000ull + 1; }

void SystemSleep(u32 ms) {
  timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (long)(ms % 1000) * 1000000L;
  // When a signal interrupts nanosleep, it writes the time still left into ts, so the loop sleeps
  // only for the rest, not the full time again.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

const RTimerClock kSystemClock = {SystemMillis, MonotonicNanos, SystemSleep};
// The clock the timer reads; a test may put its own in place.
RTimerClock& Timer() {
  // A copy of the system clock; SetClock overwrites it in place, so every later read picks up the
  // replacement.
  static RTimerClock s = kSystemClock;
  return s;
}

// Elapsed seconds from base to now; a clock that stepped back gives 0.
f32 SecondsSince(u64 base, u64 now) {
  if (now <= base) return 0.0f;
  // Milliseconds to seconds: a base 16 ms behind now gives 0.016.
  return (f32)((f64)(now - base) * 0.001);
}

u32 RoundHalfAway(f32 v) { return (u32)(s64)std::round(v); }
}  // namespace

u64 RTimer::frameTimeBase = 0;
f32 RTimer::frameTime = 0.0f;
u32 RTimer::frameCount = 0;
f32 RTimer::gameTime = 0.0f;
f32 RTimer::minFrameTime = 0.0f;
u32 RTimer::ticksPer100ms = 0;
RFpsMeter RTimer::fpsMeter;

void RFpsMeter::Reset() {
  elapsed = 0.0f;
  frames = 0;
  fpsSum = 0.0f;
  measurements = 0;
  minFps = 1000.0f;
  fps = 0.0f;
  maxFps = 0.0f;
  avgFps = 0.0f;
}

void RFpsMeter::Update() {
  elapsed += RTimer::frameTime;
  ++frames;
  // The window is cut at 0.5 s, but fps divides by the whole elapsed time, and only 0.5 is
  // subtracted so the overshoot carries into the next window: 31 frames over 0.52 s gives about
  // 59.6 fps and leaves 0.02 s.
  if (elapsed > 0.5f) {
    fps = FDIV((f32)frames, elapsed);
    if (fps > maxFps) maxFps = fps;
    if (fps < minFps) minFps = fps;
    fpsSum += fps;
    ++measurements;
    avgFps = measurements ? fpsSum / (f32)measurements : 0.0f;
    frames = 0;
    elapsed -= 0.5f;
  }
  // The graph gets one sample per frame, so it repeats the latest measurement between updates.
  if (graphShown) graph.AddSample(fps);
}

void RTimer::Update() {
  ++frameCount;
  // With no base (first frame or after ClearBase), the base is read now, so this frame's time is
  // zero or nearly so.
  if (frameTimeBase == 0) frameTimeBase = ReadMillis();
  frameTime = SecondsSince(frameTimeBase, ReadMillis());
  if (minFrameTime > frameTime) {
    // At a 60 fps cap (0.01667 s), a 0.010 s frame sleeps 6 ms, truncated from 6.67, and the frame
    // time is then measured again.
    Sleep((u32)((minFrameTime - frameTime) * 1000.0f));
    frameTime = SecondsSince(frameTimeBase, ReadMillis());
  }
  // The base is reset after any sleep, so the sleep counts toward this frame and not the next.
  frameTimeBase = ReadMillis();
  gameTime += frameTime;
  fpsMeter.Update();
}

void RTimer::Reset() {
  gameTime = 0.0f;
  frameCount = 0;
  minFrameTime = 0.0f;
  frameTimeBase = 0;
  fpsMeter.Reset();
}

void RTimer::SetFpsLimit(f32 fps) { minFrameTime = fps > 0.0f ? 1.0f / fps : 0.0f; }

// With period 1 and gameTime 2.7, the remainder 0.7 exceeds 0.5, so this is true.
bool RTimer::Blink(f32 period) { return std::fmod(gameTime, period) > period * 0.5f; }

void RTimer::ToMinSecHundredths(f32 seconds, u32& minutes, u32& secs, u32& hundredths) {
  // 125.456 s gives 12546 hundredths, which is 2 minutes, 5 seconds and 46 hundredths.
  u32 n = RoundHalfAway(seconds * 100.0f);
  minutes = n / 6000;
  secs = (n % 6000) / 100;
  hundredths = n % 100;
}

void RTimer::ToHourMinSec(f32 seconds, u32& hours, u32& minutes, u32& secs) {
  // Hours are truncated, but minutes and seconds come from the rounded total: 3725.4 s gives 1
  // hour, and 3725 % 3600 = 125 gives 2 minutes and 5 seconds.
  hours = (u32)(s64)(seconds * 0.00027777778f);
  u32 rest = RoundHalfAway(seconds) % 3600;
  minutes = rest / 60;
  secs = rest % 60;
}

u64 RTimer::ReadMillis() { return Timer().millis(); }
u64 RTimer::ReadTicks() { return Timer().ticks(); }
void RTimer::Sleep(u32 ms) { Timer().sleepMs(ms); }

u32 RTimer::TicksPer100ms() {
  // The system's ticks are nanoseconds: nothing to measure, and no 100 ms
  // sleep on the thread that reads the first file.
  if (ticksPer100ms == 0 && Timer().ticks == &MonotonicNanos) ticksPer100ms = 100000000u;
  // A clock that was put in place is measured once, blocking for 100 ms, and the result is cached
  // from then on.
  if (ticksPer100ms == 0) {
    u64 start = ReadTicks();
    Sleep(100);
    ticksPer100ms = (u32)(ReadTicks() - start);
  }
  return ticksPer100ms;
}

void RTimer::SetClock(const RTimerClock* clock) {
  // The reset to the system clock comes first, so a member left null now does not keep an earlier
  // replacement.
  Timer() = kSystemClock;
  if (!clock) return;
  if (clock->millis) Timer().millis = clock->millis;
  if (clock->ticks) Timer().ticks = clock->ticks;
  if (clock->sleepMs) Timer().sleepMs = clock->sleepMs;
}

const RTimerClock& RTimer::SystemClock() { return kSystemClock; }

bool Blinker::Update(f32 dt) {
  elapsed += dt != 0.0f ? dt : RTimer::frameTime;
  if (elapsed < halfPeriod) return true;
  if (elapsed < 2.0f * halfPeriod) return false;
  // Overshoot is dropped: with halfPeriod 0.5, elapsed 0.3 returns true, 0.7 returns false, and
  // 1.05 resets to 0 and returns true.
  elapsed = 0.0f;
  return true;
}
