#pragma once
// The state table of a prop that walks its steps in order, the shape every
// drag, drop and scrub prop of the mini-games has:
//
//   PropSteps<&D::Fake, &D::PreInit, &D::Init, &D::Drag>::Then(
//       &D::Close, gamestates::kTo<4>, {"..FAKE", "..PRE_INIT", "..INIT", "..DRAG", "..CLOSE"})
//
// state i (one for each step condition) runs no handler and leaves for
// state i + 1 when its condition answers true; the last state runs the
// closing handler (or none) under the given transitions (GameStates.h:
// kTo<its own number> or kStay). One name a state, in order.
//
// The table is a constant of static storage (a namespace-scope const):
// gamestates::Make takes it.
#include <cstddef>
#include <utility>

#include "engine/scene/Behavior.h"
#include "game/behaviours/GameStates.h"

template <auto... Steps>
struct PropSteps {
  static constexpr size_t kStates = sizeof...(Steps) + 1;
  static_assert(kStates <= 127, "a step's target is a state number of 0 to 127");
  using Table = std::array<BehaviorState, kStates>;

  template <class D>
  static Table Then(void (D::*last)(void*), const BehaviorTransition* after,
                              const char* const (&names)[kStates]) {
    return Build(static_cast<BehaviorHandler>(last), after, names, std::make_index_sequence<sizeof...(Steps)>());
  }
  // A last state without a handler.
  static Table Then(std::nullptr_t, const BehaviorTransition* after,
                              const char* const (&names)[kStates]) {
    return Build(nullptr, after, names, std::make_index_sequence<sizeof...(Steps)>());
  }

 private:
  template <size_t... I>
  static Table Build(BehaviorHandler last, const BehaviorTransition* after,
                               const char* const (&names)[kStates], std::index_sequence<I...>) {
    return Table{{{nullptr, gamestates::kOn<Steps, static_cast<s8>(I + 1)>, 1, names[I]}...,
                  {last, after, 1, names[kStates - 1]}}};
  }
};
