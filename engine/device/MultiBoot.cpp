/*
 * Runs a download-play session from a per-frame Update. The download state first advances from
 * RESET through the link's channel search to opening the multiboot parent, then follows the
 * parent's own state on each frame. The setters build an MBGameInfo whose text pointers refer to
 * buffers owned by this object. Init starts the link and installs OnLinkEvent, which turns the
 * link's join and leave events into parent child connections. The parent library's state is
 * process-wide, so Reset clears it and the progress, child and error getters read it back.
 */
#include "engine/device/MultiBoot.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/TextEncoding.h"
#include "engine/device/WHEmulator.h"

namespace {

// Converts an 8-bit text (null: empty) into a buffer of units, terminated.
void ToUnicode(char16_t* dst, u32 units, const char* src) {
  // The buffer is made an empty string first, which is all a null source leaves; a given source is
  // converted with units - 1 as the limit.
  dst[0] = 0;
  if (src) ASCIIToUnicode(dst, src, static_cast<int>(units) - 1);
}

}  // namespace

MultiBoot::MultiBoot() : link(new WHEmulator) { Reset(); }

MultiBoot::~MultiBoot() { Destroy(); }

void MultiBoot::Reset() {
  channel = 0;
  downloadState = STATE_RESET;
  ready = 0;
  autoStart = 0;
  autoReboot = 0;
  bytesSent = 0;
  initialised = 0;
  gameInfo = MBGameInfo{};
  bootImage.clear();
  iconFile.clear();
  paletteFile.clear();
  std::memset(gameName, 0, sizeof gameName);
  std::memset(gameIntro, 0, sizeof gameIntro);
  std::memset(parentName, 0, sizeof parentName);
  std::memset(childName, 0, sizeof childName);
  // MBP_Clear zeroes the shared parent state: its state, every child bitmap and record, the error
  // code and both sizes.
  MBP_Clear();
}

void MultiBoot::SetBootInfo(const char* boot, const char* icon, const char* palette, u32 ggid) {
  bootImage = boot ? boot : "";
  iconFile = icon ? icon : "";
  paletteFile = palette ? palette : "";
  // The pointers refer to this object's own string copies, not the caller's texts. A null argument
  // leaves its pointer null, so a later SetGameInfo is not ready without a boot image.
  gameInfo.bootImage = boot ? bootImage.c_str() : nullptr;
  gameInfo.iconFile = icon ? iconFile.c_str() : nullptr;
  gameInfo.paletteFile = palette ? paletteFile.c_str() : nullptr;
  gameInfo.ggid = ggid;
  // Each setter computes readiness only from the fields the other one set, so whichever runs last
  // decides it; SetGameInfo always leaves gameName non-null, so SetGameInfo(3 players) then
  // SetBootInfo is ready.
  ready = (gameInfo.gameName != nullptr && gameInfo.maxPlayers > 1) ? 1 : 0;
}

void MultiBoot::SetGameInfo(const char* name, const char* intro, u8 maxPlayers, const char* parent) {
  ToUnicode(gameName, GAME_NAME_UNITS, name);
  ToUnicode(gameIntro, GAME_INTRO_UNITS, intro);
  ToUnicode(parentName, PARENT_NAME_UNITS, parent);
  gameInfo.gameName = gameName;
  gameInfo.gameIntro = gameIntro;
  gameInfo.maxPlayers = maxPlayers;
  ready = (gameInfo.bootImage != nullptr && gameInfo.ggid > 0) ? 1 : 0;
  if (gameInfo.ggid == 0) LogWarning(LOG_ENGINE, "MultiBoot::SetGameInfo() GGID not assigned!");
}

bool MultiBoot::SetGameParameter(const void* bytes, u32 size) {
  R_GUARD_V_MSG(size <= PARAMETER_SIZE, false, "MultiBoot::SetGameParameter() Parameter size too big!");
  R_GUARD_V_MSG(bytes != nullptr || size == 0, false, "MultiBoot::SetGameParameter() no parameters");
  // The whole 32-byte field is zeroed first, so a shorter parameter, or size 0 with null bytes,
  // leaves zeros after it.
  std::memset(gameInfo.userParam, 0, sizeof gameInfo.userParam);
  if (size) std::memcpy(gameInfo.userParam, bytes, size);
  return true;
}

