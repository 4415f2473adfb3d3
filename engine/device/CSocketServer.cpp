/*
 * Serves one port through fifteen CSocketLink slots. A stream server keeps one listening slot,
 * current. When that slot accepts, its event hook records it as the last connected slot and opens
 * the next free slot as the new listener. When a reader ends with no listener left, the end hook
 * tries again. A datagram server uses only the current slot, whose address list stands for the
 * peers. Bookkeeping is kept under the server's lock, which the hooks take on the slots' reader
 * threads.
 */
#include "engine/device/CSocketServer.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

CSocketServer::CSocketServer(u8 serverMode, const char* portText) : mode(serverMode) {
  std::snprintf(port, sizeof port, "%s", portText ? portText : "");
  for (s32 i = 0; i < kSlots; ++i) {
    // Each slot knows its own position, so the hooks can tell which slot an event came from.
    slots[i].reset(new CSocketLink());
    slots[i]->SetSlotIndex(i);
    slots[i]->SetServer(true);
  }
  current = slots[0].get();
  // The datagram socket's address list is capped at kSlots, so at most fifteen peers are listed
  // and their indices can fit a join reply.
  if (mode == SOCKET_SERVER_DATAGRAM) current->SetAddressLimit(kSlots);
}

CSocketServer::~CSocketServer() { CloseAll(); }

CSocketLink* CSocketServer::FindFreeSlot() {
  for (auto& slot : slots)
    if (!slot->IsOpen() && !slot->HasThread()) return slot.get();
  return nullptr;
}

bool CSocketServer::ListenOn(CSocketLink* slot, u32 timeout) {
  slot->SetSmartAddressing(false);
  slot->SetNonBlockingConnect(mode == SOCKET_SERVER_STREAM_NONBLOCKING);
  slot->SetEventHook(&CSocketServer::OnSlotEvent, this);
  slot->SetEndHook(&CSocketServer::OnSlotEnd);
  bool ok;
  // A datagram slot uses the options member, which is broadcast only by default, with address
  // reuse added by a first Listen. A stream slot always asks for address reuse.
  if (mode == SOCKET_SERVER_DATAGRAM)
    ok = slot->CreateSocket(port, AF_INET, SOCKET_DATAGRAM, timeout, options);
  else
    ok = slot->CreateSocket(port, AF_INET, SOCKET_STREAM, timeout, SOCKET_OPTION_REUSE);
  if (!ok) return false;
  if (!slot->WatchComm()) {
    // WatchComm refused, so the socket just opened is closed again and the slot stays free.
    slot->StopComm(true);
    return false;
  }
  return true;
}

bool CSocketServer::Listen(bool first, u32 timeout) {
  RMutexLock hold(lock);
  // Clears the flag that CloseAll set, so the hooks may again open new listeners.
  closing = false;
  timeoutMs = timeout;
  // After every slot was taken, current is null; a later Listen picks up any slot freed since
  // then.
  if (!current) current = FindFreeSlot();
  if (!current) return false;
  if (mode == SOCKET_SERVER_DATAGRAM && first) options = SOCKET_OPTION_REUSE | SOCKET_OPTION_BROADCAST;
  return ListenOn(current, timeout);
}

void CSocketServer::OnSlotEvent(void* owner, CSocketLink* link, s32 event, const void*, s32) {
  CSocketServer* self = static_cast<CSocketServer*>(owner);
  if (!self) return;
  RMutexLock hold(self->lock);
  const s8 index = static_cast<s8>(link->GetSlotIndex());
  // Only stream modes hand over listening. In datagram mode a CONNECTED event is a newly heard
  // peer on the same socket.
  if (event == SOCKET_EVENT_CONNECTED && self->mode != SOCKET_SERVER_DATAGRAM) {
    // The listening slot now holds a connection: another one listens.
    self->lastConnected = index;
    self->current = nullptr;
    if (self->closing) return;
    CSocketLink* next = self->FindFreeSlot();
    // If no free slot exists or opening it fails, current stays null until OnSlotEnd or Listen
    // tries again.
    if (next && self->ListenOn(next, self->timeoutMs)) self->current = next;
  } else if (event == SOCKET_EVENT_ACCEPT_FAILED || event == SOCKET_EVENT_DISCONNECTED) {
    self->lastError = index;
  }
}

