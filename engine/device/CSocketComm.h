#pragma once
// A socket with its own reader thread.
//
// CSocketComm owns one IPv4 socket (stream or datagram) and, once
// WatchComm started it, one reader thread that reports everything it sees
// through the virtual OnEvent:
//   SOCKET_EVENT_CONNECTED     a stream connection accepted, or a datagram
//                              peer heard for the first time (data: its
//                              SockAddrIndexed entry)
//   SOCKET_EVENT_ACCEPT_FAILED
//   SOCKET_EVENT_DISCONNECTED  (data: the peer's entry for datagram peers)
//   SOCKET_EVENT_EMPTY         a smart-addressed datagram holding only its address
//   SOCKET_EVENT_DATA          (data, length)
// OnEvent runs on the reader thread.
//
// Datagram sockets keep a list of the peers they heard from (each with an
// index the owner may use), changed only under the list lock. With smart
// addressing every datagram buffer carries a SockAddrIn in its first 16
// bytes: a read writes the sender there, a write sends the rest to it.
//
// Datagrams of any size up to the largest IPv4 datagram are read whole; one
// that the system truncated anyway is dropped. The reader waits in poll()
// on the socket and a wake-up pipe; StopComm sets the stop flag, wakes the
// reader, joins it and only then closes the socket, so a socket is never
// closed under a thread that uses it.
//
// Threads: the owner (one thread) opens, writes and stops; the reader
// thread reads and reports. WriteComm may also be called from OnEvent.
#include <atomic>
#include <cstddef>
#include <vector>

#include "engine/core/RMultithreading.h"
#include "engine/core/Types.h"

// A 16-byte IPv4 socket address: family, port and address in network order,
// 8 zero bytes.
struct SockAddrIn {
  u16 family = 0;
  u16 portNet = 0;
  u32 addressNet = 0;
  u8 zero[8] = {};

  // From host-order parts.
  static SockAddrIn Make(u32 addressNet, u16 portHost);
  u16 Port() const;
  bool IsNull() const { return portNet == 0 && addressNet == 0; }
  bool operator==(const SockAddrIn& o) const {
    return family == o.family && portNet == o.portNet && addressNet == o.addressNet;
  }
  bool operator!=(const SockAddrIn& o) const { return !(*this == o); }
  // Compares the first 8 bytes as unsigned bytes.
  bool operator<(const SockAddrIn& o) const;
};
static_assert(sizeof(SockAddrIn) == 16, "SockAddrIn is 16 bytes");

struct SockAddrIndexed {
  SockAddrIn address;
  s32 index = -1;  // -1: none
};

enum : s32 {
  SOCKET_EVENT_CONNECTED = 0,
  SOCKET_EVENT_ACCEPT_FAILED = 1,
  SOCKET_EVENT_DISCONNECTED = 2,
  SOCKET_EVENT_EMPTY = 3,
  SOCKET_EVENT_DATA = 4
};

enum : s32 { SOCKET_STREAM = 1, SOCKET_DATAGRAM = 2 };  // socket types

enum : u32 {
  SOCKET_OPTION_REUSE = 4,       // SO_REUSEADDR
  SOCKET_OPTION_BROADCAST = 32,  // SO_BROADCAST (datagram sockets)
  SOCKET_INFINITE = 0xFFFFFFFFu,
  SOCKET_MAX_DATAGRAM = 65536  // larger than any IPv4 datagram
};

class CSocketComm {
 public:
  CSocketComm();
  // StopComm(true).
  virtual ~CSocketComm();
  CSocketComm(const CSocketComm&) = delete;
  CSocketComm& operator=(const CSocketComm&) = delete;

  // Called on the reader thread with each event; empty here.
  virtual void OnEvent(s32 event, const void* data, s32 length);
  // The reader loop (reader thread).
  virtual void Run();
  // After Run, on the reader thread; empty here (StopComm closes).
  virtual void OnThreadEnd();

  // Opens and binds a socket on port (text, "0" for an ephemeral one) at
  // the configured interface; a stream socket then listens. options:
  // SOCKET_OPTION_REUSE, SOCKET_OPTION_BROADCAST (datagram: kept as the
  // broadcast flag). False while a socket is open or on any failure.
  bool CreateSocket(const char* port, s32 family, s32 type, u32 timeoutMs, u32 options);
  // Opens a socket bound to an ephemeral port and connects it to host:port
  // (datagram: sets the default destination; "255.255.255.255" also turns
  // broadcast on). A non-blocking connect in progress counts as success.
  bool ConnectTo(const char* host, const char* port, s32 family, s32 type, u32 timeoutMs);
  // Starts the reader thread: false without an open socket or with a thread.
  bool WatchComm();
  // Stops the reader (wakes and joins it), shuts down and closes the
  // socket, empties the address list. wait is kept for the interface: the
  // reader always ends within its poll.
  void StopComm(bool wait = true);
  void CloseComm() { StopComm(true); }

