#include "engine/scene/Behavior.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RTimer.h"

BehaviorData::~BehaviorData() = default;

CBehavior::CBehavior(const BehaviorState* states, u8 nStates, BehaviorData* data)
    : m_data(data), m_states(states), m_nStates(states ? nStates : 0) {}

CBehavior::~CBehavior() { delete m_data; }

void CBehavior::ElaborateTransitions(void* owner) {
  if (!m_running || !m_data || !m_states || m_current >= m_nStates) return;
  // The state as the step began: a handler that jumps elsewhere still has
  // this state's transitions tried.
  const BehaviorState& s = m_states[m_current];
  if (s.handler) (m_data->*s.handler)(owner);
  const f32 timer = m_timer + RTimer::frameTime;
  if (__builtin_expect(!(timer < 3.402823466e+38F), 0)) ReportTimerOverflow(s);
  m_timer = timer;
  // The timer as the transitions see it, kept in hand: only a condition may
  // move it meanwhile.
  f32 now = timer;
  for (u8 i = 0; i < s.nTransitions; ++i) {
    const BehaviorTransition& t = s.transitions[i];
    // A timed transition fires on its time alone; its condition is not asked.
    if (!(t.time >= 0.0f && t.time <= now)) {
      if (!t.condition) continue;
      const bool holds = (m_data->*t.condition)(owner) != 0;
      now = m_timer;
      if (!holds) continue;
    }
    m_timer = 0.0f;
    if (t.target < 0) return;
    if (__builtin_expect(t.target >= m_nStates, 0)) {
      StopOnWrongJump(s, t.target);
      return;
    }
    m_current = static_cast<u8>(t.target);
    return;
  }
}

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
