/*
 * Launch stores the filter, callback and user value under the reader's lock, then opens a datagram
 * server on the configured scan port the first time. RecvInfo, the socket's data hook, copies each
 * beacon-sized record, drops those whose parent address does not match, counts the rest and calls
 * the callback while still holding the same lock. Stop closes and drops the server; the destructor
 * stops.
 */
#include "engine/device/ScanReader.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/device/CSocketManager.h"
#include "engine/device/WHEmulator.h"

ScanReader::~ScanReader() { Stop(); }

bool ScanReader::Launch(u32 filterNet, ScanCallback newCallback, void* newUser) {
  {
    // Replaced before the running check, so a second Launch swaps callback and filter without
    // reopening the port.
    RMutexLock hold(lock);
    filter = filterNet;
    callback = newCallback;
    user = newUser;
  }
  if (server) return true;
  SocketSettings settings = CSocketManager::GetSettings();
  // Held locally until Listen succeeds, so a failure frees it and leaves server null (IsRunning
  // false).
  std::unique_ptr<CSocketServer> made(new CSocketServer(SOCKET_SERVER_DATAGRAM, settings.scanPort));
  made->GetCurrent()->SetDataHook(&RecvInfo, this);
  if (!made->Listen(true, 100)) {
    LogError(LOG_ENGINE, "ScanReader::Launch() cannot listen on port %s (error %u)", settings.scanPort,
             CSocketManager::GetLastError());
    return false;
  }
  // The count restarts only on a fresh listen, not on a relaunch of a running reader.
  accepted.store(0);
  server = std::move(made);
  return true;
}

void ScanReader::Stop() {
  if (!server) return;
  server->CloseAll();
  server.reset();
}

u16 ScanReader::GetLocalPort() { return server ? server->GetLocalPort() : 0; }

void RecvInfo(s32 event, const void* data, s32 length, void* user) {
  ScanReader* reader = static_cast<ScanReader*>(user);
  if (!reader || event != SOCKET_EVENT_DATA || !data || length != static_cast<s32>(sizeof(WHBeacon))) return;
  WHBeacon beacon;
  std::memcpy(&beacon, data, sizeof beacon);
  RMutexLock hold(reader->lock);
  if (reader->filter != ScanReader::kAnyAddress) {
    u32 parent;
    // The first four bytes of the BSSID are compared raw, in the byte order the filter was given.
    std::memcpy(&parent, beacon.bssid, sizeof parent);
    if (parent != reader->filter) return;
  }
  reader->accepted.fetch_add(1);
  if (reader->callback) reader->callback(beacon, reader->user);
}
