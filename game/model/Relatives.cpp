/*
 * Reads the "Relatives" table into one static row array shared by every FiguresDB and runs visits
 * over it. Alerts decide when a relative comes. StartVisit draws a relative, an amount of money
 * and a gift. UpdateDoor and OpenDoor then move the door state from announced through knocking and
 * at the door to message shown, and PrepareText builds the message. The doctor uses row 0:
 * PrepareDoctor, DoctorBill and CancelDoctor heal stats at its price, with a relative's fixed
 * budget when the family's money falls short.
 */
#include "game/model/Relatives.h"

#include <cmath>
#include <cstring>

#include "engine/core/Array.h"
#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/device/Sfx.h"
#include "game/model/BabyStats.h"
#include "game/model/GameText.h"
#include "game/model/Inventory.h"
#include "game/model/TableRead.h"

namespace {

const char* const kGiftColumns[4] = {"Toys Gift", "Food Gift", "Wellness Gift", "Clothes Gift"};
const char* const kCheckKeys[4] = {"RELATIVE_CHECKINV_TOYS", "RELATIVE_CHECKINV_FOOD", "RELATIVE_CHECKINV_WELLNESS",
                                   "RELATIVE_CHECKINV_CLOTHES"};
const s32 kDoctorOrder[6] = {BabyStats::kHealth, BabyStats::kEnergy, BabyStats::kNourishment,
                             BabyStats::kCleanliness, BabyStats::kLove, BabyStats::kHappiness};

Array<Figures, 4>& Rows() {
  static Array<Figures, 4> rows;
  return rows;
}

// Called before the rows are read; emptying the array keeps a reload from appending to old rows.
void BeginRows(s32 rows, void*) {
  Rows().Reset();
  if (rows > 0) Rows().Realloc(rows);
}

// Clamps to 0..999999; a negative amount becomes 0.
f32 Money(DBRecord* row, const char* key) {
  const f32 v = row->Get<f32, 2>(key);
  // Money is kept within what the family's purse holds.
  return v >= 0.0f ? (v <= 999999.0f ? v : 999999.0f) : 0.0f;
}

// A row the array cannot take is dropped.
void ReadRow(DBRecord* row, void*) {
  Figures* f = Rows().AddNew();
  if (!f) return;
  f->name = row->GetString("Name");
  f->face = TableRead::Name(*row, "Face");
  f->giftMessage = row->GetString("Gift Message");
  f->moneyMessage = row->GetString("Money Message");
  f->minMoney = Money(row, "Min Money Gift");
  f->maxMoney = Money(row, "Max Money Gift");
  f->giftMask = 0;
  for (s32 c = 0; c < 4; ++c) {
    f->gifts[c] = TableRead::LinkRow(*row, kGiftColumns[c]);
    // A category with no linked object is marked as already given, so PickGift never picks it.
    if (f->gifts[c] < 0) f->giftMask |= static_cast<u8>(1 << c);
  }
}

u32 Draw() { return GetRandom().Get(65535); }

const char* Text(const RString& key) { return key.Data() ? GameText::Get(key.Data()) : nullptr; }

}  // namespace

void Figures::Reset() {
  name = "";
  face = Hash();
  giftMessage = "";
  moneyMessage = "";
  for (s32& g : gifts) g = -1;
  giftMask = 0;
  minMoney = maxMoney = 0.0f;
}

FiguresDB::FiguresDB()
    : visitor_(-1),
      gift_(-1),
      doctorPrice_(0.0f),
      visitMoney_(0.0f),
      lastVisitAlert_(15),
      lastKnockAlert_(15),
      giftCategory_(0),
      alert12Count_(0),
      alert13Count_(0),
      knockStep_(0),
      helpCount_(0),
      doorState_(kNoVisit),
      textReady_(0),
      relativePays_(0) {}

const Figures* FiguresDB::GetVisitorRow() const { return visitor_ >= 0 ? GetRow(visitor_) : nullptr; }

