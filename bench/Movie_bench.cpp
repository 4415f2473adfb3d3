// Movie frames: one 640 x 480 screen converted and written per frame, which
// must fit well inside the 33 ms a 30 fps recording allows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/render/RMovieRecorder.h"

namespace {

void RecordFrames(benchmark::State& state, AviWriter::Format format) {
  char dir[] = "/tmp/dvkbench.XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(dir) + "/bench.avi";
  RMovieRecorder r;
  r.SetFormat(format);
  if (!r.Open(0, path.c_str(), 30, 640, 480, 1)) {
    state.SkipWithError("cannot open the movie");
    return;
  }
  u8* buffer = r.GetReadBuffer();
  for (u32 i = 0; i < 640u * 480 * 4; ++i) buffer[i] = (u8)(i * 7 + (i >> 9));
  for (auto _ : state) {
    if (!r.WriteFrame()) {  // the size limit: start a new file
      r.Open(0, path.c_str(), 30, 640, 480, 1);
      buffer = r.GetReadBuffer();
    }
  }
  state.counters["frames_in_file"] = r.GetFrameCounter();
  r.Stop();
  unlink(path.c_str());
  rmdir(dir);
}

void BM_MovieFrameUncompressed(benchmark::State& state) { RecordFrames(state, AviWriter::AVI_UNCOMPRESSED); }
void BM_MovieFrameMotionJpeg(benchmark::State& state) { RecordFrames(state, AviWriter::AVI_MJPEG); }

}  // namespace

BENCHMARK(BM_MovieFrameUncompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieFrameMotionJpeg)->Unit(benchmark::kMillisecond);
