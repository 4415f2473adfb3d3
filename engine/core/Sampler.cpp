#include "engine/core/Sampler.h"

#include <cstdlib>

#include "engine/core/Assert.h"
#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"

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

void Sampler::AddSample(f32 value) {
  // Count down first, so that a rate of -n samples every n-th call and a
  // rate equal to the frame rate samples every frame.
  if (timer > 0.0f) {
    timer -= interval >= 0.0f ? RTimer::frameTime : 1.0f;
    if (timer > 0.0f) return;
  }
  if (interval >= 0.0f)
    timer += interval;
  else
    timer -= 1.0f / interval;
  samples.Push(value);
  if (value > maximum) maximum = value;
}
