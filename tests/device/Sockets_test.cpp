// The socket layer: addresses, helpers, datagram and stream links on
// loopback, the beacon sender and reader.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/device/CSocketClient.h"
#include "engine/device/CSocketComm.h"
#include "engine/device/CSocketManager.h"
#include "engine/device/CSocketServer.h"
#include "engine/device/ScanReader.h"
#include "engine/device/ScanSender.h"
#include "engine/device/WHEmulator.h"
#include "tests/device/LinkFixture.h"

namespace {

// Records the events of a link's data hook.
struct EventLog {
  // Hook, Count and Data all take this lock, so the test thread can poll while a link's side
  // appends events.
  std::mutex m;
  // Each entry pairs an event code with its own copy of the payload bytes.
  std::vector<std::pair<s32, std::vector<u8>>> events;

  // Static so it fits the data-hook signature; user is the EventLog given to SetDataHook, and each
  // call appends one entry under the lock.
  static void Hook(s32 event, const void* data, s32 length, void* user) {
    EventLog* log = static_cast<EventLog*>(user);
    std::lock_guard<std::mutex> hold(log->m);
    std::vector<u8> bytes;
    // Null data or a length of 0 or less records an empty byte vector, so payload-free events such
    // as CONNECTED still count.
    if (data && length > 0) bytes.assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + length);
    log->events.emplace_back(event, bytes);
  }
  // Counts entries whose code equals event; for example two CONNECTED hooks give 2 whatever their
  // payloads.
  size_t Count(s32 event) {
    std::lock_guard<std::mutex> hold(m);
    size_t n = 0;
    for (auto& e : events) n += e.first == event;
    return n;
  }
  // Only DATA payloads, in arrival order; tests wait on its size and compare against its front or
  // back.
  std::vector<std::vector<u8>> Data() {
    std::lock_guard<std::mutex> hold(m);
    std::vector<std::vector<u8>> out;
    for (auto& e : events)
      if (e.first == SOCKET_EVENT_DATA) out.push_back(e.second);
    return out;
  }
};

// Parses dotted text into the network-order value held in in_addr, the form SockAddrIn::Make and
// addressNet use; only called with valid literals.
u32 Dotted(const char* text) {
  in_addr a;
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

}  // namespace

TEST(SockAddrIn, EqualityIgnoresTheZeroBytesAndOrderIsBytewise) {
  SockAddrIn a = SockAddrIn::Make(Dotted("10.0.0.1"), 31313);
  SockAddrIn b = a;
  // Only padding changes, so the two still compare equal.
  b.zero[3] = 7;
  EXPECT_TRUE(a == b);
  EXPECT_EQ(31313, a.Port());
  SockAddrIn c = SockAddrIn::Make(Dotted("10.0.0.2"), 31313);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(c < a);
  // The port (network order) comes before the address.
  EXPECT_TRUE(SockAddrIn::Make(Dotted("10.0.0.9"), 0x0100) < SockAddrIn::Make(Dotted("10.0.0.1"), 0x0200));
  // A default-constructed address counts as null.
  EXPECT_TRUE(SockAddrIn().IsNull());
}

