/*
 * Keeps the multiboot parent's session as one process-wide record under a mutex: a state, one
 * bitmap per child condition with bit k for child id k, a record per child, and the packet, total
 * and error values. MBP_Init clears it and sets IDLE, MBP_Start moves IDLE to ENTRY,
 * MBP_BeginSending sets DATASENDING, MBP_BeginReboot REBOOTING or ERROR, and MBP_Abort CANCEL.
 * Children are added by MBP_ConnectChild, flagged by MBP_SetChildFlag and MBP_AcceptChild and
 * removed by MBP_DropChild, and readers return copies taken under the lock.
 */
#include "engine/device/MultiBootParent.h"

#include <cstring>
#include <mutex>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace {

struct ParentState {
  std::mutex lock;
  MBPConnectState connect{};
  MBPChildInfo children[MBP_CHILD_MAX]{};  // child id k at k - 1
  u32 errorCode = 0;
  u32 packetSize = 0;
  u32 totalSize = 0;
};

// Built on first use, so the game's MultiBoot object, whose constructor calls MBP_Clear while the
// library loads, finds it constructed whatever the order of static initialisation across files.
ParentState& Parent() {
  static ParentState s;
  return s;
}

const char* const kStateNames[MBP_STATE_NUM] = {
    "MBP_STATE_STOP",      "MBP_STATE_IDLE",     "MBP_STATE_ENTRY",  "MBP_STATE_DATASENDING",
    "MBP_STATE_REBOOTING", "MBP_STATE_COMPLETE", "MBP_STATE_CANCEL", "MBP_STATE_ERROR"};

bool IdInRange(u16 id) { return id >= 1 && id <= MBP_CHILD_MAX; }
// Ids run from 1, so bit 0 of each bitmap never stands for a child; id 3 is bit 0x0008.
u16 Bit(u16 id) { return static_cast<u16>(1u << id); }

// The callers hold the lock.
void ClearLocked(ParentState& p) {
  // Zeroing the connect state sets the state to 0, which MBP_StateName names MBP_STATE_STOP, and
  // clears every bitmap.
  p.connect = MBPConnectState{};
  std::memset(p.children, 0, sizeof p.children);
  p.errorCode = 0;
  p.packetSize = 0;
  p.totalSize = 0;
}

void ChangeStateLocked(ParentState& p, u32 state) {
  LogInfo(LOG_ENGINE, "%s -> %s", MBP_StateName(p.connect.state), MBP_StateName(state));
  p.connect.state = static_cast<u16>(state);
}

void DropLocked(ParentState& p, u16 id) {
  // Clears the id in every bitmap, connected included; the child's record stays but is no longer
  // returned.
  for (u16& bmp : p.connect.bmp) bmp = static_cast<u16>(bmp & ~Bit(id));
}

bool ConnectedLocked(const ParentState& p, u16 id) {
  return (p.connect.bmp[MBP_BMPTYPE_CONNECTED] & Bit(id)) != 0;
}

}  // namespace

const char* MBP_StateName(u32 state) { return state < MBP_STATE_NUM ? kStateNames[state] : "?"; }

bool MBP_Init(u32 /*ggid*/, u16 /*word*/, u16 maxChilds, const char16_t* /*parentName*/) {
  // maxChilds is only checked, not stored; the total size stays 0 until MBP_SetTotalSize.
  R_GUARD_V_MSG(maxChilds > 0 && maxChilds <= MBP_CHILD_MAX, false, "MBP_Init() maxChilds out of range");
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  ClearLocked(p);
  p.packetSize = MBP_PACKET_SIZE;
  ChangeStateLocked(p, MBP_STATE_IDLE);
  return true;
}

bool MBP_Start(const MBGameInfo* /*gameInfo*/, u16 /*channel*/) {
  ParentState& p = Parent();
  std::unique_lock<std::mutex> hold(p.lock);
  const bool idle = p.connect.state == MBP_STATE_IDLE;
  if (idle) ChangeStateLocked(p, MBP_STATE_ENTRY);
  // The lock is released before the guard, so its failure report runs without the mutex held.
  hold.unlock();
  R_GUARD_V_MSG(idle, false, "MBP_Start() the parent is not idle");
  return true;
}

