#pragma once
// Scripts of told presses against once-an-update samples, run through the
// key table and the touch point alike (both share NotedPress).
//
// A script: 'N' a press told by the host (its event handed on), 'd' and 'u'
// an update sampling the key or button down or up, 'w' a second passing
// with no update, 'X' input flushed (the window inactive: Input::FlushAll).
// The clock moves 17 ms at each update. Each update reads 'P' pressed, 'H'
// held, 'R' released or '-' nothing.
#include <string>
#include <vector>

#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/NotedPress.h"

struct PressScript {
  const char* what;
  std::string script;
  std::string reads;
};

inline std::vector<PressScript> SharedPressScripts() {
  // Up at one update less than it takes to forget a press.
  const std::string ups(NotedPress::kForgetSamples - 1, 'u');
  const std::string dashes(NotedPress::kForgetSamples - 2, '-');
  return {
      {"a tap between two updates", "uNuuu", "-PR-"},
      // The event before the update's look at the key.
      {"told, then held", "Nddu", "PHR"},
      {"held, told, released", "dNdu", "PHR"},
      // The update's look before the event: the press is shown once.
      {"sampled before it was told, then let go", "dNuu", "PR-"},
      {"sampled, let go, told two updates later", "duuNuu", "PR---"},
      {"held at three updates, told after fifteen more", "ddd" + ups + "Nuu", "PHHR" + dashes + "--"},
      {"sampled, let go, three seconds pass at two updates, then told", "duwwwuNuu", "PR---"},
      {"two taps sampled, both told late", "duduNNuu", "PRPR--"},
      {"a tap told first, a second one sampled first", "uNuudNuu", "-PRPR-"},
      {"two taps between two updates: one waits", "NNuuuu", "PR--"},
      {"a second tap while the first is read held", "NdNuuu", "PRPR"},
      {"no press told: the samples alone", "uddudu", "-PHRPR"},
      // A press the samples showed whose event went to another window is
      // forgotten once the window is inactive, or after two seconds and
      // sixteen updates up: the next told tap shows.
      {"shown but never told, the window inactive, then a told tap", "duXNuu", "PRPR"},
      {"shown but never told, forgotten, then a told tap", "duww" + ups + "uNuu", "PR" + dashes + "--PR"},
  };
}

// The monotonic clock of RTimer as the scripts move it, for a scope.
class ScriptClock {
 public:
  ScriptClock() {
    Now() = 1000;
    static const RTimerClock clock = {&Read, nullptr, nullptr};
    RTimer::SetClock(&clock);
  }
  ~ScriptClock() { RTimer::SetClock(nullptr); }
  ScriptClock(const ScriptClock&) = delete;
  ScriptClock& operator=(const ScriptClock&) = delete;

  void Step(u64 ms) { Now() += ms; }

 private:
  static u64& Now() {
    static u64 now = 1000;
    return now;
  }
  static u64 Read() { return Now(); }
};

// Runs a script: 'N' calls tell, 'w' moves the clock a second, 'X' flushes
// the input; any other letter goes to sample(c, clock, reads), which moves
// the clock for an update and appends what the update reads.
template <class Tell, class Sample>
std::string RunPressScript(const std::string& script, Tell tell, Sample sample) {
  ScriptClock clock;
  std::string reads;
  for (const char c : script) {
    if (c == 'N')
      tell();
    else if (c == 'w')
      clock.Step(1000);
    else if (c == 'X')
      Input::FlushAll();
    else
      sample(c, clock, reads);
  }
  return reads;
}
