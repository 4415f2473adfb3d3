#pragma once
// Listens on the scan port for parent beacons and hands each one to
// RecvInfo, which passes records of exactly 192 bytes whose parent address
// matches the filter to the reader's callback (on the reader thread, under
// the reader's lock).
#include <memory>

#include "engine/core/RMultithreading.h"
#include "engine/device/CSocketServer.h"

struct WHBeacon;
typedef void (*ScanCallback)(const WHBeacon& beacon, void* user);

class ScanReader {
 public:
  enum : u32 { kAnyAddress = 0xFFFFFFFFu };

  ScanReader() = default;
  ~ScanReader();
  ScanReader(const ScanReader&) = delete;
  ScanReader& operator=(const ScanReader&) = delete;

  // Listens (when not yet) on the configured scan port; records are passed
  // on when their parent address (network order) equals filter, or always
  // with kAnyAddress. False when the port cannot be opened (logged).
  bool Launch(u32 filterNet, ScanCallback callback, void* user);
  void Stop();
  bool IsRunning() const { return server != nullptr; }
  // The bound port (the real one after port "0"); 0 when not running.
  u16 GetLocalPort();
  // Beacons passed to the callback since the launch.
  u32 AcceptedCount() const { return accepted.load(); }

  // The data hook of the reader's socket: event, bytes and the reader.
  friend void RecvInfo(s32 event, const void* data, s32 length, void* reader);

 private:
  std::unique_ptr<CSocketServer> server;
  RMutex lock;  // callback and filter
  ScanCallback callback = nullptr;
  void* user = nullptr;
  u32 filter = kAnyAddress;
  std::atomic<u32> accepted{0};
};

void RecvInfo(s32 event, const void* data, s32 length, void* reader);
