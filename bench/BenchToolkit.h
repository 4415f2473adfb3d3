#pragma once
// The toolkit of the benchmarks that open windows: started once for the
// program, with an application object that does nothing at start-up, under
// the program's name. A benchmark that needs it skips itself when this
// returns false (no display: run under xvfb-run).
#include <wx/app.h>
#include <wx/init.h>

#include <string>

namespace bench {

class QuietApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// beforeStart, when given, runs once before the toolkit starts (the host's
// benchmarks install the engine's hooks there).
inline bool StartToolkit(const char* name, void (*beforeStart)() = nullptr) {
  static const bool started = [name, beforeStart] {
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {&program[0], nullptr};
    if (beforeStart) beforeStart();
    wxApp::SetInstance(new QuietApp);
    if (!wxEntryStart(argc, argv)) return false;
    wxTheApp->CallOnInit();
    return true;
  }();
  return started;
}

}  // namespace bench
