#pragma once
// The frame profiler: a list of named counters that either time stretches of
// code with the millisecond clock or sum plain counts, and a "Total" counter
// beside the list. At the end of a frame each counter's sum becomes its last
// value with minimum, maximum and running average; the profiler draws one
// text line and one bar per counter on the debug overlay.
//
// The counters are the core's; the two Draw functions are the renderer's
// (engine/render/ProfilerDraw.cpp): only code of the renderer's layer or
// above calls them.
//
// Percentages are shares of a 60 Hz frame (1/60 s = 100 %). A counter's sums
// are milliseconds of the millisecond clock, and the percentage is taken with
// that same clock's rate, so the figures do not depend on the machine.
//
// GUI thread only.
#include "engine/core/DLIST.h"
#include "engine/core/Types.h"

struct RProfCounter {
  enum : u32 { NO_MINIMUM = 0x1F000000, NAME_LENGTH = 32 };

  u32 id = 0;
  char name[NAME_LENGTH] = {};
  const char* label = nullptr;  // shown instead of the name when set
  const char* unit = nullptr;   // values shown divided by divisor with it; none: percentages
  u32 divisor = 1;
  u64 start = 0;  // clock at Start; after Stop the elapsed time
  u32 accumulated = 0;
  u32 last = 0;
  u32 minimum = NO_MINIMUM;
  u32 maximum = 0;
  u32 average = 0;
  u32 frames = 0;
  f32 displayValue = 0.0f;  // refreshed every 8th frame
  u32 enabled = 1;

  RProfCounter() = default;

  // Copies the name, cut to NAME_LENGTH - 1 characters.
  void SetName(const char* text);

  void Start();
  void Stop();
  void Add(u32 value);
  void EndFrame();
  // Draws the counter's line at (x, y) and its bar bar offset further right;
  // -1 when disabled or without text, the percentage drawn otherwise (0 for
  // a counter with a unit).
  f32 Draw(s32 x, s32 barOffset, s32 y, const char* labelOverride, u32 barColour);
  // The same text as one log line.
  f32 Log(const char* labelOverride);
  // Statistics back to their start values.
  void ResetStats();

  // Share of a 60 Hz frame in percent of a sum in milliseconds.
  static f32 Percent(u32 value);

 private:
  const char* Text(const char* labelOverride) const;
  // The minimum to show: 0 while there is none yet.
  u32 ShownMinimum() const { return minimum == NO_MINIMUM ? 0 : minimum; }
};

class RProfiler {
 public:
  typedef NODE<RProfCounter> Node;

  RProfiler();
  ~RProfiler() { Clear(); }
  RProfiler(const RProfiler&) = delete;
  RProfiler& operator=(const RProfiler&) = delete;

  // Appends a counter with cleared statistics; null when memory fails. The
  // caller keeps the pointer to start, stop and add on it directly.
  RProfCounter* Add(const char* name);
  RProfCounter* AddWithId(const char* name, u32 id);
  // Unlinks and frees the counter; returns the one that followed (null for
  // none or a counter not listed).
  RProfCounter* Remove(RProfCounter* counter);
  // Frees every listed counter; Total stays.
  void Clear();

  // On the first listed counter with the id; an unknown id does nothing.
  void Start(u32 id);
  void Stop(u32 id);
  void StartTotal() { m_total.Start(); }
  void StopTotal() { m_total.Stop(); }

  // Start and this frame's sum of every counter and Total to 0.
  void BeginFrame();
  void EndFrame();
  void ResetStats();

  // Draws every counter and Total (with total label, "Total" when none) one
  // line apart from y down; returns the y below Total.
  s32 Draw(s32 x, s32 barOffset, s32 y, const char* totalLabel);
  // Switches every counter to milliseconds and logs each, then Total.
  void LogAll();

  // By name: the first listed counter with it, null when none.
  RProfCounter* Find(const char* name);
  RProfCounter* Find(u32 id);
  // Adds a counter of that name unless one is listed; false when it was.
  bool AddCounter(const char* name);
  // Removes the first counter of that name; false when none is listed.
  bool RemoveCounter(const char* name);
  bool HasCounter(const char* name) { return Find(name) != nullptr; }
  // Adds to the named counter (an unknown name is ignored).
  void Count(const char* name, u32 amount);
  // This frame's sum of the named counter, 0 for an unknown name.
  u32 GetSum(const char* name);

  s32 GetCounterCount() const { return m_list.Count(); }
  Node* First() const { return m_list.First(); }
  RProfCounter& Total() { return m_total; }

  // Where the renderer's profiler is drawn from (the renderer sets 0).
  void SetDisplayOffset(s32 offset) { m_displayOffset = offset; }
  s32 GetDisplayOffset() const { return m_displayOffset; }

 private:
  DLIST<RProfCounter> m_list;
  RProfCounter m_total;
  s32 m_displayOffset = 0;
};
