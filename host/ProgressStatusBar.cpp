#include "host/ProgressStatusBar.h"

#include <atomic>

namespace {
std::atomic<ProgressStatusBar*> g_bar{nullptr};
}

u8 ProgressStatusBar::IsAbortRequested() {
  ProgressStatusBar* bar = g_bar.load();
  return bar ? bar->m_abort : 0;
}

void ProgressStatusBar::SetGlobal(ProgressStatusBar* bar) { g_bar.store(bar); }
ProgressStatusBar* ProgressStatusBar::GetGlobal() { return g_bar.load(); }
