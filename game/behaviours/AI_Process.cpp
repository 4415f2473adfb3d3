/*
 * Keeps a list of every live AI_Process and a counter bumped on each construction and destruction,
 * so that OfScreen can match a screen's behaviour data against real processes; the base counter
 * methods do nothing.
 */
#include "game/behaviours/AI_Process.h"

#include <algorithm>
#include <vector>

#include "engine/scene/ProcessManager.h"

namespace {

// The processes alive (a screen's and the one being made or ended: a few),
// on the GUI thread as every behaviour.
struct LiveProcesses {
  std::vector<AI_Process*> list;
  u32 changes = 0;  // processes made and ended
};

LiveProcesses& Live() {
  static LiveProcesses s;
  return s;
}

}  // namespace

AI_Process::AI_Process() {
  Live().list.push_back(this);
  ++Live().changes;
}

AI_Process::~AI_Process() {
  ++Live().changes;
  std::vector<AI_Process*>& list = Live().list;
  // Searches from the back and erases the last match; std::next(at).base() is the forward iterator
  // to that same element. A process missing from the list leaves it unchanged.
  const auto at = std::find(list.rbegin(), list.rend(), this);
  if (at != list.rend()) list.erase(std::next(at).base());
}

f32 AI_Process::GetProgress(s32) const { return 0.0f; }

void AI_Process::Increment(s32) {}

void AI_Process::Decrement(s32) {}

void AI_Process::SetBabyAnim(s16 id, u8 extra, f32 blend) {
  // The negation is done in s32, so id -32768 gives anim 32768; -5 gives anim 5 with wait 1, and 5
  // gives anim 5 with wait 0.
  request_.anim = id < 0 ? -static_cast<s32>(id) : id;
  request_.wait = id < 0 ? 1 : 0;
  request_.extra = extra;
  request_.blend = blend;
}

AI_Process* AI_Process::OfScreen(s32 selector) {
  const BehaviorData* data = Process_GetBehaviorData(selector);
  if (!data) return nullptr;
  for (AI_Process* p : Live().list)
    if (static_cast<const BehaviorData*>(p) == data) return p;
  return nullptr;
}

AI_Process* AI_Process::OfScreen(s32 selector, s32 kind) {
  AI_Process* p = OfScreen(selector);
  return p && p->Is(kind) ? p : nullptr;
}

u32 AI_Process::LiveChanges() { return Live().changes; }
