// The key/record store: loading a 1 MB ".bin" against reading the same file
// into memory (the limit), and the cost of a typed lookup with the record
// cached and not.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/RDb.h"
#include "tools/lib/RDbText.h"
#include "engine/core/RFile.h"

namespace {

const int kRecords = 2048;

// A store of about 1 MB: records of mixed keys, written once to a temporary
// data root that the file layer points at.
struct BenchStore {
  std::string dir;
  std::string path;
  std::vector<std::string> names;
  BenchStore() {
    char templ[] = "/tmp/rdbbench.XXXXXX";
    dir = mkdtemp(templ) ? templ : "/tmp";
    std::string source;
    for (int r = 0; r < kRecords; ++r) {
      char head[64];
      std::snprintf(head, sizeof head, "[Levels/Room_%04d]\n", r);
      names.push_back(std::string(head + 1, std::strlen(head) - 3));
      source += head;
      for (int k = 0; k < 24; ++k) {
        char line[160];
        switch (k % 4) {
          case 0: std::snprintf(line, sizeof line, "distance Key_%02d = %d.5\n", k, r + k); break;
          case 1: std::snprintf(line, sizeof line, "s32 Key_%02d = %d\n", k, r * k); break;
          case 2: std::snprintf(line, sizeof line, "vec3 Key_%02d = %d 1 2\n", k, r); break;
          default:
            std::snprintf(line, sizeof line, "string Key_%02d = text of record %d and key %d\n", k, r, k);
        }
        source += line;
      }
    }
    RDbText text;
    text.Parse(source.data(), source.size(), "bench.txt");
    std::vector<u8> image;
    text.Build(image);
    path = dir + "/bench.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(image.data(), 1, image.size(), f);
      std::fclose(f);
    }
    RFile::SetRootDir(dir.c_str());
    RFile::InitDirStack();
  }
  ~BenchStore() {
    std::remove(path.c_str());
    rmdir(dir.c_str());
  }
};

BenchStore& Store() {
  static BenchStore store;
  return store;
}

// The limit: the whole file read into one heap block.
void BM_ReadFileRaw(benchmark::State& state) {
  const std::string& path = Store().path;
  off_t bytes = 0;
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    off_t size = lseek(fd, 0, SEEK_END);
    lseek(fd, 0, SEEK_SET);
    void* block = std::malloc(static_cast<size_t>(size));
    ssize_t got = read(fd, block, static_cast<size_t>(size));
    close(fd);
    benchmark::DoNotOptimize(got);
    std::free(block);
    bytes = size;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_ReadFileRaw)->Unit(benchmark::kMicrosecond);

// The least a checking load can add to the read: every key entry read back
// once (its hash, offset and size summed) and the last byte of every text
// (35) touched. What RDb::Load takes beyond this is its own cost.
void BM_ReadFileAndTouchKeys(benchmark::State& state) {
  const std::string& path = Store().path;
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    off_t size = lseek(fd, 0, SEEK_END);
    lseek(fd, 0, SEEK_SET);
    u8* block = static_cast<u8*>(std::malloc(static_cast<size_t>(size)));
    ssize_t got = read(fd, block, static_cast<size_t>(size));
    close(fd);
    u32 sum = 0;
    if (got == size) {
      u32 records;
      std::memcpy(&records, block, 4);
      for (u32 r = 0; r < records; ++r) {
        u32 head[4];
        std::memcpy(head, block + 4 + 16 * r, 16);
        for (u32 k = 0; k < head[3]; ++k) {
          u32 e[3];
          std::memcpy(e, block + head[1] + 12 * k, 12);
          sum += e[0] + e[1] + e[2];
          if ((e[2] >> 16 & 0xFF) == 35) sum += block[e[1] + (e[2] & 0xFFFF) - 1];
        }
      }
    }
    benchmark::DoNotOptimize(sum);
    std::free(block);
  }
}
BENCHMARK(BM_ReadFileAndTouchKeys)->Unit(benchmark::kMicrosecond);

void BM_RDbLoad(benchmark::State& state) {
  Store();
  for (auto _ : state) {
    RDb db;
    bool ok = db.Load("bench");
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_RDbLoad)->Unit(benchmark::kMicrosecond);

void BM_LookupCachedRecord(benchmark::State& state) {
  RDb db;
  if (!db.Load("bench")) state.SkipWithError("load failed");
  const char* record = Store().names[1000].c_str();
  for (auto _ : state) benchmark::DoNotOptimize(db.Get<f32, 5>("Key_08", record, 0.0f));
}
BENCHMARK(BM_LookupCachedRecord);

void BM_LookupOtherRecordEachTime(benchmark::State& state) {
  RDb db;
  if (!db.Load("bench")) state.SkipWithError("load failed");
  const std::vector<std::string>& names = Store().names;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.Get<s32, 13>("Key_09", names[i].c_str(), 0));
    i = (i + 7) % names.size();
  }
}
BENCHMARK(BM_LookupOtherRecordEachTime);

}  // namespace

namespace {

// The part of a load that is not reading: checking the image and building
// the arrays beside it (plus one copy of the image).
void BM_RDbLoadFromMemory(benchmark::State& state) {
  const std::string& path = Store().path;
  FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<u8> image(1 << 21);
  size_t n = f ? std::fread(image.data(), 1, image.size(), f) : 0;
  if (f) std::fclose(f);
  image.resize(n);
  state.counters["bytes"] = static_cast<double>(n);
  for (auto _ : state) {
    RDb db;
    bool ok = db.LoadFromMemory(image.data(), static_cast<u32>(image.size()), "bench.bin");
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_RDbLoadFromMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
