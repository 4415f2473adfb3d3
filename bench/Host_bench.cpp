// The host window's costs, on a data root written here by our content
// writers (an archive, the start-up parameters and a level without a scene):
// - a host frame (timer step, sound, input, keys, faders, the view's frame,
//   title) against the bare view frame it wraps, on the same window and
//   level (aim: at most 1.05 times);
// - a Print Screen (read-back, JPEG, file written whole or not at all) of one
//   screen, and of two screens (the lower one alone and the joined picture),
//   against the same read-back and the toolkit's JPEG encoding of the same
//   pixels into memory, and into files (the toolkit's own plain write) (aim:
//   at most 1.3 times).
// Needs a display (run under xvfb-run). On a shared machine the frame pair
// is compared with --benchmark_enable_random_interleaving=true and several
// repetitions: both frames are mostly the software rasteriser and the X
// server, whose load drifts.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchToolkit.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/GlExtensions.h"
#include "engine/scene/GameInfo.h"
#include "host/EmuLauncher.h"
#include "host/EmuLauncherAsker.h"
#include "host/EngineHooks.h"
#include "host/QGLViewBase.h"
#include "host/Screenshot.h"
#include "tools/lib/PakWriter.h"
#include "tools/lib/RDbText.h"

namespace {

bool StartToolkit() { return bench::StartToolkit("Host_bench", &InstallEngineHooks); }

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
// with manual timing around the work alone. Both sides read the same back
// buffer back the same way and encode the same pixels with the same JPEG
// encoder and qualities; with two screens (the upper view read twice) both
// write the lower screen alone and the joined picture, as the host does.
struct PrintWork {
  enum Kind { HOST, TOOLKIT_MEMORY, TOOLKIT_FILE } kind = HOST;
  int screens = 1;
  double seconds = 0.0;
  bool failed = false;
  std::vector<u8> block;  // the host's frame block
  wxImage image;          // the toolkit's picture, joined layout
  wxString toolkitFile, toolkitLowerFile;
};

// The toolkit side's read-back in its best form: straight into the image's
// pixels, at the place the picture takes, rows top first.
bool ToolkitRead(QGLViewBase* view, u8* into, u32 w, u32 h) {
  if (!view->MakeCurrent()) return false;
  static const bool invert = GlExtensions::HasGL("GL_MESA_pack_invert");
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (invert) glPixelStorei(0x8758, GL_TRUE);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGB, GL_UNSIGNED_BYTE, into);
  if (invert) glPixelStorei(0x8758, GL_FALSE);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  const size_t row = static_cast<size_t>(w) * 3;
  if (!invert)
    for (u32 top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(into + top * row, into + (top + 1) * row, into + bottom * row);
  return true;
}

bool ToolkitSave(wxImage& image, int quality, PrintWork::Kind kind, const wxString& file) {
  image.SetOption(wxIMAGE_OPTION_QUALITY, quality);
  if (kind == PrintWork::TOOLKIT_FILE) return image.SaveFile(file, wxBITMAP_TYPE_JPEG);
  wxMemoryOutputStream out;
  const bool ok = image.SaveFile(out, wxBITMAP_TYPE_JPEG);
  benchmark::DoNotOptimize(out.GetLength());
  return ok;
}

void TimedPrint(QGLViewBase* view, void* user) {
  PrintWork& work = *static_cast<PrintWork*>(user);
  using Clock = std::chrono::steady_clock;
  const u32 w = static_cast<u32>(view->GetViewportWidth());
  const u32 h = static_cast<u32>(view->GetViewportHeight());
  const size_t picture = static_cast<size_t>(w) * h * 3;
  const size_t band = static_cast<size_t>(w) * SCREENSHOT_BAND_ROWS * 3;
  const Clock::time_point start = Clock::now();
  if (work.kind == PrintWork::HOST) {
    // The host's functions: each picture read into its place of the frame
    // block, the band, the lower screen alone and the joined picture.
    u32 rw = 0, rh = 0;
    bool ok = EmuLauncher::ReadPictureAt(view, work.block, 0, &rw, &rh);
    if (work.screens == 1) {
      ok = ok && WriteScreenshot("/+shot/Bench.jpg", work.block.data(), rw, rh, SCREENSHOT_QUALITY_ONE);
    } else {
      ok = ok && EmuLauncher::ReadPictureAt(view, work.block, picture + band, &rw, &rh);
      std::memset(work.block.data() + picture, 0, band);
      ok = ok && WriteScreenshot("/BenchLower.jpg", work.block.data() + picture + band, rw, rh, SCREENSHOT_QUALITY_ONE);
      ok = ok && WriteScreenshot("/Bench2.jpg", work.block.data(), rw, rh * 2 + SCREENSHOT_BAND_ROWS,
                                 SCREENSHOT_QUALITY_TWO);
    }
    work.failed = work.failed || !ok;
  } else {
    u8* pixels = work.image.GetData();
    bool ok = ToolkitRead(view, pixels, w, h);
    if (work.screens == 1) {
      ok = ok && ToolkitSave(work.image, SCREENSHOT_QUALITY_ONE, work.kind, work.toolkitFile);
    } else {
      ok = ok && ToolkitRead(view, pixels + picture + band, w, h);
      std::memset(pixels + picture, 0, band);
      wxImage lower(static_cast<int>(w), static_cast<int>(h), pixels + picture + band, true);
      ok = ok && ToolkitSave(lower, SCREENSHOT_QUALITY_ONE, work.kind, work.toolkitLowerFile);
      ok = ok && ToolkitSave(work.image, SCREENSHOT_QUALITY_TWO, work.kind, work.toolkitFile);
    }
    work.failed = work.failed || !ok;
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
  QGLViewBase* view = h.window->GetUpperView();
  const int w = view->GetViewportWidth(), vh = view->GetViewportHeight();
  work.image.Create(w, work.screens == 1 ? vh : vh * 2 + SCREENSHOT_BAND_ROWS, false);
  work.toolkitFile = wxString::FromUTF8((h.base + "/Data/Toolkit.jpg").c_str());
  work.toolkitLowerFile = wxString::FromUTF8((h.base + "/Data/ToolkitLower.jpg").c_str());
  // Every shot makes a new file, as the host's free names do (replacing a
  // file costs the file system more): the last ones go before each shot.
  const std::string data = h.base + "/Data/";
  const std::string files[] = {data + "+shot/Bench.jpg", data + "BenchLower.jpg", data + "Bench2.jpg",
                               data + "Toolkit.jpg", data + "ToolkitLower.jpg"};
  RFile::MakeDirs(("host:" + data + "+shot").c_str());
  view->SetBeforeSwap(&TimedPrint, &work);
  for (auto _ : state) {
    for (const std::string& f : files) std::remove(f.c_str());
    view->Render();
    state.SetIterationTime(work.seconds);
  }
  view->SetBeforeSwap(nullptr, nullptr);
  if (work.failed) state.SkipWithError("a picture was not written");
}

void BM_PrintScreen(benchmark::State& state) { RunPrint(state, PrintWork::HOST); }
void BM_ToolkitJpegOfTheSamePixels(benchmark::State& state) { RunPrint(state, PrintWork::TOOLKIT_MEMORY); }
void BM_ToolkitJpegFileOfTheSamePixels(benchmark::State& state) { RunPrint(state, PrintWork::TOOLKIT_FILE); }
BENCHMARK(BM_PrintScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ToolkitJpegOfTheSamePixels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ToolkitJpegFileOfTheSamePixels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
