/*
 * Imitates the console's local wireless link over datagram sockets. A parent opens a datagram
 * server and announces itself with a beacon through the ScanSender. It gives each child that
 * connects the lowest free association id and merges each child's slot into the shared block. A
 * child connects to the address in the beacon, waits for its id, and copies every whole block the
 * parent sends. Socket reader threads enter through OnEventServer, OnEventChild and OnScan, which
 * lead to Receive and the parser for the node's role, while the game thread calls
 * InitTransferBuffer, then ParentConnect or ChildConnect, then StepDS once a frame, then End.
 * Fields the readers touch are accessed under lock, and callbacks are copied out under it and
 * called after it is released.
 */
#include "engine/device/WHEmulator.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/device/CSocketClient.h"
#include "engine/device/CSocketManager.h"
#include "engine/device/CSocketServer.h"
#include "engine/device/Input.h"
#include "engine/device/ScanReader.h"
#include "engine/device/ScanSender.h"

namespace {

// The process-wide sink for beat lines; null turns them off, and the atomic keeps a store and a
// load from tearing.
std::atomic<WHDebugLinePrinter> debugLinePrinter{nullptr};

// Nothing is formatted without a printer; longer lines are cut to 63 characters by snprintf, and
// the floats are widened to double for the %f conversions.
void PrintBeat(const char* format, f32 period, f32 countdown) {
  WHDebugLinePrinter printer = debugLinePrinter.load();
  if (!printer) return;
  char line[64];
  std::snprintf(line, sizeof line, format, static_cast<double>(period), static_cast<double>(countdown));
  printer(line);
}

// Even modes other than 255 are parent modes: 0, 2 and 4 give true; 1, 3, 5 and 255 give false.
bool IsParentMode(u8 mode) { return mode != WH_MODE_NONE && (mode & 1) == 0; }

void SleepMs(u32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Little-endian: the bytes {0x7A, 0xDA} read as 0xDA7A.
u16 ReadU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// The largest datagram payload IPv4 carries.
const u32 kMaxDatagramPayload = 65507;

}  // namespace

// The beacon starts all zero, so its name, ssid and reserved bytes are zero-filled and beaconValue
// is 0 until set.
WHEmulator::WHEmulator() : sender(new ScanSender()), reader(new ScanReader()) {
  std::memset(&myBss, 0, sizeof myBss);
}

WHEmulator::~WHEmulator() {
  Reset();
  // Whatever state was set by hand, no reader outlives the emulator.
  if (sockServer || sockClient || sender->IsRunning() || reader->IsRunning()) End();
  // The socket layer is stopped only if Init started it; the state ends at 0 either way.
  RMutexLock hold(lock);
  if (started) {
    CSocketManager::Cleanup();
    started = false;
  }
  state = WH_STATE_STOP;
  // The block is freed only after End has stopped every reader that could write into it.
  block.reset();
}

// Only the first successful call acts: callbacks cleared, socket layer started. A failed start
// gives state 10 and error 1 and leaves started false, so a later Init tries again.
bool WHEmulator::Init() {
  RMutexLock hold(lock);
  if (!started) {
    scanCallback = nullptr;
    scanUser = nullptr;
    eventCallback = nullptr;
    eventUser = nullptr;
    if (CSocketManager::Initialize()) {
      started = true;
      state = WH_STATE_IDLE;
      errorCode = WH_ERROR_NONE;
    } else {
      state = WH_STATE_FATAL;
      errorCode = WH_ERROR_SOCKET;
    }
  }
  return started;
}

// The state becomes 0 even when the socket layer was never started.
bool WHEmulator::Finalize() {
  RMutexLock hold(lock);
  if (started) {
    CSocketManager::Cleanup();
    started = false;
  }
  state = WH_STATE_STOP;
  return true;
}

void WHEmulator::SetError(u8 code) {
  RMutexLock hold(lock);
  errorCode = code;
  state = code == WH_ERROR_SOCKET ? WH_STATE_FATAL : WH_STATE_ERROR;
}

// Example: slot size 8 and 4 nodes give largestId 3 and totalSize 36; slots begin at 0, 8, 16 and
// 24, and bytes 32..35 stay zero. The product is taken in u64 so it cannot wrap; with 16 nodes the
// largest even slot that fits a datagram is 4092 bytes.
bool WHEmulator::InitTransferBuffer(u32 size, u32 nodeCount) {
  R_GUARD_V_MSG(size > 0 && (size & 1) == 0, false, "WHEmulator::InitTransferBuffer() size MUST be 16 bit aligned");
  R_GUARD_V_MSG(nodeCount >= 2 && nodeCount <= WH_MAX_CHILD_ID + 1, false,
                "WHEmulator::InitTransferBuffer() node count %u out of range", nodeCount);
  // A whole block must fit one datagram.
  R_GUARD_V_MSG(static_cast<u64>(size) * nodeCount + 4 + WH_FRAME_HEADER <= kMaxDatagramPayload, false,
                "WHEmulator::InitTransferBuffer() block too large for a datagram");
  RMutexLock hold(lock);
  // The readers index the block by slotSize, so the layout may not change while a socket exists.
  R_GUARD_V_MSG(!sockServer && !sockClient, false, "WHEmulator::InitTransferBuffer() while connected");
  largestId = nodeCount - 1;
  slotSize = size;
  totalSize = size * nodeCount + 4;
  // The value-initialised array is all zero, and no slot counts as received for the new layout.
  block.reset(new u8[totalSize]());
  receivedBmp = 0;
  return true;
}

// All 112 bytes are cleared first so a shorter description leaves no bytes of an older one.
bool WHEmulator::SetUserGameInfo(const void* bytes, u32 length) {
  R_GUARD_V_MSG(length <= WH_MAX_USER_GAME_INFO, false, "WHEmulator::SetUserGameInfo() length %u above 112", length);
  R_GUARD_V_MSG(bytes != nullptr || length == 0, false, "WHEmulator::SetUserGameInfo() null bytes with a length");
  RMutexLock hold(lock);
  std::memset(myBss.userGameInfo, 0, sizeof myBss.userGameInfo);
  if (length) std::memcpy(myBss.userGameInfo, bytes, length);
  myBss.userGameInfoLength = static_cast<u8>(length);
  return true;
}

// Null bytes count as length 0, which clears the ssid.
void WHEmulator::SetSsid(const void* bytes, u32 length) {
  if (!bytes) length = 0;
  if (length > WH_MAX_SSID) length = WH_MAX_SSID;
  RMutexLock hold(lock);
  std::memset(myBss.ssid, 0, sizeof myBss.ssid);
  if (length) std::memcpy(myBss.ssid, bytes, length);
  myBss.ssidLength = static_cast<u16>(length);
}

void WHEmulator::SetBeaconValue(u32 value) {
  RMutexLock hold(lock);
  myBss.beaconValue = value;
}

// The limit is largestId, or 15 before any block exists, capped at 15. Example: 4 nodes give
// largestId 3, so the beacon says accepting while fewer than 3 children are joined.
void WHEmulator::RefreshAccepting() {
  // Under the lock: room for one more child.
  u32 limit = largestId ? largestId : WH_MAX_CHILD_ID;
  if (limit > WH_MAX_CHILD_ID) limit = WH_MAX_CHILD_ID;
  if (childCount < limit)
    myBss.flags = static_cast<u8>(myBss.flags | WH_BEACON_ACCEPTING);
  else
    myBss.flags = static_cast<u8>(myBss.flags & ~WH_BEACON_ACCEPTING);
}

// The sender is given a snapshot taken under the lock, and the lock is released before Launch or
// Stop runs.
void WHEmulator::UpdateBeacon(bool on) {
  WHBeacon copy;
  {
    RMutexLock hold(lock);
    RefreshAccepting();
    copy = myBss;
  }
  if (on)
    sender->Launch(&copy, sizeof copy);
  else
    sender->Stop();
}

WHBeacon WHEmulator::GetBeacon() {
  RMutexLock hold(lock);
  return myBss;
}

// Runs on the ScanReader's thread; the callback pair is copied under the lock and called outside
// it.
void WHEmulator::OnScan(const WHBeacon& beacon, void* self) {
  WHEmulator* me = static_cast<WHEmulator*>(self);
  WHScanCallback callback;
  void* user;
  {
    RMutexLock hold(me->lock);
    callback = me->scanCallback;
    user = me->scanUser;
  }
  if (callback) callback(beacon, user);
}

// A call while already scanning returns true and keeps the earlier callback. If the reader cannot
// start, SetError moves the state from scanning to 10.
bool WHEmulator::StartScan(WHScanCallback callback, void* user, u32 filterNet) {
  {
    RMutexLock hold(lock);
    if (state == WH_STATE_SCANNING) return true;
    scanCallback = callback;
    scanUser = user;
    state = WH_STATE_SCANNING;
  }
  if (!reader->Launch(filterNet, &WHEmulator::OnScan, this)) {
    SetError(WH_ERROR_SOCKET);
    return false;
  }
  return true;
}

// The reader is stopped outside the lock; 0 means no scan was running and nothing changed.
s32 WHEmulator::EndScan() {
  {
    RMutexLock hold(lock);
    if (state != WH_STATE_SCANNING) return 0;
  }
  reader->Stop();
  RMutexLock hold(lock);
  state = WH_STATE_IDLE;
  return 1;
}

// Bit 0 of connectedBmp stands for the parent itself, so 1 means no child is joined and ids are
// counted from bit 1.
s32 WHEmulator::ParentConnect(u8 mode) {
  R_GUARD_V_MSG(IsParentMode(mode), 0,
                "WHEmulator::ParentConnect() Connection mode failed! This is a PARENT, not a CHILD");
  {
    RMutexLock hold(lock);
    connectMode = mode;
    childCount = 0;
    connectedBmp = 1;
    receivedBmp = 0;
    myID = 0;
  }
  const SocketSettings settings = CSocketManager::GetSettings();
  // The server is created once and reused across connects; a failed Listen discards it so the next
  // attempt builds a new one.
  if (!sockServer) {
    sockServer.reset(new CSocketServer(SOCKET_SERVER_DATAGRAM, settings.dataPort));
    sockServer->GetCurrent()->SetDataHook(&WHEmulator::OnEventServer, this);
  }
  if (!sockServer->Listen(false, 100)) {
    sockServer->CloseAll();
    sockServer.reset();
    LogWarning(LOG_ENGINE, "WHEmulator::ParentConnect() Cannot create connection! (port %s, error %u)",
               settings.dataPort, CSocketManager::GetLastError());
    SetError(WH_ERROR_SOCKET);
    return 0;
  }
  char name[256] = {};
  // Without a host name the beacon says "parent".
  if (!CSocketManager::LocalHostName(name, sizeof name)) std::snprintf(name, sizeof name, "parent");
  const u32 address = CSocketManager::AdvertisedAddress();
  {
    RMutexLock hold(lock);
    // The beacon carries the first 30 bytes of the host name.
    std::memset(myBss.hostName, 0, sizeof myBss.hostName);
    std::memcpy(myBss.hostName, name, strnlen(name, 30));
    // The address is copied byte for byte as AdvertisedAddress stores it, which ChildConnect reads
    // back the same way.
    std::memcpy(myBss.bssid, &address, sizeof address);
  }
  UpdateBeacon(true);
  RMutexLock hold(lock);
  // Mode 4 gives state 5, mode 2 gives state 6, mode 0 gives state 4.
  state = mode == WH_MODE_PARENT_DS ? WH_STATE_CONNECTED_DS
          : mode == WH_MODE_PARENT_MP ? WH_STATE_CONNECTED_MP
                                      : WH_STATE_CONNECTED;
  return 1;
}

s32 WHEmulator::ChildConnect(u8 mode, const WHBeacon& parent) {
  R_GUARD_V_MSG(mode != WH_MODE_NONE && (mode & 1) == 1, 0,
                "WHEmulator::ChildConnect() Connection mode failed! This is a CHILD, not a PARENT");
  {
    RMutexLock hold(lock);
    connectMode = mode;
    // 255 means no id yet; ReceiveAsChild replaces it when the parent's join reply arrives.
    myID = 255;
  }
  const SocketSettings settings = CSocketManager::GetSettings();
  if (!sockClient) {
    sockClient.reset(new CSocketClient(SOCKET_CLIENT_DATAGRAM, settings.dataPort));
    sockClient->Link().SetDataHook(&WHEmulator::OnEventChild, this);
  }
  char host[32];
  u32 address;
  std::memcpy(&address, parent.bssid, sizeof address);
  CSocketManager::FormatAddress(address, host, sizeof host);
  // ConnectTo is given the join byte, so round 0 below only waits; a failure here leaves state 8
  // and error 1.
  if (!sockClient->ConnectTo(host, WH_JOIN_BYTE, 100)) {
    sockClient->Close();
    sockClient.reset();
    LogWarning(LOG_ENGINE, "WHEmulator::ChildConnect() cannot reach %s:%s (error %u)", host, settings.dataPort,
               CSocketManager::GetLastError());
    RMutexLock hold(lock);
    errorCode = WH_ERROR_SOCKET;
    state = WH_STATE_CONNECT_FAILED;
    return 0;
  }
  {
    RMutexLock hold(lock);
    state = WH_STATE_CONNECTED;
  }
  const u8 join = WH_JOIN_BYTE;
  bool joined = false;
  // Rounds 1..10 resend the join byte; each round polls the id every 5 ms for up to 500 ms of
  // sleeping, so a child waits about 5.5 s before error 11.
  for (int round = 0; round < 11 && !joined; ++round) {
    if (round > 0) sockClient->Send(&join, 1);
    for (u32 waited = 0; waited < 500 && !joined; waited += 5) {
      joined = GetMyID() != 255;
      if (!joined) SleepMs(5);
    }
  }
  RMutexLock hold(lock);
  if (!joined) {
    errorCode = WH_ERROR_NO_ID;
    state = WH_STATE_ERROR;
    return 0;
  }
  // Mode 1 stays in state 4.
  if (mode == WH_MODE_CHILD_DS)
    state = WH_STATE_CONNECTED_DS;
  else if (mode == WH_MODE_CHILD_MP)
    state = WH_STATE_CONNECTED_MP;
  return 1;
}

void WHEmulator::Notify(u16 code, u16 aid) {
  WHEventCallback callback;
  void* user;
  {
    RMutexLock hold(lock);
    callback = eventCallback;
    user = eventUser;
  }
  if (!callback) return;
  // The record carries its size 8, the event code and the child's id.
  WHEvent event = {8, code, aid};
  callback(event, user);
}

void WHEmulator::AddChild(const SockAddrIndexed& entry) {
  u32 id = 0;
  WHBeacon copy;
  {
    RMutexLock hold(lock);
    u32 limit = largestId ? largestId : WH_MAX_CHILD_ID;
    if (limit > WH_MAX_CHILD_ID) limit = WH_MAX_CHILD_ID;
    // The lowest free id wins: with connectedBmp 0b1011 (the parent, ids 1 and 3) the child gets
    // id 2.
    for (u32 k = 1; k <= limit && !id; ++k)
      if (!(connectedBmp & (1u << k))) id = k;
    if (!id) {
      LogWarning(LOG_ENGINE, "WHEmulator: no free association id, a child stays out");
      return;
    }
    connectedBmp |= 1u << id;
    ++childCount;
    RefreshAccepting();
    copy = myBss;
  }
  CSocketServer* server = sockServer.get();
  // Ties the child's address to its id, which ReceiveAsParent checks before it accepts that
  // child's frames.
  if (server && server->GetCurrent()) server->GetCurrent()->SetAddressIndex(entry.address, static_cast<s32>(id));
  // The beacon is refreshed so the accepting flag clears once the last free id is taken.
  sender->Update(&copy, sizeof copy);
  Notify(WH_EVENT_JOINED, static_cast<u16>(id));
}

void WHEmulator::RemoveChild(const SockAddrIndexed* entry) {
  // Null entries, ids outside 1..15 and ids not joined are ignored, so a repeated disconnect
  // notifies only once.
  if (!entry || entry->index < 1 || entry->index > static_cast<s32>(WH_MAX_CHILD_ID)) return;
  const u32 id = static_cast<u32>(entry->index);
  WHBeacon copy;
  {
    RMutexLock hold(lock);
    if (!(connectedBmp & (1u << id))) return;
    connectedBmp &= ~(1u << id);
    // The leaving child's slot no longer counts as received in this beat.
    receivedBmp &= ~(1u << id);
    if (childCount) --childCount;
    RefreshAccepting();
    copy = myBss;
  }
  sender->Update(&copy, sizeof copy);
  Notify(WH_EVENT_LEFT, static_cast<u16>(id));
}

void WHEmulator::OnEventServer(s32 event, const void* data, s32 length, void* self) {
  WHEmulator* me = static_cast<WHEmulator*>(self);
  if (!me) {
    LogWarning(LOG_ENGINE, "OnEventServerScan() Undefined 'me' parameter!");
    return;
  }
  // The payload is taken as an address entry only when its length is exactly one SockAddrIndexed;
  // otherwise a connect adds no child and a disconnect is ignored by RemoveChild.
  const SockAddrIndexed* entry =
      data && length == static_cast<s32>(sizeof(SockAddrIndexed)) ? static_cast<const SockAddrIndexed*>(data) : nullptr;
  switch (event) {
    case SOCKET_EVENT_CONNECTED:
      if (entry) me->AddChild(*entry);
      break;
    case SOCKET_EVENT_ACCEPT_FAILED:
      me->Notify(WH_EVENT_SOCKET_ERROR, 0);
      break;
    case SOCKET_EVENT_EMPTY:
      LogWarning(LOG_ENGINE, "OnEventServer() Zero Length Message");
      break;
    case SOCKET_EVENT_DISCONNECTED:
      me->RemoveChild(entry);
      break;
    case SOCKET_EVENT_DATA: {
      SockAddrIn from;
      CSocketServer* server = me->sockServer.get();
      // With no current link the sender stays null, and ReceiveAsParent then drops join and leave
      // bytes.
      if (server && server->GetCurrent()) from = server->GetCurrent()->GetLastSender();
      me->Receive(static_cast<const u8*>(data), length, from.IsNull() ? nullptr : &from);
      break;
    }
    default:
      LogWarning(LOG_ENGINE, "OnEventServer() Unknown Socket event %d", event);
  }
}

void WHEmulator::OnEventChild(s32 event, const void* data, s32 length, void* self) {
  WHEmulator* me = static_cast<WHEmulator*>(self);
  if (!me) {
    LogWarning(LOG_ENGINE, "OnDataChild() Undefined 'me' parameter!");
    return;
  }
  switch (event) {
    case SOCKET_EVENT_DATA:
      me->Receive(static_cast<const u8*>(data), length);
      break;
    case SOCKET_EVENT_EMPTY:
      LogWarning(LOG_ENGINE, "OnEventChild() Zero Length Message");
      // An empty message and a closed link both end as error 16 in state 9.
      me->SetError(WH_ERROR_LINK_LOST);
      break;
    case SOCKET_EVENT_DISCONNECTED:
      me->SetError(WH_ERROR_LINK_LOST);
      break;
    default:
      LogWarning(LOG_ENGINE, "OnEventChild() Unknown Socket event %d", event);
  }
}

void WHEmulator::Receive(const u8* data, s32 length, const SockAddrIn* from) {
  if (!data || length <= 0) return;
  // The role comes from the connect mode alone, so SetConnectMode is enough to pick a parser.
  if (ImServer())
    ReceiveAsParent(data, length, from);
  else
    ReceiveAsChild(data, length);
}

void WHEmulator::ReceiveAsParent(const u8* data, s32 length, const SockAddrIn* from) {
  CSocketServer* server = sockServer.get();
  // One-byte datagrams are join or leave requests; a join is answered with the child's id by
  // SendJoinReply.
  if (length == 1) {
    if (!server || !from) return;
    if (data[0] == WH_JOIN_BYTE)
      server->SendJoinReply(WH_JOIN_BYTE, *from);
    else if (data[0] == WH_LEAVE_BYTE && server->GetCurrent())
      server->GetCurrent()->RemoveAddress(*from);
    return;
  }
  if (length < static_cast<s32>(WH_FRAME_HEADER) + 1 || ReadU16(data) != WH_FRAME_MARKER) return;
  const u32 n = ReadU16(data + 2);
  // A child's frame carries one id byte after the payload: with slot size 8 the datagram is 13
  // bytes, n is 8 and the id sits at offset 12.
  if (static_cast<u32>(length) != WH_FRAME_HEADER + n + 1) return;
  const u32 id = data[WH_FRAME_HEADER + n];
  // A known sender may only fill its own slot.
  if (server && from && server->GetCurrent()) {
    SockAddrIndexed entry;
    if (!server->GetCurrent()->FindAddress(*from, &entry) || entry.index != static_cast<s32>(id)) return;
  }
  RMutexLock hold(lock);
  // Only a frame of exactly one slot for an id in 1..largestId reaches the block.
  if (!block || n != slotSize || id < 1 || id > largestId || id > WH_MAX_CHILD_ID) return;
  // Each slot is taken once per beat; StepDS clears receivedBmp when the parent sends the block.
  if (receivedBmp & (1u << id)) return;  // this beat's slot already arrived
  std::memcpy(block.get() + id * slotSize, data + WH_FRAME_HEADER, n);
  receivedBmp |= 1u << id;
  framesReceived.fetch_add(1);
}

void WHEmulator::ReceiveAsChild(const u8* data, s32 length) {
  RMutexLock hold(lock);
  if (length == 2 && data[0] == WH_JOIN_BYTE) {
    // Only the first reply in 1..15 is taken; later replies cannot change an assigned id.
    if (myID == 255 && data[1] >= 1 && data[1] <= WH_MAX_CHILD_ID) myID = data[1];
    return;
  }
  if (length < static_cast<s32>(WH_FRAME_HEADER) || ReadU16(data) != WH_FRAME_MARKER) return;
  const u32 n = ReadU16(data + 2);
  // The parent's frame has no id byte and must hold the whole block: a 36-byte block comes as a
  // 40-byte datagram.
  if (!block || n != totalSize || static_cast<u32>(length) != WH_FRAME_HEADER + n) return;
  // The whole block is overwritten, this child's own slot included.
  std::memcpy(block.get(), data + WH_FRAME_HEADER, n);
  framesReceived.fetch_add(1);
}

// Under the lock: the frame header and payload into sendBuffer, with the
// id byte for a child. Returns the frame's length.
u32 WHEmulator::BuildFrame(const void* payload, u32 length, bool withId) {
  sendBuffer.resize(WH_FRAME_HEADER + length + (withId ? 1 : 0));
  u8* frame = sendBuffer.data();
  frame[0] = static_cast<u8>(WH_FRAME_MARKER & 0xFF);
  frame[1] = static_cast<u8>(WH_FRAME_MARKER >> 8);
  // Only the low 16 bits of length are written; Send refuses longer payloads and
  // InitTransferBuffer keeps totalSize below a datagram.
  frame[2] = static_cast<u8>(length & 0xFF);
  frame[3] = static_cast<u8>(length >> 8);
  std::memcpy(frame + WH_FRAME_HEADER, payload, length);
  // For a child this is the id assigned by the parent, which ReceiveAsParent compares with the
  // sender's recorded id.
  if (withId) frame[WH_FRAME_HEADER + length] = myID;
  return static_cast<u32>(sendBuffer.size());
}

// The frame in sendBuffer to the children (parent) or the parent (child).
bool WHEmulator::SendFrame(bool parent) {
  const u32 n = static_cast<u32>(sendBuffer.size());
  // sendBuffer is read without the lock, as only the game thread builds and sends frames; only a
  // Send result of 1 counts as sent.
  const bool sent = parent ? sockServer && sockServer->Send(sendBuffer.data(), n, false) == 1
                           : sockClient && sockClient->Send(sendBuffer.data(), n) == 1;
  if (sent) framesSent.fetch_add(1);
  return sent;
}

bool WHEmulator::Send(const void* data, u32 length) {
  // The length field is 16 bits, so longer payloads are refused.
  if (!data || length > 0xFFFF) return false;
  bool parent;
  {
    RMutexLock hold(lock);
    parent = IsParentMode(connectMode);
    BuildFrame(data, length, !parent);
  }
  return SendFrame(parent);
}

s32 WHEmulator::StepDS(const void* data) {
  if (ImServer()) {
    if (!sockServer || !data) {
      SetError(WH_ERROR_SOCKET);
      return 0;
    }
    f32 period, countdown;
    bool send = false;
    {
      RMutexLock hold(lock);
      if (!block) {
        errorCode = WH_ERROR_SOCKET;
        state = WH_STATE_FATAL;
        return 0;
      }
      // The parent's own data goes into slot 0 every frame, whether or not a beat is due.
      std::memcpy(block.get(), data, slotSize);
      // With no child joined (only bit 0 set) no beat runs and the countdown stays still.
      if (connectedBmp < 2) return 1;
      beatCountdown -= RTimer::frameTime;
      // Example: period 0.03333 and 0.0167 s frames: from 0 the first frame reaches -0.0167 and
      // sends, the second leaves 0.0166, the third reaches just below zero and sends, so the block
      // goes out every second frame.
      if (beatCountdown < 0.0f) {
        beatCountdown = beatPeriod;
        receivedBmp = 0;
        BuildFrame(block.get(), totalSize, false);
        send = true;
      }
      period = beatPeriod;
      countdown = beatCountdown;
    }
    if (send) {
      SendFrame(true);
      PrintBeat("time %0.4f - beat %0.4f ->SEND", period, countdown);
      return 1;
    }
    PrintBeat("time %0.4f - beat %0.4f", period, countdown);
    // On frames that do not send, pad 0 pressing exactly left or exactly right shortens or
    // lengthens the period by 1 ms.
    if (Input* pad = Input::Get(0)) {
      const u32 pressed = pad->Pressed();
      RMutexLock hold(lock);
      if (pressed == Input::BUTTON_LEFT) beatPeriod -= 0.001f;
      if (pressed == Input::BUTTON_RIGHT) beatPeriod += 0.001f;
    }
    return 1;
  }
  {
    RMutexLock hold(lock);
    if (!sockClient || !block || !data) {
      errorCode = WH_ERROR_SOCKET;
      state = WH_STATE_FATAL;
      return 0;
    }
    // The id must be 1..largestId, so a child that has not joined, or whose id is beyond the
    // block, cannot step.
    if (myID == 0 || myID > largestId) {
      LogError(LOG_ENGINE, "WHEmulator::StepDS() Client aid not yet assigned/received!");
      errorCode = WH_ERROR_SOCKET;
      state = WH_STATE_FATAL;
      return 0;
    }
    u8* own = block.get() + myID * slotSize;
    std::memcpy(own, data, slotSize);
    // The child frames its own slot from the block, with its id byte appended.
    BuildFrame(own, slotSize, true);
  }
  SendFrame(false);
  return 1;
}

void WHEmulator::End() {
  {
    RMutexLock hold(lock);
    // State 3 marks the link as stopping while the senders, readers and sockets are closed.
    state = WH_STATE_ENDING;
  }
  sender->Stop();
  reader->Stop();
  if (sockClient) {
    // The leave byte is sent only by a child that holds an id over an open socket.
    if (GetMyID() != 255 && sockClient->IsOpen()) {
      const u8 leave = WH_LEAVE_BYTE;
      sockClient->Send(&leave, 1);
    }
    sockClient->Close();  // joins its reader
    sockClient.reset();
  }
  if (sockServer) {
    sockServer->CloseAll();  // joins its reader
    sockServer.reset();
  }
  RMutexLock hold(lock);
  state = WH_STATE_IDLE;
  connectMode = WH_MODE_NONE;
  myID = 255;
  receivedBmp = 0;
  connectedBmp = 1;
  childCount = 0;
  // The block and its layout survive End; the zero countdown makes the first beat of a later
  // connect go out on the first frame with a child.
  beatCountdown = 0.0f;
}

void WHEmulator::Reset() {
  // The state is read once; state 0 and any connected or error state lead to End.
  u8 now = GetState();
  if (now == WH_STATE_IDLE) return;
  if (now == WH_STATE_SCANNING) {
    EndScan();
    return;
  }
  End();
}

void WHEmulator::SetEventCallback(WHEventCallback callback, void* user) {
  RMutexLock hold(lock);
  eventCallback = callback;
  eventUser = user;
}

bool WHEmulator::ImServer() {
  RMutexLock hold(lock);
  // The role follows the connect mode, not which socket exists.
  return IsParentMode(connectMode);
}

u8* WHEmulator::GetSharedDataAdr(u32 id) {
  RMutexLock hold(lock);
  // Ids 0..largestId have slots; the pointer is returned after the lock is released.
  if (!block || id > largestId) return nullptr;
  return block.get() + id * slotSize;
}

u32 WHEmulator::CopySharedData(void* out, u32 size) {
  RMutexLock hold(lock);
  if (!block || !out) return 0;
  // Copies the smaller of size and totalSize from the start of the block.
  const u32 n = size < totalSize ? size : totalSize;
  std::memcpy(out, block.get(), n);
  return n;
}

u8 WHEmulator::GetState() {
  RMutexLock hold(lock);
  return state;
}

void WHEmulator::SetState(u8 newState) {
  RMutexLock hold(lock);
  state = newState;
}

u8 WHEmulator::GetErrorCode() {
  RMutexLock hold(lock);
  return errorCode;
}

u8 WHEmulator::GetConnectMode() {
  RMutexLock hold(lock);
  return connectMode;
}

void WHEmulator::SetConnectMode(u8 mode) {
  RMutexLock hold(lock);
  connectMode = mode;
}

u8 WHEmulator::GetMyID() {
  RMutexLock hold(lock);
  return myID;
}

u8 WHEmulator::GetChildCount() {
  RMutexLock hold(lock);
  return childCount;
}

u32 WHEmulator::GetConnectedBitmap() {
  RMutexLock hold(lock);
  return connectedBmp;
}

u32 WHEmulator::GetReceivedBitmap() {
  RMutexLock hold(lock);
  return receivedBmp;
}

bool WHEmulator::IsConnected() {
  RMutexLock hold(lock);
  // States 4, 5 and 6 count as connected.
  return state == WH_STATE_CONNECTED || state == WH_STATE_CONNECTED_DS || state == WH_STATE_CONNECTED_MP;
}

u32 WHEmulator::GetSlotSize() {
  RMutexLock hold(lock);
  return slotSize;
}

u32 WHEmulator::GetTotalSize() {
  RMutexLock hold(lock);
  return totalSize;
}

u32 WHEmulator::GetLargestId() {
  RMutexLock hold(lock);
  return largestId;
}

f32 WHEmulator::GetBeatPeriod() {
  RMutexLock hold(lock);
  return beatPeriod;
}

void WHEmulator::SetBeatPeriod(f32 seconds) {
  RMutexLock hold(lock);
  beatPeriod = seconds;
}

// 0 while no parent server exists.
u16 WHEmulator::GetDataPort() { return sockServer ? sockServer->GetLocalPort() : 0; }

u16 WHEmulator::GetScanPort() { return reader->GetLocalPort(); }

void WHEmulator::SetDebugLinePrinter(WHDebugLinePrinter printer) { debugLinePrinter.store(printer); }
