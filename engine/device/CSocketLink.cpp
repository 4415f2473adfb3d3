/*
 * Passes each reader-thread event to the event hook and then to the data hook. For data events it
 * records the sender in lastSender under senderLock. With smart addressing the sender is the
 * 16-byte prefix, which is stripped before the data hook sees the payload; without it, the sender
 * is lastRead.
 */
#include "engine/device/CSocketLink.h"

#include <cstring>

CSocketLink::~CSocketLink() {
  // The reader calls this object's hooks: stop it while they still exist.
  StopComm(true);
}

void CSocketLink::OnEvent(s32 event, const void* data, s32 length) {
  if (eventHook) eventHook(owner, this, event, data, length);
  if (event == SOCKET_EVENT_DATA && data && length > 0) {
    if (IsSmartAddressing()) {
      // A smart-addressed data event shorter than its address has already reached the event hook,
      // but it is dropped before the data hook and lastSender stays unchanged.
      if (length < static_cast<s32>(sizeof(SockAddrIn))) return;
      SockAddrIn sender;
      std::memcpy(&sender, data, sizeof sender);
      SetLastSender(sender);
      data = static_cast<const u8*>(data) + sizeof(SockAddrIn);
      length -= static_cast<s32>(sizeof(SockAddrIn));
    } else {
      SetLastSender(lastRead);
    }
  }
  if (dataHook) dataHook(event, data, length, dataUser);
}

void CSocketLink::OnThreadEnd() {
  CSocketComm::OnThreadEnd();
  if (endHook) endHook(owner, this);
}

void CSocketLink::SetEventHook(SocketEventHook hook, void* newOwner) {
  eventHook = hook;
  owner = newOwner;
}

void CSocketLink::SetDataHook(SocketDataHook hook, void* user) {
  dataHook = hook;
  dataUser = user;
}

void CSocketLink::SetEndHook(SocketEndHook hook) { endHook = hook; }

SockAddrIn CSocketLink::GetLastSender() {
  RMutexLock hold(senderLock);
  return lastSender;
}

void CSocketLink::SetLastSender(const SockAddrIn& address) {
  RMutexLock hold(senderLock);
  lastSender = address;
}
