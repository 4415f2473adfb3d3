// Whole view frames under a display: the host view's frame with a scene of
// 40 meshes, 200 sprites sharing one texture and 12 lines of text, then the
// buffer swap and glFinish, against the same view's frame with nothing
// queued (the baseline) and with the sprites alone. Each reports, per frame, the wall time and the main thread's CPU
// time (microseconds) and the GL draw, texture-bind and matrix-load calls
// counted by the recording layer of tests/support/GlCallCounter.
//
// Needs a display: run under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchToolkit.h"
#include "bench/InTurn.h"
#include "engine/core/RFile.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/ProcessManager.h"
#include "host/ViewFrame.h"
#include "tests/support/GlCallCounter.h"
#include "tests/support/QuadPrimitive.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kMeshes = 40;
constexpr int kSprites = 200;
constexpr int kTextLines = 12;

bool StartToolkit() { return bench::StartToolkit("Frame_bench"); }

// A shown frame with a double-buffered GL canvas and a current context.
class Window {
 public:
  Window() {
    int attribs[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, WX_GL_STENCIL_SIZE, 8, 0};
    frame_ = new wxFrame(nullptr, wxID_ANY, "frame bench", wxDefaultPosition, wxSize(kWidth, kHeight));
    canvas_ = new wxGLCanvas(frame_, wxID_ANY, attribs, wxDefaultPosition, wxSize(kWidth, kHeight));
    frame_->Show();
    for (int i = 0; i < 200 && !canvas_->IsShownOnScreen(); ++i) {
      wxYield();
      wxMilliSleep(5);
    }
    context_.reset(new wxGLContext(canvas_));
    ok_ = canvas_->IsShownOnScreen() && context_->IsOK() && context_->SetCurrent(*canvas_);
  }
  ~Window() {
    context_.reset();
    frame_->Destroy();
    wxYield();
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool ok() const { return ok_; }
  void Swap() { canvas_->SwapBuffers(); }

 private:
  wxFrame* frame_ = nullptr;
  wxGLCanvas* canvas_ = nullptr;
  std::unique_ptr<wxGLContext> context_;
  bool ok_ = false;
};

// A quad in the xy plane facing the camera.
void MakeFacingQuad(Primitive& p, RMaterial* material, f32 half) {
  const s8 normal[3] = {0, 0, -127};
  MakeQuad(p, material, -half, -half, half, half, 0.0f, normal);
}

// What a frame queues: the meshes placed in front of the camera, the
// sprites spread over the screen (every fourth one turned, so it takes an
// affine slot), and the text lines down the left side.
struct Scene {
  int meshCount = kMeshes;
  int textLines = kTextLines;
  RMaterial materials[4];
  std::unique_ptr<RMesh> meshes[kMeshes];
  f32 meshPlace[kMeshes][3];
  std::unique_ptr<RTexture> sprite;
  FontPrint* font = nullptr;
  View camera;

