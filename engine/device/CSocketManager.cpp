/*
 * Keeps the socket layer's settings in one function-local state behind a lock, and keeps its error
 * number per thread. It also provides the IPv4 helpers for ports, host addresses and the
 * advertised address. GetSettings returns a copy taken under the lock, so a concurrent SetSettings
 * never changes a string while a caller is using it. HostAddress tries its cases in a fixed order:
 * empty text, the broadcast text, a dotted address, then a name lookup. AdvertisedAddress falls
 * back through the settings and finally asks the system which source address a datagram toward the
 * broadcast host would use.
 */
#include "engine/device/CSocketManager.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/RMultithreading.h"

namespace {

struct SocketManagerState {
  RMutex lock;
  SocketSettings settings = CSocketManager::DefaultSettings();
};

SocketManagerState& State() {
  static SocketManagerState state;
  return state;
}

// Per thread, so a failure on a reader thread does not overwrite the number the game thread is
// about to read.
thread_local u32 lastError = 0;

void CopyText(char* out, size_t size, const char* text) {
  std::snprintf(out, size, "%s", text ? text : "");
}

struct AddrInfoDeleter {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

}  // namespace

u8 CSocketManager::Initialize() { return 1; }

bool CSocketManager::Cleanup() { return true; }

SocketSettings CSocketManager::DefaultSettings() {
  SocketSettings s;
  CopyText(s.scanPort, sizeof s.scanPort, "21212");
  CopyText(s.dataPort, sizeof s.dataPort, "31313");
  CopyText(s.broadcastHost, sizeof s.broadcastHost, "255.255.255.255");
  CopyText(s.interfaceHost, sizeof s.interfaceHost, "");
  CopyText(s.advertisedHost, sizeof s.advertisedHost, "");
  return s;
}

void CSocketManager::SetSettings(const SocketSettings* settings) {
  SocketManagerState& st = State();
  RMutexLock hold(st.lock);
  // Copies the whole struct, so a partial change means getting the settings, editing the copy and
  // passing it back.
  st.settings = settings ? *settings : DefaultSettings();
  // Every text ends inside its field.
  st.settings.scanPort[sizeof st.settings.scanPort - 1] = 0;
  st.settings.dataPort[sizeof st.settings.dataPort - 1] = 0;
  st.settings.broadcastHost[sizeof st.settings.broadcastHost - 1] = 0;
  st.settings.interfaceHost[sizeof st.settings.interfaceHost - 1] = 0;
  st.settings.advertisedHost[sizeof st.settings.advertisedHost - 1] = 0;
}

SocketSettings CSocketManager::GetSettings() {
  SocketManagerState& st = State();
  RMutexLock hold(st.lock);
  return st.settings;
}

u32 CSocketManager::GetLastError() { return lastError; }

void CSocketManager::SetLastError(u32 code) { lastError = code; }

u16 CSocketManager::PortFromString(const char* port) {
  if (!port || !*port) return 0;
  bool digits = true;
  for (const char* p = port; *p; ++p) digits = digits && std::isdigit(static_cast<unsigned char>(*p));
  if (digits) {
    // The length check keeps strtol far from overflow. For example, "080" gives 80, while "70000"
    // passes the length check but exceeds 65535 and gives 0; "123456" is refused by length.
    if (std::strlen(port) > 5) return 0;
    long value = std::strtol(port, nullptr, 10);
    return value <= 65535 ? static_cast<u16>(value) : 0;
  }
  servent result;
  servent* found = nullptr;
  char buffer[1024];
  // Looks the name up as a UDP service with the reentrant call; s_port comes in network order,
  // hence ntohs.
  if (getservbyname_r(port, "udp", &result, buffer, sizeof buffer, &found) != 0 || !found) return 0;
  return ntohs(static_cast<u16>(found->s_port));
}

bool CSocketManager::HostAddress(const char* host, u32* addressNet) {
  if (!addressNet) {
    SetLastError(SOCKET_ERROR_BAD_ARGUMENTS);
    return false;
  }
  if (!host || !*host) {
    // An empty host means the configured interface; the recursive call cannot loop because it only
    // happens when interfaceHost is non-empty.
    SocketSettings s = GetSettings();
    if (!s.interfaceHost[0]) {
      *addressNet = htonl(INADDR_ANY);
      return true;
    }
    return HostAddress(s.interfaceHost, addressNet);
  }
  if (std::strcmp(host, "255.255.255.255") == 0) {
    *addressNet = htonl(INADDR_BROADCAST);
    return true;
  }
  in_addr parsed;
  if (inet_pton(AF_INET, host, &parsed) == 1) {
    *addressNet = parsed.s_addr;
    return true;
  }
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  addrinfo* raw = nullptr;
  // Any lookup failure is reported as EHOSTUNREACH, whatever getaddrinfo returned.
  if (getaddrinfo(host, nullptr, &hints, &raw) != 0 || !raw) {
    SetLastError(static_cast<u32>(EHOSTUNREACH));
    return false;
  }
  // The unique_ptr frees the whole result list on return; only the first IPv4 entry is used.
  std::unique_ptr<addrinfo, AddrInfoDeleter> info(raw);
  *addressNet = reinterpret_cast<const sockaddr_in*>(info->ai_addr)->sin_addr.s_addr;
  return true;
}

bool CSocketManager::LocalHostName(char* buffer, size_t size) {
  if (!buffer || size == 0) {
    SetLastError(SOCKET_ERROR_BAD_ARGUMENTS);
    return false;
  }
  char name[256] = {};
  // Passing one byte less than the buffer keeps the zero from the initialiser as a terminator even
  // if the name is cut short.
  if (gethostname(name, sizeof name - 1) != 0) {
    SetLastError(static_cast<u32>(errno));
    return false;
  }
  // Needs room for the terminator: a 5-character name fits only when size is at least 6.
  if (std::strlen(name) + 1 > size) {
    SetLastError(SOCKET_ERROR_BUFFER_TOO_SMALL);
    return false;
  }
  std::memcpy(buffer, name, std::strlen(name) + 1);
  return true;
}

u32 CSocketManager::AdvertisedAddress() {
  SocketSettings s = GetSettings();
  u32 address = 0;
  if (s.advertisedHost[0] && HostAddress(s.advertisedHost, &address)) return address;
  if (s.interfaceHost[0] && HostAddress(s.interfaceHost, &address) && address != htonl(INADDR_ANY))
    return address;
  // The source address the system would use toward the broadcast host: a
  // connected datagram socket sends nothing but is given one.
  u32 destination = 0;
  if (!HostAddress(s.broadcastHost, &destination)) return 0;
  s32 fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in to;
  std::memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  // Uses the scan port when the text gives a nonzero port, otherwise 9.
  to.sin_port = htons(PortFromString(s.scanPort) ? PortFromString(s.scanPort) : 9);
  to.sin_addr.s_addr = destination;
  sockaddr_in local;
  socklen_t localSize = sizeof local;
  std::memset(&local, 0, sizeof local);
  // connect on a datagram socket sends nothing; it only makes the system pick a route and source
  // address, which getsockname then reads. If either call fails, address stays 0.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0)
    address = local.sin_addr.s_addr;
  close(fd);
  return address;
}

void CSocketManager::FormatAddress(u32 addressNet, char* out, size_t size) {
  if (!out || size == 0) return;
  const u8* b = reinterpret_cast<const u8*>(&addressNet);
  std::snprintf(out, size, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}
