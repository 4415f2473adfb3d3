#pragma once
// Helpers of the save tests: the screen slot with recording level
// operations (a level change is recorded, nothing is loaded), the player's
// answers to the save flow's message boxes, frames of the save level, and
// the card file's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameSaveUI.h"
#include "game/model/GameState.h"
#include "tests/scene/GameInfoTestKit.h"

namespace savetest {

constexpr f32 kDt = 1.0f / 32.0f;  // a binary fraction: timers add up exactly

inline std::vector<std::string>& Entered() {
  static std::vector<std::string> levels;
  return levels;
}

inline void RecordInit() {
  const uintptr_t p = Process_GetParam(PROCESS_SELECT_CURRENT);
  Entered().push_back(p && p != PROCESS_NO_PARAM ? reinterpret_cast<const char*>(p) : "?");
}
inline void Nothing() {}

// One screen whose level changes are recorded (Entered) instead of loaded;
// the frame time is kDt. Everything is put back at the end.
class LevelRequests {
 public:
  LevelRequests() {
    static const GenericProcessHooks hooks = {RecordInit, Nothing, Nothing, nullptr, Nothing};
    savedMode_ = GetPlatformMode();
    savedHooks_ = Process_SetGenericHooks(&hooks);
    savedDt_ = RTimer::frameTime;
    RTimer::frameTime = kDt;
    gametest::StartSingleScreen();
    Entered().clear();
  }
  ~LevelRequests() {
    gametest::StartSingleScreen();
    Process_SetGenericHooks(savedHooks_);
    SetPlatformMode(savedMode_);
    RTimer::frameTime = savedDt_;
    Entered().clear();
  }
  LevelRequests(const LevelRequests&) = delete;
  LevelRequests& operator=(const LevelRequests&) = delete;

  // Runs the screen's change machine until it is idle again.
  static void Settle() {
    for (s32 i = 0; i < 200 && !Process_IsIdle(PROCESS_SELECT_CURRENT); ++i) {
      Process_UpdateFaders(kDt);
      Process_GetSlot(0)->Update();
    }
  }
  static std::string Last() { return Entered().empty() ? "" : Entered().back(); }

 private:
  u32 savedMode_ = 0;
  f32 savedDt_ = 0.0f;
  const GenericProcessHooks* savedHooks_ = nullptr;
};

// The player's answers, by the text key of the box; a box without an answer
// stays busy. Every box the flow opens is recorded, in order.
class BoxAnswers {
 public:
  void Set(const std::string& key, s32 code) { answers_[key] = code; }
  void Clear(const std::string& key) { answers_.erase(key); }
  const std::vector<std::string>& Shown() const { return shown_; }
  bool WasShown(const std::string& key) const { return std::find(shown_.begin(), shown_.end(), key) != shown_.end(); }
  void ClearShown() { shown_.clear(); }

  // Before the boxes' update: new boxes (not updated yet: code "opened")
  // recorded, the top box answered.
  void Prepare() {
    const u32 n = MsgBoxMgr::GetOpenCount();
    for (u32 i = 0; i < n; ++i) {
      MsgBox* box = MsgBoxMgr::GetBox(i);
      if (box->GetCode() == MSGBOX_CODE_OPENED && !box->IsCloseRequested()) shown_.push_back(box->GetTextId().GetName());
    }
    for (u32 i = n; i-- > 0;) {
      MsgBox* box = MsgBoxMgr::GetBox(i);
      if (!box->IsActive() || box->IsCloseRequested()) continue;
      auto it = answers_.find(box->GetTextId().GetName());
      Code() = it == answers_.end() ? MSGBOX_CODE_BUSY : it->second;
      box->SetCallback(&Answer);
      break;
    }
  }
  // One frame of the boxes (as the level process runs them).
  void Frame() {
    Prepare();
    MsgBoxMgr::Update();
  }

 private:
  static s32& Code() {
    static s32 code = MSGBOX_CODE_BUSY;
    return code;
  }
  static void Answer(s32* code) {
    if (Code() != MSGBOX_CODE_BUSY) *code = Code();
  }
  std::map<std::string, s32> answers_;
  std::vector<std::string> shown_;
};

// One host frame on the save level: the screen's change machine, the
// boxes, then the save level's step.
inline GameState::SaveLevelStep SaveLevelFrame(GameState& game, BoxAnswers& boxes, u8& secondPass) {
  Process_UpdateFaders(kDt);
  Process_GetSlot(0)->Update();
  boxes.Frame();
  return game.StepSaveLevel(secondPass);
}

// Frames of the save level until it leaves (or stops with no follow-up
// level), at most limit: the frame it left in, -1 when it never left. Once
// the level asked for the next one, its frames go on until the screen has
// changed (the flow is stepped there too, as the save level's process does
// while it fades out).
inline s32 RunSaveLevel(GameState& game, BoxAnswers& boxes, u8& secondPass, s32 limit = 2000) {
  s32 left = -1;
  for (s32 i = 1; i <= limit; ++i) {
    if (left > 0 && Process_IsIdle(PROCESS_SELECT_CURRENT)) return left;
    const GameState::SaveLevelStep step = SaveLevelFrame(game, boxes, secondPass);
    if (step == GameState::SAVE_LEVEL_NO_NEXT) return i;
    if (step == GameState::SAVE_LEVEL_LEFT && left < 0) left = i;
  }
  return left;
}

// Frames of the flow alone until it is IDLE (or limit).
inline s32 RunFlow(GameSaveUI& flow, BoxAnswers& boxes, s32 limit = 2000) {
  for (s32 i = 1; i <= limit; ++i) {
    boxes.Frame();
    flow.Update(false);
    if (flow.GetMode() == GameSaveUI::IDLE) return i;
  }
  return -1;
}

// The card's host file and its bytes.
inline std::string CardPath() {
  std::string p = EEPROM_File::GetFileName();
  if (p.compare(0, 5, "host:") == 0) p = p.substr(5);
  return p;
}
inline std::vector<u8> ReadCard() {
  std::ifstream in(CardPath(), std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteCard(const std::vector<u8>& bytes) {
  std::ofstream out(CardPath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Region of slot s on the card: 3004 bytes (its checksum byte last).
constexpr u32 kRegion = 3004;
inline std::vector<u8> Slot(const std::vector<u8>& card, s32 s) {
  if (card.size() < (s + 1) * kRegion) return {};
  return std::vector<u8>(card.begin() + s * kRegion, card.begin() + (s + 1) * kRegion);
}
// The checksum slot s's last byte holds when whole: 0xFF XOR its other bytes.
inline u8 SlotChecksum(const std::vector<u8>& card, s32 s) {
  u8 sum = 0xFF;
  for (u32 i = 0; i + 1 < kRegion && (s * kRegion + i) < card.size(); ++i) sum ^= card[s * kRegion + i];
  return sum;
}

}  // namespace savetest
