/*
 * Drives a MultiBoot download-play run for one demo and turns its state into player-facing
 * progress, status and names. Start configures and initialises the run. Step must then be called
 * each frame. GetProgress, the Is* checks and GetChildName poll the run. Stop or GetStatusText
 * ends it. The message and status lists are caller-filled arrays of text keys that must be set up
 * before Start, because the game name and introduction are read from message entries 4 and 5 at
 * that point.
 */
#include "game/model/DemoSender.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/device/MultiBoot.h"
#include "game/model/GameText.h"

// A null argument selects the shared TheMultiBoot instance.
DemoSender::DemoSender(MultiBoot* run) : run_(run ? run : &TheMultiBoot()) {}

DemoSender::~DemoSender() = default;

// Gives null for an index past the capacity or an entry whose key was never set.
const char* DemoSender::MessageText(u32 i) const {
  if (i >= messageCount_ || !messages_[i].key[0]) return nullptr;
  return GameText::Get(messages_[i].key);
}

bool DemoSender::Start(s32 demo) {
  // Both flags are cleared first, so a failed Start leaves the sender neither started nor done.
  done_ = 0;
  started_ = 0;
  run_->Reset();
  bootImage_.Printf("/demo_%d.srl", static_cast<int>(demo));
  icon_.Printf("/demo_%d.ico", static_cast<int>(demo));
  palette_.Printf("/demo_%d.plt", static_cast<int>(demo));
  run_->SetBootInfo(bootImage_.c_str(), icon_.c_str(), palette_.c_str(), kDemoGroupId);
  run_->SetGameInfo(MessageText(kGameName), MessageText(kGameIntro), 2, nullptr);
  run_->SetAutoStart(true);
  run_->SetAutoReboot(true);
  if (!run_->Init()) {
    LogError(LOG_GAME, "DemoSender::Start: the download of demo %d does not start", static_cast<int>(demo));
    return false;
  }
  started_ = 1;
  return true;
}

u32 DemoSender::GetProgress() {
  switch (run_->GetDownloadState()) {
    case MultiBoot::STATE_SENDING: {
      const u32 p = run_->GetProgress();
      // Sending is capped at 98 so that 99 and 100 are reported only by the rebooting and complete
      // states.
      return p > 98 ? 98 : p;
    }
    case MultiBoot::STATE_REBOOTING: return 99;
    case MultiBoot::STATE_COMPLETE:
      // Done latches: after the run leaves the complete state, the default case still reports 100.
      done_ = 1;
      return 100;
    default: return done_ ? 100 : 0;
  }
}

bool DemoSender::IsSending() const { return run_->GetDownloadState() == MultiBoot::STATE_SENDING; }
bool DemoSender::IsSent() const { return run_->GetDownloadState() == MultiBoot::STATE_REBOOTING; }
bool DemoSender::IsBooted() const { return run_->GetDownloadState() == MultiBoot::STATE_COMPLETE; }
bool DemoSender::IsError() const { return run_->GetDownloadState() == MultiBoot::STATE_ERROR; }

void DemoSender::Step() { run_->Update(); }

u32 DemoSender::GetChildCount() const { return run_->GetChildCount(); }

void DemoSender::Stop() {
  // started_ stays set when End fails, so a later Stop or GetStatusText tries again.
  if (started_ && run_->End()) started_ = 0;
}

const char* DemoSender::GetChildName(u32 i) {
  const char* name = run_->GetChildName(i);
  return name ? name : MessageText(kFallbackName);
}

const char* DemoSender::GetStatusText() {
  Stop();
  const u32 code = run_->GetErrorCode();
  // The first non-empty entry with the run's error code wins. A matching key without text gives
  // "".
  for (u32 i = 0; i < statusCount_; ++i)
    if (statuses_[i].key[0] && statuses_[i].code == code) {
      const char* text = GameText::Get(statuses_[i].key);
      return text ? text : "";
    }
  return "";
}

bool DemoSender::SetupMessages(u32 capacity) {
  ReleaseMessages();
  if (capacity == 0) return true;
  // The trailing () zero-fills the records, so every key starts empty until SetMessage fills it.
  messages_.reset(new (std::nothrow) Message[capacity]());
  if (!messages_) {
    LogError(LOG_GAME, "DemoSender: no memory for %u messages", capacity);
    return false;
  }
  messageCount_ = capacity;
  return true;
}

void DemoSender::ReleaseMessages() {
  messages_.reset();
  messageCount_ = 0;
}

bool DemoSender::SetMessage(u32 index, const char* key) {
  // The key must be shorter than 128 bytes so that its terminator fits in the record.
  if (index >= messageCount_ || !key || std::strlen(key) >= kMessageBytes) return false;
  std::snprintf(messages_[index].key, kMessageBytes, "%s", key);
  return true;
}

bool DemoSender::SetupStatusTexts(u32 capacity) {
  ReleaseStatusTexts();
  if (capacity == 0) return true;
  statuses_.reset(new (std::nothrow) Status[capacity]());
  if (!statuses_) {
    LogError(LOG_GAME, "DemoSender: no memory for %u status texts", capacity);
    return false;
  }
  statusCount_ = capacity;
  return true;
}

void DemoSender::ReleaseStatusTexts() {
  statuses_.reset();
  statusCount_ = 0;
}

bool DemoSender::SetStatusText(u32 index, const char* key, u16 code) {
  // The key field is 128 bytes, since the last two bytes of the 130-byte record hold the code.
  if (index >= statusCount_ || !key || std::strlen(key) >= sizeof statuses_[index].key) return false;
  std::snprintf(statuses_[index].key, sizeof statuses_[index].key, "%s", key);
  statuses_[index].code = code;
  return true;
}
