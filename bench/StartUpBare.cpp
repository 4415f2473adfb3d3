// The baseline of bench/StartUp.sh: the least a start-up has to do before its
// first frame. A toolkit frame filling the screen, as the launcher's game
// window does, with one GL canvas of the same attributes; the game archive
// Data/Game.pak mounted and the entries named in a list (one path a line, as
// the launcher's log names the entries it read before its first frame) read
// and inflated through the engine's file layer, as the game reads them; then
// one frame cleared and presented. The program then idles, as the launcher
// does, until it is ended.
//   StartUpBare <entry list>   (run in the build folder, beside Data/)
// A failed start (no archive, an entry that cannot be read) names what
// failed and ends with a code other than 0.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/PakDAT.h"
#include "engine/core/RFile.h"

namespace {

// What the reads touched, so that they are not left out.
volatile u32 g_touched;

const int kAttributes[] = {WX_GL_DOUBLEBUFFER, WX_GL_RGBA, WX_GL_DEPTH_SIZE, 16, WX_GL_STENCIL_SIZE, 8, 0};

std::vector<std::string> ReadList(const char* path) {
  std::vector<std::string> names;
  FILE* f = std::fopen(path, "r");
  if (!f) return names;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (!name.empty()) names.push_back(name);
  }
  std::fclose(f);
  return names;
}

// Every entry read whole, as a loader opens it; false names the first that
// cannot be.
bool ReadEntries(const std::vector<std::string>& names) {
  RFile::SetRootDir("Data");
  RFile::InitDirStack();
  if (!PakDAT::Mount("Game")) {
    std::fprintf(stderr, "StartUpBare: Data/Game.pak cannot be mounted\n");
    return false;
  }
  u32 sum = 0;
  for (const std::string& name : names) {
    RFileMEM file;
    if (file.Open(name.c_str(), RFILE_READ) != 0 || !file.GetData()) {
      std::fprintf(stderr, "StartUpBare: %s cannot be read from Data/Game.pak\n", name.c_str());
      return false;
    }
    const u8* bytes = file.GetData();
    for (u32 i = 0; i < file.Length(); i += 64) sum += bytes[i];
    file.Close();
  }
  g_touched = sum;
  return true;
}

class BareCanvas : public wxGLCanvas {
 public:
  explicit BareCanvas(wxWindow* parent)
      : wxGLCanvas(parent, wxID_ANY, kAttributes, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
        m_context(this) {
    Bind(wxEVT_PAINT, &BareCanvas::OnPaint, this);
  }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!IsShownOnScreen()) return;
    SetCurrent(m_context);
    const wxSize size = GetClientSize() * GetContentScaleFactor();
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SwapBuffers();
  }

  wxGLContext m_context;
};

class BareApp : public wxApp {
 public:
  explicit BareApp(std::string list) : m_list(std::move(list)) {}
  bool OnInit() override {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Dorvelkin", wxDefaultPosition, wxSize(640, 480),
                                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER);
    new BareCanvas(frame);
    if (!ReadEntries(ReadList(m_list.c_str()))) {
      frame->Destroy();
      return false;
    }
    frame->ShowFullScreen(true);
    return true;
  }
  int OnExit() override {
    PakDAT::UnmountAll();
    return 0;
  }

 private:
  std::string m_list;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: StartUpBare <entry list>\n");
    return 2;
  }
  ::setenv("GDK_BACKEND", "x11", 0);
  wxSetAssertHandler(nullptr);
  wxApp::SetInstance(new BareApp(argv[1]));
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  return wxEntry(toolkitArgc, toolkitArgv);
}
