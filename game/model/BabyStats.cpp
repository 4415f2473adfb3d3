/*
 * Keeps the six needs in an array of small signed values and the decay accumulators in a parallel
 * float array. Change and ChangeValue apply the clamp-or-limit rule to a value. GetPeriod derives
 * each stat's step time from the other stats' current values. ApplyDecay feeds game seconds into
 * one accumulator and takes a step through Change. Only the values reach the save stream.
 */
#include "game/model/BabyStats.h"

#include <cmath>

#include "engine/core/Log.h"
#include "game/model/SaveFields.h"

namespace {

// Decay steps per game day, in stat index order; 86400 divides evenly by each.
const s32 kStepsPerDay[BabyStats::kCount] = {20, 10, 18, 10, 15, 12};

f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

BabyStats::BabyStats() {
  Reset();
  ResetDecay();
}

void BabyStats::Reset() {
  for (s8& v : values_) v = 5;
}

void BabyStats::ResetDecay() {
  for (f32& a : accum_) a = 0.0f;
}

s8 BabyStats::Get(s32 index) const { return index >= 0 && index < kCount ? values_[index] : 0; }

void BabyStats::Change(s32 index, s32 delta, s32 limit) {
  if (delta == 0 || index < 0 || index >= kCount) return;
  ChangeValue(values_[index], delta, limit);
}

void BabyStats::ChangeValue(s8& value, s32 delta, s32 limit) {
  if (delta == 0) return;
  const s32 v = value;
  s32 result = v;
  // Example: value 9, delta +5, limit 0 gives 10.
  if (limit <= 0) {
    // Delta may be anything a caller passes: add in int, then clamp.
    const s64 sum = static_cast<s64>(v) + delta;
    result = sum < 1 ? 1 : (sum > 10 ? 10 : static_cast<s32>(sum));
  } else {
    // Example: value 7, delta +5, limit 9 gives 9; value 3, delta -2, limit 4 returns unchanged
    // because the value is already at or below the limit.
    if (limit > 10) limit = 10;
    if (delta > 0) {
      if (v >= limit) return;
      const s64 sum = static_cast<s64>(v) + delta;
      result = sum > limit ? limit : static_cast<s32>(sum);
    } else {
      if (v <= limit) return;
      const s64 sum = static_cast<s64>(v) + delta;
      result = sum < limit ? limit : static_cast<s32>(sum);
    }
  }
  value = static_cast<s8>(result);
}

f32 BabyStats::GetPeriod(s32 index) const {
  const f32 e = values_[kEnergy], l = values_[kLove], c = values_[kCleanliness];
  const f32 n = values_[kNourishment], h = values_[kHealth];
  f32 factor = 1.0f;
  switch (index) {
    // Energy 5 gives factor 1 and a period of 86400 / 20 = 4320 s; Energy 2 gives 0.4 and 1728 s.
    case kNourishment:
      factor = Clamp(0.2f * e, 0.1f, 1.0f);
      break;
    case kHappiness:
      factor = Clamp(0.66f * e + 0.33f * l, 0.1f, 1.0f);
      break;
    // An average of 5 gives 5760 s; an average of 10 gives d = 3, so 1920 s.
    case kHealth: {
      const f32 avg = (e + c + n) / 3.0f;
      f32 d = 1.0f + 0.4f * std::fabs(avg - 5.0f);
      d = Clamp(d, 1.0f, 3.0f);
      factor = 1.0f / d;
      break;
    }
    case kEnergy:
      // Health 10 gives factor 1.5, so 7200 * 1.5 = 10800 s.
      factor = Clamp(0.5f + 0.1f * h, 0.5f, 1.5f);
      break;
    default:
      break;
  }
  const s32 steps = index >= 0 && index < kCount ? kStepsPerDay[index] : 1;
  return static_cast<f32>(86400 / steps) * factor;
}

s32 BabyStats::ApplyDecay(s32 index, f32 seconds) {
  if (index < 0 || index >= kCount) return 0;
  const f32 period = GetPeriod(index);
  accum_[index] += seconds;
  // A step needs the accumulator to exceed the period strictly. Only one period is subtracted, so
  // a large time slice keeps its surplus for later calls.
  if (accum_[index] <= period) return 0;
  accum_[index] -= period;
  // Health is the one stat that can rise: it gains a point while Energy, Cleanliness and
  // Nourishment average 5 or more, and otherwise loses one.
  if (index == kHealth) {
    const f32 avg = (static_cast<f32>(values_[kEnergy]) + values_[kCleanliness] + values_[kNourishment]) / 3.0f;
    if (avg >= 5.0f) {
      Change(kHealth, 1, 0);
      return 1;
    }
  }
  Change(index, -1, 0);
  return 1;
}

bool BabyStats::Save(BitStream& stream) const {
  for (s32 i = 0; i < kCount; ++i) stream.Set(kFieldStats + i, static_cast<u32>(static_cast<s32>(values_[i])));
  LogInfo(LOG_GAME, "BabyStats::Save() OK!");
  return true;
}

bool BabyStats::Load(BitStream& stream) {
  for (s32 i = 0; i < kCount; ++i) {
    s32 v;
    if (!ReadField(stream, kFieldStats + i, v)) return false;
    values_[i] = static_cast<s8>(v);
  }
  LogInfo(LOG_GAME, "BabyStats::Load() OK!");
  return true;
}
