#pragma once
// A handheld console's local wireless layer imitated on an IPv4 network.
//
// One parent announces itself with a 192-byte beacon (WHBeacon) sent by
// its ScanSender on the scan port; children find it by scanning
// (ScanReader), join it over the data port, and then parent and children
// share a block of game data every beat. The block has one slot per node
// (node count x slot size, plus 4 bytes that stay zero); the slot of
// association id k starts at k x slot size. The parent (id 0) sends the
// whole block to every child; each child sends its own slot to the parent.
//
// Wire formats (little-endian except the address):
//   beacon      WHBeacon, exactly 192 bytes
//   data frame  u16 0xDA7A, u16 payload length n, n payload bytes, and on a
//               child's frame one more byte: the sender's id. One frame per
//               datagram, at offset 0; any other length is dropped.
//   join        a child sends a datagram of exactly {0xAD}; the parent
//               answers that child alone with exactly {0xAD, the child's
//               id}. Ids run 1..15, the lowest free one first.
//   leave       a child that ends sends a datagram of exactly {0xDE}; the
//               parent drops it (event 9).
// A 0xAD byte anywhere else (a payload) means nothing.
//
// Threads: the reader threads of the sockets call Receive, the event
// callback and the scan callback; StepDS, the connect operations, End and
// the destructor run on the game's thread. The block, the bitmaps, myID and
// the state are under the emulator's lock. End joins the readers before it
// deletes their sockets.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/RMultithreading.h"
#include "engine/core/Types.h"
#include "engine/device/CSocketComm.h"

class CSocketServer;
class CSocketClient;
class ScanSender;
class ScanReader;

// The parent's beacon record, as sent.
struct WHBeacon {
  char hostName[32];        // NUL-terminated, at most 30 characters
  u32 beaconValue;          // SetBeaconValue (0 otherwise)
  u8 userGameInfo[112];     // the game's description, zero-filled
  u8 userGameInfoLength;    // 0..112
  u8 flags;                 // WH_BEACON_ACCEPTING
  u8 reserved0[2];
  u8 ssid[24];              // zero-filled after its length
  u8 reserved1[8];
  u16 ssidLength;           // 0..24
  u8 bssid[4];              // the parent's IPv4 address, a.b.c.d
  u8 reserved2[2];
};
static_assert(sizeof(WHBeacon) == 192, "the beacon is 192 bytes");

enum : u8 { WH_BEACON_ACCEPTING = 0x01 };

// Link states.
enum : u8 {
  WH_STATE_STOP = 0,
  WH_STATE_IDLE = 1,
  WH_STATE_SCANNING = 2,
  WH_STATE_ENDING = 3,
  WH_STATE_CONNECTED = 4,      // modes 0 and 1
  WH_STATE_CONNECTED_DS = 5,   // modes 4 and 5
  WH_STATE_CONNECTED_MP = 6,   // modes 2 and 3
  WH_STATE_CHANNEL_SEARCH = 7,
  WH_STATE_CONNECT_FAILED = 8,
  WH_STATE_ERROR = 9,
  WH_STATE_FATAL = 10
};

// Error codes.
enum : u8 {
  WH_ERROR_NONE = 0,
  WH_ERROR_SOCKET = 1,     // a socket or connection failure
  WH_ERROR_NO_ID = 11,     // no association id within the join time
  WH_ERROR_LINK_LOST = 16  // the child's link closed or sent an empty message
};

// Connect modes: even ones are parent modes.
enum : u8 {
  WH_MODE_PARENT = 0,
  WH_MODE_CHILD = 1,
  WH_MODE_PARENT_MP = 2,
  WH_MODE_CHILD_MP = 3,
  WH_MODE_PARENT_DS = 4,
  WH_MODE_CHILD_DS = 5,
  WH_MODE_NONE = 255
};

// Event codes given to the event callback.
enum : u16 { WH_EVENT_JOINED = 7, WH_EVENT_LEFT = 9, WH_EVENT_SOCKET_ERROR = 26 };

struct WHEvent {
  u16 size;  // 8
  u16 code;  // WH_EVENT_*
  u16 aid;   // the child's association id
};

typedef void (*WHScanCallback)(const WHBeacon& beacon, void* user);
typedef void (*WHEventCallback)(const WHEvent& event, void* user);
// Receives the beat line of a parent's StepDS (the debug overlay's, when
// installed by the host).
typedef void (*WHDebugLinePrinter)(const char* line);

enum : u8 { WH_JOIN_BYTE = 0xAD, WH_LEAVE_BYTE = 0xDE };
enum : u16 { WH_FRAME_MARKER = 0xDA7A };
enum : u32 {
  WH_MAX_USER_GAME_INFO = 112,
  WH_MAX_SSID = 24,
  WH_MAX_CHILD_ID = 15,
  WH_FRAME_HEADER = 4
};

class WHEmulator {
 public:
  WHEmulator();
  // Reset, then frees the block: state 0.
  ~WHEmulator();
  WHEmulator(const WHEmulator&) = delete;
  WHEmulator& operator=(const WHEmulator&) = delete;

  // Starts the socket layer once (clears the callbacks): state 1 and error 0.
  // Returns whether it is started.
  bool Init();
  // State 0; true.
  bool Finalize();
  // The error code, and state 10 for code 1, else 9.
  void SetError(u8 code);