bool MBP_ChangeState(u32 state) {
  R_GUARD_V_MSG(state < MBP_STATE_NUM, false, "MBP_ChangeState() state %u out of range", state);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  // There is no transition check: any in-range state is set.
  ChangeStateLocked(p, state);
  return true;
}

u16 MBP_GetState() {
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.connect.state;
}

void MBP_GetConnectState(MBPConnectState* out) {
  R_GUARD(out != nullptr);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  *out = p.connect;
}

u16 MBP_GetChildBmp(u32 bmpType) {
  R_GUARD_V_MSG(bmpType < MBP_BMPTYPE_NUM, 0, "MBP_GetChildBmp() bitmap type %u out of range", bmpType);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.connect.bmp[bmpType];
}

u32 MBP_ChildStateOf(u16 id) {
  R_GUARD_V_MSG(IdInRange(id), MBP_CHILDSTATE_NONE, "MBP_ChildStateOf() child id %u out of range", id);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  const u16* bmp = p.connect.bmp;
  const u16 bit = Bit(id);
  // Flags are tested in this order, so a child with both entered and downloading bits reports
  // ENTERED; connected with no other flag is CONNECTED.
  if (!(bmp[MBP_BMPTYPE_CONNECTED] & bit)) return MBP_CHILDSTATE_NONE;
  if (bmp[MBP_BMPTYPE_REQUESTING] & bit) return MBP_CHILDSTATE_REQUESTING;
  if (bmp[MBP_BMPTYPE_ENTERED] & bit) return MBP_CHILDSTATE_ENTERED;
  if (bmp[MBP_BMPTYPE_DOWNLOADING] & bit) return MBP_CHILDSTATE_DOWNLOADING;
  if (bmp[MBP_BMPTYPE_FINISHED] & bit) return MBP_CHILDSTATE_FINISHED;
  if (bmp[MBP_BMPTYPE_BOOTING] & bit) return MBP_CHILDSTATE_BOOTING;
  return MBP_CHILDSTATE_CONNECTED;
}

bool MBP_DropChild(u16 id) {
  R_GUARD_V_MSG(IdInRange(id), false, "MBP_DropChild() child id %u out of range", id);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  DropLocked(p, id);
  return true;
}

bool WM_Disconnect(u16 id) {
  R_GUARD_V_MSG(IdInRange(id), false, "WM_Disconnect() child id %u out of range", id);
  LogInfo(LOG_ENGINE, " WM_Disconnect %d", static_cast<int>(id));
  return MBP_DropChild(id);
}

bool MBP_ChildRecord(u16 id, MBPChildInfo* out) {
  R_GUARD_V_MSG(IdInRange(id), false, "MBP_ChildRecord() child id %u out of range", id);
  R_GUARD_V(out != nullptr, false);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  // Only connected children count, so a dropped child's leftover record is refused.
  if (!ConnectedLocked(p, id)) return false;
  *out = p.children[id - 1];
  return true;
}

bool MBP_ChildAddress(u16 id, u8 out[6]) {
  R_GUARD_V_MSG(IdInRange(id), false, "MBP_ChildAddress() child id %u out of range", id);
  R_GUARD_V(out != nullptr, false);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  if (!ConnectedLocked(p, id)) return false;
  std::memcpy(out, p.children[id - 1].address, 6);
  return true;
}

u16 MBP_IdOfAddress(const u8 address[6]) {
  R_GUARD_V(address != nullptr, 0);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  for (u16 id = 1; id <= MBP_CHILD_MAX; ++id) {
    if (ConnectedLocked(p, id) && std::memcmp(p.children[id - 1].address, address, 6) == 0)
      return p.children[id - 1].playerNo;
  }
  return 0;
}

u32 MBP_TotalSize() {
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.totalSize;
}

u32 MBP_PacketSize() {
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.packetSize;
}

u32 MBP_ErrorCode() {
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.errorCode;
}

bool MBP_AnyChild() { return MBP_GetChildBmp(MBP_BMPTYPE_CONNECTED) != 0; }