TEST(SocketManager, HelpersAndTheirErrorNumbers) {
  // Out-of-range numbers (65536, 123456), the empty text, null and an unknown service name all
  // give port 0.
  struct PortCase {
    const char* text;
    u16 port;
  } ports[] = {{"21212", 21212}, {"0", 0}, {"65535", 65535}, {"65536", 0}, {"123456", 0},
               {"", 0},          {nullptr, 0}, {"no-such-service-here", 0}};
  for (const PortCase& c : ports) EXPECT_EQ(c.port, CSocketManager::PortFromString(c.text)) << (c.text ? c.text : "null");

  u32 address = 0;
  // The broadcast literal yields INADDR_BROADCAST in network order, not a failure.
  ASSERT_TRUE(CSocketManager::HostAddress("255.255.255.255", &address));
  EXPECT_EQ(htonl(INADDR_BROADCAST), address);
  ASSERT_TRUE(CSocketManager::HostAddress("192.168.1.173", &address));
  EXPECT_EQ(Dotted("192.168.1.173"), address);
  char text[32];
  // FormatAddress turns the network-order value back into the same dotted text.
  CSocketManager::FormatAddress(address, text, sizeof text);
  EXPECT_STREQ("192.168.1.173", text);

  // Bad calls return false and leave a specific code in GetLastError: null buffer, then a one-byte
  // buffer with no room for a non-empty name.
  EXPECT_FALSE(CSocketManager::LocalHostName(nullptr, 10));
  EXPECT_EQ(static_cast<u32>(SOCKET_ERROR_BAD_ARGUMENTS), CSocketManager::GetLastError());
  char tiny[1];
  EXPECT_FALSE(CSocketManager::LocalHostName(tiny, sizeof tiny));
  EXPECT_EQ(static_cast<u32>(SOCKET_ERROR_BUFFER_TOO_SMALL), CSocketManager::GetLastError());
  char name[256];
  EXPECT_TRUE(CSocketManager::LocalHostName(name, sizeof name));
  EXPECT_GT(std::strlen(name), 0u);
  EXPECT_EQ(1, CSocketManager::Initialize());
  EXPECT_TRUE(CSocketManager::Cleanup());
}

TEST(SocketManager, AdvertisedAddressIsConfiguredOrTheSourceTowardTheBroadcastHost) {
  LoopbackSettings loopback;
  // A copy of the current settings is edited and reapplied; SetSettings(nullptr) at the end
  // restores the defaults for later tests.
  SocketSettings s = CSocketManager::GetSettings();
  // Configured: as it is.
  std::snprintf(s.advertisedHost, sizeof s.advertisedHost, "10.1.2.3");
  CSocketManager::SetSettings(&s);
  EXPECT_EQ(Dotted("10.1.2.3"), CSocketManager::AdvertisedAddress());
  // Else the interface.
  s.advertisedHost[0] = 0;
  std::snprintf(s.interfaceHost, sizeof s.interfaceHost, "127.0.0.1");
  CSocketManager::SetSettings(&s);
  EXPECT_EQ(Dotted("127.0.0.1"), CSocketManager::AdvertisedAddress());
  // Sockets bind the configured interface, else any.
  {
    CSocketLink bound;
    // Service "0" binds a port the system picks; the bound address follows the interface setting.
    ASSERT_TRUE(bound.CreateSocket("0", AF_INET, SOCKET_DATAGRAM, 100, 0));
    EXPECT_EQ(Dotted("127.0.0.1"), bound.GetLocalAddress().addressNet);
  }
  // Else the address the system sends from toward the broadcast host, not
  // whatever the host name resolves to (127.0.1.1 on Debian).
  s.interfaceHost[0] = 0;
  std::snprintf(s.broadcastHost, sizeof s.broadcastHost, "127.0.0.1");
  CSocketManager::SetSettings(&s);
  EXPECT_EQ(Dotted("127.0.0.1"), CSocketManager::AdvertisedAddress());
  {
    CSocketLink bound;
    ASSERT_TRUE(bound.CreateSocket("0", AF_INET, SOCKET_DATAGRAM, 100, 0));
    // Without an interface host, sockets bind the any-address.
    EXPECT_EQ(htonl(INADDR_ANY), bound.GetLocalAddress().addressNet);
  }
  // Defaults come back.
  CSocketManager::SetSettings(nullptr);
  EXPECT_STREQ("21212", CSocketManager::GetSettings().scanPort);
  EXPECT_STREQ("31313", CSocketManager::GetSettings().dataPort);
  EXPECT_STREQ("255.255.255.255", CSocketManager::GetSettings().broadcastHost);
}

