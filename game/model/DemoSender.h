#pragma once
// The download-play demo sender: offers a playable demo to nearby handheld
// consoles over the download-play run of the connectivity layer (MultiBoot),
// and reports the transfer to the player: a percentage, the state, the
// connected children's names and status texts. Nothing in the game creates
// or starts one; it is the game's side of the download-play run.
//
// Start (demo n): the run is reset, described by the boot files
// "/demo_<n>.srl", "/demo_<n>.ico", "/demo_<n>.plt", the game's group id,
// the texts of message entries 4 (game name) and 5 (introduction), two
// players and no parent name, with automatic start and reboot, and
// initialised; the sender counts as started once that succeeds (Stop and
// the status text then end the run).
// Progress: sending (state 5) the run's percentage capped at 98, rebooting
// (6) 99, complete (7) 100 (and done from then on); otherwise 100 once
// done, else 0.
//
// Message list: records of 128 bytes, each a text key of the game texts;
// entry 0 is a child's fallback name, 4 the game name, 5 the introduction.
// Status text list: records of 130 bytes, a text key and in the last two
// bytes a 16-bit status code. Both are allocated for a capacity, empty, and
// freed whole; entries past the capacity are refused. A key missing from
// the texts gives no text. GUI thread only.
#include <memory>

#include "engine/core/FastString.h"
#include "engine/core/Types.h"

class MultiBoot;

class DemoSender {
 public:
  enum : u32 { kDemoGroupId = 0x00400318u, kMessageBytes = 128, kStatusBytes = 130 };
  enum : u32 { kFallbackName = 0, kGameName = 4, kGameIntro = 5 };

  // The run it drives (TheMultiBoot() when none is given).
  explicit DemoSender(MultiBoot* run = nullptr);
  ~DemoSender();
  DemoSender(const DemoSender&) = delete;
  DemoSender& operator=(const DemoSender&) = delete;

  // True when the run was initialised.
  bool Start(s32 demo);
  u32 GetProgress();
  bool IsSending() const;
  bool IsSent() const;
  bool IsBooted() const;
  bool IsError() const;
  bool IsDone() const { return done_ != 0; }
  bool IsStarted() const { return started_ != 0; }
  // One step of the run (once per frame).
  void Step();
  u32 GetChildCount() const;
  // Ends the run when one is open.
  void Stop();
  // Child i's name, or the fallback text (null without one).
  const char* GetChildName(u32 i);
  // Ends an open run, then the text of the status whose code is the run's
  // error code; "" when none matches.
  const char* GetStatusText();

  bool SetupMessages(u32 capacity);
  void ReleaseMessages();
  bool SetMessage(u32 index, const char* key);
  bool SetupStatusTexts(u32 capacity);
  void ReleaseStatusTexts();
  bool SetStatusText(u32 index, const char* key, u16 code);

  const char* GetBootImage() const { return bootImage_.c_str(); }
  const char* GetIcon() const { return icon_.c_str(); }
  const char* GetPalette() const { return palette_.c_str(); }

 private:
  struct Message {
    char key[kMessageBytes];
  };
  struct Status {
    char key[kStatusBytes - 2];
    u16 code;
  };
  static_assert(sizeof(Message) == kMessageBytes && sizeof(Status) == kStatusBytes, "record sizes");
  // The game text of message entry i, or null.
  const char* MessageText(u32 i) const;

  MultiBoot* run_;
  FastString<260> bootImage_;
  FastString<260> icon_;
  FastString<260> palette_;
  std::unique_ptr<Message[]> messages_;
  u32 messageCount_ = 0;
  std::unique_ptr<Status[]> statuses_;
  u32 statusCount_ = 0;
  u8 done_ = 0;
  u8 started_ = 0;
};