  Scene() {
    for (int i = 0; i < 4; ++i) {
      materials[i].SetDefaults();
      const f32 c[4] = {0.25f * static_cast<f32>(i + 1), 0.5f, 1.0f - 0.2f * static_cast<f32>(i), 1.0f};
      std::memcpy(materials[i].diffuse, c, sizeof c);
      materials[i].flags = RS_UNLIT | RS_NO_CULL;
    }
    for (int i = 0; i < kMeshes; ++i) {
      meshes[i].reset(new RMesh);
      meshes[i]->primitiveCount = 1;
      meshes[i]->primitives = new Primitive[1];
      MakeFacingQuad(meshes[i]->primitives[0], &materials[i % 4], 60.0f);
      meshPlace[i][0] = static_cast<f32>((i % 8) - 4) * 150.0f + 75.0f;
      meshPlace[i][1] = static_cast<f32>((i / 8) - 2) * 130.0f + 65.0f;
      meshPlace[i][2] = 1500.0f + static_cast<f32>(i) * 10.0f;
    }
    sprite.reset(new RTexture(16, 16, 32));
    sprite->SetUVScale(1.0f / 1024, 1.0f / 1024);
    std::vector<u32> texels(16 * 16);
    for (int i = 0; i < 16 * 16; ++i) texels[i] = (i & 1) ? 0xFF20C0FFu : 0xC0FF4020u;
    sprite->SetPixels(texels.data());
    RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/root").c_str());
    RFile::InitDirStack();
    font = GetFontList().Get(Hash("f_Test"));
    RMatrix eye;
    eye.Identity();
    camera.Init(&eye);
    camera.SetNearFar(25.6f, 25600.0f);
  }
  ~Scene() {
    if (font) GetFontList().Release(font);
    RFile::SetRootDir("");
    RFile::InitDirStack();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The game step: sprites and text.
  static void Step(QGLViewBase*, void* user) {
    Scene* scene = static_cast<Scene*>(user);
    OAM_Class* oam = Process_GetOAM(PROCESS_SELECT_CURRENT);
    for (int i = 0; i < kSprites && oam; ++i) {
      RMatrix m;
      m.Identity();
      if (i % 4 == 0) m.SetRotZ(0.1f * static_cast<f32>(i));
      m.SetTranslation(static_cast<f32>((i % 20) * 30 - 290), static_cast<f32>((i / 20) * 44 - 200), 0.0f);
      oam->Add(scene->sprite.get(), &m, 0, 2, 1);
    }
    TextState& st = GetTextState();
    st.colour = 0xFFFFFFFFu;
    st.align = ALIGN_LEFT;
    st.shadowFlags = 0;
    st.matrix = nullptr;
    char line[64];
    for (int i = 0; i < scene->textLines && scene->font; ++i) {
      std::snprintf(line, sizeof line, "Line %02d: the quick brown fox jumps", i);
      scene->font->Print(-300, 220 - i * 14, line, 100);
    }
  }

  // After the camera: the meshes, each under its own modelview.
  static void Draw3D(QGLViewBase*, void* user) {
    Scene* scene = static_cast<Scene*>(user);
    for (int i = 0; i < scene->meshCount; ++i) {
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      BlueRoses::Translate3(scene->meshPlace[i][0], scene->meshPlace[i][1], -scene->meshPlace[i][2]);
      BlueRoses::Render(scene->meshes[i].get(), 0);
      glPopMatrix();
    }
  }
};

f64 Seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<f64>(t.tv_sec) + static_cast<f64>(t.tv_nsec) * 1e-9;
}

enum class Content { Empty, SpritesOnly, Full };

// One frame's measures.
struct FrameSample {
  f64 wall = 0.0, cpu = 0.0;  // seconds
  GlCallCounts calls;
};

// The view and what it draws; the window outlives both.
class FrameRig {
 public:
  explicit FrameRig(benchmark::State& state) {
    if (!StartToolkit()) {
      state.SkipWithError("cannot start the toolkit (no display?)");
      return;
    }
    window_.reset(new Window);
    if (!window_->ok()) {
      state.SkipWithError("no GL context");
      return;
    }
    scene_.reset(new Scene);
    if (!scene_->font) {
      state.SkipWithError("font f_Test missing from the fixtures");
      return;
    }
    view_.reset(new ViewFrame(0));
    view_->SetClientSize(kWidth, kHeight);
    view_->SetClearColor(0x00302010u);
    view_->SetCamera(&scene_->camera);
    ok_ = true;
    // A few frames of each kind first: textures uploaded, caches warm.
    for (int i = 0; i < 3; ++i) {
      Frame(Content::Full);
      Frame(Content::Empty);
    }
  }
  ~FrameRig() {
    view_.reset();
    ViewFrame::ClearCurrent();
    scene_.reset();
  }
  FrameRig(const FrameRig&) = delete;
  FrameRig& operator=(const FrameRig&) = delete;

  bool ok() const { return ok_; }

