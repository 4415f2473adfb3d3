// One camera frame's work, as the capture thread does it every 33 ms: the
// 320 x 240 astronaut picture taken from its source, converted to the
// texture's pixels and published, then searched for a face. The counter
// "of_frame_period" is the time of one frame's work over the 33 ms frame
// period (the aim is at most a third); "cpu_ms_all_threads" the processor
// time it takes on all threads. The variant without the face search
// shows what the conversion alone costs.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <string>

#include "engine/core/RFile.h"
#include "engine/device/PhotoCam.h"

namespace {

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void FrameWork(benchmark::State& state, bool faceDetect) {
  const std::string source = std::string(DVK_TEST_DATA_DIR) + "/camera/astronaut.bmp";
  const std::string savedRoot = RFile::GetRootDir();
  RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/root").c_str());  // the face cascade
  PhotoCam::SetSource(source.c_str());
  {
    PhotoCam cam;
    PhotoCamParams params;
    params.faceDetect = faceDetect ? 1 : 0;
    cam.Init(params);
    if (faceDetect) cam.EnableFaceDetection();
    // The first frame opens the source and loads the cascade.
    if (!cam.CaptureOnce()) {
      state.SkipWithError("astronaut.bmp cannot be read");
    } else if (s32 x, y; faceDetect && !cam.GetFaceCenter(&x, &y)) {
      state.SkipWithError("no face found (is the fixture cascade built?)");
    } else {
      const double cpuStart = ProcessCpuMs();
      const auto start = std::chrono::steady_clock::now();
      for (auto _ : state) benchmark::DoNotOptimize(cam.CaptureOnce());
      const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
      const double frames = static_cast<double>(state.iterations());
      state.counters["of_frame_period"] = spent.count() / frames / PhotoCam::kFramePeriodMs;
      // The processor time of every thread per frame (OpenCV searches on
      // worker threads; their spinning while they wait counts too).
      state.counters["cpu_ms_all_threads"] = (ProcessCpuMs() - cpuStart) / frames;
    }
  }
  PhotoCam::SetSource(nullptr);
  RFile::SetRootDir(savedRoot.c_str());
}

void BM_PhotoCam_ConvertAndSearch(benchmark::State& state) { FrameWork(state, true); }
BENCHMARK(BM_PhotoCam_ConvertAndSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoCam_ConvertOnly(benchmark::State& state) { FrameWork(state, false); }
BENCHMARK(BM_PhotoCam_ConvertOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
