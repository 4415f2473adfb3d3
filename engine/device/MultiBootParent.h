#pragma once
// The multiboot-parent library: the sending side of download play.
//
// One process-wide parent keeps the state of a download (stop, idle, entry
// open, sending, rebooting, complete, cancel, error), six bitmaps of child
// ids (bit k for child k, ids 1 to 15: connected, asking to enter, entered,
// downloading, download finished, booting), one record per child (name,
// address, player number) and three counters (error code, packet size,
// total size of the download).
//
// MBP_Init opens the parent (idle), MBP_Start opens the entry phase,
// MBP_BeginSending starts the transfer and drops every connected child that
// did not ask to enter, MBP_BeginReboot tells the children that finished to
// boot (or fails when none did), MBP_Abort cancels from any state. Nothing
// here enters MBP_STATE_COMPLETE or returns to MBP_STATE_STOP except
// MBP_Clear (and MBP_ChangeState, which anyone may call).
//
// Children: the radio side that would report children asking to enter,
// downloading and booting does not exist on this platform, so nothing in
// the game sets those bits. The child-event functions at the end
// (MBP_ConnectChild, MBP_SetChildFlag, MBP_AcceptChild, MBP_SetTotalSize)
// are where such a layer would report them; the tests use them. A child
// that joins or leaves a download's wireless link is connected or dropped
// here by MultiBoot::OnLinkEvent (without a name or an address).
//
// Bad arguments (a state or bitmap type out of range, a child id outside
// 1..15, a child count outside 1..15, a start outside the idle state) are
// reported through the assertion handler and refused: nothing changes and
// the function gives its failure value.
//
// Threads: every function may be called on any thread; the parent's state
// sits behind one lock.
#include "engine/core/Types.h"

enum MBPState : u16 {
  MBP_STATE_STOP = 0,
  MBP_STATE_IDLE = 1,
  MBP_STATE_ENTRY = 2,
  MBP_STATE_DATASENDING = 3,
  MBP_STATE_REBOOTING = 4,
  MBP_STATE_COMPLETE = 5,
  MBP_STATE_CANCEL = 6,
  MBP_STATE_ERROR = 7,
  MBP_STATE_NUM = 8
};

enum MBPBmpType : u32 {
  MBP_BMPTYPE_CONNECTED = 0,
  MBP_BMPTYPE_REQUESTING = 1,   // asking to enter
  MBP_BMPTYPE_ENTERED = 2,
  MBP_BMPTYPE_DOWNLOADING = 3,
  MBP_BMPTYPE_FINISHED = 4,     // download finished
  MBP_BMPTYPE_BOOTING = 5,
  MBP_BMPTYPE_NUM = 6
};

// What MBP_ChildStateOf reports for one child.
enum MBPChildState : u32 {
  MBP_CHILDSTATE_NONE = 0,
  MBP_CHILDSTATE_CONNECTED = 1,
  MBP_CHILDSTATE_REQUESTING = 2,
  MBP_CHILDSTATE_ENTERED = 3,
  MBP_CHILDSTATE_DOWNLOADING = 4,
  MBP_CHILDSTATE_FINISHED = 5,
  MBP_CHILDSTATE_BOOTING = 6
};

enum : u32 {
  MBP_CHILD_MAX = 15,          // child ids run from 1 to 15
  MBP_CHILD_NAME_LENGTH = 10,  // UTF-16 units of a child's name
  MBP_PACKET_SIZE = 492
};

// The state and the six bitmaps, as MBP_GetConnectState copies them.
struct MBPConnectState {
  u16 state;
  u16 bmp[MBP_BMPTYPE_NUM];
};

// One child's record.
struct MBPChildInfo {
  u16 userInfo;                           // what the child reports of itself
  char16_t name[MBP_CHILD_NAME_LENGTH];  // not terminated when full
  u8 address[6];
  u16 playerNo;
};

// The game's description of the download (kept by MultiBoot).
struct MBGameInfo {
  const char* bootImage;
  const char16_t* gameName;    // 48 units
  const char16_t* gameIntro;   // 96 units
  const char* iconFile;
  const char* paletteFile;
  u32 ggid;
  u8 maxPlayers;
  u8 userParam[32];
};

// The name of a state ("MBP_STATE_IDLE"), "?" out of range.
const char* MBP_StateName(u32 state);

// Opens the parent: clears it, packet size 492, state idle. The id, word and
// parent name are not used. False (nothing done) unless 1 <= maxChilds <= 15.
bool MBP_Init(u32 ggid, u16 word, u16 maxChilds, const char16_t* parentName);
// Opens the entry phase. False (nothing done) unless the state is idle.
bool MBP_Start(const MBGameInfo* gameInfo, u16 channel);
// Logs "<old> -> <new>" and stores the state. False for a state out of range.
bool MBP_ChangeState(u32 state);

u16 MBP_GetState();
void MBP_GetConnectState(MBPConnectState* out);
// The bitmap of a type; 0 for a type out of range.
u16 MBP_GetChildBmp(u32 bmpType);
// MBPChildState of a child id (NONE for an id out of range).
u32 MBP_ChildStateOf(u16 id);

// Clear the id's bit in all six bitmaps (WM_Disconnect logs it first). False
// for an id out of range.
bool MBP_DropChild(u16 id);
bool WM_Disconnect(u16 id);

// Copies a connected child's record / address; false (out untouched) when
// the id is out of range or not connected.
bool MBP_ChildRecord(u16 id, MBPChildInfo* out);
bool MBP_ChildAddress(u16 id, u8 out[6]);
// The player number of the connected child with that address; 0 when none.
u16 MBP_IdOfAddress(const u8 address[6]);
u32 MBP_TotalSize();
u32 MBP_PacketSize();
u32 MBP_ErrorCode();
bool MBP_AnyChild();

// Sending state; connected children that neither ask to enter nor entered
// are disconnected.
void MBP_BeginSending();
// Rebooting when some child finished its download, else the error state.
void MBP_BeginReboot();
// Cancel state.
void MBP_Abort();
// State stop, bitmaps, records and counters 0.
void MBP_Clear();

// --- Child events (see the header comment) ---------------------------------
// A child joins: its record is filled (name of at most 10 units, the
// address, player number = id) and its connected bit set. False for an id
// out of range.
bool MBP_ConnectChild(u16 id, const char16_t* name, const u8 address[6]);
// Sets or clears a connected child's bit in one bitmap (not the connected
// one: MBP_ConnectChild and MBP_DropChild own that). False for an id out of
// range, a child not connected or a type out of range.
bool MBP_SetChildFlag(u16 id, u32 bmpType, bool on);
// A child asking to enter is let in: logs "accept child <id>", moves it from
// asking to entered. False unless the child is asking to enter.
bool MBP_AcceptChild(u16 id);
// The size of the download in bytes.
void MBP_SetTotalSize(u32 bytes);
