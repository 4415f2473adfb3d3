/*
 * Times parts of a frame on a millisecond clock and keeps statistics per counter. Within a frame,
 * Start/Stop or Add sum into a counter's accumulated value. EndFrame turns that sum into the last,
 * minimum, maximum and running-average values, and Log prints them either in a unit or as a
 * percentage of a 60 Hz frame. RProfiler holds its counters in a list, found by id or name, plus a
 * separate total counter. Each frame is expected to run BeginFrame, then the timing calls, then
 * EndFrame, with LogAll after.
 */
#include "engine/core/RProfiler.h"

#include <cstring>

#include "engine/core/FastMath.h"
#include "engine/core/Log.h"
#include "engine/core/RTimer.h"

namespace {
// The millisecond clock counts 1000 per second; 6000 % of a 60 Hz frame pass
// in one second.
constexpr f32 kClockPerSecond = 1000.0f;
// With 1000 clock units per second, 10 ms becomes 10 * 6000 / 1000 = 60 %, since 10 ms is 60 % of
// a 16.7 ms frame.
constexpr f32 kFramePercentPerSecond = 6000.0f;
}  // namespace

// ---------------------------------------------------------------------------
// RProfCounter

void RProfCounter::SetName(const char* text) {
  std::memset(name, 0, sizeof name);
  // Copies at most NAME_LENGTH - 1 characters, so the zeroed buffer always keeps a terminator; a
  // null text leaves the name empty.
  if (text) std::strncpy(name, text, NAME_LENGTH - 1);
}

f32 RProfCounter::Percent(u32 value) {
  return static_cast<f32>(value) * kFramePercentPerSecond / kClockPerSecond;
}

void RProfCounter::Start() {
  if (enabled) start = RTimer::ReadMillis();
}

void RProfCounter::Stop() {
  if (!enabled) return;
  const u64 elapsed = RTimer::ReadMillis() - start;
  accumulated += static_cast<u32>(elapsed);
  start = elapsed;
}

// Disabled counters ignore every update, so RProfiler::Count on them has no effect.
void RProfCounter::Add(u32 value) {
  if (enabled) accumulated += value;
}

void RProfCounter::EndFrame() {
  if (!enabled) return;
  last = accumulated;
  if (accumulated < minimum) minimum = accumulated;
  if (accumulated > maximum) maximum = accumulated;
  // If frames has reached its largest value, next wraps to 0 and the average is reset to 0 instead
  // of dividing by zero. For example, an average of 10 over 3 frames plus 14 gives (30 + 14) / 4 =
  // 11.
  const u32 next = frames + 1;
  // 64-bit sum: a long run of large counts must not wrap the average.
  average = next == 0 ? 0 : static_cast<u32>((static_cast<u64>(average) * frames + accumulated) / next);
  frames = next;
  // The displayed percentage is refreshed only every eighth frame, which keeps it readable on
  // screen.
  if (RTimer::frameCount % 8 == 0) displayValue = Percent(accumulated);
}

void RProfCounter::ResetStats() {
  start = 0;
  accumulated = 0;
  // NO_MINIMUM stands in until the first EndFrame, whose sum then replaces it.
  minimum = NO_MINIMUM;
  last = maximum = average = frames = 0;
}

const char* RProfCounter::Text(const char* labelOverride) const {
  // The override comes first, then the label, then the name. An empty result counts as no text.
  const char* text = labelOverride ? labelOverride : label ? label : name;
  return text && text[0] ? text : nullptr;
}

