// One data-sharing beat on loopback: the parent sends its whole block to a
// child and the child answers with its slot, both framed as on the wire.
// Baselines, raw UDP ping-pongs of the same bytes (a datagram of the parent
// frame's size one way, of the child frame's size back):
//   BM_RawUdpPingPongThreads  each peer on its own thread, blocking reads:
//                             the same work as a beat (each side wakes to
//                             read what the other sent) in its best form;
//   BM_RawUdpPingPong         both peers on one thread, no wake-up at all:
//                             a lower bound no pair of nodes can reach.
// Compare the times per beat at the same block size.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/RTimer.h"
#include "engine/device/CSocketManager.h"
#include "engine/device/WHEmulator.h"

namespace {

const u32 kNodes = 2;

struct Loopback {
  SocketSettings saved = CSocketManager::GetSettings();
  Loopback() {
    SocketSettings s = CSocketManager::DefaultSettings();
    std::snprintf(s.broadcastHost, sizeof s.broadcastHost, "127.0.0.1");
    std::snprintf(s.scanPort, sizeof s.scanPort, "0");
    std::snprintf(s.dataPort, sizeof s.dataPort, "0");
    std::snprintf(s.advertisedHost, sizeof s.advertisedHost, "127.0.0.1");
    CSocketManager::SetSettings(&s);
  }
  ~Loopback() { CSocketManager::SetSettings(&saved); }
};

// The game's thread never blocks on the link: it looks again.
template <typename Condition>
void Spin(Condition done) {
  while (!done()) std::this_thread::yield();
}

void BM_LinkBeat(benchmark::State& state) {
  const u32 slot = static_cast<u32>(state.range(0));
  Loopback loopback;
  const f32 savedFrameTime = RTimer::frameTime;
  RTimer::frameTime = 1.0f;  // every parent step is a beat
  {
    WHEmulator parent, child;
    parent.Init();
    child.Init();
    parent.InitTransferBuffer(slot, kNodes);
    child.InitTransferBuffer(slot, kNodes);
    if (parent.ParentConnect(WH_MODE_PARENT_DS) != 1) {
      state.SkipWithError("parent cannot start");
      RTimer::frameTime = savedFrameTime;
      return;
    }
    SocketSettings s = CSocketManager::GetSettings();
    std::snprintf(s.dataPort, sizeof s.dataPort, "%u", parent.GetDataPort());
    CSocketManager::SetSettings(&s);
    if (child.ChildConnect(WH_MODE_CHILD_DS, parent.GetBeacon()) != 1) {
      state.SkipWithError("child cannot join");
      RTimer::frameTime = savedFrameTime;
      return;
    }
    parent.UpdateBeacon(false);  // the beacon thread only adds noise
    std::vector<u8> parentSlot(slot, 0x5A), childSlot(slot, 0xA5);
    for (auto _ : state) {
      const u32 childFrames = child.GetFramesReceived();
      const u32 parentFrames = parent.GetFramesReceived();
      parent.StepDS(parentSlot.data());
      Spin([&] { return child.GetFramesReceived() != childFrames; });
      child.StepDS(childSlot.data());
      Spin([&] { return parent.GetFramesReceived() != parentFrames; });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (parent.GetTotalSize() + slot + 9));
    child.End();
    parent.End();
  }
  RTimer::frameTime = savedFrameTime;
}

int LoopbackSocket(sockaddr_in* bound) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof *bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(bound), &n);
  return fd;
}

void BM_RawUdpPingPong(benchmark::State& state) {
  const u32 slot = static_cast<u32>(state.range(0));
  const u32 total = slot * kNodes + 4;
  sockaddr_in aAddr, bAddr;
  const int a = LoopbackSocket(&aAddr);
  const int b = LoopbackSocket(&bAddr);
  std::vector<u8> down(4 + total, 0x5A), up(4 + slot + 1, 0xA5), buffer(65536);
  for (auto _ : state) {
    sendto(a, down.data(), down.size(), 0, reinterpret_cast<sockaddr*>(&bAddr), sizeof bAddr);
    recv(b, buffer.data(), buffer.size(), 0);
    sendto(b, up.data(), up.size(), 0, reinterpret_cast<sockaddr*>(&aAddr), sizeof aAddr);
    recv(a, buffer.data(), buffer.size(), 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (total + slot + 9));
  close(a);
  close(b);
}

void BM_RawUdpPingPongThreads(benchmark::State& state) {
  const u32 slot = static_cast<u32>(state.range(0));
  const u32 total = slot * kNodes + 4;
  sockaddr_in aAddr, bAddr;
  const int a = LoopbackSocket(&aAddr);
  const int b = LoopbackSocket(&bAddr);
  std::atomic<bool> stop{false};
  // The child's side: reads the block, answers with its slot.
  std::thread child([&] {
    std::vector<u8> up(4 + slot + 1, 0xA5), buffer(65536);
    for (;;) {
      recv(b, buffer.data(), buffer.size(), 0);
      if (stop.load()) break;
      sendto(b, up.data(), up.size(), 0, reinterpret_cast<sockaddr*>(&aAddr), sizeof aAddr);
    }
  });
  std::vector<u8> down(4 + total, 0x5A), buffer(65536);
  for (auto _ : state) {
    sendto(a, down.data(), down.size(), 0, reinterpret_cast<sockaddr*>(&bAddr), sizeof bAddr);
    recv(a, buffer.data(), buffer.size(), 0);
  }
  stop.store(true);
  sendto(a, down.data(), 1, 0, reinterpret_cast<sockaddr*>(&bAddr), sizeof bAddr);
  child.join();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (total + slot + 9));
  close(a);
  close(b);
}

}  // namespace

// Slot sizes: a small game state and a block of 1000 bytes (332 x 3 + 4
// would be three nodes; two nodes of 498 give 1000 as well).
BENCHMARK(BM_LinkBeat)->Arg(64)->Arg(498)->UseRealTime();
BENCHMARK(BM_RawUdpPingPongThreads)->Arg(64)->Arg(498)->UseRealTime();
BENCHMARK(BM_RawUdpPingPong)->Arg(64)->Arg(498)->UseRealTime();
