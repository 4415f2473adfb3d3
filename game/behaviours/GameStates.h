#pragma once
// Pieces of the game's static state tables (Behavior.h gives the layout):
//   kTo<N>   one transition without condition at time 0: the state runs
//            once, then leaves for state N (to itself: it runs again each
//            frame with its timer restarted);
//   kStay    one transition that never fires: the state never leaves;
//   kOn<C,N> one transition on the condition C: to state N when it answers
//            true;
//   Make     the factory's work: a behaviour over a table and a new data
//            object, state 0, not running, timer 0.
#include <array>
#include <cstddef>

#include "engine/scene/Behavior.h"

namespace gamestates {

template <s8 N>
inline constexpr BehaviorTransition kTo[] = {{nullptr, 0.0f, N}};

inline constexpr BehaviorTransition kStay[] = {{nullptr, -1.0f, -1}};

template <auto Condition, s8 N>
inline const BehaviorTransition kOn[] = {{static_cast<BehaviorCondition>(Condition), -1.0f, N}};

template <size_t N>
CBehavior* Make(const BehaviorState (&states)[N], BehaviorData* data) {
  static_assert(N >= 1 && N <= 255, "a state table of 1 to 255 states");
  return new CBehavior(states, static_cast<u8>(N), data);
}

template <size_t N>
CBehavior* Make(const std::array<BehaviorState, N>& states, BehaviorData* data) {
  static_assert(N >= 1 && N <= 255, "a state table of 1 to 255 states");
  return new CBehavior(states.data(), static_cast<u8>(N), data);
}

}  // namespace gamestates
