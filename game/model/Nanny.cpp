/*
 * Loads the nanny's three tables into process-wide arrays, and keeps one Nanny's tutorial and
 * alert state against them. For each table the begin callback empties and sizes its array and the
 * row callback appends, so a row's index is the id that GetTutorialInfo, GetAlertInfo and
 * GetAdvice take. A Nanny holds the current alert with showing, changed and sound-due flags.
 * SetAlert starts an alert; HideAlert hides it and arms a 15 s timer; RepeatAlert counts that
 * timer down and shows the alert again. GetAlertFace and IsAlertChanged each clear one of these
 * flags when they report it.
 */
#include "game/model/Nanny.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/Array.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtil.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "game/model/GameText.h"
#include "game/model/TableRead.h"

namespace {

// The nanny's tables and the game state's alert hook, one set for the process.
struct NannyTables {
  Array<NannyTutorialInfo, 4> tutorials;
  Array<NannyAlerts, 4> alerts;
  Array<NannyAdvices, 4> advices;
  // Counts the tutorial rows past kTutorials in one read, so that LoadDB can log them;
  // BeginTutorials sets it back to zero.
  s32 skippedTutorials = 0;
  Nanny::AlertStepHook hook = nullptr;
  void* hookUser = nullptr;
};

NannyTables& Tables() {
  static NannyTables t;
  return t;
}

void BeginTutorials(s32 rows, void*) {
  NannyTables& t = Tables();
  t.tutorials.Reset();
  t.skippedTutorials = 0;
  // The array never reserves more than 23 rows, even when the table is longer.
  if (rows > Nanny::kTutorials) rows = Nanny::kTutorials;
  if (rows > 0) t.tutorials.Realloc(rows);
}

void ReadTutorial(DBRecord* row, void*) {
  NannyTables& t = Tables();
  // Rows past id 22 are counted and not stored, so row i stays tutorial id i.
  if (t.tutorials.Count() >= Nanny::kTutorials) {
    ++t.skippedTutorials;
    return;
  }
  NannyTutorialInfo* info = t.tutorials.AddNew();
  if (!info) return;
  info->message = row->GetString("Message");
  info->level = row->GetString("Level");
}

template <class T>
void BeginArray(s32 rows, void* user) {
  // The user pointer is the array that was handed to TableRead::Read, so this one template serves
  // both the alerts and the advices.
  Array<T, 4>* a = static_cast<Array<T, 4>*>(user);
  a->Reset();
  if (rows > 0) a->Realloc(rows);
}

void ReadAlert(DBRecord* row, void*) {
  NannyAlerts* a = Tables().alerts.AddNew();
  if (!a) return;
  a->advice = TableRead::Name(*row, "Advice");
  a->face = TableRead::Name(*row, "Face");
  a->stat = static_cast<s8>(row->Get<s32, 13>("Parameter"));
  a->threshold = static_cast<s8>(row->Get<s32, 13>("Threshold"));
}

void ReadAdvice(DBRecord* row, void*) {
  NannyAdvices* a = Tables().advices.AddNew();
  if (!a) return;
  static const DBKey kMessage("Message"), kFace("Face"), kSfx("Sfx");
  a->message = TableRead::Name(*row, kMessage);
  a->face = TableRead::Name(*row, kFace);
  a->SetSfx(row->GetString(kSfx));
}

}  // namespace

// ---------------------------------------------------------------------------
// NannyAdvices

void NannyAdvices::SetSfx(const char* text) {
  // Both fields are cleared first, so empty or null text leaves no sound from an earlier parse.
  sound = Hash();
  isMusic = 0;
  if (!text || !*text) return;
  const char* first = std::strchr(text, ':');
  if (!first) {
    sound = text;
    return;
  }
  // For example, "1:x:y" gives a music named "y", "0:y" gives the effect "y", and "y" with no ':'
  // gives the effect "y".
  isMusic = std::atoi(text) != 0 ? 1 : 0;
  const char* last = std::strrchr(text, ':');
  // A name that does not fit in Hash's name capacity is kept only as its computed hash, not as
  // text.
  if (std::strlen(last + 1) >= Hash::NAME_CAPACITY)
    sound = Hash(Hash::Compute(last + 1));
  else
    sound = last + 1;
}

