#pragma once
// Fifteen socket links behind one port.
//
// Modes: SOCKET_SERVER_STREAM (each accepted connection takes a slot, a
// free slot listens again), SOCKET_SERVER_DATAGRAM (one socket, the current
// slot, hears every peer and keeps them in its address list) and
// SOCKET_SERVER_STREAM_NONBLOCKING (stream, non-blocking connect).
//
// Datagram mode: Send writes the data to every listed peer (or only to the
// last sender); SendJoinReply answers one peer with {byte, its index}.
// Slot events come to the server through the slots' event hook on their
// reader threads; the server's own bookkeeping (current, last connected and
// last error slots) is under its lock.
#include <memory>

#include "engine/device/CSocketLink.h"

enum : u8 { SOCKET_SERVER_STREAM = 0, SOCKET_SERVER_DATAGRAM = 1, SOCKET_SERVER_STREAM_NONBLOCKING = 2 };

class CSocketServer {
 public:
  enum : s32 { kSlots = 15 };

  CSocketServer(u8 mode, const char* port);
  // CloseAll.
  ~CSocketServer();
  CSocketServer(const CSocketServer&) = delete;
  CSocketServer& operator=(const CSocketServer&) = delete;

  // Opens the current slot on the port and starts its reader. A first call
  // of a datagram server also sets address reuse. False on failure.
  bool Listen(bool first, u32 timeoutMs);
  // Stream modes: to every connected slot (at most 259 bytes), 1 when every
  // write sent something. Datagram mode: to every listed peer, or to the
  // current slot's last sender when toLastSender; 1 when something was sent.
  s32 Send(const void* data, u32 length, bool toLastSender = false);
  // Datagram mode: sends {byte, index of to's entry} to to; 0 when to is not
  // listed or has no index in 1..15. Stream modes: {byte, last connected
  // slot + 1} through that slot.
  s32 SendJoinReply(u8 byte, const SockAddrIn& to);
  s32 ConnectedCount();
  // The current slot's bound address (the real port after port "0").
  SockAddrIn GetLocalAddress();
  u16 GetLocalPort() { return GetLocalAddress().Port(); }
  // The slot that listens (datagram: the only socket); null when none.
  CSocketLink* GetCurrent();
  CSocketLink* GetSlot(s32 index);
  u8 GetMode() const { return mode; }
  u32 GetOptions() const { return options; }
  s8 GetLastConnected();
  s8 GetLastError();
  // Stops and closes every slot (joins their readers).
  void CloseAll();

 private:
  static void OnSlotEvent(void* owner, CSocketLink* link, s32 event, const void* data, s32 length);
  static void OnSlotEnd(void* owner, CSocketLink* link);
  CSocketLink* FindFreeSlot();
  bool ListenOn(CSocketLink* slot, u32 timeoutMs);

  std::unique_ptr<CSocketLink> slots[kSlots];
  RMutex lock;
  CSocketLink* current = nullptr;
  char port[16] = {};
  u32 options = SOCKET_OPTION_BROADCAST;
  u32 timeoutMs = 100;
  u8 mode = SOCKET_SERVER_DATAGRAM;
  s8 lastConnected = -1;
  s8 lastError = -1;
  bool closing = false;
};
