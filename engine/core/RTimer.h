#pragma once
// The game clock: frame time, frame counter, game time, an optional frame
// cap, the frames-per-second meter and the processor tick counter.
//
// The host calls RTimer::Update once at the start of every frame; every
// module reads RTimer::frameTime directly. Clearing RTimer::frameTimeBase
// (RTimer::ClearBase) makes the next frame start from a fresh clock reading,
// so a pause or a long load does not count as frame time.
//
// The clocks are monotonic and 64-bit. They can be replaced (RTimer::SetClock)
// so that tests step the frame time exactly.
#include "engine/core/Sampler.h"
#include "engine/core/Types.h"

struct RFpsMeter {
  f32 elapsed = 0.0f;
  u32 frames = 0;
  f32 fpsSum = 0.0f;
  u32 measurements = 0;
  f32 minFps = 1000.0f;
  f32 fps = 0.0f;  // latest measurement
  f32 maxFps = 0.0f;
  f32 avgFps = 0.0f;
  u32 graphShown = 0;
  Sampler graph;

  // Statistics back to their start values; the graph is untouched.
  void Reset();
  // Called by RTimer::Update: measures once more than 0.5 s accumulated.
  void Update();
  // The fps graph (Sampler::Draw (1, 0)) while graphShown is set; drawn by
  // the renderer (engine/render/SamplerDraw.cpp).
  void DrawGraph();
};

struct RTimerClock {
  u64 (*millis)();           // monotonic milliseconds, never 0
  u64 (*ticks)();            // high-resolution tick counter
  void (*sleepMs)(u32 ms);
};

class RTimer {
 public:
  static u64 frameTimeBase;  // 0: none, the next Update starts afresh
  static f32 frameTime;      // seconds between the last two frames
  static u32 frameCount;
  static f32 gameTime;
  static f32 minFrameTime;   // 0: no cap
  static u32 ticksPer100ms;  // 0 until measured
  static RFpsMeter fpsMeter;

  static void Update();
  // Game time, frame count, cap and base to 0; FPS statistics reset. The
  // frame time keeps its value.
  static void Reset();
  static void ClearBase() { frameTimeBase = 0; }
  // Cap at fps frames per second; 0 or less removes the cap.
  static void SetFpsLimit(f32 fps);
  // True during the second half of every period of game time.
  static bool Blink(f32 period);
  static void ToMinSecHundredths(f32 seconds, u32& minutes, u32& secs, u32& hundredths);
  static void ToHourMinSec(f32 seconds, u32& hours, u32& minutes, u32& secs);

  static u64 ReadMillis();
  static u64 ReadTicks();
  // Ticks in 100 ms: known for the system's ticks (nanoseconds), counted
  // over a 100 ms sleep on first use for a clock put in place.
  static u32 TicksPer100ms();
  static void Sleep(u32 ms);

  // Replaces the clocks; null members keep the system's. SetClock(nullptr)
  // restores all of them.
  static void SetClock(const RTimerClock* clock);
  static const RTimerClock& SystemClock();
};

// A free-running blink: true for the first half period, false for the
// second, then it starts again.
struct Blinker {
  f32 elapsed = 0.0f;
  f32 halfPeriod = 0.0f;

  // dt 0 advances by the frame time.
  bool Update(f32 dt);
};
