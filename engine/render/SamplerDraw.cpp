// The drawing side of the sample graphs (engine/core/Sampler.h): the graphs'
// rings and sampling belong to the core, their lines and labels to the
// renderer, which draws them as queued 2D lines and debug overlay text.
#include "engine/core/Sampler.h"

#include "engine/core/Assert.h"
#include "engine/core/RTimer.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/QueuedDraw.h"
#include "engine/render/ScreenMapping.h"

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

// ---------------------------------------------------------------------------
// RFpsMeter

void RFpsMeter::DrawGraph() {
  if (graphShown) graph.Draw(1, 0);
}
