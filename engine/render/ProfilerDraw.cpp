// The drawing side of the frame profiler (engine/core/RProfiler.h): the
// counters are the core's, their text lines and bars the renderer's, drawn on
// the debug overlay and as 2D bars.
#include "engine/core/RProfiler.h"

#include "engine/core/FastMath.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/RenderState.h"

namespace {
constexpr u32 kCounterBarColour = 0x66FF00FF;
constexpr u32 kTotalBarColour = 0x66FF0000;
}  // namespace

// Returns -1 when the counter is disabled or has no text, 0 for a counter with a unit (text only,
// no bar), and otherwise its percentage; ProfilerDraw only advances a line for values of 0 or
// more.
f32 RProfCounter::Draw(s32 x, s32 barOffset, s32 y, const char* labelOverride, u32 barColour) {
  const char* text = enabled ? Text(labelOverride) : nullptr;
  if (!text) return -1.0f;
  if (unit) {
    const f32 d = static_cast<f32>(divisor);
    DebugOverlay::PrintAtPixel(x, y, "%3.2f [%3.2f -%3.2f] <%s> %s ",
                               static_cast<double>(FDIV(static_cast<f32>(last), d)),
                               static_cast<double>(FDIV(static_cast<f32>(ShownMinimum()), d)),
                               static_cast<double>(FDIV(static_cast<f32>(maximum), d)), unit, text);
    return 0.0f;
  }
  // A negative percentage means nothing is drawable; it is passed back so the caller keeps the
  // line.
  const f32 p = Percent(last);
  if (p < 0.0f) return p;
  DebugOverlay::PrintAtPixel(x, y, "%3.2f%% %s [%3.2f%% -%3.2f%%]", static_cast<double>(displayValue), text,
                             static_cast<double>(Percent(ShownMinimum())),
                             static_cast<double>(Percent(maximum)));
  if (DebugOverlay::IsVisible()) {
    BlueRoses::BindTexture(nullptr);
    BlueRoses::SetRenderState(0x90);
    // Bar width is the percentage truncated to pixels, 8 pixels high: 37.8% gives a 37-pixel bar.
    BlueRoses::DrawBar2D(x + barOffset, y, static_cast<s32>(p), 8, barColour);
  }
  return p;
}

s32 RProfiler::Draw(s32 x, s32 barOffset, s32 y, const char* totalLabel) {
  // Skipped counters take no line; the total is drawn on the next free line and the line after it
  // is returned.
  for (Node* node = m_list.First(); node; node = node->next) {
    if (node->data.Draw(x, barOffset, y, nullptr, kCounterBarColour) >= 0.0f)
      y += DebugOverlay::GetLineHeight() + 1;
  }
  m_total.Draw(x, barOffset, y, totalLabel ? totalLabel : "Total", kTotalBarColour);
  return y + DebugOverlay::GetLineHeight() + 1;
}
