// Reading a compressed archive entry through the file layer (open, read
// through the archive's window, inflate, close) against zlib's uncompress of
// the same stored bytes into a ready buffer, the limit. Also the window reader
// against a plain read of the same file.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/PakDAT.h"
#include "tools/lib/PakWriter.h"
#include "engine/core/RFile.h"

namespace {

// Builds the shared fixtures once: a 1 MiB text, a pack holding it compressed, the same text as a
// loose file, and the file layer rooted at the temporary folder with that pack mounted.
struct Setup {
  std::string dir;
  std::vector<u8> raw;
  std::vector<u8> stored;  // zlib stream with its size trailer
  Setup() {
    char templ[] = "/tmp/dvkbench.XXXXXX";
    // mkdtemp fills the X's of templ in place; if it fails, the files go straight into /tmp.
    dir = mkdtemp(templ) ? templ : "/tmp";
    // 1 MB of table-like text: compresses about 4:1, as game data does.
    u32 x = 1;
    std::string text;
    while (text.size() < (1u << 20)) {
      // A fixed linear congruential step from x = 1, so every run writes the same text.
      x = x * 1103515245 + 12345;
      text += "row " + std::to_string((x >> 16) % 5000) + " value " + std::to_string((x >> 8) % 97) +
              " name entry_" + std::to_string((x >> 20) % 300) + "\n";
    }
    // The last row is cut so that raw is exactly 1,048,576 bytes, the size every benchmark here
    // reports per iteration.
    text.resize(1u << 20);
    raw.assign(text.begin(), text.end());
    PakWriter w;
    w.Add("/levels/big.txt", raw.data(), u32(raw.size()), PakWriter::ALWAYS_COMPRESS);
    stored = w.Entries()[0].stored;
    w.WriteFile((dir + "/Bench.pak").c_str());
    FILE* f = std::fopen((dir + "/big.txt").c_str(), "wb");
    if (f) {
      std::fwrite(raw.data(), 1, raw.size(), f);
      std::fclose(f);
    }
    RFile::SetRootDir(dir.c_str());
    RFile::InitDirStack();
    PakDAT::Mount("Bench");
  }
};

// A function-local static: whichever benchmark runs first builds the fixtures, and the others
// reuse them.
Setup& Data() {
  static Setup s;
  return s;
}

void BM_PakReadCompressedEntry(benchmark::State& state) {
  Setup& s = Data();
  for (auto _ : state) {
    RFileMEM f;
    // Open returns 0 on success; a wrong length means the entry was not served whole from the
    // pack.
    if (f.Open("/levels/big.txt", RFILE_READ) != 0 || f.Length() != s.raw.size()) {
      state.SkipWithError("entry not served");
      break;
    }
    benchmark::DoNotOptimize(f.GetData());
    f.Close();
  }
  state.SetBytesProcessed(s64(state.iterations()) * s64(s.raw.size()));
}
BENCHMARK(BM_PakReadCompressedEntry);

void BM_ZlibUncompressSameBytes(benchmark::State& state) {
  Setup& s = Data();
  std::vector<u8> out(s.raw.size());
  for (auto _ : state) {
    uLongf n = uLongf(out.size());
    // The last 4 bytes of stored are the size trailer, not zlib input; n goes in as out's capacity
    // and comes back as the bytes written.
    if (uncompress(out.data(), &n, s.stored.data(), uLong(s.stored.size() - 4)) != Z_OK) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(s64(state.iterations()) * s64(s.raw.size()));
}
BENCHMARK(BM_ZlibUncompressSameBytes);

void BM_WindowReadByWords(benchmark::State& state) {
  Setup& s = Data();
  for (auto _ : state) {
    RFileMEM f;
    if (f.Open("/big.txt", RFILE_READ) != 0) {
      state.SkipWithError("no file");
      break;
    }
    u32 sum = 0;
    // 2^18 reads of 4 bytes cover the whole 1 MiB file.
    for (u32 i = 0; i < (1u << 18); ++i) sum += f.Read32();
    benchmark::DoNotOptimize(sum);
    f.Close();
  }
  state.SetBytesProcessed(s64(state.iterations()) * s64(s.raw.size()));
}
BENCHMARK(BM_WindowReadByWords);

void BM_PlainFreadWhole(benchmark::State& state) {
  Setup& s = Data();
  std::vector<u8> out(s.raw.size());
  std::string path = s.dir + "/big.txt";
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // A failed open reads nothing (n = 0) and is not reported as an error.
    size_t n = f ? std::fread(out.data(), 1, out.size(), f) : 0;
    if (f) std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(s64(state.iterations()) * s64(s.raw.size()));
}
BENCHMARK(BM_PlainFreadWhole);

}  // namespace
