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
  const BehaviorState& s = m_states[m_current];
  if (s.handler) (m_data->*s.handler)(owner);
  const f32 inc = RTimer::frameTime;
  if (!(m_timer + inc < 3.402823466e+38F))
    LogError(LOG_ENGINE, "Behavior timer overflow in %s", s.name ? s.name : "?");
  m_timer += inc;
  for (u8 i = 0; i < s.nTransitions; ++i) {
    const BehaviorTransition& t = s.transitions[i];
    bool fires = false;
    if (t.time >= 0.0f && t.time <= m_timer)
      fires = true;
    else if (t.condition && (m_data->*t.condition)(owner) != 0)
      fires = true;
    if (!fires) continue;
    m_timer = 0.0f;
    if (t.target < 0) return;
    if (t.target >= m_nStates) {
      m_running = 0;
      LogError(LOG_ENGINE, "Wrong state jump! AI disabled to prevent crashes (%s requested state %d [0,%d])",
               s.name ? s.name : "?", static_cast<s32>(t.target), static_cast<s32>(m_nStates));
      return;
    }
    m_current = static_cast<u8>(t.target);
    return;
  }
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