TEST(SocketComm, DatagramServerListsPeersAndAnswersThem) {
  LoopbackSettings loopback;
  EventLog serverLog, clientLog;
  CSocketServer server(SOCKET_SERVER_DATAGRAM, "0");
  server.GetCurrent()->SetDataHook(&EventLog::Hook, &serverLog);
  ASSERT_TRUE(server.Listen(true, 100));
  // Read after Listen, since service "0" only gets a real port once bound.
  const u16 port = server.GetLocalPort();
  ASSERT_NE(0, port);
  // Not listed yet: no reply goes anywhere.
  EXPECT_EQ(0, server.SendJoinReply(0xAD, SockAddrIn::Make(htonl(INADDR_LOOPBACK), 9)));

  // Points the client's data port at the port the server actually got.
  LoopbackSettings::SetDataPort(port);
  CSocketClient client(SOCKET_CLIENT_DATAGRAM, CSocketManager::GetSettings().dataPort);
  client.Link().SetDataHook(&EventLog::Hook, &clientLog);
  // ConnectTo sends 0x42 as a first datagram, which the server reports as one CONNECTED and one
  // DATA event.
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", 0x42, 100));
  // Events arrive asynchronously, so each check polls with WaitFor instead of reading once.
  ASSERT_TRUE(WaitFor([&] { return serverLog.Data().size() == 1; }));
  EXPECT_EQ(1u, serverLog.Count(SOCKET_EVENT_CONNECTED));
  EXPECT_EQ(std::vector<u8>{0x42}, serverLog.Data()[0]);
  EXPECT_EQ(1, server.ConnectedCount());
  // The sender is the client's own port.
  const SockAddrIn sender = server.GetCurrent()->GetLastSender();
  EXPECT_EQ(client.Link().GetLocalAddress().Port(), sender.Port());

  // A second datagram from the same peer lists nothing new.
  const u8 more[3] = {1, 2, 3};
  // Send returns 1 here, not the 3 bytes written.
  EXPECT_EQ(1, client.Send(more, sizeof more));
  ASSERT_TRUE(WaitFor([&] { return serverLog.Data().size() == 2; }));
  EXPECT_EQ(1u, serverLog.Count(SOCKET_EVENT_CONNECTED));

  // The server's datagrams reach every listed peer, unprefixed.
  const u8 hello[5] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(1, server.Send(hello, sizeof hello));
  ASSERT_TRUE(WaitFor([&] { return clientLog.Data().size() == 1; }));
  EXPECT_EQ(std::vector<u8>(hello, hello + 5), clientLog.Data()[0]);

  // A join reply carries the index stored with the peer.
  ASSERT_TRUE(server.GetCurrent()->SetAddressIndex(sender, 4));
  EXPECT_EQ(1, server.SendJoinReply(0xAD, sender));
  ASSERT_TRUE(WaitFor([&] { return clientLog.Data().size() == 2; }));
  EXPECT_EQ((std::vector<u8>{0xAD, 4}), clientLog.Data()[1]);

  client.Close();
  server.CloseAll();
  EXPECT_FALSE(client.IsOpen());
  EXPECT_EQ(0, server.ConnectedCount());
}

TEST(SocketComm, DatagramsOfAnySizeArriveWhole) {
  LoopbackSettings loopback;
  EventLog log;
  RawUdp peer;
  LoopbackSettings::SetDataPort(peer.Port());
  CSocketClient connected(SOCKET_CLIENT_DATAGRAM, CSocketManager::GetSettings().dataPort);
  connected.Link().SetDataHook(&EventLog::Hook, &log);
  // The peer receives the 0xAD first datagram and learns the client's port from it, which is where
  // it then sends.
  ASSERT_TRUE(connected.ConnectTo("127.0.0.1", 0xAD, 100));
  std::vector<u8> first;
  u16 clientPort = 0;
  ASSERT_TRUE(peer.Receive(&first, 10000, &clientPort));
  EXPECT_EQ(std::vector<u8>{0xAD}, first);

  // 260 bytes and more used to fail the read and end the link.
  const size_t sizes[] = {1, 259, 260, 261, 276, 1000, 65507};
  // Sizes range from 1 byte to 65507, the largest IPv4 UDP payload, with several around 260.
  for (size_t size : sizes) {
    std::vector<u8> bytes(size);
    // The pattern depends on size, so a payload of one size cannot pass for another: for 259, byte
    // 1 is (7 + 259) & 0xFF = 10.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<u8>(i * 7 + size);
    ASSERT_TRUE(peer.SendTo(clientPort, bytes)) << size;
    ASSERT_TRUE(WaitFor([&] { return !log.Data().empty() && log.Data().back().size() == size; })) << size;
    EXPECT_EQ(bytes, log.Data().back()) << size;
  }
  // No size ended the link.
  EXPECT_EQ(0u, log.Count(SOCKET_EVENT_DISCONNECTED));
  EXPECT_TRUE(connected.IsOpen());
}

