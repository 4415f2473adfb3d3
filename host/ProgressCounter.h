#pragma once
// A percent counter for a long operation of a known number of steps, shown
// on the application's progress status bar: Begin pushes the operation's
// text and shows the gauge and the "Abort" button, each Step advances by
// 100 / total percent, Finish shows 100, End hides the gauge and the button
// and pops the text. Without an application bar it only counts.
//
// The gauge shows whole percents, carried over in an accumulator: with 3
// steps it shows 33, 66, 99 and then starts again at 0, since it reaches
// 100 only through the accumulator. A total of 0 (or less) shows nothing.
// Off the GUI thread a step only advances the numbers.
#include "engine/core/Types.h"

class ProgressStatusBar;

class ProgressCounter {
 public:
  ProgressCounter() = default;
  void Begin(const char* text, s32 total);
  void Step();
  void Finish();
  void End();
  u8 IsActive() const { return m_active; }
  s32 GetPercent() const { return m_percent; }

 private:
  bool Shows() const;

  f32 m_step = 0.0f;
  f32 m_accumulator = 0.0f;
  s32 m_percent = 0;
  s32 m_total = 0;
  const char* m_text = nullptr;
  ProgressStatusBar* m_bar = nullptr;
  u8 m_active = 1;
  bool m_pushed = false;
};