void NannyAdvices::PlaySound() const {
  const char* name = sound.GetName();
  // A sound with no name is not played.
  if (!name || !*name) return;
  if (isMusic)
    RSound::PlayMusic(name, 0.3f);
  else
    RSound::PlaySfx(name);
}

// ---------------------------------------------------------------------------
// Nanny

Nanny::Nanny()
    : tutorialText_(nullptr),
      timer_(0.0f),
      alert_(kNoAlert),
      showing_(0),
      changed_(0),
      soundDue_(0),
      away_(0),
      tutorialId_(0),
      repeatCount_(0),
      countdown_(0) {
  std::memset(done_, 0, sizeof done_);
}

void Nanny::SetTutorial(s32 id) {
  // An id outside 0..22 is logged and the current tutorial stays, so tutorialId_ always indexes
  // done_ safely.
  if (id < 0 || id >= kTutorials) {
    LogError(LOG_GAME, "Nanny::SetTutorial() tutorial %d is not one of 0..%d", id, kTutorials - 1);
    return;
  }
  tutorialId_ = static_cast<u8>(id);
  RefreshTutorialText();
}

void Nanny::RefreshTutorialText() {
  const NannyTutorialInfo* info = GetTutorialInfo(tutorialId_);
  // The text is null when the table lacks the row or the row has no message.
  tutorialText_ = info && info->message.Data() ? GameText::Get(info->message.Data()) : nullptr;
}

const char* Nanny::GetTutorialLevel() const {
  const NannyTutorialInfo* info = GetTutorialInfo(tutorialId_);
  return info && info->level.Data() ? info->level.Data() : "";
}

Nanny::TutorialEntry Nanny::GetTutorialEntry() const {
  TutorialEntry e;
  e.row = GetTutorialInfo(tutorialId_) ? tutorialId_ : -1;
  e.done = done_[tutorialId_];
  return e;
}

s32 Nanny::SetAlert(s32 alert) {
  // Returns 0 and touches no flag for an out-of-range alert or for the current alert, so setting
  // the same alert again does not restart its repetition.
  if (alert < 0 || alert > kNoAlert || alert == alert_) return 0;
  // While alert 14 is current, alerts 0 and 9 are refused.
  if ((alert == 0 || alert == 9) && alert_ == 14) return 0;
  alert_ = static_cast<s16>(alert);
  changed_ = 1;
  repeatCount_ = 0;
  away_ = 0;
  if (alert == kNoAlert) {
    showing_ = soundDue_ = 0;
    return 0;
  }
  showing_ = soundDue_ = 1;
  return 1;
}

void Nanny::RepeatAlert(f32 frameTime) {
  // Only a hidden alert repeats, and only alerts 0 to 3 and 6; kNoAlert (15) never does.
  if (showing_ || !(alert_ < 4 || alert_ == 6)) return;
  // The timer counts down from HideAlert's 15 s; at a frameTime of 0.5 it reaches zero after 30
  // frames, and repeatCount_ then becomes 1.
  if (timer_ > 0.0f) timer_ -= frameTime;
  if (timer_ <= 0.0f) {
    ++repeatCount_;
    showing_ = changed_ = soundDue_ = 1;
  }
}

void Nanny::HideAlert() {
  if (!showing_) return;
  showing_ = 0;
  // 15 seconds pass before RepeatAlert shows the hidden alert again.
  timer_ = 15.0f;
  changed_ = 1;
}

void Nanny::TakeBabyAway() {
  repeatCount_ = 0;
  alert_ = kNoAlert;
  showing_ = 0;
  // The away flag stays set until SetAlert accepts an alert or ClearAway is called.
  away_ = 1;
}

void Nanny::ClearAway() {
  repeatCount_ = 0;
  away_ = 0;
}

bool Nanny::CountDown() {
  // Returns whether the count was above zero before this step, and it stops at zero; a count of 2
  // gives true, true, then false.
  const bool above = countdown_ > 0;
  if (above) --countdown_;
  return above;
}

