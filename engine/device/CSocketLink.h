#pragma once
// A socket whose events go to plugged-in hooks.
//
// CSocketLink passes each event of its reader thread first to the event
// hook (the owner's, called with the owner) and then to the data hook
// (a plain function with its user value). With smart addressing a data
// event's first 16 bytes (the sender) are kept as the last sender and the
// rest is passed on. Without it, a datagram's sender is kept as the last
// sender all the same. The end hook is called with the owner when the
// reader thread ends.
//
// Hooks are set by the owner before WatchComm starts the reader and not
// changed while it runs. The last sender is read under the link's lock.
#include "engine/device/CSocketComm.h"

class CSocketLink;

typedef void (*SocketEventHook)(void* owner, CSocketLink* link, s32 event, const void* data, s32 length);
typedef void (*SocketDataHook)(s32 event, const void* data, s32 length, void* user);
typedef void (*SocketEndHook)(void* owner, CSocketLink* link);

class CSocketLink : public CSocketComm {
 public:
  CSocketLink() = default;
  ~CSocketLink() override;

  void OnEvent(s32 event, const void* data, s32 length) override;
  void OnThreadEnd() override;

  void SetEventHook(SocketEventHook hook, void* owner);
  void SetDataHook(SocketDataHook hook, void* user);
  void SetEndHook(SocketEndHook hook);
  void* GetOwner() const { return owner; }
  void* GetDataUser() const { return dataUser; }

  // The sender of the last data event (null address before any).
  SockAddrIn GetLastSender();
  void SetLastSender(const SockAddrIn& address);

  s32 GetSlotIndex() const { return slotIndex; }
  void SetSlotIndex(s32 index) { slotIndex = index; }

 private:
  SocketEventHook eventHook = nullptr;
  void* owner = nullptr;
  SocketDataHook dataHook = nullptr;
  void* dataUser = nullptr;
  SocketEndHook endHook = nullptr;
  RMutex senderLock;
  SockAddrIn lastSender;
  s32 slotIndex = -1;
};
