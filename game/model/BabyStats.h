#pragma once
// The baby's six needs, 1..10 each, and their slow decay over game time.
//
// Index order (every table and save field that names stats uses it):
// 0 Nourishment, 1 Love, 2 Happiness, 3 Health, 4 Cleanliness, 5 Energy.
// A change either adds and clamps to 1..10 (limit 0 or less) or moves toward
// a limit it may reach but not pass. Decay adds game seconds to one
// accumulator a stat and takes one step when a period (86400 / steps a day,
// scaled by a factor from the other stats) has been exceeded; one call takes
// at most one step, the rest stays in the accumulator. The accumulators are
// not saved. Save fields 31-36.
#include "engine/core/BitStream.h"
#include "engine/core/Types.h"

class BabyStats {
 public:
  enum Index : s32 { kNourishment, kLove, kHappiness, kHealth, kCleanliness, kEnergy, kCount };

  BabyStats();

  // All six values 5 (the accumulators stay).
  void Reset();
  // The six accumulators 0.
  void ResetDecay();
  // The value of a stat; 0 outside 0..5.
  s8 Get(s32 index) const;
  // Changes one stat (nothing for delta 0 or an index outside 0..5).
  void Change(s32 index, s32 delta, s32 limit);
  // The change rule on one value, computed in int whatever the delta.
  static void ChangeValue(s8& value, s32 delta, s32 limit);
  // Adds seconds to a stat's accumulator; 1 when a period elapsed (a step
  // was taken, even if the clamp kept the value), else 0.
  s32 ApplyDecay(s32 index, f32 seconds);
  f32 GetAccumulator(s32 index) const { return index >= 0 && index < kCount ? accum_[index] : 0.0f; }
  // The period in seconds a step of the stat takes now.
  f32 GetPeriod(s32 index) const;

  bool Save(BitStream& stream) const;
  // Fields 31-36; false on the first field with a stream error (the values
  // read before it are kept: callers load into a copy).
  bool Load(BitStream& stream);

 private:
  s8 values_[kCount];
  f32 accum_[kCount];
};
