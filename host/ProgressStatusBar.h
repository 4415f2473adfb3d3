#pragma once
// The progress status bar: a status bar with a gauge and an "Abort" button
// that long file operations of the engine poll, and the application's bar
// that they ask. Nothing in the game makes one: the application's bar
// stays null unless a host sets it (SetGlobal), and then no abort is ever
// requested.
//
// Fields: 0 the status text (pushed and popped), 1 to 4 extra controls, 5
// the "Abort" button, 6 the gauge, 7 "fps:%6.2f" with the frame meter's
// value. A worker thread posts a percentage as the progress event (id 1001,
// its integer the percentage); on the GUI thread SetProgress shows it at
// once. The abort flag is a plain flag the GUI thread sets and any thread
// reads.
#include <wx/event.h>
#include <wx/statusbr.h>

#include <atomic>
#include <vector>

#include "engine/core/Types.h"

class wxButton;
class wxGauge;

// A percentage for the bar, posted from any thread (its integer).
wxDECLARE_EVENT(EVT_PROGRESS_PERCENT, wxThreadEvent);

class ProgressStatusBar : public wxStatusBar {
 public:
  enum : int { ID_ABORT = 1000, ID_PROGRESS = 1001, FIELD_COUNT = 8 };

  // A bar without a window: only its abort flag works.
  ProgressStatusBar();
  // The bar in the parent (size grip, name "statusBar"), its 8 fields, the
  // gauge (range 100, "gauge") and the button (id 1000, "Abort", "button"),
  // both hidden; then the frame-rate field.
  explicit ProgressStatusBar(wxWindow* parent);
  ~ProgressStatusBar() override;

  // The abort flag of the application's bar (non-zero once its button was
  // pressed), 0 when there is none. The engine's file layer polls it.
  static u8 IsAbortRequested();
  static void ClearGlobalAbort();
  static void SetGlobal(ProgressStatusBar* bar);
  static ProgressStatusBar* GetGlobal();

  u8 GetAbort() const { return m_abort.load() ? 1 : 0; }
  void RequestAbort() { m_abort.store(true); }
  void ClearAbort() { m_abort.store(false); }

  // -1 hides the gauge (and nothing else). Otherwise, on the GUI thread,
  // the gauge shows the percent; then pending events are processed once
  // (unless they are being processed already).
  void SetProgress(s32 percent);
  void ShowAbortButton(bool show);
  void PushStatus(const char* text);
  void PopStatus();
  // Field 7 becomes "fps:%6.2f" with the frame meter's value.
  void UpdateFps();
  // Places a control in the next extra field (1 to 4); the bar does not own
  // it.
  void AddControl(wxWindow* control);

  wxGauge* GetGauge() const { return m_gauge; }
  wxButton* GetAbortButton() const { return m_button; }

 private:
  void OnSize(wxSizeEvent& event);
  void OnAbort(wxCommandEvent& event);
  void OnProgressEvent(wxThreadEvent& event);
  void PlaceControls();

  wxGauge* m_gauge = nullptr;
  wxButton* m_button = nullptr;
  std::atomic<bool> m_abort{false};
  std::vector<wxWindow*> m_controls;
};
