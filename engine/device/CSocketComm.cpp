/*
 * Implements an IPv4 socket endpoint with its own reader thread. CreateSocket binds a local socket
 * (listening, for a stream) and ConnectTo opens a client socket; both end in TakeSocket, which
 * also opens a wake pipe and publishes the descriptor. WatchComm runs Run on a thread, which
 * accepts one connection for a stream server and then loops on ReadComm, reporting data, empty
 * datagrams and disconnects through OnEvent. StopComm sets the stop flag, writes to the wake pipe
 * so a blocked poll returns, joins the thread and closes everything. Datagram peers seen while
 * broadcasting or smart addressing are kept in a list under listLock, which WriteComm uses to fan
 * out broadcasts.
 */
#include "engine/device/CSocketComm.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"
#include "engine/device/CSocketManager.h"

namespace {

// Port and address are copied unchanged both ways, since both structures hold them in network byte
// order.
sockaddr_in ToSystem(const SockAddrIn& a) {
  sockaddr_in out;
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = a.portNet;
  out.sin_addr.s_addr = a.addressNet;
  return out;
}

SockAddrIn FromSystem(const sockaddr_in& a) {
  SockAddrIn out;
  out.family = AF_INET;
  out.portNet = a.sin_port;
  out.addressNet = a.sin_addr.s_addr;
  return out;
}

// poll() time-out of a time-out in milliseconds.
int PollTimeout(u32 timeoutMs) {
  // SOCKET_INFINITE maps to poll's -1, which waits forever. Values above 0x7FFFFFFF are clamped to
  // it.
  if (timeoutMs == SOCKET_INFINITE) return -1;
  return timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
}

// Failures are recorded as the manager's last-error code, not returned.
void Fail(u32 code) { CSocketManager::SetLastError(code); }

}  // namespace

// ---------------------------------------------------------------------------
SockAddrIn SockAddrIn::Make(u32 addressNet, u16 portHost) {
  SockAddrIn a;
  a.family = AF_INET;
  // Only the port is converted to network order; the address is taken as already in network order.
  a.portNet = htons(portHost);
  a.addressNet = addressNet;
  return a;
}

u16 SockAddrIn::Port() const { return ntohs(portNet); }

// Compares the first 8 bytes of the two objects byte by byte. This gives an ordering of raw bytes
// that sorted containers can use.
bool SockAddrIn::operator<(const SockAddrIn& o) const {
  u8 a[8], b[8];
  std::memcpy(a, this, 8);
  std::memcpy(b, &o, 8);
  return std::memcmp(a, b, 8) < 0;
}

// ---------------------------------------------------------------------------
CSocketComm::CSocketComm() = default;

CSocketComm::~CSocketComm() { StopComm(true); }

void CSocketComm::OnEvent(s32, const void*, s32) {}

void CSocketComm::OnThreadEnd() {}

// Thread entry point. The argument is the object's address, as WatchComm passes it, and
// OnThreadEnd runs on the reader thread after Run returns.
u32 CSocketComm::ThreadProc(uintptr_t self) {
  CSocketComm* comm = reinterpret_cast<CSocketComm*>(self);
  if (!comm) return 1;
  comm->Run();
  comm->OnThreadEnd();
  return 0;
}

bool CSocketComm::OpenWakePipe() {
  int ends[2];
  // The pipe is non-blocking, so the wake byte StopComm writes never blocks, even when the pipe is
  // full.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeRead = ends[0];
  wakeWrite = ends[1];
  return true;
}

void CSocketComm::CloseWakePipe() {
  if (wakeRead >= 0) close(wakeRead);
  if (wakeWrite >= 0) close(wakeWrite);
  wakeRead = wakeWrite = -1;
}

void CSocketComm::CloseSocket() {
  // exchange sets fd to -1 before the old descriptor is closed, so a later load of fd sees no
  // socket. Both directions are shut down before close.
  s32 old = fd.exchange(-1);
  if (old >= 0) {
    shutdown(old, SHUT_RDWR);
    close(old);
  }
  CloseWakePipe();
}

