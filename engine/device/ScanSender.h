#pragma once
// The parent beacon: one datagram sent about every 250 ms to the configured
// broadcast host on the scan port (SocketSettings).
//
// The sender only sends: its socket is bound to an ephemeral port, so it
// never takes the scan port from a reader. Launch while running only
// replaces the data (the next beacon carries it). Its thread polls a stop
// flag between beacons; Stop sets it and joins the thread. With a hook, the
// socket's reader reports what comes back to the sender's port.
#include <atomic>

#include "engine/core/RMultithreading.h"
#include "engine/device/CSocketLink.h"

class ScanSender {
 public:
  enum : u32 { kMaxData = 256, kPeriodMs = 250 };

  ScanSender() = default;
  // Stop.
  ~ScanSender();
  ScanSender(const ScanSender&) = delete;
  ScanSender& operator=(const ScanSender&) = delete;

  // Sends data (at most 256 bytes) from now on. The hook, with a user
  // value, gets the socket's events. False when the data is refused or the
  // socket cannot be opened (logged).
  bool Launch(const void* data, u32 length, SocketDataHook hook = nullptr, void* user = nullptr);
  // Replaces the data only while running (any thread); never starts the
  // sender. False when not running or the data is refused.
  bool Update(const void* data, u32 length);
  void Stop();
  bool IsRunning() const { return running.load(); }
  // Beacons sent since the launch.
  u32 SentCount() const { return sent.load(); }

 private:
  static u32 ThreadProc(uintptr_t self);
  void Loop();

  CSocketLink link;
  RThread thread;
  RMutex lock;  // data, destination, and running against Update
  SockAddrIn destination;
  u8 data[kMaxData] = {};
  u32 length = 0;
  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
  std::atomic<u32> sent{0};
};
