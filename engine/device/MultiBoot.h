#pragma once
// Download play: the game's side of sending a demo to nearby consoles.
//
// MultiBoot holds the description of the download (boot image, icon,
// palette, game id, game name and introduction, maximum players, parent
// name, 32 bytes of game parameters) and drives the multiboot parent
// (MultiBootParent.h) over the wireless link (WHEmulator) one step per
// frame. The driving order is Reset, SetBootInfo, SetGameInfo, Init, then
// Update every frame, and End every frame until it gives true.
//
// Download states: RESET, INITIALISED (the link searches a channel),
// LIBRARY_READY (the parent opened), STARTED, ENTRY (children may ask to
// enter), SENDING, REBOOTING, COMPLETE, CANCELLING, ERROR. The channel
// search ends as soon as the channel (13) is chosen: the link goes back to
// idle and the next frame opens the parent. Progress is the share of the
// download's total size sent, never above 100.
//
// Wrong call orders and bad arguments are logged (or reported through the
// assertion handler) and leave the state unchanged. A cancelled download
// stays cancelling and End keeps giving false.
//
// Ownership: a MultiBoot owns its link from construction to Destroy (or its
// destruction). The game's object (TheMultiBoot) is made when the library
// loads and destroyed when it unloads; neither starts a thread or opens a
// socket. The description texts are copied. GUI thread only.
#include <memory>
#include <string>

#include "engine/core/Types.h"
#include "engine/device/MultiBootParent.h"

class WHEmulator;
struct WHEvent;

class MultiBoot {
 public:
  enum DownloadState : u8 {
    STATE_RESET = 0,
    STATE_INITIALISED = 1,
    STATE_LIBRARY_READY = 2,
    STATE_STARTED = 3,
    STATE_ENTRY = 4,
    STATE_SENDING = 5,
    STATE_REBOOTING = 6,
    STATE_COMPLETE = 7,
    STATE_CANCELLING = 8,
    STATE_ERROR = 9
  };
  enum : u32 {
    GAME_NAME_UNITS = 48,    // with the terminator
    GAME_INTRO_UNITS = 96,
    PARENT_NAME_UNITS = 10,
    PARAMETER_SIZE = 32,
    CHILD_NAME_SIZE = 12,
    BEST_CHANNEL = 13,
    LINK_LEVEL_MAX = 3
  };

  // Makes the link (stopped) and resets.
  MultiBoot();
  ~MultiBoot();
  MultiBoot(const MultiBoot&) = delete;
  MultiBoot& operator=(const MultiBoot&) = delete;

  // Channel, states, flags, bytes sent, the description and the parent
  // library cleared. The link keeps its state.
  void Reset();
  // Ready when the game name was given and the maximum players is above 1.
  void SetBootInfo(const char* bootImage, const char* iconFile, const char* paletteFile, u32 ggid);
  // Texts converted to UTF-16 (47, 95 and 9 characters at most; null is
  // empty, a null or empty parent name means none). Ready when the boot
  // image was given and the game id is not 0 (0 logs a warning).
  void SetGameInfo(const char* gameName, const char* gameIntro, u8 maxPlayers, const char* parentName);
  // Copies at most 32 bytes of parameters; more are refused (false).
  bool SetGameParameter(const void* bytes, u32 size);
  void SetAutoStart(bool on) { autoStart = on ? 1 : 0; }
  void SetAutoReboot(bool on) { autoReboot = on ? 1 : 0; }

  // Starts the link when the download is ready (and its maximum players
  // 2 to 16); false with an error logged otherwise.
  bool Init();
  // One step of the channel search; true when it opened the parent.
  bool FindBestChannel();
  // One step of the download, once per frame.
  void Update();
  // Cancels a download in entry or sending; true once nothing runs (never
  // begun, or complete with the link idle, which stops the link).
  bool End();

  // Percent of the total size sent (0 before sending or without a total).
  u32 GetProgress() const;
  // The parent's error code in the error state, else 0.
  u32 GetErrorCode() const;
  // Child i + 1's name in 8-bit text, in a buffer the next call overwrites;
  // null when that child is not connected or i is not below 15.
  const char* GetChildName(u32 i);
  u32 GetChildCount() const;

  // The link's state (0 without a link).
  u8 GetLinkState() const;
  // Puts the link into its channel-search state.
  void StartChannelSearch();
  u32 GetLinkLevelMax() const { return LINK_LEVEL_MAX; }
  u32 GetBestChannel() const { return BEST_CHANNEL; }
  // LINK_LEVEL_MAX from start to reboot, else 0.
  u32 GetLinkLevel() const;
  // Deletes the link; the object stays usable and does nothing on the link.
  void Destroy();

  // The link's event callback, installed by Init: a child that joined the
  // link (event 7) is connected to the parent under its association id,
  // one that left (event 9) is dropped; other events and ids outside 1..15
  // change nothing. Runs on the link's reader threads and touches only the
  // parent library.
  static void OnLinkEvent(const WHEvent& event, void* user);

  DownloadState GetDownloadState() const { return static_cast<DownloadState>(downloadState); }
  u16 GetChannel() const { return channel; }
  u32 GetBytesSent() const { return bytesSent; }
  bool IsReady() const { return ready != 0; }
  bool IsInitialised() const { return initialised != 0; }
  const MBGameInfo& GetGameInfo() const { return gameInfo; }
  const char16_t* GetParentName() const { return parentName[0] ? parentName : nullptr; }
  WHEmulator* GetLink() const { return link.get(); }

 private:
  std::unique_ptr<WHEmulator> link;
  u32 bytesSent = 0;
  u16 initialised = 0;
  u16 channel = 0;
  u8 downloadState = STATE_RESET;
  u8 ready = 0;
  u8 autoStart = 0;
  u8 autoReboot = 0;

  MBGameInfo gameInfo{};
  std::string bootImage;
  std::string iconFile;
  std::string paletteFile;
  char16_t gameName[GAME_NAME_UNITS]{};
  char16_t gameIntro[GAME_INTRO_UNITS]{};
  char16_t parentName[PARENT_NAME_UNITS]{};
  char childName[CHILD_NAME_SIZE]{};
};

// The game's download object, alive while the library is loaded.
MultiBoot& TheMultiBoot();
