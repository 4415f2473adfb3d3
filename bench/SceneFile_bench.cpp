// Loading a 5 MB scene file against reading the same bytes (the limit).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/InTurn.h"
#include "bench/RawRead.h"
#include "engine/core/RFile.h"
#include "engine/render/RScene.h"
#include "tools/lib/SceneWriter.h"
#include "engine/render/VertexDraw.h"

namespace {

// 200 meshes of one 1000-vertex strip with texture, colour and normal each
// (24 bytes a vertex): about 4.8 MB.
// The file lies in a folder of its own, removed with it.
struct BenchScene {
  std::string dir;
  std::string path;
  size_t size = 0;
  BenchScene() {
    char templ[] = "/tmp/scenebench.XXXXXX";
    if (mkdtemp(templ)) dir = templ;
    path = (dir.empty() ? std::string("/tmp") : dir) + "/big.r";
    SceneDesc d;
    d.materials.resize(4);
    d.nodes.resize(200);
    for (int m = 0; m < 200; ++m) {
      SceneMeshDesc mesh;
      mesh.node = static_cast<u32>(m);
      ScenePrimitiveDesc p;
      p.type = 6;
      p.stride = 24;
      p.vertexCount = 1000;
      p.material = static_cast<u32>(m % 4);
      std::vector<u8> verts(1000 * 24);
      for (int v = 0; v < 1000; ++v) {
        const f32 pos[3] = {static_cast<f32>(v), static_cast<f32>(v & 1), static_cast<f32>(m)};
        std::memcpy(&verts[v * 24 + 12], pos, 12);
      }
      p.vertexBytes = SceneVertexBlock(verts.data(), 1000, 24);
      mesh.primitives.push_back(p);
      d.meshes.push_back(mesh);
    }
    WriteSceneFile(d, path.c_str());
    size = WriteScene(d).size();
  }
  ~BenchScene() {
    std::remove(path.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }
};

BenchScene& Scene() {
  static BenchScene s;
  return s;
}

void BM_SceneLoad(benchmark::State& state) {
  BenchScene& s = Scene();
  for (auto _ : state) {
    RScene scene;
    if (!scene.LoadFile(s.path.c_str())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(scene.meshes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

// The reader alone: the file's bytes already in memory.
void BM_SceneLoadFromMemory(benchmark::State& state) {
  BenchScene& s = Scene();
  RFileMEM file;
  std::vector<u8> bytes;
  if (file.Open(s.path.c_str(), RFILE_READ) >= 0) {
    bytes.resize(file.Length());
    file.ReadExact(bytes.data(), file.Length());
    file.Close();
  }
  for (auto _ : state) {
    RScene scene;
    if (!scene.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "big.r")) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(scene.meshes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(BM_SceneLoadFromMemory)->Unit(benchmark::kMillisecond);

// The limit: the same bytes read the plainest way, into memory that is not
// touched beforehand (open, fstat, malloc, one read, close).
void BM_ReadSameBytes(benchmark::State& state) {
  BenchScene& s = Scene();
  for (auto _ : state) {
    if (const char* failed = bench::ReadFileRaw(s.path)) {
      state.SkipWithError(failed);
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(BM_ReadSameBytes)->Unit(benchmark::kMillisecond);

// The two in turn, in one loop: "load_per_read" is the median of the
// iterations' ratios of the load over the plain read.
void BM_SceneLoadOverRead(benchmark::State& state) {
  BenchScene& s = Scene();
  state.counters["load_per_read"] = bench::MedianRatioInTurn(
      state,
      [&] {
        RScene scene;
        const bool loaded = scene.LoadFile(s.path.c_str());
        benchmark::DoNotOptimize(scene.meshes);
        return loaded;
      },
      [&] { return bench::ReadFileRaw(s.path) == nullptr; });
}
BENCHMARK(BM_SceneLoadOverRead)->Unit(benchmark::kMillisecond);

}  // namespace
