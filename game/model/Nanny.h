#pragma once
// The nanny: tutorials by room and phase, alerts when a need runs low
// (repeated while unanswered), and advice texts with a face and a sound.
//
// Tables: "NannyTutorials" (row i is tutorial id i, 23 ids 0..22; later rows
// are skipped with a log line), "Nanny" (alerts in priority order: "Advice",
// "Face", "Parameter" stat or negative for the mean of Love, Happiness and
// Health, "Threshold") and "NannyAdvices" (ids 1..109: "Message", "Face",
// "Sfx"). "Sfx" is "<n>:<name>" (n 0 a sound effect, else a music; the name
// after the last ':') or a sound-effect name alone.
//
// The alert steps of the game state (picking the alert, visits) run through
// a hook the game state installs: GetAlertRow calls it first.
#include "engine/core/Hash.h"
#include "engine/core/RString.h"
#include "engine/core/Types.h"

class BabyBehavioral;
class Sfx;

struct NannyAlerts {
  Hash advice;
  Hash face;
  s8 stat = 0;
  s8 threshold = 0;
};

struct NannyAdvices {
  Hash message;
  Hash face;
  Hash sound;
  u8 isMusic = 0;
  // Plays the advice's sound: an effect by name or a music with a 0.3 s fade.
  void PlaySound() const;
  // Parses an "Sfx" text into sound and isMusic.
  void SetSfx(const char* text);
};

struct NannyTutorialInfo {
  RString message;
  RString level;
};

class Nanny {
 public:
  enum : s32 { kTutorials = 23, kNoAlert = 15, kAdviceIds = 110 };
  struct TutorialEntry {
    s32 row = -1;  // "NannyTutorials" row, -1 none
    u8 done = 0;
  };
  typedef void (*AlertStepHook)(void* user);

  Nanny();

  void SetTutorial(s32 id);
  void RefreshTutorialText();
  const char* GetTutorialLevel() const;
  // The current tutorial's entry: its row (-1 when the table lacks it) and
  // done flag.
  TutorialEntry GetTutorialEntry() const;
  u8 GetTutorialId() const { return tutorialId_; }
  const char* GetTutorialText() const { return tutorialText_; }
  bool IsTutorialDone(s32 id) const { return id >= 0 && id < kTutorials && done_[id]; }
  void SetTutorialDone(s32 id, bool done) {
    if (id >= 0 && id < kTutorials) done_[id] = done ? 1 : 0;
  }

  // 1 when a real alert (not 15) was accepted.
  s32 SetAlert(s32 alert);
  // The repetition step of a room frame.
  void RepeatAlert(f32 frameTime);
  void HideAlert();
  void TakeBabyAway();
  void ClearAway();
  bool CountDown();
  bool HasAlert14(bool flag) const { return alert_ == 14 && flag; }
  // Runs the game state's alert steps, then the "Nanny" row of the shown
  // alert, or null (an alert outside the table is logged).
  const NannyAlerts* GetAlertRow();
  const char* GetAlertFace(Sfx* sound1, Sfx* sound2);
  s32 IsAlertChanged(const char* face);
  const char* GetAdviceFace(s32 advice) const;

  s16 GetAlert() const { return alert_; }
  bool IsShowing() const { return showing_ != 0; }
  bool IsChanged() const { return changed_ != 0; }
  // The alert is told again (a room entered without an activity).
  void MarkAlertChanged() { changed_ = 1; }
  bool IsSoundDue() const { return soundDue_ != 0; }
  bool IsAway() const { return away_ != 0; }
  u8 GetRepeatCount() const { return repeatCount_; }
  f32 GetAlertTimer() const { return timer_; }
  s8 GetCountdown() const { return countdown_; }
  void SetCountdown(s8 c) { countdown_ = c; }

  static void SetAlertStepHook(AlertStepHook hook, void* user);

  static bool LoadDB();
  static void UnloadDB();
  static s32 GetTutorialRowCount();
  static s32 GetAlertCount();
  static s32 GetAdviceCount();
  static const NannyAlerts* GetAlertInfo(s32 row);
  static const NannyAdvices* GetAdvice(s32 id);
  static const NannyTutorialInfo* GetTutorialInfo(s32 row);

 private:
  const char* tutorialText_;
  f32 timer_;
  s16 alert_;
  u8 showing_;
  u8 changed_;
  u8 soundDue_;
  u8 away_;
  u8 tutorialId_;
  u8 repeatCount_;
  s8 countdown_;
  u8 done_[kTutorials];
};
