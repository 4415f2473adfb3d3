// One second of four remotes: 100 reports a second each (buttons,
// acceleration and infrared), decoded and sampled, and 60 frames of
// readings per remote, measured against the second they stand for. The
// counter "realtime_x" is how many times faster than real time the work
// runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/device/KPad.h"
#include "engine/device/MotionRemote.h"
#include "tests/support/FakeHidTransport.h"

namespace {

constexpr int kRemotes = 4;
constexpr int kReportsPerSecond = 100;
constexpr int kFramesPerSecond = 60;

struct Remotes {
  FakeHidScope hid;
  std::vector<Bytes> reports;
  Remotes() {
    RWiiMote::SetReplyWait(0);
    KPADInit();
    for (u32 i = 0; i < kRemotes; ++i) {
      hid.bus.Plug(i);
      hid.bus.SetRegisters(i, 0x16, FakeRemote::Calibration(FakeRemote::kZero, FakeRemote::kOneG));
      RWiiMote::Get(i)->Connect(static_cast<u8>(i));
      KPADDpdOn(static_cast<s32>(i));
      KPADSetBtnRepeat(static_cast<s32>(i), 0.5f, 0.1f);
    }
    // A bar drifting across the camera while the remote tilts a little.
    for (int k = 0; k < kReportsPerSecond; ++k) {
      const u16 x = static_cast<u16>(300 + k * 2);
      const FakeRemote::IRPoint ir[4] = {{x, 500, 3}, {static_cast<u16>(x + 200), 510, 3}, {0, 0, 15}, {0, 0, 15}};
      const FakeRemote::Acc acc = {static_cast<u16>(512 + (k % 10)), 512, 612};
      reports.push_back(FakeRemote::WithIR(k % 20 < 10 ? 0x0800 : 0, acc, ir));
    }
  }
  ~Remotes() {
    KPADShutdown();
    for (u32 i = 0; i < kRemotes; ++i) RWiiMote::Get(i)->Shutdown();
    RWiiMote::SetReplyWait(50);
  }
};

void BM_RemotesOneSecond(benchmark::State& state) {
  Remotes r;
  KPADReading readings[16];
  for (auto _ : state) {
    int next[kRemotes] = {};
    for (int frame = 0; frame < kFramesPerSecond; ++frame) {
      const int until = (frame + 1) * kReportsPerSecond / kFramesPerSecond;
      for (s32 c = 0; c < kRemotes; ++c) {
        RWiiMote* remote = RWiiMote::Get(static_cast<u32>(c));
        for (; next[c] < until; ++next[c]) {
          const Bytes& b = r.reports[static_cast<size_t>(next[c])];
          remote->Decode(b.data(), static_cast<u32>(b.size()));
          KPADiSamplingCallback(c);
        }
        benchmark::DoNotOptimize(KPADRead(c, readings, 16));
      }
    }
  }
  const double perIteration = state.iterations() ? 1.0 : 0.0;
  state.counters["realtime_x"] = benchmark::Counter(perIteration, benchmark::Counter::kIsIterationInvariantRate);
  state.SetItemsProcessed(state.iterations() * kRemotes * kReportsPerSecond);
}
BENCHMARK(BM_RemotesOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
