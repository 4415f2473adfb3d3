// Loading a 5 MB spatial-partition file against reading the same bytes (the
// limit), as a primitive tree and as an octant tree of the same geometry.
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
#include "engine/physics/PartitionLoader.h"
#include "engine/render/RPartitionTree.h"
#include "engine/render/VertexDraw.h"
#include "tools/lib/PartitionWriter.h"
#include "tools/lib/SceneWriter.h"

namespace {

// A 50 x 50 grid of ground patches of 100 units, each one triangle list of
// 4 x 4 quads (32 triangles, 96 vertices with texture coordinates and a
// normal, 20 bytes each) in one of 8 materials: 2500 primitives, about
// 5 MB; at most 4 primitives a leaf, octants of 1000 units.
struct BenchPartitions {
  std::string dir;
  std::string tree, octants;
  size_t treeSize = 0, octantsSize = 0;
  BenchPartitions() {
    char templ[] = "/tmp/partitionbench.XXXXXX";
    dir = mkdtemp(templ) ? templ : "/tmp";
    tree = dir + "/level.b";
    octants = dir + "/level_octants.b";
    SceneDesc scene;
    scene.materials.resize(8);
    SceneMeshDesc mesh;
    const u32 format = GetDrawFormat(21);
    for (int pz = 0; pz < 50; ++pz)
      for (int px = 0; px < 50; ++px) {
        std::vector<u8> vertices;
        for (int q = 0; q < 16; ++q) {
          const f32 x = px * 100.0f + (q % 4) * 25.0f, z = pz * 100.0f + (q / 4) * 25.0f;
          const f32 corners[6][2] = {{0, 0}, {25, 0}, {0, 25}, {25, 0}, {25, 25}, {0, 25}};
          for (const auto& c : corners) {
            const f32 position[3] = {x + c[0], static_cast<f32>((px * 7 + pz * 3) % 11), z + c[1]};
            const f32 uv[2] = {c[0] / 25.0f, c[1] / 25.0f};
            const f32 normal[3] = {0, 1, 0};
            SceneAppendVertex(vertices, format, position, uv, 0xFFFFFFFF, normal);
          }
        }
        ScenePrimitiveDesc p;
        p.type = 21;
        p.stride = 20;
        p.vertexCount = 96;
        p.material = static_cast<u32>((px + pz) % 8);
        p.vertexBytes = SceneVertexBlock(vertices.data(), 96, 20);
        mesh.primitives.push_back(std::move(p));
      }
    scene.meshes.push_back(std::move(mesh));
    std::string error;
    PartitionBuildOptions options;
    options.leafSize = 4;
    PartitionDesc desc;
    if (BuildPartition(scene, options, desc, error)) {
      treeSize = WritePartition(desc).size();
      WritePartitionFile(desc, tree.c_str());
    }
    options.octantSize = 1000.0f;
    if (BuildPartition(scene, options, desc, error)) {
      octantsSize = WritePartition(desc).size();
      WritePartitionFile(desc, octants.c_str());
    }
  }
  ~BenchPartitions() {
    std::remove(tree.c_str());
    std::remove(octants.c_str());
    rmdir(dir.c_str());
  }
};

BenchPartitions& Files() {
  static BenchPartitions files;
  return files;
}

const std::string& PathOf(int which) { return which ? Files().octants : Files().tree; }
size_t SizeOf(int which) { return which ? Files().octantsSize : Files().treeSize; }

std::vector<u8> ReadAll(const std::string& path) {
  std::vector<u8> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    u8 buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

// Argument 0: the primitive tree; 1: the octant tree.
void BM_PartitionLoad(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string& path = PathOf(which);
  for (auto _ : state) {
    RPartitionTree* partition = PartitionLoader(path.c_str());
    if (!partition) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(partition->nodes.Count());
    delete partition;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SizeOf(which)));
}
BENCHMARK(BM_PartitionLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reader alone: the file's bytes already in memory.
void BM_PartitionLoadFromMemory(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  std::vector<u8> bytes = ReadAll(PathOf(which));
  for (auto _ : state) {
    RPartitionTree* partition = PartitionLoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "level.b");
    if (!partition) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(partition->nodes.Count());
    delete partition;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SizeOf(which)));
}
BENCHMARK(BM_PartitionLoadFromMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The limit: the same bytes read the plainest way, into memory that is not
// touched beforehand (open, fstat, malloc, one read, close).
void BM_PartitionRawRead(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string& path = PathOf(which);
  for (auto _ : state) {
    if (const char* failed = bench::ReadFileRaw(path)) {
      state.SkipWithError(failed);
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SizeOf(which)));
}
BENCHMARK(BM_PartitionRawRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two in turn, in one loop: "load_per_read" is the median of the
// iterations' ratios of the load over the plain read.
void BM_PartitionLoadOverRead(benchmark::State& state) {
  const std::string& path = PathOf(static_cast<int>(state.range(0)));
  state.counters["load_per_read"] = bench::MedianRatioInTurn(
      state,
      [&] {
        RPartitionTree* partition = PartitionLoader(path.c_str());
        if (!partition) return false;
        benchmark::DoNotOptimize(partition->nodes.Count());
        delete partition;
        return true;
      },
      [&] { return bench::ReadFileRaw(path) == nullptr; });
}
BENCHMARK(BM_PartitionLoadOverRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