const GameObject* FiguresDB::GetGift() const {
  return giftCategory_ < kMoneyGift && gift_ >= 0 ? Objects::Get(giftCategory_, gift_) : nullptr;
}

// Repeats of the same alert count once. Alert 12 brings a visit every third time, and alert 13
// every second time. The result is 1 only when StartVisit announced a visit. Example: 12, 5, 12,
// 5, 12 starts a visit on the third 12.
s32 FiguresDB::OnVisitAlert(s32 alert) {
  if (alert == lastVisitAlert_) return 0;
  lastVisitAlert_ = alert;
  bool due = false;
  if (alert == 12 && ++alert12Count_ >= 3) {
    alert12Count_ = 0;
    due = true;
  } else if (alert == 13 && ++alert13Count_ >= 2) {
    alert13Count_ = 0;
    due = true;
  }
  if (!due) return 0;
  StartVisit();
  return doorState_ == kAnnounced ? 1 : 0;
}

// Alert 0 answers 1 at once. Alert 9 answers only on the second step: 9, 5, 9 gives 0, 0, 1.
s32 FiguresDB::OnKnockAlert(s32 alert) {
  if (alert == lastKnockAlert_) return 0;
  lastKnockAlert_ = alert;
  if (alert != 0 && alert != 9) return 0;
  ++knockStep_;
  if (alert == 9 && knockStep_ < 2) return 0;
  knockStep_ = 0;
  return 1;
}

const GameObject* FiguresDB::StartVisit() {
  const s32 n = GetCount();
  if (n < 2) {
    LogError(LOG_GAME, "FiguresDB::StartVisit() \"Relatives\" has %d rows: no relative to visit", n);
    return nullptr;
  }
  s32 row = 1;
  for (s32 tries = 0; tries < n; ++tries) {
    // row = round(Draw x (n - 2) / 65536) + 1. Example: n = 5 and Draw 40000 give (120000 + 32768)
    // >> 16 = 2, so row 3. There are up to n tries for a relative with an object left; otherwise
    // the last draw stands and the visit brings money.
    row = static_cast<s32>((Draw() * static_cast<u32>(n - 2) + 32768u) >> 16) + 1;
    if (Rows()[row].giftMask != 15) break;
  }
  visitor_ = row;
  const Figures& f = Rows()[row];
  // Money is drawn in tens between the two bounds. Example: min 50, max 200 give lo 5 and hi 20.
  // Draw 32768 gives (491520 + 32768) >> 16 = 8, so 13 x 10 = 130.
  const s32 lo = static_cast<s32>(f.minMoney / 10.0f);
  s32 hi = static_cast<s32>(f.maxMoney / 10.0f);
  if (hi < lo) hi = lo;
  visitMoney_ = static_cast<f32>((static_cast<s32>((Draw() * static_cast<u32>(hi - lo) + 32768u) >> 16) + lo) * 10);
  const GameObject* gift = PickGift();
  doorState_ = kAnnounced;
  return gift;
}

// Categories 0..3 are objects and 4 is money, with c = round(Draw x 4 / 65536). Draw 10000 gives
// 72768 >> 16 = 1 (food). A category already given is drawn again, up to 1024 times; after that
// money is chosen.
const GameObject* FiguresDB::PickGift() {
  Figures* f = GetRow(visitor_);
  gift_ = -1;
  giftCategory_ = kMoneyGift;
  if (!f) return nullptr;
  u32 c = kMoneyGift;
  for (s32 tries = 0; tries < 1024; ++tries) {
    c = (Draw() * 4u + 32768u) >> 16;
    if (c >= kMoneyGift || !(f->giftMask & (1u << c))) break;
    c = kMoneyGift;
  }
  if (c >= kMoneyGift) return nullptr;
  // The bit is set before the object is checked, so a broken link is not tried again.
  f->giftMask |= static_cast<u8>(1u << c);
  if (!Objects::Get(static_cast<s32>(c), f->gifts[c])) {
    LogError(LOG_GAME, "FiguresDB::PickGift() \"%s\" row %d does not exist: money instead", kGiftColumns[c],
             f->gifts[c]);
    return nullptr;
  }
  giftCategory_ = static_cast<u8>(c);
  gift_ = f->gifts[c];
  return GetGift();
}