  // One view frame with the content, the swap and glFinish.
  FrameSample Frame(Content content) {
    if (content == Content::Empty) {
      view_->SetHooks(nullptr, nullptr, nullptr);
    } else {
      scene_->meshCount = content == Content::Full ? kMeshes : 0;
      scene_->textLines = content == Content::Full ? kTextLines : 0;
      view_->SetHooks(Scene::Step, Scene::Draw3D, scene_.get());
    }
    FrameSample sample;
    const GlCallCounts before = GetGlCallCounts();
    const f64 w0 = Seconds(CLOCK_MONOTONIC), c0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    view_->Frame();
    window_->Swap();
    glFinish();
    sample.wall = Seconds(CLOCK_MONOTONIC) - w0;
    sample.cpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
    sample.calls = GetGlCallCounts() - before;
    return sample;
  }

 private:
  std::unique_ptr<Window> window_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<ViewFrame> view_;
  bool ok_ = false;
};

// Per frame: medians of wall and main-thread CPU time, and the GL calls.
void Report(benchmark::State& state, const char* prefix, const std::vector<FrameSample>& samples) {
  std::vector<f64> wall, cpu;
  for (const FrameSample& s : samples) {
    wall.push_back(s.wall);
    cpu.push_back(s.cpu);
  }
  const std::string p(prefix);
  state.counters[p + "wall_us"] = bench::MedianOf(wall) * 1e6;
  state.counters[p + "main_cpu_us"] = bench::MedianOf(cpu) * 1e6;
  if (samples.empty()) return;
  state.counters[p + "draws"] = static_cast<f64>(samples.back().calls.draws);
  state.counters[p + "binds"] = static_cast<f64>(samples.back().calls.binds);
  state.counters[p + "matrix_loads"] = static_cast<f64>(samples.back().calls.matrixLoads);
}

void RunFrames(benchmark::State& state, Content content) {
  FrameRig rig(state);
  if (!rig.ok()) return;
  std::vector<FrameSample> samples;
  for (auto _ : state) samples.push_back(rig.Frame(content));
  Report(state, "", samples);
}

void BM_FrameEmpty(benchmark::State& state) { RunFrames(state, Content::Empty); }
BENCHMARK(BM_FrameEmpty)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The 200 sprites alone: their share of the full frame's calls.
void BM_FrameSprites200(benchmark::State& state) { RunFrames(state, Content::SpritesOnly); }
BENCHMARK(BM_FrameSprites200)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FrameScene40Sprites200Text12(benchmark::State& state) { RunFrames(state, Content::Full); }
BENCHMARK(BM_FrameScene40Sprites200Text12)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The full frame against the empty one in one run: the two alternate, so a
// machine shared with other work slows both alike; one iteration is one
// frame of each. The ratios are of the medians.
void BM_FrameFullOverEmpty(benchmark::State& state) {
  FrameRig rig(state);
  if (!rig.ok()) return;
  std::vector<FrameSample> full, empty;
  for (auto _ : state) {
    full.push_back(rig.Frame(Content::Full));
    empty.push_back(rig.Frame(Content::Empty));
  }
  Report(state, "full_", full);
  Report(state, "empty_", empty);
  std::vector<f64> fc, ec, fw, ew;
  for (const FrameSample& s : full) {
    fc.push_back(s.cpu);
    fw.push_back(s.wall);
  }
  for (const FrameSample& s : empty) {
    ec.push_back(s.cpu);
    ew.push_back(s.wall);
  }
  const f64 emptyCpu = bench::MedianOf(ec), emptyWall = bench::MedianOf(ew);
  state.counters["cpu_ratio"] = emptyCpu > 0.0 ? bench::MedianOf(fc) / emptyCpu : 0.0;
  state.counters["wall_ratio"] = emptyWall > 0.0 ? bench::MedianOf(fw) / emptyWall : 0.0;
}
BENCHMARK(BM_FrameFullOverEmpty)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
