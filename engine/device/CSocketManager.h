#pragma once
// The socket layer's start-up, settings and small helpers (POSIX IPv4).
//
// Start-up and clean-up are kept from the console-style interface and do
// nothing on Linux but count: CSocketManager::Initialize always succeeds.
//
// The settings name the ports, the destination of the parent beacons and
// the local interface. They are read by the scanner and the wireless link
// each time a socket is opened (game thread); changing them affects only
// sockets opened afterwards.
//
// Failures of the helpers and of the socket classes leave an error number
// that CSocketManager::GetLastError reads (per thread): the system's errno,
// or one of the three numbers of our own below.
#include <cstddef>

#include "engine/core/Types.h"

enum : u32 {
  SOCKET_ERROR_BAD_ARGUMENTS = 87,      // a null or empty argument
  SOCKET_ERROR_BUFFER_TOO_SMALL = 122,  // an output buffer too short
  SOCKET_ERROR_BAD_USER_BUFFER = 1784   // a smart-addressed buffer shorter than its address
};

struct SocketSettings {
  char scanPort[16];        // the beacons' UDP port ("21212"; "0" binds an ephemeral one)
  char dataPort[16];        // the data link's UDP port ("31313")
  char broadcastHost[64];   // where beacons go ("255.255.255.255")
  char interfaceHost[64];   // local address to bind ("": any interface)
  char advertisedHost[64];  // address a parent advertises ("": the interface,
                            // else the source address toward the broadcast host)
};

class CSocketManager {
 public:
  // Kept for the interface: 1 always (nothing to start on Linux).
  static u8 Initialize();
  // Kept for the interface: true always.
  static bool Cleanup();

  // The settings in force; SetSettings(nullptr) restores the defaults.
  static void SetSettings(const SocketSettings* settings);
  static SocketSettings GetSettings();
  static SocketSettings DefaultSettings();

  static u32 GetLastError();
  static void SetLastError(u32 code);

  // Port of a text: digits give the number, else the service of that name
  // ("udp"); 0 when neither (or out of range).
  static u16 PortFromString(const char* port);
  // IPv4 address (network order) of a host: null or "" gives the configured
  // interface (INADDR_ANY when none); "255.255.255.255" is the broadcast
  // address, never looked up; a dotted address as it is; any other name is
  // looked up. False when it cannot be resolved.
  static bool HostAddress(const char* host, u32* addressNet);
  // The local host's name into buffer: false with error 87 on bad
  // arguments, 122 when it does not fit.
  static bool LocalHostName(char* buffer, size_t size);
  // The address this host advertises (network order; see SocketSettings):
  // the configured advertised address, else the configured interface, else
  // the source address the system picks toward the broadcast host. 0 when
  // none can be found.
  static u32 AdvertisedAddress();
  // "%u.%u.%u.%u" of an address in network order.
  static void FormatAddress(u32 addressNet, char* out, size_t size);
};