// Points are bought one at a time while the money covers the price and the stat is under 5. The
// money shrinks through the pointer even in a dry run. Example: stat 2, price 30, money 100 give 3
// points and 10 left.
s32 FiguresDB::HealStat(BabyStats& stats, s32 index, f32* money, bool dryRun) const {
  const s32 need = 5 - stats.Get(index);
  s32 points = 0;
  while (points < need && *money >= doctorPrice_) {
    *money -= doctorPrice_;
    ++points;
  }
  if (!dryRun && points > 0) stats.Change(index, points, 5);
  return points;
}

bool FiguresDB::PrepareDoctor(const BabyStats& stats, f32 money) {
  const Figures* doctor = GetRow(0);
  if (!doctor) {
    LogError(LOG_GAME, "FiguresDB::PrepareDoctor() \"Relatives\" has no doctor row");
    return false;
  }
  visitor_ = 0;
  doctorPrice_ = doctor->minMoney;
  BabyStats probe = stats;
  f32 left = money;
  const bool familyPays =
      money >= doctorPrice_ && probe.Get(BabyStats::kHealth) + HealStat(probe, BabyStats::kHealth, &left, true) >= 5;
  f32 budget = money;
  relativePays_ = 0;
  if (!familyPays) {
    // helpCount_ counts calls a relative pays for. The third such call resets it and returns
    // false, with the door announced and no visit money.
    if (++helpCount_ >= 3) {
      helpCount_ = 0;
      doorState_ = kAnnounced;
      giftCategory_ = kMoneyGift;
      visitMoney_ = 0.0f;
      gift_ = -1;
      return false;
    }
    relativePays_ = 1;
    budget = kRelativeBudget;
  }
  s32 points = 0;
  for (s32 index : kDoctorOrder) points += HealStat(probe, index, &budget, true);
  giftCategory_ = kMoneyGift;
  // The visit money is the negative bill of a dry run over the six stats, which changes no stat.
  visitMoney_ = -(static_cast<f32>(points) * doctorPrice_);
  gift_ = -1;
  doorState_ = kAnnounced;
  return true;
}

f32 FiguresDB::DoctorBill(BabyStats& stats, f32 money, bool dryRun) {
  f32 budget = relativePays_ ? kRelativeBudget : money;
  s32 points = 0;
  for (s32 index : kDoctorOrder) points += HealStat(stats, index, &budget, dryRun);
  if (!dryRun) {
    const s32 h = stats.Get(BabyStats::kHealth);
    // Health is lifted to 5 even when the budget ran out before it got there.
    if (h < 5) stats.Change(BabyStats::kHealth, 5 - h, 5);
    if (relativePays_) visitMoney_ = 0.0f;
  }
  return -(static_cast<f32>(points) * doctorPrice_);
}

bool FiguresDB::CannotHeal(const BabyStats& stats, f32 money) const {
  // True when one point is unaffordable or the money cannot lift health to 5.
  if (doctorPrice_ > money) return true;
  BabyStats probe = stats;
  const s32 points = HealStat(probe, BabyStats::kHealth, &money, true);
  return stats.Get(BabyStats::kHealth) + points < 5;
}

void FiguresDB::CancelDoctor() {
  // Acts only on an announced doctor visit. Taking back the help count stops a cancelled call from
  // counting toward the third.
  if (visitor_ != 0 || doorState_ != kAnnounced) return;
  // Only a paying relative's help is taken back.
  if (relativePays_) {
    if (helpCount_ > 0) --helpCount_;
    relativePays_ = 0;
  }
  visitor_ = -1;
  doorState_ = kNoVisit;
  textReady_ = 0;
}