bool CSocketComm::CreateSocket(const char* port, s32 family, s32 type, u32 timeoutMs, u32 options) {
  // Refuses while a socket is open or a reader thread exists. Only AF_INET with the stream or
  // datagram type is accepted.
  if (IsOpen() || HasThread()) return false;
  if (family != AF_INET || (type != SOCKET_STREAM && type != SOCKET_DATAGRAM)) {
    Fail(SOCKET_ERROR_BAD_ARGUMENTS);
    return false;
  }
  readTimeoutMs = timeoutMs;
  u32 local = 0;
  if (!CSocketManager::HostAddress(nullptr, &local)) return false;
  // A port that yields 0 is accepted only when it is written as digits, such as "0"; any other
  // text that yields 0 fails.
  const bool numeric = port && std::strspn(port, "0123456789") == std::strlen(port) && *port;
  const u16 portNumber = CSocketManager::PortFromString(port);
  if (portNumber == 0 && !numeric) {
    Fail(SOCKET_ERROR_BAD_ARGUMENTS);
    return false;
  }
  s32 s = socket(AF_INET, (type == SOCKET_STREAM ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
  if (s < 0) {
    Fail(static_cast<u32>(errno));
    return false;
  }
  // SO_REUSEADDR is set explicitly either way: to 1 only with SOCKET_OPTION_REUSE, and to 0
  // otherwise.
  int reuse = (options & SOCKET_OPTION_REUSE) ? 1 : 0;
  bool ok = setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0;
  u8 broadcastOn = 0;
  if (ok && type == SOCKET_DATAGRAM) {
    int on = (options & SOCKET_OPTION_BROADCAST) ? 1 : 0;
    ok = setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
    broadcastOn = static_cast<u8>(on);
  }
  // Binds to the address HostAddress gives for a null host, on the parsed port. A stream socket
  // then listens, and Run accepts from it.
  sockaddr_in bindTo = ToSystem(SockAddrIn::Make(local, portNumber));
  ok = ok && bind(s, reinterpret_cast<const sockaddr*>(&bindTo), sizeof bindTo) == 0;
  if (ok && type == SOCKET_STREAM) ok = listen(s, SOMAXCONN) == 0;
  return TakeSocket(s, ok, type, broadcastOn);
}

bool CSocketComm::TakeSocket(s32 s, bool ok, s32 type, u8 broadcastOn) {
  // On any failure, the socket and any wake pipe are closed and errno becomes the last error. fd
  // is stored last, only once the socket and pipe are both ready.
  if (!ok || !OpenWakePipe()) {
    Fail(static_cast<u32>(errno));
    close(s);
    CloseWakePipe();
    return false;
  }
  socketType = type;
  broadcast = broadcastOn;
  fd.store(s);
  return true;
}

bool CSocketComm::ConnectTo(const char* host, const char* port, s32 family, s32 type, u32 timeoutMs) {
  if (IsOpen() || HasThread()) return false;
  if (!host || !*host || family != AF_INET || (type != SOCKET_STREAM && type != SOCKET_DATAGRAM)) {
    Fail(SOCKET_ERROR_BAD_ARGUMENTS);
    return false;
  }
  readTimeoutMs = timeoutMs;
  u32 remote = 0, local = 0;
  const u16 portNumber = CSocketManager::PortFromString(port);
  // Only a zero port sets a last error here; a failing host lookup returns false without setting
  // one.
  if (portNumber == 0 || !CSocketManager::HostAddress(host, &remote) || !CSocketManager::HostAddress(nullptr, &local)) {
    if (portNumber == 0) Fail(SOCKET_ERROR_BAD_ARGUMENTS);
    return false;
  }
  s32 s = socket(AF_INET, (type == SOCKET_STREAM ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
  if (s < 0) {
    Fail(static_cast<u32>(errno));
    return false;
  }
  bool ok = true;
  // With a non-blocking connect, the socket stays O_NONBLOCK afterwards. connect then reports
  // EINPROGRESS or EWOULDBLOCK, which is taken as success.
  if (nonBlockingConnect) {
    int flags = fcntl(s, F_GETFL, 0);
    ok = flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
  }
  // Bound to the local host address with port 0, so the system picks the source port.
  sockaddr_in bindTo = ToSystem(SockAddrIn::Make(local, 0));
  ok = ok && bind(s, reinterpret_cast<const sockaddr*>(&bindTo), sizeof bindTo) == 0;
  u8 broadcastOn = 0;
  if (ok && type == SOCKET_DATAGRAM && std::strcmp(host, "255.255.255.255") == 0) {
    int on = 1;
    ok = setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
    broadcastOn = 1;
  }
  if (ok) {
    sockaddr_in to = ToSystem(SockAddrIn::Make(remote, portNumber));
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
      ok = nonBlockingConnect && (errno == EINPROGRESS || errno == EWOULDBLOCK);
  }
  return TakeSocket(s, ok, type, broadcastOn);
}

bool CSocketComm::WatchComm() {
  if (HasThread() || !IsOpen()) return false;
  // The stop flag is cleared before the thread starts, so a StopComm that ran earlier does not end
  // the new thread at once.
  stopFlag.store(false);
  if (!thread.Create(&CSocketComm::ThreadProc, 0, 0, reinterpret_cast<uintptr_t>(this), 0, "dvk-socket"))
    return false;
  return thread.Resume();
}

// The bool argument is ignored. The wake byte makes WaitReadable's poll return, so the reader sees
// the stop flag. The socket is closed only after Join, so the thread never polls a closed
// descriptor.
void CSocketComm::StopComm(bool) {
  if (HasThread()) {
    stopFlag.store(true);
    if (wakeWrite >= 0) {
      const u8 wake = 1;
      ssize_t written = write(wakeWrite, &wake, 1);
      (void)written;
    }
    thread.Join();
  }
  CloseSocket();
  broadcast = 0;
  // The peer list is emptied without a disconnect event for each entry.
  RMutexLock hold(listLock);
  addresses.clear();
}

// Returns 1 when the socket is readable; 0 on time-out, on a wake byte or when the stop flag is
// set; and -1 when there is no socket or poll fails. EINTR restarts the wait with the full
// time-out. The wake byte is never read, so after StopComm every wait returns at once.
s32 CSocketComm::WaitReadable(u32 timeoutMs) {
  const s32 s = fd.load();
  if (s < 0) return -1;
  pollfd fds[2];
  fds[0].fd = s;
  fds[0].events = POLLIN;
  fds[0].revents = 0;
  fds[1].fd = wakeRead;
  fds[1].events = POLLIN;
  fds[1].revents = 0;
  const int count = wakeRead >= 0 ? 2 : 1;
  for (;;) {
    int r = poll(fds, count, PollTimeout(timeoutMs));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      Fail(static_cast<u32>(errno));
      return -1;
    }
    if (r == 0 || (count == 2 && fds[1].revents) || stopFlag.load()) return 0;
    return 1;
  }
}

s32 CSocketComm::ReadDatagram(void* buffer, u32 length, SockAddrIn* sender) {
  sockaddr_in from;
  socklen_t fromSize = sizeof from;
  std::memset(&from, 0, sizeof from);
  // MSG_TRUNC: the real size of a datagram longer than the buffer.
  ssize_t n = recvfrom(fd.load(), buffer, length, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
  // -2 means nothing can be read now; ReadComm turns it into 0.
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -2;
    Fail(static_cast<u32>(errno));
    return -1;
  }
  if (sender) *sender = FromSystem(from);
  // With MSG_TRUNC, n is the full datagram size. For example, a 3000-byte datagram read into 2048
  // bytes returns 3000 and is dropped as -2, though the sender has already been stored.
  if (static_cast<size_t>(n) > length) {
    LogWarning(LOG_ENGINE, "CSocketComm: dropped a datagram of %d bytes (buffer %u)", static_cast<int>(n), length);
    return -2;
  }
  return static_cast<s32>(n);
}

s32 CSocketComm::ReadComm(void* buffer, u32 length, u32 timeoutMs) {
  // Returns the bytes read, 0 when nothing arrived in time or a datagram was dropped, and -1 on
  // failure or on a closed stream.
  if (!IsOpen() || !buffer || length == 0) {
    Fail(SOCKET_ERROR_BAD_ARGUMENTS);
    return -1;
  }
  const s32 ready = WaitReadable(timeoutMs);
  if (ready <= 0) return ready;
  if (socketType == SOCKET_DATAGRAM) {
    u8* out = static_cast<u8*>(buffer);
    u32 room = length;
    // With smart addressing, the buffer starts with the sender's SockAddrIn and the datagram
    // follows. For example, a 10-byte datagram returns 10 + sizeof(SockAddrIn).
    if (smartAddressing) {
      if (length < sizeof(SockAddrIn)) {
        Fail(SOCKET_ERROR_BAD_USER_BUFFER);
        return -1;
      }
      out += sizeof(SockAddrIn);
      room -= sizeof(SockAddrIn);
    }
    SockAddrIn sender;
    s32 n = room ? ReadDatagram(out, room, &sender) : -1;
    if (n == -2) return 0;  // nothing after all, or dropped
    if (n < 0) {
      // A failed read removes the peer of the previous successful read from the list.
      if (broadcast || smartAddressing) RemoveAddress(lastRead);
      return -1;
    }
    lastRead = sender;
    if (broadcast || smartAddressing) AddAddress(sender);
    if (smartAddressing) {
      std::memcpy(buffer, &sender, sizeof sender);
      return n + static_cast<s32>(sizeof(SockAddrIn));
    }
    return n;  // an empty datagram reads as nothing
  }
  ssize_t n = recv(fd.load(), buffer, length, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  // recv returning 0 means the peer closed the stream. This is reported as -1, like an error, but
  // without setting a last error.
  if (n <= 0) {
    if (n < 0) Fail(static_cast<u32>(errno));
    return -1;
  }
  return static_cast<s32>(n);
}

void CSocketComm::Run() {
  // The buffer holds the largest datagram, plus room for the sender prefix when smart addressing
  // is on.
  const u32 size = SOCKET_MAX_DATAGRAM + (smartAddressing ? sizeof(SockAddrIn) : 0);
  std::unique_ptr<u8[]> buffer(new u8[size]);
  if (socketType == SOCKET_STREAM && server) {
    // A stream server waits for one connection, then reads it.
    for (;;) {
      const s32 ready = WaitReadable(SOCKET_INFINITE);
      if (stopFlag.load()) return;
      if (ready < 0) {
        if (IsOpen()) OnEvent(SOCKET_EVENT_ACCEPT_FAILED, nullptr, 0);
        return;
      }
      if (ready == 0) continue;
      s32 accepted = accept4(fd.load(), nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted < 0) {
        // Interrupted, would-block and aborted accepts go back to waiting.
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        Fail(static_cast<u32>(errno));
        OnEvent(SOCKET_EVENT_ACCEPT_FAILED, nullptr, 0);
        return;
      }
      // The accepted connection replaces the listening socket in fd and the listener is closed, so
      // a stream server serves one client.
      s32 listening = fd.exchange(accepted);
      close(listening);
      OnEvent(SOCKET_EVENT_CONNECTED, nullptr, 0);
      break;
    }
  }
  while (!stopFlag.load() && IsOpen()) {
    // A read time-out of 0 means wait forever.
    const s32 n = ReadComm(buffer.get(), size, readTimeoutMs ? readTimeoutMs : SOCKET_INFINITE);
    if (stopFlag.load()) break;
    // With smart addressing, a read of exactly the prefix size is an empty datagram from a known
    // sender.
    if (n == static_cast<s32>(sizeof(SockAddrIn)) && smartAddressing) {
      OnEvent(SOCKET_EVENT_EMPTY, buffer.get(), n);
    } else if (n > 0) {
      OnEvent(SOCKET_EVENT_DATA, buffer.get(), n);
    } else if (n < 0) {
      if (IsOpen()) OnEvent(SOCKET_EVENT_DISCONNECTED, nullptr, 0);
      // Only a broadcasting socket keeps reading after a failed read; any other socket ends the
      // thread.
      if (!broadcast) break;
    }
  }
}

// One send without waiting; when the socket buffer is full, waits up to the
// time-out for room and tries once more. Bytes sent, 0 when there was no
// room in time, -1 on failure.
s32 CSocketComm::SendOnce(const SockAddrIn* to, const void* buffer, u32 length, u32 timeoutMs) {
  const s32 s = fd.load();
  // No socket counts as no room (0), not as a failure.
  if (s < 0) return 0;
  sockaddr_in dest;
  if (to) dest = ToSystem(*to);
  for (int attempt = 0; attempt < 2; ++attempt) {
    ssize_t n = to ? sendto(s, buffer, length, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&dest),
                            sizeof dest)
                   : send(s, buffer, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<s32>(n);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      Fail(static_cast<u32>(errno));
      return -1;
    }
    if (attempt == 1) break;
    pollfd p;
    p.fd = s;
    p.events = POLLOUT;
    p.revents = 0;
    int r;
    do {
      r = poll(&p, 1, PollTimeout(timeoutMs));
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      Fail(static_cast<u32>(errno));
      return -1;
    }
    // Returns 0 when poll times out or reports something other than room to write.
    if (r == 0 || !(p.revents & POLLOUT)) return 0;
  }
  return 0;
}

s32 CSocketComm::WriteComm(const void* buffer, u32 length, u32 timeoutMs) {
  if (!IsOpen() || !buffer) return 0;
  const u8* bytes = static_cast<const u8*>(buffer);
  // With smart addressing, the caller's buffer begins with the destination SockAddrIn, and the
  // rest of the buffer is sent to it.
  if (smartAddressing) {
    if (length < sizeof(SockAddrIn)) {
      Fail(SOCKET_ERROR_BAD_USER_BUFFER);
      return -1;
    }
    SockAddrIn to;
    std::memcpy(&to, bytes, sizeof to);
    return SendOnce(&to, bytes + sizeof(SockAddrIn), length - static_cast<u32>(sizeof(SockAddrIn)), timeoutMs);
  }
  if (socketType == SOCKET_DATAGRAM && broadcast) {
    // To every listed peer in order; the first that fails is dropped.
    bool failed = false;
    SockAddrIn failing;
    {
      RMutexLock hold(listLock);
      for (const SockAddrIndexed& peer : addresses) {
        if (SendOnce(&peer.address, bytes, length, timeoutMs) < 0) {
          failed = true;
          failing = peer.address;
          break;
        }
      }
    }
    // The failing peer is removed after the lock is released; RemoveAddress takes the lock again
    // and raises the disconnect event.
    if (failed) RemoveAddress(failing);
    // Reports the whole length in every case, including when no peers are listed.
    return static_cast<s32>(length);
  }
  return SendOnce(nullptr, bytes, length, timeoutMs);
}

s32 CSocketComm::WriteTo(const SockAddrIn& to, const void* buffer, u32 length) {
  if (!buffer) return 0;
  // Waits at most 100 ms for room to send.
  return SendOnce(&to, buffer, length, 100);
}

SockAddrIn CSocketComm::GetLocalAddress() const {
  sockaddr_in local;
  socklen_t size = sizeof local;
  std::memset(&local, 0, sizeof local);
  const s32 s = fd.load();
  // Gives a default SockAddrIn when no socket is open or getsockname fails.
  if (s < 0 || getsockname(s, reinterpret_cast<sockaddr*>(&local), &size) != 0) return SockAddrIn();
  return FromSystem(local);
}

bool CSocketComm::SetServer(bool on) {
  // These setters refuse while the reader thread exists, because Run reads the fields they change.
  if (HasThread()) return false;
  server = on ? 1 : 0;
  return true;
}

bool CSocketComm::SetSmartAddressing(bool on) {
  if (HasThread()) return false;
  smartAddressing = on ? 1 : 0;
  return true;
}

bool CSocketComm::SetNonBlockingConnect(bool on) {
  if (HasThread()) return false;
  nonBlockingConnect = on ? 1 : 0;
  return true;
}

// Duplicates, and additions beyond a nonzero limit, are refused without an event. The connect
// event is raised after the lock is released and carries a copy of the new entry.
bool CSocketComm::AddAddress(const SockAddrIn& address) {
  SockAddrIndexed entry;
  {
    RMutexLock hold(listLock);
    for (const SockAddrIndexed& e : addresses)
      if (e.address == address) return false;
    if (addressLimit && addresses.size() >= addressLimit) return false;
    entry.address = address;
    addresses.push_back(entry);
  }
  OnEvent(SOCKET_EVENT_CONNECTED, &entry, static_cast<s32>(sizeof entry));
  return true;
}

bool CSocketComm::RemoveAddress(u32 position) {
  SockAddrIndexed entry;
  {
    RMutexLock hold(listLock);
    // Removing by position shifts later entries down by one.
    if (position >= addresses.size()) return false;
    entry = addresses[position];
    addresses.erase(addresses.begin() + position);
  }
  OnEvent(SOCKET_EVENT_DISCONNECTED, &entry, static_cast<s32>(sizeof entry));
  return true;
}

bool CSocketComm::RemoveAddress(const SockAddrIn& address) {
  SockAddrIndexed entry;
  {
    RMutexLock hold(listLock);
    auto it = std::find_if(addresses.begin(), addresses.end(),
                           [&](const SockAddrIndexed& e) { return e.address == address; });
    if (it == addresses.end()) return false;
    entry = *it;
    addresses.erase(it);
  }
  OnEvent(SOCKET_EVENT_DISCONNECTED, &entry, static_cast<s32>(sizeof entry));
  return true;
}

void CSocketComm::SetAddressLimit(u32 limit) {
  RMutexLock hold(listLock);
  // A limit of 0 means no limit. Lowering the limit does not remove peers already listed.
  addressLimit = limit;
}

u32 CSocketComm::AddressCount() {
  RMutexLock hold(listLock);
  return static_cast<u32>(addresses.size());
}

bool CSocketComm::FindAddress(const SockAddrIn& address, SockAddrIndexed* out) {
  RMutexLock hold(listLock);
  for (const SockAddrIndexed& e : addresses) {
    if (e.address == address) {
      if (out) *out = e;
      return true;
    }
  }
  return false;
}

bool CSocketComm::SetAddressIndex(const SockAddrIn& address, s32 index) {
  RMutexLock hold(listLock);
  for (SockAddrIndexed& e : addresses) {
    if (e.address == address) {
      e.index = index;
      return true;
    }
  }
  return false;
}

std::vector<SockAddrIndexed> CSocketComm::CopyAddresses() {
  RMutexLock hold(listLock);
  // Returns a copy, so callers can walk the list without holding the lock.
  return addresses;
}
