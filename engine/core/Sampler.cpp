/*
 * Holds the sampling side of the graphs: a float ring that drops its oldest entry when full, a
 * Sampler whose AddSample decides per call whether a value is taken (by frame time or by call
 * count), and a TimedSampler that stamps each taken value in a parallel array at the same slot
 * index. Init sizes the ring and sets the interval, so it must come before AddSample.
 */
#include "engine/core/Sampler.h"

#include <cstdlib>

#include "engine/core/Assert.h"
#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"

SamplerList& GetSamplerList() {
  static SamplerList list;
  return list;
}

bool SampleRing::Allocate(s16 newCapacity) {
  Free();
  if (newCapacity <= 0) return false;
  data = static_cast<f32*>(std::malloc(sizeof(f32) * (size_t)newCapacity));
  if (!data) return false;
  capacity = newCapacity;
  return true;
}

void SampleRing::Free() {
  std::free(data);
  data = nullptr;
  capacity = oldest = write = count = 0;
}

void SampleRing::Push(f32 value) {
  if (!data) return;
  data[write] = value;
  write = (s16)(write + 1 >= capacity ? 0 : write + 1);
  // Write moves first, and meeting oldest means the ring is full, so oldest steps past the slot
  // just overwritten and count stays at capacity - 1. With capacity 3, the third push stores into
  // slot 2, write wraps to 0 and equals oldest, so oldest becomes 1 and count stays 2.
  if (write == oldest)
    oldest = (s16)(oldest + 1 >= capacity ? 0 : oldest + 1);
  else
    ++count;
}

f32 SampleRing::At(s16 i) const {
  s32 k = oldest + i;
  if (k >= capacity) k -= capacity;
  return data[k];
}

void Sampler::Init(f32 newScale, s32 rate, f32 newOffset) {
  if (rate == 0) {
    samples.Allocate(1);
    reference1 = reference2 = kNoReference;
    return;
  }
  interval = 1.0f / (f32)rate;
  timer = 0.0f;
  scale = newScale;
  offset = newOffset;
  samples.Allocate((s16)(GetScreenWidth(GetPlatform()) + 1));
  R_ASSERT(samples.data);
  maximum = kNoMaximum;
  reference1 = reference2 = kNoReference;
}

bool Sampler::AddSample(f32 value) {
  // Count down first, so that a rate of -n samples every n-th call and a
  // rate equal to the frame rate samples every frame.
  if (timer > 0.0f) {
    timer -= interval >= 0.0f ? RTimer::frameTime : 1.0f;
    if (timer > 0.0f) return false;
  }
  // A rate of -3 gives an interval of -1/3, so timer grows by 3 and three counted calls bring it
  // back to 0. A positive interval adds its seconds to whatever overshoot below 0 is left, so the
  // sampling times do not drift.
  if (interval >= 0.0f)
    timer += interval;
  else
    timer -= 1.0f / interval;
  samples.Push(value);
  if (value > maximum) maximum = value;
  return true;
}

void TimedSampler::FreeStamps() {
  std::free(stamps_);
  stamps_ = nullptr;
  stampCapacity_ = 0;
}

void TimedSampler::Init(f32 newScale, s32 rate, f32 newOffset) {
  Sampler::Init(newScale, rate, newOffset);
  FreeStamps();
  if (!samples.data) return;
  stampCapacity_ = static_cast<s16>(samples.capacity + 1);
  // calloc zeroes the block, so a slot that was never stamped reads 0.
  stamps_ = static_cast<u32*>(std::calloc(static_cast<size_t>(stampCapacity_), sizeof(u32)));
  R_ASSERT(stamps_);
  if (!stamps_) stampCapacity_ = 0;
}

void TimedSampler::AddSample(f32 value) {
  // Captured before Sampler::AddSample advances write.
  const s16 write = samples.write;
  // Each stamp sits beside its value: same slot index.
  if (Sampler::AddSample(value) && stamps_ && write < stampCapacity_)
    stamps_[write] = static_cast<u32>(RTimer::ReadMillis());
}

u32 TimedSampler::StampAt(s16 i) const {
  if (!stamps_ || !samples.data || i < 0 || i >= samples.count) return 0;
  // Same slot mapping as SampleRing::At, with % in place of one subtraction.
  const s32 slot = (samples.oldest + i) % samples.capacity;
  return slot < stampCapacity_ ? stamps_[slot] : 0;
}
