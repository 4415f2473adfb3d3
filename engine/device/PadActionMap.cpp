/*
 * Turns per-frame pad states into chord and sequence codes. Update edge-detects new presses,
 * records them with gesture changes as steps, ORs in every chord whose mask is held, and walks the
 * table's sequences against the recorded steps. Restart drops the record when no sequence still
 * agrees with it or when the step timer runs out, and a deferred sequence's code comes out at that
 * time-out. GetActions either drives Update from the pad set by SetInput or hands back the codes
 * of the last update.
 */
#include "engine/device/PadActionMap.h"

#include <cstring>

#include "engine/core/RTimer.h"
#include "engine/device/Input.h"

namespace {
constexpr f32 kStepTime = 0.15f;
}

void PadActionMap::Init(const Action* table) {
  table_ = table;
  input_ = nullptr;
  Reset();
}

void PadActionMap::Reset() {
  previousButtons_ = 0;
  Restart();
}

void PadActionMap::Restart() {
  stepTimer_ = kStepTime;
  stepCount_ = 0;
  pending_ = 0;
  std::memset(steps_, 0, sizeof(steps_));
}

void PadActionMap::GetActions(u32 out[2]) {
  if (input_) {
    Update(out, input_->current);
    return;
  }
  out[0] = chordResult_;
  out[1] = sequenceResult_;
}

void PadActionMap::Update(u32 out[2], const PadStatus& status) {
  chordResult_ = sequenceResult_ = 0;
  u32 b = status.buttons;
  // The pair is cleared before edge detection, so letting go of one side shows the other as a new
  // press: with 0x30 held, b is 0, and releasing 0x20 gives b = 0x10 and newly = 0x10.
  if ((b & 0x30) == 0x30) b &= ~0x30u;
  if ((b & 0xC0) == 0xC0) b &= ~0xC0u;
  // Bits down now that were up at the previous update.
  const u32 newly = b & (previousButtons_ ^ b);
  previousButtons_ = b;

  bool timedOut = false;
  // The timer is tested before this update's step is recorded, so a step made now reloads it to
  // 0.15 s and the time-out comes only after that much frame time without a new step.
  if (stepTimer_ > 0.0f) {
    stepTimer_ -= RTimer::frameTime;
  } else if (pending_) {
    sequenceResult_ = pending_;
    Restart();
    timedOut = true;
  } else {
    Restart();
  }

  if (!timedOut) {
    // A seventeenth step has no room: it waits for the time-out.
    if (stepCount_ < MAX_STEPS) {
      Step& step = steps_[stepCount_];
      bool changed = false;
      // Only a press within the low 16 bits makes a step; the whole newly mask is stored.
      if (newly & 0xFFFF) {
        step.buttons = newly;
        changed = true;
      }
      if (step.gesture != status.gesture) {
        step.gesture = status.gesture;
        changed = true;
      }
      if (step.exGesture != status.exGesture) {
        step.exGesture = status.exGesture;
        changed = true;
      }
      if (changed) {
        stepTimer_ = kStepTime;
        ++stepCount_;
      }
    }

    // Buttons a chord used are removed from b, so an earlier table entry takes precedence: with
    // chords 0x3 then 0x1 and 0x3 held, only the first code is set.
    for (const Action* a = table_; a && a->steps; ++a) {
      if (a->kind != KIND_CHORD) continue;
      const u32 mask = a->steps[0];
      if ((b & mask) == mask) {
        chordResult_ |= a->code;
        b &= ~mask;
      }
    }

    bool anyMatch = false;
    for (const Action* a = table_; a && a->steps; ++a) {
      if (a->kind != KIND_SEQUENCE && a->kind != KIND_SEQUENCE_DEFERRED) continue;
      const u32* w = a->steps;
      bool mismatch = false, complete = false;
      for (u16 i = 0;; ++i, w += 3) {
        if (w[0] == STEP_END && w[1] == STEP_END && w[2] == STEP_END) {
          complete = true;
          break;
        }
        if (i >= stepCount_) break;  // all recorded steps equal: partial
        if (w[0] != steps_[i].buttons || w[1] != steps_[i].gesture || w[2] != steps_[i].exGesture) {
          mismatch = true;
          break;
        }
      }
      if (mismatch) continue;
      if (complete && stepCount_ == 0) continue;  // an empty list matches nothing
      anyMatch = true;
      if (!complete) continue;
      // A deferred match keeps recording, so a longer sequence sharing its start can still
      // complete; otherwise the code is pending until the time-out.
      if (a->kind == KIND_SEQUENCE_DEFERRED) {
        pending_ = a->code;
      } else {
        sequenceResult_ = a->code;
        Restart();
      }
      break;
    }
    // With no sequence agreeing even partly, the record starts over at once, dropping the step
    // just made.
    if (!anyMatch) Restart();
  }
  out[0] = chordResult_;
  out[1] = sequenceResult_;
}