  // Slot size (even) and node count (2..16): a zeroed block of node count x
  // slot size + 4 bytes. Refused (false, nothing changed) for an odd or zero
  // size or a count outside 2..16, or while connected.
  bool InitTransferBuffer(u32 slotSize, u32 nodeCount);
  // At most 112 bytes; null only with length 0. Refused otherwise.
  bool SetUserGameInfo(const void* bytes, u32 length);
  // Lengths above 24 are cut to 24.
  void SetSsid(const void* bytes, u32 length);
  void SetBeaconValue(u32 value);
  // Recomputes the accepting flag; on: (re)launches the beacon, else stops it.
  void UpdateBeacon(bool on);
  // A copy of the beacon as it is now.
  WHBeacon GetBeacon();

  // Scanning: unless already scanning, stores the callback and listens for
  // beacons (filter: a parent address in network order, or 0xFFFFFFFF).
  bool StartScan(WHScanCallback callback, void* user, u32 filterNet = 0xFFFFFFFFu);
  // 1 when a scan was ended.
  s32 EndScan();

  // Parent: opens the data port and starts the beacon; 1 when running.
  s32 ParentConnect(u8 mode);
  // Child: connects to the beacon's parent and waits (up to 11 rounds of
  // 500 ms, repeating the join request) for an id; 1 when joined.
  s32 ChildConnect(u8 mode, const WHBeacon& parent);

  // Once per game frame: this node's slot data (slot size bytes). 1 after a
  // step, 0 on failure (state 10, error 1).
  s32 StepDS(const void* data);
  // Builds and sends one frame of length bytes (parent: to every child).
  bool Send(const void* data, u32 length);
  // One datagram from the link (reader thread). from: the sender, when
  // known (a parent answers join requests through it).
  void Receive(const u8* data, s32 length, const SockAddrIn* from = nullptr);

  // Stops beacon, scan and links (joining their readers): state 1.
  void End();
  // By state: nothing when idle, EndScan while scanning, End otherwise.
  void Reset();

  void SetEventCallback(WHEventCallback callback, void* user);
  bool ImServer();
  // The slot of id k inside the block; null when k has no slot. The slot
  // may change under a reader thread: CopySharedData reads it safely.
  u8* GetSharedDataAdr(u32 id);
  // Copies the whole block (at most size bytes); the count copied.
  u32 CopySharedData(void* out, u32 size);

  u8 GetState();
  // Puts the link in a state (the download layer's channel search).
  void SetState(u8 state);
  u8 GetErrorCode();
  u8 GetConnectMode();
  // Sets the connect mode alone, without opening a link: drives Receive in
  // either role where no socket is wanted (tests, fuzzing).
  void SetConnectMode(u8 mode);
  u8 GetMyID();
  u8 GetChildCount();
  u32 GetConnectedBitmap();
  u32 GetReceivedBitmap();
  bool IsConnected();
  u32 GetSlotSize();
  u32 GetTotalSize();
  u32 GetLargestId();
  f32 GetBeatPeriod();
  void SetBeatPeriod(f32 seconds);
  // Data frames taken into the block since construction.
  u32 GetFramesReceived() const { return framesReceived.load(); }
  // Data frames this node sent since construction.
  u32 GetFramesSent() const { return framesSent.load(); }
  // The bound data port of a running parent (the real one after port "0").
  u16 GetDataPort();
  // The bound scan port while scanning (the real one after port "0").
  u16 GetScanPort();

  static void SetDebugLinePrinter(WHDebugLinePrinter printer);

 private:
  static void OnEventServer(s32 event, const void* data, s32 length, void* self);
  static void OnEventChild(s32 event, const void* data, s32 length, void* self);
  static void OnScan(const WHBeacon& beacon, void* self);
  void AddChild(const SockAddrIndexed& entry);
  void RemoveChild(const SockAddrIndexed* entry);
  void RefreshAccepting();
  void Notify(u16 code, u16 aid);
  void ReceiveAsParent(const u8* data, s32 length, const SockAddrIn* from);
  void ReceiveAsChild(const u8* data, s32 length);
  u32 BuildFrame(const void* payload, u32 length, bool withId);
  bool SendFrame(bool parent);
  std::vector<u8> sendBuffer;  // game thread only

  RMutex lock;
  WHBeacon myBss;
  std::unique_ptr<CSocketServer> sockServer;
  std::unique_ptr<CSocketClient> sockClient;
  std::unique_ptr<ScanSender> sender;
  std::unique_ptr<ScanReader> reader;
  std::unique_ptr<u8[]> block;
  WHScanCallback scanCallback = nullptr;
  void* scanUser = nullptr;
  WHEventCallback eventCallback = nullptr;
  void* eventUser = nullptr;
  f32 beatCountdown = 0.0f;
  f32 beatPeriod = 0.03333f;
  u32 slotSize = 0;
  u32 totalSize = 0;
  u32 largestId = 0;
  u32 receivedBmp = 0;
  u32 connectedBmp = 1;
  u8 childCount = 0;
  u8 state = WH_STATE_STOP;
  u8 errorCode = WH_ERROR_NONE;
  u8 connectMode = WH_MODE_NONE;
  u8 myID = 255;
  bool started = false;
  std::atomic<u32> framesReceived{0};
  std::atomic<u32> framesSent{0};
};
