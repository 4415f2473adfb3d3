#pragma once
// Beauty contests: one per age phase ("BeautyContest" rows: "Message" key of
// the announcement, a format of three texts: fee, prize, closing date;
// "Prize", "Phase", "End Day", "Win Soil", "Entry Fee"). A contest closes on
// its end day (counted from the phase's start day) at noon. An empty table
// means no contest: nothing is open, no message, no prize.
#include "engine/core/FastString.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class BabyData;

struct ContestRules {
  Hash message;
  u16 prize = 0;
  u8 phase = 0;
  u8 endDay = 0;
  u8 winThreshold = 0;
  u8 entryFee = 0;
};

class Contests {
 public:
  enum : u8 { kNoContest = 255 };

  Contests();

  // The four texts, then the contest of the phase (capped to the last row);
  // a phase without a row takes row 0 (logged).
  void InitContest(s32 phase);
  void Reset();
  void ClearResult();
  void UpdateMessage(const BabyData& baby);
  // The closing age in seconds (0 without a contest).
  u32 GetEndTime(const BabyData& baby) const;
  bool IsOpen(const BabyData& baby) const;
  bool IsClosed(const BabyData& baby) const;
  // The result of the sent photo (one draw kept until ClearResult/Reset).
  bool IsWon();

  bool HasContest() const { return current_ != kNoContest && GetRules(current_) != nullptr; }
  u8 GetCurrent() const { return current_; }
  const ContestRules* GetCurrentRules() const { return HasContest() ? GetRules(current_) : nullptr; }
  const char* GetMessage() const { return message_.c_str(); }
  u8 GetResultDraw() const { return draw_; }
  u8 GetSentContest() const { return sentContest_; }
  void SetSentContest(u8 c) { sentContest_ = c; }
  u8 GetSentPhotoFlags() const { return sentFlags_; }
  void SetSentPhotoFlags(u8 f) { sentFlags_ = f; }
  const char* GetSendText() const { return sendText_; }
  const char* GetPhotoSentText() const { return photoSentText_; }
  const char* GetNotReadyText() const { return notReadyText_; }
  const char* GetWrongPhaseText() const { return wrongPhaseText_; }

  static bool LoadDB();
  static void UnloadDB();
  static s32 GetCount();
  static const ContestRules* GetRules(s32 row);

 private:
  void LoadTexts();

  FastString<256> message_;
  const char* sendText_;
  const char* photoSentText_;
  const char* notReadyText_;
  const char* wrongPhaseText_;
  u8 current_;
  u8 draw_;
  u8 sentContest_;
  u8 sentFlags_;
};
