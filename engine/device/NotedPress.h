#pragma once
// A press told as its event comes, against a button or key sampled once a
// frame.
//
// A press whose down and up both fall between two samples (a frame longer
// than the press, as on a loaded machine) is not seen by the samples. The
// host tells each press as its event comes (Note); Show, at each sample,
// turns a sample of "up" into "down" while a told press has not been shown,
// and the next sample reads the release. At most one told press waits to be
// shown.
//
// The samples read the device as it is now, the events come later, by as
// many frames as the toolkit takes to hand them on (one event an iteration
// of its loop on a busy one). Each press the samples show is matched
// against one event: a press shown before its event came stays owed, and
// the event, when it comes, pays it off instead of being shown again; an
// event that comes first is paid off by the sampled press it told. A press
// shown whose event never comes (it went to another window) would swallow
// the next told press: what is owed is forgotten when the owner stops
// taking input (ForgetOwed: the window lost the focus, so that window took
// the events), and once the button has read up at kForgetSamples samples in
// a row spanning kForgetMs milliseconds, longer than an event is held back
// (a press the window manager took while the window kept the focus).
#include "engine/core/Types.h"

class NotedPress {
 public:
  enum : u32 { kForgetSamples = 16, kForgetMs = 2000, kMaxOwed = 4 };

  void Note() {
    if (m_owed > 0)
      --m_owed;
    else if (m_waiting < 1)
      ++m_waiting;
  }
  void Clear() { *this = NotedPress(); }
  // A told press waiting while the samples read the button held through it
  // (let go and pressed again between two samples): taken, for the owner to
  // show a press edge now.
  bool TakeWaitingWhileHeld() {
    if (m_waiting == 0) return false;
    --m_waiting;
    return true;
  }
  // Presses shown whose events have not come are not waited for any more;
  // a told press still waits to be shown.
  void ForgetOwed() {
    m_owed = 0;
    m_upSamples = 0;
  }
  // sampled: down at this sample; wasDown: shown down at the previous one;
  // nowMs: a monotonic clock. Returns whether to show it down now.
  bool Show(bool sampled, bool wasDown, u64 nowMs) {
    bool down = sampled;
    if (!sampled && !wasDown && m_waiting > 0) {
      down = true;
      --m_waiting;
    } else if (sampled && !wasDown) {
      if (m_waiting > 0)
        --m_waiting;
      else if (m_owed < kMaxOwed)
        ++m_owed;
    }
    if (sampled || m_owed == 0) {
      m_upSamples = 0;
    } else if (m_upSamples++ == 0) {
      m_upSinceMs = nowMs;
    } else if (m_upSamples >= kForgetSamples && nowMs - m_upSinceMs >= kForgetMs) {
      m_owed = 0;
      m_upSamples = 0;
    }
    return down;
  }

 private:
  // Told presses not shown yet, 0..1.
  u32 m_waiting = 0;
  // Presses shown whose events have not come, 0..kMaxOwed.
  u32 m_owed = 0;
  // Samples in a row reading up while something is owed, from m_upSinceMs.
  u32 m_upSamples = 0;
  u64 m_upSinceMs = 0;
};
