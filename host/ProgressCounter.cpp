/*
 * Begin fetches the application's bar and pushes its text only when Shows holds. Step adds the
 * per-step percentage to an accumulator and moves its whole part into m_percent. End undoes what
 * Begin showed, popping the text only if Begin pushed it.
 */
#include "host/ProgressCounter.h"

#include <wx/thread.h>

#include "host/ProgressStatusBar.h"

bool ProgressCounter::Shows() const { return m_active && m_bar && m_total > 0 && wxIsMainThread(); }

void ProgressCounter::Begin(const char* text, s32 total) {
  if (!m_active) return;
  m_total = total;
  // A total of 0 would divide by zero: such a counter shows nothing.
  m_step = total > 0 ? 100.0f / static_cast<f32>(total) : 0.0f;
  m_percent = 0;
  m_accumulator = 0.0f;
  m_text = text;
  m_bar = ProgressStatusBar::GetGlobal();
  m_pushed = false;
  if (Shows()) {
    m_bar->PushStatus(text);
    m_pushed = true;
    m_bar->SetProgress(0);
    m_bar->ShowAbortButton(true);
  }
}

void ProgressCounter::Step() {
  if (!m_active || !m_bar || m_total <= 0) return;
  m_accumulator += m_step;
  if (m_accumulator < 1.0f) return;
  const s32 whole = static_cast<s32>(m_accumulator);
  m_percent += whole;
  // With total 3 the fourth step brings the percent to 133, and 133 * 3 / 100 = 3 reaches the
  // total, so the count starts again at 0.
  if (m_percent * m_total / 100 >= m_total) m_percent = 0;
  if (wxIsMainThread()) m_bar->SetProgress(m_percent);
  m_accumulator -= static_cast<f32>(whole);
}

void ProgressCounter::Finish() {
  if (Shows()) m_bar->SetProgress(100);
}

void ProgressCounter::End() {
  if (!Shows()) return;
  m_bar->ShowAbortButton(false);
  m_bar->SetProgress(-1);
  if (m_pushed) m_bar->PopStatus();
  m_pushed = false;
}