  // Waits up to timeoutMs (SOCKET_INFINITE: no limit) for data, then reads
  // one datagram (or what a stream has). Bytes read (with smart addressing
  // including the 16-byte address), 0 after a time-out or a wake-up or a
  // dropped datagram, -1 on failure. Reader thread only.
  s32 ReadComm(void* buffer, u32 length, u32 timeoutMs);
  // Bytes sent, 0 when closed, without a buffer or not writable in time, -1
  // on failure (MSG_NOSIGNAL: a closed stream never raises SIGPIPE).
  // Datagram sockets with the broadcast flag and without smart addressing
  // send to every listed peer (a failing peer is removed).
  s32 WriteComm(const void* buffer, u32 length, u32 timeoutMs);
  // Sends to one address (datagram sockets).
  s32 WriteTo(const SockAddrIn& to, const void* buffer, u32 length);

  bool IsOpen() const { return fd.load() >= 0; }
  bool HasThread() const { return thread.IsCreated(); }
  // The bound local address (port filled in after binding "0").
  SockAddrIn GetLocalAddress() const;
  s32 GetHandle() const { return fd.load(); }

  // Flags: changed only while no reader thread exists (else refused).
  bool SetServer(bool on);
  bool SetSmartAddressing(bool on);
  bool SetNonBlockingConnect(bool on);
  bool IsServer() const { return server != 0; }
  bool IsSmartAddressing() const { return smartAddressing != 0; }
  bool IsBroadcast() const { return broadcast != 0; }
  bool IsNonBlockingConnect() const { return nonBlockingConnect != 0; }
  u32 GetReadTimeout() const { return readTimeoutMs; }
  // Whether the reader was asked to stop (reader loops poll it).
  bool StopRequested() const { return stopFlag.load(); }

  // The address list (datagram sockets), under the list lock.
  // Lists an address not yet listed and reports SOCKET_EVENT_CONNECTED with
  // new entry; true when it was new. Refused (false) when the list holds
  // its limit.
  bool AddAddress(const SockAddrIn& address);
  // The most addresses listed at once (0: no limit).
  void SetAddressLimit(u32 limit);
  // Reports SOCKET_EVENT_DISCONNECTED with the entry and removes it.
  bool RemoveAddress(u32 position);
  bool RemoveAddress(const SockAddrIn& address);
  u32 AddressCount();
  // Copy of the entry for address; false when not listed.
  bool FindAddress(const SockAddrIn& address, SockAddrIndexed* out);
  // Sets the index of a listed address; false when not listed.
  bool SetAddressIndex(const SockAddrIn& address, s32 index);
  std::vector<SockAddrIndexed> CopyAddresses();
  RMutex& ListLock() { return listLock; }

 protected:
  // Reads without waiting for the reader's stop; sets sender when given.
  s32 ReadDatagram(void* buffer, u32 length, SockAddrIn* sender);
  // Waits in poll() for readability (or the wake-up pipe): 1 ready, 0
  // time-out or wake-up, -1 error.
  s32 WaitReadable(u32 timeoutMs);
  // The sender of the last datagram that ReadComm read.
  SockAddrIn lastRead;

 private:
  static u32 ThreadProc(uintptr_t self);
  s32 SendOnce(const SockAddrIn* to, const void* buffer, u32 length, u32 timeoutMs);
  bool OpenWakePipe();
  void CloseWakePipe();
  void CloseSocket();
  // The end of an open: with ok and the wake-up pipe made, the socket s
  // becomes this one's (its type and broadcast bit kept): true. Otherwise
  // the failure (errno) is kept, s closed, the pipe gone: false.
  bool TakeSocket(s32 s, bool ok, s32 type, u8 broadcastOn);

  std::vector<SockAddrIndexed> addresses;
  u32 addressLimit = 0;
  std::atomic<s32> fd{-1};
  RThread thread;
  RMutex listLock;
  std::atomic<bool> stopFlag{false};
  s32 wakeRead = -1;
  s32 wakeWrite = -1;
  u32 readTimeoutMs = 0;
  u8 server = 0;
  u8 smartAddressing = 0;
  u8 broadcast = 0;
  u8 nonBlockingConnect = 0;
  s32 socketType = 0;
};