TEST(SocketComm, SmartAddressingReportsAnAddressOnlyDatagramAsEmpty) {
  LoopbackSettings loopback;
  EventLog log;
  CSocketLink link;
  // Set before the socket exists; once the reader runs the flag is refused.
  ASSERT_TRUE(link.SetSmartAddressing(true));
  link.SetDataHook(&EventLog::Hook, &log);
  ASSERT_TRUE(link.CreateSocket("0", AF_INET, SOCKET_DATAGRAM, 100, 0));
  ASSERT_TRUE(link.WatchComm());
  // Flags are fixed while the reader runs.
  EXPECT_FALSE(link.SetSmartAddressing(false));
  const u16 port = link.GetLocalAddress().Port();
  RawUdp peer;
  // An empty datagram carries only the sender's address, reported as one EMPTY event and no DATA
  // entry.
  ASSERT_TRUE(peer.SendTo(port, {}));
  ASSERT_TRUE(WaitFor([&] { return log.Count(SOCKET_EVENT_EMPTY) == 1; }));
  EXPECT_EQ(0u, log.Data().size());
  ASSERT_TRUE(peer.SendTo(port, {9, 8}));
  ASSERT_TRUE(WaitFor([&] { return log.Data().size() == 1; }));
  // The data hook gets the bytes after the address; the address is kept.
  EXPECT_EQ((std::vector<u8>{9, 8}), log.Data()[0]);
  EXPECT_EQ(peer.Port(), link.GetLastSender().Port());

  // A smart-addressed write takes its destination from its first 16 bytes.
  u8 out[16 + 3];
  // The first 16 bytes are the destination address; WriteComm returns 3, the payload bytes after
  // it.
  SockAddrIn to = SockAddrIn::Make(htonl(INADDR_LOOPBACK), peer.Port());
  std::memcpy(out, &to, 16);
  out[16] = 'a';
  out[17] = 'b';
  out[18] = 'c';
  EXPECT_EQ(3, link.WriteComm(out, sizeof out, 100));
  std::vector<u8> got;
  ASSERT_TRUE(peer.Receive(&got));
  EXPECT_EQ((std::vector<u8>{'a', 'b', 'c'}), got);
  // Shorter than its address: refused with our own error number.
  EXPECT_EQ(-1, link.WriteComm(out, 15, 100));
  EXPECT_EQ(static_cast<u32>(SOCKET_ERROR_BAD_USER_BUFFER), CSocketManager::GetLastError());
  // StopComm(true) closes the socket and joins the reader thread, both checked below.
  link.StopComm(true);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(link.HasThread());
}

TEST(SocketComm, StopJoinsAReaderWaitingWithoutATimeOut) {
  LoopbackSettings loopback;
  // Baseline thread count; matching it after three rounds shows each reader was joined despite the
  // infinite wait.
  const int before = SettledThreadCount();
  for (int round = 0; round < 3; ++round) {
    CSocketLink link;
    ASSERT_TRUE(link.CreateSocket("0", AF_INET, SOCKET_DATAGRAM, SOCKET_INFINITE, 0));
    ASSERT_TRUE(link.WatchComm());
    // A second watcher and a second socket on an open link are both refused.
    EXPECT_FALSE(link.WatchComm());
    EXPECT_FALSE(link.CreateSocket("0", AF_INET, SOCKET_DATAGRAM, 100, 0));
    link.StopComm(true);
    EXPECT_FALSE(link.HasThread());
    EXPECT_FALSE(link.IsOpen());
    // Writing on a stopped link returns 0.
    EXPECT_EQ(0, link.WriteComm("x", 1, 100));
  }
  EXPECT_EQ(before, ThreadCount());
}

