#include "game/behaviours/AI_Process.h"

#include "engine/scene/ProcessManager.h"

AI_Process::~AI_Process() = default;

f32 AI_Process::GetProgress(s32) const { return 0.0f; }

void AI_Process::Increment(s32) {}

void AI_Process::Decrement(s32) {}

void AI_Process::SetBabyAnim(s16 id, u8 extra, f32 blend) {
  request_.anim = id < 0 ? -static_cast<s32>(id) : id;
  request_.wait = id < 0 ? 1 : 0;
  request_.extra = extra;
  request_.blend = blend;
}

AI_Process* AI_Process::OfScreen(s32 selector) {
  return dynamic_cast<AI_Process*>(Process_GetBehaviorData(selector));
}

AI_Process* AI_Process::OfScreen(s32 selector, s32 kind) {
  AI_Process* p = OfScreen(selector);
  return p && p->Is(kind) ? p : nullptr;
}
