#pragma once
// One socket link connected to a host.
//
// Modes: SOCKET_CLIENT_DATAGRAM (1), SOCKET_CLIENT_STREAM_NONBLOCKING (2),
// anything else a blocking stream. A datagram client sends its first byte
// as a one-byte datagram on connecting (unless the host is the broadcast
// address). The link's reader thread reports the host's data through the
// data hook.
#include "engine/device/CSocketLink.h"

enum : u32 { SOCKET_CLIENT_STREAM = 0, SOCKET_CLIENT_DATAGRAM = 1, SOCKET_CLIENT_STREAM_NONBLOCKING = 2 };

class CSocketClient {
 public:
  CSocketClient(u32 mode, const char* port);
  ~CSocketClient();
  CSocketClient(const CSocketClient&) = delete;
  CSocketClient& operator=(const CSocketClient&) = delete;

  // Connects to host on the client's port, sends firstByte (datagram) and
  // starts the reader. False on failure (nothing left open).
  bool ConnectTo(const char* host, u8 firstByte, u32 timeoutMs);
  // 1 when something was sent.
  s32 Send(const void* data, u32 length);
  void Close();
  bool IsOpen() const { return link.IsOpen(); }
  CSocketLink& Link() { return link; }
  SockAddrIn GetPeer() const { return peer; }
  u32 GetMode() const { return mode; }

 private:
  CSocketLink link;
  SockAddrIn peer;
  char port[16] = {};
  u32 mode = SOCKET_CLIENT_DATAGRAM;
};
