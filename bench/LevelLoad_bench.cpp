// Loading a level's data, each case against the same work in its best form.
//   Terrain load: RTerrain::Load of the largest terrain whose cells can name
//     every triangle (32768 triangles, terrainc's wave fixture), against
//     reading the same file's bytes into memory through the file layer.
//   Terrain load and preparation: the same load, then every triangle
//     prepared (GetTriangles), which a level's queries otherwise do a cell
//     at a time when first asked; against the same read.
//   Terrain queries: GetHeight plus NearestInCell at random points of the
//     same terrain (at most 16 triangles a cell), over the whole terrain and
//     over a part of it; time per query pair.
//   Whole level: LevelData::Load and LoadScene of a level of 2000 actors
//     whose scene folder holds a scene, the wave terrain and a partition,
//     against reading the bytes of those four files the plainest way
//     (bench/RawRead.h: open, fstat, malloc, read, close, free).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/GenericLevel.h"
#include "bench/InTurn.h"
#include "bench/RawRead.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/physics/RTerrain.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tools/lib/RDbText.h"

namespace {

std::string WaveTerrain() { return std::string("host:") + DVK_FIXTURE_DIR + "/terrain/wave.rt"; }

// Baseline: open the file and read all of its bytes into one block.
void BM_TerrainReadBytes(benchmark::State& state) {
  const std::string name = WaveTerrain();
  u64 bytes = 0;
  for (auto _ : state) {
    RFileMEM file;
    if (file.Open(name.c_str(), RFILE_READ) != 0) {
      state.SkipWithError("no terrain fixture (build the fixtures target)");
      return;
    }
    const u32 size = file.Length();
    std::unique_ptr<u8[]> block(new u8[size]);
    benchmark::DoNotOptimize(file.ReadAt(0, block.get(), size));
    benchmark::DoNotOptimize(block.get());
    bytes += size;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TerrainReadBytes)->Unit(benchmark::kMicrosecond);

// The terrain fixture loaded over and over, each load handed to `use`
// before it goes.
template <typename Use>
void LoadTerrainEachRound(benchmark::State& state, Use use) {
  const std::string name = WaveTerrain();
  ClearLogOutputs();  // the load's time line goes nowhere
  u64 bytes = RFile::GetFileLength(name.c_str());
  u64 total = 0;
  for (auto _ : state) {
    RTerrain terrain;
    if (!terrain.Load(name.c_str(), 10, 20, 30)) {
      state.SkipWithError("no terrain fixture (build the fixtures target)");
      return;
    }
    use(terrain);
    total += bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}

void BM_TerrainLoad(benchmark::State& state) {
  LoadTerrainEachRound(state, [](RTerrain& terrain) { benchmark::DoNotOptimize(terrain.GetTriangleCount()); });
}
BENCHMARK(BM_TerrainLoad)->Unit(benchmark::kMicrosecond);

// The load and then every triangle prepared (GetTriangles): what a level
// pays at most for its terrain over its whole run, all at once.
void BM_TerrainLoadAndPrepareAll(benchmark::State& state) {
  LoadTerrainEachRound(state, [](RTerrain& terrain) { benchmark::DoNotOptimize(terrain.GetTriangles()); });
}
BENCHMARK(BM_TerrainLoadAndPrepareAll)->Unit(benchmark::kMicrosecond);

void BM_TerrainHeightAndNearest(benchmark::State& state) {
  RTerrain terrain;
  ClearLogOutputs();
  if (!terrain.Load(WaveTerrain().c_str(), 0, 0, 0)) {
    state.SkipWithError("no terrain fixture (build the fixtures target)");
    return;
  }
  // Points near the surface over a square of the grid from its corner: the
  // whole grid (8192 units, 4.3 MB of triangles: most queries wait for
  // memory), or the part around an actor (1024 units: the cells in cache).
  std::mt19937 random(1234);
  std::uniform_real_distribution<f32> across(0.0f, static_cast<f32>(state.range(0))), up(-200.0f, 600.0f);
  std::vector<RVector> points(4096);
  for (RVector& p : points) p.Set(across(random), up(random), across(random));
  size_t i = 0;
  u64 found = 0;
  for (auto _ : state) {
    const RVector& p = points[i++ & 4095];
    f32 h, d;
    found += terrain.GetHeight(p, &h) != nullptr;
    found += terrain.NearestInCell(p, &d, POLY_FILTER_GROUND) != nullptr;
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(d);
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(2 * state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TerrainHeightAndNearest)->Arg(8192)->Arg(1024);


// ---- Whole level ------------------------------------------------------------

// A data root in a temporary folder: levels/Whole.bin (2000 actors with
// inline templates, placement and a coordinate link for every other one)
// and levels_data/Whole/ with the scene, terrain and partition copied from
// the fixtures made by scenec, terrainc and partc.
class WholeLevel {
 public:
  WholeLevel() {
    char templ[] = "/tmp/levelloadbench.XXXXXX";
    root_ = mkdtemp(templ) ? templ : "";
    if (root_.empty()) return;
    Make("/levels");
    Make("/levels_data");
    Make("/levels_data/Whole");
    const std::string src = bench::GenericLevelText(2000, "name SceneName = Whole\nbool FogEnabled = 0\n");
    RDbText text;
    std::vector<u8> image;
    ok_ = text.Parse(src.data(), src.size(), "Whole.txt") && text.Build(image);
    ok_ = ok_ && Write("/levels/Whole.bin", std::string(image.begin(), image.end()));
    const std::string fixtures = DVK_FIXTURE_DIR;
    ok_ = ok_ && Copy(fixtures + "/levelroot/levels_data/Meadow/Meadow.r", "/levels_data/Whole/Whole.r");
    ok_ = ok_ && Copy(fixtures + "/terrain/wave.rt", "/levels_data/Whole/Whole.rt");
    ok_ = ok_ && Copy(fixtures + "/levelroot/levels_data/Meadow/Meadow.b", "/levels_data/Whole/Whole.b");
    savedRoot_ = RFile::GetRootDir();
    RFile::SetRootDir(root_.c_str());
    RFile::InitDirStack();
  }
  ~WholeLevel() {
    if (root_.empty()) return;
    RFile::SetRootDir(savedRoot_.c_str());
    RFile::InitDirStack();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      std::remove(it->c_str());
      rmdir(it->c_str());
    }
    rmdir(root_.c_str());
  }
  bool ok() const { return ok_; }
  // The four files in the engine's names.
  static const char* const* Files() {
    static const char* const kFiles[] = {"/levels/Whole.bin", "/levels_data/Whole/Whole.r",
                                         "/levels_data/Whole/Whole.rt", "/levels_data/Whole/Whole.b"};
    return kFiles;
  }
  // The operating system's path of one of them.
  std::string HostPath(int i) const { return root_ + Files()[i]; }

 private:
  void Make(const std::string& rel) {
    mkdir((root_ + rel).c_str(), 0777);
    made_.push_back(root_ + rel);
  }
  bool Write(const std::string& rel, const std::string& bytes) {
    std::ofstream out(root_ + rel, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    made_.push_back(root_ + rel);
    return static_cast<bool>(out);
  }
  bool Copy(const std::string& from, const std::string& rel) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    return Write(rel, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  std::string root_;
  std::string savedRoot_;
  std::vector<std::string> made_;
  bool ok_ = false;
};

// Baseline: every byte of the level's four files read into memory, the
// plainest way (no name lookup, no window).
void BM_WholeLevelReadFiles(benchmark::State& state) {
  WholeLevel level;
  if (!level.ok()) {
    state.SkipWithError("no level fixtures (build the fixtures target)");
    return;
  }
  std::string paths[4];
  u64 size = 0;
  for (int i = 0; i < 4; ++i) {
    paths[i] = level.HostPath(i);
    struct stat st;
    if (stat(paths[i].c_str(), &st) == 0) size += static_cast<u64>(st.st_size);
  }
  for (auto _ : state) {
    for (const std::string& path : paths) {
      if (const char* failed = bench::ReadFileRaw(path)) {
        state.SkipWithError(failed);
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_WholeLevelReadFiles)->Unit(benchmark::kMicrosecond);

// The level's files made, its actors going to a pool of their own, and the
// engine in its levels' folder; LoadWhole loads every part of the level, LetGo
// drops it and its actors.
class LevelRig {
 public:
  LevelRig() : savedPool_(Process_GetCurPool()) {
    ClearLogOutputs();
    Process_SetCurPool(&pool_);
    RFile::ChangeDir("/levels", false);
  }
  ~LevelRig() {
    LetGo();
    Process_SetCurPool(savedPool_);
  }
  bool ok() const { return level_.ok(); }
  const WholeLevel& level() const { return level_; }
  bool LoadWhole() {
    data_.reset(new LevelData);
    const bool whole = data_->Load("Whole") && data_->LoadScene("") && data_->GetTerrain() &&
                       data_->GetPartition() && data_->GetScene();
    benchmark::DoNotOptimize(pool_.GetActorCount());
    return whole;
  }
  void LetGo() {
    data_.reset();
    pool_.Clear();
  }

 private:
  WholeLevel level_;
  NodePool pool_;
  NodePool* savedPool_;
  std::unique_ptr<LevelData> data_;
};

void BM_WholeLevelLoad(benchmark::State& state) {
  LevelRig rig;
  if (!rig.ok()) {
    state.SkipWithError("no level fixtures (build the fixtures target)");
    return;
  }
  for (auto _ : state) {
    if (!rig.LoadWhole()) {
      state.SkipWithError("the level did not load whole");
      break;
    }
    state.PauseTiming();
    rig.LetGo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_WholeLevelLoad)->Unit(benchmark::kMicrosecond);

// The two in turn, in one loop: "load_per_read" is the median of the
// iterations' ratios of the whole level's load over the plain read of its
// four files. The level is let go outside the timing before the read runs:
// with the level alive the read's blocks would come from pages the system
// hands out anew at each read, and the ratio would time those.
void BM_WholeLevelLoadOverRead(benchmark::State& state) {
  LevelRig rig;
  if (!rig.ok()) {
    state.SkipWithError("no level fixtures (build the fixtures target)");
    return;
  }
  std::string paths[4];
  for (int i = 0; i < 4; ++i) paths[i] = rig.level().HostPath(i);
  const auto letGo = [&] { rig.LetGo(); };
  state.counters["load_per_read"] = bench::MedianRatioInTurn(
      state, [&] { return rig.LoadWhole(); },
      [&] {
        for (const std::string& path : paths)
          if (bench::ReadFileRaw(path)) return false;
        return true;
      },
      &letGo);
}
BENCHMARK(BM_WholeLevelLoadOverRead)->Unit(benchmark::kMicrosecond);

}  // namespace
