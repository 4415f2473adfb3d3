/*
 * LogTextBox keeps all its text in one string and rewrites its control with the whole of it on
 * each line. LogFrame listens to the host log from construction to destruction and moves each line
 * to the GUI thread through CallAfter. There it strips the line's trailing line breaks, keeps the
 * line in a deque and appends it to the control.
 */
#include "host/LogFrame.h"

#include <wx/textctrl.h>

#include <cstdarg>
#include <cstdio>

#include "host/HostLog.h"

wxIMPLEMENT_CLASS(LogFrame, wxFrame);

void LogTextBox::Append(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  AppendLine(message);
}

void LogTextBox::AppendLine(const std::string& message) {
  // An empty message adds no line but still refreshes the control.
  if (!message.empty()) {
    if (!m_text.empty()) m_text += "\n";
    m_text.append(static_cast<size_t>(3 * m_indent), ' ');
    m_text += message;
  }
  Show();
}

void LogTextBox::Show() {
  if (!m_enabled || !m_control) return;
  m_control->ChangeValue(wxString::FromUTF8(m_text.c_str()));
  m_control->ShowPosition(m_control->GetLastPosition());
}

LogFrame::LogFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "Log", wxDefaultPosition, wxSize(640, 300),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "logFrame") {
  m_text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP, wxDefaultValidator, "text");
  Bind(wxEVT_CLOSE_WINDOW, &LogFrame::OnClose, this);
  AddHostLogListener(&LogFrame::OnLine, this);
}

LogFrame::~LogFrame() { RemoveHostLogListener(&LogFrame::OnLine, this); }

void LogFrame::OnLine(const std::string& line, void* self) { static_cast<LogFrame*>(self)->Post(line); }

void LogFrame::Post(const std::string& line) {
  // The toolkit's queue is the one thing another thread may touch.
  CallAfter([this, line] { AddLine(line); });
}

void LogFrame::AddLine(const std::string& line) {
  std::string text = line;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  m_lines.push_back(text);
  // Past MAX_LINES the oldest line goes and the whole control is rewritten; below it one line is
  // appended.
  if (m_lines.size() > MAX_LINES) {
    m_lines.pop_front();
    std::string all;
    for (const std::string& l : m_lines) all += l + "\n";
    m_text->ChangeValue(wxString::FromUTF8(all.c_str()));
  } else {
    m_text->AppendText(wxString::FromUTF8((text + "\n").c_str()));
  }
}

void LogFrame::OnClose(wxCloseEvent& event) {
  if (!event.CanVeto()) {
    event.Skip();
    return;
  }
  Show(false);
  event.Veto();
}