TEST(SocketComm, StreamServerTakesAConnectionAndListensAgain) {
  LoopbackSettings loopback;
  EventLog serverLog, clientLog;
  CSocketServer server(SOCKET_SERVER_STREAM, "0");
  // Hooks go on every slot because the accepted connection ends up in a slot other than the
  // listening one.
  for (s32 i = 0; i < CSocketServer::kSlots; ++i) server.GetSlot(i)->SetDataHook(&EventLog::Hook, &serverLog);
  ASSERT_TRUE(server.Listen(true, 100));
  CSocketLink* listening = server.GetCurrent();
  const u16 port = server.GetLocalPort();
  LoopbackSettings::SetDataPort(port);
  CSocketClient client(SOCKET_CLIENT_STREAM, CSocketManager::GetSettings().dataPort);
  client.Link().SetDataHook(&EventLog::Hook, &clientLog);
  ASSERT_TRUE(client.ConnectTo("127.0.0.1", 0, 100));
  // Connected once slot 0 is the last connected and the current slot has moved off the listening
  // one.
  ASSERT_TRUE(WaitFor([&] { return server.GetLastConnected() == 0 && server.GetCurrent() != listening; }));
  EXPECT_EQ(1, server.ConnectedCount());
  EXPECT_NE(nullptr, server.GetCurrent());

  const u8 ping[4] = {'p', 'i', 'n', 'g'};
  EXPECT_EQ(1, client.Send(ping, sizeof ping));
  ASSERT_TRUE(WaitFor([&] { return serverLog.Data().size() == 1; }));
  EXPECT_EQ(std::vector<u8>(ping, ping + 4), serverLog.Data()[0]);
  // Sends go to the connection, never to the slot that listens.
  EXPECT_EQ(1, server.Send("pong", 4));
  ASSERT_TRUE(WaitFor([&] { return clientLog.Data().size() == 1; }));
  EXPECT_EQ((std::vector<u8>{'p', 'o', 'n', 'g'}), clientLog.Data()[0]);
  // On a stream link the address is not used and the reply carries index 1.
  EXPECT_EQ(1, server.SendJoinReply(0xAD, SockAddrIn()));
  ASSERT_TRUE(WaitFor([&] { return clientLog.Data().size() == 2; }));
  EXPECT_EQ((std::vector<u8>{0xAD, 1}), clientLog.Data()[1]);

  // The peer going away is a disconnection on the server's slot.
  client.Close();
  // The client closing shows up on the server as one DISCONNECTED event, with no error recorded.
  ASSERT_TRUE(WaitFor([&] { return serverLog.Count(SOCKET_EVENT_DISCONNECTED) == 1; }));
  EXPECT_EQ(0, server.GetLastError());
  server.CloseAll();
}

TEST(ScanSender, BeaconsGoFromAnEphemeralPortAndALaunchReplacesTheData) {
  LoopbackSettings loopback;
  RawUdp listener;
  LoopbackSettings::SetScanPort(listener.Port());
  // A 192-byte beacon, the size the reader accepts.
  std::vector<u8> beacon(192, 0x11);
  ScanSender sender;
  ASSERT_TRUE(sender.Launch(beacon.data(), static_cast<u32>(beacon.size())));
  std::vector<u8> got;
  u16 from = 0;
  // from is the sender's source port, compared with the scan port below.
  ASSERT_TRUE(listener.Receive(&got, 10000, &from));
  EXPECT_EQ(beacon, got);
  // The sender never holds the scan port itself.
  EXPECT_NE(listener.Port(), from);

  std::vector<u8> changed(192, 0x22);
  // Relaunching while running swaps the data; the wait skips beacons of the old data still
  // arriving.
  ASSERT_TRUE(sender.Launch(changed.data(), static_cast<u32>(changed.size())));
  EXPECT_TRUE(sender.IsRunning());
  ASSERT_TRUE(WaitFor([&] { return listener.Receive(&got, 2000) && got == changed; }));
  std::vector<u8> tooLong(257, 0);
  // 257 bytes is refused, while 192 was accepted.
  EXPECT_FALSE(sender.Launch(tooLong.data(), static_cast<u32>(tooLong.size())));
  EXPECT_TRUE(sender.Update(beacon.data(), static_cast<u32>(beacon.size())));
  sender.Stop();
  EXPECT_FALSE(sender.IsRunning());
  // At least the first and the changed beacon were sent.
  EXPECT_GE(sender.SentCount(), 2u);
  // A reader thread refreshing the beacon after the stop never restarts it.
  EXPECT_FALSE(sender.Update(beacon.data(), static_cast<u32>(beacon.size())));
  EXPECT_FALSE(sender.IsRunning());
}