void MBP_BeginSending() {
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  // The state changes whatever the current one is; then each connected child neither requesting
  // nor entered is dropped: connected 0x000E with 0x0002 entered and 0x0004 requesting drops id 3.
  ChangeStateLocked(p, MBP_STATE_DATASENDING);
  const u16* bmp = p.connect.bmp;
  for (u16 id = 1; id <= MBP_CHILD_MAX; ++id) {
    const u16 bit = Bit(id);
    if ((bmp[MBP_BMPTYPE_CONNECTED] & bit) && !(bmp[MBP_BMPTYPE_REQUESTING] & bit) &&
        !(bmp[MBP_BMPTYPE_ENTERED] & bit)) {
      LogInfo(LOG_ENGINE, " WM_Disconnect %d", static_cast<int>(id));
      DropLocked(p, id);
    }
  }
}

void MBP_BeginReboot() {
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  // Bit 0 is masked off, so only a finished child allows the reboot; with none the state becomes
  // ERROR without an error code being set.
  const u16 finished = static_cast<u16>(p.connect.bmp[MBP_BMPTYPE_FINISHED] & 0xFFFE);
  ChangeStateLocked(p, finished ? MBP_STATE_REBOOTING : MBP_STATE_ERROR);
}

void MBP_Abort() {
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  // This cancels from any state, COMPLETE included.
  ChangeStateLocked(p, MBP_STATE_CANCEL);
}

void MBP_Clear() {
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  ClearLocked(p);
}

bool MBP_ConnectChild(u16 id, const char16_t* name, const u8 address[6]) {
  R_GUARD_V_MSG(IdInRange(id), false, "MBP_ConnectChild() child id %u out of range", id);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  MBPChildInfo& child = p.children[id - 1];
  // The record is rebuilt: a null name leaves it empty, a name stops at its terminator or after
  // MBP_CHILD_NAME_LENGTH units, and a null address leaves zeros.
  child = MBPChildInfo{};
  for (u32 i = 0; name && i < MBP_CHILD_NAME_LENGTH && name[i]; ++i) child.name[i] = name[i];
  if (address) std::memcpy(child.address, address, 6);
  child.playerNo = id;
  // Only the connected bit is set; the id's bits in the other bitmaps stay as they were, and
  // DropLocked is what clears them.
  p.connect.bmp[MBP_BMPTYPE_CONNECTED] = static_cast<u16>(p.connect.bmp[MBP_BMPTYPE_CONNECTED] | Bit(id));
  return true;
}

bool MBP_SetChildFlag(u16 id, u32 bmpType, bool on) {
  R_GUARD_V_MSG(IdInRange(id), false, "MBP_SetChildFlag() child id %u out of range", id);
  // The connected bitmap is excluded because joining and leaving go through MBP_ConnectChild and
  // MBP_DropChild.
  R_GUARD_V_MSG(bmpType > MBP_BMPTYPE_CONNECTED && bmpType < MBP_BMPTYPE_NUM, false,
                "MBP_SetChildFlag() bitmap type %u out of range", bmpType);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  if (!ConnectedLocked(p, id)) return false;
  u16& bmp = p.connect.bmp[bmpType];
  bmp = static_cast<u16>(on ? (bmp | Bit(id)) : (bmp & ~Bit(id)));
  return true;
}

bool MBP_AcceptChild(u16 id) {
  R_GUARD_V_MSG(IdInRange(id), false, "MBP_AcceptChild() child id %u out of range", id);
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  u16* bmp = p.connect.bmp;
  // Acceptance needs a connected, requesting child and moves its bit from requesting to entered.
  if (!ConnectedLocked(p, id) || !(bmp[MBP_BMPTYPE_REQUESTING] & Bit(id))) return false;
  LogInfo(LOG_ENGINE, "accept child %d", static_cast<int>(id));
  bmp[MBP_BMPTYPE_REQUESTING] = static_cast<u16>(bmp[MBP_BMPTYPE_REQUESTING] & ~Bit(id));
  bmp[MBP_BMPTYPE_ENTERED] = static_cast<u16>(bmp[MBP_BMPTYPE_ENTERED] | Bit(id));
  return true;
}

void MBP_SetTotalSize(u32 bytes) {
  ParentState& p = Parent();
  std::lock_guard<std::mutex> hold(p.lock);
  // MBP_TotalSize reads this back for the caller's progress; MBP_Init and MBP_Clear reset it to 0.
  p.totalSize = bytes;
}
