#pragma once
// LogFrame: the log window of the developer tools ("Log"). A frame with a
// read-only text box that receives every line the host's log sinks write
// (HostLog.h line listeners; a line logged on any thread is queued to the
// GUI thread). Closing it hides it; the host's command 6012 shows or hides
// it. The box keeps at most MAX_LINES lines.
//
// LogTextBox is the text box's model: Append formats one message into a
// line, indented by three blanks per level, lines joined by a line break;
// when enabled, the control shows the whole text scrolled to its last line.
#include <wx/frame.h>

#include <deque>
#include <string>

class wxTextCtrl;

class LogTextBox {
 public:
  explicit LogTextBox(wxTextCtrl* control) : m_control(control) {}
  void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendLine(const std::string& line);
  void SetIndent(int level) { m_indent = level < 0 ? 0 : level; }
  void Enable(bool on) { m_enabled = on; }
  const std::string& GetText() const { return m_text; }
  void Clear() { m_text.clear(); }

 private:
  void Show();
  std::string m_text;
  int m_indent = 0;
  wxTextCtrl* m_control = nullptr;
  bool m_enabled = true;
};

class LogFrame : public wxFrame {
 public:
  enum : unsigned { MAX_LINES = 2000 };
  explicit LogFrame(wxWindow* parent);
  ~LogFrame() override;
  wxTextCtrl* GetTextBox() const { return m_text; }
  // Queues a line from any thread.
  void Post(const std::string& line);

 private:
  static void OnLine(const std::string& line, void* self);
  void AddLine(const std::string& line);
  void OnClose(wxCloseEvent& event);
  wxTextCtrl* m_text = nullptr;
  std::deque<std::string> m_lines;
  wxDECLARE_CLASS(LogFrame);
};
