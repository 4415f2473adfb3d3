/*
 * Keeps the baby's record: name, money in cents, age in seconds and birth date, along with its
 * body and behaviour. From these it derives a calendar clock, the phase, the temperature and the
 * weight. Age only grows, through AddSeconds or AddTime; these cap it, skip ahead once a phase's
 * end is passed and refresh the clock. Save writes the name, then the body and the behaviour, then
 * its own fields. Load reads into a copy and commits only when every part succeeds.
 */
#include "game/model/BabyData.h"

#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "game/model/GameText.h"
#include "game/model/SaveFields.h"

namespace {

// Days before each month in a non-leap year; a leap day is added separately.
const u16 kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const u8 kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Index (gender ? 18 : 0) + month with month 1..18, so gender 0 uses entries 1-18 and any other
// gender uses 19-36.
const f32 kWeights[37] = {0.0f,                                                                        //
                          4.2f, 5.0f, 6.0f, 6.5f, 7.1f, 7.8f, 8.2f, 8.6f, 9.1f, 9.5f, 9.8f, 10.1f, 10.3f,  //
                          10.5f, 10.7f, 11.0f, 11.2f, 11.4f,                                           //
                          3.8f, 4.6f, 5.3f, 6.0f, 6.5f, 7.2f, 7.6f, 8.0f, 8.5f, 8.8f, 9.2f, 9.5f, 9.7f,   //
                          9.9f, 10.1f, 10.3f, 10.6f, 10.8f};

struct PhaseSpan {
  u32 start;  // age on entering
  u32 end;    // the jump once the age exceeds this
};
const PhaseSpan kPhases[4] = {
    {7808400, 8650800}, {12992400, 13834800}, {25952400, 26794800}, {33728400, 34570800}};
const u32 kFinalStart = 46688400;

u32 YearLength(u32 year) { return BabyData::IsLeapYear(year) ? 366 : 365; }

// Month and day of a day of the year (1-based) in a year.
void MonthDay(u32 year, u32 dayOfYear, u8* month, u8* day) {
  u32 m = 0;
  while (m < 11) {
    const u32 len = kMonthDays[m] + (m == 1 && BabyData::IsLeapYear(year) ? 1 : 0);
    if (dayOfYear <= len) break;
    dayOfYear -= len;
    ++m;
  }
  *month = static_cast<u8>(m + 1);
  *day = static_cast<u8>(dayOfYear);
}

}  // namespace

BabyData::BabyData()
    : moneyCents_(10000), timeAccum_(0.0f), age_(kNewBabyAge), birthYear_(0), birthMonth_(1), birthDay_(1) {
  UpdateClock();
}

// The birth date becomes today; adding the morning seconds also refreshes the clock.
void BabyData::Reset() {
  body_.Reset();
  behaviour_.Reset();
  SetName(GetDefaultName());
  moneyCents_ = 10000;
  timeAccum_ = 0.0f;
  RDate today;
  today.SetNow();
  birthYear_ = today.year;
  birthMonth_ = today.month;
  birthDay_ = today.day;
  age_ = kNewBabyAge;
  AddSeconds(kMorningSeconds);
}

// Same day counts as PhaseStartDay; phase 0 and any unknown phase get 90 days.
void BabyData::SetPhase(s32 phase) {
  switch (phase) {
    case 1:
      age_ = 150 * kSecondsPerDay;
      break;
    case 2:
      age_ = 300 * kSecondsPerDay;
      break;
    case 3:
      age_ = 390 * kSecondsPerDay;
      break;
    default:
      age_ = 90 * kSecondsPerDay;
      break;
  }
  AddSeconds(kMorningSeconds);
}

// By whole months of age: 0-4 give phase 0, 5-9 phase 1, 10-12 phase 2, 13-17 phase 3, and later
// months phase 4.
s32 BabyData::PhaseOfAge(u32 age) {
  const u32 month = age / kSecondsPerMonth;
  if (month <= 4) return 0;
  if (month <= 9) return 1;
  if (month <= 12) return 2;
  if (month <= 17) return 3;
  return 4;
}

u32 BabyData::PhaseStartDay(s32 phase) {
  static const u32 kDays[4] = {90, 150, 300, 390};
  return phase >= 0 && phase < 4 ? kDays[phase] : 0;
}

void BabyData::AddSeconds(u32 seconds) {
  // Summed in 64 bits so that a large add cannot wrap before the cap.
  const u64 sum = static_cast<u64>(age_) + seconds;
  age_ = sum > static_cast<u64>(kMaxAgeSeconds) ? static_cast<u32>(kMaxAgeSeconds) : static_cast<u32>(sum);
  const s32 phase = PhaseOfAge(age_);
  // Only the phase of the new age is tested, so one call makes at most one jump.
  if (phase < 4 && age_ > kPhases[phase].end) age_ = phase < 3 ? kPhases[phase + 1].start : kFinalStart;
  UpdateClock();
}