bool FiguresDB::PayDoctorText() {
  // helpCount_ names the paying relative's row, 1 or 2 after PrepareDoctor.
  if (helpCount_ < 1 || helpCount_ >= GetCount()) {
    LogError(LOG_GAME, "FiguresDB::PayDoctorText() no relative row %d to pay the doctor (%d rows)",
             static_cast<s32>(helpCount_), GetCount());
    return false;
  }
  visitor_ = helpCount_;
  const char* t = GameText::Get("RELATIVE_PAY_DOCTOR");
  text_ = "";
  if (t) {
    char buf[256];
    // The text is cut to 255 characters.
    std::strncpy(buf, t, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    text_ = buf;
  }
  textReady_ = 1;
  return true;
}

// Each call moves the state one step: announced to knocking (with the knock sound), then knocking
// to at the door.
void FiguresDB::UpdateDoor(Sfx* knock, Sfx* payment) {
  if (doorState_ == kAnnounced) {
    if (knock) knock->Play();
    doorState_ = kKnocking;
  } else if (doorState_ == kKnocking) {
    doorState_ = kAtDoor;
  }
  // The payment sound plays once, for a paying relative's message; clearing the flag stops it from
  // playing again.
  if (relativePays_ && visitor_ != 0 && doorState_ == kMessageShown) {
    relativePays_ = 0;
    if (payment) payment->Play();
  }
}

s32 FiguresDB::OpenDoor() {
  if (doorState_ != kAtDoor) return 0;
  PrepareText();
  doorState_ = kMessageShown;
  textReady_ = 1;
  return 1;
}

void FiguresDB::PrepareText() {
  char buf[256];
  buf[0] = 0;
  const Figures* f = GetVisitorRow();
  bool done = false;
  if (f) {
    const GameObject* gift = GetGift();
    if (gift) {
      const char* message = Text(f->giftMessage);
      const char* check = GameText::Get(kCheckKeys[giftCategory_]);
      const char* name = GameText::Get(gift->name);
      if (message && check && name) {
        char line[256];
        GameText::Format(line, sizeof line, kCheckKeys[giftCategory_], check, "s", name);
        Snprintf(buf, sizeof buf, "%s\n%s", message, line);
        done = true;
      }
    } else {
      const RString* key = &f->moneyMessage;
      // For the doctor the gift message replaces the money message when the bill is smaller than
      // half the price spread. Example: min 20 and max 100 set the line at -40, so a bill of -30
      // uses the gift message.
      if (visitor_ == 0 && -(f->maxMoney - f->minMoney) / 2.0f < visitMoney_) key = &f->giftMessage;
      const char* message = Text(*key);
      if (message) {
        FastString<32> amount;
        amount.Printf("%1.2f", static_cast<f64>(std::fabs(visitMoney_)));
        GameText::Format(buf, sizeof buf, key->Data(), message, "s", amount.c_str());
        done = true;
      }
    }
  }
  // Any missing text or row leaves the placeholder.
  text_ = done ? buf : "??????";
}

// The face is handed out once per ready message; clearing the flag makes later calls answer an
// empty string until RepeatMessage.
const char* FiguresDB::TakeVisitorFace() {
  const Figures* f = GetVisitorRow();
  if (doorState_ != kMessageShown || !textReady_ || !f) return "";
  textReady_ = 0;
  return f->face.GetName();
}

void FiguresDB::EndVisit() {
  visitor_ = -1;
  doorState_ = kNoVisit;
  textReady_ = 0;
}

bool FiguresDB::LoadDB() { return TableRead::Read("Relatives", BeginRows, ReadRow, nullptr); }
void FiguresDB::UnloadDB() { Rows().Reset(); }
s32 FiguresDB::GetCount() { return Rows().Count(); }
Figures* FiguresDB::GetRow(s32 row) { return Rows().At(row); }
