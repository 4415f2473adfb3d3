/*
 * Holds the "BeautyContest" rows in a static array shared by all instances, filled through the
 * table reader's begin/row callbacks. InitContest selects a row by phase. The closing age is
 * computed from the row's end day and the baby's phase start. UpdateMessage formats the
 * announcement from the row. IsWon draws once per result and keeps the draw until ClearResult or
 * Reset. LoadDB must run before any contest is chosen, because GetRules reads the shared rows.
 */
#include "game/model/Contests.h"

#include "engine/core/Array.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "game/model/BabyData.h"
#include "game/model/GameText.h"
#include "game/model/TableRead.h"

namespace {

Array<ContestRules, 4>& Rows() {
  static Array<ContestRules, 4> rows;
  return rows;
}

// Drops the earlier rows before reserving room for the new count, so reloading replaces the table
// and does not append to it.
void BeginRows(s32 rows, void*) {
  Rows().Reset();
  if (rows > 0) Rows().Realloc(rows);
}

void ReadRow(DBRecord* row, void*) {
  ContestRules* c = Rows().AddNew();
  // When no slot can be added, the row is skipped.
  if (!c) return;
  c->message = TableRead::Name(*row, "Message");
  c->prize = static_cast<u16>(row->Get<s32, 13>("Prize"));
  c->phase = static_cast<u8>(row->Get<s32, 13>("Phase"));
  c->endDay = static_cast<u8>(row->Get<s32, 13>("End Day"));
  c->winThreshold = static_cast<u8>(row->Get<s32, 13>("Win Soil"));
  c->entryFee = static_cast<u8>(row->Get<s32, 13>("Entry Fee"));
}

}  // namespace

Contests::Contests()
    : sendText_(nullptr), photoSentText_(nullptr), notReadyText_(nullptr), wrongPhaseText_(nullptr) {
  Reset();
}

void Contests::Reset() {
  message_ = "";
  current_ = 0;
  sentContest_ = 0;
  sendText_ = nullptr;
  photoSentText_ = nullptr;
  sentFlags_ = 0;
  draw_ = 0;
}

void Contests::ClearResult() {
  sentFlags_ = 0;
  draw_ = 0;
}

void Contests::LoadTexts() {
  sendText_ = GameText::Get("CONTEST_SEND");
  photoSentText_ = GameText::Get("CONTEST_PHOTOSENT");
  notReadyText_ = GameText::Get("CONTEST_NOTREADY");
  wrongPhaseText_ = GameText::Get("CONTEST_WRONGPHASE");
}

void Contests::InitContest(s32 phase) {
  LoadTexts();
  const s32 n = GetCount();
  if (n == 0) {
    current_ = kNoContest;
    return;
  }
  // The loop stops before index 255 so a chosen row can never equal kNoContest.
  if (phase > n - 1) phase = n - 1;
  for (s32 i = 0; i < n && i < kNoContest; ++i)
    if (Rows()[i].phase == phase) {
      current_ = static_cast<u8>(i);
      return;
    }
  current_ = 0;
  LogError(LOG_GAME, "Contests::InitContest() Cannot find correct contest for phase %d", phase);
}

u32 Contests::GetEndTime(const BabyData& baby) const {
  const ContestRules* c = GetCurrentRules();
  if (!c) return 0;
  // Example: end day 10 in phase 1, whose start is 150 days, gives 10 * 86400 + 43200 + 150 *
  // 86400 = 13,867,200 s, which is noon of day 160.
  return c->endDay * BabyData::kSecondsPerDay + 43200 + BabyData::PhaseStartDay(baby.GetPhase()) * BabyData::kSecondsPerDay;
}

bool Contests::IsOpen(const BabyData& baby) const { return HasContest() && baby.GetAge() < GetEndTime(baby); }

bool Contests::IsClosed(const BabyData& baby) const { return HasContest() && baby.GetAge() >= GetEndTime(baby); }

bool Contests::IsWon() {
  // A random value of 0..65535 maps to 1..100. Because the draw is never 0, it stays cached after
  // the first call.
  if (draw_ == 0) draw_ = static_cast<u8>(((GetRandom().Get(65535) * 99u + 32768u) >> 16) + 1);
  const bool qualifies = (sentFlags_ & 1) != 0;
  // A photo with bit 0 set wins on draws 1..80. A photo without it wins on draws 81 and up.
  return draw_ < 81 ? qualifies : !qualifies;
}

void Contests::UpdateMessage(const BabyData& baby) {
  sendText_ = GameText::Get("CONTEST_SEND");
  photoSentText_ = GameText::Get("CONTEST_PHOTOSENT");
  message_ = "";
  const ContestRules* c = GetCurrentRules();
  if (!c) return;
  const char* format = GameText::Get(c->message);
  if (!format) return;
  FastString<10> fee, prize;
  // Whole amounts print with two decimals: a fee of 5 becomes "5.00".
  fee.Printf("%1.2f", static_cast<f64>(c->entryFee));
  prize.Printf("%1.2f", static_cast<f64>(c->prize));
  u8 day, month, year;
  baby.GetDateAt(GetEndTime(baby), &day, &month, &year);
  // GetDateAt gives the year as year - 2000, so 2000 is added back before formatting.
  const char* date = GameString::FormatDate(day, month, year + 2000, 0);
  char text[256];
  GameText::Format(text, sizeof text, c->message.GetName(), format, "sss", fee.c_str(), prize.c_str(), date);
  message_ = text;
}

bool Contests::LoadDB() { return TableRead::Read("BeautyContest", BeginRows, ReadRow, nullptr); }

void Contests::UnloadDB() { Rows().Reset(); }

s32 Contests::GetCount() { return Rows().Count(); }

const ContestRules* Contests::GetRules(s32 row) { return Rows().At(row); }
