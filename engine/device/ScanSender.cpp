/*
 * Launch checks the data, resolves the broadcast host and scan port, and stores destination and
 * data under the lock; only the first launch opens the socket and starts the beacon thread. Each
 * pass of Loop copies destination and data under the lock into one message (the address first,
 * then the data), writes it and sleeps for the period. Update swaps the data under the same lock.
 * Stop clears running under the lock, raises the stop flag, joins the thread, then closes the
 * link.
 */
#include "engine/device/ScanSender.h"

#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"
#include "engine/device/CSocketManager.h"

ScanSender::~ScanSender() { Stop(); }

bool ScanSender::Launch(const void* bytes, u32 count, SocketDataHook hook, void* user) {
  // Refused input changes nothing: the data, destination and thread stay as they were.
  if (!bytes || count == 0 || count > kMaxData) {
    LogError(LOG_ENGINE, "ScanSender::Launch() refused a beacon of %u bytes", count);
    return false;
  }
  SocketSettings settings = CSocketManager::GetSettings();
  u32 address = 0;
  const u16 portNumber = CSocketManager::PortFromString(settings.scanPort);
  if (!CSocketManager::HostAddress(settings.broadcastHost, &address) || portNumber == 0) {
    LogError(LOG_ENGINE, "ScanSender::Launch() no destination %s:%s", settings.broadcastHost, settings.scanPort);
    return false;
  }
  {
    RMutexLock hold(lock);
    destination = SockAddrIn::Make(address, portNumber);
    std::memcpy(data, bytes, count);
    length = count;
  }
  // On a relaunch only destination and data are replaced; the hook and user value given now are
  // not applied.
  if (running.load()) return true;

  link.SetSmartAddressing(true);
  if (user) link.SetDataHook(hook, user);
  // Only sends: an ephemeral port, so a reader may own the scan port.
  if (!link.CreateSocket("0", AF_INET, SOCKET_DATAGRAM, 100, SOCKET_OPTION_BROADCAST)) {
    LogError(LOG_ENGINE, "ScanSender::Launch() CreateSocket Failed!");
    return false;
  }
  if (user && hook) link.WatchComm();
  stop.store(false);
  sent.store(0);
  // Set before the thread starts; on a failed start it is cleared again and the socket closed, so
  // IsRunning stays false.
  running.store(true);
  if (!thread.Create(&ScanSender::ThreadProc, 111, 0, reinterpret_cast<uintptr_t>(this), 0, "dvk-beacon") ||
      !thread.Resume()) {
    LogError(LOG_ENGINE, "ScanSender::Launch() cannot start the beacon thread");
    running.store(false);
    link.StopComm(true);
    return false;
  }
  return true;
}

bool ScanSender::Update(const void* bytes, u32 count) {
  if (!bytes || count == 0 || count > kMaxData) return false;
  RMutexLock hold(lock);
  if (!running.load()) return false;
  std::memcpy(data, bytes, count);
  length = count;
  return true;
}

u32 ScanSender::ThreadProc(uintptr_t self) {
  reinterpret_cast<ScanSender*>(self)->Loop();
  return 1;
}

void ScanSender::Loop() {
  // Room for the address prefix plus the largest allowed data.
  u8 message[sizeof(SockAddrIn) + kMaxData];
  bool failureLogged = false;
  while (!stop.load()) {
    u32 n;
    {
      RMutexLock hold(lock);
      std::memcpy(message, &destination, sizeof destination);
      std::memcpy(message + sizeof(SockAddrIn), data, length);
      n = length + static_cast<u32>(sizeof(SockAddrIn));
    }
    const s32 written = link.WriteComm(message, n, 100);
    // A write of nothing on a link that is no longer open ends the loop.
    if (written == 0 && !link.IsOpen()) break;
    if (written > 0) {
      sent.fetch_add(1);
    } else if (written < 0 && !failureLogged) {
      LogWarning(LOG_ENGINE, "ScanSender: a beacon could not be sent (error %u)", CSocketManager::GetLastError());
      failureLogged = true;
    }
    // The 250 ms wait is taken in 5 ms steps (50 of them), so Stop waits about 5 ms at most, plus
    // the write in progress.
    for (u32 waited = 0; waited < kPeriodMs && !stop.load(); waited += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ScanSender::Stop() {
  if (!running.load()) return;
  {
    // Cleared under the lock, so an Update in progress finishes first and any later one returns
    // false.
    RMutexLock hold(lock);
    running.store(false);
  }
  stop.store(true);
  // Joined before the link is closed, so the thread never writes to a link that is being shut
  // down.
  thread.Join();
  link.StopComm(true);
}
