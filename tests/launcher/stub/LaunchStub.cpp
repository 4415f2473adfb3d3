// A stand-in for the Game library, loaded by the launcher in its tests. Its
// export LaunchEmulator writes what it was given to the file named by
// DVK_STUB_RECORD: the argument count, then each word on a line of its own,
// then "GDK_BACKEND=<value>" as the launcher left it and "owner=<0|1>".
// DVK_STUB_MODE chooses what it returns:
//   "null"   no window;
//   "window" a shown frame titled "Stub" that first runs the toolkit's
//            events for a while (as a GL view does until it is realised),
//            then closes itself after 300 ms, clearing the owner's client
//            data as the host window's destructor does; as it closes it
//            adds "shown=<0|1>" to the record (whether it was on screen),
//            which a test reads instead of racing a window that short-lived.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class StubFrame : public wxFrame {
 public:
  explicit StubFrame(wxEvtHandler* owner)
      : wxFrame(nullptr, wxID_ANY, "Stub", wxDefaultPosition, wxSize(200, 100)), m_owner(owner), m_timer(this) {
    Bind(wxEVT_TIMER, &StubFrame::OnTimer, this);
    m_timer.StartOnce(300);
  }
  ~StubFrame() override {
    m_timer.Stop();
    if (m_owner) m_owner->SetClientData(nullptr);
  }

 private:
  void OnTimer(wxTimerEvent&) {
    if (const char* path = std::getenv("DVK_STUB_RECORD"))
      if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "shown=%d\n", IsShownOnScreen() ? 1 : 0);
        std::fclose(f);
      }
    Destroy();
  }
  wxEvtHandler* m_owner;
  wxTimer m_timer;
};

void Record(void* owner, int argc, char** argv) {
  const char* path = std::getenv("DVK_STUB_RECORD");
  if (!path) return;
  FILE* f = std::fopen(path, "w");
  if (!f) return;
  std::fprintf(f, "%d\n", argc);
  for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  const char* backend = std::getenv("GDK_BACKEND");
  std::fprintf(f, "GDK_BACKEND=%s\n", backend ? backend : "");
  std::fprintf(f, "owner=%d\n", owner ? 1 : 0);
  std::fclose(f);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* LaunchEmulator(void* owner, int argc, char** argv) {
  Record(owner, argc, argv);
  const char* mode = std::getenv("DVK_STUB_MODE");
  if (!mode || std::string(mode) != "window") return nullptr;
  StubFrame* frame = new StubFrame(static_cast<wxEvtHandler*>(owner));
  frame->Show(true);
  // Runs the pending events for 200 ms, long after a tick armed before the
  // launcher's initialisation would have fired.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return static_cast<wxWindow*>(frame);
}