// Fractions build up across calls. For example, 0.7 + 0.6 = 1.3 passes 1 second on and keeps 0.3;
// non-finite input is ignored.
void BabyData::AddTime(f32 seconds) {
  if (!std::isfinite(seconds)) return;
  timeAccum_ += seconds;
  if (timeAccum_ >= 1.0f) {
    const f32 cap = static_cast<f32>(kMaxAgeSeconds);
    const u32 whole = static_cast<u32>(timeAccum_ < cap ? timeAccum_ : cap);
    // At the cap the remainder is dropped rather than kept.
    timeAccum_ = timeAccum_ < cap ? timeAccum_ - static_cast<f32>(whole) : 0.0f;
    AddSeconds(whole);
  } else if (timeAccum_ <= -1.0f) {
    // Time never runs back: a negative whole is dropped.
    timeAccum_ -= std::trunc(timeAccum_);
  }
}

bool BabyData::IsLeapYear(u32 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Turns the birth date into a day of the year, adds the whole days of age, and carries whole
// years. Example: birth 1 March in a leap year gives 59 + 1 + 1 = day 61, which is 1 March.
void BabyData::GetDateAt(u32 age, u8* day, u8* month, u8* year) const {
  u32 y = birthYear_;
  u32 doy = kDaysBefore[(birthMonth_ - 1) % 12] + (IsLeapYear(y) && birthMonth_ > 2 ? 1 : 0) + birthDay_ +
            age / kSecondsPerDay;
  while (doy > YearLength(y)) {
    doy -= YearLength(y);
    ++y;
  }
  MonthDay(y, doy, month, day);
  *year = static_cast<u8>(y);
}

void BabyData::UpdateClock() {
  u8 day, month, year;
  GetDateAt(age_, &day, &month, &year);
  clock_.year = year;
  clock_.month = month;
  clock_.day = day;
  clock_.hour = static_cast<u8>((age_ % kSecondsPerDay) / 3600);
  clock_.minute = static_cast<u8>((age_ % 3600) / 60);
  clock_.second = static_cast<u8>(age_ % 60);
}

void BabyData::GetBirthDate(u8* year, u8* month, u8* day) const {
  *year = birthYear_;
  *month = birthMonth_;
  *day = birthDay_;
}

bool BabyData::SetBirthDate(u8 year, u8 month, u8 day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  birthYear_ = year;
  birthMonth_ = month;
  birthDay_ = day;
  UpdateClock();
  return true;
}

f32 BabyData::GetMoney() const {
  // Whole units and hundredths are converted apart; 12345 cents gives 123 + 0.45.
  f32 money = static_cast<f32>(moneyCents_ / 100);
  return money + static_cast<f32>(moneyCents_ % 100) / 100.0f;
}

void BabyData::SetMoneyCents(s64 cents) {
  moneyCents_ = static_cast<s32>(cents < 0 ? 0 : cents > kMaxMoneyCents ? kMaxMoneyCents : cents);
}

void BabyData::SetMoney(f32 money) {
  s32 whole, cents;
  SplitMoney(money, &whole, &cents);  // NaN and below 0: 0
  SetMoneyCents(static_cast<s64>(whole) * 100 + cents);
}

// The magnitude is split and the sign put back, so -1.25 removes 125 cents; SetMoneyCents keeps
// the total at 0 or more.
void BabyData::AddMoney(f32 amount) {
  if (!(amount == amount)) return;  // NaN
  s32 whole, cents;
  SplitMoney(amount < 0.0f ? -amount : amount, &whole, &cents);
  const s64 delta = static_cast<s64>(whole) * 100 + cents;
  SetMoneyCents(static_cast<s64>(moneyCents_) + (amount < 0.0f ? -delta : delta));
}

void BabyData::SplitMoney(f32 money, s32* whole, s32* cents) {
  // NaN and negatives both fail this test and become 0.
  if (!(money >= 0.0f)) money = 0.0f;
  if (money >= static_cast<f32>(kMaxMoneyWhole) + 1.0f) {
    *whole = kMaxMoneyWhole;
    *cents = 99;
    return;
  }
  s32 w = static_cast<s32>(money);
  if (w > kMaxMoneyWhole) {
    *whole = kMaxMoneyWhole;
    *cents = 99;
    return;
  }
  const f64 fraction = (static_cast<f64>(money) - w) * 100.0;
  s32 c = static_cast<s32>(fraction);
  // An amount of whole hundredths is stored so that it loads back the same;
  // anything else keeps its truncated hundredths (12.345 gives 12 and 34).
  const s32 nearest = static_cast<s32>(std::floor(fraction + 0.5));
  // For example, 0.29 may give a fraction just under 29, so c is 28; nearest 29 rebuilds exactly
  // 0.29, so 29 is kept.
  if (nearest != c && static_cast<f32>(w) + static_cast<f32>(nearest) / 100.0f == money) c = nearest;
  // Rounding can reach 100 hundredths; this carries into the whole units, or holds 99 at the
  // maximum.
  if (c > 99) {
    if (w < kMaxMoneyWhole) {
      ++w;
      c = 0;
    } else {
      c = 99;
    }
  }
  if (c < 0) c = 0;
  *whole = w;
  *cents = c;
}

void BabyData::SetName(const char* name) {
  char cut[11] = {0};
  // At most 10 characters are kept, always terminated; a null name gives an empty one.
  if (name) std::strncpy(cut, name, 10);
  name_ = cut;
}

const char* BabyData::GetDefaultName() { return GameText::Get("DEFAULT_NAME"); }

s32 BabyData::GetDefaultNameLength() {
  const char* n = GetDefaultName();
  return n ? static_cast<s32>(std::strlen(n)) : 0;
}

f32 BabyData::GetTemperature() const {
  const s32 h = Stats().Get(BabyStats::kHealth);
  const s32 e = Stats().Get(BabyStats::kEnergy);
  // Health below 5 raises the temperature by 0.375 per point, so health 2 gives 37.625. Low energy
  // lowers it by 0.5 per point, but only when health adds nothing.
  const f32 t = h < 5 ? static_cast<f32>(5 - h) * 0.375f : 0.0f;
  const f32 low = e < 5 ? static_cast<f32>(5 - e) * 0.5f : 0.0f;
  return t > 0.0f ? 36.5f + t : 36.5f - low;
}

f32 BabyData::GetTableWeight(u8 gender, u32 month) {
  if (month < 1) month = 1;
  if (month > 18) month = 18;
  return kWeights[(gender ? 18 : 0) + month];
}

f32 BabyData::GetWeight() const {
  const f32 n = Stats().Get(BabyStats::kNourishment);
  const f32 e = Stats().Get(BabyStats::kEnergy);
  const f32 c = (e / 10.0f) * 0.2f + (n / 10.0f) * 0.8f;
  // Shifts the table weight by a blend of the stats. With both stats at 10, c is 1 and the shift
  // is +1; at 0, the shift is -1.222.
  return (c - 0.1f) * (2.0f / 0.9f) - 1.0f + GetTableWeight(body_.GetTraits().gender, GetMonth());
}

bool BabyData::Save(BitStream& stream) const {
  ::SetName(stream, kFieldName, name_.c_str(), 10);
  if (!body_.Save(stream) || !behaviour_.Save(stream)) return false;
  stream.Set(kFieldMoneyWhole, static_cast<u32>(moneyCents_ / 100));
  stream.Set(kFieldMoneyCents, static_cast<u32>(moneyCents_ % 100));
  stream.Set(kFieldAge, age_);
  stream.Set(kFieldBirthDate + 0, birthYear_);
  stream.Set(kFieldBirthDate + 1, birthMonth_);
  stream.Set(kFieldBirthDate + 2, birthDay_);
  LogInfo(LOG_GAME, "BabyData::Save() OK!");
  return true;
}

bool BabyData::LoadFields(BitStream& stream) {
  char name[11];
  ::GetName(stream, kFieldName, name, 10);
  name_ = name;
  // The body loads first, and its own checks can stop the load before any money or age is read.
  if (!body_.Load(stream)) return false;
  s32 whole, cents, age, y, m, d;
  if (!ReadField(stream, kFieldMoneyWhole, whole) || !ReadField(stream, kFieldMoneyCents, cents) ||
      !ReadField(stream, kFieldAge, age) || !ReadField(stream, kFieldBirthDate + 0, y) ||
      !ReadField(stream, kFieldBirthDate + 1, m) || !ReadField(stream, kFieldBirthDate + 2, d))
    return false;
  // Hundredths above 99 are cut to 99 rather than carried.
  SetMoneyCents(static_cast<s64>(whole) * 100 + (cents > 99 ? 99 : cents));
  age_ = static_cast<u32>(age);
  birthYear_ = static_cast<u8>(y);
  birthMonth_ = static_cast<u8>(m);
  birthDay_ = static_cast<u8>(d);
  // The learned words are counted for the phase of the loaded age, not the phase held before the
  // load.
  return behaviour_.Load(stream, PhaseOfAge(age_));
}

bool BabyData::Load(BitStream& stream) {
  // LoadFields changes members as it goes, so it works on a copy; *this is replaced only after
  // everything has loaded.
  BabyData copy(*this);
  if (!copy.LoadFields(stream)) {
    LogError(LOG_GAME, "BabyData::Load() failed: the baby is kept as it was");
    return false;
  }
  copy.UpdateClock();
  *this = copy;
  LogInfo(LOG_GAME, "BabyData::Load() OK!");
  return true;
}
