#include "engine/scene/Behavior.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RTimer.h"

BehaviorData::~BehaviorData() = default;

CBehavior::CBehavior(const BehaviorState* states, u8 nStates, BehaviorData* data)
    : m_data(data), m_states(states), m_nStates(states ? nStates : 0) {}

CBehavior::~CBehavior() { delete m_data; }

void CBehavior::ReportTimerOverflow(const BehaviorState& s) {
  LogError(LOG_ENGINE, "Behavior timer overflow in %s", s.name ? s.name : "?");
}

void CBehavior::StopOnWrongJump(const BehaviorState& s, s8 target) {
  m_running = 0;
  LogError(LOG_ENGINE, "Wrong state jump! AI disabled to prevent crashes (%s requested state %d [0,%d])",
           s.name ? s.name : "?", static_cast<s32>(target), static_cast<s32>(m_nStates));
}

const char* CBehavior::GetStateName(u32 index) const {
  if (!m_states) return nullptr;
  if (index >= m_nStates) {
    LogWarning(LOG_ENGINE, "GetStateName: state %u outside [0,%d]", index, static_cast<s32>(m_nStates));
    return nullptr;
  }
  return m_states[index].name;
}

void CBehavior::Restart(void* owner) {
  if (!m_running) return;
  m_current = 0;
  ElaborateTransitions(owner);
}

bool CBehavior::SetState(u32 index) {
  if (index >= m_nStates) {
    LogWarning(LOG_ENGINE, "SetBehaviorState: state %u outside [0,%d]", index, static_cast<s32>(m_nStates));
    return false;
  }
  m_current = static_cast<u8>(index);
  return true;
}