bool MultiBoot::Init() {
  if (!ready) {
    LogError(LOG_ENGINE, "MultiBoot::Init() Init must be called AFTER SetBootInfo or SetGameInfo!");
    return false;
  }
  // maxPlayers counts the parent, so at most MBP_CHILD_MAX children can join.
  if (gameInfo.maxPlayers < 2 || gameInfo.maxPlayers > MBP_CHILD_MAX + 1) {
    LogError(LOG_ENGINE, "MultiBoot::Init() maximum players %u is not 2 to %u",
             static_cast<unsigned>(gameInfo.maxPlayers), static_cast<unsigned>(MBP_CHILD_MAX + 1));
    return false;
  }
  if (!link) {
    LogError(LOG_ENGINE, "MultiBoot::Init() the link was destroyed");
    return false;
  }
  // A failing link start leaves initialised at 0 and no callback installed; Init never touches
  // downloadState, which Update moves on once the link is idle.
  if (!link->Init()) return false;
  link->SetEventCallback(&MultiBoot::OnLinkEvent, nullptr);
  initialised = 1;
  return true;
}

u8 MultiBoot::GetLinkState() const { return link ? link->GetState() : static_cast<u8>(WH_STATE_STOP); }

void MultiBoot::StartChannelSearch() {
  if (link) link->SetState(WH_STATE_CHANNEL_SEARCH);
}

bool MultiBoot::FindBestChannel() {
  if (downloadState == STATE_RESET) {
    LogError(LOG_ENGINE, "MultiBoot::FindBestChannel() MultiBoot::Init must be called before this!");
    return false;
  }
  switch (GetLinkState()) {
    case WH_STATE_IDLE: {
      // The parent's child limit excludes the parent itself: 4 players give MBP_Init 3 children.
      const u16 maxChilds = static_cast<u16>(gameInfo.maxPlayers > 0 ? gameInfo.maxPlayers - 1 : 0);
      if (!MBP_Init(gameInfo.ggid, initialised, maxChilds, GetParentName())) {
        downloadState = STATE_ERROR;
        return false;
      }
      downloadState = STATE_LIBRARY_READY;
      return true;
    }
    case WH_STATE_ENDING:
      return false;
    case WH_STATE_CHANNEL_SEARCH:
      // The search settles on the one channel we use; the link is free again.
      channel = BEST_CHANNEL;
      link->SetState(WH_STATE_IDLE);
      // This gives false so that the next call, finding the link idle, opens the parent.
      return false;
    case WH_STATE_ERROR:
      link->End();
      return false;
    default:
      ReportAssert(__FILE__, __LINE__, __func__, "0", "MultiBoot::FindBestChannel() Illegal State %u",
                   static_cast<unsigned>(GetLinkState()));
      return false;
  }
}

void MultiBoot::Update() {
  // Until Init starts the link and it reports idle, Update stays in RESET.
  if (downloadState == STATE_RESET) {
    if (GetLinkState() == WH_STATE_IDLE) {
      StartChannelSearch();
      downloadState = STATE_INITIALISED;
    }
    return;
  }
  if (downloadState == STATE_INITIALISED) {
    FindBestChannel();
    return;
  }
  // From here on the parent library's state decides each step; a cancel requested by End keeps
  // CANCELLING instead of the entry and sending states.
  const bool cancelling = downloadState == STATE_CANCELLING;
  switch (MBP_GetState()) {
    case MBP_STATE_IDLE:
      MBP_Start(&gameInfo, channel);
      downloadState = STATE_STARTED;
      break;
    case MBP_STATE_ENTRY:
      if (cancelling) break;
      downloadState = STATE_ENTRY;
      // With auto start, sending begins once any child has entered, is downloading or has
      // finished, the three bitmaps being or-ed.
      if (autoStart && (MBP_GetChildBmp(MBP_BMPTYPE_ENTERED) | MBP_GetChildBmp(MBP_BMPTYPE_DOWNLOADING) |
                        MBP_GetChildBmp(MBP_BMPTYPE_FINISHED)))
        MBP_BeginSending();
      break;
    case MBP_STATE_DATASENDING: {
      if (!cancelling) downloadState = STATE_SENDING;
      // Progress is estimated at two packets per frame, added in 64 bits and capped at the total:
      // 1000 sent, packets of 500 and a total of 1500 give 1500, while a total of 0 keeps it at 0.
      const u64 sent = static_cast<u64>(bytesSent) + 2ull * MBP_PacketSize();
      bytesSent = static_cast<u32>(std::min<u64>(sent, MBP_TotalSize()));
      // The parent goes to REBOOTING only if some child has finished, otherwise to ERROR.
      if (autoReboot && MBP_AnyChild()) MBP_BeginReboot();
      break;
    }
    case MBP_STATE_REBOOTING:
      downloadState = STATE_REBOOTING;
      break;
    case MBP_STATE_COMPLETE:
      downloadState = STATE_COMPLETE;
      break;
    case MBP_STATE_CANCEL:
      break;
    case MBP_STATE_ERROR:
      downloadState = STATE_ERROR;
      // Abort moves the parent to CANCEL, whose case changes nothing, so ERROR and its error code
      // persist.
      MBP_Abort();
      break;
    case MBP_STATE_STOP:
    default:
      switch (GetLinkState()) {
        case WH_STATE_STOP:
          // Once the link has stopped, a download that got past opening the parent starts again
          // from RESET.
          if (downloadState > STATE_LIBRARY_READY) downloadState = STATE_RESET;
          break;
        case WH_STATE_IDLE:
          link->Finalize();
          break;
        case WH_STATE_ENDING:
          break;
        default:
          ReportAssert(__FILE__, __LINE__, __func__, "0", "MultiBoot::Update() MBP_STATE_STOP Illegal State %u",
                       static_cast<unsigned>(GetLinkState()));
      }
      break;
  }
}