f32 RProfCounter::Log(const char* labelOverride) {
  const char* text = enabled ? Text(labelOverride) : nullptr;
  // -1 means nothing was logged, because the counter is disabled or has no text.
  if (!text) return -1.0f;
  if (unit) {
    const f32 d = static_cast<f32>(divisor);
    const f32 value = FDIV(static_cast<f32>(last), d);
    LogInfo(LOG_ENGINE, "%s %3.2f [%3.2f -%3.2f] <%s>", text, static_cast<double>(value),
            static_cast<double>(FDIV(static_cast<f32>(ShownMinimum()), d)),
            static_cast<double>(FDIV(static_cast<f32>(maximum), d)), unit);
    return value;
  }
  const f32 p = Percent(last);
  LogInfo(LOG_ENGINE, "%s %3.2f%% [%3.2f%% -%3.2f%%]", text, static_cast<double>(p),
          static_cast<double>(Percent(ShownMinimum())), static_cast<double>(Percent(maximum)));
  return p;
}

// ---------------------------------------------------------------------------
// RProfiler

RProfiler::RProfiler() {
  m_total.enabled = 1;
  // The total has an empty name, so it logs only under an override such as "Total".
  m_total.SetName("");
}

RProfCounter* RProfiler::AddWithId(const char* name, u32 id) {
  Node* node = m_list.AddNew();
  if (!node) return nullptr;
  node->data.SetName(name);
  node->data.id = id;
  return &node->data;
}

RProfCounter* RProfiler::Add(const char* name) { return AddWithId(name, 0); }

RProfCounter* RProfiler::Remove(RProfCounter* counter) {
  for (Node* node = m_list.First(); node; node = node->next) {
    if (&node->data != counter) continue;
    Node* next = m_list.Remove(node);
    // Returns the counter after the removed one, so a caller can keep walking; it is null at the
    // end of the list or when the counter is not found.
    return next ? &next->data : nullptr;
  }
  return nullptr;
}

void RProfiler::Clear() { m_list.Clear(); }

RProfCounter* RProfiler::Find(u32 id) {
  for (Node* node = m_list.First(); node; node = node->next)
    if (node->data.id == id) return &node->data;
  return nullptr;
}

RProfCounter* RProfiler::Find(const char* name) {
  if (!name) return nullptr;
  for (Node* node = m_list.First(); node; node = node->next)
    if (std::strncmp(node->data.name, name, RProfCounter::NAME_LENGTH) == 0) return &node->data;
  return nullptr;
}

void RProfiler::Start(u32 id) {
  if (RProfCounter* counter = Find(id)) counter->Start();
}

void RProfiler::Stop(u32 id) {
  if (RProfCounter* counter = Find(id)) counter->Stop();
}

void RProfiler::BeginFrame() {
  // Every counter is zeroed, including disabled ones, so a counter that is enabled later starts
  // from a clean frame.
  m_total.start = 0;
  m_total.accumulated = 0;
  for (Node* node = m_list.First(); node; node = node->next) {
    node->data.start = 0;
    node->data.accumulated = 0;
  }
}

void RProfiler::EndFrame() {
  for (Node* node = m_list.First(); node; node = node->next) node->data.EndFrame();
  m_total.EndFrame();
}

void RProfiler::ResetStats() {
  m_total.ResetStats();
  for (Node* node = m_list.First(); node; node = node->next) node->data.ResetStats();
}

void RProfiler::LogAll() {
  for (Node* node = m_list.First(); node; node = node->next) {
    // Every listed counter is switched to millisecond output, divided by its divisor. The total
    // keeps its own unit setting.
    node->data.unit = "ms";
    node->data.Log(nullptr);
  }
  m_total.Log("Total");
}

bool RProfiler::AddCounter(const char* name) {
  // A duplicate or null name is refused, so each name appears in the list at most once.
  if (!name || Find(name)) return false;
  return Add(name) != nullptr;
}

bool RProfiler::RemoveCounter(const char* name) {
  RProfCounter* counter = Find(name);
  if (!counter) return false;
  Remove(counter);
  return true;
}

void RProfiler::Count(const char* name, u32 amount) {
  if (RProfCounter* counter = Find(name)) counter->Add(amount);
}

u32 RProfiler::GetSum(const char* name) {
  RProfCounter* counter = Find(name);
  // This is the sum of the current frame so far, and 0 for an unknown name.
  return counter ? counter->accumulated : 0;
}
