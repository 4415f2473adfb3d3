#pragma once
// Helpers of the socket and wireless-link tests: every node on loopback,
// every port ephemeral, so that the tests never need a free fixed port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/CSocketManager.h"
#include "tests/support/LiveThreads.h"

// Loopback settings for the test's lifetime: beacons to 127.0.0.1, scan and
// data ports ephemeral, the advertised address 127.0.0.1.
class LoopbackSettings {
 public:
  LoopbackSettings() : saved_(CSocketManager::GetSettings()) {
    SocketSettings s = CSocketManager::DefaultSettings();
    std::snprintf(s.broadcastHost, sizeof s.broadcastHost, "127.0.0.1");
    std::snprintf(s.scanPort, sizeof s.scanPort, "0");
    std::snprintf(s.dataPort, sizeof s.dataPort, "0");
    std::snprintf(s.advertisedHost, sizeof s.advertisedHost, "127.0.0.1");
    CSocketManager::SetSettings(&s);
  }
  ~LoopbackSettings() { CSocketManager::SetSettings(&saved_); }
  static void SetScanPort(u16 port) {
    SocketSettings s = CSocketManager::GetSettings();
    std::snprintf(s.scanPort, sizeof s.scanPort, "%u", port);
    CSocketManager::SetSettings(&s);
  }
  static void SetDataPort(u16 port) {
    SocketSettings s = CSocketManager::GetSettings();
    std::snprintf(s.dataPort, sizeof s.dataPort, "%u", port);
    CSocketManager::SetSettings(&s);
  }

 private:
  SocketSettings saved_;
};

// Polls a condition up to a generous time-out.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Threads of this process that still run now (joined ones the kernel has
// not dropped yet are not counted).
inline int ThreadCount() { return LiveThreadCount(); }

// Threads now, once a thread was started and joined: helpers that the
// runtime or a sanitizer start with the first thread are counted already.
inline int SettledThreadCount() {
  std::thread([] {}).join();
  return ThreadCount();
}

// A plain UDP socket on 127.0.0.1 and an ephemeral port.
class RawUdp {
 public:
  RawUdp() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~RawUdp() {
    if (fd_ >= 0) close(fd_);
  }
  RawUdp(const RawUdp&) = delete;
  RawUdp& operator=(const RawUdp&) = delete;

  static sockaddr_in Loopback(u16 port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  u16 Port() const {
    sockaddr_in a;
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }
  bool SendTo(u16 port, const std::vector<u8>& bytes) const {
    sockaddr_in to = Loopback(port);
    return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
  }
  // The next datagram within the time-out; false when none came.
  bool Receive(std::vector<u8>* out, int timeoutMs = 10000, u16* fromPort = nullptr) const {
    pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    std::vector<u8> buffer(70000);
    sockaddr_in from;
    socklen_t n = sizeof from;
    ssize_t got = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
    if (got < 0) return false;
    buffer.resize(static_cast<size_t>(got));
    *out = buffer;
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return true;
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};
