// The host window's costs, on a data root written here by our content
// writers (an archive, the start-up parameters and a level without a scene):
// - a host frame (timer step, sound, input, keys, faders, the view's frame,
//   title) against the bare view frame it wraps, on the same window and
//   level (aim: at most 1.05 times);
// - a Print Screen (read-back, JPEG, file) of one screen, and of two joined
//   screens, against the toolkit's JPEG encoding of the same pixels into
//   memory (aim: at most 1.3 times).
// Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/scene/GameInfo.h"
#include "host/EmuLauncher.h"
#include "host/EmuLauncherAsker.h"
#include "host/EngineHooks.h"
#include "host/QGLViewBase.h"
#include "host/Screenshot.h"
#include "tools/lib/PakWriter.h"
#include "tools/lib/RDbText.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

bool StartToolkit() {
  static const bool started = [] {
    static int argc = 1;
    static char name[] = "Host_bench";
    static char* argv[] = {name, nullptr};
    InstallEngineHooks();
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) return false;
    wxTheApp->CallOnInit();
    return true;
  }();
  return started;
}

class QuietAsker : public EmuLauncherAsker {
 public:
  void ShowMessage(wxWindow*, const std::string&, const std::string&) override {}
  bool AskText(wxWindow*, const std::string&, const std::string&, std::string*) override { return false; }
  bool AskSaveFile(wxWindow*, const std::string&, const std::string&, std::string*) override { return false; }
};

bool WriteStore(const std::string& text, const std::string& path) {
  RDbText store;
  std::vector<u8> bytes;
  if (!store.Parse(text.data(), text.size(), path.c_str()) || !store.Build(bytes)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// "<tmp>/Data" with Game.pak, params+ ("-up Empty") and the level "Empty".
std::string MakeDataRoot() {
  char templ[] = "/tmp/dvkhostbench.XXXXXX";
  if (!mkdtemp(templ)) return std::string();
  const std::string base = templ;
  const std::string data = base + "/Data";
  RFile::MakeDirs(("host:" + data + "/levels").c_str());
  PakWriter pak;
  const char readme[] = "bench archive";
  pak.Add("/readme.txt", readme, sizeof readme);
  if (!pak.WriteFile((data + "/Game.pak").c_str())) return std::string();
  if (!WriteStore("[PARAMS]\nstring argv = -up Empty\n", data + "/params+.bin")) return std::string();
  if (!WriteStore("[FILE_INFO]\ns32 __rev = 20\n[LEVEL]\ncolor FogColor = 0xFF3060C0\nbool FogEnabled = 0\n",
                  data + "/levels/Empty.bin"))
    return std::string();
  return base;
}

// One host window for the whole program, on the level "Empty".
struct Host {
  QuietAsker asker;
  wxEvtHandler owner;
  EmuLauncher* window = nullptr;
  std::string base;

  Host() {
    if (!StartToolkit()) return;
    base = MakeDataRoot();
    if (base.empty()) return;
    SetEmuLauncherAsker(&asker);
    static std::vector<std::string> words;
    static std::vector<const char*> argv;
    words = {"Data/Game.so", "-path", base};
    for (const std::string& w : words) argv.push_back(w.c_str());
    window = new EmuLauncher(&owner, static_cast<int>(argv.size()), argv.data(), new GameInfo);
    ClearLogOutputs();
    for (int i = 0; i < 30; ++i) window->UpdateFrame();
  }
};

Host& TheHost() {
  static Host host;
  return host;
}

void BM_HostFrame(benchmark::State& state) {
  Host& h = TheHost();
  if (!h.window) {
    state.SkipWithError("no display or data root");
    return;
  }
  for (auto _ : state) h.window->UpdateFrame();
}
BENCHMARK(BM_HostFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareViewFrame(benchmark::State& state) {
  Host& h = TheHost();
  if (!h.window) {
    state.SkipWithError("no display or data root");
    return;
  }
  for (auto _ : state) h.window->GetUpperView()->Render();
}
BENCHMARK(BM_BareViewFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The pixels of n screens, read once for the baselines.
std::vector<u8> ReadScreens(QGLViewBase* view, int n, u32* w, u32* h) {
  std::vector<u8> one;
  view->MakeCurrent();
  view->ReadPixels(one, w, h);
  if (n == 1) return one;
  return StackScreens(one.data(), one.data(), *w, *h);
}

void BM_PrintScreen(benchmark::State& state) {
  Host& h = TheHost();
  if (!h.window) {
    state.SkipWithError("no display or data root");
    return;
  }
  const int screens = static_cast<int>(state.range(0));
  QGLViewBase* view = h.window->GetUpperView();
  const std::string name = screens == 1 ? "/+shot/Bench.jpg" : "/Bench2.jpg";
  for (auto _ : state) {
    // What the host does for Print: read each screen back, join, encode, write.
    std::vector<u8> a, b;
    u32 w = 0, ht = 0;
    view->MakeCurrent();
    view->ReadPixels(a, &w, &ht);
    if (screens == 1) {
      WriteScreenshot(name, a.data(), w, ht, SCREENSHOT_QUALITY_ONE);
    } else {
      view->ReadPixels(b, &w, &ht);
      std::vector<u8> joined = StackScreens(a.data(), b.data(), w, ht);
      WriteScreenshot(name, joined.data(), w, ht * 2 + SCREENSHOT_BAND_ROWS, SCREENSHOT_QUALITY_TWO);
    }
  }
}
BENCHMARK(BM_PrintScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToolkitJpegOfTheSamePixels(benchmark::State& state) {
  Host& h = TheHost();
  if (!h.window) {
    state.SkipWithError("no display or data root");
    return;
  }
  const int screens = static_cast<int>(state.range(0));
  u32 w = 0, ht = 0;
  std::vector<u8> rgb = ReadScreens(h.window->GetUpperView(), screens, &w, &ht);
  const u32 height = screens == 1 ? ht : ht * 2 + SCREENSHOT_BAND_ROWS;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  for (auto _ : state) {
    wxImage image(static_cast<int>(w), static_cast<int>(height), rgb.data(), true);
    image.SetOption(wxIMAGE_OPTION_QUALITY, screens == 1 ? SCREENSHOT_QUALITY_ONE : SCREENSHOT_QUALITY_TWO);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    benchmark::DoNotOptimize(out.GetLength());
  }
}
BENCHMARK(BM_ToolkitJpegOfTheSamePixels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