void CSocketServer::OnSlotEnd(void* owner, CSocketLink*) {
  CSocketServer* self = static_cast<CSocketServer*>(owner);
  if (!self || self->mode == SOCKET_SERVER_DATAGRAM) return;
  RMutexLock hold(self->lock);
  // A listener still exists, or CloseAll is stopping the slots, so no new listener is opened.
  if (self->current || self->closing) return;
  CSocketLink* next = self->FindFreeSlot();
  if (next && self->ListenOn(next, self->timeoutMs)) self->current = next;
}

s32 CSocketServer::Send(const void* data, u32 length, bool toLastSender) {
  if (!data) return 0;
  if (mode == SOCKET_SERVER_DATAGRAM) {
    CSocketLink* slot = GetCurrent();
    if (!slot) return 0;
    if (toLastSender) {
      SockAddrIn to = slot->GetLastSender();
      // Fails when nothing was heard yet, since GetLastSender is then the null address.
      return !to.IsNull() && slot->WriteTo(to, data, length) > 0 ? 1 : 0;
    }
    return slot->AddressCount() > 0 && slot->WriteComm(data, length, timeoutMs) > 0 ? 1 : 0;
  }
  // Stream writes are cut to 259 bytes. The listening slot is skipped because it holds no
  // connection.
  const u32 n = std::min<u32>(length, 259);
  CSocketLink* listening = GetCurrent();
  s32 result = 1;
  for (auto& slot : slots) {
    if (slot.get() == listening || !slot->IsOpen()) continue;
    // One failing slot makes the result 0 but does not stop the writes to the rest.
    if (slot->WriteComm(data, n, timeoutMs) <= 0) result = 0;
  }
  return result;
}

s32 CSocketServer::SendJoinReply(u8 byte, const SockAddrIn& to) {
  if (mode == SOCKET_SERVER_DATAGRAM) {
    CSocketLink* slot = GetCurrent();
    SockAddrIndexed entry;
    // Entry indices are set by the owner through SetAddressIndex; an entry still at -1 or outside
    // 1..15 gets no reply.
    if (!slot || !slot->FindAddress(to, &entry) || entry.index < 1 || entry.index > kSlots) return 0;
    const u8 reply[2] = {byte, static_cast<u8>(entry.index)};
    return slot->WriteTo(to, reply, 2) == 2 ? 1 : 0;
  }
  const s8 connected = GetLastConnected();
  if (connected < 0) return 0;
  // Slot numbers are sent one-based: slot 0 answers with byte + 1.
  const u8 reply[2] = {byte, static_cast<u8>(connected + 1)};
  return slots[connected]->WriteComm(reply, 2, timeoutMs) == 2 ? 1 : 0;
}

s32 CSocketServer::ConnectedCount() {
  CSocketLink* listening = GetCurrent();
  if (mode == SOCKET_SERVER_DATAGRAM) return listening ? static_cast<s32>(listening->AddressCount()) : 0;
  s32 count = 0;
  for (auto& slot : slots)
    if (slot.get() != listening && slot->IsOpen()) ++count;
  return count;
}

SockAddrIn CSocketServer::GetLocalAddress() {
  CSocketLink* slot = GetCurrent();
  return slot ? slot->GetLocalAddress() : SockAddrIn();
}

CSocketLink* CSocketServer::GetCurrent() {
  RMutexLock hold(lock);
  return current;
}

CSocketLink* CSocketServer::GetSlot(s32 index) {
  return index >= 0 && index < kSlots ? slots[index].get() : nullptr;
}

s8 CSocketServer::GetLastConnected() {
  RMutexLock hold(lock);
  return lastConnected;
}

s8 CSocketServer::GetLastError() {
  RMutexLock hold(lock);
  return lastError;
}

void CSocketServer::CloseAll() {
  {
    // closing is set before the stops, so that hooks running while the readers end do not open new
    // listeners.
    RMutexLock hold(lock);
    closing = true;
  }
  // The stops run without the lock: StopComm joins each reader, and a reader's hooks may be
  // waiting for that lock.
  for (auto& slot : slots) slot->StopComm(true);
  RMutexLock hold(lock);
  // The next Listen starts again from slot 0.
  current = slots[0].get();
  lastConnected = -1;
  lastError = -1;
}
