#pragma once
// The frame profiler: named counters summed per frame and drawn on the debug
// overlay.
//
// Placeholder until the profiler is built: it keeps named counters and their
// sums for the frame; drawing does nothing.
#include "engine/core/Types.h"

class RProfiler {
 public:
  enum { MAX_COUNTERS = 32, NAME_LENGTH = 32 };

  // Adds a counter; false when the name is listed already or the list is full.
  bool AddCounter(const char* name);
  // Removes the counter; false when it is not listed.
  bool RemoveCounter(const char* name);
  bool HasCounter(const char* name) const;
  s32 GetCounterCount() const { return m_count; }
  // Adds an amount to the counter's sum (an unknown name is ignored).
  void Count(const char* name, u32 amount);
  // The counter's sum, 0 for an unknown name.
  u32 GetSum(const char* name) const;

  void SetDisplayOffset(s32 offset) { m_displayOffset = offset; }
  void Draw(s32 x, s32 y, s32 width, const char* title);

 private:
  s32 Find(const char* name) const;

  char m_names[MAX_COUNTERS][NAME_LENGTH] = {};
  u32 m_sums[MAX_COUNTERS] = {};
  s32 m_count = 0;
  s32 m_displayOffset = 0;
};
