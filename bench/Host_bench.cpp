// The host window's costs, on a data root written here by our content
// writers (an archive, the start-up parameters and a level without a scene):
// - a host frame (timer step, sound, input, keys, faders, the view's frame,
//   title) against the bare view frame it wraps, on the same window and
//   level (aim: at most 1.05 times);
// - a Print Screen (read-back, JPEG, file written whole or not at all) of one
//   screen, and of two joined screens, against the toolkit's JPEG encoding of
//   the same pixels into memory, and into a file (the toolkit's own plain
//   write) (aim: at most 1.3 times).
// Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <chrono>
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

// Print Screen is measured where the host does it: after the view drew its
// frame and before the buffers swap (in the view's before-swap callback),
// with manual timing around the work alone.
struct PrintWork {
  enum Kind { HOST, TOOLKIT_MEMORY, TOOLKIT_FILE } kind = HOST;
  int screens = 1;
  std::string name;      // the host's file (data-root name)
  wxString toolkitFile;  // the baseline's file
  double seconds = 0.0;
  std::vector<u8> a, b, joined;
};

void TimedPrint(QGLViewBase* view, void* user) {
  PrintWork& work = *static_cast<PrintWork*>(user);
  using Clock = std::chrono::steady_clock;
  u32 w = 0, h = 0;
  if (work.kind == PrintWork::HOST) {
    // Read-back of each screen, join, encode, write whole: as the host does,
    // into blocks kept from one shot to the next.
    const Clock::time_point start = Clock::now();
    EmuLauncher::ReadPicture(view, work.a, &w, &h);
    if (work.screens == 1) {
      WriteScreenshot(work.name, work.a.data(), w, h, SCREENSHOT_QUALITY_ONE);
    } else {
      EmuLauncher::ReadPicture(view, work.b, &w, &h);
      StackScreensInto(work.a.data(), work.b.data(), w, h, work.joined);
      WriteScreenshot(work.name, work.joined.data(), w, h * 2 + SCREENSHOT_BAND_ROWS, SCREENSHOT_QUALITY_TWO);
    }
    work.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return;
  }
  // The same pixels, read outside the measure, encoded by the toolkit.
  EmuLauncher::ReadPicture(view, work.a, &w, &h);
  const u8* pixels = work.a.data();
  if (work.screens == 2) {
    StackScreensInto(work.a.data(), work.a.data(), w, h, work.joined);
    pixels = work.joined.data();
  }
  const u32 height = work.screens == 1 ? h : h * 2 + SCREENSHOT_BAND_ROWS;
  const Clock::time_point start = Clock::now();
  wxImage image(static_cast<int>(w), static_cast<int>(height), const_cast<u8*>(pixels), true);
  image.SetOption(wxIMAGE_OPTION_QUALITY, work.screens == 1 ? SCREENSHOT_QUALITY_ONE : SCREENSHOT_QUALITY_TWO);
  if (work.kind == PrintWork::TOOLKIT_FILE) {
    image.SaveFile(work.toolkitFile, wxBITMAP_TYPE_JPEG);
  } else {
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    benchmark::DoNotOptimize(out.GetLength());
  }
  work.seconds = std::chrono::duration<double>(Clock::now() - start).count();
}

void RunPrint(benchmark::State& state, PrintWork::Kind kind) {
  Host& h = TheHost();
  if (!h.window) {
    state.SkipWithError("no display or data root");
    return;
  }
  PrintWork work;
  work.kind = kind;
  work.screens = static_cast<int>(state.range(0));
  work.name = work.screens == 1 ? "/+shot/Bench.jpg" : "/Bench2.jpg";
  work.toolkitFile = wxString::FromUTF8((h.base + "/Data/Toolkit.jpg").c_str());
  QGLViewBase* view = h.window->GetUpperView();
  view->SetBeforeSwap(&TimedPrint, &work);
  for (auto _ : state) {
    view->Render();
    state.SetIterationTime(work.seconds);
  }
  view->SetBeforeSwap(nullptr, nullptr);
}

void BM_PrintScreen(benchmark::State& state) { RunPrint(state, PrintWork::HOST); }
void BM_ToolkitJpegOfTheSamePixels(benchmark::State& state) { RunPrint(state, PrintWork::TOOLKIT_MEMORY); }
void BM_ToolkitJpegFileOfTheSamePixels(benchmark::State& state) { RunPrint(state, PrintWork::TOOLKIT_FILE); }
BENCHMARK(BM_PrintScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ToolkitJpegOfTheSamePixels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ToolkitJpegFileOfTheSamePixels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
