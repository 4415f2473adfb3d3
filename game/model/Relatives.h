#pragma once
// Relatives' visits and the doctor.
//
// "Relatives" rows: row 0 is the doctor (its "Min Money Gift" is the price
// of one stat point), rows 1.. the relatives: "Name", "Face", "Gift Message",
// "Money Message", "Min Money Gift", "Max Money Gift" and one gift link per
// shop category ("Toys Gift", "Food Gift", "Wellness Gift", "Clothes Gift").
// A relative gives each object once (the gift mask: bit c, nothing left in
// category c); money is always possible.
//
// A visit runs through the door states 1 announced, 2 knocking, 3 at the
// door, 4 message shown. When the family cannot pay the doctor, relatives
// 1 and 2 pay in turn (with a budget of 1000); the third time the doctor
// does not come. A table with fewer than two rows has no relative to visit.
#include "engine/core/FastString.h"
#include "engine/core/Hash.h"
#include "engine/core/RString.h"
#include "engine/core/Types.h"

class BabyStats;
class Sfx;
struct GameObject;

struct Figures {
  RString name;
  Hash face;
  RString giftMessage;
  RString moneyMessage;
  f32 minMoney = 0.0f;
  f32 maxMoney = 0.0f;
  s32 gifts[4] = {-1, -1, -1, -1};  // object rows by shop category
  u8 giftMask = 0;

  void Reset();
};

class FiguresDB {
 public:
  enum DoorState : u8 { kNoVisit, kAnnounced, kKnocking, kAtDoor, kMessageShown };
  enum : u8 { kMoneyGift = 4 };
  static constexpr f32 kRelativeBudget = 1000.0f;

  FiguresDB();

  s32 OnVisitAlert(s32 alert);
  s32 OnKnockAlert(s32 alert);
  // Chooses a relative, the money and the gift; door state 1. Null with no
  // relative in the table (no visit then).
  const GameObject* StartVisit();
  const GameObject* PickGift();
  // False when nobody can pay (the doctor does not come).
  bool PrepareDoctor(const BabyStats& stats, f32 money);
  // Points the money buys for one stat (rising to 5); without dryRun the
  // stat rises by them.
  s32 HealStat(BabyStats& stats, s32 index, f32* money, bool dryRun) const;
  // Heals in the doctor's order and returns the bill (minus price x points);
  // with a paying relative the budget is 1000 and, without dryRun, the visit
  // money becomes 0.
  f32 DoctorBill(BabyStats& stats, f32 money, bool dryRun);
  bool CannotHeal(const BabyStats& stats, f32 money) const;
  void CancelDoctor();
  // The paying relative's text; false (logged, nothing changed) when the
  // table has no relative of that row.
  bool PayDoctorText();
  void UpdateDoor(Sfx* knock, Sfx* payment);
  s32 OpenDoor();
  void PrepareText();
  const char* TakeVisitorFace();
  void EndVisit();
  // The last visit and knock alerts back to 15: the next alerts count afresh.
  void ClearLastAlerts() { lastVisitAlert_ = lastKnockAlert_ = 15; }
  // The visit brings money instead of its object.
  void ClearGift() {
    gift_ = -1;
    giftCategory_ = kMoneyGift;
  }

  s32 GetVisitor() const { return visitor_; }
  const Figures* GetVisitorRow() const;
  bool IsDoctor() const { return visitor_ == 0; }
  const GameObject* GetGift() const;
  f32 GetDoctorPrice() const { return doctorPrice_; }
  f32 GetVisitMoney() const { return visitMoney_; }
  void SetVisitMoney(f32 m) { visitMoney_ = m; }
  u8 GetGiftCategory() const { return giftCategory_; }
  u8 GetHelpCount() const { return helpCount_; }
  u8 GetDoorState() const { return doorState_; }
  bool IsTextReady() const { return textReady_ != 0; }
  // A visitor's message standing at the door (state 4) is shown again.
  void RepeatMessage() {
    if (doorState_ == kMessageShown) textReady_ = 1;
  }
  bool DoesRelativePay() const { return relativePays_ != 0; }
  const char* GetText() const { return text_.c_str(); }

  static bool LoadDB();
  static void UnloadDB();
  static s32 GetCount();
  static Figures* GetRow(s32 row);

 private:
  FastString<256> text_;
  s32 visitor_;  // row, -1 none
  s32 gift_;     // object row in the gift category, -1 none
  f32 doctorPrice_;
  f32 visitMoney_;
  s32 lastVisitAlert_;
  s32 lastKnockAlert_;
  u8 giftCategory_;
  u8 alert12Count_;
  u8 alert13Count_;
  u8 knockStep_;
  u8 helpCount_;
  u8 doorState_;
  u8 textReady_;
  u8 relativePays_;
};