bool MultiBoot::End() {
  if (downloadState == STATE_RESET) return true;
  const u16 parent = MBP_GetState();
  if ((parent == MBP_STATE_ENTRY || parent == MBP_STATE_DATASENDING) && downloadState != STATE_CANCELLING) {
    downloadState = STATE_CANCELLING;
    MBP_Abort();
  }
  if (downloadState == STATE_COMPLETE && GetLinkState() == WH_STATE_IDLE) {
    link->Finalize();
    return true;
  }
  return false;
}

u32 MultiBoot::GetProgress() const {
  // CANCELLING and ERROR rank above SENDING, so they still report the share sent before.
  if (downloadState < STATE_SENDING) return 0;
  const u32 total = MBP_TotalSize();
  if (total == 0) return 0;
  // The 64-bit product avoids overflow once more than 42,949,672 bytes are sent; 750 of 1500 gives
  // 50.
  return static_cast<u32>(std::min<u64>(100, static_cast<u64>(bytesSent) * 100 / total));
}

u32 MultiBoot::GetErrorCode() const { return downloadState == STATE_ERROR ? MBP_ErrorCode() : 0; }

const char* MultiBoot::GetChildName(u32 i) {
  R_GUARD_V_MSG(i < MBP_CHILD_MAX, nullptr, "MultiBoot::GetChildName() Index out of range!");
  MBPChildInfo child;
  if (!MBP_ChildRecord(static_cast<u16>(i + 1), &child)) return nullptr;
  // The zeroed buffer is one unit longer than MBP_CHILD_NAME_LENGTH, so a name filling that many
  // units still ends in a terminator.
  char16_t name[MBP_CHILD_NAME_LENGTH + 1] = {};
  std::memcpy(name, child.name, sizeof child.name);
  UnicodeToASCII(childName, name, MBP_CHILD_NAME_LENGTH);
  return childName;
}

u32 MultiBoot::GetChildCount() const {
  u32 count = 0;
  const u16 connected = MBP_GetChildBmp(MBP_BMPTYPE_CONNECTED);
  // Bit 0 is skipped because ids start at 1: connected 0x000B counts ids 1 and 3, giving 2.
  for (u32 id = 1; id <= MBP_CHILD_MAX; ++id) count += (connected >> id) & 1u;
  return count;
}

u32 MultiBoot::GetLinkLevel() const {
  return (downloadState >= STATE_STARTED && downloadState <= STATE_REBOOTING) ? static_cast<u32>(LINK_LEVEL_MAX) : 0u;
}

void MultiBoot::Destroy() { link.reset(); }

void MultiBoot::OnLinkEvent(const WHEvent& event, void*) {
  if (event.aid < 1 || event.aid > MBP_CHILD_MAX) return;
  // A joining child is connected with no name and no address, so its record holds only its player
  // number.
  if (event.code == WH_EVENT_JOINED) MBP_ConnectChild(event.aid, nullptr, nullptr);
  else if (event.code == WH_EVENT_LEFT) MBP_DropChild(event.aid);
}

namespace {

// The game's object: made when the library loads, its link deleted when the
// library unloads.
struct GameMultiBoot {
  MultiBoot object;
  ~GameMultiBoot() { object.Destroy(); }
};

GameMultiBoot gameMultiBoot;

}  // namespace

MultiBoot& TheMultiBoot() { return gameMultiBoot.object; }
