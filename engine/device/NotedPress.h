#pragma once
// A press told as its event comes, against a button or key sampled once a
// frame.
//
// A press whose down and up both fall between two samples (a frame longer
// than the press, as on a loaded machine) is not seen by the samples. The
// host tells each press as its event comes (Note); Show, at each sample,
// turns a sample of "up" into "down" while a told press has not been shown,
// and the next sample reads the release. A press the sample showed before
// its event was told is not shown twice, and at most one press waits to be
// shown. A press shown but never told (its event went to another window) is
// forgotten once the button has been up at two samples, so that it does not
// swallow a later told press.
#include "engine/core/Types.h"

class NotedPress {
 public:
  void Note() {
    if (m_balance < 1) ++m_balance;
  }
  void Clear() { m_balance = 0; }
  // sampled: down at this sample; wasDown: shown down at the previous one.
  // Returns whether to show it down now.
  bool Show(bool sampled, bool wasDown) {
    bool down = sampled;
    if (!down && !wasDown) {
      if (m_balance > 0)
        down = true;
      else
        m_balance = 0;
    }
    if (down && !wasDown) m_balance = m_balance > -1 ? m_balance - 1 : -1;
    return down;
  }

 private:
  // Presses told less press edges shown, -1..1.
  s32 m_balance = 0;
};