const NannyAlerts* Nanny::GetAlertRow() {
  NannyTables& t = Tables();
  // The hook runs on every call, before the showing check, so the game state's alert steps can
  // change alert_ before this call reads it.
  if (t.hook) t.hook(t.hookUser);
  if (!showing_ || alert_ >= kNoAlert) return nullptr;
  const NannyAlerts* row = GetAlertInfo(alert_);
  if (!row) LogError(LOG_GAME, "Nanny::GetAlertRow() alert %d is not in \"Nanny\" (%d rows)", alert_, GetAlertCount());
  return row;
}

const char* Nanny::GetAlertFace(Sfx* sound1, Sfx* sound2) {
  if (!showing_ || alert_ >= kNoAlert) return "";
  const NannyAlerts* row = GetAlertInfo(alert_);
  if (!row) return "";
  // The sound plays once per showing: SetAlert and RepeatAlert set soundDue_, and this call clears
  // it. Alerts 12 and 13 use sound1; every other alert uses sound2.
  if (soundDue_) {
    soundDue_ = 0;
    Sfx* s = alert_ == 12 || alert_ == 13 ? sound1 : sound2;
    if (s) s->Play();
  }
  return row->face.GetName();
}

s32 Nanny::IsAlertChanged(const char* face) {
  if (showing_ && alert_ < kNoAlert) {
    const NannyAlerts* row = GetAlertInfo(alert_);
    // A face that differs from the shown alert's face (case ignored) reports a change without
    // clearing changed_.
    if (row && StrCmpNoCase(face ? face : "", row->face.GetName()) != 0) return 1;
  }
  // changed_ is cleared when reported, so a second call returns 0 unless the face still differs.
  if (changed_) {
    changed_ = 0;
    return 1;
  }
  return 0;
}

const char* Nanny::GetAdviceFace(s32 advice) const {
  // Only advice ids 1..109 are accepted; id 0 gives an empty face.
  if (advice < 1 || advice >= kAdviceIds) return "";
  const NannyAdvices* a = GetAdvice(advice);
  if (!a || a->face.IsEmpty()) return "";
  // The advice's sound plays on every call that returns a face.
  a->PlaySound();
  return a->face.GetName();
}

void Nanny::SetAlertStepHook(AlertStepHook hook, void* user) {
  // One hook for the process, shared by every Nanny instance.
  Tables().hook = hook;
  Tables().hookUser = user;
}

bool Nanny::LoadDB() {
  NannyTables& t = Tables();
  bool ok = TableRead::Read("NannyTutorials", BeginTutorials, ReadTutorial, nullptr);
  if (t.skippedTutorials > 0)
    LogError(LOG_GAME, "Nanny::LoadDB() \"NannyTutorials\": %d rows from row %d skipped (tutorial ids 0..%d)",
             t.skippedTutorials, static_cast<s32>(kTutorials), kTutorials - 1);
  // With &=, the later tables are read even after an earlier one fails, and the result is false if
  // any read failed.
  ok &= TableRead::Read("Nanny", BeginArray<NannyAlerts>, ReadAlert, &t.alerts);
  ok &= TableRead::Read("NannyAdvices", BeginArray<NannyAdvices>, ReadAdvice, &t.advices);
  return ok;
}

void Nanny::UnloadDB() {
  Tables().tutorials.Reset();
  Tables().alerts.Reset();
  Tables().advices.Reset();
}

s32 Nanny::GetTutorialRowCount() { return Tables().tutorials.Count(); }
s32 Nanny::GetAlertCount() { return Tables().alerts.Count(); }
s32 Nanny::GetAdviceCount() { return Tables().advices.Count(); }
const NannyAlerts* Nanny::GetAlertInfo(s32 row) { return Tables().alerts.At(row); }
const NannyAdvices* Nanny::GetAdvice(s32 id) { return Tables().advices.At(id); }
const NannyTutorialInfo* Nanny::GetTutorialInfo(s32 row) { return Tables().tutorials.At(row); }