namespace {
// Collects beacons handed to the reader's callback; the lock lets the test count while the reader
// appends.
struct Beacons {
  std::mutex m;
  std::vector<WHBeacon> seen;
  static void Found(const WHBeacon& b, void* user) {
    Beacons* self = static_cast<Beacons*>(user);
    std::lock_guard<std::mutex> hold(self->m);
    self->seen.push_back(b);
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(m);
    return seen.size();
  }
};
}  // namespace

TEST(ScanReader, OnlyBeaconsOfExactly192BytesFromTheFilteredParentPass) {
  LoopbackSettings loopback;
  Beacons found;
  ScanReader reader;
  // kAnyAddress sets no parent filter.
  ASSERT_TRUE(reader.Launch(ScanReader::kAnyAddress, &Beacons::Found, &found));
  ASSERT_NE(0, reader.GetLocalPort());
  WHBeacon beacon;
  std::memset(&beacon, 0, sizeof beacon);
  const u8 parent[4] = {10, 0, 0, 7};
  // The parent address goes in the first four bssid bytes, which the filter checks below.
  std::memcpy(beacon.bssid, parent, 4);
  // The wire form is the first 192 bytes of the struct.
  std::vector<u8> bytes(reinterpret_cast<u8*>(&beacon), reinterpret_cast<u8*>(&beacon) + 192);

  struct Case {
    s32 event;
    size_t size;
    bool passes;
  } cases[] = {{SOCKET_EVENT_DATA, 192, true},   {SOCKET_EVENT_DATA, 191, false},
               {SOCKET_EVENT_DATA, 193, false},  {SOCKET_EVENT_DATA, 0, false},
               {SOCKET_EVENT_EMPTY, 192, false}, {SOCKET_EVENT_CONNECTED, 192, false}};
  for (const Case& c : cases) {
    // Takes up to 192 beacon bytes, then pads with zeros to the case size: 193 gives the whole
    // beacon plus one zero byte.
    std::vector<u8> data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(c.size, 192)));
    data.resize(c.size, 0);
    const size_t before = found.Count();
    // Feeds the reader's receive handler directly with the reader as user data, bypassing the
    // socket.
    RecvInfo(c.event, data.empty() ? nullptr : data.data(), static_cast<s32>(c.size), &reader);
    EXPECT_EQ(before + (c.passes ? 1 : 0), found.Count()) << c.event << " " << c.size;
  }
  // With a filter only that parent's beacons pass.
  u32 other;
  // other holds the parent bytes in memory order; flipping one bit of it names a different parent,
  // which must filter the beacon out.
  std::memcpy(&other, parent, 4);
  ASSERT_TRUE(reader.Launch(other ^ 0x01000000u, &Beacons::Found, &found));
  size_t before = found.Count();
  RecvInfo(SOCKET_EVENT_DATA, bytes.data(), 192, &reader);
  EXPECT_EQ(before, found.Count());
  ASSERT_TRUE(reader.Launch(other, &Beacons::Found, &found));
  RecvInfo(SOCKET_EVENT_DATA, bytes.data(), 192, &reader);
  EXPECT_EQ(before + 1, found.Count());

  // Over the socket as well.
  RawUdp parentSocket;
  before = found.Count();
  // The 191-byte datagram goes first and must be dropped; only the 192-byte one adds a beacon.
  ASSERT_TRUE(parentSocket.SendTo(reader.GetLocalPort(), std::vector<u8>(191, 1)));
  ASSERT_TRUE(parentSocket.SendTo(reader.GetLocalPort(), bytes));
  ASSERT_TRUE(WaitFor([&] { return found.Count() == before + 1; }));
  reader.Stop();
  EXPECT_FALSE(reader.IsRunning());
}
