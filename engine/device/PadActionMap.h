#pragma once
// A recogniser of button chords and input sequences on one pad.
//
// An action table lists chords (kind 0: every button of a mask held) and
// sequences (kinds 1 and 2: a list of steps {buttons, gesture, exGesture}
// ended by three 0xFFFFFFFF words), ending with an entry whose step list is
// null. Each update records a step for every new press or gesture change,
// up to 16 steps; a step ends the moment nothing new happens for 0.15 s of
// frame time, and then the record starts over. A kind-1 sequence reports as
// soon as it is complete; a kind-2 one waits until the time-out, so that a
// longer sequence starting the same way can still win. Steps beyond the
// sixteenth are ignored until the time-out.
//
// Opposite directions held together (Right with Left, Up with Down) count as
// neither. The table and the pad are borrowed.
#include "engine/core/Types.h"

class Input;
struct PadStatus;

class PadActionMap {
 public:
  enum : s32 { MAX_STEPS = 16 };
  enum : u32 { KIND_CHORD = 0, KIND_SEQUENCE = 1, KIND_SEQUENCE_DEFERRED = 2, STEP_END = 0xFFFFFFFFu };

  struct Step {
    u32 buttons;
    u32 gesture;
    u32 exGesture;
  };
  struct Action {
    u32 code;
    u32 kind;
    const u32* steps;  // chord: the mask first; sequence: steps, then the end
  };

  void Init(const Action* table);
  void Reset();
  // As Reset, keeping the previous buttons.
  void Restart();
  void SetInput(Input* pad) { input_ = pad; }
  // out[0] chords, out[1] sequence: an update of the pad's current state
  // when one is set, else the results of the last update.
  void GetActions(u32 out[2]);
  void Update(u32 out[2], const PadStatus& status);
  u16 GetStepCount() const { return stepCount_; }

 private:
  Step steps_[MAX_STEPS] = {};
  u32 chordResult_ = 0;
  u32 sequenceResult_ = 0;
  const Action* table_ = nullptr;
  Input* input_ = nullptr;
  f32 stepTimer_ = 0.15f;
  u32 pending_ = 0;
  u32 previousButtons_ = 0;
  u16 stepCount_ = 0;
};
