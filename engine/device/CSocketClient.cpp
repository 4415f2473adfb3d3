/*
 * Wraps a client-side CSocketLink. The constructor fixes the port and turns off server mode and
 * smart addressing. ConnectTo opens the link and starts its reader thread, and Close (also run by
 * the destructor) stops both.
 */
#include "engine/device/CSocketClient.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "engine/device/CSocketManager.h"

CSocketClient::CSocketClient(u32 clientMode, const char* portText) : mode(clientMode) {
  // snprintf truncates a port text longer than 15 characters and turns a null text into an empty
  // string.
  std::snprintf(port, sizeof port, "%s", portText ? portText : "");
  link.SetServer(false);
  link.SetSmartAddressing(false);
}

CSocketClient::~CSocketClient() { Close(); }

bool CSocketClient::ConnectTo(const char* host, u8 firstByte, u32 timeoutMs) {
  if (!host || link.IsOpen()) return false;
  bool ok;
  if (mode == SOCKET_CLIENT_DATAGRAM) {
    ok = link.ConnectTo(host, port, AF_INET, SOCKET_DATAGRAM, timeoutMs);
    // Only a datagram link sends the first byte. Toward the broadcast address nothing is sent, and
    // the connection rests on the socket alone.
    if (ok && std::strcmp(host, "255.255.255.255") != 0) ok = link.WriteComm(&firstByte, 1, timeoutMs) == 1;
  } else {
    link.SetNonBlockingConnect(mode == SOCKET_CLIENT_STREAM_NONBLOCKING);
    ok = link.ConnectTo(host, port, AF_INET, SOCKET_STREAM, timeoutMs);
  }
  // The reader thread starts only after the connection and the first byte have succeeded. Any
  // failure stops the link, so nothing stays open.
  ok = ok && link.WatchComm();
  if (!ok) {
    link.StopComm(true);
    return false;
  }
  u32 address = 0;
  CSocketManager::HostAddress(host, &address);
  // The peer is built from the host address resolved again here and the client's port number.
  peer = SockAddrIn::Make(address, CSocketManager::PortFromString(port));
  return true;
}

s32 CSocketClient::Send(const void* data, u32 length) {
  if (!data || !link.IsOpen()) return 0;
  // Uses the link's read time-out as the send time-out and reduces any positive byte count to 1.
  return link.WriteComm(data, length, link.GetReadTimeout()) > 0 ? 1 : 0;
}

void CSocketClient::Close() { link.StopComm(true); }
