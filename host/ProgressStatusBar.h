#pragma once
// The host window's global progress status bar, as far as the engine's
// long-running tools need it: its abort flag. The window itself installs its
// bar with SetGlobal; with none installed nothing can be aborted.
#include "engine/core/Types.h"

class ProgressStatusBar {
 public:
  ProgressStatusBar() : m_abort(0) {}
  // The abort flag of the global bar (non-zero once the user pressed its abort
  // button), or 0 when no bar exists.
  static u8 IsAbortRequested();
  static void SetGlobal(ProgressStatusBar* bar);
  static ProgressStatusBar* GetGlobal();

  void RequestAbort() { m_abort = 1; }
  void ClearAbort() { m_abort = 0; }

 private:
  volatile u8 m_abort;
};
