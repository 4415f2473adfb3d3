#pragma once
// Behaviours: small state machines that drive actors and levels.
//
// A behaviour (CBehavior) points at a static, read-only table of states; each
// state has an optional handler run once per step and a list of transitions
// that jump to another state after a time or on a condition. Handlers and
// conditions are member functions of the behaviour's data object (a class
// derived from BehaviorData, owned by the behaviour) and take the owner: the
// Actor for actor behaviours, the current screen's slot for level behaviours.
//
// One step (ElaborateTransitions): the current state's handler runs, the
// timer advances by the frame time, then the transitions are tried in table
// order until one fires: a timed one (time >= 0) fires once the timer has
// reached its time, without looking at its condition; otherwise its condition
// decides. A firing transition resets the timer and jumps to its target
// (-1 stays). A target outside the table stops the machine for good with an
// error; the owner keeps the stopped behaviour.
//
// A factory (BehaviorRegistry.h) returns a behaviour made with new whose
// states, state count and data are set, current 0, not running, timer 0.
//
// Behaviours and their data objects are HunkScopedObjects: made while a
// level loads its actors, they take their room from the load's hunk with the
// actors (Hunk.h); made at any other time, from the heap. `delete` ends
// either.
#include "engine/core/Hunk.h"
#include "engine/core/Types.h"

// Base of every behaviour's data object: deleting the behaviour deletes it.
class BehaviorData : public HunkScopedObject {
 public:
  virtual ~BehaviorData();
};

typedef void (BehaviorData::*BehaviorHandler)(void* owner);
typedef s32 (BehaviorData::*BehaviorCondition)(void* owner);

// Member function of a derived data class as a table entry.
template <class D>
BehaviorHandler AsHandler(void (D::*f)(void*)) {
  return static_cast<BehaviorHandler>(f);
}
template <class D>
BehaviorCondition AsCondition(s32 (D::*f)(void*)) {
  return static_cast<BehaviorCondition>(f);
}

struct BehaviorTransition {
  BehaviorCondition condition;  // null: none
  f32 time;                     // seconds; negative: none
  s8 target;                    // next state, -1 stays
};

struct BehaviorState {
  BehaviorHandler handler;  // null: none
  const BehaviorTransition* transitions;
  u8 nTransitions;
  const char* name;
};

// Every behaviour is of this one class (what differs lies in the state table
// and the data object), so that an actor's update steps it without a
// virtual call.
class CBehavior final : public HunkScopedObject {
 public:
  // Takes the data object (may be null when it could not be made).
  CBehavior(const BehaviorState* states, u8 nStates, BehaviorData* data);
  // Deletes the data object.
  virtual ~CBehavior();
  CBehavior(const CBehavior&) = delete;
  CBehavior& operator=(const CBehavior&) = delete;

  // One step of the machine with the owner (nothing while not running or
  // without data). Inline: every active actor with a behaviour takes it
  // once a frame.
  void ElaborateTransitions(void* owner);
  // The state's name; null without a table or for an index outside it
  // (reported as a warning).
  const char* GetStateName(u32 index) const;

  // When running: state 0 and one step.
  void Restart(void* owner);
  // Moves to a state without touching the timer; an index outside the table
  // is refused with a warning (false).
  bool SetState(u32 index);

  BehaviorData* GetData() const { return m_data; }
  const BehaviorState* GetStates() const { return m_states; }
  u8 GetStateCount() const { return m_nStates; }
  u8 GetCurrent() const { return m_current; }
  bool IsRunning() const { return m_running != 0; }
  // Set only when the behaviour has a state table.
  void SetRunning(bool running) { m_running = (running && m_states) ? 1 : 0; }
  f32 GetTimer() const { return m_timer; }

 private:
  // The step's rare ends, out of line: the timer about to overflow (logged,
  // the step goes on) and a jump outside the table (the machine stops).
  static void ReportTimerOverflow(const BehaviorState& s);
  void StopOnWrongJump(const BehaviorState& s, s8 target);

  BehaviorData* m_data;
  const BehaviorState* m_states;
  u8 m_nStates;
  u8 m_current = 0;
  u8 m_running = 0;
  f32 m_timer = 0.0f;
};
