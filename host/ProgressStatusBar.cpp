/*
 * The application's bar is one atomic pointer: SetGlobal stores it, the statics read it from any
 * thread, and the destructor clears it only while it still names this bar. The constructor sets
 * the eight fields, makes the gauge and the button hidden, binds resize, the button and the
 * progress event, and places the controls. PlaceControls runs again on each resize, so the gauge
 * stays in field 6, the button in field 5 and extra controls in fields 1 to 4.
 */
#include "host/ProgressStatusBar.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/thread.h>

#include <cstdio>

#include "engine/core/RTimer.h"

wxDEFINE_EVENT(EVT_PROGRESS_PERCENT, wxThreadEvent);

namespace {
std::atomic<ProgressStatusBar*> g_bar{nullptr};

// Width -1 gives field 0 all the room the fixed widths leave.
const int kWidths[ProgressStatusBar::FIELD_COUNT] = {-1, 70, 70, 70, 16, 40, 100, 80};
const int kStyles[ProgressStatusBar::FIELD_COUNT] = {wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL,
                                                    wxSB_NORMAL, wxSB_FLAT,   wxSB_FLAT,   wxSB_NORMAL};
}  // namespace

ProgressStatusBar::ProgressStatusBar() = default;

ProgressStatusBar::ProgressStatusBar(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxSTB_SIZEGRIP, "statusBar") {
  SetFieldsCount(FIELD_COUNT, kWidths);
  SetStatusStyles(FIELD_COUNT, kStyles);
  m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                        wxGA_HORIZONTAL | wxGA_SMOOTH | wxBORDER_NONE, wxDefaultValidator, "gauge");
  m_button = new wxButton(this, ID_ABORT, "Abort", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          "button");
  m_button->Hide();
  m_button->Refresh(false);
  m_gauge->Hide();
  Bind(wxEVT_SIZE, &ProgressStatusBar::OnSize, this);
  Bind(wxEVT_BUTTON, &ProgressStatusBar::OnAbort, this, ID_ABORT);
  Bind(EVT_PROGRESS_PERCENT, &ProgressStatusBar::OnProgressEvent, this, ID_PROGRESS);
  PlaceControls();
  UpdateFps();
}

ProgressStatusBar::~ProgressStatusBar() {
  // The application's bar never outlives its window.
  ProgressStatusBar* self = this;
  // If another bar was set since, the exchange fails and that bar stays.
  g_bar.compare_exchange_strong(self, nullptr);
}

u8 ProgressStatusBar::IsAbortRequested() {
  ProgressStatusBar* bar = g_bar.load();
  return bar ? bar->GetAbort() : 0;
}

void ProgressStatusBar::ClearGlobalAbort() {
  if (ProgressStatusBar* bar = g_bar.load()) bar->ClearAbort();
}

void ProgressStatusBar::SetGlobal(ProgressStatusBar* bar) { g_bar.store(bar); }
ProgressStatusBar* ProgressStatusBar::GetGlobal() { return g_bar.load(); }

void ProgressStatusBar::SetProgress(s32 percent) {
  if (!m_gauge) return;
  // -1 only hides; other values are clamped to 0 to 100, so 130 shows 100.
  if (percent == -1) {
    m_gauge->Hide();
    return;
  }
  // The toolkit's controls and its event loop belong to the GUI thread.
  if (!wxIsMainThread()) return;
  m_gauge->SetValue(percent < 0 ? 0 : (percent > 100 ? 100 : percent));
  m_gauge->Show();
  // Yield(true) processes pending events once, so the gauge repaints during a long operation on
  // the GUI thread, and it returns at once when a yield is already under way.
  if (wxTheApp) wxTheApp->Yield(true);
}

void ProgressStatusBar::ShowAbortButton(bool show) {
  if (!m_button) return;
  m_button->Show(show);
  m_button->Refresh(false);
}

void ProgressStatusBar::PushStatus(const char* text) {
  // m_gauge is null only in the windowless bar, so it stands for having a window.
  if (m_gauge) PushStatusText(wxString::FromUTF8(text ? text : ""), 0);
}

void ProgressStatusBar::PopStatus() {
  if (m_gauge) PopStatusText(0);
}

void ProgressStatusBar::UpdateFps() {
  if (!m_gauge) return;
  char text[256];
  std::snprintf(text, sizeof text, "fps:%6.2f", static_cast<double>(RTimer::fpsMeter.fps));
  SetStatusText(text, 7);
}

void ProgressStatusBar::AddControl(wxWindow* control) {
  // Four extra fields exist; a fifth control, like a null one, is ignored.
  if (!control || m_controls.size() >= 4) return;
  m_controls.push_back(control);
  PlaceControls();
}

void ProgressStatusBar::PlaceControls() {
  wxRect rect;
  if (m_gauge && GetFieldRect(6, rect)) m_gauge->SetSize(rect, wxSIZE_AUTO);
  if (m_button && GetFieldRect(5, rect)) m_button->SetSize(rect, wxSIZE_AUTO);
  for (size_t i = 0; i < m_controls.size(); ++i)
    if (GetFieldRect(static_cast<int>(i) + 1, rect)) m_controls[i]->SetSize(rect, wxSIZE_AUTO);
}

void ProgressStatusBar::OnSize(wxSizeEvent& event) {
  PlaceControls();
  event.Skip();
}

void ProgressStatusBar::OnAbort(wxCommandEvent& event) {
  RequestAbort();
  event.Skip();
}

void ProgressStatusBar::OnProgressEvent(wxThreadEvent& event) {
  if (m_gauge) {
    m_gauge->SetValue(event.GetInt());
    m_gauge->Show();
  }
  event.Skip();
}
