#include "engine/core/Sampler.h"

#include <cstdlib>

#include "engine/core/Assert.h"
#include "engine/core/Platform.h"
#include "engine/core/DebugOverlay.h"
#include "engine/core/RTimer.h"
#include "engine/render/QueuedDraw.h"
#include "engine/render/ScreenMapping.h"

SamplerList g_SamplerList;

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

void Sampler::Init2(f32 minimum, f32 newMaximum, s32 rate) {
  interval = rate ? 1.0f / static_cast<f32>(rate) : 0.0f;
  timer = 0.0f;
  // A range of no height draws every value on the bottom line.
  scale = newMaximum != minimum ? 1.0f / (newMaximum - minimum) : 0.0f;
  offset = minimum;
  samples.Allocate(static_cast<s16>(BlueRoses::GetWindowWidth() + 1));
  R_ASSERT(samples.data);
  reference1 = reference2 = kNoReference;
}

bool Sampler::AddSample(f32 value) {
  // Count down first, so that a rate of -n samples every n-th call and a
  // rate equal to the frame rate samples every frame.
  if (timer > 0.0f) {
    timer -= interval >= 0.0f ? RTimer::frameTime : 1.0f;
    if (timer > 0.0f) return false;
  }
  if (interval >= 0.0f)
    timer += interval;
  else
    timer -= 1.0f / interval;
  samples.Push(value);
  if (value > maximum) maximum = value;
  return true;
}

namespace {
// Truncates toward zero; values past +-1e9 (and NaN, as from a graph of no
// height) are held at the range's ends so that the conversion is defined.
s32 TruncPixel(f32 value) {
  if (!(value >= -1e9f)) return -1000000000;
  if (value > 1e9f) return 1000000000;
  return static_cast<s32>(value);
}
}  // namespace

void Sampler::DrawScale(s32 h) {
  if (samples.count <= 0) return;
  const s32 width = BlueRoses::GetLogicalWidth();
  const s32 height = BlueRoses::GetLogicalHeight();
  const s32 right = width / 2;
  for (s32 mark = 0; mark < 41; ++mark) {
    // Rows counted from the top edge; the 2D lines take y up from the centre.
    const f32 row = static_cast<f32>(height) - static_cast<f32>(h) * 0.05f * static_cast<f32>(mark);
    const s32 y = height / 2 - TruncPixel(row);
    if ((mark & 1) == 0) {  // the 1st, 3rd, ... mark
      BlueRoses::AddLine2D(right - 10, y, right, y, 0xFF00FFFFu, 1);
      DebugOverlay::PrintAtPixel(width - 40, TruncPixel(row) - 4, "%d", mark / 2 * 10);
    } else {
      BlueRoses::AddLine2D(right - 20, y, right, y, 0xFFB3B3B3u, 1);
    }
  }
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
  stamps_ = static_cast<u32*>(std::calloc(static_cast<size_t>(stampCapacity_), sizeof(u32)));
  R_ASSERT(stamps_);
  if (!stamps_) stampCapacity_ = 0;
}

void TimedSampler::AddSample(f32 value) {
  const s16 write = samples.write;
  // Each stamp sits beside its value: same slot index.
  if (Sampler::AddSample(value) && stamps_ && write < stampCapacity_)
    stamps_[write] = static_cast<u32>(RTimer::ReadMillis());
}

u32 TimedSampler::StampAt(s16 i) const {
  if (!stamps_ || !samples.data || i < 0 || i >= samples.count) return 0;
  const s32 slot = (samples.oldest + i) % samples.capacity;
  return slot < stampCapacity_ ? stamps_[slot] : 0;
}

void TimedSampler::Draw(s32 h) {
  if (!visible || !stamps_ || samples.count < 2) return;
  const s32 right = BlueRoses::GetLogicalWidth() / 2;
  const u32 newest = StampAt(static_cast<s16>(samples.count - 1));
  // Ages in milliseconds as signed differences: the clock may wrap.
  auto x = [&](s16 i) {
    return right + TruncPixel(static_cast<f32>(static_cast<s32>(StampAt(i) - newest)) * scale);
  };
  s32 xa = x(0), ya = GraphY(samples.At(0), h);
  for (s16 i = 1; i < samples.count; ++i) {
    const s32 xb = x(i), yb = GraphY(samples.At(i), h);
    BlueRoses::AddLine2D(xa, ya, xb, yb, kColour, 1);
    xa = xb;
    ya = yb;
  }
}

s32 Sampler::GraphY(f32 value, s32 h) const {
  const s32 half = static_cast<s32>(BlueRoses::GetLogicalHeight()) / 2;
  const s32 y = TruncPixel((value - offset) * scale * static_cast<f32>(h)) - half;
  return y < -half ? -half : y > half - 1 ? half - 1 : y;
}

void Sampler::Draw(s32 h, s32 y) {
  if (!visible) return;
  const s32 width = BlueRoses::GetLogicalWidth();
  const s32 half = width / 2;
  BlueRoses::AddLine2D(half - 20, y + 8, half, y + 8, colour, 1);
  if (label) DebugOverlay::PrintAtPixel(half + 2, y, "%s", label);

  if (samples.data && samples.count > 1) {
    const f32 step = static_cast<f32>(width) / static_cast<f32>(samples.capacity);
    f32 x = static_cast<f32>(half) - static_cast<f32>(samples.count) * step;
    s32 ya = GraphY(samples.At(0), h);
    for (s16 i = 1; i < samples.count; ++i) {
      const s32 yb = GraphY(samples.At(i), h);
      BlueRoses::AddLine2D(static_cast<s32>(x), ya, static_cast<s32>(x + step), yb, colour, 1);
      x += step;
      ya = yb;
    }
  }

  // Reference lines are not clamped: one off the screen is not seen.
  const f32 references[2] = {reference1, reference2};
  for (f32 reference : references) {
    if (reference == kNoReference) continue;
    const s32 yr = TruncPixel((reference - offset) * static_cast<f32>(h) * scale) -
                   static_cast<s32>(BlueRoses::GetLogicalHeight()) / 2;
    BlueRoses::AddLine2D(-half, yr, half, yr, colour, 1);
  }
}

// ---------------------------------------------------------------------------
// SamplerList

void SamplerList::Draw() {
  s32 i = 0;
  for (NODE<Sampler>* node = First(); node; node = node->next, ++i) node->data.Draw(400, 16 * i);
}
