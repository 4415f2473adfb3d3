#pragma once
// The one saved baby: body, behaviour (with the stats), name, the family's
// money, and the age with the calendar clock derived from it.
//
// Age is in game seconds since the birth date; the clock (an RDate) is the
// birth date plus the age, recomputed whenever the age changes. Months are
// 30 days (2,592,000 s); the phase (0..4) follows from the month: 0-4, 5-9,
// 10-12, 13-17, 18 and more. A phase is entered at a fixed start age and left
// by a jump once the age exceeds its end (phase 0: 90 d 9 h .. 100 d 3 h, then
// 150 d 9 h; 1: .. 160 d 3 h, then 300 d 9 h; 2: .. 310 d 3 h, then 390 d 9 h;
// 3: .. 400 d 3 h, then 540 d 9 h; 4 never jumps). The age never passes
// 48,211,200 s (558 days, the most a save holds).
//
// The calendar rolls as many years as the day of the year needs, so any
// birth date with any age gives a real date (the leap rule on year - 2000).
//
// Money is kept within 0 .. 999,999.99 and saved as whole units (field 58)
// and hundredths (59) such that every whole-hundredths amount round-trips.
// Save fields 0-9 (name), 15-57 (body, behaviour), 58-63. A load reads into
// a copy and changes the baby only when every field was good.
#include "engine/core/BitStream.h"
#include "engine/core/FastString.h"
#include "engine/core/RDate.h"
#include "engine/core/Types.h"
#include "game/model/BabyBehavioral.h"
#include "game/model/BabyBody.h"

class BabyData {
 public:
  enum : u32 {
    kSecondsPerDay = 86400,
    kSecondsPerMonth = 2592000,
    kNewBabyAge = 7776000,  // 90 days
    kMorningSeconds = 32400,  // 09:00
  };
  // The money's bound, 999,999.99, in hundredths: money is kept in whole
  // hundredths (a float cannot hold 999,999.99: it would be 1,000,000.00).
  static constexpr s32 kMaxMoneyCents = 99999999;

  BabyData();

  // A new baby: body and behaviour reset, default name, money 100, born
  // today (RDate::SetNow) and 90 days 9 hours old.
  void Reset();
  // Age at the start of phase 1, 2 or 3 (150, 300, 390 days; anything else
  // 90 days), then 9 hours added.
  void SetPhase(s32 phase);
  // Advances the age (capped), applies the phase-end jump, recomputes the clock.
  void AddSeconds(u32 seconds);
  // Adds to the fraction accumulator; whole seconds go to AddSeconds.
  void AddTime(f32 seconds);

  s32 GetPhase() const { return PhaseOfAge(age_); }
  u32 GetMonth() const { return age_ / kSecondsPerMonth; }
  u32 GetAge() const { return age_; }
  f32 GetTimeAccumulator() const { return timeAccum_; }
  s32 GetTimeOfDay() const { return clock_.hour * 3600 + clock_.minute * 60 + clock_.second; }
  const RDate& GetClock() const { return clock_; }
  // The birth date: year - 2000, month, day.
  void GetBirthDate(u8* year, u8* month, u8* day) const;
  // Sets the birth date (year - 2000, month 1..12, day 1..31) and recomputes
  // the clock; false (nothing changed) for a month or day out of range.
  bool SetBirthDate(u8 year, u8 month, u8 day);
  // The calendar date the clock would show at an age.
  void GetDateAt(u32 age, u8* day, u8* month, u8* year) const;
  static bool IsLeapYear(u32 year);
  static s32 PhaseOfAge(u32 age);
  // Start age of a phase (the age a contest counts from): 90, 150, 300, 390
  // days for phases 0..3, 0 otherwise.
  static u32 PhaseStartDay(s32 phase);

  // The money as a float (at the bound the float's nearest, 1,000,000).
  f32 GetMoney() const;
  // The money in hundredths, 0 .. kMaxMoneyCents.
  s32 GetMoneyCents() const { return moneyCents_; }
  // Money set within 0 .. 999,999.99, as whole hundredths (SplitMoney).
  void SetMoney(f32 money);
  void SetMoneyCents(s64 cents);
  // The amount's hundredths (SplitMoney of its size) added or, negative,
  // taken; the result kept within the bound.
  void AddMoney(f32 amount);
  // Money + 25, paid for each night.
  void AddNightMoney() { AddMoney(25.0f); }

  const char* GetName() const { return name_.c_str(); }
  // At most 10 characters; a longer name is cut.
  void SetName(const char* name);
  // The localized "DEFAULT_NAME", or null without a text table.
  static const char* GetDefaultName();
  static s32 GetDefaultNameLength();

  f32 GetTemperature() const;
  // Weight from the table (month clamped to 1..18) moved by Nourishment and
  // Energy within -1..+1 kg.
  f32 GetWeight() const;
  // The table weight of a gender and month (clamped to 1..18).
  static f32 GetTableWeight(u8 gender, u32 month);

  BabyBody& Body() { return body_; }
  const BabyBody& Body() const { return body_; }
  BabyBehavioral& Behaviour() { return behaviour_; }
  const BabyBehavioral& Behaviour() const { return behaviour_; }
  BabyStats& Stats() { return behaviour_.Stats(); }
  const BabyStats& Stats() const { return behaviour_.Stats(); }

  bool Save(BitStream& stream) const;
  // False (the baby unchanged) on a stream error or a foreign id.
  bool Load(BitStream& stream);

  // Whole units and hundredths saved for an amount (0 .. 999,999.99).
  static void SplitMoney(f32 money, s32* whole, s32* cents);

 private:
  void UpdateClock();
  bool LoadFields(BitStream& stream);

  BabyBody body_;
  BabyBehavioral behaviour_;
  FastString<11> name_;
  s32 moneyCents_;  // hundredths
  f32 timeAccum_;
  u32 age_;
  u8 birthYear_;
  u8 birthMonth_;
  u8 birthDay_;
  RDate clock_;
};
